/*
 * Maps between hertz, decibels and pixels inside a plot rectangle that plotArea derives from the
 * graph's size, and builds on that mapping the boxes, labels and band shapes that are painted.
 * Frequency runs on a log axis across the 1000:1 span from minFrequency to maxFrequency, so
 * frequencyToX and xToFrequency invert each other inside the plot. bandShape is the one source of
 * band geometry: hitTest rebuilds every shape in the reverse of stackingOrder to search from the
 * top of the drawing down, and isOnHandle reuses the same halo radius. The placement helpers, the
 * gesture maths and the menu builder read BandView snapshots and keep no state between calls.
 */
#include "GraphGeometry.h"

#include "BandModel.h"
#include "GuiFonts.h"

#include <algorithm>
#include <cmath>

namespace GraphGeometry
{
namespace
{
// Dividing log(f / minFrequency) by this gives the fraction 0..1 across the plot.
const float ln1000 = std::log (1000.0f);
// The ratio of a quarter octave, about 1.189, which resizedBand keeps as the least ratio between a
// band's edges.
const float quarterOctave = std::pow (2.0f, 0.25f);

juce::Rectangle<int> roundedBox (float x, float y, float w, float h)
{
    // Each component is rounded on its own, so the right edge can differ by a pixel from round(x +
    // w).
    return { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h) };
}
} // namespace

namespace
{
// Under the plot, from the top: a gap, the frequency labels, a gap, and the hint strip.
float labelGap (float height)
{
    return 0.015f * height;
}

float hintGap (float height)
{
    // At least one pixel, so on a tiny graph the labels and the hint strip still never touch.
    return std::max (1.0f, 0.005f * height);
}

float hintStripHeight (float height)
{
    // 8% of the height, but never less than the hint text plus 2 pixels, and never taller than the
    // whole graph.
    return std::min (height, std::max (0.08f * height, hintHeight (height) + 2.0f));
}
} // namespace

float axisLabelHeight (float graphHeight)
{
    return GuiFonts::legibleHeight (0.032f * graphHeight);
}

float hintHeight (float graphHeight)
{
    return GuiFonts::legibleHeight (0.0325f * graphHeight);
}

juce::Rectangle<float> plotArea (float width, float height)
{
    const float x = 0.035f * width;
    const float y = 0.11f * height;
    // The hint is centred in its strip at the bottom, so half the strip plus half the hint reaches
    // from the graph's bottom up to the top of the hint text.
    const float textsBelow = labelGap (height) + axisLabelHeight (height) + hintGap (height)
                             + 0.5f * (hintStripHeight (height) + hintHeight (height));
    // The space below the plot is never less than the 11% margin above it, so on a roomy graph the
    // plot stays vertically centred.
    const float below = std::max (y, textsBelow);
    // Both sizes stop at zero, so a graph too small for its margins gives an empty plot, never a
    // negative size.
    return { x, y, std::max (0.0f, width - 2.0f * x), std::max (0.0f, height - y - below) };
}

float frequencyToX (juce::Rectangle<float> plot, float hz)
{
    // Clamping first keeps the log defined for zero or negative input and pins out-of-range
    // frequencies to the plot's edges. Example: 1000 Hz gives log(50) / log(1000) = 0.566 of the
    // width.
    const float f = std::clamp (hz, minFrequency, maxFrequency);
    return plot.getX() + plot.getWidth() * std::log (f / minFrequency) / ln1000;
}

float xToFrequency (juce::Rectangle<float> plot, float x)
{
    // The width is floored at 1 pixel so an empty plot does not divide by zero, and t is clamped
    // so points outside the plot still give 20 Hz to 20 kHz. Example: t = 0.5 gives 20 *
    // sqrt(1000), about 632 Hz.
    const float t = std::clamp ((x - plot.getX()) / std::max (plot.getWidth(), 1.0f), 0.0f, 1.0f);
    return minFrequency * std::pow (1000.0f, t);
}

float levelToY (juce::Rectangle<float> plot, float db)
{
    // -84 dB lands on the bottom and 6 dB on the top. Example: -36 dB gives t = 48 / 90 = 0.533.
    const float t = std::clamp ((db - bottomLevelDb) / (topLevelDb - bottomLevelDb), 0.0f, 1.0f);
    return plot.getBottom() - plot.getHeight() * t;
}

float spectrumPointX (juce::Rectangle<float> plot, int index)
{
    // Point 0 sits on the left edge and point 319 on the right, the same spacing spectrumLevelAt
    // reads back.
    return plot.getX() + plot.getWidth() * (float) index / (float) (numSpectrumPoints - 1);
}

bool isInsidePlot (juce::Rectangle<float> plot, juce::Point<float> p)
{
    return p.x >= plot.getX() && p.x < plot.getRight() && p.y >= plot.getY() && p.y < plot.getBottom();
}

//==============================================================================
juce::String frequencyLabel (float hz)
{
    if (hz < 1000.0f)
        return juce::String (juce::roundToInt (hz));

    // One decimal only below 10 kHz: 1000 reads "1.0k" and 10000 reads "10k".
    return juce::String (hz / 1000.0f, hz < 10000.0f ? 1 : 0) + "k";
}

bool isMajorFrequencyLine (float hz)
{
    // Exact equality, so only these exact values match, as gridFrequencies holds them.
    return hz == 100.0f || hz == 1000.0f || hz == 10000.0f;
}

juce::Rectangle<int> frequencyLabelBox (juce::Rectangle<float> plot, float s, float hz, float graphHeight)
{
    // 48 * s wide and centred on the line's x, starting one label gap below the plot.
    return roundedBox (frequencyToX (plot, hz) - 24.0f * s, plot.getBottom() + labelGap (graphHeight), 48.0f * s,
                       axisLabelHeight (graphHeight));
}

juce::Rectangle<int> hintArea (int width, int height)
{
    // Truncated, with the same 3.5% side margin as plotArea, so the strip lines up with the plot
    // to within a pixel.
    const int xi = (int) (0.035f * (float) width);
    const int hi = (int) hintStripHeight ((float) height);
    return { xi, height - hi, std::max (0, width - 2 * xi), hi };
}

//==============================================================================
float handleRadius (float s, bool selected)
{
    // A selected handle is 2 * s larger in radius.
    return (selected ? 11.0f : 9.0f) * s;
}

BandShape bandShape (juce::Rectangle<float> plot, float s, float frequency, float width, bool selected)
{
    BandShape b;
    // A full band spans the whole plot, whatever its edge frequencies would map to.
    b.full = corvane::isFullBand (width);
    b.left = b.full ? plot.getX() : frequencyToX (plot, corvane::lowerEdge (frequency, width));
    b.right = b.full ? plot.getRight() : frequencyToX (plot, corvane::upperEdge (frequency, width));
    b.centre = frequencyToX (plot, frequency);
    b.handleY = plot.getCentreY();
    b.handleRadius = handleRadius (s, selected);
    // The halo reaches 2 * s beyond the disc; isOnHandle and hitTest's first pass both treat it as
    // part of the handle.
    b.haloRadius = b.handleRadius + 2.0f * s;
    // At least 2 * s wide, so a very narrow band still shows.
    b.region = { b.left, plot.getY(), std::max (b.right - b.left, 2.0f * s), plot.getHeight() };

    const float gripWidth = 9.0f * s;
    const float gripHeight = (b.full ? 30.0f : 20.0f) * s;
    // A full band's grips sit at handle height on the plot's edges; other bands' grips sit 16 * s
    // above the plot's bottom.
    const float gripCentreY = b.full ? b.handleY : plot.getBottom() - 16.0f * s;
    const auto grip = [&] (float x) {
        return juce::Rectangle<float> (gripWidth, gripHeight).withCentre ({ x, gripCentreY });
    };
    b.lowerGrip = grip (b.left);
    b.upperGrip = grip (b.right);

    const float r = b.handleRadius;
    // The square around the handle disc, rounded to whole pixels.
    b.numberBox = roundedBox (b.centre - r, b.handleY - r, 2.0f * r, 2.0f * r);
    return b;
}

juce::Rectangle<float> readoutBox (juce::Rectangle<float> plot, float s, float centreX, float handleY, float textWidth)
{
    // At least 124 * s, or the text with 4 * s of padding on each side.
    const float width = std::max (124.0f * s, textWidth + 8.0f * s);
    float left = centreX - 0.5f * width;

    // A box that would start left of the plot is pinned to its left edge; otherwise it is pulled
    // in so its right edge stays inside.
    if (left < plot.getX())
        left = plot.getX();
    else
        left = std::min (left, plot.getRight() - width);

    // 21 * s tall with its bottom at handleY - 22.5 * s, clear of a selected handle's 13 * s halo.
    return { left, handleY - 43.5f * s, width, 21.0f * s };
}

juce::String readoutText (float frequency, float width, float gainReductionDb)
{
    const auto widthText = corvane::isFullBand (width) ? juce::String ("FULL") : juce::String (width, 2) + " oct";
    return frequencyText (frequency) + "   " + widthText + "   GR " + juce::String (gainReductionDb, 1) + " dB";
}

bool isOnHandle (juce::Rectangle<float> plot, float s, float frequency, float width, bool selected,
                 juce::Point<float> point)
{
    const auto shape = bandShape (plot, s, frequency, width, selected);
    return point.getDistanceFrom ({ shape.centre, shape.handleY }) <= shape.haloRadius;
}

juce::String handleHoverText (int slot, float frequency, float width, float gainReductionDb)
{
    return "Band " + juce::String (slot + 1) + "   " + readoutText (frequency, width, gainReductionDb);
}

//==============================================================================
float gainToY (juce::Rectangle<float> plot, float db)
{
    // Finite values clamp to +-gainRangeDb. Infinities pin to the top or bottom by sign, and a
    // value that is not a number goes to the bottom because db > 0 is false for it. Example: +12
    // dB gives t = 0.5, a quarter of the plot's height above its centre.
    const float t = std::isfinite (db) ? std::clamp (db / gainRangeDb, -1.0f, 1.0f) : (db > 0.0f ? 1.0f : -1.0f);
    return plot.getCentreY() - 0.5f * plot.getHeight() * t;
}

juce::String gainLabel (float db)
{
    const int rounded = juce::roundToInt (db);
    // The plus sign is added only when the rounded value is positive, so zero reads "0 dB".
    return (rounded > 0 ? "+" : "") + juce::String (rounded) + " dB";
}

juce::Rectangle<int> gainLabelBox (juce::Rectangle<float> plot, float s, float db, float graphHeight)
{
    const float height = axisLabelHeight (graphHeight);
    const float width = 4.0f * height;
    // Right-aligned 9 * s inside the plot's right edge, with its bottom 1 * s above the level's
    // line.
    return roundedBox (plot.getRight() - 9.0f * s - width, gainToY (plot, db) - height - 1.0f * s, width, height);
}

int curvePointCount (juce::Rectangle<float> plot, float pointSpacing)
{
    // Flooring the spacing at 0.5 px avoids a division by zero and caps the count at two points
    // per pixel, plus one.
    const float spacing = std::max (pointSpacing, 0.5f);
    // Never fewer than 2 points. Example: a 300 px plot at 2 px spacing gives 150 + 1 = 151.
    return 1 + std::max (1, (int) std::ceil (plot.getWidth() / spacing));
}

float curvePointX (juce::Rectangle<float> plot, int index, int count)
{
    // count - 1 is floored at 1, so a count of 1 does not divide by zero.
    return plot.getX() + plot.getWidth() * (float) index / (float) std::max (count - 1, 1);
}

//==============================================================================
ArcAngles reductionArc (float gainReductionDb)
{
    // Written as a negated comparison so a value that is not a number also gives the empty arc.
    if (! (gainReductionDb >= 0.05f))
        return {};

    const float turn = juce::MathConstants<float>::twoPi;
    // Capped at arcFullScaleDb. Example: 12 dB gives 0.75 * 0.5 of a turn, 135 degrees.
    return { 0.0f, 0.75f * turn * std::min (gainReductionDb, arcFullScaleDb) / arcFullScaleDb };
}

//==============================================================================
juce::String monitorBannerText (bool listen, int slot)
{
    if (! juce::isPositiveAndBelow (slot, numBands))
        return {};

    return juce::String (listen ? "LISTEN" : "SOLO") + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 BAND "))
           + juce::String (slot + 1);
}

juce::Rectangle<float> monitorBannerBox (juce::Rectangle<float> plot, float s, float textWidth)
{
    // 14 * s of padding on each side, never wider than the plot.
    const float width = std::min (textWidth + 28.0f * s, plot.getWidth());
    return juce::Rectangle<float> (width, 22.0f * s).withCentre ({ plot.getCentreX(), plot.getY() + 17.0f * s });
}

//==============================================================================
juce::String frequencyText (float hz)
{
    // Whole hertz below 1 kHz, so what rounds up to 1000 Hz reads as kilohertz too.
    if (const int rounded = juce::roundToInt (hz); rounded < 1000)
        return juce::String (rounded) + " Hz";

    // Example: 1250 Hz reads "1.25 kHz", and 999.6 Hz rounds to 1000 and so reads "1.00 kHz".
    return juce::String (hz / 1000.0f, 2) + " kHz";
}

juce::String levelText (float db)
{
    // The strict > sends both the floor itself and values that are not numbers to the "<" text.
    if (! (db > bottomLevelDb))
        return "< " + juce::String (juce::roundToInt (bottomLevelDb)) + " dB";

    // Rounded first, so a level just under zero reads "0.0", never "-0.0".
    const auto tenths = std::round (10.0f * db) / 10.0f;
    return juce::String (tenths == 0.0f ? 0.0f : tenths, 1) + " dB";
}

float spectrumLevelAt (const std::array<float, numSpectrumPoints>& levels, float hz)
{
    // Any value that is not finite reads as minFrequency, so +infinity reads the lowest point, not
    // the highest.
    const float clamped = juce::jlimit (minFrequency, maxFrequency, std::isfinite (hz) ? hz : minFrequency);
    // A fractional point index on the same log spacing as spectrumPointX. Example: 632 Hz gives
    // 319 * 0.5 = 159.5, halfway between points 159 and 160.
    const float position = (float) (numSpectrumPoints - 1) * std::log (clamped / minFrequency) / ln1000;
    // below is capped at 318 so below + 1 stays in the array; at 20 kHz the position 319 gives
    // below = 318 and t = 1, the last point.
    const int below = juce::jlimit (0, numSpectrumPoints - 2, (int) std::floor (position));
    const float t = juce::jlimit (0.0f, 1.0f, position - (float) below);
    return levels[(size_t) below] + t * (levels[(size_t) below + 1] - levels[(size_t) below]);
}

juce::String hoverText (float hz, float inputDb, float outputDb)
{
    return frequencyText (hz) + "   In " + levelText (inputDb) + "   Out " + levelText (outputDb);
}

juce::Rectangle<float> hoverBox (juce::Rectangle<float> plot, float s, juce::Point<float> point, float textWidth)
{
    const float width = textWidth + 12.0f * s;
    const float height = 21.0f * s;
    const float gap = 10.0f * s;

    float left = point.x + gap;

    // The box prefers the right of the point and flips to the left when it would cross the plot's
    // right edge.
    if (left + width > plot.getRight())
        left = point.x - gap - width;

    float top = point.y - gap - height;

    // The box prefers to sit above the point and drops below it when it would pass the plot's top.
    if (top < plot.getY())
        top = point.y + gap;

    // The final clamp lets the left and top edges win when the plot is smaller than the box.
    left = std::max (plot.getX(), std::min (left, plot.getRight() - width));
    top = std::max (plot.getY(), std::min (top, plot.getBottom() - height));
    return { left, top, width, height };
}

juce::String levelLabel (float db)
{
    return juce::String (juce::roundToInt (db)) + " dB";
}

juce::Rectangle<int> levelLabelBox (juce::Rectangle<float> plot, float s, float db, float graphHeight)
{
    // As high as the frequency labels, and wide enough for "-72 dB" in their font.
    const float height = axisLabelHeight (graphHeight);
    // Inset 4 * s from the plot's left edge, with its bottom 1 * s above the level's line.
    return roundedBox (plot.getX() + 4.0f * s, levelToY (plot, db) - height - 1.0f * s, 4.0f * height, height);
}

//==============================================================================
BandOrder stackingOrder (const BandViews& bands, int selectedSlot)
{
    // A selected slot that is out of range or inactive is treated as no selection.
    const bool selectedActive =
        juce::isPositiveAndBelow (selectedSlot, numBands) && bands[(size_t) selectedSlot].active;
    BandOrder order;

    // In slot order, skipping the selected slot, which is appended last; count ends equal to the
    // number of active slots.
    for (int slot = 0; slot < numBands; ++slot)
        if (bands[(size_t) slot].active && ! (selectedActive && slot == selectedSlot))
            order.slots[(size_t) order.count++] = slot;

    if (selectedActive)
        order.slots[(size_t) order.count++] = selectedSlot;

    return order;
}

//==============================================================================
Hit hitTest (juce::Rectangle<float> plot, float s, const BandViews& bands, int selectedSlot, juce::Point<float> p)
{
    if (! isInsidePlot (plot, p))
        return {};

    // From the top of the drawing down, so the band on top is found first.
    const auto stacked = stackingOrder (bands, selectedSlot);
    std::array<int, numBands> order{};
    std::array<BandShape, numBands> shapes{};
    const int count = stacked.count;

    for (int i = 0; i < count; ++i)
    {
        // Walking the stacking order backwards, so index 0 is the topmost band.
        const int slot = stacked.slots[(size_t) (count - 1 - i)];
        const auto& b = bands[(size_t) slot];
        order[(size_t) i] = slot;
        shapes[(size_t) i] = bandShape (plot, s, b.frequency, b.width, slot == selectedSlot);
    }

    // Squared distances, compared against squared radii, avoid the square root.
    const auto distanceToHandle = [&] (int i) {
        return p.getDistanceSquaredFrom ({ shapes[(size_t) i].centre, shapes[(size_t) i].handleY });
    };

    // Where handles overlap, the one seen at the point is the topmost whose drawing covers it.
    for (int i = 0; i < count; ++i)
        if (distanceToHandle (i) <= juce::square (shapes[(size_t) i].haloRadius))
            return { order[(size_t) i], move };

    // Just outside the drawn handles, the nearest one; on equal distance the upper one.
    int nearest = -1;
    // Read only once nearest has been set.
    float nearestDistance = 0.0f;

    for (int i = 0; i < count; ++i)
    {
        // 2.5 * s past the disc, which is 0.5 * s past the halo. Example: at s = 1 a selected
        // handle reaches 13.5 px.
        const float tolerance = 2.5f * s + shapes[(size_t) i].handleRadius;
        const float distance = distanceToHandle (i);

        if (distance <= tolerance * tolerance && (nearest < 0 || distance < nearestDistance))
        {
            nearest = order[(size_t) i];
            nearestDistance = distance;
        }
    }

    if (nearest >= 0)
        return { nearest, move };

    // Edges are matched on x alone, anywhere in the plot's height. Within one band the lower edge
    // is tested first, so on a band narrow enough for both to reach the point, the lower edge
    // wins.
    for (int i = 0; i < count; ++i)
    {
        const auto& shape = shapes[(size_t) i];
        // A full band's edges lie on the plot's borders and get the wider reach.
        const float tolerance = (shape.full ? 12.0f : 9.0f) * s;

        if (std::abs (p.x - shape.left) <= tolerance)
            return { order[(size_t) i], lowerEdge };

        if (std::abs (p.x - shape.right) <= tolerance)
            return { order[(size_t) i], upperEdge };
    }

    for (int i = 0; i < count; ++i)
    {
        const auto& shape = shapes[(size_t) i];

        // Full bands are left out here, so inside a full band only its handle and edges hit.
        if (! shape.full && p.x >= shape.left && p.x <= shape.right && p.y >= plot.getY() && p.y <= plot.getBottom())
            return { order[(size_t) i], move };
    }

    // No hit: slot -1 and mode none.
    return {};
}

//==============================================================================
float handleSpacing (float s)
{
    // Two selected radii plus their slack. Example: s = 1 gives 2 * (11 + 2.5) = 27 px.
    return 2.0f * (handleRadius (s, true) + 2.5f * s);
}

float freeBandFrequency (juce::Rectangle<float> plot, float s, const BandViews& bands)
{
    constexpr float preferredHz = 1000.0f;

    if (plot.getWidth() <= 0.0f)
        return preferredHz;

    // The plot's ends and every handle, left to right.
    std::array<float, numBands + 2> marks{};
    // The two plot ends plus at most numBands handles, which is why the array holds numBands + 2.
    int count = 0;
    marks[(size_t) count++] = plot.getX();
    marks[(size_t) count++] = plot.getRight();

    for (const auto& b : bands)
        if (b.active)
            marks[(size_t) count++] = frequencyToX (plot, b.frequency);

    std::sort (marks.begin(), marks.begin() + count);

    const float preferredX = frequencyToX (plot, preferredHz);
    const float spacing = handleSpacing (s);
    bool preferredIsFree = true;

    // Only the inner marks, the handles, are tested, so the plot's ends never block 1 kHz.
    for (int i = 1; i < count - 1; ++i)
        preferredIsFree = preferredIsFree && std::abs (marks[(size_t) i] - preferredX) >= spacing;

    if (preferredIsFree)
        return preferredHz;

    // Gap 0 runs from the plot's left end to the first mark. The strict > keeps the leftmost of
    // equally wide gaps. Example: a lone handle at 1 kHz leaves 56.6% on the left, whose middle at
    // 28.3% is about 141 Hz.
    int widest = 0;

    for (int i = 1; i < count - 1; ++i)
        if (marks[(size_t) i + 1] - marks[(size_t) i] > marks[(size_t) widest + 1] - marks[(size_t) widest])
            widest = i;

    return xToFrequency (plot, 0.5f * (marks[(size_t) widest] + marks[(size_t) widest + 1]));
}

float besideBandFrequency (juce::Rectangle<float> plot, float s, const BandViews& bands, int slot)
{
    // An invalid slot, an inactive slot or an empty plot falls back to the free placement.
    if (! juce::isPositiveAndBelow (slot, numBands) || ! bands[(size_t) slot].active || plot.getWidth() <= 0.0f)
        return freeBandFrequency (plot, s, bands);

    const float spacing = handleSpacing (s);
    const float origin = frequencyToX (plot, bands[(size_t) slot].frequency);

    // A handle this far inside the plot is grabbed all round.
    const float lowest = plot.getX() + 0.5f * spacing, highest = plot.getRight() - 0.5f * spacing;

    const auto isFree = [&] (float x)
    {
        // Positions within half a spacing of either end are refused.
        if (x < lowest || x > highest)
            return false;

        // A hair under the spacing, so a handle exactly one spacing away (the original's twin, say)
        // leaves the place free.
        for (int other = 0; other < numBands; ++other)
            if (other != slot && bands[(size_t) other].active
                && std::abs (frequencyToX (plot, bands[(size_t) other].frequency) - x) < 0.99f * spacing)
                return false;

        return true;
    };

    // Tries +1, -1, +2, -2, +3 and -3 spacings in turn and returns the first free one.
    for (int step = 1; step <= 3; ++step)
        for (const float side : { 1.0f, -1.0f })
            if (const float x = origin + side * (float) step * spacing; isFree (x))
                return xToFrequency (plot, x);

    return freeBandFrequency (plot, s, bands);
}

//==============================================================================
float movedFrequency (juce::Rectangle<float> plot, float mouseX, float grabDistance)
{
    // The grab offset is added before clamping, so a handle grabbed off-centre does not jump to
    // the mouse.
    const float x = std::clamp (mouseX + grabDistance, plot.getX(), plot.getRight());
    return xToFrequency (plot, x);
}

FrequencyAndWidth resizedBand (juce::Rectangle<float> plot, float mouseX, int mode, float lowerEdgeHz,
                               float upperEdgeHz)
{
    const float g = xToFrequency (plot, std::clamp (mouseX, plot.getX(), plot.getRight()));
    float lower = lowerEdgeHz;
    float upper = upperEdgeHz;

    if (mode == lowerEdge)
        lower = std::min (upper / quarterOctave, g);
    else
        upper = g < lower * quarterOctave ? lower * quarterOctave : std::min (g, maxFrequency);

    FrequencyAndWidth result;
    // The centre is the geometric mean of the edges. Example: 100 and 400 Hz give 200 Hz and
    // log2(4) = 2 octaves.
    result.frequency = std::clamp (std::sqrt (upper * lower), minFrequency, maxFrequency);

    // Full only when both edges are within 0.02 Hz of the range's ends.
    if (lower <= 20.02f && upper >= 19980.0f)
        result.width = corvane::BandLimits::maxWidth;
    else
        result.width = std::clamp (std::log2 (std::max (1.0001f, upper / std::max (lower, 1.0f))), 0.25f, 9.94f);

    return result;
}

std::optional<float> wheeledWidth (float width, float deltaY, bool fineSteps)
{
    if (std::abs (deltaY) < 0.0001f)
        return std::nullopt;

    float w = width;

    // A full band shrinks from just below full, so one notch makes it an ordinary band again.
    if (corvane::isFullBand (w) && deltaY < 0.0f)
        w = 9.9f;

    // Each event adds 2 * deltaY octaves, a 0.35 share of that for fine steps, capped at 0.65
    // either way. Example: deltaY 0.1 adds 0.2, or 0.07 for fine steps.
    w += std::clamp (deltaY * 2.0f * (fineSteps ? 0.35f : 1.0f), -0.65f, 0.65f);

    if (w < corvane::BandLimits::minWidth)
        return corvane::BandLimits::minWidth;

    w = std::min (w, corvane::BandLimits::maxWidth);
    // A width that counts as full comes back exactly as maxWidth.
    return corvane::isFullBand (w) ? corvane::BandLimits::maxWidth : w;
}

//==============================================================================
std::vector<MenuItem> bandMenuItems (int hitSlot, bool selectedBandUsable, int activeBandCount, bool hitBandBypassed)
{
    // Duplicate and both add items are disabled once every slot is active.
    const bool roomForBand = activeBandCount < numBands;
    std::vector<MenuItem> items;

    // The hit band's own items come first, closed by a separator, a default MenuItem with code 0.
    if (hitSlot >= 0)
    {
        const auto number = juce::String (hitSlot + 1);
        items.push_back ({ deleteBandItem, "Delete Band " + number, true });
        items.push_back ({ duplicateBandItem, "Duplicate Band " + number, roomForBand });
        items.push_back ({ fullWidthItem, "Set Band to Full Width", true });
        items.push_back ({ bypassBandItem, (hitBandBypassed ? "Bring Back Band " : "Bypass Band ") + number, true });
        items.push_back ({});
    }

    items.push_back ({ addBandItem, "Add Band Here", roomForBand });
    items.push_back ({ addFullBandItem, "Add Full-Width Band Here", roomForBand });

    // Delete-selected appears only for a click on empty plot while a selected band is usable.
    if (hitSlot < 0 && selectedBandUsable)
    {
        items.push_back ({});
        items.push_back ({ deleteSelectedItem, "Delete Selected Band", true });
    }

    return items;
}
} // namespace GraphGeometry
