/*
 * Tests KnobTable and BandSelection. KnobTable turns a knob's value into label text and reads
 * typed text back, with units, a decimal comma, clamping to the range and a reason for rejected
 * text. It also covers arrow-key nudging, tooltips, and each knob's range and skew. BandSelection
 * picks which band slot to select after a delete, as the first active slot, or by stepping through
 * the active slots. Both work on plain values, so each case calls them directly with no shared
 * state.
 */
#include "BandSelection.h"
#include "KnobTable.h"

#include <gtest/gtest.h>

#include <cmath>

using KnobTable::Kind;

namespace
{
// One knob kind, a value, and the exact label text expected for it.
struct TextCase
{
    Kind kind;
    double value;
    const char* text;
};

// One typed text and the value it should read as, or nullopt when it is not a value.
struct ParseCase
{
    Kind kind;
    const char* text;
    std::optional<double> value;
};

class ValueTexts : public ::testing::TestWithParam<TextCase>
{
};

class TypedValues : public ::testing::TestWithParam<ParseCase>
{
};
} // namespace

TEST_P (ValueTexts, ShowTheValue)
{
    const auto c = GetParam();
    EXPECT_EQ (KnobTable::valueToText (c.kind, c.value), juce::String (c.text));
}

INSTANTIATE_TEST_SUITE_P (
    Knobs, ValueTexts,
    ::testing::Values (TextCase{ Kind::frequency, 1000.0, "1.00 kHz" }, TextCase{ Kind::frequency, 2500.0, "2.50 kHz" },
                       TextCase{ Kind::frequency, 440.0, "440 Hz" }, TextCase{ Kind::frequency, 440.25, "440.25 Hz" },
                       TextCase{ Kind::frequency, 999.5, "999.5 Hz" },
                       TextCase{ Kind::frequency, 20000.0, "20.00 kHz" }, TextCase{ Kind::width, 2.0, "2.00 oct" },
                       TextCase{ Kind::width, 9.94, "9.94 oct" }, TextCase{ Kind::width, 9.95, "FULL" },
                       TextCase{ Kind::width, 10.0, "FULL" }, TextCase{ Kind::threshold, -24.0, "-24.0 dB" },
                       TextCase{ Kind::threshold, -0.04, "0.0 dB" }, TextCase{ Kind::ratio, 4.0, "4.00:1" },
                       TextCase{ Kind::ratio, 19.94, "19.94:1" }, TextCase{ Kind::ratio, 19.95, "20:1" },
                       TextCase{ Kind::ratio, 20.0, "20:1" }, TextCase{ Kind::attack, 15.0, "15.0 ms" },
                       TextCase{ Kind::attack, 9.999, "10.00 ms" }, TextCase{ Kind::attack, 0.1, "0.10 ms" },
                       TextCase{ Kind::release, 99.96, "100.0 ms" }, TextCase{ Kind::release, 140.0, "140 ms" },
                       TextCase{ Kind::release, 140.5, "140.5 ms" }, TextCase{ Kind::makeup, 0.0, "0.0 dB" },
                       TextCase{ Kind::makeup, -12.0, "-12.0 dB" }, TextCase{ Kind::mix, 100.0, "100%" },
                       TextCase{ Kind::mix, 37.5, "37.5%" }, TextCase{ Kind::output, 1.25, "1.3 dB" }));

// What a label shows, typed back in, is the value again to the label's last digit (FULL is 10).
TEST_P (ValueTexts, ReadBackAsTheValue)
{
    const auto c = GetParam();
    const auto value = KnobTable::textToValue (c.kind, c.text);
    ASSERT_TRUE (value.has_value()) << c.text;
    // A tolerance of 0.0501 covers output 1.25 shown as "1.3" (off by 0.05) and width 9.95 shown
    // as FULL, which reads back as 10.
    EXPECT_NEAR (*value, c.value, 0.0501) << c.text; // half a step of the last digit, or FULL against 9.95
}

TEST_P (TypedValues, ReadTheNumberAndItsUnit)
{
    const auto c = GetParam();
    const auto value = KnobTable::textToValue (c.kind, c.text);
    ASSERT_EQ (value.has_value(), c.value.has_value()) << c.text;

    if (value.has_value())
        EXPECT_DOUBLE_EQ (*value, *c.value) << c.text;
}

INSTANTIATE_TEST_SUITE_P (
    Knobs, TypedValues,
    ::testing::Values (ParseCase{ Kind::frequency, "2.5k", 2500.0 }, ParseCase{ Kind::frequency, "2.5 KHZ", 2500.0 },
                       ParseCase{ Kind::frequency, "2,5k", 2500.0 }, ParseCase{ Kind::frequency, "2 kHz", 2000.0 },
                       ParseCase{ Kind::frequency, "440", 440.0 }, ParseCase{ Kind::frequency, "  440 Hz", 440.0 },
                       ParseCase{ Kind::frequency, "2500hz", 2500.0 }, ParseCase{ Kind::frequency, "1s", std::nullopt },
                       ParseCase{ Kind::frequency, "1,000.5", std::nullopt }, ParseCase{ Kind::width, "full", 10.0 },
                       ParseCase{ Kind::width, "FuLL", 10.0 }, ParseCase{ Kind::width, "3.5 oct", 3.5 },
                       ParseCase{ Kind::width, "2,5 octaves", 2.5 }, ParseCase{ Kind::ratio, "20:1", 20.0 },
                       ParseCase{ Kind::ratio, "3,5:1", 3.5 }, ParseCase{ Kind::ratio, "3 dB", std::nullopt },
                       ParseCase{ Kind::threshold, "-12.5 dB", -12.5 }, ParseCase{ Kind::threshold, "-12,5dB", -12.5 },
                       ParseCase{ Kind::threshold, "-12 ms", std::nullopt }, ParseCase{ Kind::makeup, "+3dB", 3.0 },
                       ParseCase{ Kind::attack, "1s", 1000.0 }, ParseCase{ Kind::attack, "0,5 s", 500.0 },
                       ParseCase{ Kind::attack, "20ms", 20.0 }, ParseCase{ Kind::attack, "20 MS", 20.0 },
                       ParseCase{ Kind::attack, "2 sec", 2000.0 }, ParseCase{ Kind::release, "2s", 2000.0 },
                       ParseCase{ Kind::release, "1.5 S", 1500.0 }, ParseCase{ Kind::release, "150 ms", 150.0 },
                       ParseCase{ Kind::release, "2 Hz", std::nullopt },
                       ParseCase{ Kind::attack, "garbage", std::nullopt },
                       ParseCase{ Kind::attack, "ms", std::nullopt }, ParseCase{ Kind::mix, "", std::nullopt },
                       ParseCase{ Kind::mix, "40%", 40.0 }, ParseCase{ Kind::mix, "40,5 %", 40.5 },
                       ParseCase{ Kind::mix, "40 dB", std::nullopt }, ParseCase{ Kind::frequency, "k", std::nullopt },
                       ParseCase{ Kind::frequency, ",k", std::nullopt }, ParseCase{ Kind::output, "-3", -3.0 },
                       ParseCase{ Kind::output, " -.5dB", -0.5 }, ParseCase{ Kind::output, "1e1 dB", 10.0 },
                       ParseCase{ Kind::output, "2e", std::nullopt }, ParseCase{ Kind::attack, ".25", 0.25 }));

// A typed value is clamped to the knob's range; a text that is no value says why, in words short
// enough for the label.
TEST (KnobTable, TypedValuesAreClampedOrTellWhyTheyAreNone)
{
    // Each case gives the value readTypedValue should report and its problem text, which is empty
    // whenever there is a value.
    struct Case
    {
        Kind kind;
        const char* text;
        std::optional<double> value;
        const char* problem;
    };

    const Case cases[] = {
        { Kind::threshold, "-80", -60.0, "" },
        { Kind::threshold, "+5 dB", 0.0, "" },
        { Kind::threshold, "-12,5", -12.5, "" },
        { Kind::frequency, "50k", 20000.0, "" },
        { Kind::frequency, "5 Hz", 20.0, "" },
        { Kind::ratio, "0.5", 1.0, "" },
        { Kind::attack, "3 s", 250.0, "" },
        { Kind::release, "1 ms", 5.0, "" },
        { Kind::mix, "150 %", 100.0, "" },
        { Kind::output, "-1e3", -18.0, "" },
        { Kind::width, "0", 0.25, "" },
        { Kind::width, "full", 10.0, "" },
        { Kind::width, "abc", std::nullopt, "Not a number" },
        { Kind::mix, "", std::nullopt, "Not a number" },
        { Kind::threshold, "dB", std::nullopt, "Not a number" },
        { Kind::threshold, "-20 Hz", std::nullopt, "Unknown unit" },
        { Kind::frequency, "2 s", std::nullopt, "Unknown unit" },
    };

    for (const auto& c : cases)
    {
        const auto typed = KnobTable::readTypedValue (c.kind, c.text);
        ASSERT_EQ (typed.value.has_value(), c.value.has_value()) << c.text;

        if (c.value.has_value())
            EXPECT_DOUBLE_EQ (*typed.value, *c.value) << c.text;

        EXPECT_EQ (typed.problem, juce::String (c.problem)) << c.text;
    }
}

TEST (KnobTable, ArrowKeysNudgeByASemitoneOrADecibelAndATenthWithShift)
{
    struct Case
    {
        Kind kind;
        double value;
        int steps;
        bool fine;
        double expected;
    };

    const Case cases[] = {
        { Kind::frequency, 1000.0, 1, false, 1000.0 * std::pow (2.0, 1.0 / 12.0) },
        { Kind::frequency, 1000.0, -3, false, 1000.0 * std::pow (2.0, -3.0 / 12.0) },
        { Kind::frequency, 1000.0, 1, true, 1000.0 * std::pow (2.0, 1.0 / 120.0) },
        { Kind::frequency, 19900.0, 1, false, 20000.0 },
        { Kind::frequency, 20.5, -1, false, 20.0 },
        { Kind::threshold, -24.0, 1, false, -23.0 },
        { Kind::threshold, -24.0, -1, true, -24.1 },
        { Kind::threshold, -0.5, 1, false, 0.0 },
        { Kind::threshold, -60.0, -2, false, -60.0 },
        { Kind::mix, 50.0, 1, false, 51.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (KnobTable::nudged (c.kind, c.value, c.steps, c.fine), c.expected, 1.0e-9)
            << (int) c.kind << " " << c.value << " " << c.steps << (c.fine ? " fine" : "");
}

TEST (KnobTable, EveryTooltipNamesTheRangeAndTheShortcuts)
{
    // Loops over each kind from the first enum value through output.
    for (int k = 0; k <= (int) Kind::output; ++k)
    {
        const auto kind = (Kind) k;
        const auto spec = KnobTable::specFor (kind);
        const auto tip = KnobTable::tooltipFor (kind);
        // The range is written with the same formatting as the labels, for example the frequency
        // end as "20.00 kHz".
        EXPECT_TRUE (
            tip.contains (KnobTable::valueToText (kind, spec.start) + " to " + KnobTable::valueToText (kind, spec.end)))
            << tip;

        for (const auto* shortcut : { "Shift-drag", "double-click", "wheel", "Esc" })
            EXPECT_TRUE (tip.containsIgnoreCase (shortcut)) << tip;
    }

    EXPECT_TRUE (KnobTable::tooltipFor (Kind::frequency).contains ("Left/Right"));
    EXPECT_TRUE (KnobTable::tooltipFor (Kind::threshold).contains ("Up/Down"));
}

TEST (KnobTable, RangesAndSkewsMatchTheParameters)
{
    struct Row
    {
        Kind kind;
        double start, end, mid;
        int field;
    };

    // Each row gives a knob's start, end and skew midpoint, and the field index fieldIndexFor must
    // return for it.
    for (const auto& row : { Row{ Kind::frequency, 20.0, 20000.0, 1000.0, 3 }, Row{ Kind::width, 0.25, 10.0, 0.0, 4 },
                             Row{ Kind::threshold, -60.0, 0.0, 0.0, 5 }, Row{ Kind::ratio, 1.0, 20.0, 4.0, 6 },
                             Row{ Kind::attack, 0.1, 250.0, 15.0, 7 }, Row{ Kind::release, 5.0, 2000.0, 140.0, 8 },
                             Row{ Kind::makeup, -12.0, 12.0, 0.0, 9 }, Row{ Kind::mix, 0.0, 100.0, 0.0, 3 },
                             Row{ Kind::output, -18.0, 18.0, 0.0, 3 } })
    {
        const auto spec = KnobTable::specFor (row.kind);
        EXPECT_EQ (spec.start, row.start);
        EXPECT_EQ (spec.end, row.end);
        EXPECT_EQ (spec.skewMidPoint, row.mid);
        EXPECT_EQ (KnobTable::fieldIndexFor (row.kind), row.field);
    }
}

//==============================================================================
namespace
{
struct DeleteCase
{
    // The slots still active once the deleted slot is gone, the deleted slot, and the slot
    // expected to be selected.
    std::initializer_list<int> activeAfterDelete;
    int deleted;
    int expected;
};

// Builds ActiveFlags with only the listed slots set; value-initialisation leaves the rest false.
BandSelection::ActiveFlags flags (std::initializer_list<int> slots)
{
    BandSelection::ActiveFlags active{};

    for (int s : slots)
        active[(size_t) s] = true;

    return active;
}
} // namespace

TEST (BandSelection, AfterDeleteTheNearestNeighbourLowerFirst)
{
    // The nearest active slot wins, and on a tie the lower one: with 3 and 5 active and 4 deleted,
    // both are 1 away, so the result is 3. With no active slot the result is −1.
    for (const auto& c : { DeleteCase{ { 2, 6 }, 4, 2 }, DeleteCase{ { 7 }, 4, 7 }, DeleteCase{ { 3, 5 }, 4, 3 },
                           DeleteCase{ { 5, 9 }, 4, 5 }, DeleteCase{ { 0 }, 9, 0 }, DeleteCase{ { 9 }, 0, 9 },
                           DeleteCase{ { 1, 8 }, 0, 1 }, DeleteCase{ {}, 4, -1 } })
        EXPECT_EQ (BandSelection::afterDelete (flags (c.activeAfterDelete), c.deleted), c.expected)
            << "deleted slot " << c.deleted;
}

TEST (BandSelection, FirstActive)
{
    EXPECT_EQ (BandSelection::firstActive (flags ({})), -1);
    // The lowest active slot is returned whatever order the slots are listed in.
    EXPECT_EQ (BandSelection::firstActive (flags ({ 8, 3 })), 3);
}

TEST (BandSelection, StepActiveWrapsOverTheActiveBands)
{
    struct Case
    {
        std::initializer_list<int> active;
        int from, step, expected;
    };

    // With 1, 4 and 8 active, stepping +1 from 8 wraps to 1, −1 from 1 wraps to 8, and +2 from 4
    // goes 4 → 8 → 1. From a slot that is not active, 4 or −1 with 3 and 6 active, the result is
    // the lowest active slot, 3. A single active slot returns itself, and none gives −1.
    for (const auto& c : { Case{ { 1, 4, 8 }, 4, 1, 8 }, Case{ { 1, 4, 8 }, 8, 1, 1 }, Case{ { 1, 4, 8 }, 1, -1, 8 },
                           Case{ { 1, 4, 8 }, 4, -1, 1 }, Case{ { 1, 4, 8 }, 4, 2, 1 }, Case{ { 0, 9 }, 9, 1, 0 },
                           Case{ { 5 }, 5, 1, 5 }, Case{ { 5 }, 5, -1, 5 }, Case{ { 3, 6 }, 4, 1, 3 },
                           Case{ { 3, 6 }, -1, 1, 3 }, Case{ {}, 2, 1, -1 } })
        EXPECT_EQ (BandSelection::stepActive (flags (c.active), c.from, c.step), c.expected)
            << "from " << c.from << " by " << c.step;
}
