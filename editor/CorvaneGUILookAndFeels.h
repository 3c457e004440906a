#pragma once

#include "CorvaneGUI.h"

/** Rotary knobs: body, cap, ticks, track, value arc and pointer; the arc fades with the power. */
class CorvaneGUI::RotaryLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit RotaryLookAndFeel (CorvaneGUI& ownerToUse)
        : owner (ownerToUse)
    {
    }

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    CorvaneGUI& owner;
};

/** Push and toggle buttons; "POWER" draws a power symbol instead of its text. */
class CorvaneGUI::ButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit ButtonLookAndFeel (CorvaneGUI& ownerToUse)
        : owner (ownerToUse)
    {
    }

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

private:
    CorvaneGUI& owner;
};

/** The value labels under the knobs and their text editors. */
class CorvaneGUI::ValueLabelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ValueLabelLookAndFeel() = default;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

/** The graph's band menu; its size follows the GUI scale through the menu scale. */
class CorvaneGUI::PopupMenuLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PopupMenuLookAndFeel();

    void setMenuScale (float newScale) noexcept { menuScale = newScale; }
    float getMenuScale() const noexcept { return menuScale; }

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;

private:
    float menuScale = 1.0f;
};
