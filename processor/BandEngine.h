#pragma once

#include "BandModel.h"
#include "Biquad.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <utility>

namespace corvane
{
/** The signals one band sees during one control chunk. Detectors read the dry input and the
    sidechain; the band's gain is applied in place to the output being built (outRight is null
    for a mono output).
*/
struct ChunkSignals
{
    const float* dryLeft;
    const float* dryRight;
    const float* sideLeft;
    const float* sideRight;
    float* outLeft;
    float* outRight;
    int length;

    /** The part from start on, at most maxLength samples long. */
    ChunkSignals part (int start, int maxLength) const noexcept
    {
        return { dryLeft + start,
                 dryRight + start,
                 sideLeft + start,
                 sideRight + start,
                 outLeft + start,
                 outRight != nullptr ? outRight + start : nullptr,
                 std::min (maxLength, length - start) };
    }
};

/** What a band publishes after a chunk. */
struct BandMeterReading
{
    float levelDb;
    float gainReductionDb;
};

/** The run-time state of one band slot: its six filters, eight smoothers, detector envelope and
    the bookkeeping that decides when filters are redesigned or cleared. Audio thread only, apart
    from the resets, which run while audio is stopped or under the callback lock.
*/
class BandEngine
{
public:
    static constexpr int maxChunkLength = 8;
    static constexpr int refreshInterval = 32;

    /** Ramp lengths in samples; every smoother also jumps to its present target. */
    void setRampLengths (int activeSteps, int parameterSteps, int bypassSteps);

    /** Brings the band to sanitised settings without ramps and designs its filters for them. */
    void resetFromSettings (const BandSettings& sanitised, double sampleRate);

    /** New targets for the eight smoothers, from sanitised settings. */
    void setTargets (const BandSettings& sanitised);

    /** True when the band must run this chunk: switched on, or its fade-out still audible. */
    bool shouldRun (bool switchedOn) const noexcept { return switchedOn || active.getCurrentValue() > 0.00001f; }

    /** True when the band is off and stays exactly as it is through a whole block: it did not run
        in the last chunk, and no smoother of it is moving.
    */
    bool isDormant (bool switchedOn) const noexcept;

    /** True while the band's gain stage is wholly out of the signal: bypassed, its fade done. The
        detector still runs, so the meters show what the band would do.
    */
    bool isBypassedAtRest() const noexcept { return ! bypass.isSmoothing() && bypass.getCurrentValue() == 1.0f; }

    /** Runs the band over one chunk (filters, detector, gain computer, gain) and advances the
        smoothers by the chunk length. This is the straightforward per-band path; BandBank runs
        the same steps with the detectors of all bands side by side.
    */
    BandMeterReading processActiveChunk (const ChunkSignals& signals, int source, int detect, double sampleRate);

    /** What the control work before the detector decided for the chunk; the part after it needs it. */
    struct ChunkPlan
    {
        double rate;
        float frequency, width;
        bool full, refreshAllowed, filteredDetector;

        // widthToQ of qualityWidth (NaN: none), as the band last worked it out in this chunk's
        // control: a bell designed for the same width later need not work it out again.
        float qualityWidth = std::numeric_limits<float>::quiet_NaN(), quality = 1.0f;
    };

    /** What a band's gain stage does to the output in one chunk, decided before it is done: the
        bell with its coefficients, the broadband gain, or nothing. The bell memory it runs on is
        kept apart (see applyGainStep), so the decisions of many chunks can be made first and the
        output worked out after them.
    */
    struct GainStep
    {
        enum class Kind : std::uint8_t
        {
            none,
            bell,
            broadband
        };

        Kind kind = Kind::none;
        bool clearsBellMemory = false; // the bell memory is cleared before the chunk
        bool fadeIsWhole = true;       // every fade value is 1, and the fade's values are not written
        BiquadCoefficients coefficients;
        float gainDb = 0.0f;
    };

    /** The fade of a band over one chunk: how much of its stage is heard, sample by sample. */
    using Fade = std::array<float, maxChunkLength>;

    /** The three steps of processActiveChunk: control work and detector design, the detector itself
        (which touches only the detector filters and the envelope), then the gain computer and the
        bell or broadband gain on the output. The plan is filled in place: returned by value, the
        caller's wide copy of it waited on the callee's narrow stores.
    */
    void beginActiveChunk (int detect, double sampleRate, ChunkPlan& plan) noexcept;

    /** True when the band's detector will run unchanged through the coming chunks: it ran in the
        last chunk and stays switched on at full fade, no parameter moves, its kind of detection
        stays, and its filters are valid, finite and not due for a redesign. beginActiveChunk then
        only counts down to the next refresh (decideHeldGainStep), so the detector may run across many
        chunks at once, with the gain stage decided chunk by chunk from its recorded envelopes.
    */
    bool holdsDetectorSteady (bool switchedOn, int detect, double sampleRate) const noexcept;

    /** What the gain computer reads of the smoothers at a chunk's decision. Passed by value, in
        registers: read back from memory as one wide load, levels just stored one by one would
        wait for the stores.
    */
    struct ChunkLevels
    {
        float threshold, ratio, makeup;
    };

    /** True when the band's control can be worked out ahead of its detector for the coming chunks
        (planChunk): it ran in the last chunk, stays switched on at full fade, and its filter
        memories are finite (afterwards they must be checked again: a memory that went non-finite
        would have been cleared at the next chunk).
    */
    bool canPlanAhead (bool switchedOn) const noexcept;

    /** True when the band is switched off, its fade done and at rest, and it did not run in the
        last chunk: its inactive chunks only move its smoothers.
    */
    bool staysOffThrough (bool switchedOn) const noexcept
    {
        return ! shouldRun (switchedOn) && ! wasActive && ! active.isSmoothing();
    }

    /** The control work of one chunk worked out before its detector runs: beginActiveChunk, then
        what decideGainStep does that does not depend on the envelope (the countdown to the next
        refresh, the smoothers' steps). The plan, the levels and the band's detector coefficients
        and time constants are what the chunk uses. False where the chunk would change the band's
        kind of detection or gain stage, or a detector design fails: the band is then partly
        changed, and its segment must run chunk by chunk from a copy.
    */
    bool planChunk (int detect, double sampleRate, int length, ChunkPlan& plan, ChunkLevels& levels) noexcept;

    /** decideGainStep's part that depends on the envelope, for a chunk planned ahead. */
    void decidePlannedGainStep (const ChunkPlan& plan, ChunkLevels levels, float envelopeAfterChunk,
                                GainStep& step) noexcept;

    /** The plan of every chunk of a band that holds its detector steady, but for refreshAllowed,
        which decideHeldGainStep sets chunk by chunk.
    */
    ChunkPlan heldPlan (double sampleRate) const noexcept;

    /** beginActiveChunk and decideGainStep for a band that holds its detector steady (at full
        fade), given where its envelope stood after the chunk: the countdown to the next refresh
        of its designs, then the gain stage.
    */
    void decideHeldGainStep (ChunkPlan& plan, int length, float envelopeAfterChunk, GainStep& step) noexcept
    {
        plan.refreshAllowed = takeRefresh();
        decideGainAtFullFade (plan, levelsNow(), envelopeAfterChunk, step);
        endChunkControl (length);
    }

    void runDetector (const ChunkSignals& signals, int source, bool filtered) noexcept;

    void finishActiveChunk (const ChunkSignals& signals, const ChunkPlan& plan) noexcept;

    /** finishActiveChunk without touching the output or the bell memory: what it would do to them
        goes into the step and, unless it is whole, the fade.
    */
    void decideGainStep (const ChunkPlan& plan, int length, GainStep& step, Fade& fade) noexcept;

    /** Does a decided step to the output, with the given bell memory (right is unused for a mono
        output).
    */
    static void applyGainStep (const GainStep& step, const Fade& fade, BiquadState& left, BiquadState& right,
                               const ChunkSignals& signals) noexcept;

    /** The linear gain a bell is designed for at a gain in dB: limited to what a bell can do, and
        0 dB for a gain that is not a number.
    */
    static double bellLinearGain (float gainDb) noexcept;

    /** A broadband stage multiplies each sample by 1 + this * fade. */
    static float broadbandGainAboveUnity (float gainDb) noexcept;

    /** Whether the bell memory was cleared since this was last asked. */
    bool takeBellMemoryCleared() noexcept { return std::exchange (bellMemoryCleared, false); }

    /** The detector level and gain reduction of the last chunk the band ran. The level is only
        worked out here, for the meters, which read one value a block.
    */
    BandMeterReading getMeterReading() const noexcept;

    /** A band that does not run: clears it if it ran in the previous chunk, advances the smoothers. */
    void processInactiveChunk (int length);

    void resetAllFilters() noexcept;

    //==============================================================================
    // Read-only views for tests and displays
    float getCurrentWidth() const noexcept { return width.getCurrentValue(); }
    float getCurrentMakeup() const noexcept { return makeup.getCurrentValue(); }
    float getEnvelope() const noexcept { return envelope; }
    float getGainReduction() const noexcept;
    bool areDetectorCoefficientsValid() const noexcept { return detectorValid; }
    bool usesBandPassDetection() const noexcept { return bandPassDetection; }
    float getDetectorDesignFrequency() const noexcept { return lastDetectorFrequency; }
    float getPeakDesignFrequency() const noexcept { return lastPeakFrequency; }
    int getDesignCount() const noexcept { return designCount; }
    bool hasFiniteFilterMemory() const noexcept;

private:
    friend class BandBank;
    friend class GainSchedule;
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    void resetDetectorFilters() noexcept;
    void resetPeakFilters() noexcept;
    void clearRunState() noexcept;
    bool designDetector (double rate, float f, float w) noexcept;
    bool designPeak (double rate, float f, float w, float gainDb) noexcept;
    float qualityOf (float width) noexcept; // widthToQ, kept for the last width asked
    void advanceParameterSmoothers (int length) noexcept;

    /** Whether the designs may be refreshed in this chunk; if so, the next refresh is counted from here. */
    bool takeRefresh() noexcept
    {
        const bool allowed = refreshCountdown <= 0;

        if (allowed)
            refreshCountdown = refreshInterval;

        return allowed;
    }

    /** Whether a band-pass detector is designed in this chunk: it has no valid design, or it may be
        refreshed and its frequency or width moved away from the last design.
    */
    bool detectorRedesignDue (bool refreshAllowed, float frequency, float width) const noexcept;

    /** Whether the attack and release coefficients were worked out for other times or another rate. */
    bool timesMoved (double rate) const noexcept
    {
        return rate != coefficientRate || attack.getCurrentValue() != coefficientAttackMs
               || release.getCurrentValue() != coefficientReleaseMs;
    }

    ChunkLevels levelsNow() const noexcept
    {
        return { threshold.getCurrentValue(), ratio.getCurrentValue(), makeup.getCurrentValue() };
    }

    /** decideGainStep's gain computer and bell or broadband step, from the levels of the chunk.
        Between refreshes a bell with a valid design keeps it and reads no gain reduction, which
        is most chunks: that case inlines.
    */
    void decideGain (const ChunkPlan& plan, ChunkLevels levels, GainStep& step) noexcept
    {
        if (isBypassedAtRest())
            return holdBellOut (levels, step);

        if (bellHeldOut)
            bringBellBackIn();

        if (plan.full || plan.refreshAllowed || ! peakValid)
            return decideGainWithReduction (plan, levels, step);

        reductionInputs = { envelope, levels.threshold, levels.ratio, true };
        step.kind = GainStep::Kind::bell;
        step.coefficients = peakCoefficients;
    }

    void decideGainWithReduction (const ChunkPlan& plan, ChunkLevels levels, GainStep& step) noexcept;

    /** A bypassed band: the gain computer still follows the detector, the stage does nothing. */
    void holdBellOut (ChunkLevels levels, GainStep& step) noexcept
    {
        reductionInputs = { envelope, levels.threshold, levels.ratio, true };
        step.kind = GainStep::Kind::none;
        bellHeldOut = true;
    }

    /** The bell's memory is stale after a bypass: it starts again from silence as it fades in. */
    void bringBellBackIn() noexcept
    {
        resetPeakFilters();
        bellHeldOut = false;
    }

    /** decideGain for a chunk whose detector ran ahead, at a fade that stays whole. */
    void decideGainAtFullFade (const ChunkPlan& plan, ChunkLevels levels, float envelopeAfterChunk,
                               GainStep& step) noexcept
    {
        envelope = envelopeAfterChunk;
        decideGain (plan, levels, step);
        step.fadeIsWhole = true;
    }

    bool anyParameterSmoothing() const noexcept;

    /** The end of a chunk's control: the countdown to the next refresh, the smoothers' steps. */
    void endChunkControl (int length) noexcept
    {
        refreshCountdown = std::max (0, refreshCountdown - length);

        if (parametersMoving)
            advanceParameterSmoothers (length);
    }

    /** The seven parameter smoothers with the setting each follows, in field order. */
    std::array<std::pair<Smoother*, float>, 7> parameterSmoothers (const BandSettings& s) noexcept;
    void updateTimeCoefficients (double rate) noexcept;

    BiquadCoefficients detectorCoefficients, peakCoefficients;
    BiquadState mainLeft, mainRight, sideLeft, sideRight, peakLeft, peakRight;

    Smoother active, frequency, width, threshold, ratio, attack, release, makeup;
    Smoother bypass; // 1 takes the gain stage out; heard: active * (1 - bypass)

    bool wasActive = false;
    bool bellMemoryCleared = false;
    bool bellHeldOut = false; // bypassed at rest since the bell last ran
    bool parametersMoving = true; // false only once every parameter smoother has arrived
    bool bandPassDetection = false;
    bool fullBand = false;
    bool detectorValid = false;
    bool peakValid = false;
    int refreshCountdown = 0;
    float lastDetectorFrequency = 0.0f, lastDetectorWidth = 0.0f;
    float lastPeakFrequency = 0.0f, lastPeakWidth = 0.0f, lastPeakGainDb = 0.0f;
    float envelope = 0.0f;

    /** The gain reduction of the last chunk is worked out only when something reads it: a bell
        reads it only where its design may be refreshed, one chunk in four, so the logarithm is
        skipped for the others. What it is worked out from is kept instead; none means 0 dB.
    */
    struct ReductionInputs
    {
        float envelope = 0.0f, thresholdDb = 0.0f, ratio = 1.0f;
        bool present = false;
    };

    ReductionInputs reductionInputs;
    int designCount = 0;

    float qualityWidth = std::numeric_limits<float>::quiet_NaN(), quality = 1.0f; // NaN: no width asked yet
    PeakShape peakShape;
    double peakShapeRate = 0.0; // no design is made at rate 0, so the first one always computes
    float peakShapeFrequency = 0.0f, peakShapeWidth = 0.0f;

    double coefficientRate = 0.0;
    float coefficientAttackMs = 0.0f, coefficientReleaseMs = 0.0f;
    float attackCoefficient = 0.0f, releaseCoefficient = 0.0f;
};
} // namespace corvane
