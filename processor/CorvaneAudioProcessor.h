#pragma once

#include "BandBank.h"
#include "BandEngine.h"
#include "BandModel.h"
#include "CompactTree.h"
#include "MonitorStage.h"
#include "ParameterLayout.h"
#include "PresetLibrary.h"
#include "PresettableProcessor.h"
#include "ProductInfo.h"
#include "SpectrumAnalyser.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

/** The plug-in's audio processor: buses, parameters, the ten band engines, the analyser, the state,
    presets and undo history. It owns everything that must outlive the editor.
*/
class CorvaneAudioProcessor : public juce::AudioProcessor,
                              public PresettableProcessor,
                              public juce::AudioProcessorValueTreeState::Listener
{
public:
    CorvaneAudioProcessor();
    ~CorvaneAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "Corvane"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    double getTailLengthSeconds() const override { return 0.05; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    // One program, named so that hosts' program lists show no blank entry; the presets live in
    // the plug-in's own menu and, as files, in the hosts' preset browsers.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int index) override { return index == 0 ? "Default" : juce::String(); }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // Parameters
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }
    const juce::AudioProcessorValueTreeState& getParameterTree() const noexcept { return parameters; }

    /** The band's parameter for a field, or nullptr for a slot outside 0 to 9. */
    juce::RangedAudioParameter* getBandParameter (int band, int field) const;
    void beginBandGesture (int band, int field);
    void endBandGesture (int band, int field);
    void beginGesture (const juce::String& globalParameterId);
    void endGesture (const juce::String& globalParameterId);

    /** The band's bypass switch, or nullptr for a slot outside 0 to 9. */
    juce::RangedAudioParameter* getBandBypassParameter (int band) const;
    bool isBandBypassed (int band) const noexcept { return readBandSettings (band).bypass; }

    /** The raw value behind the band parameter table; 0 for a missing pointer or an index out of range. */
    float getRawBandValue (int band, int field) const noexcept;
    bool isPowerOn() const noexcept;

    void parameterChanged (const juce::String& parameterId, float newValue) override;

    //==============================================================================
    // Bands
    corvane::BandSettings readBandSettings (int slot) const noexcept;
    corvane::BandSnapshot getBandSnapshot (int slot) const noexcept;
    bool isBandActive (int slot) const noexcept;
    int getActiveBandCount() const noexcept;

    /** Brings every band engine and the global smoothers to the parameter values, without ramps. */
    void resetBandEngines();

    //==============================================================================
    // Meters, written by the audio thread once per control chunk
    float getGainReductionDb (int slot) const noexcept;
    float getDetectorLevelDb (int slot) const noexcept;
    void setBandMeters (int slot, float detectorLevelDb, float gainReductionDb) noexcept;
    void clearBandMeters (int slot) noexcept { setBandMeters (slot, corvane::BandLimits::inactiveLevelDb, 0.0f); }

    //==============================================================================
    // Spectra, written by the audio thread every 2048 samples; point i shows 20 * 1000^(i / 319) Hz
    static constexpr int numSpectrumPoints = corvane::SpectrumAnalyser::numPoints;
    float getInputSpectrumDb (int point) const noexcept { return analyser.getInputLevelDb (point); }
    float getOutputSpectrumDb (int point) const noexcept { return analyser.getOutputLevelDb (point); }
    void copySpectra (std::array<float, numSpectrumPoints>& input,
                      std::array<float, numSpectrumPoints>& output) const noexcept;

    /** On by default. A caller with no display to feed (an offline render) switches it off: the
        spectra then stay where they stand and their analysis costs nothing, while the sound and
        the meters stay bit for bit the same. Switched on again, the curves move on from there.
    */
    void setSpectrumAnalysisEnabled (bool shouldAnalyse) noexcept { spectrumAnalysisEnabled.store (shouldAnalyse); }
    bool isSpectrumAnalysisEnabled() const noexcept { return spectrumAnalysisEnabled.load(); }

    //==============================================================================
    // Monitoring: one band heard alone, its part of the output (solo) or what its detector hears
    // (listen). A state of the editor's, not a setting: never saved, automated or undone.
    enum class MonitorMode
    {
        off,
        solo,
        listen
    };

    struct Monitor
    {
        MonitorMode mode = MonitorMode::off;
        int band = -1;

        bool operator== (const Monitor& other) const noexcept { return mode == other.mode && band == other.band; }
        bool operator!= (const Monitor& other) const noexcept { return ! (*this == other); }
    };

    /** A band outside 0 to 9 or MonitorMode::off ends monitoring. */
    void setMonitor (Monitor) noexcept;
    Monitor getMonitor() const noexcept;

    /** A band's engine, read-only, for tests and diagnostics; slots outside 0 to 9 give slot 0. */
    const corvane::BandEngine& getBandEngine (int slot) const noexcept;

    //==============================================================================
    // State
    juce::ValueTree captureState() const;
    void applyState (const juce::ValueTree& tree, bool restorePresetInfo);

    /** Applies a state as parameter changes alone, as automation would: the audio thread is not
        held up, and the engines glide to the new values instead of being reset.
    */
    void applyStateGliding (const juce::ValueTree& tree, bool restorePresetInfo);
    void setCurrentPreset (const juce::String& name, bool isUser, bool modified);
    bool isPresetModified() const noexcept { return presetModified.load(); }

    bool isSavedWindowSizeSet() const noexcept { return savedWindowSizeSet.load(); }
    float getSavedWindowWidth() const noexcept { return savedWindowWidth.load(); }
    float getSavedWindowHeight() const noexcept { return savedWindowHeight.load(); }
    void setSavedWindowSize (float width, float height) noexcept;
    void clearSavedWindowSize() noexcept { savedWindowSizeSet.store (false); }

    const ProductInfo& getProductInfo() const noexcept { return productInfo; }

    /** The user preset files; tests point it at a folder of their own with setBaseFolder. */
    PresetLibrary& getPresetLibrary() noexcept { return presetLibrary; }

    //==============================================================================
    // PresettableProcessor
    juce::StringArray getFactoryPresetNames() const override;
    juce::StringArray getUserPresetNames() const override;
    void loadFactoryPreset (const juce::String& name) override;
    bool saveUserPreset (const juce::String& name) override;
    bool loadUserPreset (const juce::String& name) override;
    bool deleteUserPreset (const juce::String& name) override;
    bool renameUserPreset (const juce::String& oldName, const juce::String& newName) override;
    juce::String getCurrentPresetName() const override;
    juce::String getCurrentPresetDisplayName() const override;
    bool isCurrentPresetUser() const override;

    /** Undo and redo are refused while the power is off, when the editor shows no band to see
        them by; they never switch the power themselves.
    */
    bool canUndo() const override;
    bool canRedo() const override;
    void undo() override;
    void redo() override;

    //==============================================================================
    // A/B compare: the live slot is the parameters, the other a stored snapshot of its own
    // parameters and preset. Loading a preset loads into the live slot; the power switch stays
    // where it is through a switch, as through an undo.
    static constexpr int slotA = 0, slotB = 1;
    static juce::String getSlotName (int slot);
    int getLiveSlot() const override { return liveSlot.load(); }
    void selectSlot (int slot) override;
    void copyLiveSlotToOther() override;

    /** The slot that is not live, shaped like captureState() without the window size. */
    juce::ValueTree getStoredSlot() const;

    /** What the host saves and restores: the live slot as captureState() gives it, which slot is
        live, and the stored slot. A state without the last two restores into A with B alike.
    */
    juce::ValueTree captureHostState() const;
    void applyHostState (const juce::ValueTree& tree);

    /** A state for the hosts' preset browsers (the factory preset files): the live slot alone,
        marked so that restoring it loads into the live slot and leaves the other one as it is.
    */
    void getPresetStateInformation (juce::MemoryBlock& destination);

    //==============================================================================
    // History and band edits
    void beginTransaction (const juce::String& name);
    void commitTransaction();
    void cancelTransaction();

    /** Ends the open transaction as though it had never begun: the state it started from comes
        back (but for the power switch and the window size, as with undo) and no step is recorded.
    */
    void revertTransaction();
    bool isTransactionOpen() const noexcept { return transactionOpen; }

    /** True after an undo or redo cancelled an open transaction, until the gesture that opened it
        ends (its commit) or a new one begins: its remaining edits are applied but not recorded.
    */
    bool isRecordingSuspended() const noexcept { return recordingSuspended; }
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }

    /** Bytes the newest recorded undo step holds: the step object and its two packed snapshots. */
    size_t getNewestHistoryStepSize() const noexcept { return newestHistoryStepSize; }

    int addBand (const corvane::BandSettings& settings);
    bool deleteBand (int slot);
    bool editBand (int slot, const corvane::BandSettings& settings);
    bool setBandSettings (int slot, const corvane::BandSettings& settings, bool markModified);
    void deactivateAllBands();
    bool setBandParameter (int slot, int field, float value);

    /** Takes an active band's gain stage out of the signal or puts it back: one undo step. */
    bool setBandBypass (int slot, bool bypassed);

private:
    //==============================================================================
    static BusesProperties makeBusesProperties();
    void registerParameterListeners();
    void unregisterParameterListeners();
    bool setParameterNotifyingHost (juce::RangedAudioParameter& parameter, float value, bool onlyIfDifferent);
    void addFactoryBand (const corvane::BandSettings& settings);

    /** A captured state applied as undo does: the power switch and the saved window size stay. */
    void applyKeepingPowerAndWindow (juce::ValueTree state, bool glide = false);

    void swapSlots();
    void setStoredSlot (const juce::ValueTree& slot);
    /** The stored slot from a host's state: only known parameters with finite values are taken,
        clamped to their ranges; the rest comes from the live slot.
    */
    juce::ValueTree readStoredSlot (const juce::ValueTree& fromHost) const;
    static juce::ValueTree withoutSlotData (juce::ValueTree state);

    /** True when the current preset is a user preset stored in the same file as name. */
    bool isCurrentUserPreset (const juce::String& name) const;

    /** The lowest slot whose band is switched off, or -1 when all ten are in use. */
    int findFreeBandSlot() const noexcept;

    struct ChannelCounts
    {
        int input, output, sidechain, sidechainOffset;
    };

    ChannelCounts getChannelCounts (const juce::AudioBuffer<float>& buffer) const noexcept;
    static void passThrough (juce::AudioBuffer<float>& buffer, const ChannelCounts& counts, int numSamples) noexcept;
    bool copyAndCleanInputs (juce::AudioBuffer<float>& buffer, const ChannelCounts& counts, int numSamples) noexcept;
    void setGlobalTargets() noexcept;
    static constexpr int mixSegmentLength = 64;
    /** The longest block the scratch buffers are sized for, whatever the host announces. */
    static constexpr int maxScratchLength = 1 << 18;
    void mixSegment (float* outLeft, float* outRight, const float* rawLeft, const float* rawRight, int start,
                     int length) noexcept;

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;

    double currentSampleRate = 44100.0;
    juce::AudioBuffer<float> dryBuffer;

    // The sidechain is copied before output channels that may share its memory are cleared; the raw
    // input is kept only for blocks with non-finite samples, which the dry copy replaces by 0.
    juce::AudioBuffer<float> sidechainBuffer;
    juce::AudioBuffer<float> rawInputBuffer;

    corvane::SpectrumAnalyser analyser;
    std::atomic<bool> spectrumAnalysisEnabled{ true };

    std::array<std::array<std::atomic<float>*, corvane::numBandFields>, corvane::numBands> bandParameterTable{};
    std::array<std::atomic<float>*, corvane::numBands> bypassValues{};
    std::atomic<float>* powerValue = nullptr;
    std::atomic<float>* mixValue = nullptr;
    std::atomic<float>* outputValue = nullptr;

    std::atomic<int> monitorCode{ 0 }; // mode * 16 + band; 0 is off

    std::array<std::atomic<float>, corvane::numBands> gainReductionValues{};
    std::array<std::atomic<float>, corvane::numBands> detectorLevels{};

    std::array<corvane::BandEngine, corvane::numBands> bandEngines;

    // The bands' gain stages are worked out a segment at a time; what that needs is large, so it
    // is made once here rather than on the audio thread's stack.
    std::unique_ptr<corvane::BandBank::SegmentScratch> segmentScratch =
        std::make_unique<corvane::BandBank::SegmentScratch>();

    corvane::MonitorStage monitorStage;

    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    Smoother mixSmoother, outputGainSmoother, powerSmoother;

    //==============================================================================
    juce::CriticalSection presetInfoLock;
    juce::UndoManager undoManager;
    ProductInfo productInfo;
    PresetLibrary presetLibrary{ productInfo };

    juce::String currentPresetName{ "Presets" };
    bool currentPresetIsUser = false;
    std::atomic<bool> presetModified{ false };
    std::atomic<bool> suppressModified{ false };
    std::atomic<bool> undoRedoBusy{ false };

    std::atomic<bool> savedWindowSizeSet{ false };
    std::atomic<float> savedWindowWidth{ 1040.0f };
    std::atomic<float> savedWindowHeight{ 620.0f };

    bool transactionOpen = false;
    bool recordingSuspended = false;
    juce::ValueTree pendingBeforeState;
    size_t newestHistoryStepSize = 0;
    CompactTree::Packer snapshotPacker;

    // The stored slot is read by hosts saving their state on threads of their own.
    juce::CriticalSection slotLock;
    juce::ValueTree storedSlot;
    std::atomic<int> liveSlot{ slotA };

    friend class FullStateUndoAction;
    friend class SwapSlotsAction;
    friend class StoreSlotAction;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaneAudioProcessor)
};
