#pragma once

#include "ProductInfo.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/** The per-user preferences of the display-size menu, kept in product name + ".settings" in the
    version folder beside the presets. The file is opened on first use and held open.
*/
class SettingsFile
{
public:
    static constexpr const char* autoSaveKey = "guiScaleAutoSaveEnabled";
    static constexpr const char* defaultScaleKey = "defaultGuiScalePreset";

    SettingsFile() = default;
    ~SettingsFile();

    /** Builds the file options from the record; nothing is read or written yet. */
    void initialise (const ProductInfo& info);
    bool isInitialised() const noexcept { return initialised; }

    /** The folder below which the maker, product and version folders live; an invalid File, the
        default, means the user's application-data folder. Takes effect before the file is opened.
    */
    void setBaseFolder (const juce::File& folder) { baseFolder = folder; }

    /** Where the settings live; an invalid File before initialise or when the base is unknown. */
    juce::File getFile() const;

    /** The open settings, or nullptr when not initialised. */
    juce::PropertiesFile* getUserSettings();

    bool isGuiScaleAutoSaveEnabled();
    bool setGuiScaleAutoSaveEnabled (bool enabled);
    /** Switches auto-save on together with the default it starts from, in one write, so the file
        never holds the switch on with a stale default.
    */
    bool enableGuiScaleAutoSave (const juce::String& defaultPreset);

    juce::String getDefaultGuiScalePreset (const juce::String& fallback);
    bool setDefaultGuiScalePreset (const juce::String& value);

    /** "50", "75", "100", "125" or "150" after trimming and lower-casing; anything else is "100". */
    static juce::String normaliseGuiScalePreset (const juce::String& value);

    /** Values JUCE itself decodes from a properties file after reading it, by name. */
    struct JuceValues
    {
        juce::StringArray base64; ///< read with MemoryBlock::fromBase64Encoding
        juce::StringArray xml;    ///< read with PropertiesFile::getXmlValue
    };

    /** True when JUCE's properties file reader can take the document without harm, and so can
        JUCE's readers of the values named.
    */
    static bool isReadableByJuce (const juce::XmlElement& document, const JuceValues& values = {});

    /** Moves a properties file aside, as "<name>.damaged", when it could take JUCE's parser down,
        is not a complete document or fails isReadableByJuce, before any JUCE reader opens it;
        true when it was moved.
    */
    static bool setAsideIfUnreadable (const juce::File& file, const JuceValues& values = {});

private:
    ProductInfo productInfo;
    juce::File baseFolder;
    juce::PropertiesFile::Options options;
    std::unique_ptr<juce::PropertiesFile> userSettings;
    bool initialised = false;

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};
