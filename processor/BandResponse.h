#pragma once

#include "Biquad.h"

#include <vector>

namespace corvane
{
/** What one band's gain stage does to a steady sine, worked out from the coefficients the engine
    installs for it (the same design, rounded to float the same way), so a display drawn from it
    shows what is heard rather than an approximation of it.
*/
class BandResponse
{
public:
    /** Passes the signal. */
    BandResponse() = default;

    /** The stage of a band at a frequency and width with its gain stage at gainDb (make-up minus
        reduction), designed at a sample rate as the engine designs it: a bell, or the broadband
        gain of a full band. A design the engine would refuse leaves the stage passing the signal,
        as the engine's does.
    */
    BandResponse (double sampleRate, float frequency, float width, float gainDb);

    bool isBroadband() const noexcept { return broadband; }

    /** The squared magnitude at a frequency given by the cosines of w and 2w (w = 2 pi f / rate). */
    double squaredMagnitude (double cosW, double cos2W) const noexcept
    {
        if (broadband)
            return broadbandSquared;

        const double n = numerator[0] + numerator[1] * cosW + numerator[2] * cos2W;
        const double d = denominator[0] + denominator[1] * cosW + denominator[2] * cos2W;
        return d > 0.0 ? n / d : 1.0;
    }

    /** The gain in dB at a frequency in Hz. */
    double gainDbAt (double frequency) const noexcept;

private:
    bool broadband = false;
    double broadbandSquared = 1.0;
    double rate = 44100.0;

    // |b0 + b1 z^-1 + b2 z^-2|^2 on the unit circle is k0 + k1 cos w + k2 cos 2w; the same for the
    // poles with a0 = 1.
    double numerator[3] = { 1.0, 0.0, 0.0 };
    double denominator[3] = { 1.0, 0.0, 0.0 };
};

/** The cosines of a row of frequencies at one sample rate: worked out once for the columns of a
    drawing, so a band's response costs a few multiplications a point.
*/
class ResponseGrid
{
public:
    void setFrequencies (double sampleRate, const std::vector<float>& frequencies);

    int size() const noexcept { return (int) cosW.size(); }

    /** Multiplies squared[i] by the band's squared magnitude at point i. */
    void multiplySquared (const BandResponse& band, std::vector<double>& squared) const;

    /** Squared magnitudes to dB, at most floorDb down. */
    static void toDecibels (const std::vector<double>& squared, std::vector<float>& db, float floorDb = -120.0f);

private:
    std::vector<double> cosW, cos2W;
};

/** The combined gain in dB at a frequency of bands in series: the sum of their gains in dB. */
double combinedGainDbAt (const std::vector<BandResponse>& bands, double frequency);
} // namespace corvane
