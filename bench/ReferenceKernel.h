#pragma once

#include <array>

/** The arithmetic that ten dynamic-EQ bands cannot avoid, written plainly in scalar C++ as the
    yardstick for the engine's cost: per stereo frame 60 second-order sections in transposed direct
    form II (per band four band-pass detector filters on main and sidechain, left and right, and two
    bell filters on the output) and one mean-square envelope follower per band, with the bands
    visited once per 8-sample chunk as the engine does. No parameter handling, no gain computer,
    no smoothing, no mix and no analysis.
*/
class ReferenceKernel
{
public:
    static constexpr int numBands = 10;
    static constexpr int chunkLength = 8;

    /** Designs the filters of ten bands spread over 60 Hz to 12 kHz, as the engine would. */
    explicit ReferenceKernel (double sampleRate);

    /** Runs the bands over n frames: main (2 channels) is filtered in place, key (2 channels) only
        feeds the detectors.
    */
    void process (float* const* main, const float* const* key, int n) noexcept;

    /** The sum of the envelopes, read after processing so the detectors cannot be optimised away. */
    float getEnvelopeSum() const noexcept;

private:
    struct Section
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float s1 = 0.0f, s2 = 0.0f;

        float process (float x) noexcept
        {
            const float y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }
    };

    struct Band
    {
        Section mainLeft, mainRight, keyLeft, keyRight; // band-pass detectors
        Section bellLeft, bellRight;
        float envelope = 0.0f;
        float attack = 0.0f, release = 0.0f;
    };

    std::array<Band, numBands> bands;
};
