// The small texts of the graph and the band meter: never below the smallest height at any window
// size, never cut, never over one another, and light enough on their backgrounds to be read.
#include "BandColours.h"
#include "BandMeterGeometry.h"
#include "GraphGeometry.h"
#include "GuiFonts.h"
#include "GuiLayout.h"
#include "GuiPaint.h"
#include "ProductInfo.h"
#include "TextColours.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The width and height of the main GUI area, below the menu bar.
struct GuiSize
{
    float width, height;
};

/** The main GUI under the menu bar for editor widths from the smallest window the editor allows
    (smaller than 50 % on a 1920 x 1080 screen) to the largest, in steps of about 2 %.
*/
std::vector<GuiSize> guiSizes()
{
    const ProductInfo info;
    std::vector<GuiSize> sizes;

    // Each width from the minimum to the maximum in steps of 24 pixels gives a window height of
    // width / aspectRatio, rounded. The menu bar's share of that height, also rounded, is taken
    // off before the size is stored.
    for (int width = (int) info.minimumWidth; width <= (int) info.maximumWidth; width += 24)
    {
        const int height = juce::roundToInt ((float) width / info.aspectRatio);
        const int bar = juce::roundToInt ((float) height * info.menuBarFraction);
        sizes.push_back ({ (float) width, (float) (height - bar) });
    }

    return sizes;
}

// Formats a size for failure messages, for example "1040 x 560".
std::string describe (GuiSize size)
{
    return juce::String (size.width).toStdString() + " x " + juce::String (size.height).toStdString();
}

/** Where a one-line text's glyphs end up in its box: as wide as the text (narrowed to the box
    when it is wider) and as high as its font, placed by the justification.
*/
juce::Rectangle<float> inkBox (juce::Rectangle<float> box, const juce::Font& font, const juce::String& text,
                               juce::Justification justification, int lines = 1)
{
    // The width is that of the widest line, clamped to the box's width; the height is lines times
    // the font height, centred vertically on the box.
    float width = 0.0f;

    for (const auto& line : juce::StringArray::fromLines (text))
        width = std::max (width, font.getStringWidthFloat (line));

    width = std::min (width, box.getWidth());
    const float height = (float) lines * font.getHeight();
    const float y = box.getCentreY() - 0.5f * height;

    // Flags are tested one at a time, so centredRight takes the right branch and centredLeft the
    // left one; any other justification is centred horizontally.
    if (justification.testFlags (juce::Justification::right))
        return { box.getRight() - width, y, width, height };

    if (justification.testFlags (juce::Justification::left))
        return { box.getX(), y, width, height };

    return { box.getCentreX() - 0.5f * width, y, width, height };
}

// A named rectangle of glyphs, named so an overlap can be reported as "a / b".
struct Ink
{
    juce::String name;
    juce::Rectangle<float> box;
};

/** Every pair that shares pixels; touching edges do not count. */
juce::StringArray overlaps (const std::vector<Ink>& inks)
{
    juce::StringArray found;

    // Starting j after i tests each unordered pair once and never compares a box with itself.
    for (size_t i = 0; i < inks.size(); ++i)
        for (size_t j = i + 1; j < inks.size(); ++j)
            if (inks[i].box.intersects (inks[j].box))
                found.add (inks[i].name + " / " + inks[j].name);

    return found;
}
} // namespace

//==============================================================================
TEST (TextHeights, NoTextBelowTheSmallestHeightAtAnySize)
{
    for (const auto size : guiSizes())
    {
        const auto meter = BandMeterGeometry::textHeights (size.height);

        // Every text height of the band meter, each checked against the floor at this size.
        for (const float h : { meter.title, meter.prompt, meter.ratio, meter.tick, meter.unit, meter.tag, meter.caption,
                               meter.readout })
            EXPECT_GE (h, GuiFonts::minimumHeight) << describe (size);

        // The graph's text heights are derived from the graph's own height in the layout, not from
        // the window's height.
        const float graphHeight = GuiLayout::compute (size.width, size.height).graph.getHeight();
        EXPECT_GE (GraphGeometry::axisLabelHeight (graphHeight), GuiFonts::minimumHeight) << describe (size);
        EXPECT_GE (GraphGeometry::hintHeight (graphHeight), GuiFonts::minimumHeight) << describe (size);

        // The captions, value labels and title of the GUI ask for these shares of its height.
        for (const float share : { 0.0203f, 0.022f, 0.0235f, 0.0315f })
            EXPECT_GE (GuiFonts::bold (share * size.height).getHeight(), GuiFonts::minimumHeight) << describe (size);
    }
}

TEST (TextHeights, OnlyTextsThatWouldBeTooSmallAreRaised)
{
    struct Case
    {
        float nominal, drawn;
    };

    // Only heights below 8 are raised to 8: 3.5 and 7.99 become 8, while 8 and 13.4 stay as they
    // are.
    for (const auto c : { Case{ 3.5f, 8.0f }, Case{ 7.99f, 8.0f }, Case{ 8.0f, 8.0f }, Case{ 13.4f, 13.4f } })
    {
        EXPECT_FLOAT_EQ (GuiFonts::legibleHeight (c.nominal), c.drawn) << c.nominal;
        // regular must apply the same floor to the font it returns.
        EXPECT_FLOAT_EQ (GuiFonts::regular (c.nominal).getHeight(), c.drawn) << c.nominal;
    }

    // At the largest window the band meter keeps its own proportions.
    const auto large = BandMeterGeometry::textHeights (1000.0f);
    EXPECT_FLOAT_EQ (large.tick, 10.8f);
    EXPECT_FLOAT_EQ (large.title, 15.4f);
}

//==============================================================================
TEST (BandMeterLabels, NoLabelCoversAnotherAtAnyThresholdOrSize)
{
    using namespace BandMeterGeometry;

    for (const auto size : guiSizes())
    {
        const float s = GuiLayout::guiScale (size.width, size.height);
        const auto l = layout (GuiLayout::compute (size.width, size.height).bandMeter, s, size.height);
        const auto& t = l.text;
        const auto centred = juce::Justification::centred;
        const auto right = juce::Justification::centredRight;

        // The labels that do not move with the threshold. The read-out uses -60 and 30 as its
        // widest numbers and spans two lines when the layout puts it on two.
        std::vector<Ink> fixed{
            { "title", inkBox (l.titleRow, GuiFonts::bold (t.title), "BAND METER", centred) },
            { "ratio", inkBox (l.ratioRow, GuiFonts::regular (t.ratio), ratioText (20.0f), centred) },
            { "unit", inkBox (l.unitBox, GuiFonts::bold (t.unit), "dB", right) },
            { "IN", inkBox (l.inputCaption, GuiFonts::bold (t.caption), "IN", centred) },
            { "COMP", inkBox (l.compressedCaption, GuiFonts::bold (t.caption), "COMP", centred) },
            { "read-out", inkBox (l.readoutRow, GuiFonts::bold (t.readout), readoutText (l, -60.0f, 30.0f), centred,
                                  l.readoutOnTwoLines ? 2 : 1) },
        };

        // Tick labels are right-aligned in their boxes and show the level as a whole number.
        for (const float db : tickLevels)
            fixed.push_back ({ "tick " + juce::String (db), inkBox (tickLabelBox (l, s, db), GuiFonts::regular (t.tick),
                                                                    juce::String ((int) db), right) });

        // Each label must lie wholly inside the panel as well as clear of the others.
        for (const auto& ink : fixed)
            EXPECT_TRUE (l.panel.contains (ink.box)) << ink.name << " at " << describe (size);

        EXPECT_TRUE (overlaps (fixed).isEmpty()) << overlaps (fixed).joinIntoString (", ") << " at " << describe (size);

        // Sweeps the threshold across the whole scale in half-dB steps, 121 positions, since the
        // tag moves with it and may meet a different label at each one.
        for (float threshold = -60.0f; threshold <= 0.0f; threshold += 0.5f)
        {
            const auto tag = thresholdTag (l, s, threshold);
            auto inks = fixed;
            inks.push_back ({ "tag", tag });
            const auto found = overlaps (inks);
            ASSERT_TRUE (found.isEmpty())
                << found.joinIntoString (", ") << " at " << describe (size) << ", threshold " << threshold;

            // The line stays on the threshold, and the tag's text fits inside it.
            ASSERT_GE (levelToY (l, threshold), tag.getY() - 1.0e-3f) << threshold;
            ASSERT_LE (levelToY (l, threshold), tag.getBottom() + 1.0e-3f) << threshold;
            // The tag's text must fit in the tag's width less 4 × s, with s the GUI scale.
            ASSERT_TRUE (GuiFonts::fits (GuiFonts::semiBold (t.tag), thresholdTagText (l, s, threshold),
                                         tag.getWidth() - 4.0f * s))
                << describe (size);
            // The tag must be at least as high as its font height.
            ASSERT_LE (t.tag, tag.getHeight());
        }
    }
}

TEST (BandMeterLabels, EveryTextFitsItsBoxUncut)
{
    using namespace BandMeterGeometry;

    for (const auto size : guiSizes())
    {
        const float s = GuiLayout::guiScale (size.width, size.height);
        const auto l = layout (GuiLayout::compute (size.width, size.height).bandMeter, s, size.height);
        const auto& t = l.text;

        struct Case
        {
            const char* name;
            juce::Font font;
            juce::String text;
            juce::Rectangle<float> box;
            int lines;
        };

        // Each text is paired with its own box and its line count; the prompt is checked as two
        // lines inside the meter body.
        const Case cases[] = {
            { "title", GuiFonts::bold (t.title), "BAND METER", l.titleRow, 1 },
            { "prompt", GuiFonts::regular (t.prompt), "SELECT", l.body, 2 },
            { "ratio", GuiFonts::regular (t.ratio), ratioText (20.0f), l.ratioRow, 1 },
            { "tick", GuiFonts::regular (t.tick), "-60", tickLabelBox (l, s, -60.0f), 1 },
            { "unit", GuiFonts::bold (t.unit), "dB", l.unitBox, 1 },
            { "IN", GuiFonts::bold (t.caption), "IN", l.inputCaption, 1 },
            { "COMP", GuiFonts::bold (t.caption), "COMP", l.compressedCaption, 1 },
        };

        for (const auto& c : cases)
        {
            EXPECT_TRUE (GuiFonts::fits (c.font, c.text, c.box.getWidth())) << c.name << " at " << describe (size);
            // The 0.01 allowance absorbs rounding when the text's height exactly equals its box's
            // height.
            EXPECT_LE ((float) c.lines * c.font.getHeight(), c.box.getHeight() + 0.01f)
                << c.name << " at " << describe (size);
        }

        // Every line of the read-out, on one line or two, with the widest numbers it shows.
        const auto readout = GuiFonts::bold (t.readout);
        // The read-out is split into its lines, so it is checked on one line or on two, whichever
        // the layout chose.
        const auto lines = juce::StringArray::fromLines (readoutText (l, -60.0f, 30.0f));

        for (const auto& line : lines)
            EXPECT_TRUE (GuiFonts::fits (readout, line, l.readoutRow.getWidth())) << line << " at " << describe (size);

        // Uses the nominal read-out height from the layout rather than the font's height.
        EXPECT_LE ((float) lines.size() * t.readout, l.readoutRow.getHeight()) << describe (size);
    }
}

TEST (BandMeterLabels, TheTagStaysInsideTheBarsAtBothEnds)
{
    using namespace BandMeterGeometry;
    // A fixed band-meter rectangle at scale 1, so the tag's edges can be checked against exact
    // numbers.
    const auto l = layout ({ 759.0f, 108.0f, 96.0f, 284.0f }, 1.0f);

    struct Case
    {
        float db, top, bottom;
    };

    // The tag height expected at this layout and scale.
    const float h = 19.5f;
    const auto z = l.scale;

    // At -60 the tag sits with its bottom on the scale's bottom, at 0 with its top on the scale's
    // top, and at -30 it is centred on the scale's middle, so it never sticks out of the bars at
    // either end.
    for (const auto c : { Case{ -60.0f, z.getBottom() - h, z.getBottom() }, Case{ 0.0f, z.getY(), z.getY() + h },
                          Case{ -30.0f, z.getCentreY() - 0.5f * h, z.getCentreY() + 0.5f * h } })
    {
        const auto tag = thresholdTag (l, 1.0f, c.db);
        EXPECT_NEAR (tag.getY(), c.top, 1.0e-3f) << c.db;
        EXPECT_NEAR (tag.getBottom(), c.bottom, 1.0e-3f) << c.db;
    }
}

//==============================================================================
TEST (GraphTexts, FrequencyLabelsAndHintNeverMeet)
{
    using namespace GraphGeometry;

    for (const auto size : guiSizes())
    {
        const float s = GuiLayout::guiScale (size.width, size.height);
        // The graph is measured in whole pixels, as it is drawn.
        const auto graph = GuiLayout::toPixels (GuiLayout::compute (size.width, size.height).graph);
        const auto w = (float) graph.getWidth();
        const auto h = (float) graph.getHeight();
        const auto plot = plotArea (w, h);
        const auto labelFont = GuiFonts::regular (axisLabelHeight (h));
        const auto hintFont = GuiFonts::regular (hintHeight (h));

        // The hint is left-aligned in its area, and its box is checked both for fit and for
        // staying inside the graph's height.
        const auto hint = inkBox (hintArea (graph.getWidth(), graph.getHeight()).toFloat(), hintFont, hintText(),
                                  juce::Justification::centredLeft);
        EXPECT_TRUE (
            GuiFonts::fits (hintFont, hintText(), (float) hintArea (graph.getWidth(), graph.getHeight()).getWidth()))
            << describe (size);
        EXPECT_LE (hint.getBottom(), h) << describe (size);

        std::vector<Ink> inks{ { "hint", hint } };

        // Each grid frequency's label must fit its box, start at or below the bottom of the plot,
        // and be added to the list checked for overlaps.
        for (const auto hz : gridFrequencies)
        {
            const auto box = frequencyLabelBox (plot, s, hz, h).toFloat();
            const auto text = frequencyLabel (hz);
            EXPECT_TRUE (GuiFonts::fits (labelFont, text, box.getWidth())) << text << " at " << describe (size);
            const auto ink = inkBox (box, labelFont, text, juce::Justification::centred);
            EXPECT_GE (ink.getY(), plot.getBottom()) << text << " at " << describe (size);
            inks.push_back ({ text, ink });
        }

        const auto found = overlaps (inks);
        EXPECT_TRUE (found.isEmpty()) << found.joinIntoString (", ") << " at " << describe (size);
    }
}

//==============================================================================
TEST (TextContrast, RatioOfKnownPairs)
{
    using GuiPaint::contrastRatio;
    // The known fixed points: 21 for white on black, the same in either order, and 1 for a colour
    // on itself.
    EXPECT_NEAR (contrastRatio (juce::Colours::white, juce::Colours::black), 21.0f, 1.0e-3f);
    EXPECT_NEAR (contrastRatio (juce::Colours::black, juce::Colours::white), 21.0f, 1.0e-3f);
    // 0x777777 on white gives about 4.48, just under the 4.5 that the next test requires.
    EXPECT_NEAR (contrastRatio (juce::Colour (0xFF777777), juce::Colours::white), 4.48f, 0.01f);
    EXPECT_NEAR (contrastRatio (juce::Colour (0xFF1F262F), juce::Colour (0xFF1F262F)), 1.0f, 1.0e-4f);

    // A text with alpha counts as blended into its background: half white on black is mid grey.
    EXPECT_NEAR (contrastRatio (juce::Colours::white.withAlpha ((juce::uint8) 0x80), juce::Colours::black),
                 contrastRatio (juce::Colour (0xFF808080), juce::Colours::black), 1.0e-4f);
    // Fully transparent text blends to its background, so it gives the lowest ratio, 1.
    EXPECT_NEAR (contrastRatio (juce::Colours::white.withAlpha (0.0f), juce::Colours::black), 1.0f, 1.0e-4f);
}

TEST (TextContrast, SmallTextsReadOnTheirBackgrounds)
{
    using namespace TextColours;

    struct Case
    {
        juce::String name;
        juce::Colour text;
        juce::uint32 background;
    };

    // Colours with alpha are built by GuiPaint::withAlpha, and the contrast is worked out on the
    // colour blended into its background.
    std::vector<Case> cases{
        { "meter ratio", juce::Colour (meterRatio), meterPanel },
        { "meter tick labels", juce::Colour (meterTickLabel), meterPanel },
        { "meter unit", juce::Colour (meterUnit), meterPanel },
        { "meter captions", juce::Colour (meterCaption), meterPanel },
        { "meter idle read-out", juce::Colour (meterIdleReadout), meterPanel },
        { "meter prompt", GuiPaint::withAlpha (meterPromptRgb, meterPromptAlpha), meterPanel },
        { "graph axis labels", juce::Colour (graphAxisLabel), graphSection },
        { "graph hint", GuiPaint::withAlpha (graphHintRgb, graphHintAlphaOn), graphSection },
    };

    // A compressing band's read-out takes the band's colour.
    for (int slot = 0; slot < 10; ++slot)
        cases.push_back ({ "band " + juce::String (slot + 1), BandColours::forSlot (slot), meterPanel });

    for (const auto& c : cases)
        EXPECT_GE (GuiPaint::contrastRatio (c.text, juce::Colour (c.background)), 4.5f) << c.name;
}
