#pragma once

#include "BandModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

/** Pure level and gain arithmetic of the band compressors, free of any framework type so that
    tests and the engine share one definition.
*/
namespace corvane::dynamics
{
constexpr float silenceLevelDb = -96.0f;
constexpr float overloadLevelDb = 120.0f;
constexpr float kneeWidthDb = 6.0f;

/** 0 for anything that is not a finite, non-negative power (NaN fails both comparisons). Both
    comparisons are always made, so a vector loop can turn the choice into a mask.
*/
inline float finitePowerOrZero (float x) noexcept
{
    return ((x >= 0.0f) & (x <= FLT_MAX)) ? x : 0.0f;
}

/** Linear gain of a level in dB; −100 dB and below is silence. */
inline float decibelsToGain (float db)
{
    return db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f;
}

/** The one-pole coefficient of an attack or release time in ms (10 ms when not finite). The time
    is at least 0.05 ms and at least one sample long.
*/
inline float timeCoefficient (float milliseconds, double sampleRate)
{
    const double ms = std::isfinite (milliseconds) ? (double) milliseconds : 10.0;
    const double samples = std::max (1.0, safeSampleRate (sampleRate) * std::max (ms, 0.05) * 0.001);
    return (float) std::exp (-1.0 / samples);
}

/** Level in dB of a mean-square envelope: −96 for silence (or NaN), 120 for an infinite one. */
inline float levelDbFromMeanSquare (float meanSquare)
{
    if (std::isnan (meanSquare) || meanSquare <= 0.0f)
        return silenceLevelDb;

    if (std::isinf (meanSquare))
        return overloadLevelDb;

    return std::max (silenceLevelDb, 20.0f * std::log10 (std::sqrt (std::max (meanSquare, 1.0e-12f))));
}

/** True when a mean-square envelope is certainly below the lower edge of the knee of a threshold,
    where softKneeGainReduction (levelDbFromMeanSquare (meanSquare), thresholdDb, any ratio) is 0;
    false when in doubt. It needs no logarithm: a quadratic estimate of log2 (off by less than
    0.005) with a margin of 0.1 dB, so a band resting under its threshold costs no log10f.
*/
inline bool isCertainlyBelowKnee (float meanSquare, float thresholdDb) noexcept
{
    const float threshold = std::isfinite (thresholdDb) ? thresholdDb : -24.0f;
    const float limitDb = threshold - kneeWidthDb * 0.5f - 0.1f;

    // A level never reads below −96 dB: a knee that low is left to the exact computation.
    if (! (limitDb > silenceLevelDb + 1.0f))
        return false;

    // Silence, and NaN, read as −96 dB.
    if (! (meanSquare > 0.0f))
        return true;

    if (! (meanSquare <= FLT_MAX))
        return false;

    std::uint32_t bits;
    std::memcpy (&bits, &meanSquare, sizeof (bits));
    const float exponent = (float) ((int) (bits >> 23) - 127);
    const std::uint32_t mantissaBits = (bits & 0x007fffffu) | 0x3f800000u;
    float m;
    std::memcpy (&m, &mantissaBits, sizeof (m));

    // log2 (m) for m in [1, 2); below −126 (subnormals) the estimate stays far under any limit.
    const float log2Estimate = exponent + (-0.34484843f * m + 2.02466578f) * m - 1.68038678f;
    return log2Estimate * 3.01029996f < limitDb;
}

/** Gain reduction in dB (never negative) of a level against a threshold with a 6 dB soft knee. */
inline float softKneeGainReduction (float levelDb, float thresholdDb, float ratio)
{
    const float threshold = std::isfinite (thresholdDb) ? thresholdDb : -24.0f;
    const float r = std::isfinite (ratio) && ratio >= 1.0f ? std::min (ratio, 20.0f) : 1.0f;
    const float level = std::isfinite (levelDb) ? levelDb : silenceLevelDb;

    const float halfKnee = kneeWidthDb * 0.5f;
    const float d = level - threshold;
    const float slope = 1.0f - 1.0f / r;

    float reduction = 0.0f;

    if (d >= halfKnee)
        reduction = d * slope;
    else if (d > -halfKnee)
        reduction = (d + halfKnee) * (d + halfKnee) * slope / (2.0f * kneeWidthDb);

    return std::isfinite (reduction) ? std::max (0.0f, reduction) : 0.0f;
}
} // namespace corvane::dynamics
