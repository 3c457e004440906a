#include "FontFallback.h"

const juce::StringArray& FontFallback::wideCoverageFamilies()
{
    static const juce::StringArray families{ "Noto Sans CJK JP",  "Noto Sans CJK SC",    "Noto Sans CJK TC",
                                             "Noto Sans CJK KR",  "Source Han Sans",     "WenQuanYi Micro Hei",
                                             "WenQuanYi Zen Hei", "Droid Sans Fallback", "Noto Sans JP",
                                             "Noto Sans SC" };
    return families;
}

juce::String FontFallback::chooseFamily (const juce::StringArray& installedFamilies)
{
    // The installed spelling: fonts are found by their exact family name.
    for (const auto& family : wideCoverageFamilies())
        if (const auto index = installedFamilies.indexOf (family, true); index >= 0)
            return installedFamilies[index];

    return {};
}

juce::Typeface::Ptr FontFallback::findWideCoverageTypeface (const juce::StringArray& installedFamilies,
                                                            const juce::Array<juce::File>& fontFolders)
{
    if (const auto family = chooseFamily (installedFamilies); family.isNotEmpty())
        return juce::Font (family, 16.0f, juce::Font::plain).getTypefacePtr();

    // JUCE lists only .ttf, .otf, .pfb and .pcf files, while these fonts mostly come as collections
    // (.ttc): those are read from their files, whose first face is the one wanted.
    static const char* const fileNames[] = { "NotoSansCJK-Regular.ttc", "NotoSansCJKjp-Regular.otf",
                                             "SourceHanSans-Regular.ttc", "wqy-microhei.ttc", "wqy-zenhei.ttc" };
    juce::Array<juce::File> files;

    for (const auto& folder : fontFolders)
        if (folder.isDirectory())
            files.addArray (folder.findChildFiles (juce::File::findFiles, true, "*.tt?;*.otf"));

    for (const auto* fileName : fileNames)
    {
        for (const auto& file : files)
        {
            if (file.getFileName() != fileName)
                continue;

            juce::MemoryBlock data;

            if (file.loadFileAsData (data))
                if (auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize()))
                    return typeface;
        }
    }

    return {};
}

namespace
{
/** The typeface, looked up at the first need only (reading a collection file takes a moment and some
    memory), and let go when JUCE shuts down rather than at static destruction, after the leak
    checks.
*/
struct WideCoverageTypeface : private juce::DeletedAtShutdown
{
    WideCoverageTypeface()
    {
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        typeface = FontFallback::findWideCoverageTypeface (
            juce::Font::findAllTypefaceNames(),
            { juce::File ("/usr/share/fonts"), juce::File ("/usr/local/share/fonts"),
              home.getChildFile (".local/share/fonts"), home.getChildFile (".fonts") });
    }

    ~WideCoverageTypeface() override { clearSingletonInstance(); }

    juce::Typeface::Ptr typeface;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (WideCoverageTypeface)
};

JUCE_IMPLEMENT_SINGLETON (WideCoverageTypeface)
} // namespace

juce::Typeface::Ptr FontFallback::installedWideCoverageTypeface()
{
    return WideCoverageTypeface::getInstance()->typeface;
}

bool FontFallback::needsWideCoverage (const juce::String& text)
{
    for (const auto c : text)
    {
        if ((c >= 0x1100 && c <= 0x11ff)       // hangul jamo
            || (c >= 0x2e80 && c <= 0x9fff)    // radicals, CJK punctuation, kana, bopomofo, ideographs
            || (c >= 0xa960 && c <= 0xa97f)    // hangul jamo extended
            || (c >= 0xac00 && c <= 0xd7ff)    // hangul syllables
            || (c >= 0xf900 && c <= 0xfaff)    // compatibility ideographs
            || (c >= 0xfe30 && c <= 0xfe4f)    // compatibility forms
            || (c >= 0xff00 && c <= 0xffef)    // full-width and half-width forms
            || (c >= 0x20000 && c <= 0x3ffff)) // supplementary ideographs
            return true;
    }

    return false;
}

juce::Font FontFallback::fontFor (const juce::Font& font, const juce::String& text)
{
    if (! needsWideCoverage (text))
        return font;

    const auto typeface = installedWideCoverageTypeface();

    if (typeface == nullptr)
        return font;

    // The regular face at the font's height: a face read from a file has no bold beside it.
    return juce::Font (typeface).withHeight (font.getHeight());
}
