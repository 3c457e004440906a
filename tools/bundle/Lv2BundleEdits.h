#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Edits of the turtle files JUCE's LV2 helper writes into the bundle, for what its wrapper cannot
    declare: the sidechain ports, the plug-in's class and maker, the kinds of its parameters and the
    plain values of choice scale points, the UI's features, and presets other than the processor's
    programs. Each edit looks for the text the helper
    writes and fails, naming what it missed, when that text is not there, so that a JUCE update that
    changes the files stops the build instead of quietly shipping an undeclared bundle.
*/
namespace corvane::bundle
{
/** Adds lv2:isSideChain to the audio input ports with these symbols; each must be in the group. */
juce::Result markSidechainPorts (juce::String& dspTtl, const juce::StringArray& portSymbols,
                                 const juce::String& groupSymbol);

/** Files the plug-in as an lv2:CompressorPlugin (and a doap:Project, which its maker and release
    describe) and drops the maker's empty homepage and mailbox, which turtle reads as the address of
    dsp.ttl itself.
*/
juce::Result declareCompressorClassAndMaker (juce::String& dspTtl);

/** Sets the rdf:value of a parameter's scale points, in order, to the values the parameter takes
    (the helper writes normalised values while the parameter's range is the plain one).
*/
juce::Result setScalePointValues (juce::String& dspTtl, const juce::String& parameterId,
                                  const std::vector<float>& values);

/** Declares each switch parameter's range as atom:Bool and each list parameter's as atom:Int in place
    of the port properties the helper gives them, which only ports may have.
*/
juce::Result declareParameterKinds (juce::String& dspTtl);

/** Lists ui:noUserResize nowhere (it is a feature, and the editor can be resized) and opts:interface
    only as extension data, not as a feature.
*/
juce::Result tidyUiDeclaration (juce::String& uiTtl);

struct Lv2Preset
{
    juce::String name;
    juce::String stateString; // the value the plug-in's LV2 state interface stores for its state
};

juce::String presetUri (const juce::String& pluginUri, const juce::String& presetName);

/** Replaces the presets the helper declares for the processor's programs with the given presets,
    described in presetsFileName.
*/
juce::Result replaceProgramPresets (juce::String& manifestTtl, const juce::String& pluginUri, int numPrograms,
                                    const std::vector<Lv2Preset>& presets, const juce::String& presetsFileName);

/** The presets file: one pset:Preset per preset, carrying its state under stateKeyUri. */
juce::String writePresetsTtl (const juce::String& pluginUri, const juce::String& stateKeyUri,
                              const std::vector<Lv2Preset>& presets);
} // namespace corvane::bundle
