/*
 * Paints the editor's knobs, buttons, value labels and popup menus in its own style, from code
 * alone with no images. Each look-and-feel asks the owning GUI for its power fade level, so value
 * arcs, button tints and text dim as the power goes off, while the power button follows its own
 * toggle instead. Sizes are fractions of each component's height or knob diameter, so the drawing
 * scales with the display size. The helpers in the anonymous namespace are shared by the knob and
 * button drawing.
 */
#include "CorvaneGUILookAndFeels.h"

#include "GuiFonts.h"
#include "GuiPaint.h"

namespace
{
using GuiPaint::vertical;
using GuiPaint::withAlpha;
using juce::Colour;

/** An RGB colour with its alpha byte set to round(a * 255), clamped. */

void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to, float thickness)
{
    // Strokes an open arc between two angles measured clockwise from 12 o'clock, as addCentredArc
    // takes them, with rounded ends.
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

bool isPowerButton (const juce::Button& b)
{
    // The power button is known by its text alone, ignoring case: any button labelled "POWER" gets
    // the power symbol and its own tint rule.
    return b.getButtonText().equalsIgnoreCase ("POWER");
}

bool isEnabledWithParents (const juce::Component& c)
{
    // JUCE's isEnabled already reports false when any parent component is disabled, so no walk up
    // the parents is needed here.
    return c.isEnabled();
}
} // namespace

//==============================================================================
void CorvaneGUI::RotaryLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float t,
                                                      float a0, float a1, juce::Slider& slider)
{
    // Everything is sized from D, 72% of the smaller side: a 100 by 80 box gives D = 57.6 px,
    // centred and nudged down by 1.5% of the height; a zero-size box draws nothing.
    const float w = (float) width, h = (float) height;
    const float D = 0.72f * juce::jmin (w, h);

    if (D <= 0.0f)
        return;

    const float kx = (float) x + (w - D) / 2.0f;
    const float ky = (float) y + (h - D) / 2.0f + 0.015f * h;
    const float cx = kx + D / 2.0f, cy = ky + D / 2.0f;
    const bool hover = slider.isMouseOverOrDragging();
    const float p = owner.getPowerFadeLevel();

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x6b));
    g.fillEllipse (kx - 0.015f * D, ky + 0.04f * D, 1.03f * D, 1.03f * D);

    g.setGradientFill (juce::ColourGradient (Colour (0xff747e8b), kx, ky, Colour (0xff303843), kx + D, ky + D, false));
    g.fillEllipse (kx, ky, D, D);
    g.setColour (Colour (0xff3b4451));
    g.drawEllipse (kx, ky, D, D, 0.012f * D);
    g.setColour (juce::Colours::white.withAlpha (hover ? 0.18f : 0.095f));
    g.drawEllipse (kx + 0.012f * D, ky + 0.012f * D, 0.976f * D, 0.976f * D, 0.01f * D);

    // The cap is 66% of the knob, inset by 17% on each side, which centres it since (1 - 0.66) / 2
    // = 0.17.
    const float I = 0.66f * D;
    const float capX = kx + 0.17f * D, capY = ky + 0.17f * D;
    g.setGradientFill (
        juce::ColourGradient (Colour (0xff303843), capX, capY, Colour (0xff0c1016), capX + I, capY + I, false));
    g.fillEllipse (capX, capY, I, I);
    const juce::Rectangle<float> highlight (capX + 0.12f * I, capY + 0.06f * I, 0.76f * I, 0.46f * I);
    g.setGradientFill (vertical (juce::Colours::white.withAlpha ((juce::uint8) 0x1f),
                                 juce::Colours::white.withAlpha (0.0f), highlight));
    g.fillEllipse (highlight);

    // Eleven ticks spread evenly from a0 to a1; ticks 0, 2, 5, 8 and 10 start further in and are
    // brighter, so they read as major marks.
    for (int i = 0; i <= 10; ++i)
    {
        const bool major = i == 0 || i == 2 || i == 5 || i == 8 || i == 10;
        const float a = a0 + ((float) i / 10.0f) * (a1 - a0);
        const float rIn = major ? 0.474f * D : 0.5f * D, rOut = 0.535f * D;
        g.setColour (withAlpha (0x838f9e, major ? 0.62f : 0.28f));
        // sin for x and minus cos for y put angle 0 straight up and turn clockwise, matching the
        // slider's rotary angles and the arcs.
        g.drawLine (cx + rIn * std::sin (a), cy - rIn * std::cos (a), cx + rOut * std::sin (a),
                    cy - rOut * std::cos (a), major ? 0.01f * D : 0.007f * D);
    }

    const float arcRadius = 0.395f * D;
    g.setColour (Colour (0xff3d4550));
    strokeArc (g, cx, cy, arcRadius, a0, a1, 0.03f * D);

    // The value's angle: with a0 = -2.4 and a1 = 2.4 radians, t = 0.25 gives -1.2.
    const float av = a0 + t * (a1 - a0);

    // Same cut-off as the band meter's power-off level: the lit value arc vanishes with the power
    // and fades with p until then, while track, ticks and pointer stay.
    if (p > 0.002f)
    {
        // Three strokes on one path: a wide faint glow, the main arc and a thin bright core, all a
        // little stronger on hover.
        g.setColour (withAlpha (0x49bbd3, (hover ? 0.2f : 0.135f) * p));
        strokeArc (g, cx, cy, arcRadius, a0, av, 0.07f * D);
        g.setColour (withAlpha (0x49bbd3, (hover ? 1.0f : 0.94f) * p));
        strokeArc (g, cx, cy, arcRadius, a0, av, 0.06f * D);
        g.setColour (withAlpha (0xa6e0eb, (hover ? 0.68f : 0.48f) * p));
        strokeArc (g, cx, cy, arcRadius, a0, av, 0.02f * D);
    }

    juce::Path pointer;
    const float pw = 0.03f * D;
    // Built pointing up from the centre, 34% of the cap long, then rotated to the value angle and
    // moved to the centre; the shadow reuses that transform shifted slightly.
    pointer.addRoundedRectangle (-pw / 2.0f, -0.34f * I, pw, 0.34f * I, 0.45f * pw);
    const auto placed = juce::AffineTransform::rotation (av).translated (cx, cy);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x52));
    g.fillPath (pointer, placed.translated (0.006f * D, 0.007f * D));
    g.setColour (Colour (0xe6ebf4fa));
    g.fillPath (pointer, placed);

    const float dot = 0.085f * D;
    g.setColour (Colour (0xff0a0d12));
    g.fillEllipse (cx - dot / 2.0f, cy - dot / 2.0f, dot, dot);
}

//==============================================================================
void CorvaneGUI::ButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const Colour&,
                                                          bool highlighted, bool down)
{
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    // c is the height, at least 1, so every size below scales with the button and the rectangle's
    // sides never go negative.
    const float c = juce::jmax (1.0f, h);
    const juce::Rectangle<float> R (0.03f * c, 0.03f * c, juce::jmax (0.0f, w - 0.06f * c),
                                    juce::jmax (0.0f, h - 0.06f * c));
    const float corner = 0.14f * c, L = 0.026f * c;
    const bool on = button.getToggleState();
    // The power button's tint follows its toggle alone; every other button fades with the power:
    // on at p = 0.5 mixes 0.54 * 0.5 + 0.14 = 0.41 of the tint colours, and at p <= 0.02 there is
    // no tint.
    const float t = isPowerButton (button) ? (on ? 1.0f : 0.0f) : owner.getPowerFadeLevel();
    const bool tinted = on && t > 0.02f;

    g.setColour (juce::Colours::black.withAlpha (down ? 0.22f : 0.34f));
    g.fillRoundedRectangle (R.translated (0.0f, 0.055f * c), corner);

    Colour top (0xff414852), bottom (0xff252b32);

    if (tinted)
    {
        const float amount = 0.54f * t + 0.14f;
        top = top.interpolatedWith (Colour (0xff247f96), amount);
        bottom = bottom.interpolatedWith (Colour (0xff155366), amount);
    }

    // Pressed darkens and hover brightens; when both hold, pressed wins.
    if (down)
    {
        top = top.darker (0.13f);
        bottom = bottom.darker (0.18f);
    }
    else if (highlighted)
    {
        top = top.brighter (0.08f);
        bottom = bottom.brighter (0.04f);
    }

    g.setGradientFill (vertical (top, bottom, R));
    g.fillRoundedRectangle (R, corner);

    if (tinted)
        g.setColour (Colour (0xff6fc2cf).withAlpha (0.36f * t + 0.14f));
    else
        g.setColour (Colour (highlighted ? 0x52b4c5d6 : 0x30b4c5d6));

    g.drawRoundedRectangle (R, corner, L);
    g.setColour (juce::Colours::white.withAlpha (highlighted ? 0.1f : 0.055f));
    // The inner ring is inset by 1.5 L with its corner reduced by L, so it follows the outer
    // curve.
    g.drawRoundedRectangle (R.reduced (1.5f * L), juce::jmax (0.0f, corner - L), 0.7f * L);
}

void CorvaneGUI::ButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted,
                                                    bool down)
{
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    const bool on = button.getToggleState();
    const bool enabled = isEnabledWithParents (button);

    // Draws a power symbol instead of the text: an arc with a gap at the top and a vertical stroke
    // through that gap.
    if (isPowerButton (button))
    {
        auto base = Colour (on ? 0xffa9e0ea : 0xff7e8992);

        if (down)
            base = base.darker (0.1f);
        else if (highlighted)
            base = base.brighter (0.1f);

        g.setColour (base.withAlpha (enabled ? (on ? 0.98f : 0.74f) : 0.34f));
        const float r0 = 0.49f * juce::jmin (w, h);
        // The stroke never gets thinner than 1.4 px, however small the button.
        const float T = juce::jmax (0.095f * r0, 1.4f);
        const float r = 0.4f * r0;
        // The arc runs from 0.22π to 1.78π, leaving a gap of 0.44π centred on 12 o'clock, where
        // the stroke below stands.
        strokeArc (g, w / 2.0f, h / 2.0f + 0.045f * r0, r, 0.22f * juce::MathConstants<float>::pi,
                   1.78f * juce::MathConstants<float>::pi, T);
        g.drawLine (w / 2.0f, h / 2.0f - 1.18f * r, w / 2.0f, h / 2.0f - 0.1f * r, T);
        return;
    }

    const float p = owner.getPowerFadeLevel();
    const auto colour = Colour (on && p > 0.05f ? 0xfff1f7ff : 0xffe4edf4);
    // Disabled text has alpha 0.34; otherwise hover or press gives 1, and idle text goes from 0.84
    // at power off to 1 at full power.
    const float alpha = ! enabled ? 0.34f : (highlighted || down ? 1.0f : 0.84f + 0.16f * p);
    g.setColour (colour.withAlpha (alpha));
    // At the smallest display sizes the font stays at the editor's smallest text height.
    g.setFont (GuiFonts::bold (0.295f * h));
    // Text is inset by 7.5% of the height on every side; the box's sides clamp at 0 for tiny
    // buttons.
    const int i = juce::roundToInt (0.075f * h);
    const juce::Rectangle<int> area (i, i, juce::jmax (0, button.getWidth() - 2 * i),
                                     juce::jmax (0, button.getHeight() - 2 * i));
    // One line; a label too wide for a narrow button is narrowed a little rather than cut off.
    g.drawFittedText (button.getButtonText(), area, juce::Justification::centred, 1, GuiFonts::minimumHorizontalScale);
}

//==============================================================================
void CorvaneGUI::ValueLabelLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height,
                                                                  juce::TextEditor&)
{
    // Background and outline use the label's inset and corner radius, so a label opened for typing
    // keeps the same shape.
    const float c = juce::jmax (1.0f, (float) height), e = 0.035f * c;
    g.setColour (Colour (0xff090b0e));
    g.fillRoundedRectangle (e, e, juce::jmax (0.0f, (float) width - 2.0f * e),
                            juce::jmax (0.0f, (float) height - 2.0f * e), 0.18f * c);
}

void CorvaneGUI::ValueLabelLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height,
                                                               juce::TextEditor& editor)
{
    const float c = juce::jmax (1.0f, (float) height), e = 0.035f * c;
    const bool focused = editor.hasKeyboardFocus (true);
    // The outline lights up only while the editor, or a child of it, has keyboard focus.
    g.setColour (Colour (focused ? 0xbe5cb8cd : 0x22dee8f0));
    g.drawRoundedRectangle (e, e, juce::jmax (0.0f, (float) width - 2.0f * e),
                            juce::jmax (0.0f, (float) height - 2.0f * e), 0.18f * c, 0.045f * c);
}

void CorvaneGUI::ValueLabelLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const float w = (float) label.getWidth(), h = (float) label.getHeight();
    const float b = juce::jmax (1.0f, h), e = 0.035f * b;
    const juce::Rectangle<float> r (e, e, juce::jmax (0.0f, w - 2.0f * e), juce::jmax (0.0f, h - 2.0f * e));

    g.setGradientFill (vertical (Colour (0xff1f252d), Colour (0xff101419), r));
    g.fillRoundedRectangle (r, 0.18f * b);
    g.setColour (Colour (0x19dee8f0));
    g.drawRoundedRectangle (r, 0.18f * b, e);

    // While being edited only the box is drawn; the text editor on top shows the text.
    if (label.isBeingEdited())
        return;

    const int x = juce::roundToInt (0.12f * b);
    const int textWidth = label.getWidth() - 2 * x;
    g.setColour (label.findColour (juce::Label::textColourId));
    g.setFont (label.getFont());
    // A text width under 1 becomes 0, so a very narrow label draws nothing instead of fitting into
    // a negative box.
    g.drawFittedText (label.getText(), x, 0, textWidth < 1 ? 0 : textWidth, label.getHeight(),
                      label.getJustificationType(), 1, label.getMinimumHorizontalScale());
}

//==============================================================================
CorvaneGUI::PopupMenuLookAndFeel::PopupMenuLookAndFeel()
{
    // The background colour matches the fill drawPopupMenuBackground paints.
    setColour (juce::PopupMenu::backgroundColourId, Colour (0xff080a0d));
    setColour (juce::PopupMenu::textColourId, Colour (0xffe2eaf1));
    setColour (juce::PopupMenu::headerTextColourId, Colour (0xffaabecd));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Colour (0xff1f4e5b));
    setColour (juce::PopupMenu::highlightedTextColourId, Colour (0xffffffff));
}

void CorvaneGUI::PopupMenuLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // menuScale sets the border inset, corner radius and stroke width, as it sets the font size
    // below.
    const float m = menuScale;
    const juce::Rectangle<float> r (m, m, juce::jmax (0.0f, (float) width - 2.0f * m),
                                    juce::jmax (0.0f, (float) height - 2.0f * m));
    g.setColour (Colour (0xff080a0d));
    g.fillRoundedRectangle (r, 5.0f * m);
    g.setColour (Colour (0x23dce8f0));
    g.drawRoundedRectangle (r, 5.0f * m, m);
}

juce::Font CorvaneGUI::PopupMenuLookAndFeel::getPopupMenuFont()
{
    // Menu text is 14 px times menuScale: 21 px at a scale of 1.5.
    return GuiFonts::regular (14.0f * menuScale);
}
