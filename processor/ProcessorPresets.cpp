// Factory and user presets.
#include "CorvaneAudioProcessor.h"

#include "FactoryPresets.h"

using namespace corvane;

juce::StringArray CorvaneAudioProcessor::getFactoryPresetNames() const
{
    juce::StringArray names;

    for (const auto& preset : getFactoryPresets())
        names.add (preset.name);

    return names;
}

void CorvaneAudioProcessor::addFactoryBand (const BandSettings& settings)
{
    // A negative slot means none is free and the band is skipped, so bands past the free slots are
    // dropped in the order listed.
    const int slot = findFreeBandSlot();

    if (slot < 0)
        return;

    setBandSettings (slot, settings, false);
    // The slot may have held another band, so its meters start again from nothing.
    clearBandMeters (slot);
}

void CorvaneAudioProcessor::loadFactoryPreset (const juce::String& name)
{
    // Held throughout so that no block runs on a half-loaded preset.
    const juce::ScopedLock audioLock (getCallbackLock());

    beginTransaction ("Factory Preset");
    // Raised around the edits below, as in applyStateGliding, and lowered before setCurrentPreset
    // records the preset as unmodified.
    suppressModified.store (true);
    deactivateAllBands();

    // Globals are set to fixed factory values first, since only bands are read from the preset
    // itself.
    const std::pair<const char*, float> globals[]{ { ParamIds::power, FactoryGlobals::power },
                                                   { ParamIds::mix, FactoryGlobals::mix },
                                                   { ParamIds::output, FactoryGlobals::output } };

    for (const auto& [id, value] : globals)
        if (auto* parameter = parameters.getParameter (id))
            setParameterNotifyingHost (*parameter, value, false);

    // An unknown name loads no bands, and the check below then adds the fallback band so the
    // preset never ends with none active.
    if (const auto* preset = findFactoryPreset (name))
        for (const auto& band : preset->bands)
            addFactoryBand (band.toSettings());

    if (getActiveBandCount() == 0)
        addFactoryBand (getFallbackFactoryBand().toSettings());

    suppressModified.store (false);
    // Factory presets are always recorded as non-user and unmodified.
    setCurrentPreset (name, false, false);
    // Runs after every band is set, still under the callback lock, so the next block starts the
    // engines from the new bands.
    resetBandEngines();
    commitTransaction();
}

//==============================================================================
juce::StringArray CorvaneAudioProcessor::getUserPresetNames() const
{
    return presetLibrary.listPresetNames();
}

bool CorvaneAudioProcessor::saveUserPreset (const juce::String& name)
{
    const bool written = presetLibrary.writePresetFile (name, captureState());

    // The library may store the name differently (sanitised, or the case of an existing file): the
    // current name must be one that finds the file again.
    if (written)
        setCurrentPreset (presetLibrary.getStoredName (name), true, false);

    return written;
}

bool CorvaneAudioProcessor::loadUserPreset (const juce::String& name)
{
    juce::ValueTree state;

    // A failed read returns before any transaction opens, so neither the state nor the undo
    // history changes.
    if (! presetLibrary.readPresetFile (name, state))
        return false;

    beginTransaction ("Load User Preset");
    applyState (state, false);
    setCurrentPreset (presetLibrary.getStoredName (name), true, false);
    commitTransaction();
    return true;
}

bool CorvaneAudioProcessor::deleteUserPreset (const juce::String& name)
{
    const bool deleted = presetLibrary.deletePresetFile (name);

    // Only a user preset that is current loses its label; setCurrentPreset turns the empty name
    // into the no-preset label.
    if (deleted && isCurrentUserPreset (name))
        setCurrentPreset ({}, false, false);

    return deleted;
}

bool CorvaneAudioProcessor::renameUserPreset (const juce::String& oldName, const juce::String& newName)
{
    const bool renamed = presetLibrary.renamePresetFile (oldName, newName);

    // Renaming changes no parameter, so unsaved edits stay marked as such.
    if (renamed && isCurrentUserPreset (oldName))
        setCurrentPreset (presetLibrary.getStoredName (newName), true, isPresetModified());

    return renamed;
}

bool CorvaneAudioProcessor::isCurrentUserPreset (const juce::String& name) const
{
    const juce::ScopedLock lock (presetInfoLock);
    // Matched through PresetLibrary::namesReferToSameFile rather than plain equality, since the
    // stored name may differ from the one passed in.
    return currentPresetIsUser && PresetLibrary::namesReferToSameFile (currentPresetName, name);
}
