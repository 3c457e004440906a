#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws the preset dialogs: dark plates, and the two main buttons placed side by side in the
    lower part of the window whatever size the window takes.
*/
class DialogLookAndFeel : public juce::LookAndFeel_V4
{
public:
    DialogLookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;

    /** Where the buttons of a window of that size go: two or more place the first two, one is
        centred; further buttons keep the places the window gave them.
    */
    static juce::Array<juce::Rectangle<int>> buttonPlaces (int width, int height, int numButtons);

private:
    const juce::TextLayout& wideCoverageLayout (juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                                                const juce::TextLayout& textLayout);

    juce::TextLayout wideLayout;
    juce::String laidOutMessage;
    int laidOutWidth = -1;
};
