#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's fonts: one sans-serif family in three weights. The family is asked for by name and
    the default sans-serif stands in where it is not installed.
*/
namespace GuiFonts
{
enum class Weight
{
    regular,
    semiBold,
    bold
};

juce::Font make (float height, Weight weight);

inline juce::Font regular (float height)
{
    return make (height, Weight::regular);
}
inline juce::Font semiBold (float height)
{
    return make (height, Weight::semiBold);
}
inline juce::Font bold (float height)
{
    return make (height, Weight::bold);
}

/** The family asked for first. */
inline constexpr const char* preferredFamily = "Open Sans";
} // namespace GuiFonts
