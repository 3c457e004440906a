#pragma once

#include <juce_dsp/juce_dsp.h>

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

    void setSampleRate (double newSampleRate) noexcept { sampleRate = newSampleRate; }

    /** One mono input and output sample per output sample of the processor. */
    void push (const float* input, const float* output, int numSamples) noexcept;

    float getInputLevelDb (int point) const noexcept { return readPoint (inputSpectrum, point); }
    float getOutputLevelDb (int point) const noexcept { return readPoint (outputSpectrum, point); }

    /** The frequency that display point i shows: 20 Hz to 20 kHz on a logarithmic axis. */
    static float pointFrequency (int point) noexcept;

private:
    using Curve = std::array<std::atomic<float>, numPoints>;

    static float readPoint (const Curve& curve, int point) noexcept
    {
        return juce::isPositiveAndBelow (point, numPoints) ? curve[(size_t) point].load() : floorDb;
    }

    void analyse() noexcept;
    void transformInto (const std::array<float, fftSize>& fifo, std::array<float, fftSize * 2>& work, Curve& curve) noexcept;

    juce::dsp::FFT fft { fftOrder };
    std::array<float, fftSize> window {};
    std::array<float, fftSize> inputFifo {}, outputFifo {};
    std::array<float, fftSize * 2> inputWork {}, outputWork {};
    int writeIndex = 0;
    int fillCount = 0;
    int hopCounter = 0;
    double sampleRate = 44100.0;

    Curve inputSpectrum, outputSpectrum;
};
} // namespace corvane
