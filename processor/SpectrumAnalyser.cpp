#include "SpectrumAnalyser.h"

#include "LaneVectors.h"

#include <algorithm>
#include <cmath>

namespace corvane
{
namespace
{
/** A point's new level, from its magnitude (already scaled) and that magnitude's log2, one point
    (Float is float) or a register of points at a time, with the same operations in every lane.
*/
template <typename Float, typename Broadcast>
CORVANE_ALWAYS_INLINE inline Float movedLevel (Float magnitude, Float logarithm, Float old, Broadcast all) noexcept
{
    const Float floor = all (SpectrumAnalyser::floorDb), ceiling = all (SpectrumAnalyser::ceilingDb);

    // 20 · log10 (v) as 20 · log10 (2) · log2 (v): the same level to float precision.
    Float level = all (6.0205999f) * logarithm;
    level = level < floor ? floor : level;
    level = ceiling < level ? ceiling : level;
    level = magnitude > Float{} ? level : floor; // silence, and NaN, read the floor

    const Float coefficient =
        level > old ? all (SpectrumAnalyser::riseCoefficient) : all (SpectrumAnalyser::fallCoefficient);
    return old + (level - old) * coefficient;
}
} // namespace

SpectrumAnalyser::SpectrumAnalyser()
{
    // A Hann window scaled so that its mean is 1, as the framework's normalised windowing function.
    double sum = 0.0;

    for (int k = 0; k < fftSize; ++k)
    {
        window[(size_t) k] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * k / (fftSize - 1)));
        sum += window[(size_t) k];
    }

    const auto scale = (float) (fftSize / sum);

    for (auto& w : window)
        w *= scale;

    setSampleRate (sampleRate);
    clear();
}

float SpectrumAnalyser::pointFrequency (int point) noexcept
{
    return 20.0f * std::pow (1000.0f, (float) point / (float) (numPoints - 1));
}

void SpectrumAnalyser::setSampleRate (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;

    const float nyquist = std::max (0.5f * (float) sampleRate, 1.0f);
    constexpr int topBin = fftSize / 2 - 1;

    // The points rise in frequency, so their bins never fall: a point's bins are among the last
    // two listed (the previous point's) or new ones, and the list stays in rising order.
    numBinsInUse = 0;

    const auto entryOf = [this] (int bin)
    {
        for (int entry = numBinsInUse - 1; entry >= std::max (0, numBinsInUse - 2); --entry)
            if (binsInUse[(size_t) entry] == bin)
                return entry;

        binsInUse[(size_t) numBinsInUse] = bin;
        return numBinsInUse++;
    };

    for (int i = 0; i < numPoints; ++i)
    {
        const float position =
            juce::jlimit (0.0f, (float) topBin, pointFrequency (i) / nyquist * (float) (fftSize / 2));
        const int bin = juce::jlimit (0, topBin, (int) std::floor (position));
        pointLow[(size_t) i] = entryOf (bin);
        pointHigh[(size_t) i] = entryOf (std::min (bin + 1, topBin));
        pointFractions[(size_t) i] = position - (float) bin;
    }
}

void SpectrumAnalyser::clear() noexcept
{
    writeIndex = 0;
    fillCount = 0;
    hopCounter = 0;
    inputFifo.fill (0.0f);
    outputFifo.fill (0.0f);

    inputLevels.fill (floorDb);
    outputLevels.fill (floorDb);

    for (auto* curve : { &inputSpectrum, &outputSpectrum })
        for (auto& point : *curve)
            point.store (floorDb);
}

void SpectrumAnalyser::push (const float* input, const float* output, int numSamples) noexcept
{
    // Runs of samples that end at the FIFO's wrap, at the sample that fills it, or at the sample
    // that completes a hop; only the end of a run can trigger an analysis.
    while (numSamples > 0)
    {
        const int untilEvent = fillCount < fftSize ? fftSize - fillCount : hopSize - hopCounter;
        const int run = std::min ({ numSamples, fftSize - writeIndex, untilEvent });

        std::copy (input, input + run, inputFifo.begin() + writeIndex);
        std::copy (output, output + run, outputFifo.begin() + writeIndex);
        writeIndex = (writeIndex + run) & (fftSize - 1);
        input += run;
        output += run;
        numSamples -= run;

        if (fillCount < fftSize)
        {
            fillCount += run;

            if (fillCount < fftSize)
                continue;

            // The sample that fills the FIFOs is the first of the hop.
            ++hopCounter;
        }
        else
        {
            hopCounter += run;
        }

        if (hopCounter >= hopSize)
        {
            hopCounter = 0;
            analyse();
        }
    }
}

void SpectrumAnalyser::analyse() noexcept
{
    // Oldest sample first: the FIFOs' next write position holds the oldest one.
    const int oldest = writeIndex;
    const int tail = fftSize - oldest;
    auto* first = fft.getFirstSignal();
    auto* second = fft.getSecondSignal();
    const auto* w = window.data();

    for (int k = 0; k < tail; ++k)
    {
        first[k] = inputFifo[(size_t) (oldest + k)] * w[k];
        second[k] = outputFifo[(size_t) (oldest + k)] * w[k];
    }

    for (int k = 0; k < oldest; ++k)
    {
        first[tail + k] = inputFifo[(size_t) k] * w[tail + k];
        second[tail + k] = outputFifo[(size_t) k] * w[tail + k];
    }

    fft.perform();

    // Each point's magnitude first, then its level and ballistics in loops without a branch: the
    // comparisons of a spectrum with its curve go either way at random and would be mispredicted.
    std::array<float, maxBinsInUse> inputOfBin, outputOfBin;

    for (size_t m = 0; m < (size_t) numBinsInUse; ++m)
    {
        const auto magnitudes = fft.getMagnitudes (binsInUse[m]);
        inputOfBin[m] = magnitudes.first;
        outputOfBin[m] = magnitudes.second;
    }

    Levels inputMagnitudes, outputMagnitudes;

    for (size_t i = 0; i < (size_t) numPoints; ++i)
    {
        const auto low = (size_t) pointLow[i], high = (size_t) pointHigh[i];
        const float fraction = pointFractions[i];

        inputMagnitudes[i] = (inputOfBin[high] - inputOfBin[low]) * fraction + inputOfBin[low];
        outputMagnitudes[i] = (outputOfBin[high] - outputOfBin[low]) * fraction + outputOfBin[low];
    }

    updateCurve (inputSpectrum, inputLevels, inputMagnitudes);
    updateCurve (outputSpectrum, outputLevels, outputMagnitudes);
}

void SpectrumAnalyser::updateCurve (Curve& curve, Levels& levels, Levels& magnitudes) noexcept
{
    constexpr float inverseSize = 1.0f / (float) fftSize;

    // log2 is the cheaper logarithm in common maths libraries. Silence (0) gives −inf here and NaN
    // stays NaN; both read the floor.
    Levels logarithms;

    for (size_t i = 0; i < (size_t) numPoints; ++i)
    {
        magnitudes[i] *= inverseSize;
        logarithms[i] = std::log2 (magnitudes[i]);
    }

#if CORVANE_LANE_VECTORS
    using R = lanes::Register<4>;
    static_assert (numPoints % 4 == 0);

    for (size_t i = 0; i < (size_t) numPoints; i += 4)
        R::store (&levels[i],
                  movedLevel (R::load (&magnitudes[i]), R::load (&logarithms[i]), R::load (&levels[i]), R::broadcast));
#else
    for (size_t i = 0; i < (size_t) numPoints; ++i)
        levels[i] = movedLevel (magnitudes[i], logarithms[i], levels[i], [] (float x) { return x; });
#endif

    // Only this thread writes the curves, so a plain atomic store publishes as safely as an
    // exchange, without the exchange's locked read-modify-write on every point.
    for (size_t i = 0; i < (size_t) numPoints; ++i)
        curve[i].store (levels[i], std::memory_order_relaxed);
}
} // namespace corvane
