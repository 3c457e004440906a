#include "SettingsFile.h"

#include "PresetLibrary.h"
#include "SafeNumbers.h"
#include "SafeXml.h"

#include <vector>

namespace
{
/** True when some element in the tree has an element after text among its children. */
bool hasMixedContent (const juce::XmlElement& root)
{
    std::vector<const juce::XmlElement*> pending{ &root };

    while (! pending.empty())
    {
        const auto& element = *pending.back();
        pending.pop_back();
        bool textSeen = false;

        for (const auto* child : element.getChildIterator())
        {
            if (child->isTextElement())
            {
                textSeen = true;
                continue;
            }

            if (textSeen)
                return true;

            pending.push_back (child);
        }
    }

    return false;
}
} // namespace

bool SettingsFile::isReadableByJuce (const juce::XmlElement& document, const JuceValues& values)
{
    for (const auto* value : document.getChildIterator())
    {
        const auto* first = value->getFirstChildElement();

        // JUCE's reader writes an element value back to text. After text inside it, the next
        // element's line breaks are written from a null string: a crash when that element holds
        // elements of its own. Such mixed content is refused whole.
        if (first != nullptr && ! first->isTextElement() && hasMixedContent (*first))
            return false;

        const auto name = value->getStringAttribute ("name");
        const auto text = value->getStringAttribute ("val");

        if (values.base64.contains (name) && ! SafeNumbers::juceBase64SizeFits (text))
            return false;

        // A value kept as text is handed to JUCE's parser as it is; one kept as an element was
        // parsed with the document and is written back as JUCE writes it.
        if (values.xml.contains (name) && (first == nullptr || first->isTextElement())
            && ! SafeXml::isSafeToParse (text))
            return false;
    }

    return true;
}

bool SettingsFile::setAsideIfUnreadable (const juce::File& file, const JuceValues& values)
{
    if (! file.existsAsFile())
        return false;

    const auto document = SafeXml::isSafeToParse (file) ? SafeXml::parse (file) : nullptr;

    if (document != nullptr && isReadableByJuce (*document, values))
        return false;

    return file.moveFileTo (file.withFileExtension (file.getFileExtension().substring (1) + ".damaged"));
}

SettingsFile::~SettingsFile() = default;

void SettingsFile::initialise (const ProductInfo& info)
{
    productInfo = info;

    options = {};
    options.applicationName = info.productName;
    options.filenameSuffix = ".settings";
    options.folderName = info.makerFolderName + "/" + info.productName + "/" + info.getVersionFolderName();
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;

    userSettings.reset();
    initialised = true;
}

juce::File SettingsFile::getFile() const
{
    if (! initialised)
        return {};

    // Built from the same version folder as the presets: on Linux JUCE's own default location for
    // these options would be directly below the home folder instead.
    const auto versionFolder = PresetLibrary::getVersionFolder (productInfo, baseFolder);
    return versionFolder == juce::File()
               ? juce::File()
               : versionFolder.getChildFile (productInfo.productName + options.filenameSuffix);
}

juce::PropertiesFile* SettingsFile::getUserSettings()
{
    if (! initialised)
        return nullptr;

    if (userSettings == nullptr)
    {
        const auto file = getFile();

        // A file that could take the parser down (a document type declaration, absurd nesting or
        // size, bytes that are not UTF-8) never reaches it: it reads as empty, and is left untouched
        // on disk. A damaged one (cut short, not a complete document: JUCE's parser can loop for
        // ever on such text; or one JUCE's reader mishandles) is moved aside, so the next save
        // writes a whole file again.
        const bool unsafe = ! SafeXml::isSafeToParse (file);

        if (! unsafe)
            setAsideIfUnreadable (file);

        userSettings = std::make_unique<juce::PropertiesFile> (unsafe ? juce::File() : file, options);
    }

    return userSettings.get();
}

bool SettingsFile::isGuiScaleAutoSaveEnabled()
{
    auto* settings = getUserSettings();
    return settings != nullptr && SafeNumbers::toBool (settings->getValue (autoSaveKey), false);
}

bool SettingsFile::setGuiScaleAutoSaveEnabled (bool enabled)
{
    auto* settings = getUserSettings();

    if (settings == nullptr)
        return false;

    settings->setValue (autoSaveKey, enabled);
    settings->saveIfNeeded();
    return true;
}

bool SettingsFile::enableGuiScaleAutoSave (const juce::String& defaultPreset)
{
    auto* settings = getUserSettings();

    if (settings == nullptr)
        return false;

    settings->setValue (defaultScaleKey, normaliseGuiScalePreset (defaultPreset));
    settings->setValue (autoSaveKey, true);
    settings->saveIfNeeded();
    return true;
}

juce::String SettingsFile::getDefaultGuiScalePreset (const juce::String& fallback)
{
    const auto normalisedFallback = normaliseGuiScalePreset (fallback);
    auto* settings = getUserSettings();

    if (settings == nullptr)
        return normalisedFallback;

    return normaliseGuiScalePreset (settings->getValue (defaultScaleKey, normalisedFallback));
}

bool SettingsFile::setDefaultGuiScalePreset (const juce::String& value)
{
    auto* settings = getUserSettings();

    if (settings == nullptr)
        return false;

    settings->setValue (defaultScaleKey, normaliseGuiScalePreset (value));
    settings->saveIfNeeded();
    return true;
}

juce::String SettingsFile::normaliseGuiScalePreset (const juce::String& value)
{
    const auto text = value.trim().toLowerCase();

    for (const auto* accepted : { "50", "75", "100", "125", "150" })
        if (text == accepted)
            return text;

    return "100";
}
