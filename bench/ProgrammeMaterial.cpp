/*
 * Builds a repeatable stereo programme signal and a stereo sidechain signal sample by sample from
 * seeded noise, and then hands them out in host-sized blocks. The main signal mixes noise bursts,
 * a bass line, a lead tone, a high tone and hi-hat ticks, while the sidechain carries a kick on
 * each beat plus a quiet pad. fillHostBuffer copies from a rolling position, wraps at the end so
 * the material loops, and returns the position for the next call.
 */
#include "ProgrammeMaterial.h"

#include <cmath>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

/** A cheap pink-ish filter over white noise (three one-pole sections). */
class PinkishNoise
{
public:
    explicit PinkishNoise (juce::int64 seed)
        : random (seed)
    {
    }

    float next() noexcept
    {
        const float white = random.nextFloat() * 2.0f - 1.0f;
        // The sections have poles at 0.99765, 0.963 and 0.57, so the slow sections build up low
        // frequencies while the direct white term keeps some top end. The sum is scaled by 0.2.
        b0 = 0.99765f * b0 + white * 0.0990460f;
        b1 = 0.96300f * b1 + white * 0.2965164f;
        b2 = 0.57000f * b2 + white * 1.0526913f;
        return (b0 + b1 + b2 + white * 0.1848f) * 0.2f;
    }

    // This draws from the same Random as next() but leaves the filter state untouched.
    float nextWhite() noexcept { return random.nextFloat() * 2.0f - 1.0f; }

private:
    juce::Random random;
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
};

/** 0 to 1 to 0 with 5 ms edges, so that the bursts themselves do not click. */
double burstEnvelope (double t, double start, double length)
{
    const double edge = 0.005;
    const double u = t - start;

    if (u < 0.0 || u > length)
        return 0.0;

    // With length 0.3, u = 0.001 gives 0.2, u = 0.15 gives 1, and u = 0.298 gives 0.4.
    return juce::jmin (1.0, u / edge, (length - u) / edge);
}
} // namespace

ProgrammeMaterial::ProgrammeMaterial (int lengthInSamples)
    : main (mainChannels, lengthInSamples)
    , sidechain (sidechainChannels, lengthInSamples)
{
    // Fixed seeds make every run produce identical material, so every benchmark sees the same
    // input.
    PinkishNoise noiseL (17), noiseR (18), hat (19), padNoise (20);

    for (int i = 0; i < lengthInSamples; ++i)
    {
        const double t = i / sampleRate;
        // Time within the current half-second beat, running from 0 up to 0.5.
        const double beat = std::fmod (t, 0.5); // 120 bpm

        // Main: noise bursts of 300 ms every half second, a bass line, a lead tone, hi-hat ticks.
        const double bursts = 0.35 * burstEnvelope (beat, 0.05, 0.3);
        // The bass switches between 55 and 73.42 Hz every second.
        const double bassFreq = (std::fmod (t, 2.0) < 1.0) ? 55.0 : 73.42;
        const double bass = 0.18 * std::sin (twoPi * bassFreq * t);
        const double lead = 0.08 * (0.6 + 0.4 * std::sin (twoPi * 0.7 * t))
                            * std::sin (twoPi * 440.0 * t + 0.3 * std::sin (twoPi * 5.0 * t));
        const double upper = 0.04 * std::sin (twoPi * 2637.0 * t);
        const double hatLevel = 0.12 * std::exp (-std::fmod (t, 0.125) * 60.0);
        const float hatSample = (float) hatLevel * hat.nextWhite();

        main.setSample (0, i, (float) (bursts * noiseL.next() + bass + lead + upper) + hatSample);
        // The right channel differs from the left in its noise, lead level, inverted high tone and
        // quieter hat, so the programme is not mono.
        main.setSample (1, i, (float) (bursts * noiseR.next() + bass + 0.8 * lead - upper) + 0.7f * hatSample);

        // Sidechain: a kick on every beat (falling sine with a fast decay) and a quiet noise pad.
        const double kickPhase = twoPi * (45.0 * beat + 40.0 * (1.0 - std::exp (-beat * 30.0)) / 30.0);
        // kickPhase integrates a frequency of 45 + 40·e^(−30·beat) Hz, so each kick sweeps down
        // from 85 Hz toward 45 Hz while its level decays as e^(−12·beat).
        const double kick = 0.6 * std::exp (-beat * 12.0) * std::sin (kickPhase);
        const float pad = 0.03f * padNoise.next();

        sidechain.setSample (0, i, (float) kick + pad);
        // The pad is inverted between the two channels while the kick stays identical in both.
        sidechain.setSample (1, i, (float) kick - pad);
    }
}

int ProgrammeMaterial::fillHostBuffer (juce::AudioBuffer<float>& hostBuffer, int position) const noexcept
{
    const int total = getLength();
    const int n = hostBuffer.getNumSamples();
    int done = 0;

    while (done < n)
    {
        // A pass stops at the end of the material. For example, with total 1000, position 800 and
        // n 512, the first pass copies 200 samples, position wraps to 0, the second pass copies
        // 312, and the call returns 312.
        const int count = juce::jmin (n - done, total - position);

        for (int channel = 0; channel < mainChannels; ++channel)
            hostBuffer.copyFrom (channel, done, main, channel, position, count);

        // The sidechain is written only where the host buffer has channels beyond the main ones,
        // so a two-channel buffer receives the main signal alone.
        for (int channel = 0; channel < sidechainChannels && mainChannels + channel < hostBuffer.getNumChannels();
             ++channel)
            hostBuffer.copyFrom (mainChannels + channel, done, sidechain, channel, position, count);

        done += count;
        position = (position + count) % total;
    }

    return position;
}
