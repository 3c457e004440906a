/*
 * Wraps one processor in a host-like setup. The constructor sets a layout of two stereo inputs and
 * one stereo output, prepares the processor at the class's fixed rate and block size, and sizes
 * one shared buffer. Parameters are set through the parameter tree in natural units, and
 * setUpBands writes the same layout into every band slot. Each block is loaded from the material
 * at a rolling position and then processed in place, so loadNextBlock must come before each
 * process call.
 */
#include "BenchProcessor.h"

#include <cmath>

using namespace corvane;

BenchProcessor::BenchProcessor (const ProgrammeMaterial& materialToUse)
    : material (materialToUse)
    , processor (std::make_unique<CorvaneAudioProcessor>())
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    // The layout is set before prepareToPlay, so that preparation and the channel counts read
    // below include the sidechain bus.
    const bool layoutAccepted = processor->setBusesLayout (layout);
    jassert (layoutAccepted);
    juce::ignoreUnused (layoutAccepted);

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    // With the accepted layout this gives four channels: 0 and 1 carry the main signal, 2 and 3
    // the sidechain, and processBlock writes its output over channels 0 and 1.
    buffer.setSize (juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels()),
                    blockSize);
}

void BenchProcessor::set (const juce::String& id, float value)
{
    auto* parameter = processor->getParameterTree().getParameter (id);
    jassert (parameter != nullptr);

    // In release builds an unknown id is silently ignored.
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void BenchProcessor::setBand (int band, int field, float value)
{
    set (bandParameterId (band, field), value);
}

float BenchProcessor::bandCentre (int band) noexcept
{
    // Spaces the slots evenly on a log scale from 60 Hz to 60 * 200 = 12 kHz. For example, slot 1
    // of ten lands at 60 * 200^(1/9), about 108 Hz.
    return 60.0f * std::pow (200.0f, (float) band / float (numBands - 1));
}

void BenchProcessor::setUpBands (int numActive)
{
    for (int band = 0; band < numBands; ++band)
    {
        // Only the activity flag depends on numActive, so inactive slots still hold the full
        // settings.
        setBand (band, activeField, band < numActive ? 1.0f : 0.0f);
        setBand (band, sourceField, 2.0f);
        setBand (band, detectField, 0.0f);
        setBand (band, frequencyField, bandCentre (band));
        setBand (band, widthField, 2.0f);
        setBand (band, thresholdField, -30.0f);
        setBand (band, ratioField, 4.0f);
        setBand (band, attackField, 10.0f);
        setBand (band, releaseField, 120.0f);
        setBand (band, makeupField, 2.0f);
    }
}

void BenchProcessor::loadNextBlock() noexcept
{
    // fillHostBuffer wraps at the end of the material, so any number of blocks can be loaded.
    position = material.fillHostBuffer (buffer, position);
}

void BenchProcessor::run (int numBlocks) noexcept
{
    for (int i = 0; i < numBlocks; ++i)
    {
        loadNextBlock();
        process();
    }
}
