/*
 * Draws each bar button in one of two modes, chosen by whether a label is set: a plate with a
 * label, or an icon. In label mode the label is cut to fit by fitLabel and drawn in two fonts. In
 * icon mode a drawable takes precedence over the built-in chevron, cog and arrow glyphs.
 * paintButton computes one alpha scale from getAlphaScale and passes it to every paint helper, so
 * a disabled button draws faded and never in its hover or pressed look. labelWidth and
 * getLabelRoom measure with the same fonts and sizes paintTextMode draws with, so the fitted label
 * matches what is drawn.
 */
#include "IconButton.h"

#include "FontFallback.h"

namespace
{
// Colour of labels and built-in glyphs; every use in this file passes it through withScaledAlpha.
const juce::Colour glyphColour (0xFFDCE6F0);

// Multiplies the colour's own alpha by k, so a colour that is already translucent stays
// proportionally so when the button is disabled.
juce::Colour withScaledAlpha (juce::Colour colour, float k)
{
    return colour.withMultipliedAlpha (k);
}
} // namespace

IconButton::IconButton (const juce::String& buttonText)
    : juce::Button (buttonText)
{
}

void IconButton::setLabel (const juce::String& newLabel)
{
    // Skipping an unchanged label saves a repaint, since the menu bar resets its preset label on
    // every refresh.
    if (label == newLabel)
        return;

    label = newLabel;
    repaint();
}

void IconButton::setIconDrawable (std::unique_ptr<juce::Drawable> drawable)
{
    // The previous drawable is destroyed here; with nullptr, paintIconMode falls back to iconKind.
    iconDrawable = std::move (drawable);
    repaint();
}

void IconButton::setIconKind (int kind)
{
    iconKind = kind;
    repaint();
}

// The sizes count only while useExplicitSize is true. The label and drawable paths cap them at the
// space available; the cog and arrow take the smaller of the two as given.
void IconButton::setExplicitIconSize (bool useExplicitSize, float width, float height)
{
    explicitIconSize = useExplicitSize;
    iconWidth = width;
    iconHeight = height;
    repaint();
}

namespace
{
/** A label's name and its menu marker ("  \u25be"), which is empty when there is none. */
std::pair<juce::String, juce::String> splitMarker (const juce::String& text)
{
    const auto marker = juce::String::charToString ((juce::juce_wchar) 0x25be);

    if (! text.endsWith (marker))
        return { text, {} };

    // trimEnd moves the blanks before the marker into the ending, because the ending starts where
    // the trimmed body stops. For example, "Lead", two blanks and the marker split into "Lead" and
    // the two blanks plus the marker. A text that is only the marker gives an empty body.
    const auto body = text.dropLastCharacters (marker.length()).trimEnd();
    return { body, text.substring (body.length()) };
}

/** The name in a font that has its characters (a CJK name needs another font), the marker in the
    button's own font, which the CJK fonts lack.
*/
juce::Font nameFont (const juce::Font& font, const juce::String& name)
{
    return FontFallback::fontFor (font, name);
}

float labelWidth (const juce::String& text, const juce::Font& font)
{
    // Measures the two parts in the fonts paintTextMode draws them with, so a name that needs the
    // fallback font is measured in that font.
    const auto [body, ending] = splitMarker (text);
    return nameFont (font, body).getStringWidthFloat (body) + font.getStringWidthFloat (ending);
}
} // namespace

juce::String IconButton::fitLabel (const juce::String& text, const juce::Font& font, float width)
{
    // A label that already fits is returned unchanged.
    if (labelWidth (text, font) <= width)
        return text;

    // Named parts rather than a structured binding, which a lambda may not capture before C++20.
    const auto parts = splitMarker (text);
    const auto& body = parts.first;
    const auto& ending = parts.second;

    const auto ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);
    // Each candidate keeps the first length characters, drops blanks before the ellipsis and
    // appends the ending, so the marker survives every cut.
    const auto shortened = [&] (int length) { return body.substring (0, length).trimEnd() + ellipsis + ending; };

    // The longest start of the name that fits with the ellipsis and the marker.
    int fitting = 0, tooLong = body.length();

    // Binary search, relying on width growing with length. fitting always holds a length whose
    // candidate fits, or zero, which is never measured; tooLong starts at the full length. For a
    // 10-character name the lengths tried are 5, then 7 or 2, and so on, about four measurements
    // until the bounds are adjacent.
    while (tooLong - fitting > 1)
    {
        const int middle = (fitting + tooLong) / 2;

        if (labelWidth (shortened (middle), font) <= width)
            fitting = middle;
        else
            tooLong = middle;
    }

    // When not one character fits, the result is the marker alone without its blanks, or empty for
    // a label with no marker, even if that is still wider than width.
    return fitting > 0 ? shortened (fitting) : ending.trimStart();
}

juce::Font IconButton::getLabelFont() const
{
    // Bold, at half the plate's height but never under 11 px: a 31 px button gives 15, and a 20 px
    // one gives 11 rather than 9.5.
    return juce::Font (juce::jmax (11.0f, 0.5f * ((float) getHeight() - 1.0f)), juce::Font::bold);
}

/** The width the label may take: the button less a margin of labelMargin on each side, and less
    the drawable and its gap. A label wider than the content area stays centred on it and reaches
    into the margins of the plate.
*/
float IconButton::getLabelRoom() const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const float contentWidth = 0.8f * (w - 1.0f);
    float room = w - 2.0f * labelMargin;

    if (iconDrawable != nullptr)
    {
        // Same icon width as paintTextMode uses, so the room matches the drawing. For w 100 and h
        // 30 with no explicit size, iconW is min(17.4, 14.5) = 14.5, the gap is max(6, 3.96) = 6,
        // and room is 88 - 20.5 = 67.5.
        const float iconW = explicitIconSize ? juce::jmin (iconWidth, contentWidth)
                                             : juce::jmin (0.22f * contentWidth, 0.5f * (h - 1.0f));
        room -= iconW + juce::jmax (6.0f, 0.04f * (w - 1.0f));
    }

    // Clamped so a very narrow button gives zero, and fitLabel then falls back to the marker
    // alone.
    return juce::jmax (0.0f, room);
}

juce::String IconButton::getDisplayedLabel() const
{
    return fitLabel (label, getLabelFont(), getLabelRoom());
}

float IconButton::getAlphaScale() const
{
    const auto* parent = getParentComponent();
    // Only the direct parent is checked, not further ancestors.
    return isEnabled() && (parent == nullptr || parent->isEnabled()) ? 1.0f : 0.35f;
}

void IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float k = getAlphaScale();
    // Only full opacity counts as active, so a disabled button passes false for both states and
    // never shows hover or press.
    const bool active = k == 1.0f;

    // A non-empty label selects text mode even when an icon kind is set; a drawable is then drawn
    // beside the label.
    if (label.isNotEmpty())
        paintTextMode (g, highlighted && active, down && active, k);
    else
        paintIconMode (g, highlighted && active, down && active, k);
}

void IconButton::paintPlate (juce::Graphics& g, bool highlighted, bool down, float k) const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Inset by half a pixel and shrunk by one so the 1 px outline stays inside the bounds; jmax
    // stops a button under 1 px from giving a negative size.
    const juce::Rectangle<float> plate (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f));
    const bool lit = getToggleState();

    // Pressed outranks hovered, which outranks the resting state; the toggle state picks between
    // the two fills in each case.
    const auto fill = down          ? juce::Colour (lit ? 0xFF2F7F92 : 0xFF3B4045)
                      : highlighted ? juce::Colour (lit ? 0xFF2A7487 : 0xFF30363B)
                      : lit         ? juce::Colour (0xFF22606F)
                                    : juce::Colour (0xFF181E24);
    g.setColour (withScaledAlpha (fill, k));
    g.fillRoundedRectangle (plate, 5.0f);
    g.setColour (withScaledAlpha (juce::Colour (lit ? 0xFF4FA3B5 : 0xFF384452), k));
    g.drawRoundedRectangle (plate, 5.0f, 1.0f);
}

void IconButton::paintChevron (juce::Graphics& g, bool highlighted, bool down, float k) const
{
    paintPlate (g, highlighted, down, k);

    const auto bounds = getLocalBounds().toFloat();
    // The glyph box is half as wide as it is tall and centred: on a 20 by 30 button, side is 6.8,
    // so the box is 3.4 by 6.8.
    const float side = 0.34f * juce::jmin (bounds.getWidth(), bounds.getHeight());
    const auto glyph = juce::Rectangle<float> (0.5f * side, side).withCentre (bounds.getCentre());
    const bool left = iconKind == previousIcon;

    juce::Path chevron;
    // For previousIcon the stroke runs from the box's top right to its left middle and on to its
    // bottom right, pointing left; nextIcon swaps the sides.
    chevron.startNewSubPath (left ? glyph.getRight() : glyph.getX(), glyph.getY());
    chevron.lineTo (left ? glyph.getX() : glyph.getRight(), glyph.getCentreY());
    chevron.lineTo (left ? glyph.getRight() : glyph.getX(), glyph.getBottom());

    g.setColour (withScaledAlpha (glyphColour, k));
    g.strokePath (chevron, juce::PathStrokeType (juce::jmax (1.5f, 0.16f * side), juce::PathStrokeType::mitered,
                                                 juce::PathStrokeType::rounded));
}

void IconButton::paintTextMode (juce::Graphics& g, bool highlighted, bool down, float k)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    paintPlate (g, highlighted, down, k);

    // The content area is the middle 80 % of the plate, starting 10 % in.
    const float contentX = 0.5f + 0.1f * (w - 1.0f);
    const float contentWidth = 0.8f * (w - 1.0f);
    const auto font = getLabelFont();
    const auto shown = getDisplayedLabel();
    const float textWidth = labelWidth (shown, font);
    float textX = contentX + (contentWidth - textWidth) * 0.5f;

    if (iconDrawable != nullptr)
    {
        // Same sizes as getLabelRoom: a square of 22 % of the content width or half the height,
        // whichever is smaller, unless an explicit size caps width and height separately.
        auto iconW = juce::jmin (0.22f * contentWidth, 0.5f * (h - 1.0f));
        auto iconH = iconW;

        if (explicitIconSize)
        {
            iconW = juce::jmin (iconWidth, contentWidth);
            iconH = juce::jmin (iconHeight, h);
        }

        const float gap = juce::jmax (6.0f, 0.04f * (w - 1.0f));
        // Icon, gap and label are centred together as one group, and the label starts right after
        // the gap.
        const float groupX = contentX + (contentWidth - (iconW + gap + textWidth)) * 0.5f;
        // In text mode the drawable fades with k, unlike in icon mode.
        iconDrawable->drawWithin (g, { groupX, (h - iconH) * 0.5f, iconW, iconH }, juce::RectanglePlacement::centred,
                                  k);
        textX = groupX + iconW + gap;
    }

    // Body and ending are drawn separately so only the name uses the fallback font; the ending
    // starts at the body's measured width.
    const auto [body, ending] = splitMarker (shown);
    const auto bodyFont = nameFont (font, body);
    const float bodyWidth = bodyFont.getStringWidthFloat (body);
    g.setColour (withScaledAlpha (glyphColour, k));
    g.setFont (bodyFont);
    g.drawText (body, juce::Rectangle<float> (textX, 0.0f, bodyWidth + 1.0f, h), juce::Justification::centredLeft,
                false);
    g.setFont (font);
    g.drawText (ending, juce::Rectangle<float> (textX + bodyWidth, 0.0f, font.getStringWidthFloat (ending) + 1.0f, h),
                juce::Justification::centredLeft, false);
}

void IconButton::paintIconMode (juce::Graphics& g, bool highlighted, bool down, float k)
{
    const auto bounds = getLocalBounds().toFloat();
    // A 3 % inset on each side; the hover plate and every icon size are taken from this inner box.
    const auto inner = bounds.reduced (0.03f * bounds.getWidth(), 0.03f * bounds.getHeight());
    const float iw = inner.getWidth();
    const float ih = inner.getHeight();

    // The hover plate needs setHoverPlate on, an enabled button, and hover or press; pressing
    // makes both its fill and its outline stronger.
    if (hoverPlate && k == 1.0f && (highlighted || down))
    {
        g.setColour (juce::Colours::white.withAlpha ((down ? 60.0f : 40.0f) / 255.0f));
        const auto outline = juce::Colour (0x008296AF).withAlpha ((down ? 120.0f : 82.0f) / 255.0f);

        if (roundHoverPlate)
        {
            // The disc is the inner box shrunk 8 % per side and squared to its shorter side, so a
            // wide button still gets a circle.
            const auto circle = inner.reduced (0.08f * iw, 0.08f * ih);
            const auto side = juce::jmin (circle.getWidth(), circle.getHeight());
            const auto disc = circle.withSizeKeepingCentre (side, side);
            g.fillEllipse (disc);
            g.setColour (outline);
            g.drawEllipse (disc, 0.03f * bounds.getHeight());
        }
        else
        {
            g.fillRoundedRectangle (inner, 0.24f * iw);
            g.setColour (outline);
            g.drawRoundedRectangle (inner.reduced (0.7f), 0.24f * iw, 0.032f * iw);
        }
    }

    if (iconDrawable != nullptr)
    {
        // By default a square of 62 % of the inner box's shorter side.
        auto w = 0.62f * juce::jmin (iw, ih);
        auto h = w;

        if (explicitIconSize)
        {
            w = juce::jmin (iconWidth, iw);
            h = juce::jmin (iconHeight, ih);
        }

        // A drawable carries its own colours and is drawn at full opacity.
        iconDrawable->drawWithin (g, inner.withSizeKeepingCentre (w, h), juce::RectanglePlacement::centred, 1.0f);
        return;
    }

    // The chevron draws its own plate through paintPlate and ignores inner. noIcon and unlisted
    // kinds draw nothing beyond the hover plate.
    if (iconKind == previousIcon || iconKind == nextIcon)
        paintChevron (g, highlighted, down, k);
    else if (iconKind == cogIcon)
        paintCog (g, inner, k);
    else if (iconKind == undoIcon || iconKind == redoIcon)
        paintArrow (g, inner, highlighted, down, k);
}

void IconButton::paintCog (juce::Graphics& g, juce::Rectangle<float> inner, float k) const
{
    const float s = explicitIconSize ? juce::jmin (iconWidth, iconHeight)
                                     : 0.64f * juce::jmin (inner.getWidth(), inner.getHeight());
    const float radius = 0.42f * s;
    const auto centre = inner.getCentre();

    g.setColour (withScaledAlpha (glyphColour, k));
    g.drawEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre), 1.6f);

    const float hub = 0.46f * radius;
    g.fillEllipse (juce::Rectangle<float> (2.0f * hub, 2.0f * hub).withCentre (centre));

    // Eight spokes at 45-degree steps run from 0.76 to 1.12 times the ring's radius, crossing the
    // ring. With s 20, the radius is 8.4, the hub 3.86, and each spoke runs from 6.38 to 9.41.
    for (int spoke = 0; spoke < 8; ++spoke)
    {
        const float angle = juce::MathConstants<float>::pi * 0.25f * (float) spoke;
        const juce::Point<float> direction (std::cos (angle), std::sin (angle));
        g.drawLine ({ centre + direction * (0.76f * radius), centre + direction * (1.12f * radius) }, 1.5f);
    }
}

void IconButton::paintArrow (juce::Graphics& g, juce::Rectangle<float> inner, bool highlighted, bool down,
                             float k) const
{
    // The arrow's plate is a square of 86 % of the shorter side; its hover fill is drawn whatever
    // setHoverPlate says.
    const float q = 0.86f * juce::jmin (inner.getWidth(), inner.getHeight());
    const auto plate = juce::Rectangle<float> (q, q).withCentre (inner.getCentre());
    const auto white = juce::Colours::white.withAlpha ((down ? 60.0f : 40.0f) / 255.0f * k);

    if (highlighted || down)
    {
        g.setColour (white);
        g.fillRoundedRectangle (plate, 0.18f * q);
    }

    // A white outline, then a darker one inset by half its thickness over it, form a two-tone rim;
    // the dark one is stronger while hovered.
    const float outlineThickness = 0.025f * q;
    g.setColour (white);
    g.drawRoundedRectangle (plate, 0.18f * q, outlineThickness);
    g.setColour (juce::Colour (0xFF445260).withAlpha ((highlighted ? 0.78f : 0.54f) * k));
    g.drawRoundedRectangle (plate.reduced (0.5f * outlineThickness), 0.18f * q, outlineThickness);

    g.setColour (juce::Colours::white.withAlpha (0.065f * k));
    g.fillRoundedRectangle ({ plate.getX() + 0.13f * q, plate.getY() + 0.045f * q, 0.74f * q, 0.018f * q }, 0.009f * q);

    const float side = explicitIconSize ? juce::jmin (iconWidth, iconHeight) : 0.57f * q;
    const auto glyph = juce::Rectangle<float> (side, side).withCentre (plate.getCentre());
    const bool mirrored = iconKind == redoIcon;

    // Maps points of a unit square onto the glyph box. Redo mirrors x, so one set of paths serves
    // both arrows, with undo's head on the left.
    const auto at = [&] (float x, float y)
    { return juce::Point<float> (glyph.getX() + (mirrored ? 1.0f - x : x) * side, glyph.getY() + y * side); };

    juce::Path shaft;
    shaft.startNewSubPath (at (0.86f, 0.76f));
    shaft.cubicTo (at (0.88f, 0.54f), at (0.77f, 0.34f), at (0.55f, 0.30f));
    shaft.cubicTo (at (0.48f, 0.29f), at (0.42f, 0.30f), at (0.37f, 0.34f));

    juce::Path head;
    head.startNewSubPath (at (0.36f, 0.15f));
    head.lineTo (at (0.15f, 0.35f));
    head.lineTo (at (0.36f, 0.55f));

    const juce::PathStrokeType stroke (0.095f * side, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const auto shadowOffset = juce::AffineTransform::translation (0.0f, 0.025f * side);

    // The shadow is the same strokes moved down by 2.5 % of the glyph, drawn first so the glyph
    // covers it.
    g.setColour (juce::Colours::black.withAlpha (0.3f * k));
    g.strokePath (shaft, stroke, shadowOffset);
    g.strokePath (head, stroke, shadowOffset);

    g.setColour (withScaledAlpha (glyphColour, k));
    g.strokePath (shaft, stroke);
    g.strokePath (head, stroke);
}
