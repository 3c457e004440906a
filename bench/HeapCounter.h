#pragma once

#include <cstddef>
#include <cstdint>

/** Counts what the process allocates through the global operator new and delete, which this
    executable replaces. Only meant for the benchmark binary: relaxed atomics, no locking.
*/
namespace HeapCounter
{
/** Bytes currently allocated (as the allocator reports the blocks' usable sizes). */
std::int64_t getLiveBytes() noexcept;

/** Number of calls to any operator new since the start of the process. */
std::int64_t getAllocationCount() noexcept;
} // namespace HeapCounter
