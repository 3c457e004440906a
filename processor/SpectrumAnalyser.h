#pragma once

#include "PackedRealFft.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace corvane
{
/** Turns the processor's mono input and output streams into two 320-point display curves in dB.
    The audio thread pushes samples and analyses every 2048 samples once 4096 have been seen;
    the editor reads the curves through atomic loads at any time.
*/
class SpectrumAnalyser
{
public:
    static constexpr int fftOrder = 12;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int hopSize = 2048;
    static constexpr int numPoints = 320;
    static constexpr float floorDb = -90.0f;
    static constexpr float ceilingDb = 6.0f;
    static constexpr float riseCoefficient = 0.34f;
    static constexpr float fallCoefficient = 0.12f;

    SpectrumAnalyser();

    /** Empties the FIFOs and counters and sets both curves to the floor; not for the audio thread
        while it pushes.
    */
    void clear() noexcept;

    /** Also works out which two bins each display point reads, and how far between them it lies. */
    void setSampleRate (double newSampleRate) noexcept;

    /** One mono input and output sample per output sample of the processor. */
    void push (const float* input, const float* output, int numSamples) noexcept;

    float getInputLevelDb (int point) const noexcept { return readPoint (inputSpectrum, point); }
    float getOutputLevelDb (int point) const noexcept { return readPoint (outputSpectrum, point); }

    /** The frequency that display point i shows: 20 Hz to 20 kHz on a logarithmic axis. */
    static float pointFrequency (int point) noexcept;

private:
    using Curve = std::array<std::atomic<float>, numPoints>;
    using Levels = std::array<float, numPoints>;

    static float readPoint (const Curve& curve, int point) noexcept
    {
        return juce::isPositiveAndBelow (point, numPoints) ? curve[(size_t) point].load() : floorDb;
    }

    void analyse() noexcept;
    /** Turns magnitudes (overwritten) into levels, moves the levels towards them and publishes them. */
    static void updateCurve (Curve& curve, Levels& levels, Levels& magnitudes) noexcept;

    // Both frames go through one packed transform: the input as the first signal, the output as
    // the second.
    PackedRealFft fft { fftOrder };
    std::array<float, fftSize> window {};
    std::array<float, fftSize> inputFifo {}, outputFifo {};
    // Each point reads the magnitudes of two neighbouring bins, entries pointLow and pointHigh of
    // the bins in use; low points share their bins, so each bin in use is worked out only once.
    static constexpr int maxBinsInUse = 2 * numPoints;
    std::array<int, maxBinsInUse> binsInUse{};
    int numBinsInUse = 0;
    std::array<int, numPoints> pointLow{}, pointHigh{};
    std::array<float, numPoints> pointFractions {};
    int writeIndex = 0;
    int fillCount = 0;
    int hopCounter = 0;
    double sampleRate = 44100.0;

    // The curves as last published, for the audio thread's own reading.
    Levels inputLevels{}, outputLevels{};
    Curve inputSpectrum, outputSpectrum;
};
} // namespace corvane
