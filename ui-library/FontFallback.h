#pragma once

#include <juce_graphics/juce_graphics.h>

/** A font for Chinese, Japanese and Korean text. JUCE 7 on Linux draws every character with the
    font asked for; where that font has no glyph for it, as the common Latin fonts have none for
    these scripts, it draws the font's empty box. Text in these scripts therefore needs a font that
    has them, asked for by name.
*/
namespace FontFallback
{
/** Families with Latin letters and the Chinese, Japanese and Korean characters, best first. */
const juce::StringArray& wideCoverageFamilies();

/** The first wide-coverage family among the installed ones; empty when there is none. */
juce::String chooseFamily (const juce::StringArray& installedFamilies);

/** The wide-coverage family among the installed ones if JUCE lists one, else the first of the
    common CJK font files found in the folders; null when there is none.
*/
juce::Typeface::Ptr findWideCoverageTypeface (const juce::StringArray& installedFamilies,
                                              const juce::Array<juce::File>& fontFolders);

/** findWideCoverageTypeface for this system's fonts and font folders, looked up once. */
juce::Typeface::Ptr installedWideCoverageTypeface();

/** True when the text holds a character of those scripts: CJK ideographs, kana, hangul, their
    punctuation and the full-width forms.
*/
bool needsWideCoverage (const juce::String& text);

/** The font itself, or, for text that needs it on a system that has one, the wide-coverage
    typeface at the font's height.
*/
juce::Font fontFor (const juce::Font& font, const juce::String& text);
} // namespace FontFallback
