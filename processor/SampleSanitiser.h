#pragma once

#include <cstdint>
#include <cstring>

namespace corvane
{
/** True when any of the samples is NaN or infinite. Branch-free on the bit pattern (an exponent
    of all ones), so the compiler vectorises it; the common clean block costs one quick pass.
*/
inline bool containsNonFinite (const float* samples, int numSamples) noexcept
{
    std::uint32_t found = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        found |= (std::uint32_t) ((bits & 0x7f800000u) == 0x7f800000u);
    }

    return found != 0;
}

/** Copies the samples and tells whether any of them is NaN or infinite: one pass for both. */
inline bool copyAndFindNonFinite (float* destination, const float* source, int numSamples) noexcept
{
    std::uint32_t found = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, source + i, sizeof (bits));
        found |= (std::uint32_t) ((bits & 0x7f800000u) == 0x7f800000u);
        std::memcpy (destination + i, &bits, sizeof (bits));
    }

    return found != 0;
}

/** copyAndFindNonFinite in the widest registers this CPU has (chosen when the library is loaded),
    or, with widest false, in the four-float registers every x86-64 CPU has; the same result.
*/
bool copyAndFindNonFiniteWidest (float* destination, const float* source, int numSamples,
                                 bool widest = true) noexcept;

/** The sample itself when it is finite, silence when it is NaN or infinite. A select on the bit
    pattern, so loops that use it still vectorise.
*/
inline float finiteOrSilence (float sample) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &sample, sizeof (bits));
    return (bits & 0x7f800000u) == 0x7f800000u ? 0.0f : sample;
}

/** Replaces every NaN or infinite sample by silence. */
inline void replaceNonFiniteWithSilence (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = finiteOrSilence (samples[i]);
}
} // namespace corvane
