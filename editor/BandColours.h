#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>

/** One colour per band slot, shared by the graph, the control panel and the band meter. */
namespace BandColours
{
/** The colour of slot 0..9; other indices take the nearest slot's colour. */
inline juce::Colour forSlot (int slot)
{
    static const std::array<juce::Colour, 10> colours{ juce::Colour (0xFF60BAFF), juce::Colour (0xFF58DDC5),
                                                       juce::Colour (0xFFFFB759), juce::Colour (0xFF54CEDC),
                                                       juce::Colour (0xFFFF7EA0), juce::Colour (0xFF4ACAE8),
                                                       juce::Colour (0xFFA0DC69), juce::Colour (0xFFFF9660),
                                                       juce::Colour (0xFF54E2D6), juce::Colour (0xFF62C4EB) };
    return colours[(size_t) std::clamp (slot, 0, 9)];
}
} // namespace BandColours
