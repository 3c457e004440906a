#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The maker's emblem: a square vector drawing, fitted into the component and never scaled up.
    Dimming is left to the component's opacity.
*/
class BrandLogoSimple : public juce::Component
{
public:
    BrandLogoSimple();

    /** The emblem's drawing data: SVG text with a 100 x 100 view box. */
    static const char* getSvgText() noexcept;

    bool hasDrawing() const noexcept { return drawable != nullptr; }

    void paint (juce::Graphics&) override;

private:
    std::unique_ptr<juce::Drawable> drawable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrandLogoSimple)
};
