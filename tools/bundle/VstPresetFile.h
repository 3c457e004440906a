#pragma once

#include <juce_core/juce_core.h>

namespace corvane::bundle
{
/** The class ID JUCE's VST3 wrapper gives the plug-in's audio component, as the 32 hexadecimal
    digits a .vstpreset file names it by.
*/
juce::String vst3ComponentClassId (juce::uint32 manufacturerCode, juce::uint32 pluginCode);

/** A .vstpreset file (the VST3 SDK's preset format: header, data, chunk list) holding the
    component state; hosts hand that to the component's setState and then to the controller.
*/
juce::MemoryBlock makeVstPresetFile (const juce::String& classId, const juce::MemoryBlock& componentState);
} // namespace corvane::bundle
