/*
 * These tests check pure functions of the meter geometry. `layout` turns an area and a scale
 * factor into nested rectangles: panel, content, rows, scale zone and bars. The tested helpers
 * take that layout and map between decibels and y positions, size fills and tags, hit-test the
 * threshold handle and format read-out text and colours. Each test builds a layout and compares
 * its rectangles or results against hand-worked numbers.
 */
#include "BandMeterGeometry.h"

#include <gtest/gtest.h>

using namespace BandMeterGeometry;

namespace
{
// The meter area of the GUI at 1040 x 620, and a narrow one where the bars keep their minimum width.
const juce::Rectangle<float> area{ 759.0f, 108.0f, 96.0f, 284.0f };
} // namespace

TEST (BandMeterLayout, NestedRowsAndBars)
{
    // A 200 by 400 area at scale 1: the panel is inset 1.5 px on each side (200 - 3 = 197), and
    // the content a further 5 px (197 - 10 = 187).
    const auto l = layout ({ 0.0f, 0.0f, 200.0f, 400.0f }, 1.0f);

    EXPECT_EQ (l.panel, juce::Rectangle<float> (1.5f, 1.5f, 197.0f, 397.0f));
    EXPECT_EQ (l.content, juce::Rectangle<float> (6.5f, 6.5f, 187.0f, 387.0f));
    // The title row takes 12 % of the content height, 0.12 × 387 = 46.44 px, and the body starts
    // right under it.
    EXPECT_FLOAT_EQ (l.titleRow.getHeight(), 0.12f * 387.0f);
    EXPECT_FLOAT_EQ (l.body.getY(), l.titleRow.getBottom());
    EXPECT_FLOAT_EQ (l.body.getBottom(), 393.5f);
    EXPECT_FLOAT_EQ (l.readoutRow.getHeight(), 0.2f * l.body.getHeight());
    EXPECT_FLOAT_EQ (l.readoutRow.getBottom(), 393.5f);
    EXPECT_FLOAT_EQ (l.ratioRow.getY(), l.body.getY());
    // The ratio row is 13 % of the part of the body left above the read-out row, which is 80 % of
    // the body.
    EXPECT_FLOAT_EQ (l.ratioRow.getHeight(), 0.13f * 0.8f * l.body.getHeight());

    // The scale zone: 1 px in from the sides; above and below it, room for half a tick label
    // (8 px high at this size) and 1 px. Under it the caption row, 10 px, then 3 px above the
    // read-out row.
    EXPECT_FLOAT_EQ (l.scale.getX(), 7.5f);
    // The 185 px width is the 187 px content width less the 1 px on each side.
    EXPECT_FLOAT_EQ (l.scale.getWidth(), 185.0f);
    // The 5 px gap above the scale is half of the 8 px tick label plus 1 px; tolerances of 1e-4
    // absorb float rounding in the stacked rows.
    EXPECT_NEAR (l.scale.getY(), l.ratioRow.getBottom() + 5.0f, 1.0e-4f);
    EXPECT_NEAR (l.captionRow.getBottom(), l.readoutRow.getY() - 3.0f, 1.0e-4f);
    EXPECT_NEAR (l.captionRow.getHeight(), 10.0f, 1.0e-4f);
    EXPECT_NEAR (l.scale.getBottom(), l.captionRow.getY() - 5.0f, 1.0e-4f);

    // Label column 46.25, gap 2.5 % of the remaining 138.75, bars in the rest.
    EXPECT_FLOAT_EQ (l.labelColumnWidth, 46.25f);
    // Worked through: 185 - 46.25 = 138.75 px, and 2.5 % of that is 3.46875 px, so the bars start
    // at 7.5 + 46.25 + 3.46875 = 57.21875.
    EXPECT_FLOAT_EQ (l.barArea.getX(), 7.5f + 46.25f + 3.46875f);
    EXPECT_FLOAT_EQ (l.barArea.getWidth(), 138.75f - 3.46875f);
    EXPECT_EQ (l.barArea.getY(), l.scale.getY());

    // The bar area splits into 0.11 margin, 0.34 input bar, 0.1 gap, compressed bar and 0.11
    // margin, which leaves 0.34 for the compressed bar too.
    const float x = l.barArea.getWidth();
    EXPECT_FLOAT_EQ (l.inputBar.getX(), l.barArea.getX() + 0.11f * x);
    EXPECT_FLOAT_EQ (l.inputBar.getWidth(), 0.34f * x);
    EXPECT_FLOAT_EQ (l.compressedBar.getX(), l.inputBar.getRight() + 0.1f * x);
    // The sum of the fractions is rounded in float, so the right edge is only checked to 1e-3.
    EXPECT_NEAR (l.compressedBar.getRight(), l.barArea.getRight() - 0.11f * x, 1.0e-3f);
    EXPECT_EQ (l.inputBar.getY(), l.scale.getY());
    EXPECT_EQ (l.compressedBar.getHeight(), l.scale.getHeight());
}

TEST (BandMeterLayout, BarsKeepTheirMinimumWidthAndEmptyAreasDrawNothing)
{
    // At 20 px wide the fractional bar widths fall below 4 px. Both bars are held at 4 px, so the
    // compressed bar runs past the right edge of the bar area.
    const auto narrow = layout ({ 0.0f, 0.0f, 20.0f, 300.0f }, 1.0f);
    EXPECT_FLOAT_EQ (narrow.inputBar.getWidth(), 4.0f);
    EXPECT_FLOAT_EQ (narrow.compressedBar.getWidth(), 4.0f);
    EXPECT_GT (narrow.compressedBar.getRight(), narrow.barArea.getRight());

    // A zero width leaves an empty bar area, and a negative height leaves an empty panel.
    EXPECT_TRUE (layout ({ 10.0f, 10.0f, 0.0f, 300.0f }, 1.0f).barArea.isEmpty());
    EXPECT_TRUE (layout ({ 10.0f, 10.0f, 100.0f, -1.0f }, 1.0f).panel.isEmpty());
}

TEST (BandMeterScale, LevelsAndThresholdsMapOntoTheScaleZone)
{
    // The scale zone maps -60 dB to its bottom and 0 dB to its top.
    const auto l = layout (area, 1.0f);
    const auto z = l.scale;

    struct Case
    {
        float db, y;
    };

    // The mapping is linear, so -30 dB lands on the centre. Levels outside the range are clamped:
    // -72 dB sits at the bottom and +6 dB at the top.
    for (const auto c : { Case{ -60.0f, z.getBottom() }, Case{ 0.0f, z.getY() }, Case{ -30.0f, z.getCentreY() },
                          Case{ -72.0f, z.getBottom() }, Case{ 6.0f, z.getY() } })
        EXPECT_NEAR (levelToY (l, c.db), c.y, 1.0e-3f) << c.db;

    struct ThresholdCase
    {
        float y, db;
    };

    // `thresholdFromY` is the inverse mapping: a quarter of the way down is a quarter of 60 dB
    // below 0, so -15. Positions past either end give -60 or 0.
    for (const auto c : { ThresholdCase{ z.getBottom() + 50.0f, -60.0f }, ThresholdCase{ z.getBottom(), -60.0f },
                          ThresholdCase{ z.getY() - 50.0f, 0.0f }, ThresholdCase{ z.getY(), 0.0f },
                          ThresholdCase{ z.getY() + 0.25f * z.getHeight(), -15.0f } })
        EXPECT_NEAR (thresholdFromY (l, c.y), c.db, 1.0e-3f) << c.y;
}

TEST (BandMeterScale, ThresholdHandleReach)
{
    const float s = 1.5f;
    // At scale 1.5, the reach of 7 s is 10.5 px below the line and the reach of 4 s is 6 px beside
    // the bars, so the cases sit just inside or just outside those distances.
    const auto l = layout (area.withSize (144.0f, 426.0f), s);
    const float y = levelToY (l, -24.0f);
    const float left = l.barArea.getX();
    const float right = l.barArea.getRight();

    struct Case
    {
        const char* name;
        bool usable;
        float power, x, y;
        bool expected;
    };

    // The power cases show the handle stops grabbing somewhere between power 0.03 and 0.02. A band
    // that is not usable is never grabbed.
    for (const auto& c : { Case{ "on the line", true, 1.0f, left + 10.0f, y, true },
                           Case{ "7 s below", true, 1.0f, left + 10.0f, y + 10.4f, true },
                           Case{ "beyond 7 s", true, 1.0f, left + 10.0f, y + 10.6f, false },
                           Case{ "4 s left of the bars", true, 1.0f, left - 5.9f, y, true },
                           Case{ "beyond 4 s left", true, 1.0f, left - 6.1f, y, false },
                           Case{ "4 s right of the bars", true, 1.0f, right + 5.9f, y - 10.0f, true },
                           Case{ "beyond 4 s right", true, 1.0f, right + 6.1f, y, false },
                           Case{ "no usable band", false, 1.0f, left + 10.0f, y, false },
                           Case{ "fading power still grabs", true, 0.03f, left + 10.0f, y, true },
                           Case{ "power nearly off", true, 0.02f, left + 10.0f, y, false } })
        EXPECT_EQ (isOverThresholdHandle (l, s, c.usable, c.power, -24.0f, { c.x, c.y }), c.expected) << c.name;

    // A threshold outside the scale is grabbed where it is drawn, on the scale's end.
    EXPECT_TRUE (isOverThresholdHandle (l, s, true, 1.0f, -80.0f, { left, l.scale.getBottom() }));
    // An empty layout grabs nothing, even at its own origin.
    EXPECT_FALSE (isOverThresholdHandle (layout ({}, s), s, true, 1.0f, -24.0f, { 0.0f, 0.0f }));
}

TEST (BandMeterBars, LevelFillsStopInsideTheTrough)
{
    const float s = 1.0f;
    const auto l = layout (area, s);
    const auto bar = l.inputBar;

    // -72 dB is below the scale, so the fill has no height.
    const auto idle = levelFill (l, bar, s, -72.0f);
    EXPECT_FLOAT_EQ (idle.getHeight(), 0.0f);

    // +3 dB is clamped to the top of the bar. At scale 1 the fill stays 1.4 px inside the trough
    // on the sides and bottom, 2.8 px narrower in all.
    const auto full = levelFill (l, bar, s, 3.0f);
    EXPECT_FLOAT_EQ (full.getY(), bar.getY());
    EXPECT_FLOAT_EQ (full.getBottom(), bar.getBottom() - 1.4f);
    EXPECT_FLOAT_EQ (full.getX(), bar.getX() + 1.4f);
    EXPECT_FLOAT_EQ (full.getWidth(), bar.getWidth() - 2.8f);

    const auto half = levelFill (l, bar, s, -30.0f);
    // -30 dB, half of the 60 dB range, puts the top of the fill at the bar's centre.
    EXPECT_NEAR (half.getY(), bar.getCentreY(), 1.0e-3f);

    // At the bottom of the scale the tag sits on the line instead of around it.
    const auto tag = thresholdTag (l, 2.0f, -60.0f);
    EXPECT_FLOAT_EQ (tag.getBottom(), l.scale.getBottom());
    // At scale 2 the tag is 39 px high and spans the whole bar area.
    EXPECT_FLOAT_EQ (tag.getHeight(), 39.0f);
    EXPECT_EQ (tag.getX(), l.barArea.getX());
    EXPECT_EQ (tag.getWidth(), l.barArea.getWidth());
}

TEST (BandMeterText, ReadoutsAndCompressionColour)
{
    // Ratios keep one decimal, so 2.56 rounds to 2.6.
    EXPECT_EQ (ratioText (4.0f), "4.0:1");
    EXPECT_EQ (ratioText (2.56f), "2.6:1");
    EXPECT_EQ (thresholdText (-24.0f), "THR -24.0");
    EXPECT_EQ (thresholdText (-60.0f), "THR -60.0");
    // Each value has one decimal, so -12.34 gives -12.3 and 3.06 gives 3.1, with three spaces
    // between IN and GR.
    EXPECT_EQ (readoutText (-72.0f, 0.0f), "IN -72.0   GR 0.0");
    EXPECT_EQ (readoutText (-12.34f, 3.06f), "IN -12.3   GR 3.1");

    // The switch to the compressing colour lies between 0.04 and 0.06 dB of reduction; negative
    // values never count.
    EXPECT_FALSE (isCompressing (0.04f));
    EXPECT_TRUE (isCompressing (0.06f));
    EXPECT_FALSE (isCompressing (-1.0f));
}

TEST (BandMeterText, MutedColourIsPalerAndLessSaturated)
{
    for (const auto argb : { 0xFF60BAFFu, 0xFFFFB759u, 0xFFA0DC69u })
    {
        const juce::Colour c (argb);
        const auto m = mutedColour (c);
        // The expected brightness is that of a 38 % mix toward white. Saturation is scaled to 0.58
        // of the original, and hue and full alpha are kept.
        const auto mix = c.interpolatedWith (juce::Colours::white, 0.38f);
        EXPECT_NEAR (m.getSaturation(), 0.58f * c.getSaturation(), 0.01f);
        EXPECT_NEAR (m.getBrightness(), mix.getBrightness(), 0.01f);
        EXPECT_NEAR (m.getHue(), c.getHue(), 0.01f);
        EXPECT_EQ (m.getAlpha(), 255);
    }
}

TEST (BandMeterText, ANarrowMeterStacksTheReadoutAndShortensTheTag)
{
    struct Case
    {
        float width;
        const char* readout;
        const char* tag;
    };

    // At 200 px the read-out fits on one line and the tag keeps its THR prefix. At 45 px the
    // read-out breaks at a newline and the tag shows the number alone.
    for (const auto c :
         { Case{ 200.0f, "IN -12.3   GR 3.1", "THR -24.0" }, Case{ 45.0f, "IN -12.3\nGR 3.1", "-24.0" } })
    {
        const auto l = layout ({ 0.0f, 0.0f, c.width, 400.0f }, 1.0f);
        EXPECT_EQ (readoutText (l, -12.34f, 3.06f), c.readout) << c.width;
        // The layout flag and the newline in the text must agree, so drawing and text choose the
        // same form.
        EXPECT_EQ (l.readoutOnTwoLines, juce::String (c.readout).containsChar ('\n')) << c.width;
        EXPECT_EQ (thresholdTagText (l, 1.0f, -24.0f), c.tag) << c.width;
    }
}
