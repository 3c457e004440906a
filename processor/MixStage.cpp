#include "MixStage.h"

#include "LaneVectors.h"
#include "SampleSanitiser.h"

#include <cstdint>
#include <cstring>

namespace corvane
{
namespace
{
/** a where the mask is all ones, b where it is zero: bit operations, so loops stay vector code. */
inline float choose (std::uint32_t mask, float a, float b) noexcept
{
    std::uint32_t x, y;
    std::memcpy (&x, &a, sizeof (x));
    std::memcpy (&y, &b, sizeof (y));
    const std::uint32_t bits = (x & mask) | (y & ~mask);
    float result;
    std::memcpy (&result, &bits, sizeof (result));
    return result;
}

// Every pointer names its own memory (the output is the host's buffer, the rest are the
// processor's), so the loop is vector code.
template <bool stereo, bool steady>
CORVANE_ALWAYS_INLINE inline void mixSamples (const MixInputs& in, float* __restrict outLeft,
                                              float* __restrict outRight, float* __restrict inputMono,
                                              float* __restrict outputMono, int length) noexcept
{
    const float* __restrict dryLeft = in.dryLeft;
    const float* __restrict dryRight = in.dryRight;
    const float* __restrict rawLeft = in.rawLeft;
    const float* __restrict rawRight = in.rawRight;
    const float* __restrict mix = in.mix;
    const float* __restrict gain = in.gain;
    const float* __restrict power = in.power;

    for (int j = 0; j < length; ++j)
    {
        // Every load happens whether or not its value is chosen, so that the choices are selects.
        const float dL = dryLeft[j], dR = dryRight[j], rL = rawLeft[j], rR = stereo ? rawRight[j] : 0.0f;
        const float wL = outLeft[j], wR = stereo ? outRight[j] : wL;
        const float m = steady ? mix[0] : mix[j], g = steady ? gain[0] : gain[j], p = steady ? power[0] : power[j];
        // Input near the top of the float range is finite, yet can overflow the bells, the gain
        // stages or a sum; what overflows is muted here, and everything else passes unchanged.
        const float yL = finiteOrSilence ((((wL - dL) * m + dL) * g - dL) * p + dL);
        const float yR = finiteOrSilence ((((wR - dR) * m + dR) * g - dR) * p + dR);

        // Power fully off hands on the untouched input, including any non-finite sample in it.
        const auto processed = (std::uint32_t) -(std::int32_t) (p != 0.0f);
        outLeft[j] = choose (processed, yL, rL);

        if constexpr (stereo)
            outRight[j] = choose (processed, yR, rR);

        const float inMono = finiteOrSilence ((dL + dR) * 0.5f);
        const float outMono = finiteOrSilence ((yL + yR) * 0.5f);
        inputMono[j] = inMono;
        outputMono[j] = choose (processed, outMono, inMono);
    }
}

/** mixSamples for ramps, or for values at rest (MixInputs::steady). */
template <bool stereo>
CORVANE_ALWAYS_INLINE inline void mixSamplesOfInputs (const MixInputs& in, float* outLeft, float* outRight,
                                                      float* inputMono, float* outputMono, int length) noexcept
{
    if (in.steady)
        mixSamples<stereo, true> (in, outLeft, outRight, inputMono, outputMono, length);
    else
        mixSamples<stereo, false> (in, outLeft, outRight, inputMono, outputMono, length);
}

#if CORVANE_LANE_VECTORS
// The same loop in registers of eight floats where the CPU has them (chosen once, when the library
// is loaded); every lane does the scalar operations, and no fused multiply-add is named.
template <bool stereo>
__attribute__ ((target ("avx2"))) void mixSamplesWide (const MixInputs& in, float* outLeft, float* outRight,
                                                       float* inputMono, float* outputMono, int length) noexcept
{
    mixSamplesOfInputs<stereo> (in, outLeft, outRight, inputMono, outputMono, length);
}

const bool wideRegisters = lanes::cpuHasAvx2();
#endif

template <bool stereo>
void mix (const MixInputs& in, float* outLeft, float* outRight, float* inputMono, float* outputMono, int length,
          bool widest) noexcept
{
#if CORVANE_LANE_VECTORS
    if (widest && wideRegisters)
        return mixSamplesWide<stereo> (in, outLeft, outRight, inputMono, outputMono, length);
#else
    static_cast<void> (widest);
#endif

    mixSamplesOfInputs<stereo> (in, outLeft, outRight, inputMono, outputMono, length);
}
} // namespace

void mixStereo (const MixInputs& in, float* outLeft, float* outRight, float* inputMono, float* outputMono, int length,
                bool widest) noexcept
{
    mix<true> (in, outLeft, outRight, inputMono, outputMono, length, widest);
}

void mixMono (const MixInputs& in, float* outLeft, float* inputMono, float* outputMono, int length,
              bool widest) noexcept
{
    mix<false> (in, outLeft, nullptr, inputMono, outputMono, length, widest);
}

bool mixCanUseWideRegisters() noexcept
{
#if CORVANE_LANE_VECTORS
    return wideRegisters;
#else
    return false;
#endif
}
} // namespace corvane
