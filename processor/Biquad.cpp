#include "Biquad.h"

#include <algorithm>
#include <cmath>

namespace corvane
{
namespace
{
constexpr double pi = 3.141592653589793238;

/** Equal, zeros of the same sign included: the one division then gives both. */
bool sameValue (double a, double b) noexcept
{
    return a == b && std::signbit (a) == std::signbit (b);
}
}

BiquadDesign makeBandPassDesign (double sampleRate, double frequency, double q)
{
    const double n = 1.0 / std::tan (pi * frequency / sampleRate);
    const double nSquared = n * n;
    const double invQ = 1.0 / q;
    const double c = 1.0 / (1.0 + invQ * n + nSquared);

    return { c * n * invQ, 0.0, -c * n * invQ, 1.0, c * 2.0 * (1.0 - nSquared), c * (1.0 - invQ * n + nSquared) };
}

PeakShape makePeakShape (double sampleRate, double frequency, double q)
{
    const double omega = (2.0 * pi * std::max (frequency, 2.0)) / sampleRate;
    return { std::sin (omega) / (q * 2.0), -2.0 * std::cos (omega) };
}

BiquadDesign makePeakDesign (const PeakShape& shape, double gain)
{
    const double a = std::sqrt (std::max (gain, 1.0e-15));
    const double alphaTimesA = shape.alpha * a;
    const double alphaOverA = shape.alpha / a;

    return { 1.0 + alphaTimesA, shape.c2, 1.0 - alphaTimesA, 1.0 + alphaOverA, shape.c2, 1.0 - alphaOverA };
}

BiquadDesign makePeakDesign (double sampleRate, double frequency, double q, double gain)
{
    return makePeakDesign (makePeakShape (sampleRate, frequency, q), gain);
}

bool BiquadCoefficients::install (const BiquadDesign& design) noexcept
{
    if (! std::all_of (design.begin(), design.end(), [] (double v) { return std::isfinite (v); }))
        return false;

    // A band-pass design comes normalised already; x / 1 is x exactly, so the divisions (the
    // slowest part of a redesign while a band glides) are skipped without changing a bit.
    // A peak design's b1 and a1 are the same value, divided once.
    const double a0 = design[3];
    const auto normalise = [a0] (double v) { return (float) (a0 == 1.0 ? v : v / a0); };
    const float b1Normalised = normalise (design[1]);
    const BiquadCoefficients normalised{ normalise (design[0]), b1Normalised, normalise (design[2]),
                                         sameValue (design[4], design[1]) ? b1Normalised : normalise (design[4]),
                                         normalise (design[5]) };

    for (const float v : { normalised.b0, normalised.b1, normalised.b2, normalised.a1, normalised.a2 })
        if (! std::isfinite (v))
            return false;

    *this = normalised;
    return true;
}
} // namespace corvane
