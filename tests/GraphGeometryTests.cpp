/*
 * Checks the pure layout, text and gesture functions of GraphGeometry, plus BandColours, against
 * one fixed 1000 x 500 graph whose plot rectangle is (35, 55, 930, 390). Each case passes numbers
 * straight into a function and compares the result with a value worked out from the plot's axes.
 * The frequency axis is logarithmic from 20 Hz to 20 kHz over 930 px, 310 px per decade, and the
 * level and gain axes are linear. The shared plot and a relative comparison helper sit at the top,
 * and the parameterised hit-test and resize suites print their cases by name through PrintTo. No
 * test depends on another.
 */
#include "BandColours.h"
#include "GraphGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

using namespace GraphGeometry;

namespace
{
// A graph of 1000 x 500 pixels: plot (35, 55, 930, 390).
const auto plot = plotArea (1000.0f, 500.0f);
// The ratio of a quarter octave. The resize cases use it to place an edge a quarter octave from
// the fixed one: a lower edge stopping at 2000 / q gives a centre of 2000 / sqrt(q).
const float q = std::pow (2.0f, 0.25f);

// The tolerance is absolute below magnitude 1 and relative above it. For an expected 20000 Hz the
// default allows 2 Hz; for an expected 0.25 it allows 0.0001.
testing::AssertionResult isCloseRelative (float actual, float expected, float tolerance = 1.0e-4f)
{
    if (std::abs (actual - expected) <= tolerance * std::max (1.0f, std::abs (expected)))
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << actual << " is not " << expected;
}
} // namespace

TEST (GraphMapping, PlotAreaIsTheGraphLessItsMargins)
{
    // At this size the margins come out as 35 left and right and 55 top and bottom, leaving 930 x
    // 390.
    EXPECT_EQ (plot, juce::Rectangle<float> (35.0f, 55.0f, 930.0f, 390.0f));
    // A graph of no size must give an empty plot, which later cases use to exercise the empty-plot
    // paths.
    EXPECT_TRUE (plotArea (0.0f, 0.0f).isEmpty());
}

TEST (GraphMapping, FrequencyAndLevelAxes)
{
    // 20 Hz maps to x 35 and 20 kHz to x 965, so each decade spans 310 px. 5 Hz and 96 kHz lie
    // outside the range and must clamp to the plot's edges.
    struct Case
    {
        float hz, x;
    };

    // 632 Hz is the geometric middle of 20 Hz .. 20 kHz.
    for (const auto c : { Case{ 20.0f, 35.0f }, Case{ 20000.0f, 965.0f }, Case{ std::sqrt (20.0f * 20000.0f), 500.0f },
                          Case{ 5.0f, 35.0f }, Case{ 96000.0f, 965.0f } })
        EXPECT_TRUE (isCloseRelative (frequencyToX (plot, c.hz), c.x)) << c.hz << " Hz";

    // The inverse clamps too: x -100 reads as 20 Hz and x 2000 as 20 kHz, while x 500 returns the
    // geometric middle, 632.456 Hz.
    struct InverseCase
    {
        float x, hz;
    };

    for (const auto c : { InverseCase{ 35.0f, 20.0f }, InverseCase{ 500.0f, 632.456f }, InverseCase{ 965.0f, 20000.0f },
                          InverseCase{ -100.0f, 20.0f }, InverseCase{ 2000.0f, 20000.0f } })
        EXPECT_TRUE (isCloseRelative (xToFrequency (plot, c.x), c.hz)) << "x " << c.x;

    // Level runs linearly from -84 dB at the plot bottom (445) to +6 dB at the top (55), 390 px
    // over 90 dB. -39 dB, the middle, lands on 250, and values past either end clamp.
    struct LevelCase
    {
        float db, y;
    };

    for (const auto c : { LevelCase{ -84.0f, 445.0f }, LevelCase{ 6.0f, 55.0f }, LevelCase{ -39.0f, 250.0f },
                          LevelCase{ -90.0f, 445.0f }, LevelCase{ 20.0f, 55.0f } })
        EXPECT_TRUE (isCloseRelative (levelToY (plot, c.db), c.y)) << c.db << " dB";

    // The spectrum has 320 points spread evenly in log frequency, so point 0 sits on 20 Hz, point
    // 319 on 20 kHz and point i on 20 * 1000^(i / 319) Hz.
    EXPECT_FLOAT_EQ (spectrumPointX (plot, 0), 35.0f);
    EXPECT_FLOAT_EQ (spectrumPointX (plot, 319), 965.0f);
    EXPECT_TRUE (
        isCloseRelative (spectrumPointX (plot, 100), frequencyToX (plot, 20.0f * std::pow (1000.0f, 100.0f / 319.0f))));
}

TEST (GraphMapping, PlotInsideTestIsHalfOpen)
{
    // The left edge x 35 and the top edge y 55 are inside. The right edge x 965 and the bottom
    // edge y 445 are outside. An empty plot contains nothing, not even its own origin.
    EXPECT_TRUE (isInsidePlot (plot, { 35.0f, 55.0f }));
    EXPECT_TRUE (isInsidePlot (plot, { 964.9f, 444.9f }));
    EXPECT_FALSE (isInsidePlot (plot, { 965.0f, 200.0f }));
    EXPECT_FALSE (isInsidePlot (plot, { 500.0f, 445.0f }));
    EXPECT_FALSE (isInsidePlot (plot, { 34.9f, 200.0f }));
    EXPECT_FALSE (isInsidePlot ({}, { 0.0f, 0.0f }));
}

TEST (GraphGrid, LabelsAndStrongDecades)
{
    juce::StringArray labels;
    juce::StringArray major;

    // From 1 kHz up the label switches to kHz, with one decimal below 10 kHz and none from 10 kHz
    // on.
    for (const auto hz : gridFrequencies)
    {
        labels.add (frequencyLabel (hz));

        // Only 100 Hz, 1 kHz and 10 kHz count as major lines; the 20 Hz and 20 kHz ends do not.
        if (isMajorFrequencyLine (hz))
            major.add (frequencyLabel (hz));
    }

    EXPECT_EQ (labels.joinIntoString (" "), "20 50 100 200 500 1.0k 2.0k 5.0k 10k 20k");
    EXPECT_EQ (major.joinIntoString (" "), "100 1.0k 10k");

    // A label box is 48 wide at scale 1, centred on its line, 1.5 % of the graph's height under the
    // plot and as high as the label's text.
    EXPECT_EQ (frequencyLabelBox (plot, 1.0f, 20.0f, 500.0f), juce::Rectangle<int> (11, 452, 48, 16));
    // At scale 2 the box doubles to 96 wide, so centred on x 965 it starts at 917 and runs past
    // the plot's right edge. Its height stays 16 because it follows the graph's height, not the
    // scale.
    EXPECT_EQ (frequencyLabelBox (plot, 2.0f, 20000.0f, 500.0f), juce::Rectangle<int> (917, 452, 96, 16));
}

TEST (GraphGrid, HintStripSitsUnderThePlot)
{
    // The strip spans the plot's width and runs from y 460 to the graph's bottom at 500.
    EXPECT_EQ (hintArea (1000, 500), juce::Rectangle<int> (35, 460, 930, 40));
    // A graph too low for the hint's smallest text gives it all its height.
    EXPECT_EQ (hintArea (10, 5), juce::Rectangle<int> (0, 0, 10, 5));
}

//==============================================================================
TEST (GraphBands, OrdinaryAndFullBandShapes)
{
    // A 2-octave band at 1 kHz reaches one octave each way, 500 Hz to 2 kHz. Its handle sits on
    // the plot's middle line, y 250, with a radius of 9 at scale 1.
    const auto ordinary = bandShape (plot, 1.0f, 1000.0f, 2.0f, false);
    EXPECT_FALSE (ordinary.full);
    EXPECT_TRUE (isCloseRelative (ordinary.left, frequencyToX (plot, 500.0f)));
    EXPECT_TRUE (isCloseRelative (ordinary.right, frequencyToX (plot, 2000.0f)));
    EXPECT_TRUE (isCloseRelative (ordinary.centre, frequencyToX (plot, 1000.0f)));
    EXPECT_FLOAT_EQ (ordinary.handleY, 250.0f);
    EXPECT_FLOAT_EQ (ordinary.handleRadius, 9.0f);
    EXPECT_FLOAT_EQ (ordinary.region.getY(), 55.0f);
    EXPECT_FLOAT_EQ (ordinary.region.getHeight(), 390.0f);
    // Grips: 9 x 20 centred 16 px above the bottom.
    EXPECT_FLOAT_EQ (ordinary.lowerGrip.getCentreY(), 429.0f);
    EXPECT_FLOAT_EQ (ordinary.lowerGrip.getHeight(), 20.0f);
    EXPECT_FLOAT_EQ (ordinary.upperGrip.getWidth(), 9.0f);
    EXPECT_TRUE (isCloseRelative (ordinary.upperGrip.getCentreX(), ordinary.right));

    // A full band spans the plot; its grips are taller and sit on the handle's height; the handle
    // still shows its centre frequency.
    const auto full = bandShape (plot, 2.0f, 200.0f, 9.95f, true);
    // A width of 9.95 octaves already counts as full. At scale 2 the handle radius is 22 and the
    // grips are 60 high, centred on y 250 at the plot's ends.
    EXPECT_TRUE (full.full);
    EXPECT_FLOAT_EQ (full.left, 35.0f);
    EXPECT_FLOAT_EQ (full.right, 965.0f);
    EXPECT_TRUE (isCloseRelative (full.centre, frequencyToX (plot, 200.0f)));
    EXPECT_FLOAT_EQ (full.handleRadius, 22.0f);
    EXPECT_FLOAT_EQ (full.lowerGrip.getHeight(), 60.0f);
    EXPECT_FLOAT_EQ (full.lowerGrip.getCentreY(), 250.0f);
    EXPECT_FLOAT_EQ (full.lowerGrip.getCentreX(), 35.0f);

    // Narrower than 2 s pixels: the region still shows 2 s wide.
    const auto narrow = bandShape (plotArea (100.0f, 50.0f), 3.0f, 1000.0f, 0.25f, false);
    // At scale 3, a quarter octave at 1 kHz spans less than 3 px on this small plot, yet the drawn
    // region is widened to 2 * scale = 6 px.
    EXPECT_LT (narrow.right - narrow.left, 3.0f);
    EXPECT_FLOAT_EQ (narrow.region.getWidth(), 6.0f);
}

TEST (GraphBands, NumberBoxIsTheHandleRoundedToPixels)
{
    const auto shape = bandShape (plot, 1.0f, std::sqrt (20.0f * 20000.0f), 2.0f, true);
    // A full band at scale 1 has radius 11 around (500, 250), so the box covers 489..511 by
    // 239..261.
    EXPECT_EQ (shape.numberBox, juce::Rectangle<int> (489, 239, 22, 22));
}

TEST (GraphBands, ReadoutBoxStaysInsideThePlot)
{
    struct Case
    {
        float centreX, scale, expectedLeft;
    };

    // The box is 124 * scale wide, centred on the handle, then pushed inside the plot. At centre
    // 500 it starts at 438 and at 98 it starts at 36. At 97 and below it would cross x 35, so it
    // is held there. At 960 it is held so it ends at 965, starting at 841, or at 779 at scale 1.5,
    // where it is 186 wide.
    for (const auto c : { Case{ 500.0f, 1.0f, 438.0f }, Case{ 40.0f, 1.0f, 35.0f }, Case{ 96.0f, 1.0f, 35.0f },
                          Case{ 97.0f, 1.0f, 35.0f }, Case{ 98.0f, 1.0f, 36.0f }, Case{ 960.0f, 1.0f, 841.0f },
                          Case{ 960.0f, 1.5f, 779.0f }, Case{ 100.0f, 1.5f, 35.0f } })
    {
        const auto box = readoutBox (plot, c.scale, c.centreX, 250.0f);
        EXPECT_FLOAT_EQ (box.getX(), c.expectedLeft) << "centre " << c.centreX << " scale " << c.scale;
        EXPECT_FLOAT_EQ (box.getWidth(), 124.0f * c.scale);
        EXPECT_FLOAT_EQ (box.getHeight(), 21.0f * c.scale);
        // The box's top sits 43.5 * scale above the handle's y, so the box stays clear above the
        // handle.
        EXPECT_FLOAT_EQ (box.getY(), 250.0f - 43.5f * c.scale);
        EXPECT_GE (box.getX(), plot.getX());
        EXPECT_LE (box.getRight(), plot.getRight() + 1.0e-3f);
    }
}

TEST (GraphBands, ReadoutText)
{
    struct Case
    {
        float frequency, width, reduction;
        const char* expected;
    };

    // Frequency, width and gain reduction are joined by three spaces. A width of 9.95 or more
    // reads FULL, while 9.94 still shows as octaves. The reduction keeps one decimal.
    for (const auto& c : { Case{ 1000.0f, 2.0f, 0.0f, "1.00 kHz   2.00 oct   GR 0.0 dB" },
                           Case{ 110.4f, 0.256f, 3.46f, "110 Hz   0.26 oct   GR 3.5 dB" },
                           Case{ 20.0f, 9.94f, 12.0f, "20 Hz   9.94 oct   GR 12.0 dB" },
                           Case{ 12340.0f, 9.95f, 1.26f, "12.34 kHz   FULL   GR 1.3 dB" } })
        EXPECT_EQ (readoutText (c.frequency, c.width, c.reduction), c.expected) << c.frequency;
}

//==============================================================================
TEST (GraphReadouts, FrequencyAndLevelTexts)
{
    struct FrequencyCase
    {
        float hz;
        const char* expected;
    };

    // Below 1 kHz the value is rounded to whole hertz. 999.6 rounds to 1000 and so already reads
    // in kHz with two decimals.
    for (const auto& c :
         { FrequencyCase{ 20.0f, "20 Hz" }, FrequencyCase{ 56.6f, "57 Hz" }, FrequencyCase{ 999.0f, "999 Hz" },
           FrequencyCase{ 999.6f, "1.00 kHz" }, FrequencyCase{ 1000.0f, "1.00 kHz" },
           FrequencyCase{ 1234.0f, "1.23 kHz" }, FrequencyCase{ 20000.0f, "20.00 kHz" } })
        EXPECT_EQ (frequencyText (c.hz), c.expected) << c.hz;

    struct LevelCase
    {
        float db;
        const char* expected;
    };

    // Levels show one decimal with no negative zero, so -0.04 reads 0.0 dB. -84 dB, anything
    // lower, NaN and minus infinity all read as below the floor.
    for (const auto& c : { LevelCase{ -32.14f, "-32.1 dB" }, LevelCase{ 0.0f, "0.0 dB" }, LevelCase{ -0.04f, "0.0 dB" },
                           LevelCase{ 3.25f, "3.3 dB" }, LevelCase{ -83.9f, "-83.9 dB" },
                           LevelCase{ -84.0f, "< -84 dB" }, LevelCase{ -90.0f, "< -84 dB" },
                           LevelCase{ std::nanf (""), "< -84 dB" }, LevelCase{ -INFINITY, "< -84 dB" } })
        EXPECT_EQ (levelText (c.db), c.expected) << c.db;

    // The frequency comes first, then the input and output levels, each formatted as levelText
    // formats it.
    EXPECT_EQ (hoverText (1234.0f, -32.14f, -90.0f), "1.23 kHz   In -32.1 dB   Out < -84 dB");

    // Grid level labels are the dB value rounded to a whole number, followed by " dB".
    for (const auto db : gridLevels)
        EXPECT_EQ (levelLabel (db), juce::String (juce::roundToInt (db)) + " dB");
}

TEST (GraphReadouts, SpectrumLevelsAreReadBetweenTheNearestPoints)
{
    // A ramp of 1 dB per point: point i shows 20 * 1000^(i / 319) Hz.
    std::array<float, numSpectrumPoints> levels{};

    // Point i holds -80 + i dB, so the expected level equals -80 plus the frequency's fractional
    // point index.
    for (int i = 0; i < numSpectrumPoints; ++i)
        levels[(size_t) i] = -80.0f + (float) i;

    const auto pointFrequency = [] (float i) { return 20.0f * std::pow (1000.0f, i / 319.0f); };

    struct Case
    {
        float hz, expected;
    };

    // Between points the level is interpolated along log frequency, so halfway between points 100
    // and 101 reads 20.5 dB. Outside 20 Hz..20 kHz the end points are held, and a NaN frequency
    // reads the first point.
    for (const auto& c :
         { Case{ 20.0f, -80.0f }, Case{ pointFrequency (100.0f), 20.0f }, Case{ pointFrequency (100.5f), 20.5f },
           Case{ 20000.0f, 239.0f }, Case{ 5.0f, -80.0f }, Case{ 50000.0f, 239.0f }, Case{ std::nanf (""), -80.0f } })
        EXPECT_TRUE (isCloseRelative (spectrumLevelAt (levels, c.hz), c.expected, 1.0e-3f)) << c.hz;
}

TEST (GraphReadouts, HoverBoxSitsBesideThePointInsideThePlot)
{
    struct Case
    {
        juce::Point<float> point;
        float left, top; // of a 200 x 21 box at scale 1
    };

    // plot (35, 55, 930, 390): the box goes right of and above the point by 10 px unless an edge is near.
    for (const auto& c : { Case{ { 400.0f, 300.0f }, 410.0f, 269.0f },
                           Case{ { 900.0f, 300.0f }, 690.0f, 269.0f }, // right edge: to the left
                           Case{ { 400.0f, 60.0f }, 410.0f, 70.0f },   // top edge: below
                           Case{ { 36.0f, 444.0f }, 46.0f, 413.0f } })
    {
        // With a text width of 188 the box comes out 200 wide at scale 1. At (400, 300) it goes 10
        // px right and 10 px above its 21 px height: top 300 - 10 - 21 = 269. At x 900 it would
        // end at 1110, past 965, so it flips left to 900 - 10 - 200 = 690. At y 60 its top would
        // be 29, above 55, so it drops below the point to 70.
        const auto box = hoverBox (plot, 1.0f, c.point, 188.0f);
        EXPECT_FLOAT_EQ (box.getX(), c.left) << c.point.toString();
        EXPECT_FLOAT_EQ (box.getY(), c.top) << c.point.toString();
        EXPECT_FLOAT_EQ (box.getWidth(), 200.0f);
        EXPECT_TRUE (plot.contains (box)) << c.point.toString();
    }

    // Wider than the plot: it starts at the plot's left edge.
    EXPECT_FLOAT_EQ (hoverBox (plot, 1.0f, { 500.0f, 300.0f }, 2000.0f).getX(), plot.getX());
}

TEST (GraphReadouts, LevelLabelsSitJustAboveTheirLinesAtTheLeft)
{
    for (const float scale : { 0.5f, 1.0f, 1.5f })
        for (const auto db : gridLevels)
        {
            // At every scale, each label box must end at or above its line's rounded y and stay
            // below the plot's top. It must also start right of the plot's left edge and be as
            // high as the axis label text for a 500 px graph.
            const auto box = levelLabelBox (plot, scale, db, 500.0f);
            EXPECT_LE (box.getBottom(), juce::roundToInt (levelToY (plot, db))) << db;
            EXPECT_GE (box.getY(), juce::roundToInt (plot.getY())) << db;
            EXPECT_GT (box.getX(), juce::roundToInt (plot.getX())) << db;
            EXPECT_EQ (box.getHeight(), juce::roundToInt (axisLabelHeight (500.0f)));
        }
}

TEST (GraphBands, ColoursFollowTheSlotAndClampOutsideTheRange)
{
    EXPECT_EQ (BandColours::forSlot (0).getARGB(), 0xFF60BAFFu);
    EXPECT_EQ (BandColours::forSlot (4).getARGB(), 0xFFFF7EA0u);
    EXPECT_EQ (BandColours::forSlot (9).getARGB(), 0xFF62C4EBu);
    // Slots below 0 take slot 0's colour and slots above 9 take slot 9's.
    EXPECT_EQ (BandColours::forSlot (-3), BandColours::forSlot (0));
    EXPECT_EQ (BandColours::forSlot (42), BandColours::forSlot (9));
}

//==============================================================================
namespace
{
// An active band to put into its slot of a BandViews, given by centre frequency in Hz and width in
// octaves.
struct PlacedBand
{
    int slot;
    float frequency, width;
};

// One hit-test scenario. selected is a slot, or -1 for none. expected holds the slot and gesture
// mode the hit must report; a miss is slot -1 with none.
struct HitCase
{
    const char* name;
    std::vector<PlacedBand> bands;
    int selected;
    float scale;
    float atHz, dx, dy; // point = (x(atHz) + dx, plot middle + dy)
    Hit expected;
};

// googletest finds this overload by argument-dependent lookup and prints the case's name in test
// output instead of its raw bytes.
void PrintTo (const HitCase& c, std::ostream* os)
{
    *os << c.name;
}

class HitTestTest : public ::testing::TestWithParam<HitCase>
{
};
} // namespace

TEST_P (HitTestTest, FindsTheBandAndPartUnderThePoint)
{
    const auto& c = GetParam();
    // Value-initialised, so every slot not listed stays inactive.
    BandViews views{};

    // A width of 10, or 9.95, makes a full band. A full band has no body, so only its handle and
    // its edges at the plot's ends can be hit.
    for (const auto& b : c.bands)
        views[(size_t) b.slot] = { true, b.frequency, b.width };

    // The point is given relative to a frequency's x and to the plot's middle line, y 250, where
    // the handles sit. dy 195 lands on y 445, the plot's excluded bottom edge, and must miss.
    const juce::Point<float> point{ frequencyToX (plot, c.atHz) + c.dx, plot.getCentreY() + c.dy };
    // The cases fix the precedence. A handle within its reach (11.5 px, or 13.5 px selected, times
    // scale) beats any edge. An edge within 9 px (12 px for a full band, times scale) beats any
    // body. For example, 9.5 px along both axes is 13.4 px, inside a selected handle's reach,
    // while 9.6 px is 13.6 px and misses.
    const auto hit = hitTest (plot, c.scale, views, c.selected, point);
    // Among overlapping handles, the one drawn on top at the point wins. Among edges or bodies,
    // the selected band wins, then the higher slot. Band 2 (1000 Hz, 2 octaves) and band 6
    // (1414.2136 Hz, 1 octave) both end at 2000 Hz, so slot 6 takes that edge unless slot 2 is
    // selected.
    EXPECT_EQ (hit.slot, c.expected.slot);
    EXPECT_EQ (hit.mode, c.expected.mode);
}

// Handles at 1000 and 1100 Hz lie 12.83 px apart at this plot width; a band at 2000 Hz, 2 octaves,
// has its lower edge on 1000 Hz.
INSTANTIATE_TEST_SUITE_P (
    Cases, HitTestTest,
    ::testing::Values (
        HitCase{ "handle centre", { { 2, 1000, 2 } }, -1, 1, 1000, 0, 0, { 2, move } },
        // A full band has no body, so these see the handle's reach alone.
        HitCase{ "handle reach 11.5 px unselected", { { 2, 1000, 10 } }, -1, 1, 1000, 0, 11.4f, { 2, move } },
        HitCase{ "beyond the handle reach", { { 2, 1000, 10 } }, -1, 1, 1000, 0, 11.6f, { -1, none } },
        HitCase{ "handle reach 13.5 px selected, diagonal", { { 2, 1000, 10 } }, 2, 1, 1000, 9.5f, 9.5f, { 2, move } },
        HitCase{ "beyond the selected handle reach", { { 2, 1000, 10 } }, 2, 1, 1000, 9.6f, 9.6f, { -1, none } },
        HitCase{ "handle reach scales", { { 2, 1000, 10 } }, -1, 2, 1000, 0, -22.9f, { 2, move } },
        // Overlapping handles: the one drawn on top where the point is, even when another's centre
        // is nearer; where a lower one shows beside the upper, the lower one.
        HitCase{ "the selected handle lies on top", { { 2, 1000, 2 }, { 5, 1100, 2 } }, 2, 1, 1000, 8, 0, { 2, move } },
        HitCase{ "the selected handle covers the centre of another",
                 { { 2, 1000, 2 }, { 5, 1100, 2 } },
                 2,
                 1,
                 1100,
                 -3,
                 0,
                 { 2, move } },
        HitCase{
            "a higher slot lies over a lower one", { { 2, 1000, 2 }, { 5, 1100, 2 } }, -1, 1, 1000, 5, 0, { 5, move } },
        HitCase{ "a lower handle where it shows beside the upper one",
                 { { 2, 1000, 2 }, { 5, 1100, 2 } },
                 -1,
                 1,
                 1000,
                 -8,
                 0,
                 { 2, move } },
        HitCase{ "an unselected handle where it shows beside the selected one",
                 { { 2, 1000, 2 }, { 5, 1100, 2 } },
                 2,
                 1,
                 1100,
                 5,
                 0,
                 { 5, move } },
        HitCase{ "handle beats an edge", { { 2, 1000, 2 }, { 7, 2000, 2 } }, 7, 1, 1000, 0, 0, { 2, move } },
        HitCase{ "edge beats a body", { { 2, 1000, 2 }, { 7, 2000, 2 } }, 2, 1, 1000, 0, -150, { 7, lowerEdge } },
        HitCase{ "edge tolerance 9 px", { { 2, 1000, 2 } }, -1, 1, 2000, 8.9f, -150, { 2, upperEdge } },
        HitCase{ "beyond the edge tolerance", { { 2, 1000, 2 } }, -1, 1, 2000, 9.1f, -150, { -1, none } },
        HitCase{ "lower edge from inside", { { 2, 1000, 2 } }, -1, 1, 500, 8, 150, { 2, lowerEdge } },
        HitCase{
            "edges: the selected band wins", { { 2, 1000, 2 }, { 6, 2000, 2 } }, 2, 1, 2000, 0, 120, { 2, upperEdge } },
        HitCase{ "an edge of a lower slot beats the body of a higher one",
                 { { 2, 1000, 2 }, { 6, 2000, 2 } },
                 -1,
                 1,
                 2000,
                 0,
                 120,
                 { 2, upperEdge } },
        HitCase{ "edges: then the higher slot wins",
                 { { 2, 1000, 2 }, { 6, 1414.2136f, 1 } },
                 -1,
                 1,
                 2000,
                 0,
                 120,
                 { 6, upperEdge } },
        HitCase{ "edges: the selected band before the higher slot",
                 { { 2, 1000, 2 }, { 6, 1414.2136f, 1 } },
                 2,
                 1,
                 2000,
                 0,
                 120,
                 { 2, upperEdge } },
        HitCase{ "bodies: the selected band wins", { { 1, 1000, 4 }, { 8, 1200, 4 } }, 1, 1, 900, 0, 100, { 1, move } },
        HitCase{
            "bodies: then the higher slot wins", { { 1, 1000, 4 }, { 8, 1200, 4 } }, -1, 1, 900, 0, 100, { 8, move } },
        HitCase{ "full band lower edge within 12 px", { { 4, 1000, 10 } }, -1, 1, 20, 11.9f, 100, { 4, lowerEdge } },
        HitCase{
            "full band upper edge within 12 px", { { 4, 1000, 10 } }, -1, 1, 20000, -11.9f, 100, { 4, upperEdge } },
        HitCase{ "full band edge tolerance scales", { { 4, 1000, 10 } }, -1, 2, 20, 23.5f, 100, { 4, lowerEdge } },
        HitCase{ "full band has no body", { { 4, 1000, 10 } }, -1, 1, 20, 12.5f, 100, { -1, none } },
        HitCase{ "full band handle moves it", { { 4, 1000, 9.95f } }, -1, 1, 1000, 3, 3, { 4, move } },
        HitCase{ "a body under a full band", { { 4, 1000, 10 }, { 3, 100, 1 } }, 4, 1, 100, 0, 100, { 3, move } },
        HitCase{ "outside the plot", { { 4, 1000, 10 } }, -1, 1, 20, -1, 0, { -1, none } },
        HitCase{ "under the plot", { { 2, 1000, 2 } }, -1, 1, 1000, 0, 195, { -1, none } },
        HitCase{ "inactive selection is ignored", { { 2, 1000, 2 } }, 5, 1, 1000, 0, 0, { 2, move } },
        HitCase{ "empty plot", {}, -1, 1, 1000, 0, 0, { -1, none } }));

//==============================================================================
namespace
{
// Builds a BandViews with the listed slots active; value-initialisation leaves every other slot
// inactive. Each slot must index inside the array.
BandViews viewsOf (std::initializer_list<PlacedBand> bands)
{
    BandViews views{};

    for (const auto& b : bands)
        views[(size_t) b.slot] = { true, b.frequency, b.width };

    return views;
}
} // namespace

TEST (GraphStacking, BySlotWithTheSelectedBandOnTop)
{
    struct Case
    {
        const char* name;
        std::vector<int> active;
        int selected;
        std::vector<int> expected; // bottom first
    };

    // Expected order lists active slots ascending, with the selected slot moved to the end so it
    // is drawn last. A selection that is inactive or past slot 9 changes nothing.
    const Case cases[]{
        { "none", {}, -1, {} },
        { "by slot", { 7, 2, 4 }, -1, { 2, 4, 7 } },
        { "selected on top", { 2, 4, 7 }, 4, { 2, 7, 4 } },
        { "selected lowest slot on top", { 0, 5, 9 }, 0, { 5, 9, 0 } },
        { "inactive selection ignored", { 1, 3 }, 6, { 1, 3 } },
        { "selection out of range", { 1, 3 }, 12, { 1, 3 } },
        { "all ten", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }, 6, { 0, 1, 2, 3, 4, 5, 7, 8, 9, 6 } },
    };

    for (const auto& c : cases)
    {
        BandViews views{};

        // Stacking depends only on the active flag, so frequency and width stay zero.
        for (const int slot : c.active)
            views[(size_t) slot].active = true;

        const auto order = stackingOrder (views, c.selected);
        EXPECT_EQ (std::vector<int> (order.begin(), order.end()), c.expected) << c.name;
    }
}

//==============================================================================
namespace
{
/** x of a frequency, so the cases below read in pixels from a handle. */
float xOf (float hz)
{
    return frequencyToX (plot, hz);
}

// The inverse of xOf, used to place handles a given number of pixels from a reference x.
float hzAt (float x)
{
    return xToFrequency (plot, x);
}
} // namespace

TEST (GraphPlacement, HandlesAreSpacedByTwoSelectedReaches)
{
    // The spacing is twice a selected handle's reach of 13.5 px at scale 1, and it scales
    // linearly: 13.5 at scale 0.5.
    EXPECT_FLOAT_EQ (handleSpacing (1.0f), 27.0f);
    EXPECT_FLOAT_EQ (handleSpacing (0.5f), 13.5f);
}

TEST (GraphPlacement, AFreeBandGoesOn1kHzOrIntoTheWidestGap)
{
    struct Case
    {
        const char* name;
        std::vector<PlacedBand> bands;
        float scale;
        float expectedHz;
    };

    // About 561.7, that is 35 + 310 * log10(50).
    const float x1k = xOf (1000.0f);
    // 1 kHz is taken when no handle lies within one spacing (27 px at scale 1) of its x. Otherwise
    // the band goes to the middle, in pixels, of the widest gap between the plot's edges and the
    // handles. With a handle on 1 kHz the gaps are 526.7 px to the left and 403.3 px to the right,
    // so the result is the left gap's middle, sqrt(20 * 1000) Hz. With handles at 1 kHz and 141 Hz
    // the right gap wins.
    const Case cases[]{
        { "no band", {}, 1.0f, 1000.0f },
        { "1 kHz free", { { 0, 2000.0f, 2.0f } }, 1.0f, 1000.0f },
        { "a handle just far enough", { { 0, hzAt (x1k + 27.5f), 2.0f } }, 1.0f, 1000.0f },
        { "a handle near 1 kHz", { { 0, hzAt (x1k + 26.0f), 2.0f } }, 1.0f, hzAt (0.5f * (plot.getX() + x1k + 26.0f)) },
        { "nearness scales", { { 0, hzAt (x1k + 30.0f), 2.0f } }, 2.0f, hzAt (0.5f * (plot.getX() + x1k + 30.0f)) },
        { "second band", { { 0, 1000.0f, 2.0f } }, 1.0f, std::sqrt (20.0f * 1000.0f) },
        { "third band",
          { { 0, 1000.0f, 2.0f }, { 1, std::sqrt (20.0f * 1000.0f), 2.0f } },
          1.0f,
          std::sqrt (1000.0f * 20000.0f) },
        { "a full band's handle counts", { { 3, 1000.0f, 10.0f } }, 1.0f, std::sqrt (20.0f * 1000.0f) },
        { "between two handles",
          { { 0, 20.0f, 1.0f }, { 5, 1000.0f, 1.0f }, { 2, 100.0f, 1.0f }, { 9, 20000.0f, 1.0f } },
          1.0f,
          std::sqrt (1000.0f * 20000.0f) },
    };

    for (const auto& c : cases)
    {
        BandViews views{};

        for (const auto& b : c.bands)
            views[(size_t) b.slot] = { true, b.frequency, b.width };

        // At scale 2 the spacing is 54 px, so a handle 30 px from 1 kHz still blocks it. A full
        // band's handle blocks like any other.
        EXPECT_TRUE (isCloseRelative (freeBandFrequency (plot, c.scale, views), c.expectedHz, 1.0e-3f)) << c.name;
    }

    // Inactive bands take no room, and without a plot there is nothing to measure.
    BandViews inactive{};
    // An inactive band keeps its frequency but takes no room, so 1 kHz stays free.
    inactive[0] = { false, 1000.0f, 2.0f };
    EXPECT_EQ (freeBandFrequency (plot, 1.0f, inactive), 1000.0f);
    // With an empty plot the result falls back to 1 kHz whatever bands are active.
    EXPECT_EQ (freeBandFrequency ({}, 1.0f, viewsOf ({ { 0, 1000.0f, 2.0f } })), 1000.0f);
}

TEST (GraphPlacement, ACopyGoesBesideItsOriginal)
{
    struct Case
    {
        const char* name;
        std::vector<PlacedBand> bands;
        int slot;
        float expectedX;
    };

    const float x0 = xOf (1000.0f);
    const float right = plot.getRight(), left = plot.getX();
    // A copy goes one spacing (27 px) right of its original if no handle is there, else 27 px
    // left, then 54 px right. Twins on the original's own x block neither side. When the right
    // side would leave the plot, the copy goes left: an original at right - 20 gives right - 47.
    // With handles every 27 px out to 81 px both ways, the copy falls back to the middle of the
    // widest gap. Here that gap runs from the left edge to x0 - 81, 445.7 px against 322.3 px on
    // the right.
    const Case cases[]{
        { "right of it", { { 3, 1000.0f, 2.0f } }, 3, x0 + 27.0f },
        { "on a stack of twins", { { 0, 1000.0f, 2.0f }, { 1, 1000.0f, 2.0f }, { 2, 1000.0f, 2.0f } }, 2, x0 + 27.0f },
        { "left when the right is taken", { { 3, 1000.0f, 2.0f }, { 4, hzAt (x0 + 40.0f), 2.0f } }, 3, x0 - 27.0f },
        { "further out when both sides are taken",
          { { 3, 1000.0f, 2.0f }, { 4, hzAt (x0 + 27.0f), 2.0f }, { 5, hzAt (x0 - 27.0f), 2.0f } },
          3,
          x0 + 54.0f },
        { "left at the top end", { { 3, hzAt (right - 20.0f), 2.0f } }, 3, right - 47.0f },
        { "on the top end itself", { { 3, 20000.0f, 2.0f } }, 3, right - 27.0f },
        { "right at the bottom end", { { 3, 20.0f, 2.0f } }, 3, left + 27.0f },
        { "no room beside it",
          { { 0, 1000.0f, 2.0f },
            { 1, hzAt (x0 + 27.0f), 2.0f },
            { 2, hzAt (x0 + 54.0f), 2.0f },
            { 4, hzAt (x0 + 81.0f), 2.0f },
            { 5, hzAt (x0 - 27.0f), 2.0f },
            { 6, hzAt (x0 - 54.0f), 2.0f },
            { 7, hzAt (x0 - 81.0f), 2.0f } },
          0,
          0.5f * (left + x0 - 81.0f) },
    };

    for (const auto& c : cases)
    {
        BandViews views{};

        for (const auto& b : c.bands)
            views[(size_t) b.slot] = { true, b.frequency, b.width };

        // Compared in pixels within 0.01 px, since the placement rule works along x.
        EXPECT_NEAR (xOf (besideBandFrequency (plot, 1.0f, views, c.slot)), c.expectedX, 0.01f) << c.name;
    }

    // Beside a slot that is not shown there is nothing to go by.
    const auto one = viewsOf ({ { 0, 1000.0f, 2.0f } });
    // A slot with no shown band, or slot -1, gives the same frequency as placing a free band.
    EXPECT_EQ (besideBandFrequency (plot, 1.0f, one, 5), freeBandFrequency (plot, 1.0f, one));
    EXPECT_EQ (besideBandFrequency (plot, 1.0f, one, -1), freeBandFrequency (plot, 1.0f, one));
}

//==============================================================================
TEST (GraphGestures, MovingClampsToTheRangeAndKeepsTheGrabDistance)
{
    const float x1k = frequencyToX (plot, 1000.0f);
    // The grab offset is added back: a pointer 10 px left of 1 kHz's x with an offset of 10 lands
    // the handle on 1 kHz. Results clamp to 20 Hz..20 kHz.
    EXPECT_TRUE (isCloseRelative (movedFrequency (plot, x1k - 10.0f, 10.0f), 1000.0f));
    EXPECT_TRUE (isCloseRelative (movedFrequency (plot, 500.0f, 0.0f), 632.456f));
    EXPECT_FLOAT_EQ (movedFrequency (plot, -300.0f, 12.0f), 20.0f);
    EXPECT_FLOAT_EQ (movedFrequency (plot, 5000.0f, -12.0f), 20000.0f);
}

namespace
{
// mode says which edge is dragged. lower and upper are the band's current edges in Hz. The
// expected values are the new centre in Hz and the new width in octaves.
struct ResizeCase
{
    const char* name;
    int mode;
    float lower, upper;
    float mouseHz; // 0 = far left of the plot, 1e9 = far right
    float expectedFrequency, expectedWidth;
};

void PrintTo (const ResizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ResizeTest : public ::testing::TestWithParam<ResizeCase>
{
};
} // namespace

TEST_P (ResizeTest, KeepsTheOtherEdgeAndAQuarterOctave)
{
    const auto& c = GetParam();
    // The two sentinel values put the pointer 200 px beyond the plot's left or right edge, so the
    // edge must clamp to 20 Hz or 20 kHz.
    const float mouseX = c.mouseHz <= 0.0f    ? plot.getX() - 200.0f
                         : c.mouseHz > 1.0e8f ? plot.getRight() + 200.0f
                                              : frequencyToX (plot, c.mouseHz);
    const auto r = resizedBand (plot, mouseX, c.mode, c.lower, c.upper);
    // The new centre is the geometric mean of the edges and the width is log2 of their ratio:
    // 250..2000 Hz gives 3 octaves around sqrt(500000) Hz. An edge dragged past the other stops a
    // quarter octave short. A lower edge at 20 Hz with the upper at 19980 Hz or more makes the
    // band full, width 10, though its centre still comes from the edges. Otherwise the width is
    // held to 9.94, so 20..19900 Hz, about 9.96 octaves, reads 9.94.
    EXPECT_TRUE (isCloseRelative (r.width, c.expectedWidth));
    EXPECT_TRUE (isCloseRelative (r.frequency, c.expectedFrequency));
}

INSTANTIATE_TEST_SUITE_P (
    Cases, ResizeTest,
    ::testing::Values (ResizeCase{ "lower edge down", lowerEdge, 500, 2000, 250, std::sqrt (250.0f * 2000.0f), 3.0f },
                       ResizeCase{ "lower edge stops a quarter octave below", lowerEdge, 500, 2000, 3000,
                                   2000 / std::sqrt (q), 0.25f },
                       ResizeCase{ "upper edge up", upperEdge, 500, 2000, 8000, 2000, 4.0f },
                       ResizeCase{ "upper edge stops a quarter octave above", upperEdge, 500, 2000, 300,
                                   500 * std::sqrt (q), 0.25f },
                       ResizeCase{ "upper edge past the plot stops at 20 kHz", upperEdge, 500, 2000, 1e9f,
                                   std::sqrt (500.0f * 20000.0f), std::log2 (40.0f) },
                       ResizeCase{ "lower edge to 20 Hz with upper at 19980 Hz makes it full", lowerEdge, 400, 19980, 0,
                                   std::sqrt (20.0f * 19980.0f), 10.0f },
                       ResizeCase{ "lower edge to 20 Hz with upper at 20 kHz makes it full", lowerEdge, 400, 20000, 0,
                                   std::sqrt (20.0f * 20000.0f), 10.0f },
                       ResizeCase{ "lower edge to 20 Hz with upper below 19980 Hz stays ordinary", lowerEdge, 400,
                                   19900, 0, std::sqrt (20.0f * 19900.0f), 9.94f },
                       ResizeCase{ "lower edge just above 20.02 Hz stays ordinary", lowerEdge, 400, 19980, 20.5f,
                                   std::sqrt (20.5f * 19980.0f), std::log2 (19980.0f / 20.5f) },
                       ResizeCase{ "upper edge to 20 kHz with lower at 20 Hz makes it full", upperEdge, 20, 5000, 1e9f,
                                   std::sqrt (20.0f * 20000.0f), 10.0f },
                       ResizeCase{ "shrinking a full band from below", lowerEdge, 20, 20000, 1000,
                                   std::sqrt (1000.0f * 20000.0f), std::log2 (20.0f) },
                       ResizeCase{ "shrinking a full band from above", upperEdge, 20, 20000, 1000,
                                   std::sqrt (20.0f * 1000.0f), std::log2 (50.0f) }));

namespace
{
struct WheelCase
{
    // An empty expected value means the delta is too small to change the width.
    float width, delta;
    bool fine;
    std::optional<float> expected;
};
} // namespace

TEST (GraphGestures, WheelChangesTheWidthInBoundedSteps)
{
    for (const auto& c :
         { WheelCase{ 2.0f, 0.1f, false, 2.2f }, WheelCase{ 2.0f, -0.1f, false, 1.8f },
           WheelCase{ 2.0f, 0.1f, true, 2.07f }, WheelCase{ 2.0f, 1.0f, false, 2.65f },
           WheelCase{ 2.0f, -1.0f, true, 1.35f }, WheelCase{ 2.0f, 0.9f, true, 2.63f },
           WheelCase{ 10.0f, -0.1f, false, 9.7f }, WheelCase{ 9.95f, -0.01f, true, 9.893f },
           WheelCase{ 10.0f, 0.1f, false, 10.0f }, WheelCase{ 9.6f, 0.15f, false, 9.9f },
           WheelCase{ 9.7f, 0.13f, false, 10.0f }, WheelCase{ 0.3f, -0.1f, false, 0.25f },
           WheelCase{ 2.0f, 0.00005f, false, std::nullopt }, WheelCase{ 2.0f, -0.00005f, true, std::nullopt } })
    {
        // The cases fit a step of twice the delta, or 0.7 times it when fine, limited to 0.65
        // octaves: +0.1 gives 2.2, fine +0.1 gives 2.07, and +1.0 gives 2.65. Widths stay at or
        // above 0.25. A step reaching 9.95 or more becomes full, so 9.7 + 0.26 gives 10. A full
        // band steps down from 9.9: 10 - 0.2 gives 9.7 and 9.95 - 0.007 gives 9.893.
        const auto w = wheeledWidth (c.width, c.delta, c.fine);
        // ASSERT ends the case on a mismatch, so *c.expected below is read only when both hold a
        // value.
        ASSERT_EQ (w.has_value(), c.expected.has_value()) << c.width << " " << c.delta;

        if (w)
        {
            EXPECT_NEAR (*w, *c.expected, 1.0e-5f) << c.width << " " << c.delta << (c.fine ? " fine" : "");
        }
    }
}

//==============================================================================
TEST (GraphMenu, ItemsAndEnablement)
{
    // Each item renders as its code, an "x" when disabled, a colon and its text. Code 0 is a
    // separator, shown as "-".
    const auto codes = [] (const std::vector<MenuItem>& items)
    {
        juce::StringArray s;

        for (const auto& i : items)
            s.add (i.code == 0 ? "-" : juce::String (i.code) + (i.enabled ? "" : "x") + ":" + i.text);

        return s.joinIntoString ("|");
    };

    // With a band under the pointer (slot 3, shown as Band 4), its own items come first, then a
    // separator and the add items. For slot 9 with ten bands, duplicating and both add items are
    // disabled, and the fourth argument turns Bypass into Bring Back. Without a band only the add
    // items show, plus Delete Selected when the second argument is true.
    EXPECT_EQ (
        codes (bandMenuItems (3, true, 4)),
        "1:Delete Band 4|2:Duplicate Band 4|3:Set Band to Full Width|4:Bypass Band 4|-|10:Add Band Here|"
        "11:Add Full-Width Band Here");
    EXPECT_EQ (codes (bandMenuItems (9, false, 10, true)),
               "1:Delete Band 10|2x:Duplicate Band 10|3:Set Band to Full Width|4:Bring Back Band 10|-|"
               "10x:Add Band Here|11x:Add Full-Width Band Here");
    EXPECT_EQ (codes (bandMenuItems (-1, true, 2)),
               "10:Add Band Here|11:Add Full-Width Band Here|-|12:Delete Selected Band");
    EXPECT_EQ (codes (bandMenuItems (-1, false, 0)), "10:Add Band Here|11:Add Full-Width Band Here");
    EXPECT_EQ (codes (bandMenuItems (-1, true, 10)),
               "10x:Add Band Here|11x:Add Full-Width Band Here|-|12:Delete Selected Band");
}

//==============================================================================
TEST (GraphCurves, GainScaleIsCentredOnTheHandles)
{
    // Gain spans 24 dB over the 195 px from the middle line to each edge, 8.125 px per dB: +12 dB
    // is 250 - 97.5 = 152.5 and -6 dB is 298.75. Larger gains and minus infinity clamp to the
    // edges.
    struct Case
    {
        float db, y;
    };

    // Plot 55 .. 445: the handles' line at 250, +-24 dB at the edges.
    for (const auto c : { Case{ 0.0f, 250.0f }, Case{ 24.0f, 55.0f }, Case{ -24.0f, 445.0f }, Case{ 12.0f, 152.5f },
                          Case{ -6.0f, 298.75f }, Case{ 40.0f, 55.0f }, Case{ -400.0f, 445.0f },
                          Case{ -std::numeric_limits<float>::infinity(), 445.0f } })
        EXPECT_TRUE (isCloseRelative (gainToY (plot, c.db), c.y)) << c.db << " dB";

    // Ties the gain scale to the band shapes: 0 dB must fall exactly on a handle's y.
    EXPECT_FLOAT_EQ (gainToY (plot, 0.0f), bandShape (plot, 1.0f, 1000.0f, 2.0f, false).handleY);
}

TEST (GraphCurves, GainLabelsSitJustAboveTheirLevelsAtTheRight)
{
    // Positive gains carry a plus sign; zero has none.
    EXPECT_EQ (gainLabel (12.0f), "+12 dB");
    EXPECT_EQ (gainLabel (0.0f), "0 dB");
    EXPECT_EQ (gainLabel (-12.0f), "-12 dB");

    for (const float scale : { 0.5f, 1.0f, 1.5f })
        for (const auto db : gainGridLevels)
        {
            // The gain labels sit at the right, so at every scale each box must clear the upper
            // grip of a full band. That grip lies on the plot's right edge at the handles' height.
            const auto box = gainLabelBox (plot, scale, db, 500.0f);
            const auto grip = bandShape (plot, scale, 1000.0f, 10.0f, true).upperGrip;
            EXPECT_LE (box.getBottom(), juce::roundToInt (gainToY (plot, db))) << db;
            EXPECT_TRUE (plot.contains (box.toFloat())) << db << " at " << scale;
            EXPECT_FALSE (box.toFloat().intersects (grip)) << db << " at " << scale;
            EXPECT_EQ (box.getHeight(), juce::roundToInt (axisLabelHeight (500.0f)));
        }
}

TEST (GraphCurves, PointsSpanThePlotAtTheGivenSpacing)
{
    // The count is the plot width over the spacing, rounded up, plus one: 930 / 2 = 465 gives 466
    // and 930 / 3 = 310 gives 311. It is never below 2, and a zero spacing gives 1861, as a
    // half-pixel spacing would.
    struct Case
    {
        float spacing;
        int count;
    };

    // The plot is 930 pixels wide.
    for (const auto c :
         { Case{ 2.0f, 466 }, Case{ 3.0f, 311 }, Case{ 930.0f, 2 }, Case{ 10000.0f, 2 }, Case{ 0.0f, 1861 } })
        EXPECT_EQ (curvePointCount (plot, c.spacing), c.count) << c.spacing;

    // An empty plot still yields the minimum of 2 points.
    EXPECT_EQ (curvePointCount ({}, 2.0f), 2);
    // Points spread evenly across the plot, x = 35 + i * 930 / (count - 1), so point 1 of 466 is
    // at 37.
    EXPECT_FLOAT_EQ (curvePointX (plot, 0, 466), 35.0f);
    EXPECT_FLOAT_EQ (curvePointX (plot, 465, 466), 965.0f);
    EXPECT_FLOAT_EQ (curvePointX (plot, 1, 466), 37.0f);
}

TEST (GraphReduction, ArcGrowsWithTheReductionUpToThreeQuartersOfATurn)
{
    struct Case
    {
        float db, end; // in turns
    };

    // One full turn in radians, 2π.
    const float turn = juce::MathConstants<float>::twoPi;

    // The arc grows by 1/32 turn per dB of reduction and reaches three quarters at 24 dB: 6 dB
    // gives 0.1875 turn and 0.05 dB gives 0.0015625. Below 0.05 dB, negative reductions and NaN
    // give an empty arc, and infinity clamps to 0.75.
    for (const auto c : { Case{ 0.0f, 0.0f }, Case{ 0.04f, 0.0f }, Case{ -3.0f, 0.0f }, Case{ 0.05f, 0.0015625f },
                          Case{ 6.0f, 0.1875f }, Case{ 12.0f, 0.375f }, Case{ 24.0f, 0.75f }, Case{ 60.0f, 0.75f },
                          Case{ std::numeric_limits<float>::quiet_NaN(), 0.0f },
                          Case{ std::numeric_limits<float>::infinity(), 0.75f } })
    {
        const auto arc = reductionArc (c.db);
        EXPECT_FLOAT_EQ (arc.start, 0.0f) << c.db;
        EXPECT_NEAR (arc.end, c.end * turn, 1.0e-5f) << c.db;
        // An arc counts as empty exactly when its end is 0.
        EXPECT_EQ (arc.isEmpty(), c.end == 0.0f) << c.db;
    }
}

TEST (GraphReduction, HandleHoverNamesTheBandAndItsReadout)
{
    struct Case
    {
        int slot;
        float hz, width, gr;
        const char* text;
    };

    // The band number is the slot plus one, followed by the same text readoutText gives.
    for (const auto& c : { Case{ 0, 110.0f, 2.0f, 2.94f, "Band 1   110 Hz   2.00 oct   GR 2.9 dB" },
                           Case{ 9, 1250.0f, 10.0f, 0.0f, "Band 10   1.25 kHz   FULL   GR 0.0 dB" },
                           Case{ 2, 8000.0f, 0.25f, 18.26f, "Band 3   8.00 kHz   0.25 oct   GR 18.3 dB" } })
        EXPECT_EQ (handleHoverText (c.slot, c.hz, c.width, c.gr), juce::String (c.text));
}

TEST (GraphReduction, HandleHoverCoversTheDiscAndItsRing)
{
    // The reach is 11 px, or 13 px when selected. 11.2 px misses, 12.9 px hits a selected handle,
    // and 9.3 px on each axis, 13.15 px, misses even a selected one.
    struct Case
    {
        float dx, dy;
        bool selected, on;
    };

    // Radius 9 (11 selected) and a ring of 2 around it.
    for (const auto c :
         { Case{ 0.0f, 0.0f, false, true }, Case{ 11.0f, 0.0f, false, true }, Case{ 11.2f, 0.0f, false, false },
           Case{ 0.0f, -12.9f, true, true }, Case{ 9.3f, 9.3f, true, false }, Case{ 0.0f, 40.0f, false, false } })
    {
        const juce::Point<float> point{ frequencyToX (plot, 1000.0f) + c.dx, plot.getCentreY() + c.dy };
        EXPECT_EQ (isOnHandle (plot, 1.0f, 1000.0f, 2.0f, c.selected, point), c.on) << c.dx << ", " << c.dy;
    }
}

TEST (GraphMonitor, BannerNamesTheModeAndTheBand)
{
    const auto dot = juce::String (juce::CharPointer_UTF8 ("\xc2\xb7"));
    // The flag picks SOLO (false) or LISTEN (true), and the band number is the slot plus one. A
    // slot outside 0..9 gives empty text.
    EXPECT_EQ (monitorBannerText (false, 2), "SOLO " + dot + " BAND 3");
    EXPECT_EQ (monitorBannerText (true, 9), "LISTEN " + dot + " BAND 10");
    EXPECT_TRUE (monitorBannerText (false, -1).isEmpty());
    EXPECT_TRUE (monitorBannerText (true, 10).isEmpty());

    // Centred on the plot, inside its top, never wider than it.
    const auto box = monitorBannerBox (plot, 1.0f, 100.0f);
    EXPECT_FLOAT_EQ (box.getCentreX(), plot.getCentreX());
    // The box is the text width plus 28 px at scale 1, here 100 + 28. A 5000 px text is capped at
    // the plot's width.
    EXPECT_FLOAT_EQ (box.getWidth(), 128.0f);
    EXPECT_GE (box.getY(), plot.getY());
    EXPECT_LT (box.getBottom(), plot.getY() + 40.0f);
    EXPECT_FLOAT_EQ (monitorBannerBox (plot, 1.0f, 5000.0f).getWidth(), plot.getWidth());
}
