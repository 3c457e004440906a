#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

/** Small drawing helpers shared by the GUI's painters. */
namespace GuiPaint
{
/** The RGB of rgb with the alpha byte round(a * 255), clamped to 0..255. */
inline juce::Colour withAlpha (juce::uint32 rgb, float a)
{
    return juce::Colour ((juce::uint8) ((rgb >> 16) & 0xff), (juce::uint8) ((rgb >> 8) & 0xff),
                         (juce::uint8) (rgb & 0xff),
                         (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (a * 255.0f)));
}

/** From top at the top centre of r to bottom at its bottom centre. */
inline juce::ColourGradient vertical (juce::Colour top, juce::Colour bottom, juce::Rectangle<float> r)
{
    return juce::ColourGradient (top, r.getCentreX(), r.getY(), bottom, r.getCentreX(), r.getBottom(), false);
}
/** The WCAG contrast ratio, 1 to 21, of a text colour drawn over an opaque background; a text with
    alpha is first blended into the background, as it is on screen.
*/
inline float contrastRatio (juce::Colour text, juce::Colour background)
{
    const auto linear = [] (juce::uint8 channel)
    {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
    };
    const auto luminance = [&linear] (juce::Colour c)
    { return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue()); };

    const auto opaqueBackground = background.withAlpha (1.0f);
    const double a = luminance (opaqueBackground.overlaidWith (text));
    const double b = luminance (opaqueBackground);
    return (float) ((std::max (a, b) + 0.05) / (std::min (a, b) + 0.05));
}
} // namespace GuiPaint
