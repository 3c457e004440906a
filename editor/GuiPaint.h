#pragma once

#include <juce_graphics/juce_graphics.h>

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
} // namespace GuiPaint
