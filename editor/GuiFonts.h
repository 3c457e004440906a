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

/** No text of the editor is drawn smaller than this: below it the face's letters run together.
    A text that does not fit its box at this height is narrowed, never made smaller.
*/
inline constexpr float minimumHeight = 8.0f;

/** How far a one-line text may be narrowed to fit its box before it has to be cut. */
inline constexpr float minimumHorizontalScale = 0.75f;

/** The height a text asked for at nominalHeight is drawn at. */
constexpr float legibleHeight (float nominalHeight)
{
    return nominalHeight < minimumHeight ? minimumHeight : nominalHeight;
}

/** A font of the family at legibleHeight (height). */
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

/** The width a one-line text takes in this font when narrowed as far as minimumHorizontalScale. */
float narrowestWidth (const juce::Font& font, const juce::String& text);

/** Whether a one-line text fits a width without being cut. */
inline bool fits (const juce::Font& font, const juce::String& text, float width)
{
    return narrowestWidth (font, text) <= width;
}

/** The family asked for first. */
inline constexpr const char* preferredFamily = "Open Sans";
} // namespace GuiFonts
