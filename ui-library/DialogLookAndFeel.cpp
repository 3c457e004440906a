/*
 * Gives the preset dialogs their colours, fonts and drawing. Buttons become rounded plates shaded
 * by press state, and drawAlertBox moves the window's buttons to places worked out from its
 * current size, paints a gradient plate with an outline, and draws the title and message centred
 * in the text area. When the message has characters the message font lacks, wideCoverageLayout
 * lays the text out again in a fallback font and keeps that layout until the message or width
 * changes. A warning window also gets an amber sign left of the text when there is room.
 */
#include "DialogLookAndFeel.h"

#include "FontFallback.h"

#include "FontFallback.h"

DialogLookAndFeel::DialogLookAndFeel()
{
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xFF12161B));
    setColour (juce::AlertWindow::textColourId, juce::Colour (0xDCD2E1EB));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF161C22));
    setColour (juce::TextEditor::textColourId, juce::Colour (0xFFEFF5FF));
    setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xFFFFFFFF));
    setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF384452));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xFF4EFF24));
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF1C232B));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xFF26303A));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xFFEFF5FF));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xFFEFF5FF));
}

void DialogLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Inset by half a pixel so the one-pixel outline is centred on whole pixels and stays inside
    // the button.
    const auto plate =
        juce::Rectangle<float> (0.5f, 0.5f, (float) button.getWidth() - 1.0f, (float) button.getHeight() - 1.0f);
    // Pressed wins over highlighted, so a button held under the mouse shows the pressed shade.
    const auto fill = shouldDrawButtonAsDown          ? juce::Colour (0xFF3B4045)
                      : shouldDrawButtonAsHighlighted ? juce::Colour (0xFF30363B)
                                                      : juce::Colour (0xFF181E24);
    g.setColour (fill);
    g.fillRoundedRectangle (plate, 5.0f);
    g.setColour (juce::Colour (0xFF384452));
    g.drawRoundedRectangle (plate, 5.0f, 1.0f);
}

juce::Font DialogLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Ninety percent of the button's height, capped at 16: a 12-pixel button gets 10.8, a 24-pixel
    // one 16.
    return juce::Font (juce::jmin (0.9f * (float) buttonHeight, 16.0f), juce::Font::bold);
}

juce::Font DialogLookAndFeel::getAlertWindowTitleFont()
{
    return juce::Font (20.0f, juce::Font::bold);
}

juce::Font DialogLookAndFeel::getAlertWindowMessageFont()
{
    return juce::Font (16.0f, juce::Font::plain);
}

juce::Array<juce::Rectangle<int>> DialogLookAndFeel::buttonPlaces (int width, int height, int numButtons)
{
    const auto w = (float) width;
    const auto h = (float) height;
    // Buttons start at 72 % of the height and take 18 %, leaving the last tenth empty: a 400 x 200
    // window puts them at y 144, 36 high.
    const int y = juce::roundToInt (0.72f * h);
    const int buttonHeight = juce::roundToInt (0.18f * h);

    juce::Array<juce::Rectangle<int>> places;

    if (numButtons == 1)
    {
        // One button is 34 % wide and centred: for width 400, x 132 and width 136.
        places.add ({ juce::roundToInt ((w - 0.34f * w) / 2.0f), y, juce::roundToInt (0.34f * w), buttonHeight });
    }
    else if (numButtons > 1)
    {
        // Two or more place only the first two, each 30 % wide with 1.5 % of the width either side
        // of the centre: width 400 gives x 74 and 206, 120 wide, 12 pixels apart. Zero buttons
        // give no places.
        const int buttonWidth = juce::roundToInt (0.3f * w);
        places.add ({ juce::roundToInt (0.5f * w - 0.3f * w - 0.015f * w), y, buttonWidth, buttonHeight });
        places.add ({ juce::roundToInt (0.5f * w + 0.015f * w), y, buttonWidth, buttonHeight });
    }

    return places;
}

const juce::TextLayout& DialogLookAndFeel::wideCoverageLayout (juce::AlertWindow& alert,
                                                               const juce::Rectangle<int>& textArea,
                                                               const juce::TextLayout& textLayout)
{
    // The window lays its title and message out in the message font, which may lack the script of
    // a preset's name; such a message is laid out again, the same way, in a font that has it.
    const auto messageFont = getAlertWindowMessageFont();
    // The window keeps its message to itself, but describes itself as title + ". " + message.
    const auto message = alert.getDescription().substring (alert.getName().length() + 2);
    // Equal fonts mean nothing in the message needs a fallback, or none was found, so the window's
    // own layout is drawn.
    const auto wideFont = FontFallback::fontFor (messageFont, message);

    if (wideFont == messageFont)
        return textLayout;

    // laidOutWidth starts at -1, so the first call always lays out; later calls with the same
    // message and width reuse wideLayout, whose reference stays valid until the next relayout.
    if (message != laidOutMessage || textArea.getWidth() != laidOutWidth)
    {
        juce::AttributedString text;
        text.append (alert.getName(), getAlertWindowTitleFont());
        text.append ("\n\n" + message, wideFont);
        text.setColour (alert.findColour (juce::AlertWindow::textColourId));
        // Without an icon the text is centred; with one it keeps to the left like the window's own
        // layout.
        text.setJustification (alert.getAlertType() == juce::MessageBoxIconType::NoIcon
                                   ? juce::Justification::centredTop
                                   : juce::Justification::topLeft);
        wideLayout.createLayoutWithBalancedLineLengths (text, (float) textArea.getWidth());
        laidOutMessage = message;
        laidOutWidth = textArea.getWidth();
    }

    return wideLayout;
}

void DialogLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                      juce::TextLayout& textLayout)
{
    // The window lays its buttons out in a row under the text; they are moved here so that their
    // place follows the window's size, which is set after the window has laid itself out.
    juce::Array<juce::Button*> buttons;

    // Buttons are gathered in child order, so the first two children that are buttons get the
    // computed places.
    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            buttons.add (button);

    const auto places = buttonPlaces (alert.getWidth(), alert.getHeight(), buttons.size());

    for (int i = 0; i < places.size(); ++i)
        buttons[i]->setBounds (places[i]);

    const auto bounds = alert.getLocalBounds().toFloat();
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xFF131415), 0.0f, juce::Colour (0xFF0E0F10),
                                                       bounds.getHeight()));
    g.fillRoundedRectangle (bounds, 5.0f);
    g.setColour (juce::Colour (0xFFD2E1EB));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 5.0f, 1.0f);

    // The layout's width centres the text block; the second call below returns the cached layout,
    // since message and width have not changed.
    const float layoutWidth = wideCoverageLayout (alert, textArea, textLayout).getWidth();
    const float layoutX = (float) textArea.getX() + ((float) textArea.getWidth() - layoutWidth) * 0.5f;
    // The text starts a tenth of the way down the text area.
    const float top = (float) textArea.getY() + 0.1f * (float) textArea.getHeight();

    // The window leaves room beside the text for its icon; a warning gets a small amber sign there.
    if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
    {
        // The sign is at most 36 pixels and must fit in the gap left of the centred text with an
        // 8-pixel margin; a 30-pixel gap gives 22.
        const float side = juce::jmin (36.0f, layoutX - (float) textArea.getX() - 8.0f);

        // Gaps too small for a readable sign get none.
        if (side > 8.0f)
        {
            const juce::Rectangle<float> sign (layoutX - side - 8.0f, top + 2.0f, side, side);
            juce::Path triangle;
            triangle.addTriangle (sign.getCentreX(), sign.getY(), sign.getRight(), sign.getBottom(), sign.getX(),
                                  sign.getBottom());
            g.setColour (juce::Colour (0xFFE8B64A));
            // The stroke is 7 % of the side, so the sign's weight follows its size.
            g.strokePath (triangle, juce::PathStrokeType (0.07f * side, juce::PathStrokeType::curved,
                                                          juce::PathStrokeType::rounded));
            g.setFont (juce::Font (0.6f * side, juce::Font::bold));
            // The mark is set lower in the triangle, in a bold font 60 % of the side.
            g.drawText ("!", sign.withTrimmedTop (0.3f * side), juce::Justification::centred, false);
        }
    }

    wideCoverageLayout (alert, textArea, textLayout)
        .draw (g, { layoutX, top, layoutWidth, (float) textArea.getBottom() - top });
}
