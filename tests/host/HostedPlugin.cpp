/*
 * Implements the helpers the hosting tests share for loading and checking the plug-in. loadPlugin
 * builds JUCE's VST3 or LV2 host format, requires exactly one plug-in type in the built bundle,
 * and creates an instance at the shared sample rate and block size. findParameter and
 * processSilence then act on that instance. expectedParameters and expectedNormalised give the
 * reference list and the normalised values each format should show. Failures are recorded as
 * non-fatal gtest failures, so callers must check for null.
 */
#include "HostedPlugin.h"

#include "ExpectedPlugin.h"
#include "HostTestOptions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hosted
{
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    // Names are compared as returned for up to 100 characters, and the first match wins.
    for (auto* p : instance.getParameters())
        if (p->getName (100) == name)
            return p;

    ADD_FAILURE() << "no parameter named " << name;
    return nullptr;
}

LoadedPlugin loadPlugin (Format kind)
{
    const auto& options = getHostTestOptions();
    LoadedPlugin plugin;
    juce::OwnedArray<juce::PluginDescription> types;

    if (kind == Format::vst3)
    {
        plugin.format = std::make_unique<juce::VST3PluginFormat>();
        plugin.format->findAllTypesForFile (types, options.vst3Bundle);
    }
    else
    {
        // JUCE's LV2 host finds plug-ins by URI among the bundles on its search path.
        plugin.format = std::make_unique<juce::LV2PluginFormat>();
        // The scan has to come first, because the URI passed below is resolved only among bundles
        // already found on the path.
        plugin.format->searchPathsForPlugins (juce::FileSearchPath (options.lv2Folder), true, false);
        plugin.format->findAllTypesForFile (types, options.lv2Uri);
    }

    // Both a missing bundle (zero types) and several types fail here, and the returned plugin then
    // has no instance.
    if (types.size() != 1)
    {
        ADD_FAILURE() << nameOf (kind) << ": expected one plug-in type, found " << types.size();
        return plugin;
    }

    plugin.description = *types[0];
    juce::String error;
    plugin.instance = plugin.format->createInstanceFromDescription (plugin.description, sampleRate, blockSize, error);
    EXPECT_NE (plugin.instance, nullptr) << error;
    return plugin;
}

void processSilence (juce::AudioPluginInstance& instance)
{
    // Input and output share one buffer, so it gets the larger channel count. With the default
    // layout that is 4 inputs (main plus sidechain) against 2 outputs, giving 4 × 512.
    juce::AudioBuffer<float> buffer (
        juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), blockSize);
    // A freshly constructed AudioBuffer holds undefined samples, so it is cleared here to make the
    // block silent.
    buffer.clear();
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);
}

std::vector<ExpectedParameter> expectedParameters()
{
    // The fields are id, name, start, end, centre and default, listed in the plug-in's own
    // parameter order.
    std::vector<ExpectedParameter> result{ { "power", "Power", 0, 1, expected::linear, 1 },
                                           { "mix", "Mix", 0, 100, expected::linear, 100 },
                                           { "output", "Output", -18, 18, expected::linear, 0 } };

    for (int band = 1; band <= 10; ++band)
        for (const auto& field : expected::bandFields)
            result.push_back ({ "band" + juce::String (band) + "_" + field.suffix,
                                "Band " + juce::String (band) + " " + field.word, field.start, field.end, field.centre,
                                band == 1 ? field.defaultBand1 : field.defaultOthers });

    // Each band's bypass switch was added after all of the above, so none of them moved.
    for (int band = 1; band <= 10; ++band)
        result.push_back ({ "band" + juce::String (band) + "_bypass", "Band " + juce::String (band) + " Bypass", 0, 1,
                            expected::linear, 0 });

    return result;
}

float expectedNormalised (Format format, const ExpectedParameter& p, float plainValue)
{
    juce::NormalisableRange<float> range{ p.start, p.end };

    // Only VST3 applies the skew, and a NaN centre means none. Example: Output -18..18 at 0 maps
    // to 0.5, and Mix 0..100 at 25 maps to 0.25.
    if (format == Format::vst3 && ! std::isnan (p.centre))
        range.setSkewForCentre (p.centre);

    return range.convertTo0to1 (plainValue);
}
} // namespace hosted
