#include "CorvaneAudioProcessor.h"

#include "CorvaneAudioProcessorEditor.h"

using namespace corvane;

namespace
{
bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}

float loadOrZero (const std::atomic<float>* value) noexcept { return value != nullptr ? value->load() : 0.0f; }
} // namespace

//==============================================================================
juce::AudioProcessor::BusesProperties CorvaneAudioProcessor::makeBusesProperties()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

CorvaneAudioProcessor::CorvaneAudioProcessor()
    : juce::AudioProcessor (makeBusesProperties())
    , parameters (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    for (auto& value : gainReductionValues)
        value.store (0.0f);

    for (auto& value : detectorLevels)
        value.store (0.0f);

    for (int band = 0; band < numBands; ++band)
        for (int field = 0; field < numBandFields; ++field)
            bandParameterTable[(size_t) band][(size_t) field] =
                parameters.getRawParameterValue (bandParameterId (band, field));

    powerValue = parameters.getRawParameterValue (ParamIds::power);
    mixValue = parameters.getRawParameterValue (ParamIds::mix);
    outputValue = parameters.getRawParameterValue (ParamIds::output);

    registerParameterListeners();
    resetBandEngines();
}

CorvaneAudioProcessor::~CorvaneAudioProcessor() { unregisterParameterListeners(); }

void CorvaneAudioProcessor::registerParameterListeners()
{
    for (const auto& id : getAllParameterIds())
        parameters.addParameterListener (id, this);
}

void CorvaneAudioProcessor::unregisterParameterListeners()
{
    for (const auto& id : getAllParameterIds())
        parameters.removeParameterListener (id, this);
}

//==============================================================================
bool CorvaneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOut = layouts.getMainOutputChannelSet();

    if (! isMonoOrStereo (mainOut))
        return false;

    if (layouts.getMainInputChannelSet() != mainOut)
        return false;

    const auto sidechain = layouts.inputBuses.size() > 1 ? layouts.getChannelSet (true, 1) : juce::AudioChannelSet();
    return sidechain.isDisabled() || isMonoOrStereo (sidechain);
}

void CorvaneAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    currentSampleRate = safeSampleRate (sampleRate);

    const int size = juce::jmax (16384, maximumBlockSize);

    if (dryBuffer.getNumChannels() != 2 || dryBuffer.getNumSamples() != size)
        dryBuffer.setSize (2, size);

    resetBandEngines();
}

void CorvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    auto input = getBusBuffer (buffer, true, 0);
    auto output = getBusBuffer (buffer, false, 0);
    const int n = buffer.getNumSamples();

    if (input.getNumChannels() <= 0 || output.getNumChannels() <= 0 || n <= 0)
        return;

    // The main input and output share the host buffer's first channels, so the input is already in
    // place; only a second output channel fed from a mono input and any extra outputs need writing.
    if (output.getNumChannels() > 1 && input.getNumChannels() < 2)
        output.copyFrom (1, 0, input, 0, 0, n);

    for (int channel = 2; channel < output.getNumChannels(); ++channel)
        output.clear (channel, 0, n);
}

juce::AudioProcessorEditor* CorvaneAudioProcessor::createEditor() { return new CorvaneAudioProcessorEditor (*this); }

//==============================================================================
juce::RangedAudioParameter* CorvaneAudioProcessor::getBandParameter (int band, int field) const
{
    if (! juce::isPositiveAndBelow (band, numBands))
        return nullptr;

    return parameters.getParameter (bandParameterId (band, field));
}

void CorvaneAudioProcessor::beginBandGesture (int band, int field)
{
    if (auto* parameter = getBandParameter (band, field))
        parameter->beginChangeGesture();
}

void CorvaneAudioProcessor::endBandGesture (int band, int field)
{
    if (auto* parameter = getBandParameter (band, field))
        parameter->endChangeGesture();
}

void CorvaneAudioProcessor::beginGesture (const juce::String& globalParameterId)
{
    if (auto* parameter = parameters.getParameter (globalParameterId))
        parameter->beginChangeGesture();
}

void CorvaneAudioProcessor::endGesture (const juce::String& globalParameterId)
{
    if (auto* parameter = parameters.getParameter (globalParameterId))
        parameter->endChangeGesture();
}

float CorvaneAudioProcessor::getRawBandValue (int band, int field) const noexcept
{
    if (! juce::isPositiveAndBelow (band, numBands) || ! juce::isPositiveAndBelow (field, numBandFields))
        return 0.0f;

    return loadOrZero (bandParameterTable[(size_t) band][(size_t) field]);
}

bool CorvaneAudioProcessor::isPowerOn() const noexcept { return loadOrZero (powerValue) >= 0.5f; }

void CorvaneAudioProcessor::parameterChanged (const juce::String&, float)
{
    if (! suppressModified.load())
        presetModified.exchange (true);
}

//==============================================================================
BandSettings CorvaneAudioProcessor::readBandSettings (int slot) const noexcept
{
    if (! juce::isPositiveAndBelow (slot, numBands))
        return {};

    std::array<float, numBandFields> raw {};

    for (int field = 0; field < numBandFields; ++field)
        raw[(size_t) field] = loadOrZero (bandParameterTable[(size_t) slot][(size_t) field]);

    return bandSettingsFromRaw (raw);
}

BandSnapshot CorvaneAudioProcessor::getBandSnapshot (int slot) const noexcept
{
    if (! juce::isPositiveAndBelow (slot, numBands))
        return {};

    return { readBandSettings (slot), getGainReductionDb (slot), getDetectorLevelDb (slot) };
}

bool CorvaneAudioProcessor::isBandActive (int slot) const noexcept { return getRawBandValue (slot, activeField) >= 0.5f; }

int CorvaneAudioProcessor::getActiveBandCount() const noexcept
{
    int count = 0;

    for (int slot = 0; slot < numBands; ++slot)
        count += isBandActive (slot) ? 1 : 0;

    return count;
}

void CorvaneAudioProcessor::resetBandEngines()
{
    for (int slot = 0; slot < numBands; ++slot)
        clearBandMeters (slot);
}

//==============================================================================
float CorvaneAudioProcessor::getGainReductionDb (int slot) const noexcept
{
    return juce::isPositiveAndBelow (slot, numBands) ? gainReductionValues[(size_t) slot].load() : 0.0f;
}

float CorvaneAudioProcessor::getDetectorLevelDb (int slot) const noexcept
{
    return juce::isPositiveAndBelow (slot, numBands) ? detectorLevels[(size_t) slot].load()
                                                     : BandLimits::inactiveLevelDb;
}

void CorvaneAudioProcessor::setBandMeters (int slot, float detectorLevelDb, float gainReductionDb) noexcept
{
    if (! juce::isPositiveAndBelow (slot, numBands))
        return;

    detectorLevels[(size_t) slot].exchange (detectorLevelDb);
    gainReductionValues[(size_t) slot].exchange (gainReductionDb);
}

//==============================================================================
// This creates new instances of the plugin.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new CorvaneAudioProcessor(); }
