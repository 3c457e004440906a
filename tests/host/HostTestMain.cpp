#include "HostTestOptions.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

namespace
{
HostTestOptions options;

bool readOption (const std::string& argument, const std::string& key, std::string& value)
{
    const auto prefix = "--" + key + "=";

    if (argument.rfind (prefix, 0) != 0)
        return false;

    value = argument.substr (prefix.size());
    return true;
}

/** JUCE's log, written as JUCE writes it without a logger, but for one assertion of JUCE's VST3
    host. A plug-in built with JUCE on Linux has its own message thread while no editor of it is
    open (the host hands it a run loop only with an editor), so the parameter values a restored
    state brings reach the host from that thread, after setComponentState has returned: JUCE's host
    moves the call to its own message thread, and its debug build asserts that it came from another.
    Every other assertion is written as it comes, for ctest to fail the test on.
*/
class HostTestLog : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        if (message == "JUCE Assertion failure in juce_VST3PluginFormat.cpp:3635")
        {
            std::cerr << "(JUCE's VST3 host: parameter values reported from the plug-in's message thread)\n";
            return;
        }

        std::cerr << message << std::endl;
    }
};

HostTestLog hostTestLog;
} // namespace

const HostTestOptions& getHostTestOptions()
{
    return options;
}

void installHostXErrorHandler();

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    for (int i = 1; i < argc; ++i)
    {
        const std::string argument (argv[i]);

        if (! (readOption (argument, "vst3", options.vst3Bundle) || readOption (argument, "lv2-dir", options.lv2Folder)
               || readOption (argument, "lv2-uri", options.lv2Uri)
               || readOption (argument, "vst3-presets", options.vst3Presets)
               || readOption (argument, "fixtures", options.fixtures)))
        {
            std::cerr << "Unknown argument: " << argument << "\n";
            return 2;
        }
    }

    // JUCE's VST3 host only accepts a path whose last component ends in ".vst3", so no "/.." tail.
    if (! options.vst3Bundle.empty())
        options.vst3Bundle = std::filesystem::weakly_canonical (options.vst3Bundle).string();

    if (! options.lv2Folder.empty())
        options.lv2Folder = std::filesystem::weakly_canonical (options.lv2Folder).string();

    // Makes this thread the message thread, as a host's main thread is.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    installHostXErrorHandler();
    juce::Logger::setCurrentLogger (&hostTestLog);
    const int result = RUN_ALL_TESTS();
    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
