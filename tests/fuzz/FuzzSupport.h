#pragma once

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

/** What every fuzz target shares: JUCE set up once with this thread as the message thread, as in
    a host, and a way to stop on a broken promise (the sanitizers stop on everything else).
*/
/** libFuzzer's entry point, which each target defines. */
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace fuzz
{
inline void initialiseJuceOnce()
{
    static const juce::ScopedJuceInitialiser_GUI initialiser;
}

[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "fuzz: %s\n", what);
    std::abort();
}

/** A folder of its own under the temporary folder, removed at exit. */
inline const juce::File& scratchFolder()
{
    struct Folder
    {
        Folder() { folder.createDirectory(); }
        ~Folder() { folder.deleteRecursively(); }

        const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                      .getNonexistentChildFile ("corvane-fuzz", "", false);
    };

    static const Folder scratch;
    return scratch.folder;
}
} // namespace fuzz
