#include "SafeXml.h"

namespace SafeXml
{
bool hasDocumentTypeDeclaration (const juce::String& text) { return text.containsIgnoreCase ("<!DOCTYPE"); }

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    if (text.isEmpty() || hasDocumentTypeDeclaration (text))
        return {};

    juce::XmlDocument document (text);
    document.setEmptyTextElementsIgnored (true);
    return document.getDocumentElement();
}

std::unique_ptr<juce::XmlElement> parse (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    return parse (file.loadFileAsString());
}
} // namespace SafeXml
