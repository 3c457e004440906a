/*
 * Builds the editor's fonts from one preferred family, whose style names are looked up once and
 * kept for every later call. make first raises the height to legibleHeight, then picks the style
 * found for the weight. It falls back to the default font, plain or bold, when the family lacks a
 * regular or a bold style. narrowestWidth scales the measured string width by
 * minimumHorizontalScale.
 */
#include "GuiFonts.h"

namespace GuiFonts
{
namespace
{
struct Faces
{
    juce::String family;
    juce::String regularStyle, semiBoldStyle, boldStyle;
    bool available = false;
};

/** Finds the family and the style names it uses for the three weights; some font files spell the
    middle weight "Semibold", others "SemiBold" or "Semi Bold".
*/
Faces findFaces()
{
    Faces faces;
    faces.family = preferredFamily;

    if (! juce::Font::findAllTypefaceNames().contains (faces.family))
        return faces;

    const auto styles = juce::Font::findAllTypefaceStyles (faces.family);
    const auto pick = [&styles] (std::initializer_list<const char*> names) -> juce::String
    {
        for (auto* name : names)
            if (styles.contains (name, true))
                return styles[styles.indexOf (name, true)];

        return {};
    };

    faces.regularStyle = pick ({ "Regular", "Book", "Normal" });
    faces.semiBoldStyle = pick ({ "SemiBold", "Semibold", "Semi Bold", "DemiBold", "Demibold" });
    faces.boldStyle = pick ({ "Bold" });
    // Semi-bold is left optional here; make draws it in bold when it is missing.
    faces.available = faces.regularStyle.isNotEmpty() && faces.boldStyle.isNotEmpty();
    return faces;
}

const Faces& getFaces()
{
    // Built on first use only; a static local's initialisation is thread-safe, and the lists are
    // not read again.
    static const Faces faces = findFaces();
    return faces;
}
} // namespace

juce::Font make (float height, Weight weight)
{
    const auto& faces = getFaces();
    height = legibleHeight (height);

    if (! faces.available)
        return juce::Font (height, weight == Weight::regular ? juce::Font::plain : juce::Font::bold);

    switch (weight)
    {
        case Weight::regular:
            return juce::Font (faces.family, faces.regularStyle, height);
        case Weight::bold:
            return juce::Font (faces.family, faces.boldStyle, height);
        case Weight::semiBold:
            if (faces.semiBoldStyle.isNotEmpty())
                return juce::Font (faces.family, faces.semiBoldStyle, height);
            return juce::Font (faces.family, faces.boldStyle, height);
    }

    return juce::Font (height);
}

float narrowestWidth (const juce::Font& font, const juce::String& text)
{
    // For example, a string measuring 100 px needs at least 75 px when narrowed as far as allowed.
    return minimumHorizontalScale * font.getStringWidthFloat (text);
}
} // namespace GuiFonts
