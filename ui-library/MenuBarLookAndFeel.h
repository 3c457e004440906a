#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws the pop-up menus of the menu bar. Sizes follow the bar's height, so the menus grow with
    the editor; ticked items are told apart by a bold font, except "Make Default", which gets a
    check box because it is a switch rather than a choice.
*/
class MenuBarLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MenuBarLookAndFeel() = default;

    /** Item font 0.28 h, header font 0.32 h (neither below minimumFontHeight), standard item
        height round (0.33 h); no item wider than round (8 h).
    */
    void setSizesFromHeight (float menuBarHeight);

    float getItemFontHeight() const noexcept { return itemFontHeight; }
    float getHeaderFontHeight() const noexcept { return headerFontHeight; }
    int getStandardItemHeight() const noexcept { return standardItemHeight; }

    /** A longer item is cut with an ellipsis, so one long preset name cannot make the menu
        reach across the screen and push its sub-menus to the far side.
    */
    int getMaximumItemWidth() const noexcept { return maximumItemWidth; }

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    static constexpr const char* makeDefaultText = "Make Default";

    /** No menu text is smaller than this. */
    static constexpr float minimumFontHeight = 8.0f;

private:
    float itemFontHeight = 14.0f;
    float headerFontHeight = 13.0f;
    int standardItemHeight = 30;
    int maximumItemWidth = 400;
};
