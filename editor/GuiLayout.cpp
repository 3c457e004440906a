/*
 * Turns a window size into every rectangle of the main GUI, mostly as fractions of the width, of
 * the content or of what remains. compute trims margins, then carves header, bottom, right and
 * graph sections off a shrinking rectangle with the clamped take helpers. It then fills each
 * section: header buttons by absolute positions, the knob cells through splitKnobCell and the
 * detector buttons through stackButtons. The result is plain float rectangles that callers round
 * with toPixels.
 */
#include "GuiLayout.h"

namespace GuiLayout
{
namespace
{
using Rect = juce::Rectangle<float>;

// Splitting never takes more than is left and never leaves a negative size.
Rect takeTop (Rect& r, float n)
{
    // Clamping n to 0..height means a fraction larger than what is left takes it all and leaves an
    // empty rectangle, never a negative one.
    return r.removeFromTop (juce::jlimit (0.0f, r.getHeight(), n));
}
Rect takeBottom (Rect& r, float n)
{
    return r.removeFromBottom (juce::jlimit (0.0f, r.getHeight(), n));
}
Rect takeLeft (Rect& r, float n)
{
    return r.removeFromLeft (juce::jlimit (0.0f, r.getWidth(), n));
}
Rect takeRight (Rect& r, float n)
{
    return r.removeFromRight (juce::jlimit (0.0f, r.getWidth(), n));
}

Rect inset (Rect r, float dx, float dy)
{
    const float x = r.getX() + dx, y = r.getY() + dy;
    // The origin moves by dx and dy even when the size collapses to zero, so an over-inset
    // rectangle sits at its inset corner.
    return { x, y, juce::jmax (0.0f, r.getWidth() - 2.0f * dx), juce::jmax (0.0f, r.getHeight() - 2.0f * dy) };
}

Rect centred (float cx, float cy, float w, float h)
{
    return { cx - w / 2.0f, cy - h / 2.0f, w, h };
}

/** Caption at the top, then a gap, the label strip at the bottom and the knob between. */
KnobCell splitKnobCell (Rect cell, Rect inner, float captionFraction, float gapFraction, float knobInset,
                        float labelInsetX, float labelInsetY)
{
    KnobCell k;
    k.cell = cell;
    // Each fraction applies to what is left at that moment: the gap is a share of the height after
    // the caption, the strip 20% of the height after both.
    k.caption = takeTop (inner, captionFraction * inner.getHeight());
    takeTop (inner, gapFraction * inner.getHeight());
    const auto strip = takeBottom (inner, 0.2f * inner.getHeight());
    // withHeight keeps the top, so the knob loses 3.5% of its height at the bottom, next to the
    // label strip, and is inset horizontally only.
    k.knob = inset (inner.withHeight (inner.getHeight() * (1.0f - 0.035f)), knobInset, 0.0f);
    k.label = inset (strip, labelInsetX, labelInsetY);
    return k;
}

/** Buttons of height b stacked with the given gap, centred vertically in the stack when they fit. */
template <size_t N>
std::array<Rect, N> stackButtons (Rect part, float stackY, float stackHeight, float b, float gap, float sideInset)
{
    std::array<Rect, N> result;
    const float total = (float) N * b + (float) (N - 1) * gap;
    // For example, N = 3, b = 20 and gap = 5 give total 70; in a stack 80 high the first button
    // starts 5 down. When total exceeds stackHeight, the stack starts at the top and runs past the
    // bottom.
    float y = stackY + (total <= stackHeight ? (stackHeight - total) / 2.0f : 0.0f);

    for (auto& r : result)
    {
        r = inset ({ part.getX(), y, part.getWidth(), b }, sideInset, 0.0f);
        y += b + gap;
    }

    return result;
}
} // namespace

float guiScale (float width, float height)
{
    // Covers a zero or negative size, which would otherwise give a scale of 0 clamped to 0.1.
    if (width < 1.0f || height < 1.0f)
        return 1.0f;

    // The tighter side wins: 1040 x 620 gives 1, 520 x 620 gives min(1, 0.5) = 0.5.
    return juce::jmax (0.1f, juce::jmin (height / 620.0f, width / 1040.0f));
}

juce::Rectangle<int> toPixels (juce::Rectangle<float> r)
{
    return { juce::roundToInt (r.getX()), juce::roundToInt (r.getY()), juce::roundToInt (r.getWidth()),
             juce::roundToInt (r.getHeight()) };
}

Rectangles compute (float W, float H)
{
    Rectangles L;
    W = juce::jmax (0.0f, W);
    H = juce::jmax (0.0f, H);
    const float s = guiScale (W, H);
    // The gap unit follows the width alone; e.g. W = 1040 gives g = 8.32.
    const float g = 0.008f * W;

    // Both margins are fractions of the width: at W = 1040 they are 29.12 horizontally and 27.04
    // vertically.
    L.content = inset ({ 0.0f, 0.0f, W, H }, 0.028f * W, 0.026f * W);
    auto rest = L.content;
    L.header = takeTop (rest, 0.095f * L.content.getHeight());
    takeTop (rest, 0.25f * g);
    // The header height is a share of the whole content, but the bottom section is a share of the
    // height left after the header.
    L.bottomSection = takeBottom (rest, 0.34f * rest.getHeight());
    takeBottom (rest, g);
    L.rightSection = takeRight (rest, 0.265f * L.content.getWidth());
    takeRight (rest, g);
    L.graphSection = rest;

    // Header row
    const float yc = L.header.getCentreY(), hh = L.header.getHeight();
    const float cw = L.content.getWidth(), cx = L.content.getX();
    // The emblem is square and held to both 90% of the header height and the 10.5% of the width
    // the title leaves for it.
    const float emblemSide = juce::jmax (0.0f, juce::jmin (0.9f * hh, 0.105f * cw - 0.32f * g));
    L.emblem = { cx + 0.16f * g, yc - emblemSide / 2.0f, emblemSide, emblemSide };
    const float bw = 1.42f * hh, bh = 0.62f * hh;
    const float deleteRight = L.graphSection.getRight() - 0.45f * g;
    L.deleteButton = { deleteRight - bw, yc - bh / 2.0f, bw, bh };
    L.addButton = { L.deleteButton.getX() - 0.14f * hh - bw, yc - bh / 2.0f, bw, bh };
    L.powerButton = centred (L.rightSection.getX() + 0.7f * L.rightSection.getWidth(), yc, 0.9f * hh, 0.9f * hh);
    const float titleX = cx + 0.105f * cw + 0.3f * g;
    L.title = { titleX, L.header.getY(), juce::jmax (0.0f, L.addButton.getX() - 0.7f * g - titleX), hh };

    L.graph = inset (L.graphSection, 0.006f * W, 0.006f * W);

    // Right section: band meter, then the global column
    auto right = inset (L.rightSection, 0.01f * W, 0.014f * H);
    L.bandMeter = takeLeft (right, 0.42f * right.getWidth());
    takeLeft (right, 0.55f * g);
    auto column = right;
    L.globalCaption = takeTop (column, 0.11f * column.getHeight());
    takeTop (column, 0.1f * g);
    const auto mixCell = takeTop (column, 0.49f * column.getHeight());
    takeTop (column, 0.12f * g);
    const auto outputCell = column;

    // Mix and output share one split; the first caption and label come out of the fixed fractions
    // of each cell.
    for (auto [cell, target] : { std::pair<Rect, KnobCell*>{ mixCell, &L.mix }, { outputCell, &L.output } })
        *target = splitKnobCell (cell, inset (cell, 0.05f * g, 0.04f * g), 0.16f, 0.035f, 0.18f * g, 0.1f * g, s);

    // Bottom section: detector column, then the seven band knobs
    auto bottom = inset (L.bottomSection, 0.014f * W, 0.014f * H);
    // Three button columns: the detector's source and spectrum, then how the band is heard.
    L.detectorColumn = takeLeft (bottom, 0.26f * bottom.getWidth());
    takeLeft (bottom, g);
    const auto knobRow = bottom;

    auto detector = inset (L.detectorColumn, 0.06f * g, 0.04f * g);
    // The two 0.22g gaps are subtracted first, so source gets 36%, detect 28% and hear the
    // remaining 36% of the width left for columns.
    const float columnsWidth = detector.getWidth() - 0.44f * g;
    auto sourcePart = takeLeft (detector, 0.36f * columnsWidth);
    takeLeft (detector, 0.22f * g);
    auto detectPart = takeLeft (detector, 0.28f * columnsWidth);
    takeLeft (detector, 0.22f * g);
    auto hearPart = detector;
    const float captionHeight = 0.15f * sourcePart.getHeight();
    L.sourceCaption = sourcePart.withHeight (captionHeight);
    L.detectCaption = detectPart.withHeight (captionHeight);
    L.hearCaption = hearPart.withHeight (captionHeight);
    auto below = sourcePart.withTrimmedTop (captionHeight);
    takeTop (below, 0.06f * below.getHeight());
    const auto stack = inset (below, 0.06f * g, 0.06f * g);
    const float S = stack.getHeight();
    const float X = 0.065f * S;
    // Three buttons plus two gaps X take 0.86(S - 2X) + 2X, at most S, so the three-button stacks
    // always fit and are centred with slack; the two-button stack uses a wider gap with the same
    // height b.
    const float b = juce::jmax (0.0f, 0.86f * (S - 2.0f * X) / 3.0f);
    L.sourceButtons = stackButtons<3> (sourcePart, stack.getY(), S, b, X, 0.06f * g);
    L.detectButtons = stackButtons<2> (detectPart, stack.getY(), S, b, 0.085f * S, 0.06f * g);
    L.hearButtons = stackButtons<3> (hearPart, stack.getY(), S, b, X, 0.06f * g);

    const float slotWidth = knobRow.getWidth() / 7.0f;

    // bandKnobs holds 7 cells and the row is split into sevenths, so the slots cover the knob row
    // end to end.
    for (size_t i = 0; i < L.bandKnobs.size(); ++i)
    {
        const Rect slot{ knobRow.getX() + (float) i * slotWidth, knobRow.getY(), slotWidth, knobRow.getHeight() };
        const auto cell = inset (slot, 0.1f * g, 0.05f * g);
        L.bandKnobs[i] =
            splitKnobCell (cell, inset (cell, 0.12f * g, 0.08f * g), 0.17f, 0.055f, 0.1f * g, 0.15f * g, s);
    }

    return L;
}
} // namespace GuiLayout
