// What the spectrum analysis could save: the framework's FFT (its portable fallback engine on Linux)
// run as two real 4096-point transforms, as the analyser does, against one complex transform of the
// two signals packed as real and imaginary parts, from which both magnitude spectra follow; and the
// same packing in our own transform, which the analyser uses.

#include "PackedRealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr int order = 12;
constexpr int size = 1 << order;

std::vector<float> makeFrame (int seed)
{
    juce::Random random (seed);
    std::vector<float> frame ((size_t) size);

    for (auto& x : frame)
        x = random.nextFloat() * 2.0f - 1.0f;

    return frame;
}

void FftTwoRealTransforms (benchmark::State& state)
{
    const juce::dsp::FFT fft (order);
    const auto a = makeFrame (1), b = makeFrame (2);
    std::vector<float> workA ((size_t) size * 2), workB ((size_t) size * 2);

    for (auto _ : state)
    {
        std::copy (a.begin(), a.end(), workA.begin());
        std::fill (workA.begin() + size, workA.end(), 0.0f);
        std::copy (b.begin(), b.end(), workB.begin());
        std::fill (workB.begin() + size, workB.end(), 0.0f);
        fft.performFrequencyOnlyForwardTransform (workA.data(), true);
        fft.performFrequencyOnlyForwardTransform (workB.data(), true);
        benchmark::DoNotOptimize (workA.data());
        benchmark::DoNotOptimize (workB.data());
    }
}

void FftOnePackedComplexTransform (benchmark::State& state)
{
    using Complex = juce::dsp::Complex<float>;
    const juce::dsp::FFT fft (order);
    const auto a = makeFrame (1), b = makeFrame (2);
    std::vector<Complex> in ((size_t) size), out ((size_t) size);
    std::vector<float> magA ((size_t) size / 2), magB ((size_t) size / 2);

    for (auto _ : state)
    {
        for (size_t k = 0; k < (size_t) size; ++k)
            in[k] = { a[k], b[k] };

        fft.perform (in.data(), out.data(), false);

        // A[k] = (Z[k] + conj Z[N-k]) / 2, B[k] = (Z[k] - conj Z[N-k]) / 2i.
        for (size_t k = 0; k < (size_t) size / 2; ++k)
        {
            const auto z = out[k];
            const auto zm = std::conj (out[(size - k) & (size - 1)]);
            magA[k] = std::sqrt (std::norm (z + zm)) * 0.5f;
            magB[k] = std::sqrt (std::norm (z - zm)) * 0.5f;
        }

        benchmark::DoNotOptimize (magA.data());
        benchmark::DoNotOptimize (magB.data());
    }
}
/** Our packed transform with the magnitudes of every bin up to size / 2 of both signals. */
void FftPackedRealFft (benchmark::State& state)
{
    corvane::PackedRealFft fft (order);
    const auto a = makeFrame (1), b = makeFrame (2);
    std::vector<float> magA ((size_t) size / 2 + 1), magB ((size_t) size / 2 + 1);

    for (auto _ : state)
    {
        std::copy (a.begin(), a.end(), fft.getFirstSignal());
        std::copy (b.begin(), b.end(), fft.getSecondSignal());
        fft.perform();

        for (int k = 0; k <= size / 2; ++k)
        {
            const auto m = fft.getMagnitudes (k);
            magA[(size_t) k] = m.first;
            magB[(size_t) k] = m.second;
        }

        benchmark::DoNotOptimize (magA.data());
        benchmark::DoNotOptimize (magB.data());
    }
}

/** The transform alone, without copying in or reading magnitudes. */
void FftPackedRealFftTransformOnly (benchmark::State& state)
{
    corvane::PackedRealFft fft (order);
    const auto a = makeFrame (1), b = makeFrame (2);
    std::copy (a.begin(), a.end(), fft.getFirstSignal());
    std::copy (b.begin(), b.end(), fft.getSecondSignal());

    for (auto _ : state)
    {
        fft.perform();
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (FftTwoRealTransforms)->Unit (benchmark::kMicrosecond);
BENCHMARK (FftOnePackedComplexTransform)->Unit (benchmark::kMicrosecond);
BENCHMARK (FftPackedRealFft)->Unit (benchmark::kMicrosecond);
BENCHMARK (FftPackedRealFftTransformOnly)->Unit (benchmark::kMicrosecond);
