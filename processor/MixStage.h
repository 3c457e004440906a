#pragma once

namespace corvane
{
/** What the final stage of a block reads, sample by sample: the dry input, the raw input handed
    on when the power is off, and the mix, output gain and power ramps.
*/
struct MixInputs
{
    const float *dryLeft, *dryRight, *rawLeft, *rawRight, *mix, *gain, *power;
};

/** Blends wet (in outLeft, outRight) and dry, applies the output gain and the power crossfade in
    place, and writes the analyser's mono mixes of input and output. No two of the arrays overlap.
*/
void mixStereo (const MixInputs& in, float* outLeft, float* outRight, float* inputMono, float* outputMono,
                int length) noexcept;

/** The same for a mono output: the right wet sample is the left one, and only the left is written. */
void mixMono (const MixInputs& in, float* outLeft, float* inputMono, float* outputMono, int length) noexcept;
} // namespace corvane
