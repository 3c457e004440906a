#pragma once

// Loading the built bundles the way a JUCE-based host does, shared by the hosting tests.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <ostream>
#include <vector>

namespace hosted
{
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

/** The buses a host asks for: main in and out with the given set, and the sidechain. */
inline juce::AudioProcessor::BusesLayout busesLayout (const juce::AudioChannelSet& main,
                                                      const juce::AudioChannelSet& sidechain)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (main);
    layout.inputBuses.add (sidechain);
    layout.outputBuses.add (main);
    return layout;
}

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct LoadedPlugin
{
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

/** What a host does to show a plug-in's editor: a window of its own holding the editor. */
struct HostWindow final : public juce::DocumentWindow
{
    explicit HostWindow (juce::AudioProcessorEditor& editor)
        : DocumentWindow ("Host", juce::Colours::black, DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&editor, true);
        setVisible (true);
    }

    ~HostWindow() override { clearContentComponent(); }
};

/** Finds the built bundle of one format and creates an instance of it, as a host does. */
LoadedPlugin loadPlugin (Format kind);

/** Hosts list parameters in their own order (JUCE's LV2 host sorts them), so tests find them by name. */
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name);

/** One block of silence: LV2 parameters reach the plug-in, and come back, only inside run(). */
void processSilence (juce::AudioPluginInstance& instance);

struct ExpectedParameter
{
    juce::String id, name;
    float start, end, centre, defaultValue;
};

/** The 113 parameters in the plug-in's order, with their default values. */
std::vector<ExpectedParameter> expectedParameters();

/** The normalised value a host sees for a plain value. A VST3 host gets the plug-in's own (skewed)
    mapping; an LV2 host only knows the minimum and maximum from the bundle and maps linearly.
*/
float expectedNormalised (Format format, const ExpectedParameter& p, float plainValue);
} // namespace hosted
