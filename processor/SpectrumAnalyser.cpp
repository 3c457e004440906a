#include "SpectrumAnalyser.h"

#include <cmath>

namespace corvane
{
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

    clear();
}

float SpectrumAnalyser::pointFrequency (int point) noexcept
{
    return 20.0f * std::pow (1000.0f, (float) point / (float) (numPoints - 1));
}

void SpectrumAnalyser::clear() noexcept
{
    writeIndex = 0;
    fillCount = 0;
    hopCounter = 0;
    inputFifo.fill (0.0f);
    outputFifo.fill (0.0f);
    inputWork.fill (0.0f);
    outputWork.fill (0.0f);

    for (auto* curve : { &inputSpectrum, &outputSpectrum })
        for (auto& point : *curve)
            point.store (floorDb);
}

void SpectrumAnalyser::push (const float* input, const float* output, int numSamples) noexcept
{
    for (int j = 0; j < numSamples; ++j)
    {
        inputFifo[(size_t) writeIndex] = input[j];
        outputFifo[(size_t) writeIndex] = output[j];
        writeIndex = (writeIndex + 1) & (fftSize - 1);

        if (fillCount < fftSize)
        {
            ++fillCount;

            if (fillCount < fftSize)
                continue;
        }

        if (++hopCounter >= hopSize)
        {
            hopCounter = 0;
            analyse();
        }
    }
}

void SpectrumAnalyser::analyse() noexcept
{
    transformInto (inputFifo, inputWork, inputSpectrum);
    transformInto (outputFifo, outputWork, outputSpectrum);
}

void SpectrumAnalyser::transformInto (const std::array<float, fftSize>& fifo, std::array<float, fftSize * 2>& work,
                                      Curve& curve) noexcept
{
    // Oldest sample first: the FIFO's next write position holds the oldest one.
    const auto oldest = (size_t) writeIndex;
    const auto tail = (size_t) fftSize - oldest;
    std::copy (fifo.begin() + (std::ptrdiff_t) oldest, fifo.end(), work.begin());
    std::copy (fifo.begin(), fifo.begin() + (std::ptrdiff_t) oldest, work.begin() + (std::ptrdiff_t) tail);
    std::fill (work.begin() + fftSize, work.end(), 0.0f);

    for (size_t k = 0; k < (size_t) fftSize; ++k)
        work[k] *= window[k];

    // Only bins up to 2047 are read, so the negative frequencies need not be computed.
    fft.performFrequencyOnlyForwardTransform (work.data(), true);

    const float nyquist = std::max (0.5f * (float) sampleRate, 1.0f);
    constexpr int topBin = fftSize / 2 - 1;
    constexpr float inverseSize = 1.0f / (float) fftSize;

    for (int i = 0; i < numPoints; ++i)
    {
        const float position = juce::jlimit (0.0f, (float) topBin, pointFrequency (i) / nyquist * (float) (fftSize / 2));
        const int bin = juce::jlimit (0, topBin, (int) std::floor (position));
        const int nextBin = std::min (bin + 1, topBin);
        const float low = work[(size_t) bin];
        const float magnitude = ((work[(size_t) nextBin] - low) * (position - (float) bin) + low) * inverseSize;

        const float level = magnitude > 0.0f ? juce::jlimit (floorDb, ceilingDb, 20.0f * std::log10 (magnitude)) : floorDb;

        auto& point = curve[(size_t) i];
        const float old = point.load (std::memory_order_relaxed);
        const float coefficient = level > old ? riseCoefficient : fallCoefficient;
        point.exchange (old + (level - old) * coefficient);
    }
}
} // namespace corvane
