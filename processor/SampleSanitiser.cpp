/*
 * Copies a block of samples and reports whether any is NaN or infinite. With CORVANE_LANE_VECTORS
 * built in, copyAndFindNonFiniteWidest sends the call to an AVX2-compiled copy of the inline
 * routine when asked and the CPU supports it.
 */
#include "SampleSanitiser.h"

#include "LaneVectors.h"

namespace corvane
{
namespace
{
#if CORVANE_LANE_VECTORS
__attribute__ ((target ("avx2"))) bool copyAndFindNonFiniteWide (float* destination, const float* source,
                                                                  int numSamples) noexcept
{
    return copyAndFindNonFinite (destination, source, numSamples);
}

// Evaluated once at static initialisation, so each call tests only a stored flag.
const bool wideRegisters = lanes::cpuHasAvx2();
#endif
} // namespace

bool copyAndFindNonFiniteWidest (float* destination, const float* source, int numSamples, bool widest) noexcept
{
#if CORVANE_LANE_VECTORS
    if (widest && wideRegisters)
        return copyAndFindNonFiniteWide (destination, source, numSamples);
#else
    static_cast<void> (widest);
#endif

    return copyAndFindNonFinite (destination, source, numSamples);
}
} // namespace corvane
