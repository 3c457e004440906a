#include "CorvaneAudioProcessor.h"
#include "CorvaneAudioProcessorEditor.h"
#include "EditorSizing.h"

#include <gtest/gtest.h>

namespace
{
struct SizeCase
{
    int areaWidth, areaHeight, preset, width, height;
};

class DefaultWindowSizeTest : public ::testing::TestWithParam<SizeCase>
{
};
} // namespace

TEST_P (DefaultWindowSizeTest, FollowsTheScreenAndThePreset)
{
    const auto c = GetParam();
    const auto size = EditorSizing::defaultWindowSize (ProductInfo {}, c.areaWidth, c.areaHeight, c.preset);
    EXPECT_EQ (size.width, c.width);
    EXPECT_EQ (size.height, c.height);
}

INSTANTIATE_TEST_SUITE_P (Screens, DefaultWindowSizeTest,
                          ::testing::Values (SizeCase { 1920, 1040, 0, 612, 364 }, SizeCase { 1920, 1040, 1, 917, 546 },
                                             SizeCase { 1920, 1040, 2, 1223, 728 },
                                             SizeCase { 1920, 1040, 3, 1529, 910 },
                                             SizeCase { 1920, 1040, 4, 1747, 1040 },
                                             SizeCase { 2560, 1400, 0, 823, 490 }, SizeCase { 2560, 1400, 1, 1234, 735 },
                                             SizeCase { 2560, 1400, 2, 1646, 980 },
                                             SizeCase { 2560, 1400, 3, 2058, 1225 },
                                             SizeCase { 2560, 1400, 4, 1840, 1095 },
                                             SizeCase { 400, 1040, 2, 400, 238 }, SizeCase { 400, 1040, 0, 200, 119 },
                                             SizeCase { 1920, 1040, 9, 1223, 728 }));

TEST (EditorSizing, ResizeLimits)
{
    const auto wide = EditorSizing::resizeLimits (ProductInfo {}, 1920, 1040);
    EXPECT_EQ (wide.minWidth, 500);
    EXPECT_EQ (wide.minHeight, 298);
    EXPECT_EQ (wide.maxWidth, 1840);
    EXPECT_EQ (wide.maxHeight, 1095);

    const auto narrow = EditorSizing::resizeLimits (ProductInfo {}, 400, 1040);
    EXPECT_EQ (narrow.minWidth, 400);
    EXPECT_EQ (narrow.maxWidth, 400);
    EXPECT_EQ (narrow.minHeight, 238);
}

namespace
{
/** Deletes the editor the way the plug-in wrappers do. */
struct EditorHolder
{
    explicit EditorHolder (CorvaneAudioProcessor& p) : processor (p), editor (p.createEditorIfNeeded()) {}
    ~EditorHolder()
    {
        processor.editorBeingDeleted (editor);
        delete editor;
    }

    CorvaneAudioProcessor& processor;
    juce::AudioProcessorEditor* editor;
};
} // namespace

TEST (Editor, OpensAtTheSavedSizeClampedPerAxisAndRemembersUserResizes)
{
    auto processor = std::make_unique<CorvaneAudioProcessor>();
    processor->setSavedWindowSize (1500.0f, 893.0f);

    {
        EditorHolder holder (*processor);
        ASSERT_NE (holder.editor, nullptr);
        EXPECT_EQ (holder.editor->getWidth(), 1500);
        EXPECT_EQ (holder.editor->getHeight(), 893);

        holder.editor->setSize (1000, 600);
        EXPECT_FLOAT_EQ (processor->getSavedWindowWidth(), 1000.0f);
        EXPECT_FLOAT_EQ (processor->getSavedWindowHeight(), 600.0f);

        holder.editor->setSize (450, 268); // below the fixed minimum: not remembered
        EXPECT_FLOAT_EQ (processor->getSavedWindowWidth(), 1000.0f);
    }

    processor->setSavedWindowSize (3000.0f, 400.0f);
    EditorHolder holder (*processor);
    EXPECT_EQ (holder.editor->getHeight(), 400);
    EXPECT_LE (holder.editor->getWidth(), 1840);
}

TEST (Editor, FirstOpenTakesAndStoresTheDefaultSize)
{
    auto processor = std::make_unique<CorvaneAudioProcessor>();
    ASSERT_FALSE (processor->isSavedWindowSizeSet());

    EditorHolder holder (*processor);
    EXPECT_TRUE (processor->isSavedWindowSizeSet());
    EXPECT_EQ (juce::roundToInt (processor->getSavedWindowWidth()), holder.editor->getWidth());
    EXPECT_EQ (juce::roundToInt (processor->getSavedWindowHeight()), holder.editor->getHeight());
    EXPECT_GE (holder.editor->getWidth(), 1);
}
