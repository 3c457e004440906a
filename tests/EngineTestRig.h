#pragma once

#include "CorvaneAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

/** A prepared processor with helpers to set parameters and to run signals through it in blocks.
    The buffer layout follows the buses: main input channels first, then the sidechain.
*/
class EngineTestRig
{
public:
    explicit EngineTestRig (int mainChannels = 2, int sidechainChannels = 2)
        : processor (std::make_unique<CorvaneAudioProcessor>())
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (channelSet (mainChannels));
        layout.inputBuses.add (channelSet (sidechainChannels));
        layout.outputBuses.add (channelSet (mainChannels));
        EXPECT_TRUE (processor->setBusesLayout (layout));
        numChannels = mainChannels + sidechainChannels;
    }

    static juce::AudioChannelSet channelSet (int channels)
    {
        return channels == 0   ? juce::AudioChannelSet::disabled()
               : channels == 1 ? juce::AudioChannelSet::mono()
                               : juce::AudioChannelSet::stereo();
    }

    void setGlobal (const char* id, float value)
    {
        auto* parameter = processor->getParameterTree().getParameter (id);
        ASSERT_NE (parameter, nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void setBand (int band, int field, float value)
    {
        auto* parameter = processor->getBandParameter (band, field);
        ASSERT_NE (parameter, nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** A steady compressor band: symmetric time constants keep the envelope free of bias. */
    void setCompressorBand (int band, float frequency, float width, float threshold, float ratio)
    {
        setBand (band, corvane::activeField, 1.0f);
        setBand (band, corvane::frequencyField, frequency);
        setBand (band, corvane::widthField, width);
        setBand (band, corvane::thresholdField, threshold);
        setBand (band, corvane::ratioField, ratio);
        setBand (band, corvane::attackField, 100.0f);
        setBand (band, corvane::releaseField, 100.0f);
        setBand (band, corvane::makeupField, 0.0f);
    }

    void prepare (double rate, int blockSize)
    {
        sampleRate = rate;
        processor->prepareToPlay (rate, blockSize);
    }

    /** Runs numSamples through the processor in blocks; the main input carries a sine of the
        given amplitude on every channel, the sidechain another one. Returns the last block.
    */
    const juce::AudioBuffer<float>& runSines (int numSamples, int blockSize, float frequency, float mainAmplitude,
                                              float sideAmplitude)
    {
        buffer.setSize (numChannels, blockSize, false, false, true);
        input.setSize (numChannels, blockSize, false, false, true);
        juce::MidiBuffer midi;
        const int mainChannels = processor->getChannelCountOfBus (true, 0);

        for (int done = 0; done < numSamples; done += blockSize)
        {
            const int n = std::min (blockSize, numSamples - done);
            buffer.setSize (numChannels, n, false, false, true);
            input.setSize (numChannels, n, false, false, true);

            for (int i = 0; i < n; ++i)
            {
                const auto phase = 2.0 * juce::MathConstants<double>::pi * frequency * (double) (time + i) / sampleRate;
                const auto value = (float) std::sin (phase);

                for (int ch = 0; ch < numChannels; ++ch)
                    buffer.setSample (ch, i, value * (ch < mainChannels ? mainAmplitude : sideAmplitude));
            }

            input.makeCopyOf (buffer, true);
            processor->processBlock (buffer, midi);
            time += n;
        }

        return buffer;
    }

    /** RMS in dB of one channel of a buffer. */
    static float rmsDb (const juce::AudioBuffer<float>& b, int channel)
    {
        return juce::Decibels::gainToDecibels (b.getRMSLevel (channel, 0, b.getNumSamples()), -200.0f);
    }

    std::unique_ptr<CorvaneAudioProcessor> processor;
    juce::AudioBuffer<float> buffer, input;
    int numChannels = 4;
    double sampleRate = 48000.0;
    long long time = 0;
};
