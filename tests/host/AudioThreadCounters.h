#pragma once

#include <array>

/** Counts heap allocations, blocking mutex locks and writes to file descriptors made by the calling
    thread while a counting scope is open. The host test program replaces the global allocation
    functions, the mutex lock and write() for the whole process, so what a loaded plug-in does is
    counted too. Allocations are counted wherever they come from; locks and writes only when made by
    code outside this program (the plug-in), since the program's own JUCE hosting code locks as a
    host does. A message a plug-in posts to JUCE's queue takes the queue's lock and, when the queue
    was empty, writes to the pipe that wakes the message thread: a system call.
*/
struct AudioThreadCounts
{
    long allocations = 0;
    long locks = 0;
    long writes = 0;
    std::array<const void*, 32> mutexes{}; // the distinct mutexes those locks were taken on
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
