/*
 * Replaces every global operator new and delete. All allocations go through malloc or
 * posix_memalign, and two process-wide relaxed atomics track the usable bytes currently held and
 * the number of successful allocations. Throwing forms raise bad_alloc when the block cannot be
 * obtained, while nothrow forms return null. Every delete form, sized or aligned or not, goes
 * through the same release path, which subtracts the block's usable size before freeing it.
 */
#include "HeapCounter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace
{
// Counts the usable size that malloc reports, which can be larger than the requested size, so this
// tracks what the allocator really holds.
std::atomic<std::int64_t> liveBytes{ 0 };
// Only grows, and only on a successful allocation; release never lowers it.
std::atomic<std::int64_t> allocationCount{ 0 };

void* allocate (std::size_t size, std::size_t alignment)
{
    // A zero-byte request must still return a distinct non-null block, and malloc(0) may return
    // null, which would be read as failure.
    if (size == 0)
        size = 1;

    void* block = nullptr;

    // Plain new passes alignment 0, and malloc already meets any alignment up to max_align_t.
    // Larger alignments use posix_memalign, which leaves block unspecified on failure, so block is
    // reset to null there.
    if (alignment <= alignof (std::max_align_t))
        block = std::malloc (size);
    else if (posix_memalign (&block, alignment, size) != 0)
        block = nullptr;

    if (block != nullptr)
    {
        // Release reads the same block's usable size, so each allocate and release pair adds and
        // subtracts the same amount.
        liveBytes.fetch_add ((std::int64_t) malloc_usable_size (block), std::memory_order_relaxed);
        allocationCount.fetch_add (1, std::memory_order_relaxed);
    }

    return block;
}

void release (void* block) noexcept
{
    // Deleting null is a no-op and leaves the counters unchanged.
    if (block == nullptr)
        return;

    liveBytes.fetch_sub ((std::int64_t) malloc_usable_size (block), std::memory_order_relaxed);
    std::free (block);
}

void* allocateOrThrow (std::size_t size, std::size_t alignment)
{
    if (auto* block = allocate (size, alignment))
        return block;

    // Used by every non-nothrow new form, which must not return null.
    throw std::bad_alloc();
}
} // namespace

std::int64_t HeapCounter::getLiveBytes() noexcept
{
    return liveBytes.load (std::memory_order_relaxed);
}
std::int64_t HeapCounter::getAllocationCount() noexcept
{
    return allocationCount.load (std::memory_order_relaxed);
}

// The replaceable global allocation functions.
void* operator new (std::size_t size)
{
    return allocateOrThrow (size, 0);
}
void* operator new[] (std::size_t size)
{
    return allocateOrThrow (size, 0);
}
void* operator new (std::size_t size, std::align_val_t al)
{
    return allocateOrThrow (size, (std::size_t) al);
}
void* operator new[] (std::size_t size, std::align_val_t al)
{
    return allocateOrThrow (size, (std::size_t) al);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate (size, 0);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate (size, 0);
}
void* operator new (std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept
{
    return allocate (size, (std::size_t) al);
}
void* operator new[] (std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept
{
    return allocate (size, (std::size_t) al);
}

void operator delete (void* block) noexcept
{
    release (block);
}
void operator delete[] (void* block) noexcept
{
    release (block);
}
void operator delete (void* block, std::size_t) noexcept
{
    release (block);
}
void operator delete[] (void* block, std::size_t) noexcept
{
    release (block);
}
void operator delete (void* block, std::align_val_t) noexcept
{
    release (block);
}
void operator delete[] (void* block, std::align_val_t) noexcept
{
    release (block);
}
void operator delete (void* block, std::size_t, std::align_val_t) noexcept
{
    release (block);
}
void operator delete[] (void* block, std::size_t, std::align_val_t) noexcept
{
    release (block);
}
void operator delete (void* block, const std::nothrow_t&) noexcept
{
    release (block);
}
void operator delete[] (void* block, const std::nothrow_t&) noexcept
{
    release (block);
}
void operator delete (void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    release (block);
}
void operator delete[] (void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    release (block);
}
