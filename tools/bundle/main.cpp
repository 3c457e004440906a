// corvane-bundle-tool: build step that finishes the plug-in bundles from the processor itself.
//   --lv2-bundle DIR    completes DIR/dsp.ttl, DIR/ui.ttl and DIR/manifest.ttl as JUCE's LV2 helper wrote them
//                       and writes DIR/presets.ttl with the factory presets
//   --vst3-presets DIR  writes one .vstpreset file per factory preset into DIR
#include "CorvaneAudioProcessor.h"
#include "Lv2BundleEdits.h"
#include "VstPresetFile.h"

#include <juce_events/juce_events.h>

#include <cstdio>

using namespace corvane::bundle;

namespace
{
constexpr const char* presetsFileName = "presets.ttl";

/** Each factory preset as the plug-in's state after choosing it in a fresh instance, for the live
    slot only: choosing the file in a host loads it as choosing it in the menu would.
*/
std::vector<std::pair<juce::String, juce::MemoryBlock>> factoryPresetStates()
{
    std::vector<std::pair<juce::String, juce::MemoryBlock>> states;
    const auto names = CorvaneAudioProcessor().getFactoryPresetNames();

    for (const auto& name : names)
    {
        CorvaneAudioProcessor processor;
        processor.loadFactoryPreset (name);
        juce::MemoryBlock state;
        processor.getPresetStateInformation (state);
        states.emplace_back (name, std::move (state));
    }

    return states;
}

juce::Result editFile (const juce::File& file, const std::function<juce::Result (juce::String&)>& edit)
{
    if (! file.existsAsFile())
        return juce::Result::fail (file.getFullPathName() + " does not exist");

    auto text = file.loadFileAsString();
    const auto result = edit (text);

    if (result.failed())
        return juce::Result::fail (file.getFullPathName() + ": " + result.getErrorMessage());

    if (! file.replaceWithText (text, false, false, "\n"))
        return juce::Result::fail (file.getFullPathName() + " cannot be written");

    return juce::Result::ok();
}

juce::Result completeDspTtl (juce::String& ttl)
{
    CorvaneAudioProcessor processor;

    // JUCE numbers audio inputs across buses (audio_in_1 ...) and names bus n's group input_group_n.
    constexpr int sidechainBus = 1;
    int firstChannel = 0;

    for (int bus = 0; bus < sidechainBus; ++bus)
        firstChannel += processor.getChannelCountOfBus (true, bus);

    juce::StringArray sidechainSymbols;

    for (int channel = 0; channel < processor.getChannelCountOfBus (true, sidechainBus); ++channel)
        sidechainSymbols.add ("audio_in_" + juce::String (firstChannel + channel + 1));

    auto result = markSidechainPorts (ttl, sidechainSymbols, "input_group_" + juce::String (sidechainBus + 1));

    if (result.wasOk())
        result = declareCompressorClassAndMaker (ttl);

    if (result.wasOk())
        result = declareParameterKinds (ttl);

    // The helper writes scale points for parameters with fewer than 1000 steps.
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto steps = parameter->getNumSteps();

        if (result.failed() || ranged == nullptr || ! ranged->isDiscrete() || steps < 2 || steps >= 1000)
            continue;

        std::vector<float> values;

        for (int i = 0; i < steps; ++i)
            values.push_back (ranged->convertFrom0to1 ((float) i / (float) (steps - 1)));

        result = setScalePointValues (ttl, ranged->getParameterID(), values);
    }

    return result;
}

juce::Result completeLv2Bundle (const juce::File& bundle)
{
    const juce::String pluginUri (JucePlugin_LV2URI);
    std::vector<Lv2Preset> presets;

    for (const auto& [name, state] : factoryPresetStates())
        presets.push_back ({ name, state.toBase64Encoding() }); // as the LV2 wrapper's state interface stores it

    auto result = editFile (bundle.getChildFile ("dsp.ttl"), completeDspTtl);

    if (result.wasOk())
        result = editFile (bundle.getChildFile ("ui.ttl"), tidyUiDeclaration);

    if (result.wasOk())
        result = editFile (bundle.getChildFile ("manifest.ttl"),
                           [&] (juce::String& ttl)
                           {
                               const auto programs = CorvaneAudioProcessor().getNumPrograms();
                               return replaceProgramPresets (ttl, pluginUri, programs, presets, presetsFileName);
                           });

    if (result.wasOk()
        && ! bundle.getChildFile (presetsFileName)
                 .replaceWithText (writePresetsTtl (pluginUri, pluginUri + ":StateString", presets), false, false,
                                   "\n"))
        result = juce::Result::fail (bundle.getChildFile (presetsFileName).getFullPathName() + " cannot be written");

    return result;
}

juce::Result writeVst3Presets (const juce::File& folder)
{
    if (! folder.createDirectory())
        return juce::Result::fail (folder.getFullPathName() + " cannot be created");

    // Left-overs of renamed presets would otherwise live on in every install.
    for (const auto& old : folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset"))
        old.deleteFile();

    const auto classId =
        vst3ComponentClassId ((juce::uint32) JucePlugin_ManufacturerCode, (juce::uint32) JucePlugin_PluginCode);

    for (const auto& [name, state] : factoryPresetStates())
    {
        const auto file = folder.getChildFile (juce::File::createLegalFileName (name) + ".vstpreset");

        const auto data = makeVstPresetFile (classId, state);

        if (! file.replaceWithData (data.getData(), data.getSize()))
            return juce::Result::fail (file.getFullPathName() + " cannot be written");
    }

    return juce::Result::ok();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: corvane-bundle-tool --lv2-bundle DIR | --vst3-presets DIR\n");
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::String option (argv[1]);
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    juce::Result result = juce::Result::fail ("unknown option " + option);

    if (option == "--lv2-bundle")
        result = completeLv2Bundle (folder);
    else if (option == "--vst3-presets")
        result = writeVst3Presets (folder);

    if (result.failed())
    {
        std::fprintf (stderr, "corvane-bundle-tool: %s\n", result.getErrorMessage().toRawUTF8());
        return 1;
    }

    return 0;
}
