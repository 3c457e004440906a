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
    // Never shut down: libFuzzer ends the process with exit(), and JUCE's shutdown then runs after
    // the statics it needs are gone. Reachable from a static, so not a leak either.
    static const auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (initialiser);
}

/** An object that lives until the process ends, for the same reason. */
template <typename Type>
Type& immortal()
{
    static auto* object = new Type();
    return *object;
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
