/*
 * Lays out a band meter inside one rectangle and maps between dB and pixels on it. layout sizes
 * all text from the GUI height, splits the area into title, ratio, scale, caption and readout
 * rows, and places a label column and two bars beside it. The other functions take that Layout
 * with the same scale s to position fills, the threshold tag and its handle, and to build the
 * meter's strings. A Layout is only valid for the area and s it was made from, so it has to be
 * rebuilt whenever either changes.
 */
#include "BandMeterGeometry.h"

#include "GuiFonts.h"

#include <algorithm>

namespace BandMeterGeometry
{
namespace
{
/** Splits off n pixels (never more than there is) from the top of r. */
juce::Rectangle<float> takeTop (juce::Rectangle<float>& r, float n)
{
    // Clamping keeps the split within what is left: a negative n takes nothing, and an oversized n
    // takes the whole rectangle.
    return r.removeFromTop (std::clamp (n, 0.0f, r.getHeight()));
}

juce::Rectangle<float> takeBottom (juce::Rectangle<float>& r, float n)
{
    return r.removeFromBottom (std::clamp (n, 0.0f, r.getHeight()));
}

juce::Rectangle<float> inset (juce::Rectangle<float> r, float left, float top, float right, float bottom)
{
    // Width and height stop at zero when the insets exceed the rectangle.
    return { r.getX() + left, r.getY() + top, std::max (0.0f, r.getWidth() - left - right),
             std::max (0.0f, r.getHeight() - top - bottom) };
}
} // namespace

// Each height is a fixed fraction of the GUI height passed through legibleHeight; for h = 620 the
// title starts from 0.0154·620 ≈ 9.5.
TextHeights textHeights (float h)
{
    using GuiFonts::legibleHeight;
    TextHeights t;
    t.title = legibleHeight (0.0154f * h);
    t.prompt = legibleHeight (0.014f * h);
    t.ratio = legibleHeight (0.0132f * h);
    t.tick = legibleHeight (0.0108f * h);
    t.unit = legibleHeight (0.0095f * h);
    t.tag = legibleHeight (0.0124f * h);
    t.caption = legibleHeight (0.0108f * h);
    t.readout = legibleHeight (0.0128f * h);
    return t;
}

Layout layout (juce::Rectangle<float> area, float s, float guiHeight)
{
    Layout l;

    // An empty area returns a default Layout, and every field stays at its default value.
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return l;

    // When guiHeight is not positive, text is sized as for a GUI 620·s high.
    l.text = textHeights (guiHeight > 0.0f ? guiHeight : 620.0f * s);
    l.panel = inset (area, 1.5f * s, 1.5f * s, 1.5f * s, 1.5f * s);
    l.content = inset (l.panel, 5.0f * s, 5.0f * s, 5.0f * s, 5.0f * s);

    auto rest = l.content;
    // Order matters: the title takes 12 % of the content, the readout 20 % of the body measured
    // before it is cut, and the ratio row 13 % of what remains.
    l.titleRow = takeTop (rest, 0.12f * l.content.getHeight());
    l.body = rest;
    l.readoutRow = takeBottom (rest, 0.2f * l.body.getHeight());
    l.ratioRow = takeTop (rest, 0.13f * rest.getHeight());

    // The tick labels are centred on the scale's ends, so half of one reaches past each end: the
    // scale keeps that far from the ratio above it and from the captions below it.
    const float labelReach = 0.5f * l.text.tick + s;
    takeTop (rest, std::max (3.0f * s, labelReach));
    takeBottom (rest, 3.0f * s);
    l.captionRow = takeBottom (rest, 1.25f * l.text.caption);
    takeBottom (rest, std::max (2.0f * s, labelReach));

    // The scale spans the content width less s on each side, in the vertical band left after the
    // rows and margins.
    l.scale = { l.content.getX() + s, rest.getY(), std::max (0.0f, l.content.getWidth() - 2.0f * s), rest.getHeight() };

    // The label column is a quarter of the zone, or wider where "-60" would not fit it at the
    // smallest text height.
    const float u = l.scale.getWidth();
    const float widestLabel = std::max (GuiFonts::narrowestWidth (GuiFonts::regular (l.text.tick), "-60"),
                                        GuiFonts::narrowestWidth (GuiFonts::bold (l.text.unit), "dB"));
    // The label column is kept between a quarter and 0.4 of the width; with u = 100 and a widest
    // label of 20 plus s = 1, it takes 25.
    l.labelColumnWidth = std::min (std::max (0.25f * u, widestLabel + s), 0.4f * u);
    // The gap between the labels and the bars is 2.5 % of the width left after the label column.
    const float gap = 0.025f * (u - l.labelColumnWidth);
    const float barAreaWidth = u - l.labelColumnWidth - gap;
    l.barArea = { l.scale.getX() + l.labelColumnWidth + gap, l.scale.getY(), barAreaWidth, l.scale.getHeight() };

    const float x = barAreaWidth;
    // Each bar is 0.34 of the bar area, at least 4·s; with x = 100 the input bar spans 11 to 45
    // and the compressed bar 55 to 89.
    const float barWidth = std::max ((0.78f * x - 0.1f * x) * 0.5f, 4.0f * s);
    l.inputBar = { l.barArea.getX() + 0.11f * x, l.scale.getY(), barWidth, l.scale.getHeight() };
    l.compressedBar = l.inputBar.withX (l.inputBar.getRight() + 0.1f * x);

    // Each caption is centred under its bar and reaches halfway to the other.
    const float captionWidth = l.compressedBar.getX() - l.inputBar.getX();
    const auto captionUnder = [&l, captionWidth] (juce::Rectangle<float> bar)
    {
        return juce::Rectangle<float> (bar.getCentreX() - 0.5f * captionWidth, l.captionRow.getY(), captionWidth,
                                       l.captionRow.getHeight());
    };
    l.inputCaption = captionUnder (l.inputBar);
    l.compressedCaption = captionUnder (l.compressedBar);
    l.unitBox = { l.scale.getX(), l.captionRow.getY(), std::max (0.0f, l.labelColumnWidth - s),
                  l.captionRow.getHeight() };

    // The widest expected readout, IN -60.0 and GR 30.0, decides once whether the readout is split
    // over two lines.
    l.readoutOnTwoLines =
        ! GuiFonts::fits (GuiFonts::bold (l.text.readout), readoutText (-60.0f, 30.0f), l.readoutRow.getWidth());
    return l;
}

juce::Rectangle<float> tickLabelBox (const Layout& l, float s, float db)
{
    const float h = l.text.tick;
    return { l.scale.getX(), levelToY (l, db) - 0.5f * h, std::max (0.0f, l.labelColumnWidth - s), h };
}

float levelToY (const Layout& l, float db)
{
    // Levels outside the range are pinned to the scale's ends rather than drawn off it.
    const float t = std::clamp ((db - bottomLevelDb) / (topLevelDb - bottomLevelDb), 0.0f, 1.0f);
    return l.scale.getBottom() - l.scale.getHeight() * t;
}

float thresholdFromY (const Layout& l, float y)
{
    const float bottom = l.scale.getBottom();
    // This is the inverse of levelToY; the height floor of 1 keeps a collapsed scale from dividing
    // by zero.
    const float d = (bottom - std::clamp (y, l.scale.getY(), bottom)) / std::max (l.scale.getHeight(), 1.0f);
    return std::clamp (d, 0.0f, 1.0f) * (topLevelDb - bottomLevelDb) + bottomLevelDb;
}

bool isOverThresholdHandle (const Layout& l, float s, bool bandUsable, float powerFadeLevel, float thresholdDb,
                            juce::Point<float> p)
{
    // The handle is hit-tested only while the band is usable and its power fade is above 0.02.
    if (! bandUsable || powerFadeLevel <= 0.02f || l.barArea.isEmpty())
        return false;

    if (p.x < l.barArea.getX() - 4.0f * s || p.x > l.barArea.getRight() + 4.0f * s)
        return false;

    // A press counts within 4·s left or right of the bar area and 7·s above or below the threshold
    // line.
    return std::abs (p.y - levelToY (l, std::clamp (thresholdDb, bottomLevelDb, topLevelDb))) <= 7.0f * s;
}

juce::Rectangle<float> levelFill (const Layout& l, juce::Rectangle<float> bar, float s, float db)
{
    const float top = levelToY (l, std::clamp (db, bottomLevelDb, topLevelDb));
    // The fill is inset 1.4·s from the bar's sides and bottom, and its height stays at zero or
    // more.
    return { bar.getX() + 1.4f * s, top, bar.getWidth() - 2.8f * s, std::max (0.0f, bar.getBottom() - top - 1.4f * s) };
}

juce::Rectangle<float> thresholdTag (const Layout& l, float s, float thresholdDb)
{
    const float y = levelToY (l, std::clamp (thresholdDb, bottomLevelDb, topLevelDb));
    const float h = std::max (19.5f * s, l.text.tag + 2.0f * s);
    // The tag is centred on the threshold line but shifted to stay inside the scale near either
    // end.
    const float top = std::max (l.scale.getY(), std::min (y - 0.5f * h, l.scale.getBottom() - h));
    return { l.barArea.getX(), top, l.barArea.getWidth(), h };
}

juce::String thresholdTagText (const Layout& l, float s, float thresholdDb)
{
    const auto full = thresholdText (thresholdDb);
    const float room = l.barArea.getWidth() - 4.0f * s;
    // When the full text does not fit, only the number to one decimal is shown.
    return GuiFonts::fits (GuiFonts::semiBold (l.text.tag), full, room) ? full : juce::String (thresholdDb, 1);
}

juce::Colour mutedColour (juce::Colour c)
{
    // The hue and brightness come from a 38 % blend towards white, while the saturation is 58 % of
    // the original colour's.
    const auto mix = c.interpolatedWith (juce::Colours::white, 0.38f);
    return juce::Colour (mix.getHue(), c.getSaturation() * 0.58f, mix.getBrightness(), mix.getFloatAlpha());
}

juce::String ratioText (float ratio)
{
    return juce::String (ratio, 1) + ":1";
}

juce::String thresholdText (float thresholdDb)
{
    return "THR " + juce::String (thresholdDb, 1);
}

juce::String readoutText (float detectorLevelDb, float gainReductionDb)
{
    return "IN " + juce::String (detectorLevelDb, 1) + "   GR " + juce::String (gainReductionDb, 1);
}

juce::String readoutText (const Layout& l, float detectorLevelDb, float gainReductionDb)
{
    if (! l.readoutOnTwoLines)
        return readoutText (detectorLevelDb, gainReductionDb);

    return "IN " + juce::String (detectorLevelDb, 1) + "\nGR " + juce::String (gainReductionDb, 1);
}

bool isCompressing (float gainReductionDb)
{
    // Gain reduction of 0.05 dB or less is treated as not compressing.
    return gainReductionDb > 0.05f;
}
} // namespace BandMeterGeometry
