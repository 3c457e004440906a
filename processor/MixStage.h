#pragma once

namespace corvane
{
/** What the final stage of a block reads, sample by sample: the dry input, the raw input handed
    on when the power is off, and the mix, output gain and power ramps.
*/
struct MixInputs
{
    const float *dryLeft, *dryRight, *rawLeft, *rawRight, *mix, *gain, *power;

    // Mix, gain and power at rest: each holds its first value for the whole run, and only that
    // value is read.
    bool steady = false;
};

/** Blends wet (in outLeft, outRight) and dry, applies the output gain and the power crossfade in
    place, and writes the analyser's mono mixes of input and output. No two of the arrays overlap.
    It runs in the widest registers this CPU has (chosen when the library is loaded), or, with
    widest false, in the four-float registers every x86-64 CPU has; both give the same bits.
*/
void mixStereo (const MixInputs& in, float* outLeft, float* outRight, float* inputMono, float* outputMono, int length,
                bool widest = true) noexcept;

/** The same for a mono output: the right wet sample is the left one, and only the left is written. */
void mixMono (const MixInputs& in, float* outLeft, float* inputMono, float* outputMono, int length,
              bool widest = true) noexcept;

/** Whether this CPU has registers wider than four floats for the mix (AVX2). */
bool mixCanUseWideRegisters() noexcept;
} // namespace corvane
