#pragma once

#include <juce_graphics/juce_graphics.h>

/** Colours of the small texts of the graph and the band meter, with the lightest background each
    one sits on, so that their contrast can be checked in one place.
*/
namespace TextColours
{
// Backgrounds: the band meter's panel at its top, the graph's section panel at its top.
inline constexpr juce::uint32 meterPanel = 0xFF1F262F;
inline constexpr juce::uint32 graphSection = 0xFF2B333E;

inline constexpr juce::uint32 meterRatio = 0xB8C0D3E1;
inline constexpr juce::uint32 meterTickLabel = 0xC0AAC0D1;
inline constexpr juce::uint32 meterUnit = 0xC8A4BACC;
inline constexpr juce::uint32 meterCaption = 0xB8BED4E5;
inline constexpr juce::uint32 meterIdleReadout = 0xB8B8D1DA;

/** "SELECT A BAND" is an RGB: its alpha follows the power switch, this much at full power. */
inline constexpr juce::uint32 meterPromptRgb = 0xB1CAD3;
inline constexpr float meterPromptAlpha = 0.66f;

inline constexpr juce::uint32 graphAxisLabel = 0xB4B4CFD9;

/** The hint line is an RGB whose alpha follows the power switch, from off to on. */
inline constexpr juce::uint32 graphHintRgb = 0xB7C9DC;
inline constexpr float graphHintAlphaOff = 0.15f;
inline constexpr float graphHintAlphaOn = 0.72f;
} // namespace TextColours
