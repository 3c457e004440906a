#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The button of the menu bar: a text label on a rounded plate, or, with no label, an icon (a
    drawable or one of the built-in glyphs) with an optional plate while hovered. A label button
    whose toggle state is on is lit, as the live half of a switch.
*/
class IconButton : public juce::Button // a Button is already a SettableTooltipClient
{
public:
    enum IconKind
    {
        noIcon = 0,
        cogIcon = 1,
        undoIcon = 4,
        redoIcon = 5,
        previousIcon = 6, // a chevron pointing left on a label's plate
        nextIcon = 7
    };

    explicit IconButton (const juce::String& buttonText);

    void setLabel (const juce::String& newLabel);
    const juce::String& getLabel() const noexcept { return label; }

    /** Pixels kept free between a label and the plate's edges. */
    static constexpr float labelMargin = 6.0f;

    /** The label as the button draws it at its present size (see fitLabel). */
    juce::String getDisplayedLabel() const;

    /** A label cut at the end with an ellipsis where it is wider than width in this font. A
        drop-down marker at its end ("\u25be" and the blanks before it) is kept, so a long name
        still shows its start and the marker.
    */
    static juce::String fitLabel (const juce::String& label, const juce::Font& font, float width);

    /** Takes ownership; nullptr returns to the built-in glyph. */
    void setIconDrawable (std::unique_ptr<juce::Drawable> drawable);
    const juce::Drawable* getIconDrawable() const noexcept { return iconDrawable.get(); }

    void setIconKind (int kind);
    int getIconKind() const noexcept { return iconKind; }

    void setExplicitIconSize (bool useExplicitSize, float width = 0.0f, float height = 0.0f);
    void setHoverPlate (bool shouldDraw) { hoverPlate = shouldDraw; }
    void setRoundHoverPlate (bool shouldBeRound) { roundHoverPlate = shouldBeRound; }

    /** 1 while the button and its parent are enabled, 0.35 otherwise: every alpha is scaled by it. */
    float getAlphaScale() const;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void paintTextMode (juce::Graphics& g, bool highlighted, bool down, float k);
    juce::Font getLabelFont() const;
    float getLabelRoom() const;
    void paintIconMode (juce::Graphics& g, bool highlighted, bool down, float k);
    void paintCog (juce::Graphics& g, juce::Rectangle<float> inner, float k) const;
    void paintArrow (juce::Graphics& g, juce::Rectangle<float> inner, bool highlighted, bool down, float k) const;
    void paintPlate (juce::Graphics& g, bool highlighted, bool down, float k) const;
    void paintChevron (juce::Graphics& g, bool highlighted, bool down, float k) const;

    juce::String label;
    std::unique_ptr<juce::Drawable> iconDrawable;
    int iconKind = noIcon;
    bool explicitIconSize = false;
    float iconWidth = 0.0f, iconHeight = 0.0f;
    bool hoverPlate = true;
    bool roundHoverPlate = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};
