#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <ostream>

/** The two formats the built bundles are hosted in. */
enum class Format
{
    vst3,
    lv2
};

inline const char* nameOf (Format format)
{
    return format == Format::vst3 ? "VST3" : "LV2";
}
inline void PrintTo (Format format, std::ostream* os)
{
    *os << nameOf (format);
}

struct LoadedPlugin
{
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

constexpr double hostSampleRate = 48000.0;
constexpr int hostBlockSize = 512;

/** Finds the built bundle of one format and creates an instance of it, as a host does; records a
    test failure and leaves the instance empty when that fails.
*/
LoadedPlugin loadPlugin (Format kind);

/** Hosts list parameters in their own order (JUCE's LV2 host sorts them), so tests find them by
    name; records a test failure when there is none.
*/
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name);
