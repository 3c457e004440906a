/*
 * Evaluates a band's gain stage on the unit circle for displays. The constructor turns the bell's
 * installed biquad coefficients into cosine series for the squared magnitude, or keeps one
 * constant for a broadband stage. ResponseGrid caches the cosines per frequency column, so each
 * band multiplies into a shared row of squared magnitudes that is converted to dB once at the end.
 */
#include "BandResponse.h"

#include "BandEngine.h"
#include "BandModel.h"

#include <algorithm>
#include <cmath>

namespace corvane
{
namespace
{
constexpr double twoPi = 6.283185307179586477;

// 10 log10 of a squared magnitude is the gain in dB; zero or a negative value gives the floor.
double squaredToDb (double squared, double floorDb)
{
    return squared > 0.0 ? std::max (floorDb, 10.0 * std::log10 (squared)) : floorDb;
}
} // namespace

BandResponse::BandResponse (double sampleRate, float frequency, float width, float gainDb)
    : rate (safeSampleRate (sampleRate))
{
    // The engine runs on sanitised settings: a width that is not a number is the default one.
    const float w = std::isfinite (width) ? width : BandSettings{}.width;

    // A broadband stage is one squared gain at every frequency; numerator and denominator stay
    // unused.
    if (isFullBand (w))
    {
        broadband = true;
        const float gain = 1.0f + BandEngine::broadbandGainAboveUnity (gainDb);
        broadbandSquared = (double) gain * (double) gain;
        return;
    }

    // As BandEngine::designPeak designs it.
    const double linear = BandEngine::bellLinearGain (gainDb);
    const auto shape = makePeakShape (rate, designFrequency (rate, frequency), widthToQ (w));
    BiquadCoefficients c;

    // A refused design returns with both series still 1, 0, 0, so the response stays flat at 0 dB.
    if (! c.install (makePeakDesign (shape, linear)))
        return;

    const double b0 = c.b0, b1 = c.b1, b2 = c.b2, a1 = c.a1, a2 = c.a2;
    // Expanding |b0 + b1 e^-jw + b2 e^-2jw|^2 gives these three cosine terms; the denominator is
    // the same with b0 = 1.
    numerator[0] = b0 * b0 + b1 * b1 + b2 * b2;
    numerator[1] = 2.0 * (b0 * b1 + b1 * b2);
    numerator[2] = 2.0 * b0 * b2;
    denominator[0] = 1.0 + a1 * a1 + a2 * a2;
    denominator[1] = 2.0 * (a1 + a1 * a2);
    denominator[2] = 2.0 * a2;
}

double BandResponse::gainDbAt (double frequency) const noexcept
{
    const double w = twoPi * frequency / rate;
    return squaredToDb (squaredMagnitude (std::cos (w), std::cos (2.0 * w)), -400.0);
}

//==============================================================================
void ResponseGrid::setFrequencies (double sampleRate, const std::vector<float>& frequencies)
{
    const double rate = safeSampleRate (sampleRate);
    cosW.resize (frequencies.size());
    cos2W.resize (frequencies.size());

    for (size_t i = 0; i < frequencies.size(); ++i)
    {
        const double w = twoPi * (double) frequencies[i] / rate;
        cosW[i] = std::cos (w);
        cos2W[i] = std::cos (2.0 * w);
    }
}

void ResponseGrid::multiplySquared (const BandResponse& band, std::vector<double>& squared) const
{
    // Points beyond the shorter of the two rows are left unchanged.
    const size_t n = std::min (squared.size(), cosW.size());

    if (band.isBroadband())
    {
        // A broadband response ignores the cosines, so it is read once for all points.
        const double g = band.squaredMagnitude (1.0, 1.0);

        for (size_t i = 0; i < n; ++i)
            squared[i] *= g;

        return;
    }

    for (size_t i = 0; i < n; ++i)
        squared[i] *= band.squaredMagnitude (cosW[i], cos2W[i]);
}

void ResponseGrid::toDecibels (const std::vector<double>& squared, std::vector<float>& db, float floorDb)
{
    db.resize (squared.size());

    for (size_t i = 0; i < squared.size(); ++i)
        db[i] = (float) squaredToDb (squared[i], floorDb);
}

// Magnitudes of bands in series multiply, so their dB values add; no bands gives 0 dB.
double combinedGainDbAt (const std::vector<BandResponse>& bands, double frequency)
{
    double sum = 0.0;

    for (const auto& band : bands)
        sum += band.gainDbAt (frequency);

    return sum;
}
} // namespace corvane
