#include "SafeXml.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace SafeXml
{
namespace
{
class MarkupScanner
{
public:
    MarkupScanner (const char* textToScan, size_t numBytes)
        : text (textToScan)
        , length (numBytes)
    {
    }

    Structure scan (int maxDepth) noexcept
    {
        int depth = 0;
        bool anyElement = false, rootClosed = false;

        // The whole text is read, past the end of the document element too: on malformed text,
        // JUCE's parser can take that element to end somewhere else, so nothing after the first
        // element may hide an instruction, a stray '<' or deeper nesting.
        const auto endOfText = [&] { return rootClosed ? Structure::complete : Structure::unclosed; };

        while (true)
        {
            const auto* open = static_cast<const char*> (std::memchr (text + position, '<', length - position));
            const auto markup = open == nullptr ? length : (size_t) (open - text);

            if (! referencesAreReadInPlace (position, markup))
                return Structure::unsupported;

            if (open == nullptr)
                return endOfText();

            position = markup;

            // Comments and character data never open an element, and may hold anything but their
            // own terminator.
            if (startsWith ("<!--"))
            {
                if (! skipPast ("-->"))
                    return endOfText();
                continue;
            }

            if (startsWith ("<![CDATA["))
            {
                if (! skipPast ("]]>"))
                    return endOfText();
                continue;
            }

            if (startsWith ("<?"))
            {
                if (anyElement)
                    return Structure::unsupported;

                if (! skipPast ("?>"))
                    return Structure::unclosed;
                continue;
            }

            const bool isEndTag = startsWith ("</");
            const bool isDeclaration = startsWith ("<!");
            const auto end = findEndOfTag();

            if (end == strayOpening)
                return Structure::unsupported;

            if (end == notFound)
                return endOfText();

            if (! referencesAreReadInPlace (position, end))
                return Structure::unsupported;

            const bool isEmptyElement = ! isEndTag && text[end - 1] == '/';
            position = end + 1;

            if (isDeclaration)
                continue;

            anyElement = true;

            if (isEndTag)
            {
                // An end tag before any element is not ours to judge; the parser refuses it.
                if (depth > 0 && --depth == 0)
                    rootClosed = true;
            }
            else if (isEmptyElement)
            {
                rootClosed = rootClosed || depth == 0;
            }
            else if (++depth > maxDepth)
            {
                return Structure::tooDeep;
            }
        }
    }

private:
    static constexpr size_t notFound = ~(size_t) 0;
    static constexpr size_t strayOpening = notFound - 1;

    bool startsWith (const char* token) const noexcept
    {
        const auto tokenLength = std::strlen (token);
        return length - position >= tokenLength && std::memcmp (text + position, token, tokenLength) == 0;
    }

    bool skipPast (const char* terminator) noexcept
    {
        const auto terminatorLength = std::strlen (terminator);

        for (size_t i = position + 2; i + terminatorLength <= length; ++i)
        {
            if (std::memcmp (text + i, terminator, terminatorLength) == 0)
            {
                position = i + terminatorLength;
                return true;
            }
        }

        return false;
    }

    /** The '>' that ends the tag at the current position; a '>' inside a quoted attribute value
        does not count. A '<' anywhere inside the tag, quoted or not, is not well-formed XML and
        gives strayOpening: after a malformed attribute JUCE's parser stops reading the tag where
        this scan does not, and a processing instruction hidden in what this scan takes for an
        attribute value would reach the parser as content.
    */
    size_t findEndOfTag() const noexcept
    {
        char quote = 0;

        for (size_t i = position + 1; i < length; ++i)
        {
            const char c = text[i];

            if (c == '<')
                return strayOpening;

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                return i;
            }
        }

        return notFound;
    }

    /** True when every '&' from begin to end starts a reference JUCE's parser reads where it
        stands and that ends before end: one of the five predefined entities (in any case, as JUCE
        compares them) or a character reference. JUCE reads any other name on to the next ';'
        anywhere in the text, markup included, and would then no longer see the markup this scan
        sees (a comment start, say, leaving what this scan skipped as a comment to the parser).
    */
    bool referencesAreReadInPlace (size_t begin, size_t end) const noexcept
    {
        for (auto i = begin; i < end; ++i)
        {
            if (text[i] != '&')
                continue;

            const auto referenceLength = lengthOfReference (i + 1, end);

            if (referenceLength == 0)
                return false;

            i += referenceLength;
        }

        return true;
    }

    /** The length of the reference starting at start, up to its ';', or 0 when there is none
        before end.
    */
    size_t lengthOfReference (size_t start, size_t end) const noexcept
    {
        for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            const auto nameLength = std::strlen (name);

            if (end - start >= nameLength
                && std::equal (
                    name, name + nameLength, text + start,
                    [] (char a, char b)
                    { return a == juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) b); }))
                return nameLength;
        }

        if (start >= end || text[start] != '#')
            return 0;

        // JUCE reads up to eight hex digits or twelve decimal ones.
        const bool hex = start + 1 < end && (text[start + 1] == 'x' || text[start + 1] == 'X');
        const auto firstDigit = start + (hex ? 2 : 1);
        const size_t maxDigits = hex ? 8 : 12;
        auto i = firstDigit;

        while (i < end && i - firstDigit < maxDigits
               && (hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) text[i]) >= 0
                       : (text[i] >= '0' && text[i] <= '9')))
            ++i;

        return i > firstDigit && i < end && text[i] == ';' ? i + 1 - start : 0;
    }

    const char* text;
    size_t length;
    size_t position = 0;
};

/** The file's bytes without a UTF-8 byte order mark; false when the file is missing, too large or
    unreadable.
*/
bool loadFileBytes (const juce::File& file, juce::MemoryBlock& bytes)
{
    if (! file.existsAsFile() || file.getSize() > maxFileBytes || ! file.loadFileAsData (bytes))
        return false;

    if (bytes.getSize() >= 3 && std::memcmp (bytes.getData(), "\xEF\xBB\xBF", 3) == 0)
        bytes.removeSection (0, 3);

    return true;
}

/** The text up to numBytes or the first zero byte, as JUCE reads a string; empty when it is not
    valid UTF-8.
*/
juce::String checkedText (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr || numBytes == 0)
        return {};

    if (const auto* zero = static_cast<const char*> (std::memchr (utf8, 0, numBytes)))
        numBytes = (size_t) (zero - utf8);

    if (! isValidUtf8 (utf8, numBytes))
        return {};

    return juce::String (juce::CharPointer_UTF8 (utf8), juce::CharPointer_UTF8 (utf8 + numBytes));
}

/** True when some element names an attribute twice, as a tree made from it sees the names (a
    "base64:" prefix dropped). JUCE keeps both: readers see the first, a tree's remove takes only
    the first, and a value checked and removed leaves an unchecked one behind it.
*/
bool anyElementRepeatsAnAttribute (const juce::XmlElement& root)
{
    std::vector<const juce::XmlElement*> pending{ &root };
    std::vector<const void*> names;

    while (! pending.empty())
    {
        const auto& element = *pending.back();
        pending.pop_back();

        // Read in one pass: asking for attributes by index walks the list from the start each time.
        juce::NamedValueSet attributes;
        attributes.setFromXmlAttributes (element);
        names.clear();

        for (int i = 0; i < attributes.size(); ++i)
            names.push_back (attributes.getName (i).getCharPointer().getAddress()); // pooled: one address a name

        std::sort (names.begin(), names.end());

        if (std::adjacent_find (names.begin(), names.end()) != names.end())
            return true;

        for (const auto* child : element.getChildIterator())
            pending.push_back (child);
    }

    return false;
}
} // namespace

bool hasDocumentTypeDeclaration (const juce::String& text)
{
    return text.containsIgnoreCase ("<!DOCTYPE");
}

bool isValidUtf8 (const char* bytes, size_t numBytes) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (bytes);
    const auto* end = p + numBytes;

    while (p < end)
    {
        const unsigned int lead = *p++;

        if (lead < 0x80)
            continue;

        int extra;
        unsigned int codePoint, minimum;

        if ((lead & 0xe0) == 0xc0)
        {
            extra = 1;
            codePoint = lead & 0x1f;
            minimum = 0x80;
        }
        else if ((lead & 0xf0) == 0xe0)
        {
            extra = 2;
            codePoint = lead & 0x0f;
            minimum = 0x800;
        }
        else if ((lead & 0xf8) == 0xf0)
        {
            extra = 3;
            codePoint = lead & 0x07;
            minimum = 0x10000;
        }
        else
        {
            return false;
        }

        if (end - p < extra)
            return false;

        for (int i = 0; i < extra; ++i, ++p)
        {
            if ((*p & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (*p & 0x3fu);
        }

        if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
    }

    return true;
}

Structure scanStructure (const juce::String& text, int maxDepth)
{
    // Every character that matters to the structure is ASCII, so the UTF-8 bytes serve as they are.
    const auto* utf8 = text.toRawUTF8();
    return MarkupScanner (utf8, std::strlen (utf8)).scan (maxDepth);
}

bool isSafeToParse (const juce::String& text)
{
    const auto structure = scanStructure (text);
    return ! hasDocumentTypeDeclaration (text) && structure != Structure::tooDeep
           && structure != Structure::unsupported;
}

bool isSafeToParse (const juce::File& file)
{
    if (! file.exists())
        return true;

    juce::MemoryBlock bytes;

    if (! loadFileBytes (file, bytes))
        return false;

    const auto text = checkedText (static_cast<const char*> (bytes.getData()), bytes.getSize());
    return (text.isNotEmpty() || bytes.isEmpty()) && isSafeToParse (text);
}

std::unique_ptr<juce::XmlElement> parse (const char* utf8, size_t numBytes)
{
    const auto text = checkedText (utf8, numBytes);

    if (text.isEmpty() || hasDocumentTypeDeclaration (text) || scanStructure (text) != Structure::complete)
        return {};

    juce::XmlDocument document (text);
    document.setEmptyTextElementsIgnored (true);
    auto element = document.getDocumentElement();

    if (element != nullptr && anyElementRepeatsAnAttribute (*element))
        return {};

    return element;
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    return parse (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::unique_ptr<juce::XmlElement> parse (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! loadFileBytes (file, bytes))
        return {};

    return parse (static_cast<const char*> (bytes.getData()), bytes.getSize());
}
} // namespace SafeXml
