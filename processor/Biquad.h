#pragma once

#include <array>

namespace corvane
{
/** A second-order design as b0, b1, b2, a0, a1, a2 (not yet normalised by a0). */
using BiquadDesign = std::array<double, 6>;

/** Band-pass with 0 dB at f (the framework's band-pass factory). */
BiquadDesign makeBandPassDesign (double sampleRate, double frequency, double q);

/** Bell with linear gain g at f and unity far from it (the framework's peak factory). */
BiquadDesign makePeakDesign (double sampleRate, double frequency, double q, double gain);

/** The part of a bell design that does not depend on the gain: its sine and cosine terms. */
struct PeakShape
{
    double alpha = 0.0, c2 = 0.0;
};

PeakShape makePeakShape (double sampleRate, double frequency, double q);

/** The same design as makePeakDesign, from a shape worked out before. */
BiquadDesign makePeakDesign (const PeakShape& shape, double gain);

/** Normalised coefficients shared by the filters of one group. The default passes the signal. */
struct BiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

    /** Installs the design only when every number, before and after normalising, is finite;
        otherwise keeps the present coefficients and returns false.
    */
    bool install (const BiquadDesign& design) noexcept;
};

/** The memory of one transposed direct form II section. Plain data, so it never allocates. */
struct BiquadState
{
    float s1 = 0.0f, s2 = 0.0f;

    void reset() noexcept { s1 = s2 = 0.0f; }
    inline float process (const BiquadCoefficients& c, float x) noexcept
    {
        const float y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }
};
} // namespace corvane
