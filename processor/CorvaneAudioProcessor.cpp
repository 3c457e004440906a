/*
 * Runs the plug-in's audio path and keeps the parameter and meter values the editor reads. The
 * constructor caches each parameter's raw atomic once, so the audio thread reads plain atomics and
 * never looks anything up by id. prepareToPlay must size the scratch buffers before processBlock
 * can process; until then, or for longer blocks, the input passes through. processBlock copies and
 * cleans the main and sidechain inputs into scratch, lets the band bank write the output chunk by
 * chunk, then applies mix, output gain and power in 64-sample segments, feeds the analyser, and
 * finally hands the block to the monitor stage. Meter and monitor values cross threads as relaxed
 * atomics.
 */
#include "CorvaneAudioProcessor.h"

#include "BandBank.h"

#include "CorvaneAudioProcessorEditor.h"
#include "GainComputer.h"
#include "MixStage.h"
#include "SampleSanitiser.h"
#include "SmootherRamp.h"

using namespace corvane;

namespace
{
// The one test shared by the main output and the sidechain bus: anything wider than stereo, or
// empty, is refused.
bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}

// A null pointer, as getRawParameterValue gives for an id it does not know, reads as 0 instead of
// crashing.
float loadOrZero (const std::atomic<float>* value) noexcept { return value != nullptr ? value->load() : 0.0f; }

// A NaN or infinite dB value gives unity gain, so a bad host value cannot turn the whole output
// into NaN.
float outputGainFromDb (float db) noexcept { return std::isfinite (db) ? dynamics::decibelsToGain (db) : 1.0f; }

} // namespace

//==============================================================================
juce::AudioProcessor::BusesProperties CorvaneAudioProcessor::makeBusesProperties()
{
    // All three buses start stereo and enabled; isBusesLayoutSupported decides which narrower
    // layouts a host may pick.
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

CorvaneAudioProcessor::CorvaneAudioProcessor()
    : juce::AudioProcessor (makeBusesProperties())
    , parameters (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    // Filled once, here: the table is read per block by readBandSettings and getRawBandValue with
    // no id lookup.
    for (int band = 0; band < numBands; ++band)
        for (int field = 0; field < numBandFields; ++field)
            bandParameterTable[(size_t) band][(size_t) field] =
                parameters.getRawParameterValue (bandParameterId (band, field));

    for (int band = 0; band < numBands; ++band)
        bypassValues[(size_t) band] = parameters.getRawParameterValue (bandBypassParameterId (band));

    powerValue = parameters.getRawParameterValue (ParamIds::power);
    mixValue = parameters.getRawParameterValue (ParamIds::mix);
    outputValue = parameters.getRawParameterValue (ParamIds::output);

    // Every parameter reports to parameterChanged, which marks the preset as modified.
    registerParameterListeners();
    resetBandEngines();
    // With an empty host tree, readStoredSlot takes everything from the live slot, so the other
    // slot starts as a copy of the defaults.
    storedSlot = readStoredSlot ({});
}

// Removes the same ids that registerParameterListeners added, so the state object never calls back
// into a destroyed processor.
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
    // Main output must be mono or stereo, the main input must match it exactly, and the sidechain
    // may be off, mono or stereo.
    const auto mainOut = layouts.getMainOutputChannelSet();

    if (! isMonoOrStereo (mainOut))
        return false;

    if (layouts.getMainInputChannelSet() != mainOut)
        return false;

    // A layout with a single input bus counts as having its sidechain disabled.
    const auto sidechain = layouts.inputBuses.size() > 1 ? layouts.getChannelSet (true, 1) : juce::AudioChannelSet();
    return sidechain.isDisabled() || isMonoOrStereo (sidechain);
}

void CorvaneAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    currentSampleRate = safeSampleRate (sampleRate);

    // Hosts may send blocks longer than announced; up to 16384 samples are still processed. An
    // announcement beyond any real host's is not allocated: such blocks pass through.
    const int size = juce::jlimit (16384, maxScratchLength, maximumBlockSize);

    // The size is clamped to 16384 to 262144 samples: an announced 512 still gives 16384, an
    // announced million gives 262144. setSize runs only when the shape changes, so repeated
    // prepares with the same rate do not reallocate.
    for (auto* scratch : { &dryBuffer, &sidechainBuffer, &rawInputBuffer })
        if (scratch->getNumChannels() != 2 || scratch->getNumSamples() != size)
            scratch->setSize (2, size);

    analyser.setSampleRate (currentSampleRate);
    analyser.clear();

    // Ramp lengths in samples: 30 ms for parameters, 15 ms for switching a band on or off, 20 ms
    // for bypass; at 48000 Hz that is 1440, 720 and 960 samples.
    const auto parameterSteps = (int) std::floor (0.03 * currentSampleRate);
    const auto activeSteps = (int) std::floor (0.015 * currentSampleRate);
    const auto bypassSteps = (int) std::floor (0.02 * currentSampleRate);

    for (auto* smoother : { &mixSmoother, &outputGainSmoother, &powerSmoother })
        smoother->reset (parameterSteps);

    for (auto& band : bandEngines)
        band.setRampLengths (activeSteps, parameterSteps, bypassSteps);

    // Runs after the ramp lengths are set, so engines and smoothers start at the present parameter
    // values with no glide from stale ones.
    resetBandEngines();
    monitorStage.prepare (currentSampleRate);

    for (auto& band : bandEngines)
        band.resetAllFilters();
}

//==============================================================================
CorvaneAudioProcessor::ChannelCounts CorvaneAudioProcessor::getChannelCounts (const juce::AudioBuffer<float>& buffer) const noexcept
{
    // Never trust the buffer to hold every channel the layout announces.
    const int total = buffer.getNumChannels();
    // The sidechain's first channel sits right after the main input's channels, so mainIn is its
    // offset. Its count is clamped to what the buffer holds beyond them: with mainIn 2 and a
    // stereo sidechain, 4 channels give 2, 3 give 1 and 2 give 0.
    const int mainIn = getChannelCountOfBus (true, 0);
    const int sidechainBus = getBusCount (true) > 1 ? getChannelCountOfBus (true, 1) : 0;

    return { juce::jmin (mainIn, total), juce::jmin (getChannelCountOfBus (false, 0), total),
             juce::jlimit (0, juce::jmax (0, total - mainIn), sidechainBus), mainIn };
}

// Used when a block is too long for the scratch buffers: the input leaves untouched, a mono input
// is spread to both outputs, and any output channel from 2 upward is silenced.
void CorvaneAudioProcessor::passThrough (juce::AudioBuffer<float>& buffer, const ChannelCounts& counts, int n) noexcept
{
    // Input and output share the buffer's first channels, so channel 0 is already in place.
    if (counts.output > 1 && counts.input < 2)
        juce::FloatVectorOperations::copy (buffer.getWritePointer (1), buffer.getReadPointer (0), n);

    for (int channel = 2; channel < counts.output; ++channel)
        juce::FloatVectorOperations::clear (buffer.getWritePointer (channel), n);
}

// Returns true only when the main input held a non-finite sample; then the dry copy is cleaned and
// the raw input is kept aside. A mono input or sidechain is read twice, so both scratch channels
// always hold a signal.
bool CorvaneAudioProcessor::copyAndCleanInputs (juce::AudioBuffer<float>& buffer, const ChannelCounts& counts, int n) noexcept
{
    const float* in0 = buffer.getReadPointer (0);
    const float* in1 = counts.input > 1 ? buffer.getReadPointer (1) : in0;
    float* dry0 = dryBuffer.getWritePointer (0);
    float* dry1 = dryBuffer.getWritePointer (1);
    float* side0 = sidechainBuffer.getWritePointer (0);
    float* side1 = sidechainBuffer.getWritePointer (1);

    if (counts.sidechain > 0)
    {
        const float* sc0 = buffer.getReadPointer (counts.sidechainOffset);
        const float* sc1 = counts.sidechain > 1 ? buffer.getReadPointer (counts.sidechainOffset + 1) : sc0;
        // When either sidechain channel has a non-finite sample, both are cleaned; no raw copy of
        // the sidechain is kept.
        const bool leftNonFinite = copyAndFindNonFiniteWidest (side0, sc0, n);
        const bool rightNonFinite = copyAndFindNonFiniteWidest (side1, sc1, n);

        if (leftNonFinite || rightNonFinite)
        {
            replaceNonFiniteWithSilence (side0, n);
            replaceNonFiniteWithSilence (side1, n);
        }
    }
    else
    {
        // Without a sidechain the detectors read silence rather than whatever the scratch buffer
        // last held.
        juce::FloatVectorOperations::clear (side0, n);
        juce::FloatVectorOperations::clear (side1, n);
    }

    const bool leftNonFinite = copyAndFindNonFiniteWidest (dry0, in0, n);
    const bool rightNonFinite = copyAndFindNonFiniteWidest (dry1, in1, n);

    if (! leftNonFinite && ! rightNonFinite)
        return false;

    // The raw input is what a switched-off processor passes on, bit for bit.
    juce::FloatVectorOperations::copy (rawInputBuffer.getWritePointer (0), dry0, n);
    juce::FloatVectorOperations::copy (rawInputBuffer.getWritePointer (1), dry1, n);
    replaceNonFiniteWithSilence (dry0, n);
    replaceNonFiniteWithSilence (dry1, n);
    return true;
}

void CorvaneAudioProcessor::setGlobalTargets() noexcept
{
    // A host can set any float, NaN included: the mix then stays fully wet, as by default.
    const float mix = loadOrZero (mixValue);
    // The mix parameter is in percent and the smoother in fractions: 50 becomes 0.5, and NaN
    // becomes 1.0.
    mixSmoother.setTargetValue ((std::isfinite (mix) ? mix : 100.0f) * 0.01f);
    outputGainSmoother.setTargetValue (outputGainFromDb (loadOrZero (outputValue)));
    // Power ramps between 0 and 1, so switching it fades rather than clicks.
    powerSmoother.setTargetValue (isPowerOn() ? 1.0f : 0.0f);
}

void CorvaneAudioProcessor::mixSegment (float* outLeft, float* outRight, const float* rawLeft, const float* rawRight,
                                        int start, int length) noexcept
{
    // At rest, a ramp would only repeat its value: the stage reads the one value instead.
    const bool steady =
        ! mixSmoother.isSmoothing() && ! outputGainSmoother.isSmoothing() && ! powerSmoother.isSmoothing();
    // While smoothing, each smoother fills one value per sample; at rest a single value is taken,
    // and the steady flag tells the mix stage to read only that one.
    const int rampLength = steady ? 1 : length;

    // Fixed arrays of 64 floats: length must never exceed mixSegmentLength.
    float mix[mixSegmentLength], gain[mixSegmentLength], power[mixSegmentLength];
    fillRamp (mixSmoother, mix, rampLength);
    fillRamp (outputGainSmoother, gain, rampLength);
    fillRamp (powerSmoother, power, rampLength);

    float inputMono[mixSegmentLength], outputMono[mixSegmentLength];
    const MixInputs in{ dryBuffer.getReadPointer (0, start),
                        dryBuffer.getReadPointer (1, start),
                        rawLeft,
                        rawRight,
                        mix,
                        gain,
                        power,
                        steady };

    // A null right channel means a mono output; both paths also fill the mono sums the analyser
    // takes.
    if (outRight != nullptr)
        mixStereo (in, outLeft, outRight, inputMono, outputMono, length);
    else
        mixMono (in, outLeft, inputMono, outputMono, length);

    // The analyser is skipped when switched off, which changes neither the output nor the meters.
    if (spectrumAnalysisEnabled.load (std::memory_order_relaxed))
        analyser.push (inputMono, outputMono, length);
}

void CorvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const auto counts = getChannelCounts (buffer);

    // Nothing can be processed without an input and an output channel or with an empty block.
    if (counts.input <= 0 || counts.output <= 0 || n <= 0)
        return;

    // A block longer than the scratch buffers, or any block before prepareToPlay has sized them,
    // passes through unprocessed.
    if (n > dryBuffer.getNumSamples() || dryBuffer.getNumChannels() < 2)
    {
        passThrough (buffer, counts, n);
        return;
    }

    // Sidechain first: output channels from 2 upward may share its memory.
    const bool inputHadNonFinite = copyAndCleanInputs (buffer, counts, n);

    const float* dry0 = dryBuffer.getReadPointer (0);
    const float* dry1 = dryBuffer.getReadPointer (1);
    float* out0 = buffer.getWritePointer (0);
    float* out1 = counts.output > 1 ? buffer.getWritePointer (1) : nullptr;

    // The output channels already hold the input unless it was cleaned or is mono.
    if (inputHadNonFinite)
        juce::FloatVectorOperations::copy (out0, dry0, n);

    if (out1 != nullptr && (inputHadNonFinite || counts.input < 2))
        juce::FloatVectorOperations::copy (out1, dry1, n);

    // Cleared only now, after copyAndCleanInputs has taken the sidechain that may share these
    // channels.
    for (int channel = 2; channel < counts.output; ++channel)
        juce::FloatVectorOperations::clear (buffer.getWritePointer (channel), n);

    setGlobalTargets();

    std::array<BandSettings, numBands> settings;

    for (int slot = 0; slot < numBands; ++slot)
    {
        // Sanitised settings are kept for the whole block: the bands, the bank and the monitor
        // stage all read this one copy.
        settings[(size_t) slot] = sanitise (readBandSettings (slot));
        bandEngines[(size_t) slot].setTargets (settings[(size_t) slot]);
    }

    // With a clean input the dry copy equals the input bit for bit, so it serves as the raw signal
    // too.
    const float* raw0 = inputHadNonFinite ? rawInputBuffer.getReadPointer (0) : dry0;
    const float* raw1 = inputHadNonFinite ? rawInputBuffer.getReadPointer (1) : dry1;
    const float* side0 = sidechainBuffer.getReadPointer (0);
    const float* side1 = sidechainBuffer.getReadPointer (1);

    // The detectors of all bands run side by side; the bank is plain data on the stack.
    BandBank bandBank;
    bandBank.beginBlock (bandEngines, settings);
    bool anyBandAwake = false;

    // When every band is dormant the segment loop below never runs, and the output keeps the dry
    // input it was given above.
    for (int slot = 0; slot < numBands; ++slot)
        anyBandAwake = anyBandAwake || ! bandBank.isDormant (slot);

    const ChunkSignals block{ dry0, dry1, side0, side1, out0, out1, n };

    for (int start = 0; anyBandAwake && start < n; start += GainSchedule::maxLength)
        bandBank.processSegment (bandEngines, settings, block.part (start, GainSchedule::maxLength), currentSampleRate,
                                 *segmentScratch);

    // The meters show where each band stands at the end of the block (a dormant band never ran).
    for (int slot = 0; slot < numBands; ++slot)
    {
        if (bandBank.ran (slot))
        {
            const auto reading = bandEngines[(size_t) slot].getMeterReading();
            setBandMeters (slot, reading.levelDb, reading.gainReductionDb);
        }
        else
        {
            clearBandMeters (slot);
        }
    }

    // Mix, output gain, power and analysis read each sample only after every band has written it,
    // so they run over the finished block in segments longer than a chunk.
    for (int start = 0; start < n; start += mixSegmentLength)
        mixSegment (out0 + start, out1 != nullptr ? out1 + start : nullptr, raw0 + start, raw1 + start, start,
                    juce::jmin (mixSegmentLength, n - start));

    // A band heard alone, last, so that the spectra still show the whole output.
    const auto monitor = getMonitor();
    // A default request is sent when monitoring is off or the monitored band is inactive.
    MonitorStage::Request request;

    if (monitor.mode != MonitorMode::off && settings[(size_t) monitor.band].active)
        request = { monitor.mode == MonitorMode::solo ? MonitorStage::Kind::solo : MonitorStage::Kind::listen,
                    monitor.band, settings[(size_t) monitor.band] };

    // Called on every block, so the stage can move between monitoring and not.
    monitorStage.process (request, { out0, out1, dry0, dry1, side0, side1, n });
}

// The host takes ownership of the editor.
juce::AudioProcessorEditor* CorvaneAudioProcessor::createEditor() { return new CorvaneAudioProcessorEditor (*this); }

//==============================================================================
juce::RangedAudioParameter* CorvaneAudioProcessor::getBandParameter (int band, int field) const
{
    if (! juce::isPositiveAndBelow (band, numBands))
        return nullptr;

    return parameters.getParameter (bandParameterId (band, field));
}

juce::RangedAudioParameter* CorvaneAudioProcessor::getBandBypassParameter (int band) const
{
    if (! juce::isPositiveAndBelow (band, numBands))
        return nullptr;

    return parameters.getParameter (bandBypassParameterId (band));
}

// An unknown slot gives no parameter, so the gesture is simply ignored; the same holds for the
// global id calls below.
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
    // Both indices are checked, since the table holds exactly numBands by numBandFields pointers.
    if (! juce::isPositiveAndBelow (band, numBands) || ! juce::isPositiveAndBelow (field, numBandFields))
        return 0.0f;

    return loadOrZero (bandParameterTable[(size_t) band][(size_t) field]);
}

// A switch parameter reads as on from 0.5 up, the same threshold used for a band's active and
// bypass fields.
bool CorvaneAudioProcessor::isPowerOn() const noexcept { return loadOrZero (powerValue) >= 0.5f; }

void CorvaneAudioProcessor::parameterChanged (const juce::String&, float)
{
    // Every change of any registered parameter marks the preset modified, except while
    // suppressModified is set.
    if (! suppressModified.load())
        presetModified.exchange (true);
}

//==============================================================================
BandSettings CorvaneAudioProcessor::readBandSettings (int slot) const noexcept
{
    // A slot out of range gives default settings rather than reading past the table.
    if (! juce::isPositiveAndBelow (slot, numBands))
        return {};

    std::array<float, numBandFields> raw {};

    for (int field = 0; field < numBandFields; ++field)
        raw[(size_t) field] = loadOrZero (bandParameterTable[(size_t) slot][(size_t) field]);

    auto settings = bandSettingsFromRaw (raw);
    settings.bypass = loadOrZero (bypassValues[(size_t) slot]) >= 0.5f;
    return settings;
}

BandSnapshot CorvaneAudioProcessor::getBandSnapshot (int slot) const noexcept
{
    if (! juce::isPositiveAndBelow (slot, numBands))
        return {};

    return { readBandSettings (slot), getGainReductionDb (slot), getDetectorLevelDb (slot) };
}

void CorvaneAudioProcessor::setMonitor (Monitor monitor) noexcept
{
    const bool valid = monitor.mode != MonitorMode::off && juce::isPositiveAndBelow (monitor.band, numBands);
    // The band fits in four bits because it is below 10: listen (2) on band 3 is stored as 35, and
    // getMonitor decodes 35 / 16 = 2 and 35 % 16 = 3. Off is always stored as 0; solo on band 0 is
    // 16, so no monitoring state collides with off.
    monitorCode.store (valid ? (int) monitor.mode * 16 + monitor.band : 0);
}

CorvaneAudioProcessor::Monitor CorvaneAudioProcessor::getMonitor() const noexcept
{
    const int code = monitorCode.load();
    return code == 0 ? Monitor {} : Monitor { (MonitorMode) (code / 16), code % 16 };
}

bool CorvaneAudioProcessor::isBandActive (int slot) const noexcept { return getRawBandValue (slot, activeField) >= 0.5f; }

// Returns the lowest inactive slot, so new bands fill gaps before later slots.
int CorvaneAudioProcessor::findFreeBandSlot() const noexcept
{
    for (int slot = 0; slot < numBands; ++slot)
        if (! isBandActive (slot))
            return slot;

    return -1;
}

int CorvaneAudioProcessor::getActiveBandCount() const noexcept
{
    int count = 0;

    for (int slot = 0; slot < numBands; ++slot)
        count += isBandActive (slot) ? 1 : 0;

    return count;
}

// Jumps every smoother and engine to its target with no ramp and clears every band's meters, so
// meters from before a reset are not shown.
void CorvaneAudioProcessor::resetBandEngines()
{
    mixSmoother.setCurrentAndTargetValue (loadOrZero (mixValue) * 0.01f);
    outputGainSmoother.setCurrentAndTargetValue (outputGainFromDb (loadOrZero (outputValue)));
    powerSmoother.setCurrentAndTargetValue (isPowerOn() ? 1.0f : 0.0f);

    for (int slot = 0; slot < numBands; ++slot)
    {
        bandEngines[(size_t) slot].resetFromSettings (sanitise (readBandSettings (slot)), currentSampleRate);
        clearBandMeters (slot);
    }
}

const BandEngine& CorvaneAudioProcessor::getBandEngine (int slot) const noexcept
{
    // Out-of-range slots fall back to slot 0 instead of indexing past the array.
    return bandEngines[juce::isPositiveAndBelow (slot, numBands) ? (size_t) slot : 0];
}

// Copies point by point, input and output side by side, into caller-owned arrays.
void CorvaneAudioProcessor::copySpectra (std::array<float, numSpectrumPoints>& input,
                                         std::array<float, numSpectrumPoints>& output) const noexcept
{
    for (int i = 0; i < numSpectrumPoints; ++i)
    {
        input[(size_t) i] = analyser.getInputLevelDb (i);
        output[(size_t) i] = analyser.getOutputLevelDb (i);
    }
}

//==============================================================================
float CorvaneAudioProcessor::getGainReductionDb (int slot) const noexcept
{
    // A slot out of range reads as no gain reduction and, below, as the inactive level.
    return juce::isPositiveAndBelow (slot, numBands) ? gainReductionValues[(size_t) slot].load() : 0.0f;
}

float CorvaneAudioProcessor::getDetectorLevelDb (int slot) const noexcept
{
    return juce::isPositiveAndBelow (slot, numBands) ? detectorLevels[(size_t) slot].load()
                                                     : BandLimits::inactiveLevelDb;
}

// Written by the audio thread at the end of each block; a reader may see the level of one block
// with the reduction of another.
void CorvaneAudioProcessor::setBandMeters (int slot, float detectorLevelDb, float gainReductionDb) noexcept
{
    if (! juce::isPositiveAndBelow (slot, numBands))
        return;

    // Each value is one lock-free 32-bit store; readers tolerate values of two different chunks.
    detectorLevels[(size_t) slot].store (detectorLevelDb, std::memory_order_relaxed);
    gainReductionValues[(size_t) slot].store (gainReductionDb, std::memory_order_relaxed);
}

//==============================================================================
// This creates new instances of the plugin.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new CorvaneAudioProcessor(); }
