#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The one way outside XML (host state, presets, settings) reaches JUCE's parser.

    JUCE's parser recurses once per nested element and, for entities declared in a document's own
    DTD, once per expansion, without any limit: a few hundred kilobytes of nested tags or a few bytes
    of self-referring entity overflow the stack and take the host down with us. It also accepts text
    cut off inside the document element's start tag as an empty element. None of our documents carries
    a document type declaration or comes anywhere near the depth limit, and all of them close their
    document element, so text that fails any of these checks is refused before it is parsed.
*/
namespace SafeXml
{
/** Deeper than any document of ours can be: our state is three levels deep. */
constexpr int maxElementDepth = 64;

/** Far beyond any preset or settings file of ours (a few kilobytes); a larger file is not read. */
constexpr juce::int64 maxFileBytes = 16 * 1024 * 1024;

bool hasDocumentTypeDeclaration (const juce::String& text);

/** True when the bytes are well-formed UTF-8 (no overlong forms, surrogates, values beyond U+10FFFF
    or sequences cut off at the end). JUCE's string classes assume valid UTF-8 and may read past the
    end of a sequence that claims more bytes than are there.
*/
bool isValidUtf8 (const char* bytes, size_t numBytes) noexcept;

enum class Structure
{
    complete,   ///< the document element is closed, and nothing is nested deeper than the limit
    tooDeep,    ///< elements nest deeper than the limit
    unclosed,   ///< the text ends before the document element (or a tag, comment or section) is closed
    unsupported ///< a processing instruction after the first element (none of our files holds one,
                ///< and JUCE's parser loops for ever on one inside an element followed by text), a
                ///< '<' inside a tag, which well-formed XML never has, or an '&' that starts no
                ///< predefined entity or character reference (JUCE reads such a name on to the next
                ///< ';', markup included)
};

/** Walks the whole markup once, without recursion: on malformed text JUCE's parser may place the
    end of the document element elsewhere, so the rules hold after it too.
*/
Structure scanStructure (const juce::String& text, int maxDepth = maxElementDepth);

/** True when JUCE's parser can be handed the text without risk: no document type declaration and
    no nesting beyond the limit. Whether the text is complete is parse's business.
*/
bool isSafeToParse (const juce::String& text);

/** The same for a file's content, which must also be of a sane size and valid UTF-8 (an optional
    byte order mark aside). A missing file is safe: there is nothing to parse.
*/
bool isSafeToParse (const juce::File& file);

/** The document element of UTF-8 text (up to numBytes or the first zero byte), with empty text
    elements ignored; nullptr when the bytes are not valid UTF-8, the text is not safe to parse, its
    document element is not closed, or it is not well-formed XML (an element naming an attribute
    twice included).
*/
std::unique_ptr<juce::XmlElement> parse (const char* utf8, size_t numBytes);

/** The same for text already in a string. */
std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

/** The same for a file's content; nullptr when the file is missing, larger than maxFileBytes or
    cannot be read.
*/
std::unique_ptr<juce::XmlElement> parse (const juce::File& file);
} // namespace SafeXml
