#pragma once

#include <array>

/** Counts heap allocations and blocking mutex locks made by the calling thread while a counting
    scope is open. The host test program replaces the global allocation functions and the mutex
    lock for the whole process, so what a loaded plug-in does is counted too. Allocations are
    counted wherever they come from; locks only when taken by code outside this program (the
    plug-in), since the program's own JUCE hosting code locks as a host does.
*/
struct AudioThreadCounts
{
    long allocations = 0;
    long locks = 0;
    std::array<const void*, 8> mutexes{}; // the distinct mutexes those locks were taken on
    int numMutexes = 0;
};

class ScopedAudioThreadCounting
{
public:
    ScopedAudioThreadCounting();
    ~ScopedAudioThreadCounting();

    /** What this thread did since the scope opened. */
    AudioThreadCounts counts() const;

    ScopedAudioThreadCounting (const ScopedAudioThreadCounting&) = delete;
    ScopedAudioThreadCounting& operator= (const ScopedAudioThreadCounting&) = delete;
};
