#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A few seconds of stereo programme and stereo key signal, generated once so that no benchmark pays
    for synthesis: noise bursts (shaped towards pink), a bass line, a lead tone and a hi-hat-like
    burst on the main input; kick-like thumps and a pad on the sidechain. Levels sit around
    -14 dBFS RMS, so the bands' thresholds of -20 to -35 dB make them work.
*/
class ProgrammeMaterial
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int mainChannels = 2;
    static constexpr int sidechainChannels = 2;

    explicit ProgrammeMaterial (int lengthInSamples = 4 * 48000);

    int getLength() const noexcept { return main.getNumSamples(); }
    const juce::AudioBuffer<float>& getMain() const noexcept { return main; }
    const juce::AudioBuffer<float>& getSidechain() const noexcept { return sidechain; }

    /** Copies the programme starting at position (wrapping around) into a host-style buffer whose
        channels 0 and 1 are the main input and 2 and 3 the sidechain; returns the next position.
    */
    int fillHostBuffer (juce::AudioBuffer<float>& hostBuffer, int position) const noexcept;

private:
    juce::AudioBuffer<float> main, sidechain;
};
