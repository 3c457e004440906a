#pragma once

#include "CorvaneAudioProcessor.h"
#include "ProgrammeMaterial.h"

#include <memory>

/** A processor prepared as a host would prepare it: 48 kHz, 512-sample blocks, stereo main with a
    stereo sidechain, fed from pre-generated programme material.
*/
class BenchProcessor
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    explicit BenchProcessor (const ProgrammeMaterial& material);

    CorvaneAudioProcessor& get() noexcept { return *processor; }

    /** Sets a parameter in its natural units, as the host or the editor would. */
    void set (const juce::String& id, float value);
    void setBand (int band, int field, float value);

    /** The band layout used throughout: slot i at 60 Hz * 200^(i/9), two octaves wide, threshold
        -30 dB, ratio 4, source Both, detect Band, make-up +2 dB; slots from numActive upward off.
    */
    void setUpBands (int numActive);

    /** Copies the next block of programme into the host buffer (not timed). */
    void loadNextBlock() noexcept;

    /** One processBlock call over the loaded block. */
    void process() noexcept { processor->processBlock (buffer, midi); }

    /** Processes the given number of blocks to let ramps and first designs settle. */
    void run (int numBlocks) noexcept;

    static float bandCentre (int band) noexcept;

    juce::AudioBuffer<float>& getBuffer() noexcept { return buffer; }

private:
    const ProgrammeMaterial& material;
    std::unique_ptr<CorvaneAudioProcessor> processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    int position = 0;
};
