/*
 * Paints the menu bar's pop-up menus and sizes their rows and text from the bar's height. Sizes
 * take effect for menus drawn after setSizesFromHeight; until it runs, the member defaults apply.
 * drawPopupMenuItem and getPopupMenuFont both read itemFontHeight, and getIdealPopupMenuItemSize
 * reads standardItemHeight and maximumItemWidth, so one call rescales text, rows and width caps
 * together. An item is recognised as "Make Default" by its text alone and drawn with a check box;
 * any other ticked item is drawn in bold.
 */
#include "MenuBarLookAndFeel.h"

#include "FontFallback.h"

// Worked example: a 40 px bar gives item font 11.2, header font 12.8, item height round (13.2) =
// 13 and width cap 320. A 20 px bar gives 5.6 and 6.4, both raised to minimumFontHeight, which is
// 8. The item height and the width cap have no floor.
void MenuBarLookAndFeel::setSizesFromHeight (float menuBarHeight)
{
    // In the smallest windows the menu texts stay at the editor's smallest text height.
    itemFontHeight = juce::jmax (minimumFontHeight, 0.28f * menuBarHeight);
    headerFontHeight = juce::jmax (minimumFontHeight, 0.32f * menuBarHeight);
    standardItemHeight = juce::roundToInt (0.33f * menuBarHeight);
    maximumItemWidth = juce::roundToInt (8.0f * menuBarHeight);
}

// The body is inset one pixel on every side and outlined, with a second outline three pixels in.
// jmax keeps both widths at zero or above for windows narrower than the insets.
void MenuBarLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto w = (float) width;
    const auto h = (float) height;
    const juce::Rectangle<float> body (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f));

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xFF101112), 0.0f, juce::Colour (0xFF0F1011), h));
    g.fillRect (body);
    g.setColour (juce::Colour (0xFF384452));
    g.drawRect (body, 1.0f);
    g.setColour (juce::Colour (0xB44E4F51));
    g.drawRect (juce::Rectangle<float> (3.0f, 3.0f, juce::jmax (0.0f, w - 6.0f), juce::jmax (0.0f, h - 6.0f)), 1.0f);
}

void MenuBarLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                            bool /*isActive*/, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                            const juce::String& text, const juce::String& /*shortcutKeyText*/,
                                            const juce::Drawable* /*icon*/, const juce::Colour* /*textColour*/)
{
    // A separator is a one-pixel line across the row's middle, inset 8 px at each end. A row 16 px
    // wide or narrower draws nothing.
    if (isSeparator)
    {
        const int left = area.getX() + 8;
        const int right = area.getRight() - 8;

        if (right > left)
        {
            g.setColour (juce::Colour (0xFF2A333D));
            g.fillRect (left, area.getCentreY(), right - left, 1);
        }

        return;
    }

    // The highlight and all content use the row inset 4 px at the sides and 1 px at the top and
    // bottom.
    const auto working =
        juce::Rectangle<int> (area.getX() + 4, area.getY() + 1, area.getWidth() - 8, area.getHeight() - 2);

    if (isHighlighted)
    {
        g.setColour (juce::Colour (0x28FFFFFF));
        g.fillRect (working);
    }

    // An item with a sub-menu keeps its text clear of the arrow at its right end.
    auto textArea = working.withTrimmedLeft (12).withTrimmedRight (hasSubMenu ? 20 : 12);
    auto textColour = isHighlighted ? juce::Colours::white : juce::Colour (0xF0E6EEF2);

    // Any item whose text equals makeDefaultText, ignoring case, gets a check box in front of its
    // text, whether or not it is ticked.
    if (text.equalsIgnoreCase (makeDefaultText))
    {
        // The box is 52 % of the row's inner height, at most 18 px. A 30 px row gives 0.52 × 28 =
        // 14.56.
        const float box = juce::jmin (18.0f, 0.52f * (float) (area.getHeight() - 2));
        const juce::Rectangle<float> checkBox ((float) textArea.getX(), (float) textArea.getCentreY() - 0.5f * box, box,
                                               box);

        g.setColour (juce::Colours::white.withAlpha ((isTicked ? 52.0f : 20.0f) / 255.0f));
        g.fillRoundedRectangle (checkBox, 4.0f);
        g.setColour (juce::Colour (isTicked ? 0xDCB4C2D4 : 0x84B4C2D4));
        g.drawRoundedRectangle (checkBox, 4.0f, 1.1f);

        if (isTicked)
        {
            juce::Path tick;
            tick.startNewSubPath (checkBox.getX() + 0.22f * box, checkBox.getY() + 0.5f * box);
            tick.lineTo (checkBox.getX() + 0.43f * box, checkBox.getY() + 0.78f * box);
            tick.lineTo (checkBox.getX() + 0.82f * box, checkBox.getY() + 0.24f * box);
            g.setColour (juce::Colour (0xF0F5FAFF));
            g.strokePath (tick,
                          juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        // The text moves right by 0.9 of the row height to clear the box, which is 27 px for a 30
        // px row. It never moves by more than the text area's width.
        textArea.removeFromLeft (juce::jmin (textArea.getWidth(), juce::roundToInt (0.9f * (float) area.getHeight())));
        textColour = juce::Colour (isTicked ? 0xF0F5FAFF : 0x84B4C2D4);
    }

    g.setColour (textColour);
    // A ticked item is bold. FontFallback::fontFor gets the text along with the font, so the font
    // used can depend on the characters to be drawn.
    g.setFont (
        FontFallback::fontFor (juce::Font (itemFontHeight, isTicked ? juce::Font::bold : juce::Font::plain), text));
    g.drawText (text, textArea, juce::Justification::centredLeft, true);

    // The arrow is a chevron 4.5 px wide and 8 px tall in the current text colour. It sits inside
    // the 20 px that the text area leaves free on the right.
    if (hasSubMenu)
    {
        const float r = (float) working.getRight();
        const float m = (float) working.getCentreY();
        juce::Path arrow;
        arrow.startNewSubPath (r - 17.0f, m - 4.0f);
        arrow.lineTo (r - 12.5f, m);
        arrow.lineTo (r - 17.0f, m + 4.0f);
        g.strokePath (arrow, juce::PathStrokeType (1.4f));
    }
}

void MenuBarLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                     const juce::String& sectionName)
{
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (headerFontHeight, juce::Font::bold));
    // The header shows in upper case, inset 10 px on each side, at headerFontHeight.
    g.drawText (sectionName.toUpperCase(), area.getX() + 10, area.getY(), area.getWidth() - 20, area.getHeight(),
                juce::Justification::centredLeft, true);
}

juce::Font MenuBarLookAndFeel::getPopupMenuFont()
{
    return juce::Font (itemFontHeight, juce::Font::plain);
}

void MenuBarLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                    int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    // The base class's width is kept but capped at maximumItemWidth. Its height is discarded: a
    // separator is 6 px and every other item is standardItemHeight, whatever
    // standardMenuItemHeight was passed in.
    juce::LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth,
                                                     idealHeight);
    idealWidth = juce::jmin (idealWidth, maximumItemWidth);
    idealHeight = isSeparator ? 6 : standardItemHeight;
}
