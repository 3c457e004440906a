#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** JUCE's XML parser expands entities declared in a document's own DTD recursively and without a
    depth limit, so a few bytes of self-referring entity overflow the stack. None of our documents
    (host state, presets, settings) ever carries a document type declaration, so any text that holds
    one is refused before it reaches the parser.
*/
namespace SafeXml
{
bool hasDocumentTypeDeclaration (const juce::String& text);

/** The document element of the text, with empty text elements ignored; nullptr when the text is not
    well-formed XML or holds a document type declaration.
*/
std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

/** The same for a file's content; nullptr when the file cannot be read. */
std::unique_ptr<juce::XmlElement> parse (const juce::File& file);
} // namespace SafeXml
