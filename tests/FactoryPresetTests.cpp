/*
 * Checks the factory presets against a table of band values kept apart from the code under test:
 * their menu order, what loading each one sets, how a load appears in the undo history, and what
 * repeated, shorter or unknown names do. Each table entry becomes one parameterised test named
 * from its letters and digits. Loaded bands are read back through readBandSettings and the globals
 * power, mix and output through valueOf, with tolerances because parameters pass through
 * normalised floats.
 */
#include "CorvaneAudioProcessor.h"
#include "ProcessorValues.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace ProcessorValues;

namespace
{
// Expected values for one band, in the units readBandSettings returns; active, source and detect
// are not listed because expectBand requires every preset band to be active with source and detect
// at 0.
struct Band
{
    float frequency, width, threshold, ratio, attack, release, makeup;
};

// The bands are in slot order, and their count is also the active band count a load must leave.
struct PresetCase
{
    const char* name;
    std::vector<Band> bands;
};

// Lets gtest print a failing case by its preset name instead of dumping the struct's bytes.
void PrintTo (const PresetCase& c, std::ostream* os)
{
    *os << c.name;
}

// Keeps only letters and digits so the result is a legal test name, e.g. "Mix Glue + Low Control"
// becomes "MixGlueLowControl"; two presets differing only in punctuation or spaces would produce
// the same name.
std::string testNameOf (const char* name)
{
    std::string out;

    for (const char* c = name; *c != 0; ++c)
        if (std::isalnum ((unsigned char) *c))
            out += *c;

    return out;
}

// The published preset values, kept here on their own so that a slip in the code's table shows.
const std::vector<PresetCase> expectedPresets{
    { "Broadband Control", { { 1000, 10, -18, 2.5f, 20, 150, 0 } } },
    { "Vocal Smooth",
      { { 3200, 1.7f, -28, 3.2f, 4, 85, 0 }, { 7800, 1.2f, -31, 4, 1.5f, 65, 0 }, { 1000, 10, -20, 2, 18, 140, 1 } } },
    { "De-Harsh", { { 3800, 1.1f, -27, 4.5f, 2.5f, 75, 0 }, { 7200, 1, -30, 5, 1.2f, 55, 0 } } },
    { "Low-End Tamer", { { 75, 1.5f, -23, 3, 25, 190, 0 }, { 220, 1.3f, -25, 2.5f, 15, 150, 0 } } },
    { "Bass Control",
      { { 85, 1.4f, -22, 3.5f, 30, 180, 0 }, { 700, 1.8f, -25, 2.5f, 12, 120, 0 }, { 1000, 10, -17, 2, 25, 170, 0 } } },
    { "Drum Punch",
      { { 95, 1.5f, -20, 3, 28, 130, 0 }, { 3500, 1.8f, -19, 2.3f, 12, 90, 0 }, { 1000, 10, -14, 2, 30, 160, 0.5f } } },
    { "Mix Glue + Low Control", { { 1000, 10, -14, 1.8f, 30, 220, 0.5f }, { 120, 2, -22, 2.8f, 22, 170, 0 } } },
    { "Guitar Edge Control", { { 2600, 1.2f, -25, 3.5f, 3, 70, 0 }, { 5200, 1.4f, -28, 4, 2, 65, 0 } } },
    { "Mastering Gentle",
      { { 1000, 10, -12, 1.5f, 35, 260, 0.5f }, { 180, 2.2f, -22, 2, 25, 190, 0 }, { 4200, 2, -24, 2, 8, 110, 0 } } },
    { "Three-Zone Control",
      { { 110, 2, -23, 3, 24, 180, 0 }, { 1100, 2.4f, -22, 2.4f, 14, 130, 0 }, { 6500, 2, -26, 3.2f, 3, 80, 0 } } },
};

// The streamed slot number tells which band failed, since one preset checks several slots with
// identical expectations.
void expectBand (const CorvaneAudioProcessor& processor, int slot, const Band& band)
{
    const auto s = processor.readBandSettings (slot);
    EXPECT_TRUE (s.active) << "slot " << slot;
    EXPECT_EQ (s.source, 0) << "slot " << slot;
    EXPECT_EQ (s.detect, 0) << "slot " << slot;
    // Parameters store their values as floats after normalising, so allow a rounding step.
    EXPECT_NEAR (s.frequency, band.frequency, band.frequency * 1.0e-4f) << "slot " << slot;
    EXPECT_NEAR (s.width, band.width, 1.0e-4f) << "slot " << slot;
    EXPECT_NEAR (s.threshold, band.threshold, 1.0e-4f) << "slot " << slot;
    EXPECT_NEAR (s.ratio, band.ratio, 1.0e-4f) << "slot " << slot;
    // Attack and release get wider absolute tolerances than the other fields, as their values
    // reach 35 and 260 ms, where a float rounding step is larger.
    EXPECT_NEAR (s.attack, band.attack, 1.0e-3f) << "slot " << slot;
    EXPECT_NEAR (s.release, band.release, 1.0e-2f) << "slot " << slot;
    EXPECT_NEAR (s.makeup, band.makeup, 1.0e-4f) << "slot " << slot;
}

// Empty fixture; it exists only so TEST_P can take a PresetCase.
class FactoryPresetTest : public ::testing::TestWithParam<PresetCase>
{
};
} // namespace

// The expected menu order is the order of expectedPresets, so reordering either list fails here.
TEST (FactoryPresets, NamesAreListedInMenuOrder)
{
    CorvaneAudioProcessor processor;
    juce::StringArray expected;

    for (const auto& preset : expectedPresets)
        expected.add (preset.name);

    EXPECT_EQ (processor.getFactoryPresetNames(), expected);
}

TEST_P (FactoryPresetTest, LoadsItsBandsAndGlobalsAsOneUnmodifiedStep)
{
    CorvaneAudioProcessor processor;

    // Every slot active with other values first, and the globals moved, so that the load has to
    // switch them off and set the globals.
    for (int slot = 0; slot < numBands; ++slot)
        processor.addBand ({});

    setParameter (processor, "power", 0.0f);
    setParameter (processor, "mix", 50.0f);
    setParameter (processor, "output", 6.0f);
    // Counted after the setup so the check below isolates the steps the load itself adds.
    const auto undoStepsBefore = processor.getUndoManager().getUndoDescriptions().size();

    processor.loadFactoryPreset (GetParam().name);

    const auto& bands = GetParam().bands;

    for (int slot = 0; slot < (int) bands.size(); ++slot)
        expectBand (processor, slot, bands[(size_t) slot]);

    // An active count equal to the preset's band count shows the load switched off every slot that
    // addBand had made active beyond the preset's bands.
    EXPECT_EQ (processor.getActiveBandCount(), (int) bands.size());
    // Power, mix and output end at 1, 100 and 0 whatever they were moved to above.
    EXPECT_EQ (valueOf (processor, "power"), 1.0f);
    EXPECT_EQ (valueOf (processor, "mix"), 100.0f);
    EXPECT_EQ (valueOf (processor, "output"), 0.0f);
    EXPECT_EQ (processor.getCurrentPresetName(), GetParam().name);
    EXPECT_FALSE (processor.isCurrentPresetUser());
    EXPECT_FALSE (processor.isPresetModified());
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), GetParam().name);

    // The load must add exactly one step, and the first description is expected to read "Factory
    // Preset".
    const auto descriptions = processor.getUndoManager().getUndoDescriptions();
    EXPECT_EQ (descriptions.size(), undoStepsBefore + 1);
    EXPECT_EQ (descriptions[0], "Factory Preset");
}

// The name generator turns each preset name into its test name through testNameOf.
INSTANTIATE_TEST_SUITE_P (All, FactoryPresetTest, ::testing::ValuesIn (expectedPresets),
                          [] (const auto& testInfo) { return testNameOf (testInfo.param.name); });

// Three-Zone Control fills slots 0 to 2, then De-Harsh (expectedPresets[2]) fills only 0 and 1;
// slot 2 must become inactive yet keep 6500 Hz, width 2, threshold −26 and ratio 3.2, so a load
// switches extra slots off rather than resetting them.
TEST (FactoryPresets, FewerBandsLeaveTheLaterSlotInactiveWithItsOldValues)
{
    CorvaneAudioProcessor processor;
    processor.loadFactoryPreset ("Three-Zone Control");
    processor.loadFactoryPreset ("De-Harsh");

    expectBand (processor, 0, expectedPresets[2].bands[0]);
    expectBand (processor, 1, expectedPresets[2].bands[1]);

    const auto third = processor.readBandSettings (2);
    EXPECT_FALSE (third.active);
    EXPECT_NEAR (third.frequency, 6500.0f, 1.0f);
    EXPECT_NEAR (third.width, 2.0f, 1.0e-4f);
    EXPECT_NEAR (third.threshold, -26.0f, 1.0e-4f);
    EXPECT_NEAR (third.ratio, 3.2f, 1.0e-4f);
}

// The second load of an unmodified preset that is already current leaves a single undo
// description.
TEST (FactoryPresets, LoadingTheSamePresetAgainRecordsNoSecondStep)
{
    CorvaneAudioProcessor processor;
    processor.loadFactoryPreset ("Drum Punch");
    processor.loadFactoryPreset ("Drum Punch");

    EXPECT_EQ (processor.getUndoManager().getUndoDescriptions().size(), 1);
}

// Lookup is case-sensitive: "vocal smooth" matches no preset, so the load gives the single band of
// Broadband Control (expectedPresets[0]) while recording the name exactly as given.
TEST (FactoryPresets, ANameInAnotherCaseGivesTheFallbackBandUnderThatName)
{
    CorvaneAudioProcessor processor;
    processor.loadFactoryPreset ("vocal smooth");

    EXPECT_EQ (processor.getActiveBandCount(), 1);
    expectBand (processor, 0, expectedPresets[0].bands[0]);
    EXPECT_EQ (processor.getCurrentPresetName(), "vocal smooth");
    EXPECT_FALSE (processor.isPresetModified());
}

TEST (FactoryPresets, UndoAndRedoRestoreBandsGlobalsAndPresetFields)
{
    CorvaneAudioProcessor processor;
    // Starts from a modified user preset with power off, so undo has preset fields and a
    // switched-off power to bring back.
    processor.setCurrentPreset ("My Mix", true, true);
    setParameter (processor, "power", 0.0f);
    const auto before = processor.captureState();
    const int bandsBefore = processor.getActiveBandCount();

    processor.loadFactoryPreset ("Bass Control");
    const auto after = processor.captureState();
    EXPECT_EQ (valueOf (processor, "power"), 1.0f);

    // Everything comes back but the power, which the load switched on: undo leaves it as it is.
    processor.undo();
    // The state tree's child whose "id" is "power" gets value 1, matching what the load left.
    auto beforeWithPowerOn = before.createCopy();
    beforeWithPowerOn.getChildWithProperty ("id", "power").setProperty ("value", 1.0f, nullptr);
    EXPECT_TRUE (processor.captureState().isEquivalentTo (beforeWithPowerOn));
    EXPECT_EQ (valueOf (processor, "power"), 1.0f);
    EXPECT_EQ (processor.getActiveBandCount(), bandsBefore);
    EXPECT_EQ (processor.getCurrentPresetName(), "My Mix");
    EXPECT_TRUE (processor.isCurrentPresetUser());
    EXPECT_TRUE (processor.isPresetModified());

    // Redo must reproduce the captured post-load state exactly, preset fields included.
    processor.redo();
    EXPECT_TRUE (processor.captureState().isEquivalentTo (after));
    EXPECT_EQ (processor.getCurrentPresetName(), "Bass Control");
    EXPECT_FALSE (processor.isCurrentPresetUser());
    EXPECT_FALSE (processor.isPresetModified());
    EXPECT_EQ (processor.getActiveBandCount(), 3);
}
