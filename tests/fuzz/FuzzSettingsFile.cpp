// The settings file: whatever is in it, reading gives one of the five sizes, and a write still works.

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
    return 0;
}
