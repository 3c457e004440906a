/*
 * Loads the built VST3 or LV2 bundle through JUCE's matching host format and finds parameters by
 * display name. loadPlugin keeps the format object alongside the instance in LoadedPlugin,
 * requires exactly one plug-in type, and creates it at hostSampleRate and hostBlockSize. Both
 * functions record non-fatal gtest failures and return an empty instance or nullptr rather than
 * stopping the test.
 */
#include "HostedPluginLoader.h"

#include "HostTestOptions.h"

#include <gtest/gtest.h>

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
        plugin.format->searchPathsForPlugins (juce::FileSearchPath (options.lv2Folder), true, false);
        plugin.format->findAllTypesForFile (types, options.lv2Uri);
    }

    // Zero or several types both fail, leaving the instance null.
    if (types.size() != 1)
    {
        ADD_FAILURE() << nameOf (kind) << ": expected one plug-in type, found " << types.size();
        return plugin;
    }

    plugin.description = *types[0];
    juce::String error;
    plugin.instance =
        plugin.format->createInstanceFromDescription (plugin.description, hostSampleRate, hostBlockSize, error);
    EXPECT_NE (plugin.instance, nullptr) << error;
    return plugin;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : instance.getParameters())
        if (p->getName (100) == name)
            return p;

    ADD_FAILURE() << "no parameter named " << name;
    return nullptr;
}
