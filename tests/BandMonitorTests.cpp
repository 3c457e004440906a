// A band taken out of the signal (bypass) and a band heard alone (solo, listen).
#include "EngineTestRig.h"
#include "ProcessorValues.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace corvane;
using Monitor = CorvaneAudioProcessor::Monitor;
using MonitorMode = CorvaneAudioProcessor::MonitorMode;

namespace
{
// Every rig here is prepared at this rate, and the reference filters in bandPassed and the
// sine-step bounds use it as well.
constexpr double rate = 48000.0;
// Switch points are given in whole blocks of this size, so block 12 starts at sample 3072 and a
// change always lands on a block boundary.
constexpr int blockSize = 256;

/** Stereo main and sidechain signals, and what came out, sample by sample. */
struct Signals
{
    std::vector<float> mainLeft, mainRight, sideLeft, sideRight, outLeft, outRight;
};

/** Deterministic noise on the main input and a sine on the sidechain. */
Signals makeSignals (int length, float sideAmplitude = 0.0f)
{
    Signals r;
    // A fixed seed gives identical signals for identical arguments, which the tests comparing a
    // plain rig with a bypassed or soloed one rely on.
    juce::Random random (77);

    for (int i = 0; i < length; ++i)
    {
        r.mainLeft.push_back (0.4f * (random.nextFloat() * 2.0f - 1.0f));
        r.mainRight.push_back (0.4f * (random.nextFloat() * 2.0f - 1.0f));
        const auto side = sideAmplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 3100.0 * i / rate);
        r.sideLeft.push_back (side);
        // The random draw is made whatever the amplitude, so the main-channel noise is the same
        // for every sideAmplitude. The right sidechain gets half the left plus a little noise only
        // when the amplitude is positive.
        r.sideRight.push_back (0.5f * side + 0.1f * (random.nextFloat() * 2.0f - 1.0f) * (sideAmplitude > 0 ? 1 : 0));
    }

    return r;
}

/** Runs the signals through the rig's processor in blocks, calling before (block start) first. */
template <typename BeforeBlock>
void process (EngineTestRig& rig, Signals& r, BeforeBlock&& beforeBlock)
{
    const int length = (int) r.mainLeft.size();
    r.outLeft.assign ((size_t) length, 0.0f);
    r.outRight.assign ((size_t) length, 0.0f);
    juce::AudioBuffer<float> buffer (4, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < length; start += blockSize)
    {
        // This runs before the buffer is filled and processed, so a parameter or monitor change
        // made here applies from the block that begins at sample start.
        beforeBlock (start);
        const int n = std::min (blockSize, length - start);
        buffer.setSize (4, n, false, false, true);

        for (int i = 0; i < n; ++i)
        {
            const auto k = (size_t) (start + i);
            buffer.setSample (0, i, r.mainLeft[k]);
            buffer.setSample (1, i, r.mainRight[k]);
            buffer.setSample (2, i, r.sideLeft[k]);
            buffer.setSample (3, i, r.sideRight[k]);
        }

        rig.processor->processBlock (buffer, midi);

        for (int i = 0; i < n; ++i)
        {
            r.outLeft[(size_t) (start + i)] = buffer.getSample (0, i);
            r.outRight[(size_t) (start + i)] = buffer.getSample (1, i);
        }
    }
}

void process (EngineTestRig& rig, Signals& r)
{
    process (rig, r, [] (int) {});
}

// This is the expected signal for a band-passed band. It runs x through one biquad designed from
// the band's frequency and width, starting from a newly made BiquadState. EXPECT_TRUE records a
// failed install without stopping the test.
std::vector<float> bandPassed (const std::vector<float>& x, const BandSettings& band)
{
    BiquadCoefficients c;
    EXPECT_TRUE (c.install (makeBandPassDesign (rate, designFrequency (rate, band.frequency), widthToQ (band.width))));
    BiquadState memory;
    std::vector<float> y;

    for (float v : x)
        y.push_back (memory.process (c, v));

    return y;
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b, size_t from)
{
    float largest = 0.0f;

    for (size_t i = from; i < std::min (a.size(), b.size()); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));

    return largest;
}

float largestStep (const std::vector<float>& x, size_t from, size_t to)
{
    float largest = 0.0f;

    for (size_t i = std::max<size_t> (from, 1); i < std::min (to, x.size()); ++i)
        largest = std::max (largest, std::abs (x[i] - x[i - 1]));

    return largest;
}

/** Two bands at work: a bell at 2 kHz that compresses, and a wide one lower down. */
void setUpTwoBands (EngineTestRig& rig)
{
    rig.setCompressorBand (0, 2000.0f, 1.0f, -30.0f, 4.0f);
    // Make-up of +4 dB on band 0 and -3 dB on band 1 gives each band an audible effect, so
    // bypassing or soloing one changes the output.
    rig.setBand (0, makeupField, 4.0f);
    rig.setCompressorBand (1, 300.0f, 3.0f, -20.0f, 2.0f);
    rig.setBand (1, makeupField, -3.0f);
}

void setBypass (CorvaneAudioProcessor& processor, int band, bool on)
{
    // This goes through the host-facing parameter, as automation does. ASSERT_NE in a void helper
    // returns only from the helper, so a missing parameter fails the test while the caller carries
    // on.
    auto* parameter = processor.getBandBypassParameter (band);
    ASSERT_NE (parameter, nullptr);
    parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
}
} // namespace

//==============================================================================
TEST (BandBypass, FadesOutWithoutAClickThenPassesTheSignalBitForBitWhileItsDetectorRuns)
{
    EngineTestRig rig;
    // The band is centred on the test sine's 1234.5 Hz with 12 dB of make-up, so before the switch
    // the output is clearly louder than the input.
    rig.setCompressorBand (0, 1234.5f, 1.0f, -20.0f, 2.0f);
    rig.setBand (0, makeupField, 12.0f);
    rig.prepare (rate, blockSize);

    // A sine at the band's centre, loud enough to be compressed; the bypass lands mid-cycle.
    const int length = 24000, switchAt = 12 * blockSize;
    Signals r;

    for (int i = 0; i < length; ++i)
    {
        const auto v = 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1234.5 * i / rate);
        r.mainLeft.push_back (v);
        r.mainRight.push_back (-v);
        r.sideLeft.push_back (0.0f);
        r.sideRight.push_back (0.0f);
    }

    process (rig, r,
             [&] (int start)
             {
                 if (start == switchAt)
                     setBypass (*rig.processor, 0, true);
             });

    // The louder of the two sines sets the largest step a click-free switch may take.
    const float loudest = *std::max_element (r.outLeft.begin() + switchAt - 2000, r.outLeft.begin() + switchAt);
    // A sine of amplitude A at f moves at most 2A sin(pi f / rate) per sample. Here pi * 1234.5 /
    // 48000 is about 0.081 rad, so the bound is about 0.16 of the loudest level, for example 0.081
    // for a peak of 0.5.
    const float sineStep = loudest * 2.0f * (float) std::sin (juce::MathConstants<double>::pi * 1234.5 / rate);
    EXPECT_GT (loudest, 0.4f); // the band was working before the switch
    // From 2000 samples before the switch to the end, no step may exceed the loudest sine's own by
    // more than 2 %, so the fade from processed to dry output cannot jump.
    EXPECT_LE (largestStep (r.outLeft, (size_t) switchAt - 2000, (size_t) length), sineStep * 1.02f);

    // Faded (20 ms): the output is the input, bit for bit, and the meter still shows the reduction.
    const auto faded = (size_t) (switchAt + (int) (0.021 * rate) + blockSize);

    // From sample 4336 on (3072 + 1008 for 21 ms + one block of 256), each output sample must
    // equal its input exactly. ASSERT_EQ stops at the first mismatch and prints its index.
    for (size_t i = faded; i < (size_t) length; ++i)
    {
        ASSERT_EQ (r.outLeft[i], r.mainLeft[i]) << i;
        ASSERT_EQ (r.outRight[i], r.mainRight[i]) << i;
    }

    // A reduction still above 1 dB after the fade shows the band's detector kept running while its
    // output was bypassed.
    EXPECT_GT (rig.processor->getGainReductionDb (0), 1.0f);
}

TEST (BandBypass, ComingBackTakesUpTheBandWhereItsDetectorStands)
{
    // One rig never bypassed, one bypassed for a while: some time after the bypass ends the two
    // sound alike, as the detector never stopped.
    EngineTestRig plain, bypassed;

    for (auto* rig : { &plain, &bypassed })
    {
        setUpTwoBands (*rig);
        rig->prepare (rate, blockSize);
    }

    auto a = makeSignals (48000), b = makeSignals (48000);
    process (plain, a);
    process (bypassed, b,
             [&] (int start)
             {
                 // The lambda passes true only at block 20 (sample 5120) and false at block 80
                 // (sample 20480), so the band is out for 60 blocks.
                 if (start == 20 * blockSize || start == 80 * blockSize)
                     setBypass (*bypassed.processor, 0, start == 20 * blockSize);
             });

    EXPECT_GT (largestDifference (a.outLeft, b.outLeft, 0), 0.01f); // the bypass was heard
    // From sample 25792 (block 82 at sample 20992, plus 4800 samples or 100 ms), the outputs must
    // agree within 1e-4. That holds only if the bypassed rig's detector stood where the plain
    // one's did.
    EXPECT_LT (largestDifference (a.outLeft, b.outLeft, (size_t) (82 * blockSize + 4800)), 1.0e-4f);
}

TEST (BandBypass, IsOneNamedUndoStepAndOnlyForActiveBands)
{
    CorvaneAudioProcessor processor;
    processor.addBand ({});
    processor.getUndoManager().clearUndoHistory();

    EXPECT_FALSE (processor.setBandBypass (5, true)); // switched off
    EXPECT_FALSE (processor.setBandBypass (-1, true));
    ASSERT_TRUE (processor.setBandBypass (0, true));
    EXPECT_TRUE (processor.isBandBypassed (0));
    EXPECT_EQ (processor.getUndoManager().getUndoDescription(), "Bypass Band");
    // Setting the value the band already has returns false and adds no step, so the undo below
    // takes back the single bypass.
    EXPECT_FALSE (processor.setBandBypass (0, true)); // no change, no step

    processor.undo();
    EXPECT_FALSE (processor.isBandBypassed (0));
    processor.redo();
    EXPECT_TRUE (processor.isBandBypassed (0));
}

TEST (BandBypass, AFactoryPresetLoadsWithEveryBandIn)
{
    CorvaneAudioProcessor processor;

    for (int band = 0; band < numBands; ++band)
        setBypass (processor, band, true);

    processor.loadFactoryPreset ("Vocal Smooth");

    for (int band = 0; band < numBands; ++band)
        EXPECT_FALSE (processor.isBandBypassed (band)) << band;
}

//==============================================================================
// Files saved before the bands had bypass switches: the switches load off, whatever they were.
namespace
{
juce::File fixture (const char* name)
{
    return juce::File (CORVANE_TEST_FIXTURES).getChildFile (name);
}

void bypassEveryBand (CorvaneAudioProcessor& processor)
{
    for (int band = 0; band < numBands; ++band)
        setBypass (processor, band, true);
}

void expectTheSavedSettingsWithEveryBandIn (const CorvaneAudioProcessor& processor)
{
    // Band 2's make-up of 3 dB and a mix of 90 % come from the saved files. Checking them shows
    // the file was really loaded, not merely skipped while the switches were cleared.
    EXPECT_FLOAT_EQ (ProcessorValues::valueOf (processor, "band2_makeup"), 3.0f);
    EXPECT_FLOAT_EQ (ProcessorValues::valueOf (processor, "mix"), 90.0f);

    for (int band = 0; band < numBands; ++band)
        EXPECT_FALSE (processor.isBandBypassed (band)) << band;
}
} // namespace

TEST (BandBypass, AHostStateSavedBeforeTheSwitchesLoadsWithEveryBandIn)
{
    juce::MemoryOutputStream decoded;
    const auto text = fixture ("state-before-bypass.b64").loadFileAsString().removeCharacters (" \r\n");
    ASSERT_TRUE (juce::Base64::convertFromBase64 (decoded, text));

    CorvaneAudioProcessor processor;
    bypassEveryBand (processor);
    processor.setStateInformation (decoded.getData(), (int) decoded.getDataSize());
    expectTheSavedSettingsWithEveryBandIn (processor);
    // The saved preset name comes back with its modified mark.
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), "Drum Punch *");

    // The other slot, saved with it, likewise.
    processor.selectSlot (CorvaneAudioProcessor::slotB);

    for (int band = 0; band < numBands; ++band)
        EXPECT_FALSE (processor.isBandBypassed (band)) << band;
}

TEST (BandBypass, AUserPresetSavedBeforeTheSwitchesLoadsWithEveryBandIn)
{
    TestFolder base;
    CorvaneAudioProcessor processor;
    // A fresh temporary folder keeps the test away from real user presets and leaves "Old Drums"
    // as the only one there.
    processor.getPresetLibrary().setBaseFolder (base.folder);
    const auto target = processor.getPresetLibrary().getPresetFile ("Old Drums");
    ASSERT_TRUE (target.getParentDirectory().createDirectory());
    ASSERT_TRUE (fixture ("preset-before-bypass.xml").copyFileTo (target));

    bypassEveryBand (processor);
    ASSERT_TRUE (processor.getUserPresetNames().contains ("Old Drums"));
    ASSERT_TRUE (processor.loadUserPreset ("Old Drums"));
    expectTheSavedSettingsWithEveryBandIn (processor);
}

//==============================================================================
TEST (BandSolo, IsTheOutputThroughTheBandsBandPassAndAFullBandPassesEverything)
{
    struct Case
    {
        const char* name;
        float width;
    };

    // A width of 1 gives a bell. A width of 10 is expected to count as full band under isFullBand,
    // where solo passes everything.
    for (const auto& c : { Case{ "bell", 1.0f }, Case{ "full band", 10.0f } })
    {
        SCOPED_TRACE (c.name);
        EngineTestRig plain, soloed;

        for (auto* rig : { &plain, &soloed })
        {
            setUpTwoBands (*rig);
            rig->setBand (0, widthField, c.width);
            rig->prepare (rate, blockSize);
        }

        // Only the second rig is soloed, and before any audio, so it is soloed from the first
        // block.
        soloed.processor->setMonitor ({ MonitorMode::solo, 0 });
        auto a = makeSignals (12000), b = makeSignals (12000);
        process (plain, a);
        process (soloed, b);

        // Once faded in (20 ms), the soloed output is the plain output through the band's filter.
        const auto settings = soloed.processor->readBandSettings (0);
        // For a bell, the expected output is the plain rig's output through the reference
        // band-pass. For a full band it is that output unchanged.
        const auto expectedLeft = isFullBand (c.width) ? a.outLeft : bandPassed (a.outLeft, settings);
        const auto expectedRight = isFullBand (c.width) ? a.outRight : bandPassed (a.outRight, settings);
        const auto from = (size_t) (0.021 * rate);
        // A tolerance of 1e-6 leaves room only for rounding, so the solo filter must match the
        // reference design and start from the same state. The comparison begins at sample 1008,
        // just past the 20 ms fade.
        EXPECT_LT (largestDifference (b.outLeft, expectedLeft, from), 1.0e-6f);
        EXPECT_LT (largestDifference (b.outRight, expectedRight, from), 1.0e-6f);

        if (! isFullBand (c.width))
        {
            // The bell must also differ clearly from the plain output, so the match above cannot
            // pass because solo did nothing.
            EXPECT_GT (largestDifference (b.outLeft, a.outLeft, from), 0.05f);
        }
    }
}

TEST (BandListen, IsWhatTheBandsDetectorHears)
{
    struct Case
    {
        const char* name;
        // source picks main (0), sidechain (1) or their sum (2). detect picks band-passed (0) or
        // full spectrum (1). This is how the case names and heard below read them.
        int source, detect;
        float width;
    };

    const Case cases[]{
        { "main, band-passed", 0, 0, 1.0f },    { "sidechain, band-passed", 1, 0, 0.5f },
        { "both, band-passed", 2, 0, 2.0f },    { "sidechain, full spectrum", 1, 1, 1.0f },
        { "main of a full band", 0, 0, 10.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineTestRig rig;
        setUpTwoBands (rig);
        rig.setBand (0, sourceField, (float) c.source);
        rig.setBand (0, detectField, (float) c.detect);
        rig.setBand (0, widthField, c.width);
        rig.prepare (rate, blockSize);
        rig.processor->setMonitor ({ MonitorMode::listen, 0 });

        auto r = makeSignals (12000, 0.5f);
        process (rig, r);

        // This rebuilds the detector's input from the dry signals: the chosen source or the sum of
        // both, band-passed only when detection is band-passed and the band is not full. "main of
        // a full band" therefore expects the main input unchanged.
        const auto heard = [&] (const std::vector<float>& dry, const std::vector<float>& side)
        {
            std::vector<float> x;

            for (size_t i = 0; i < dry.size(); ++i)
                x.push_back (c.source == 0 ? dry[i] : c.source == 1 ? side[i] : dry[i] + side[i]);

            const auto settings = rig.processor->readBandSettings (0);
            return c.detect == 0 && ! isFullBand (c.width) ? bandPassed (x, settings) : x;
        };

        const auto from = (size_t) (0.021 * rate);
        EXPECT_LT (largestDifference (r.outLeft, heard (r.mainLeft, r.sideLeft), from), 1.0e-6f);
        EXPECT_LT (largestDifference (r.outRight, heard (r.mainRight, r.sideRight), from), 1.0e-6f);
    }
}

TEST (BandSolo, SwitchingOnToAnotherBandAndOffNeverClicks)
{
    EngineTestRig rig;
    setUpTwoBands (rig);
    rig.prepare (rate, blockSize);

    const int length = 48000;
    Signals r;

    for (int i = 0; i < length; ++i)
    {
        const auto v = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 2100.7 * i / rate);
        r.mainLeft.push_back (v);
        r.mainRight.push_back (v);
        r.sideLeft.push_back (0.0f);
        r.sideRight.push_back (0.0f);
    }

    // Solo band 0 at block 30 (sample 7680), solo band 1 at block 60, listen to band 0 at block
    // 90, then the default Monitor, monitoring off, at block 120 (sample 30720).
    const std::vector<std::pair<int, Monitor>> switches{
        { 30, { MonitorMode::solo, 0 } },
        { 60, { MonitorMode::solo, 1 } },
        { 90, { MonitorMode::listen, 0 } },
        { 120, {} },
    };

    process (rig, r,
             [&] (int start)
             {
                 for (const auto& [block, monitor] : switches)
                     if (start == block * blockSize)
                         rig.processor->setMonitor (monitor);
             });

    // The largest step of the loudest output sine (the input with at most 4 dB of make-up).
    const float loudest = *std::max_element (r.outLeft.begin(), r.outLeft.end());
    // pi * 2100.7 / 48000 is about 0.137 rad, so the sine itself takes steps of up to about 0.27
    // of its loudest level. Starting at sample 4800 leaves out the start-up but includes every
    // switch.
    const float sineStep = loudest * 2.0f * (float) std::sin (juce::MathConstants<double>::pi * 2100.7 / rate);
    EXPECT_LE (largestStep (r.outLeft, 4800, (size_t) length), sineStep * 1.02f);
    EXPECT_EQ (rig.processor->getMonitor(), Monitor{});
}

TEST (BandSolo, OneBandAtATimeAndOnlyARealBand)
{
    CorvaneAudioProcessor processor;
    processor.setMonitor ({ MonitorMode::solo, 3 });
    EXPECT_EQ (processor.getMonitor(), (Monitor{ MonitorMode::solo, 3 }));
    processor.setMonitor ({ MonitorMode::listen, 7 });
    EXPECT_EQ (processor.getMonitor(), (Monitor{ MonitorMode::listen, 7 }));

    for (const auto& refused :
         { Monitor{ MonitorMode::solo, -1 }, Monitor{ MonitorMode::listen, 10 }, Monitor{ MonitorMode::off, 2 } })
    {
        // Solo band 3 is set first, so the check can tell a refused request from an ignored one.
        // Each refused request leaves monitoring off, not on band 3.
        processor.setMonitor ({ MonitorMode::solo, 3 });
        processor.setMonitor (refused);
        EXPECT_EQ (processor.getMonitor(), Monitor{});
    }
}
