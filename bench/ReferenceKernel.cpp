/*
 * Builds ten dynamic-EQ bands once from the sample rate and then runs them in 8-sample chunks. The
 * constructor designs each band's four band-pass detector sections, its two bell sections and its
 * attack and release coefficients. process visits every band over one chunk before moving to the
 * next chunk, and getEnvelopeSum reads back the envelopes the detectors leave. Sections and
 * envelopes keep their state between calls, so successive process calls continue one stream.
 */
#include "ReferenceKernel.h"

#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

/** Band-pass, 0 dB at the centre; the same formulas as the framework's factory. */
void designBandPass (double rate, double frequency, double q, float& b0, float& b1, float& b2, float& a1, float& a2)
{
    // n is the cotangent of pi·f/rate, the prewarped term of the bilinear design; at 48 kHz and 1
    // kHz, n ≈ 15.26.
    const double n = 1.0 / std::tan (pi * frequency / rate);
    const double c = 1.0 / (1.0 + n / q + n * n);
    b0 = (float) (c * n / q);
    b1 = 0.0f;
    b2 = (float) (-c * n / q);
    a1 = (float) (2.0 * c * (1.0 - n * n));
    a2 = (float) (c * (1.0 - n / q + n * n));
}

/** Peaking bell with linear gain g at the centre. */
void designBell (double rate, double frequency, double q, double g, float& b0, float& b1, float& b2, float& a1,
                 float& a2)
{
    // a is the square root of g, so at the centre the ratio (1 + alpha·a)/(1 + alpha/a) gives the
    // gain a·a = g.
    const double a = std::sqrt (g);
    const double w = 2.0 * pi * frequency / rate;
    const double alpha = std::sin (w) / (2.0 * q);
    const double a0 = 1.0 + alpha / a;
    b0 = (float) ((1.0 + alpha * a) / a0);
    b1 = (float) (-2.0 * std::cos (w) / a0);
    b2 = (float) ((1.0 - alpha * a) / a0);
    // In a peaking bell the numerator and denominator carry the same -2·cos(w) term, so a1 equals
    // b1 after normalising by a0.
    a1 = b1;
    a2 = (float) ((1.0 - alpha / a) / a0);
}
} // namespace

ReferenceKernel::ReferenceKernel (double sampleRate)
{
    const double q = 0.667; // two octaves wide

    for (int i = 0; i < numBands; ++i)
    {
        auto& band = bands[(size_t) i];
        // Log-spaced centres from 60 Hz to 60·200 = 12 kHz: i = 0 gives 60 Hz, i = 9 gives 12000
        // Hz, and i = 5 gives about 1.14 kHz.
        const double frequency = 60.0 * std::pow (200.0, i / double (numBands - 1));
        // Bell gains rise by 1 dB per band, from -6 dB at band 0 (about 0.50 linear) to +3 dB at
        // band 9.
        const double gain = std::pow (10.0, (-6.0 + i) / 20.0);

        for (auto* s : { &band.mainLeft, &band.mainRight, &band.keyLeft, &band.keyRight })
            designBandPass (sampleRate, frequency, q, s->b0, s->b1, s->b2, s->a1, s->a2);

        for (auto* s : { &band.bellLeft, &band.bellRight })
            designBell (sampleRate, frequency, q, gain, s->b0, s->b1, s->b2, s->a1, s->a2);

        // One-pole coefficients exp(-1/(rate·τ)) for a 15 ms attack and a 140 ms release; at 48
        // kHz the attack is exp(-1/720) ≈ 0.9986.
        band.attack = (float) std::exp (-1.0 / (sampleRate * 0.015));
        band.release = (float) std::exp (-1.0 / (sampleRate * 0.140));
    }
}

void ReferenceKernel::process (float* const* main, const float* const* key, int n) noexcept
{
    float* outLeft = main[0];
    float* outRight = main[1];
    const float* keyLeft = key[0];
    const float* keyRight = key[1];

    // The detectors read the dry input, the bells filter the output in series.
    float dryLeft[chunkLength], dryRight[chunkLength];

    for (int start = 0; start < n; start += chunkLength)
    {
        // The last chunk may be short: n = 20 runs chunks of 8, 8 and 4.
        const int len = n - start < chunkLength ? n - start : chunkLength;

        // The dry copy is needed because the bells below overwrite main in place; without it each
        // later band's detectors would hear the earlier bands' bell output.
        for (int j = 0; j < len; ++j)
        {
            dryLeft[j] = outLeft[start + j];
            dryRight[j] = outRight[start + j];
        }

        for (auto& band : bands)
        {
            for (int j = 0; j < len; ++j)
            {
                const float mL = band.mainLeft.process (dryLeft[j]);
                const float mR = band.mainRight.process (dryRight[j]);
                const float sL = band.keyLeft.process (keyLeft[start + j]);
                const float sR = band.keyRight.process (keyRight[start + j]);
                // The mean square of both main channels plus the mean square of both key channels,
                // so either signal can drive the envelope.
                const float x = (mL * mL + mR * mR) * 0.5f + (sL * sL + sR * sR) * 0.5f;
                // The attack coefficient is used while the level rises and the release coefficient
                // while it falls.
                const float c = x > band.envelope ? band.attack : band.release;
                band.envelope = (1.0f - c) * x + c * band.envelope;
            }

            // Each band's bells filter the running output, so all ten bells act in series on the
            // main signal.
            for (int j = 0; j < len; ++j)
            {
                outLeft[start + j] = band.bellLeft.process (outLeft[start + j]);
                outRight[start + j] = band.bellRight.process (outRight[start + j]);
            }
        }
    }
}

float ReferenceKernel::getEnvelopeSum() const noexcept
{
    float sum = 0.0f;

    for (const auto& band : bands)
        sum += band.envelope;

    return sum;
}
