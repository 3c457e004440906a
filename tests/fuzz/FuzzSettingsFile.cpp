// The settings file: whatever is in it, reading gives one of the five sizes, and a write still works.
// The same bytes as the stand-alone app's settings file: once checked, JUCE's own reading of it
// and of the values it decodes holds.

#include "FuzzSupport.h"
#include "ProductInfo.h"
#include "SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::initialiseJuceOnce();

    SettingsFile settings;
    settings.setBaseFolder (fuzz::scratchFolder());
    settings.initialise (ProductInfo{});
    const auto file = settings.getFile();

    if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (data, size))
        fuzz::fail ("could not write the settings file");

    const auto preset = settings.getDefaultGuiScalePreset ("100");

    if (! juce::StringArray{ "50", "75", "100", "125", "150" }.contains (preset))
        fuzz::fail ("a size that is not on the menu");

    settings.isGuiScaleAutoSaveEnabled();
    settings.setDefaultGuiScalePreset ("125");

    const auto standaloneFile = file.getSiblingFile ("Standalone.settings");

    if (! standaloneFile.replaceWithData (data, size))
        fuzz::fail ("could not write the stand-alone settings file");

    if (! SettingsFile::setAsideIfUnreadable (standaloneFile, { { "filterState" }, { "audioSetup" } }))
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile standaloneSettings (standaloneFile, options);
        juce::MemoryBlock state;
        state.fromBase64Encoding (standaloneSettings.getValue ("filterState"));
        standaloneSettings.getXmlValue ("audioSetup");
    }

    standaloneFile.withFileExtension ("settings.damaged").deleteFile();
    return 0;
}
