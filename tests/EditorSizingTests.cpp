/*
 * Checks how the editor picks and keeps its window size: the default size for each size preset on
 * a screen area, the resize limits for that area, the shape-keeping shrink of a size into those
 * limits, the preset reported for a shown size, and the choice of a display's user area from the
 * window's position. The parameterised tests feed tables of screen areas through the EditorSizing
 * functions with a default ProductInfo. The last two tests open a real editor on a
 * CorvaneAudioProcessor and check the size it opens at and the saved size it writes back.
 */
#include "CorvaneAudioProcessor.h"
#include "CorvaneAudioProcessorEditor.h"
#include "EditorSizing.h"

#include <gtest/gtest.h>

namespace
{
// One row of the default-size table: a screen user area, a preset index, and the width and height
// expected for them.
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
    const auto size = EditorSizing::defaultWindowSize (ProductInfo{}, c.areaWidth, c.areaHeight, c.preset);
    EXPECT_EQ (size.width, c.width);
    EXPECT_EQ (size.height, c.height);
}

// Preset 4 on 1920 x 1040 is held to the full 1040 height. On a 400-wide area, preset 2 takes the
// whole 400 and preset 0 half of it. The out-of-range preset 9 is expected to give the same size
// as preset 2. On 2560 x 1400, presets 3 and 4 both stop at 1840 x 1095, the largest size that
// area allows.
INSTANTIATE_TEST_SUITE_P (Screens, DefaultWindowSizeTest,
                          ::testing::Values (SizeCase{ 1920, 1040, 0, 612, 364 }, SizeCase{ 1920, 1040, 1, 917, 546 },
                                             SizeCase{ 1920, 1040, 2, 1223, 728 }, SizeCase{ 1920, 1040, 3, 1529, 910 },
                                             SizeCase{ 1920, 1040, 4, 1747, 1040 }, SizeCase{ 2560, 1400, 0, 823, 490 },
                                             SizeCase{ 2560, 1400, 1, 1234, 735 }, SizeCase{ 2560, 1400, 2, 1646, 980 },
                                             SizeCase{ 2560, 1400, 3, 1840, 1095 }, // 2058 wide would pass the limit
                                             SizeCase{ 2560, 1400, 4, 1840, 1095 },
                                             SizeCase{ 1912, 1046, 4, 1757,
                                                       1046 }, // a 1080-line screen less a window frame
                                             SizeCase{ 400, 1040, 2, 400, 238 }, SizeCase{ 400, 1040, 0, 200, 119 },
                                             SizeCase{ 1920, 1040, 9, 1223, 728 }));

namespace
{
// One row of the limits table: a screen user area and the smallest and largest editor sizes
// expected for it.
struct LimitsCase
{
    int areaWidth, areaHeight;
    EditorSizing::Limits expected;
};

class ResizeLimitsTest : public ::testing::TestWithParam<LimitsCase>
{
};
} // namespace

TEST_P (ResizeLimitsTest, KeepTheShapeWithinTheArea)
{
    const auto c = GetParam();
    const auto limits = EditorSizing::resizeLimits (ProductInfo{}, c.areaWidth, c.areaHeight);
    EXPECT_EQ (limits.minWidth, c.expected.minWidth);
    EXPECT_EQ (limits.minHeight, c.expected.minHeight);
    EXPECT_EQ (limits.maxWidth, c.expected.maxWidth);
    EXPECT_EQ (limits.maxHeight, c.expected.maxHeight);
}

// Wide areas keep the 500 x 298 minimum and a maximum of the same shape that fits the area, never
// above 1840 wide in these rows. When the area is narrower or lower than the minimum, as 400 x
// 1040 or 1280 x 250 are, minimum and maximum collapse to one size that fits.
INSTANTIATE_TEST_SUITE_P (Screens, ResizeLimitsTest,
                          ::testing::Values (LimitsCase{ 2560, 1400, { 500, 298, 1840, 1095 } },
                                             LimitsCase{ 1920, 1040, { 500, 298, 1747, 1040 } }, // height decides
                                             LimitsCase{ 1920, 1080, { 500, 298, 1814, 1080 } },
                                             LimitsCase{ 400, 1040, { 400, 238, 400, 238 } },
                                             LimitsCase{ 1280, 250, { 420, 250, 420, 250 } })); // below the minimum

TEST (EditorSizing, PresetSizesGrowWithThePresetAndFitEveryScreen)
{
    const ProductInfo info;
    const std::pair<int, int> areas[] = { { 1024, 552 },  { 1280, 680 },  { 1366, 728 },  { 1920, 1040 },
                                          { 1920, 1080 }, { 2560, 1252 }, { 2560, 1253 }, { 2560, 1400 },
                                          { 2560, 1440 }, { 3840, 2120 }, { 1080, 1880 }, { 400, 1040 } };

    // Covers portrait areas and areas below the minimum. The five preset sizes must never shrink
    // from one preset to the next, must fit the area, and must come back from fitWithin unchanged.
    for (const auto& [w, h] : areas)
    {
        const auto limits = EditorSizing::resizeLimits (info, w, h);
        // Holds the previous preset's size; the first comparison is against a default-constructed
        // Size.
        EditorSizing::Size previous;

        for (int preset = 0; preset < 5; ++preset)
        {
            const auto size = EditorSizing::defaultWindowSize (info, w, h, preset);
            const auto where = ::testing::Message() << w << " x " << h << " at preset " << preset;

            EXPECT_GE (size.width, previous.width) << where;
            EXPECT_GE (size.height, previous.height) << where;
            EXPECT_LE (size.width, w) << where;
            EXPECT_LE (size.height, h) << where;

            // A reopened editor clamps its saved size to the limits: a preset's size passes unchanged.
            EXPECT_LE (size.width, limits.maxWidth) << where;
            EXPECT_LE (size.height, limits.maxHeight) << where;
            EXPECT_EQ (EditorSizing::fitWithin (size, limits), size) << where;
            previous = size;
        }
    }
}

TEST (EditorSizing, FitWithinShrinksOnlyWhatPassesTheLargestSize)
{
    const EditorSizing::Limits limits{ 500, 298, 1747, 1040 };
    EXPECT_EQ (EditorSizing::fitWithin ({ 1223, 728 }, limits), (EditorSizing::Size{ 1223, 728 }));
    // Sizes within the maximum come back untouched, even one below the minimum like 200 x 119.
    EXPECT_EQ (EditorSizing::fitWithin ({ 200, 119 }, limits), (EditorSizing::Size{ 200, 119 }));
    // 1814 x 1080 already has the limits' shape, so both axes land exactly on 1747 x 1040.
    EXPECT_EQ (EditorSizing::fitWithin ({ 1814, 1080 }, limits), (EditorSizing::Size{ 1747, 1040 }));
    // A size past the maximum is scaled keeping its own shape: 3000 x 400 scales by 1747 / 3000 ≈
    // 0.582, so its height becomes about 233.
    EXPECT_EQ (EditorSizing::fitWithin ({ 3000, 400 }, limits), (EditorSizing::Size{ 1747, 233 }));
}

TEST (EditorSizing, ThePresetInUseIsTheOneWhoseSizeIsShown)
{
    const ProductInfo info;
    // The last argument is the preset currently chosen. A shown size equal to a preset's default
    // size on this area yields that preset, and a size equal to none yields −1.
    EXPECT_EQ (EditorSizing::presetForSize (info, 1920, 1040, { 1529, 910 }, 2), 3);
    EXPECT_EQ (EditorSizing::presetForSize (info, 1920, 1040, { 1223, 728 }, 2), 2);
    EXPECT_EQ (EditorSizing::presetForSize (info, 1920, 1040, { 1300, 774 }, 2), -1); // dragged
    // An out-of-range current preset, like 9, does not stop the match from being found.
    EXPECT_EQ (EditorSizing::presetForSize (info, 1920, 1040, { 1223, 728 }, 9), 2);

    // On a large screen 125 % and 150 % both take the largest size: the one chosen stays ticked.
    EXPECT_EQ (EditorSizing::presetForSize (info, 2560, 1400, { 1840, 1095 }, 4), 4);
    // When the chosen preset is not among those sharing the size, preset 3 is the one expected.
    EXPECT_EQ (EditorSizing::presetForSize (info, 2560, 1400, { 1840, 1095 }, 2), 3);
}

namespace
{
// A named display-choice case: the displays in listed order, the window's bounds if it has any,
// and the user area expected.
struct DisplayCase
{
    const char* name;
    std::vector<EditorSizing::Display> displays;
    std::optional<juce::Rectangle<int>> window;
    juce::Rectangle<int> expected;
};

// Each Display holds two rectangles and a main flag; the second rectangle is the user area that
// chooseUserArea returns. The left display lies at negative x, and the right one starts where the
// main one ends.
const EditorSizing::Display mainDisplay{ { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 }, true };
const EditorSizing::Display leftDisplay{ { -2560, 0, 2560, 1440 }, { -2560, 0, 2560, 1400 }, false };
const EditorSizing::Display rightDisplay{ { 1920, 0, 1280, 1024 }, { 1920, 24, 1280, 1000 }, false };
} // namespace

TEST (EditorSizing, TheDisplayComesFromTheWindowsPlaceOrElseTheMainDisplay)
{
    // With no window bounds, a zero-size window, or a window on no display, the display flagged
    // main wins, or the first listed if none is flagged. Otherwise the window takes the display it
    // overlaps most: 1700..2900 covers 980 pixels of the right display and only 220 of the main
    // one. With no displays at all, 1920 x 1040 at the origin comes back.
    const DisplayCase cases[] = {
        { "no place yet: the main display, though it is not listed last",
          { leftDisplay, mainDisplay, rightDisplay },
          std::nullopt,
          mainDisplay.userArea },
        { "no place yet, main listed first", { mainDisplay, leftDisplay }, std::nullopt, mainDisplay.userArea },
        { "wholly on the secondary display",
          { mainDisplay, leftDisplay },
          juce::Rectangle<int> (-2000, 100, 1200, 700),
          leftDisplay.userArea },
        { "mostly on the right display",
          { leftDisplay, mainDisplay, rightDisplay },
          juce::Rectangle<int> (1700, 100, 1200, 700),
          rightDisplay.userArea },
        { "mostly on the main display",
          { leftDisplay, mainDisplay, rightDisplay },
          juce::Rectangle<int> (1000, 100, 1200, 700),
          mainDisplay.userArea },
        { "on no display",
          { leftDisplay, mainDisplay },
          juce::Rectangle<int> (5000, 5000, 800, 400),
          mainDisplay.userArea },
        { "a position at the origin with no size",
          { leftDisplay, mainDisplay },
          juce::Rectangle<int>(),
          mainDisplay.userArea },
        { "none marked main: the first", { rightDisplay, leftDisplay }, std::nullopt, rightDisplay.userArea },
        { "no display at all", {}, std::nullopt, { 0, 0, 1920, 1040 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (EditorSizing::chooseUserArea (c.displays, c.window), c.expected) << c.name;
}

namespace
{
/** Deletes the editor the way the plug-in wrappers do. */
struct EditorHolder
{
    explicit EditorHolder (CorvaneAudioProcessor& p)
        : processor (p)
        , editor (p.createEditorIfNeeded())
    {
    }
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
    // The saved size is set before the editor exists, so the editor's first size comes from it.
    processor->setSavedWindowSize (1500.0f, 893.0f);

    {
        EditorHolder holder (*processor);
        ASSERT_NE (holder.editor, nullptr);
        EXPECT_EQ (holder.editor->getWidth(), 1500);
        EXPECT_EQ (holder.editor->getHeight(), 893);

        // A resize within the limits is written straight back as the processor's saved size.
        holder.editor->setSize (1000, 600);
        EXPECT_FLOAT_EQ (processor->getSavedWindowWidth(), 1000.0f);
        EXPECT_FLOAT_EQ (processor->getSavedWindowHeight(), 600.0f);

        holder.editor->setSize (450, 268); // below the fixed minimum: not remembered
        EXPECT_FLOAT_EQ (processor->getSavedWindowWidth(), 1000.0f);
    }

    // 3000 x 400 is wider than any limit but of legal height. The height is expected to stay 400,
    // where fitWithin would have scaled it along with the width.
    processor->setSavedWindowSize (3000.0f, 400.0f);
    EditorHolder holder (*processor);
    EXPECT_EQ (holder.editor->getHeight(), 400);
    // The exact width depends on the screen the test runs on, so it is only held under the largest
    // maximum in the tables.
    EXPECT_LE (holder.editor->getWidth(), 1840);
}

TEST (Editor, FirstOpenTakesAndStoresTheDefaultSize)
{
    auto processor = std::make_unique<CorvaneAudioProcessor>();
    // A fresh processor has no saved size, so opening the editor must choose the default and store
    // it; the comparison rounds the stored floats to whole pixels.
    ASSERT_FALSE (processor->isSavedWindowSizeSet());

    EditorHolder holder (*processor);
    EXPECT_TRUE (processor->isSavedWindowSizeSet());
    EXPECT_EQ (juce::roundToInt (processor->getSavedWindowWidth()), holder.editor->getWidth());
    EXPECT_EQ (juce::roundToInt (processor->getSavedWindowHeight()), holder.editor->getHeight());
    EXPECT_GE (holder.editor->getWidth(), 1);
}
