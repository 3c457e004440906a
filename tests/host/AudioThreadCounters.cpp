#include "AudioThreadCounters.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>

#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local AudioThreadCounts threadCounts;
thread_local bool insideLockHook = false;
const void* hostImage = nullptr;

const void* imageHolding (const void* address)
{
    Dl_info info;
    return dladdr (address, &info) != 0 ? info.dli_fbase : nullptr;
}

void* allocate (std::size_t size)
{
    if (counting)
        ++threadCounts.allocations;

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (counting)
        ++threadCounts.allocations;

    const auto align = (std::size_t) alignment;
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;

    if (auto* p = std::aligned_alloc (align, rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

ScopedAudioThreadCounting::ScopedAudioThreadCounting()
{
    hostImage = imageHolding (reinterpret_cast<const void*> (&imageHolding));
    threadCounts = {};
    counting = true;
}

ScopedAudioThreadCounting::~ScopedAudioThreadCounting()
{
    counting = false;
}

AudioThreadCounts ScopedAudioThreadCounting::counts() const
{
    return threadCounts;
}

void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}
void* operator new (std::size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}
void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}
void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}

// Blocking locks: this program's definition comes first in the process, so the plug-in's calls
// (JUCE's CriticalSection, std::mutex) arrive here and are passed on to the next definition (the
// C library's, or a sanitizer's in front of it), found before any other static initialiser runs.
using MutexLockFunction = int (*) (pthread_mutex_t*);
MutexLockFunction nextMutexLock = nullptr;

__attribute__ ((constructor (101))) static void findNextMutexLock()
{
    nextMutexLock = reinterpret_cast<MutexLockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (counting && ! insideLockHook)
    {
        insideLockHook = true;
        Dl_info caller;

        // Locks this test program's own JUCE takes as the host are not the plug-in's.
        if (dladdr (__builtin_return_address (0), &caller) != 0 && caller.dli_fbase != hostImage)
        {
            ++threadCounts.locks;
            auto& seen = threadCounts.mutexes;
            const auto end = seen.begin() + threadCounts.numMutexes;

            if (std::find (seen.begin(), end, mutex) == end && threadCounts.numMutexes < (int) seen.size())
                seen[(size_t) threadCounts.numMutexes++] = mutex;
        }

        insideLockHook = false;
    }

    if (nextMutexLock != nullptr)
        return nextMutexLock (mutex);

    // Only while the next definition is being looked up: wait without blocking.
    for (;;)
    {
        const int result = pthread_mutex_trylock (mutex);

        if (result != EBUSY)
            return result;

        sched_yield();
    }
}

// Writes, as a posted message makes them, found the same way as the lock.
using WriteFunction = ssize_t (*) (int, const void*, size_t);
WriteFunction nextWrite = nullptr;

__attribute__ ((constructor (101))) static void findNextWrite()
{
    nextWrite = reinterpret_cast<WriteFunction> (dlsym (RTLD_NEXT, "write"));
}

extern "C" ssize_t write (int fd, const void* data, size_t size)
{
    if (counting)
    {
        Dl_info caller;

        if (dladdr (__builtin_return_address (0), &caller) != 0 && caller.dli_fbase != hostImage)
            ++threadCounts.writes;
    }

    // Only before the next definition has been looked up: the system call itself.
    if (nextWrite == nullptr)
        return (ssize_t) syscall (SYS_write, fd, data, size);

    return nextWrite (fd, data, size);
}
