#include "BandEngine.h"

#include "GainComputer.h"
#include "SmootherRamp.h"

#include <algorithm>

namespace corvane
{
namespace
{
bool frequencyMoved (float f, float last) { return std::abs (f - last) > std::max (std::abs (last) * 0.0001f, 0.05f); }
bool widthMoved (float w, float last) { return std::abs (w - last) > 0.001f; }

float gainReductionOf (float meanSquare, float thresholdDb, float ratio) noexcept
{
    return dynamics::isCertainlyBelowKnee (meanSquare, thresholdDb)
               ? 0.0f
               : dynamics::softKneeGainReduction (dynamics::levelDbFromMeanSquare (meanSquare), thresholdDb, ratio);
}

#if defined(__GNUC__)
using Pair = float __attribute__ ((vector_size (8)));
inline Pair pairOf (float a, float b) noexcept { return Pair { a, b }; }
#else
/** Two lanes done one after the other where the compiler has no vector extension. */
struct Pair
{
    float v[2];
    float operator[] (int i) const noexcept { return v[i]; }
    friend Pair operator+ (Pair a, Pair b) noexcept { return { { a.v[0] + b.v[0], a.v[1] + b.v[1] } }; }
    friend Pair operator- (Pair a, Pair b) noexcept { return { { a.v[0] - b.v[0], a.v[1] - b.v[1] } }; }
    friend Pair operator* (Pair a, Pair b) noexcept { return { { a.v[0] * b.v[0], a.v[1] * b.v[1] } }; }
};
inline Pair pairOf (float a, float b) noexcept { return Pair { { a, b } }; }
#endif

/** The bell on the output, mixed in by the fade. */
void applyBell (const BiquadCoefficients& c, BiquadState& leftMemory, BiquadState& rightMemory, const ChunkSignals& s,
                const float* fade) noexcept
{
    auto left = leftMemory;

    if (s.outRight == nullptr)
    {
        for (int j = 0; j < s.length; ++j)
        {
            const float x = s.outLeft[j];
            s.outLeft[j] = (left.process (c, x) - x) * fade[j] + x;
        }

        leftMemory = left;
        return;
    }

    // Left and right side by side in one register: the same operations on both lanes.
    const Pair b0 = pairOf (c.b0, c.b0), b1 = pairOf (c.b1, c.b1), b2 = pairOf (c.b2, c.b2);
    const Pair a1 = pairOf (c.a1, c.a1), a2 = pairOf (c.a2, c.a2);
    Pair s1 = pairOf (left.s1, rightMemory.s1), s2 = pairOf (left.s2, rightMemory.s2);

    for (int j = 0; j < s.length; ++j)
    {
        const Pair x = pairOf (s.outLeft[j], s.outRight[j]);
        const Pair y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        const Pair out = (y - x) * pairOf (fade[j], fade[j]) + x;
        s.outLeft[j] = out[0];
        s.outRight[j] = out[1];
    }

    leftMemory = { s1[0], s2[0] };
    rightMemory = { s1[1], s2[1] };
}

void applyBroadbandGain (const ChunkSignals& s, const float* fade, float gainDb) noexcept
{
    const float gain = BandEngine::broadbandGainAboveUnity (gainDb);

    for (int j = 0; j < s.length; ++j)
        s.outLeft[j] *= 1.0f + gain * fade[j];

    if (s.outRight != nullptr)
        for (int j = 0; j < s.length; ++j)
            s.outRight[j] *= 1.0f + gain * fade[j];
}

struct DetectorFilters
{
    const BiquadCoefficients& coefficients;
    BiquadState &mainLeft, &mainRight, &sideLeft, &sideRight;
};

/** The detector's inner loop, one instance per source and filtering mode so that the per-sample
    work carries no decisions that hold for the whole chunk.
*/
template <int source, bool filtered>
float detect (const ChunkSignals& s, DetectorFilters filters, float envelope, float attackCoefficient,
              float releaseCoefficient) noexcept
{
    auto mL = filters.mainLeft, mR = filters.mainRight, sL = filters.sideLeft, sR = filters.sideRight;
    const auto c = filters.coefficients;

    for (int j = 0; j < s.length; ++j)
    {
        float ml = s.dryLeft[j], mr = s.dryRight[j], sl = s.sideLeft[j], sr = s.sideRight[j];

        if constexpr (filtered)
        {
            ml = mL.process (c, ml);
            mr = mR.process (c, mr);
            sl = sL.process (c, sl);
            sr = sR.process (c, sr);
        }

        const float main = (ml * ml + mr * mr) * 0.5f;
        const float side = (sl * sl + sr * sr) * 0.5f;
        float x;

        if constexpr (source == 0)
            x = main;
        else if constexpr (source == 1)
            x = side;
        else
            x = main + side;

        x = dynamics::finitePowerOrZero (x);
        const float coefficient = x > envelope ? attackCoefficient : releaseCoefficient;
        envelope = dynamics::finitePowerOrZero ((1.0f - coefficient) * x + coefficient * envelope);
    }

    if constexpr (filtered)
    {
        filters.mainLeft = mL;
        filters.mainRight = mR;
        filters.sideLeft = sL;
        filters.sideRight = sR;
    }

    return envelope;
}

template <int source>
float detectFor (bool filtered, const ChunkSignals& s, DetectorFilters filters, float envelope, float a, float r) noexcept
{
    return filtered ? detect<source, true> (s, filters, envelope, a, r) : detect<source, false> (s, filters, envelope, a, r);
}
} // namespace

//==============================================================================
void BandEngine::setRampLengths (int activeSteps, int parameterSteps, int bypassSteps)
{
    active.reset (activeSteps);
    bypass.reset (bypassSteps);

    for (const auto& entry : parameterSmoothers ({}))
        entry.first->reset (parameterSteps);

    parametersMoving = true;
}

std::array<std::pair<BandEngine::Smoother*, float>, 7> BandEngine::parameterSmoothers (const BandSettings& s) noexcept
{
    return { { { &frequency, s.frequency },
               { &width, s.width },
               { &threshold, s.threshold },
               { &ratio, s.ratio },
               { &attack, s.attack },
               { &release, s.release },
               { &makeup, s.makeup } } };
}

void BandEngine::resetFromSettings (const BandSettings& s, double sampleRate)
{
    resetAllFilters();
    envelope = 0.0f;
    reductionInputs = {};

    active.setCurrentAndTargetValue (s.active ? 1.0f : 0.0f);
    bypass.setCurrentAndTargetValue (s.bypass ? 1.0f : 0.0f);
    bellHeldOut = false;

    for (auto [smoother, value] : parameterSmoothers (s))
        smoother->setCurrentAndTargetValue (value);

    parametersMoving = true;

    const double rate = safeSampleRate (sampleRate);
    const double f = designFrequency (rate, s.frequency);
    const double q = widthToQ (s.width);
    detectorValid = detectorCoefficients.install (makeBandPassDesign (rate, f, q));
    peakValid = peakCoefficients.install (makePeakDesign (rate, f, q, 1.0));

    wasActive = s.active;
    fullBand = isFullBand (s.width);
    bandPassDetection = s.detect == 0 && ! fullBand;
    lastDetectorFrequency = s.frequency;
    lastDetectorWidth = s.width;
    lastPeakFrequency = s.frequency;
    lastPeakWidth = s.width;
    lastPeakGainDb = 0.0f;
    refreshCountdown = 0;
}

void BandEngine::setTargets (const BandSettings& s)
{
    active.setTargetValue (s.active ? 1.0f : 0.0f);
    bypass.setTargetValue (s.bypass ? 1.0f : 0.0f);

    // A target that did not change leaves its smoother as it is, at rest or on its way.
    for (auto [smoother, value] : parameterSmoothers (s))
        smoother->setTargetValue (value);

    parametersMoving = anyParameterSmoothing();
}

bool BandEngine::anyParameterSmoothing() const noexcept
{
    for (const auto* smoother : { &frequency, &width, &threshold, &ratio, &attack, &release, &makeup })
        if (smoother->isSmoothing())
            return true;

    return false;
}

//==============================================================================
void BandEngine::resetDetectorFilters() noexcept
{
    mainLeft.reset();
    mainRight.reset();
    sideLeft.reset();
    sideRight.reset();
}

void BandEngine::resetPeakFilters() noexcept
{
    peakLeft.reset();
    peakRight.reset();
    bellMemoryCleared = true;
}

void BandEngine::resetAllFilters() noexcept
{
    resetDetectorFilters();
    resetPeakFilters();
}

bool BandEngine::hasFiniteFilterMemory() const noexcept
{
    // x * 0 is 0 for every finite x and NaN otherwise. Each memory's two values side by side, summed
    // as a tree: one test for all twelve, waiting on three additions rather than a chain of twelve.
    const auto zeroed = [] (const BiquadState& m) { return pairOf (m.s1, m.s2) * pairOf (0.0f, 0.0f); };
    const Pair sum = (zeroed (mainLeft) + zeroed (mainRight)) + (zeroed (sideLeft) + zeroed (sideRight))
                     + (zeroed (peakLeft) + zeroed (peakRight));
    return sum[0] + sum[1] == 0.0f;
}

void BandEngine::clearRunState() noexcept
{
    resetAllFilters();
    detectorValid = false;
    peakValid = false;
    envelope = 0.0f;
    reductionInputs = {};
    refreshCountdown = 0;
}

bool BandEngine::designDetector (double rate, float f, float w) noexcept
{
    ++designCount;
    detectorValid = detectorCoefficients.install (makeBandPassDesign (rate, designFrequency (rate, f), qualityOf (w)));

    if (detectorValid)
    {
        lastDetectorFrequency = f;
        lastDetectorWidth = w;
    }

    return detectorValid;
}

float BandEngine::qualityOf (float w) noexcept
{
    // The detector and the bell are redesigned for the same width at the same chunk while it glides.
    if (w != qualityWidth)
    {
        quality = widthToQ (w);
        qualityWidth = w;
    }

    return quality;
}

bool BandEngine::designPeak (double rate, float f, float w, float gainDb) noexcept
{
    ++designCount;
    const double linear = bellLinearGain (gainDb);

    // While only the gain moves, as it does whenever the band compresses, the sine and cosine of
    // the last design still hold.
    if (rate != peakShapeRate || f != peakShapeFrequency || w != peakShapeWidth)
    {
        peakShape = makePeakShape (rate, designFrequency (rate, f), qualityOf (w));
        peakShapeRate = rate;
        peakShapeFrequency = f;
        peakShapeWidth = w;
    }

    peakValid = peakCoefficients.install (makePeakDesign (peakShape, linear));

    if (peakValid)
    {
        lastPeakFrequency = f;
        lastPeakWidth = w;
        lastPeakGainDb = gainDb;
    }

    return peakValid;
}

//==============================================================================
void BandEngine::updateTimeCoefficients (double rate) noexcept
{
    // The exponentials are only worth recomputing when a time or the rate has moved.
    const float attackMs = attack.getCurrentValue();
    const float releaseMs = release.getCurrentValue();

    if (rate != coefficientRate || attackMs != coefficientAttackMs)
        attackCoefficient = dynamics::timeCoefficient (attackMs, rate);

    if (rate != coefficientRate || releaseMs != coefficientReleaseMs)
        releaseCoefficient = dynamics::timeCoefficient (releaseMs, rate);

    coefficientRate = rate;
    coefficientAttackMs = attackMs;
    coefficientReleaseMs = releaseMs;
}

void BandEngine::advanceParameterSmoothers (int length) noexcept
{
    // Between new targets, once every smoother has arrived, there is nothing to advance.
    if (! parametersMoving)
        return;

    bool moving = false;

    for (auto* smoother : { &frequency, &width, &threshold, &ratio, &attack, &release, &makeup })
    {
        if (smoother->isSmoothing())
        {
            smoother->skip (length);
            moving = moving || smoother->isSmoothing();
        }
    }

    parametersMoving = moving;
}

void BandEngine::runDetector (const ChunkSignals& s, int source, bool filtered) noexcept
{
    const DetectorFilters filters { detectorCoefficients, mainLeft, mainRight, sideLeft, sideRight };
    const float rise = attackCoefficient, fall = releaseCoefficient;

    switch (source)
    {
        case 0:
            envelope = detectFor<0> (filtered, s, filters, envelope, rise, fall);
            break;
        case 1:
            envelope = detectFor<1> (filtered, s, filters, envelope, rise, fall);
            break;
        case 2:
            envelope = detectFor<2> (filtered, s, filters, envelope, rise, fall);
            break;
        default:
            // An unknown source listens to silence: the envelope only releases.
            for (int j = 0; j < s.length; ++j)
                envelope = dynamics::finitePowerOrZero (fall * envelope);
            break;
    }
}

double BandEngine::bellLinearGain (float gainDb) noexcept
{
    const float db = std::isfinite (gainDb) ? std::clamp (gainDb, -120.0f, 24.0f) : 0.0f;
    return std::max (1.0e-6, (double) dynamics::decibelsToGain (db));
}

float BandEngine::broadbandGainAboveUnity (float gainDb) noexcept
{
    const float g = std::isfinite (gainDb) ? gainDb : 0.0f;
    return dynamics::decibelsToGain (g) - 1.0f;
}

void BandEngine::applyGainStep (const GainStep& step, const Fade& fade, BiquadState& left, BiquadState& right,
                                const ChunkSignals& s) noexcept
{
    static constexpr Fade whole = []
    {
        Fade ones{};
        for (auto& v : ones)
            v = 1.0f;
        return ones;
    }();
    const float* const f = step.fadeIsWhole ? whole.data() : fade.data();

    if (step.clearsBellMemory)
    {
        left.reset();
        right.reset();
    }

    if (step.kind == GainStep::Kind::bell)
        applyBell (step.coefficients, left, right, s, f);
    else if (step.kind == GainStep::Kind::broadband)
        applyBroadbandGain (s, f, step.gainDb);
}

//==============================================================================
BandMeterReading BandEngine::processActiveChunk (const ChunkSignals& s, int source, int detectSetting, double sampleRate)
{
    ChunkPlan plan;
    beginActiveChunk (detectSetting, sampleRate, plan);
    runDetector (s, source, plan.filteredDetector);
    finishActiveChunk (s, plan);
    return getMeterReading();
}

void BandEngine::beginActiveChunk (int detectSetting, double sampleRate, ChunkPlan& plan) noexcept
{
    const double rate = safeSampleRate (sampleRate);
    const float f = frequency.getCurrentValue();
    const float w = width.getCurrentValue();

    if (! wasActive)
    {
        clearRunState();
        wasActive = true;
    }

    // A band whose filter memory went non-finite anyway (it should not: inputs are cleaned before
    // they reach the bands) starts again from silence instead of staying silent or noisy for good.
    if (! hasFiniteFilterMemory())
    {
        resetAllFilters();
        envelope = 0.0f;
    }

    const bool full = isFullBand (w);
    const bool bandPass = detectSetting == 0 && ! full;

    if (bandPass != bandPassDetection)
    {
        resetDetectorFilters();
        detectorValid = false;
        bandPassDetection = bandPass;
    }

    if (full != fullBand)
    {
        resetPeakFilters();
        peakValid = false;
        fullBand = full;
    }

    const bool refreshAllowed = takeRefresh();

    if (bandPass && detectorRedesignDue (refreshAllowed, f, w))
        designDetector (rate, f, w);

    // Checked here, where it inlines: the times rarely move.
    if (timesMoved (rate))
        updateTimeCoefficients (rate);

    plan = { rate, f, w, full, refreshAllowed, bandPass && detectorValid };
}

bool BandEngine::detectorRedesignDue (bool refreshAllowed, float f, float w) const noexcept
{
    return ! detectorValid
           || (refreshAllowed && (frequencyMoved (f, lastDetectorFrequency) || widthMoved (w, lastDetectorWidth)));
}

bool BandEngine::holdsDetectorSteady (bool switchedOn, int detectSetting, double sampleRate) const noexcept
{
    if (! switchedOn || ! wasActive || parametersMoving || active.isSmoothing() || active.getCurrentValue() != 1.0f
        || bypass.isSmoothing())
        return false;

    if (timesMoved (safeSampleRate (sampleRate)))
        return false;

    const float w = width.getCurrentValue();
    const bool full = isFullBand (w);
    const bool bandPass = detectSetting == 0 && ! full;

    if (full != fullBand || bandPass != bandPassDetection || ! hasFiniteFilterMemory())
        return false;

    // Were a redesign due at a refresh, it would be due at every one: nothing moves now.
    return ! bandPass || ! detectorRedesignDue (true, frequency.getCurrentValue(), w);
}

BandEngine::ChunkPlan BandEngine::heldPlan (double sampleRate) const noexcept
{
    jassert (! parametersMoving && wasActive);
    return { safeSampleRate (sampleRate),       frequency.getCurrentValue(), width.getCurrentValue(), fullBand, false,
             bandPassDetection && detectorValid };
}

void BandEngine::finishActiveChunk (const ChunkSignals& s, const ChunkPlan& plan) noexcept
{
    GainStep step;
    Fade fade;
    decideGainStep (plan, s.length, step, fade);
    applyGainStep (step, fade, peakLeft, peakRight, s);
}

void BandEngine::decideGainStep (const ChunkPlan& plan, int length, GainStep& step, Fade& fade) noexcept
{
    decideGain (plan, levelsNow(), step);

    // A fade at rest at 1 is written nowhere; a ramp at rest would only repeat its value.
    const bool bypassMoving = bypass.isSmoothing();
    const bool bypassInFade = bypassMoving || bypass.getCurrentValue() != 0.0f;
    step.fadeIsWhole = ! active.isSmoothing() && active.getCurrentValue() == 1.0f && ! bypassInFade;

    if (! step.fadeIsWhole)
    {
        fillRamp (active, fade.data(), length);

        // What the bypass leaves of the stage; a band never bypassed keeps its fade's very bits.
        if (bypassInFade)
        {
            Fade bypassed;
            fillRamp (bypass, bypassed.data(), length);

            for (int j = 0; j < length; ++j)
                fade[(size_t) j] *= 1.0f - bypassed[(size_t) j];
        }
    }

    endChunkControl (length);
}

void BandEngine::decideGainWithReduction (const ChunkPlan& plan, ChunkLevels levels, GainStep& step) noexcept
{
    // This chunk's gain reduction takes effect from the next chunk on, so the gain lags the detector
    // by one chunk.
    const float previousReduction = getGainReduction();
    reductionInputs = { envelope, levels.threshold, levels.ratio, true };
    const float g = levels.makeup - previousReduction;

    if (! plan.full)
    {
        const auto changed = [&]
        {
            return frequencyMoved (plan.frequency, lastPeakFrequency) || widthMoved (plan.width, lastPeakWidth)
                   || std::abs (g - lastPeakGainDb) > 0.01f;
        };

        if (! peakValid || (plan.refreshAllowed && changed()))
            designPeak (plan.rate, plan.frequency, plan.width, g);

        // Without a valid design the bell passes the signal. The design has just been stored value
        // by value; it is read back the same way, as one wide load of it would wait for the stores.
        step.kind = peakValid ? GainStep::Kind::bell : GainStep::Kind::none;
        const auto& c = peakCoefficients;
        step.coefficients.b0 = c.b0;
        step.coefficients.b1 = c.b1;
        step.coefficients.b2 = c.b2;
        step.coefficients.a1 = c.a1;
        step.coefficients.a2 = c.a2;
    }
    else
    {
        step.kind = GainStep::Kind::broadband;
        step.gainDb = g;
    }
}

bool BandEngine::canPlanAhead (bool switchedOn) const noexcept
{
    return switchedOn && wasActive && ! active.isSmoothing() && active.getCurrentValue() == 1.0f
           && ! bypass.isSmoothing() && hasFiniteFilterMemory();
}

bool BandEngine::planChunk (int detectSetting, double sampleRate, int length, ChunkPlan& plan,
                            ChunkLevels& levels) noexcept
{
    // beginActiveChunk for a band that ran in the last chunk, without the check of its filter
    // memories (see canPlanAhead), as long as its kind of detection and of gain stage stay.
    const double rate = safeSampleRate (sampleRate);
    const float f = frequency.getCurrentValue();
    const float w = width.getCurrentValue();
    const bool full = isFullBand (w);
    const bool bandPass = detectSetting == 0 && ! full;

    if (bandPass != bandPassDetection || full != fullBand)
        return false;

    const bool refreshAllowed = takeRefresh();

    if (bandPass && detectorRedesignDue (refreshAllowed, f, w) && ! designDetector (rate, f, w))
        return false;

    if (timesMoved (rate))
        updateTimeCoefficients (rate);

    plan = { rate, f, w, full, refreshAllowed, bandPass, qualityWidth, quality };

    // decideGainStep's part that does not depend on the envelope; the fade stays whole.
    levels = levelsNow();
    endChunkControl (length);
    return true;
}

void BandEngine::decidePlannedGainStep (const ChunkPlan& plan, ChunkLevels levels, float envelopeAfterChunk,
                                        GainStep& step) noexcept
{
    // The width's Q as the detector's design found it in this chunk, as if the bell followed it
    // there at once.
    qualityWidth = plan.qualityWidth;
    quality = plan.quality;

    decideGainAtFullFade (plan, levels, envelopeAfterChunk, step);
}

BandMeterReading BandEngine::getMeterReading() const noexcept
{
    return { dynamics::levelDbFromMeanSquare (envelope), getGainReduction() };
}

float BandEngine::getGainReduction() const noexcept
{
    const auto& r = reductionInputs;
    return r.present ? gainReductionOf (r.envelope, r.thresholdDb, r.ratio) : 0.0f;
}

bool BandEngine::isDormant (bool switchedOn) const noexcept
{
    return ! (switchedOn || wasActive || shouldRun (false) || active.isSmoothing() || bypass.isSmoothing()
              || anyParameterSmoothing());
}

void BandEngine::processInactiveChunk (int length)
{
    if (wasActive)
        clearRunState();

    wasActive = false;

    if (active.isSmoothing())
        active.skip (length);

    if (bypass.isSmoothing())
        bypass.skip (length);

    advanceParameterSmoothers (length);
}
} // namespace corvane
