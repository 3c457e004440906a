/*
 * Drives the processor's audio engine through EngineTestRig with sine input and checks the
 * measured results. The tests cover compression amount and band shape, which inputs feed the
 * detector, how smoothers and filter redesigns advance across blocks of any size, the power, mix
 * and output controls with their ramps, and band switching. They also cover channel layouts and
 * survival of absurd preparation values and of NaN, infinite or near-maximum samples. Most tests
 * set band and global parameters on the rig, call prepare, run blocks of sines, then compare the
 * rig's output buffer with its input or read the processor's meters. A few build a processor or
 * buffer directly to reach bus layouts and hand-made samples.
 */
#include "EngineTestRig.h"

#include <cstring>
#include <limits>

using namespace corvane;

namespace
{
constexpr float minus10DbSine = 0.4472136f; // a sine whose mean square is 0.1 (−10 dB)
} // namespace

//==============================================================================
TEST (Compression, SteadySineTenDecibelsOverThresholdIsReducedBySevenAndAHalf)
{
    EngineTestRig rig;
    // The expected 7.5 dB is the 10 dB by which the −10 dB sine passes the −20 dB threshold, less
    // the quarter of it that a ratio of 4 lets through.
    rig.setCompressorBand (0, 1000.0f, 1.0f, -20.0f, 4.0f);
    rig.prepare (48000.0, 512);

    // 96000 samples are two seconds at 48 kHz, long enough for the detector and gain to settle
    // within the tolerances.
    const auto& out = rig.runSines (96000, 512, 1000.0f, minus10DbSine, 0.0f);

    EXPECT_NEAR (rig.processor->getDetectorLevelDb (0), -10.0f, 0.05f);
    EXPECT_NEAR (rig.processor->getGainReductionDb (0), 7.5f, 0.05f);

    // The bell at its own centre applies exactly −7.5 dB to the sine.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (EngineTestRig::rmsDb (out, ch) - EngineTestRig::rmsDb (rig.input, ch), -7.5f, 0.1f);
}

namespace
{
// One band width with the level change it should cause on a 100 Hz sine, a little over three
// octaves below the band's 1 kHz centre.
struct ShapeCase
{
    const char* name;
    float width;
    float expectedChangeDb; // at 100 Hz, for a band centred on 1 kHz
};

// Lets googletest print the case by its name in failure messages.
void PrintTo (const ShapeCase& c, std::ostream* os) { *os << c.name; }

class BandShapeTest : public ::testing::TestWithParam<ShapeCase>
{
};
} // namespace

TEST_P (BandShapeTest, FullBandCompressesTheWholeSpectrumABellOnlyItsOwn)
{
    EngineTestRig rig;
    rig.setCompressorBand (0, 1000.0f, GetParam().width, -20.0f, 4.0f);
    rig.prepare (48000.0, 512);

    const auto& out = rig.runSines (96000, 512, 100.0f, minus10DbSine, 0.0f);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (EngineTestRig::rmsDb (out, ch) - EngineTestRig::rmsDb (rig.input, ch), GetParam().expectedChangeDb,
                     0.15f);
}

// A one-octave bell leaves the 100 Hz sine alone, while widths 9.95 and 10 both count as full band
// and take the whole 7.5 dB from it. The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P (Widths, BandShapeTest,
                          ::testing::Values (ShapeCase { "OneOctaveBell", 1.0f, 0.0f },
                                             ShapeCase { "FullBandAt9p95", 9.95f, -7.5f },
                                             ShapeCase { "FullBandAt10", 10.0f, -7.5f }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
namespace
{
// Detector source index, sidechain channel count, the two sine amplitudes, and the detector level
// expected for them.
struct SourceCase
{
    const char* name;
    int source;
    int sidechainChannels;
    float mainAmplitude, sideAmplitude;
    float expectedLevelDb;
};

void PrintTo (const SourceCase& c, std::ostream* os) { *os << c.name; }

class DetectorSourceTest : public ::testing::TestWithParam<SourceCase>
{
};
} // namespace

TEST_P (DetectorSourceTest, LevelComesFromTheChosenInputs)
{
    const auto c = GetParam();
    // Two main channels and the case's number of sidechain channels; zero means no sidechain bus.
    EngineTestRig rig (2, c.sidechainChannels);
    rig.setCompressorBand (0, 1000.0f, 1.0f, 0.0f, 4.0f);
    rig.setBand (0, sourceField, (float) c.source);
    rig.prepare (48000.0, 256);

    rig.runSines (48000, 256, 1000.0f, c.mainAmplitude, c.sideAmplitude);
    EXPECT_NEAR (rig.processor->getDetectorLevelDb (0), c.expectedLevelDb, 0.05f);
}

// Source 0 reads the main input, 1 the sidechain, and 2 both. With both, the two −10 dB sines add
// their mean squares: 0.1 + 0.1 = 0.2, and 10·log10(0.2) ≈ −6.99 dB. A missing sidechain reads the
// −96 dB floor, as silence does.
INSTANTIATE_TEST_SUITE_P (
    Sources, DetectorSourceTest,
    ::testing::Values (SourceCase { "MainIgnoresSidechain", 0, 2, minus10DbSine, 1.0f, -10.0f },
                       SourceCase { "SidechainIgnoresMain", 1, 2, 1.0f, minus10DbSine, -10.0f },
                       SourceCase { "MonoSidechainFeedsBothSides", 1, 1, 1.0f, minus10DbSine, -10.0f },
                       SourceCase { "BothReadsThreeDecibelsHotter", 2, 2, minus10DbSine, minus10DbSine, -6.9897f },
                       SourceCase { "SidechainMissingReadsSilence", 1, 0, 1.0f, 0.0f, -96.0f }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (Compression, MissingSidechainNeverCompressesButMakeupStillApplies)
{
    EngineTestRig rig (2, 0);
    // With the source set to a sidechain that does not exist, even −60 at ratio 20 must cause no
    // reduction. The 6 dB makeup must still raise the 0.5 sine by 6 dB.
    rig.setCompressorBand (0, 1000.0f, 1.0f, -60.0f, 20.0f);
    rig.setBand (0, sourceField, 1.0f);
    rig.setBand (0, makeupField, 6.0f);
    rig.prepare (48000.0, 512);

    const auto& out = rig.runSines (48000, 512, 1000.0f, 0.5f, 0.0f);
    EXPECT_EQ (rig.processor->getGainReductionDb (0), 0.0f);
    EXPECT_NEAR (EngineTestRig::rmsDb (out, 0) - EngineTestRig::rmsDb (rig.input, 0), 6.0f, 0.05f);
}

//==============================================================================
namespace
{
// Parameterised on the block size.
class ChunkingTest : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P (ChunkingTest, ABlockAdvancesEverySmootherByItsLength)
{
    const int blockSize = GetParam();
    EngineTestRig rig;
    rig.prepare (48000.0, 512);

    // 30 ms at 48 kHz is a 1440-step ramp; band 2 is inactive, so it glides too.
    rig.setBand (0, makeupField, 6.0f);
    rig.setBand (1, widthField, 5.0f);
    // One block of silence, blockSize samples long. Sizes 5, 20 and 1 are not multiples of 8, yet
    // every smoother must still advance by the block's full length.
    rig.runSines (blockSize, blockSize, 1000.0f, 0.0f, 0.0f);

    // Makeup moves from 0 towards 6 dB linearly over 1440 steps, so after a 20-sample block it
    // reads 6 × 20 / 1440 ≈ 0.083 dB.
    EXPECT_NEAR (rig.processor->getBandEngine (0).getCurrentMakeup(), 6.0f * (float) blockSize / 1440.0f, 1.0e-5f);
    // Band 1's width starts at 2 and glides towards 5, so it reads 2 plus its share of the
    // difference of 3.
    EXPECT_NEAR (rig.processor->getBandEngine (1).getCurrentWidth(), 2.0f + 3.0f * (float) blockSize / 1440.0f, 1.0e-5f);
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, ChunkingTest, ::testing::Values (5, 20, 8, 1),
                          [] (const auto& testInfo) { return "Block" + std::to_string (testInfo.param); });

TEST (Chunking, OutputDoesNotDependOnBlockSizeWhileBlocksKeepTheEightSampleGrid)
{
    // Chunks restart at every block, so blocks of 16 and 64 see the same chunks.
    std::vector<float> outputs[2];
    // Both sizes are multiples of 8 and divide 4096, so both runs cover the same 4096 samples.
    const int sizes[2] = { 16, 64 };

    for (int k = 0; k < 2; ++k)
    {
        EngineTestRig rig;
        rig.setCompressorBand (0, 1000.0f, 1.0f, -30.0f, 4.0f);
        rig.prepare (48000.0, 64);
        // Set after prepare, so the frequency glides from 1 kHz to 2 kHz during the run and both
        // block sizes meet the same refresh points.
        rig.setBand (0, frequencyField, 2000.0f);

        for (int block = 0; block < 4096 / sizes[k]; ++block)
        {
            const auto& out = rig.runSines (sizes[k], sizes[k], 1500.0f, 0.5f, 0.0f);
            for (int i = 0; i < sizes[k]; ++i)
                outputs[k].push_back (out.getSample (0, i));
        }
    }

    // Exact equality: any difference in how the blocks were cut into chunks would change the bits.
    EXPECT_EQ (outputs[0], outputs[1]);
}

TEST (Chunking, GlidingFrequencyRedesignsAtMostOncePer32SamplesAndEndsOnTheTarget)
{
    EngineTestRig rig;
    rig.setCompressorBand (0, 100.0f, 1.0f, -30.0f, 4.0f);
    rig.prepare (48000.0, 512);
    // Designs made while preparing are left out of the count.
    const int before = rig.processor->getBandEngine (0).getDesignCount();

    rig.setBand (0, frequencyField, 1000.0f);
    const int samples = 4096;
    // By the end of these 4096 samples, the designs must sit on the target frequency.
    rig.runSines (samples, 512, 500.0f, 0.5f, 0.0f);

    const auto& band = rig.processor->getBandEngine (0);
    // Two designs (detector and bell) per refresh; a refresh every 32 samples at most.
    EXPECT_LE (band.getDesignCount() - before, 2 * (samples / 32 + 1));
    // Both the detector filter and the bell must end up designed for the final frequency.
    EXPECT_NEAR (band.getDetectorDesignFrequency(), rig.processor->getRawBandValue (0, frequencyField), 0.1f);
    EXPECT_NEAR (band.getPeakDesignFrequency(), rig.processor->getRawBandValue (0, frequencyField), 0.1f);
}

//==============================================================================
TEST (GlobalControls, PowerOffGivesTheInputSampleForSampleAfterItsFade)
{
    EngineTestRig rig;
    rig.setGlobal (ParamIds::mix, 50.0f);
    rig.setGlobal (ParamIds::output, 6.0f);
    // Mix, output and makeup are set away from neutral, so any leftover of the processed path
    // would show in the output.
    rig.setBand (0, makeupField, 12.0f);
    rig.prepare (48000.0, 256);
    // 4800 samples let the processed state settle before power goes off.
    rig.runSines (4800, 256, 1000.0f, 0.5f, 0.0f);

    rig.setGlobal (ParamIds::power, 0.0f);
    rig.runSines (1440, 1440, 1000.0f, 0.5f, 0.0f); // exactly the 30 ms fade
    const auto& out = rig.runSines (256, 256, 1000.0f, 0.5f, 0.0f);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (ch, i), rig.input.getSample (ch, i)) << ch << ":" << i;

    // The bands keep running with power off.
    EXPECT_GT (rig.processor->getDetectorLevelDb (0), -72.0f);
}

TEST (GlobalControls, MixZeroGivesTheInputTimesTheOutputGain)
{
    EngineTestRig rig;
    rig.setGlobal (ParamIds::mix, 0.0f);
    rig.setGlobal (ParamIds::output, 6.0f);
    rig.setCompressorBand (0, 1000.0f, 1.0f, -40.0f, 10.0f);
    rig.setBand (0, makeupField, 12.0f);
    rig.prepare (48000.0, 512);

    const auto& out = rig.runSines (4096, 512, 1000.0f, 0.5f, 0.0f);
    // +6 dB is a linear gain of 10^(6/20) ≈ 1.995. Globals set before prepare hold from the first
    // sample, so every sample is compared with no ramp.
    const float gain = std::pow (10.0f, 6.0f / 20.0f);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_NEAR (out.getSample (ch, i), rig.input.getSample (ch, i) * gain, 1.0e-5f);
}

TEST (GlobalControls, MixAndOutputRampLinearlyOverThirtyMilliseconds)
{
    EngineTestRig rig;
    rig.setBand (0, activeField, 0.0f);
    rig.prepare (48000.0, 512);
    // Set after prepare, so output ramps from 0 dB instead of starting at −18 dB.
    rig.setGlobal (ParamIds::output, -18.0f);
    rig.setGlobal (ParamIds::mix, 0.0f); // with every band off, mix changes nothing

    const auto& out = rig.runSines (1440, 1440, 1000.0f, 0.5f, 0.0f);
    const float endGain = std::pow (10.0f, -18.0f / 20.0f);

    // Sample i has taken i + 1 of the 1440 steps. Sample 1439 therefore sits exactly on the end
    // gain of 10^(−18/20) ≈ 0.126, and sample 719 halfway, at about 0.563.
    for (int i : { 0, 359, 719, 1079, 1439 })
    {
        const float gain = 1.0f + (endGain - 1.0f) * (float) (i + 1) / 1440.0f;
        EXPECT_NEAR (out.getSample (0, i), rig.input.getSample (0, i) * gain, 1.0e-5f) << "sample " << i;
    }
}

//==============================================================================
TEST (BandActivation, ASwitchedOffBandFadesOverFifteenMillisecondsThenReadsInactive)
{
    EngineTestRig rig;
    // Threshold 0 and ratio 1 keep compression out, so the band only adds its 12 dB makeup to the
    // 0.25 sine.
    rig.setCompressorBand (0, 1000.0f, 1.0f, 0.0f, 1.0f);
    rig.setBand (0, makeupField, 12.0f);
    // Blocks of 720 samples match the 15 ms fade at 48 kHz.
    rig.prepare (48000.0, 720);
    // 9600 samples, 200 ms, run well past the 30 ms makeup ramp before the band is switched off.
    rig.runSines (9600, 720, 1000.0f, 0.25f, 0.0f);

    rig.setBand (0, activeField, 0.0f);

    // The first 360 samples are halfway through the 720-step fade: the band still boosts.
    const auto& half = rig.runSines (360, 360, 1000.0f, 0.25f, 0.0f);
    const float halfwayGainDb = EngineTestRig::rmsDb (half, 0) - EngineTestRig::rmsDb (rig.input, 0);
    // The boost must lie strictly between none and the band's full 12 dB.
    EXPECT_GT (halfwayGainDb, 1.0f);
    EXPECT_LT (halfwayGainDb, 11.0f);
    EXPECT_GT (rig.processor->getDetectorLevelDb (0), -72.0f);

    rig.runSines (360, 360, 1000.0f, 0.25f, 0.0f);
    // Once the 720-step fade has ended, an 8-sample block must already show the inactive readings:
    // no reduction, −72 dB on the detector, and the input unchanged.
    const auto& after = rig.runSines (8, 8, 1000.0f, 0.25f, 0.0f);
    EXPECT_EQ (rig.processor->getGainReductionDb (0), 0.0f);
    EXPECT_EQ (rig.processor->getDetectorLevelDb (0), -72.0f);

    for (int i = 0; i < after.getNumSamples(); ++i)
        EXPECT_EQ (after.getSample (0, i), rig.input.getSample (0, i));
}

TEST (BandActivation, AnActiveBandOnSilenceReadsMinus96)
{
    EngineTestRig rig;
    rig.prepare (48000.0, 512);
    rig.runSines (1024, 512, 1000.0f, 0.0f, 0.0f);
    // An active band on silence reports the −96 dB floor. Band 1, left off here, reports −72 dB,
    // the reading of an inactive band.
    EXPECT_EQ (rig.processor->getDetectorLevelDb (0), -96.0f);
    EXPECT_EQ (rig.processor->getGainReductionDb (0), 0.0f);
    EXPECT_EQ (rig.processor->getDetectorLevelDb (1), -72.0f);
}

//==============================================================================
namespace
{
/** Lets a test put the processor on an output bus the plug-in itself never accepts. */
class AnyLayoutProcessor : public CorvaneAudioProcessor
{
public:
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
};
} // namespace

TEST (Channels, ExtraOutputChannelsAreSilentAndTheSidechainSharingThemStillWorks)
{
    AnyLayoutProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    // Two stereo input buses, main then sidechain, and a four-channel output. The buffer's
    // channels 2 and 3 carry the sidechain in and must come out silent.
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::quadraphonic());
    ASSERT_TRUE (processor.setBusesLayout (layout));

    // Parameters go through the host-facing normalised range, as a host would set them.
    auto set = [&] (juce::RangedAudioParameter* p, float v) { p->setValueNotifyingHost (p->convertTo0to1 (v)); };
    set (processor.getBandParameter (0, sourceField), 1.0f);
    // Width 10 makes the band full band, so the sidechain sine's frequency does not matter to the
    // detector: 0.05 rad per sample is about 382 Hz at 48 kHz.
    set (processor.getBandParameter (0, widthField), 10.0f);
    set (processor.getBandParameter (0, attackField), 100.0f);
    set (processor.getBandParameter (0, releaseField), 100.0f);
    processor.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (4, 512);
    juce::MidiBuffer midi;

    // 100 blocks, about a second, let the detector settle. The 0.5 sine has mean square 0.125, so
    // the expected level is 10·log10(0.125) ≈ −9.03 dB.
    for (int block = 0; block < 100; ++block)
    {
        // Silent main input, a sine on the sidechain.
        for (int ch = 0; ch < 4; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, ch < 2 ? 0.0f : 0.5f * (float) std::sin (0.05 * (block * 512 + i)));

        processor.processBlock (buffer, midi);

        for (int ch = 2; ch < 4; ++ch)
            ASSERT_EQ (buffer.getMagnitude (ch, 0, 512), 0.0f) << "channel " << ch;
    }

    // The detector heard the sidechain (channels 2 and 3) although those channels were cleared.
    EXPECT_NEAR (processor.getDetectorLevelDb (0), -9.03f, 0.1f);
}

TEST (Channels, MonoInputAndOutputWriteOnlyTheFirstChannel)
{
    // One main channel and no sidechain.
    EngineTestRig rig (1, 0);
    rig.setBand (0, makeupField, 6.0f);
    rig.setBand (0, widthField, 10.0f);
    // A 0.25 sine sits near −15 dB, under the 0 dB threshold, so the full-band band changes it by
    // its 6 dB makeup alone.
    rig.setBand (0, thresholdField, 0.0f);
    rig.prepare (48000.0, 512);

    const auto& out = rig.runSines (4096, 512, 1000.0f, 0.25f, 0.0f);
    // The buffer the rig returns has just the one channel.
    ASSERT_EQ (out.getNumChannels(), 1);
    EXPECT_NEAR (EngineTestRig::rmsDb (out, 0) - EngineTestRig::rmsDb (rig.input, 0), 6.0f, 0.01f);
}

TEST (Channels, OversizedBlockPassesThroughWithMetersAndSmoothersFrozen)
{
    EngineTestRig rig;
    rig.prepare (48000.0, 512);
    rig.runSines (4096, 512, 1000.0f, 0.5f, 0.0f);
    // The meter readings are kept so the oversized block can be shown to leave them as they were.
    const float level = rig.processor->getDetectorLevelDb (0);
    const float reduction = rig.processor->getGainReductionDb (0);

    rig.setBand (0, makeupField, 6.0f);
    // 20000 samples are far beyond the 512 given to prepare. The block is expected to pass
    // untouched, and the makeup set just before it never starts to ramp.
    const auto& out = rig.runSines (20000, 20000, 1000.0f, 0.9f, 0.0f);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (ch, i), rig.input.getSample (ch, i));

    EXPECT_EQ (rig.processor->getDetectorLevelDb (0), level);
    EXPECT_EQ (rig.processor->getGainReductionDb (0), reduction);
    EXPECT_EQ (rig.processor->getBandEngine (0).getCurrentMakeup(), 0.0f);
}

TEST (Channels, UnpreparedProcessorPassesThrough)
{
    EngineTestRig rig;
    // No prepare call, yet output channel 1 must equal the input.
    const auto& out = rig.runSines (512, 512, 1000.0f, 0.5f, 0.0f);

    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (out.getSample (1, i), rig.input.getSample (1, i));
}

// What a broken host may announce: nothing is allocated for a block size beyond reason (it would
// throw out of prepareToPlay into the host), and no ramp length overflows.
TEST (Channels, AbsurdPreparationsAreSurvivedAndANormalOneRecovers)
{
    // Each preparation pairs a sample rate with a maximum block size, all of them unusable: beyond
    // any real rate, NaN, infinite, negative or zero.
    const struct
    {
        double rate;
        int maximumBlockSize;
    } preparations[] = {
        { 1.0e12, std::numeric_limits<int>::max() },
        { std::numeric_limits<double>::quiet_NaN(), 512 },
        { std::numeric_limits<double>::infinity(), 1 << 30 },
        { -48000.0, -1 },
        { 0.0, 0 },
        { 1.0e300, 512 },
    };

    EngineTestRig rig;
    rig.setBand (0, activeField, 1.0f);
    // Threshold −40 makes band 0 compress the 0.5 sine hard once a normal preparation returns.
    rig.setBand (0, thresholdField, -40.0f);

    // Virtual memory, in kB: an allocation the system grants without touching it still shows.
    const auto virtualMemory = []
    {
        // Reads the Linux process status file, so the check needs /proc; the VmSize figure there
        // is in kB.
        const auto status = juce::File ("/proc/self/status").loadFileAsString();
        return status.fromFirstOccurrenceOf ("VmSize:", false, false).trim().getLargeIntValue();
    };

    for (const auto& p : preparations)
    {
        SCOPED_TRACE (p.rate);
        const auto before = virtualMemory();
        ASSERT_NO_THROW (rig.prepare (p.rate, p.maximumBlockSize));
        // Each preparation may grow virtual memory by less than 64 MB, that is 64 × 1024 kB.
        EXPECT_LT (virtualMemory() - before, 64 * 1024);
        const auto& out = rig.runSines (2048, 512, 1000.0f, 0.5f, 0.0f);

        // The main output; the channels after it still hold the sidechain input.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i)));
    }

    // A normal preparation must bring full processing back: the −9 dB sine, far above −40, gives
    // more than 10 dB of reduction.
    rig.prepare (48000.0, 512);
    rig.runSines (48000, 512, 1000.0f, 0.5f, 0.0f);
    EXPECT_GT (rig.processor->getGainReductionDb (0), 10.0f);
}

//==============================================================================
namespace
{
// The three non-finite sample kinds fed in.
enum class Bad
{
    nan,
    positiveInfinity,
    negativeInfinity
};

struct NonFiniteCase
{
    Bad value;
    bool onSidechain;
};

// NaN breaks out to the return after the switch, which also catches any value outside the enum.
float badValue (Bad b)
{
    switch (b)
    {
        case Bad::positiveInfinity:
            return std::numeric_limits<float>::infinity();
        case Bad::negativeInfinity:
            return -std::numeric_limits<float>::infinity();
        case Bad::nan:
            break;
    }
    return std::numeric_limits<float>::quiet_NaN();
}

// Builds the test name, such as NaNOnMain or MinusInfOnSidechain.
std::string nameOf (const NonFiniteCase& c)
{
    const char* value = c.value == Bad::nan ? "NaN" : (c.value == Bad::positiveInfinity ? "PlusInf" : "MinusInf");
    return std::string (value) + (c.onSidechain ? "OnSidechain" : "OnMain");
}

void PrintTo (const NonFiniteCase& c, std::ostream* os) { *os << nameOf (c); }

class NonFiniteInputTest : public ::testing::TestWithParam<NonFiniteCase>
{
protected:
    void SetUp() override
    {
        // Source Both: the band hears main and sidechain, so either can poison it.
        rig.setCompressorBand (0, 1000.0f, 1.0f, -20.0f, 4.0f);
        rig.setBand (0, sourceField, 2.0f);
        // Band 1 is switched on as a full-band band as well, so a second band also meets the bad
        // sample.
        rig.setBand (1, activeField, 1.0f);
        rig.setBand (1, widthField, 10.0f);
        rig.setBand (1, detectField, 1.0f);
        rig.prepare (48000.0, 512);
        // Warms the bands up on a steady sine, so they hold state the bad sample could spoil.
        rig.runSines (4096, 512, 1000.0f, minus10DbSine, 0.0f);
    }

    /** One block with one bad sample on channel 0 of the main input or the sidechain. */
    void processPoisonedBlock()
    {
        juce::AudioBuffer<float> buffer (4, 512);
        buffer.clear();
        // Channel 2 is the first sidechain channel, after the two main ones.
        buffer.setSample (GetParam().onSidechain ? 2 : 0, 100, badValue (GetParam().value));
        // raw keeps the block as fed in, since processBlock overwrites the buffer in place.
        raw.makeCopyOf (buffer);
        juce::MidiBuffer midi;
        rig.processor->processBlock (buffer, midi);
        poisonedOutput.makeCopyOf (buffer);
    }

    EngineTestRig rig;
    juce::AudioBuffer<float> raw, poisonedOutput;
};

// Checks only the first channels channels, so sidechain channels left in the buffer are not
// judged.
bool allFinite (const juce::AudioBuffer<float>& b, int channels)
{
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}
} // namespace

TEST_P (NonFiniteInputTest, IsTakenAsSilenceAndTheBandsKeepWorking)
{
    processPoisonedBlock();
    EXPECT_TRUE (allFinite (poisonedOutput, 2));
    EXPECT_TRUE (std::isfinite (rig.processor->getDetectorLevelDb (0)));

    // Afterwards the band compresses a steady sine exactly as before.
    const auto& out = rig.runSines (96000, 512, 1000.0f, minus10DbSine, 0.0f);
    EXPECT_TRUE (allFinite (out, 2));
    // 96000 samples give the detector time to leave the bad block behind and return to 7.5 dB.
    EXPECT_NEAR (rig.processor->getGainReductionDb (0), 7.5f, 0.1f);
    EXPECT_TRUE (rig.processor->getBandEngine (0).hasFiniteFilterMemory());
    EXPECT_TRUE (rig.processor->getBandEngine (1).hasFiniteFilterMemory());

    // The analyser spectra must not keep any non-finite value either.
    std::array<float, CorvaneAudioProcessor::numSpectrumPoints> in {}, outSpectrum {};
    rig.processor->copySpectra (in, outSpectrum);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_TRUE (std::isfinite (in[i]) && std::isfinite (outSpectrum[i])) << "point " << i;
}

TEST_P (NonFiniteInputTest, PassesBitForBitOncePowerIsOff)
{
    rig.setGlobal (ParamIds::power, 0.0f);
    // 2048 samples run past the 1440-sample power fade before the bad block arrives.
    rig.runSines (2048, 512, 1000.0f, minus10DbSine, 0.0f);

    processPoisonedBlock();
    // memcmp compares bits, so a NaN, which never equals itself under ==, can be shown to pass
    // through unchanged.
    EXPECT_EQ (std::memcmp (poisonedOutput.getReadPointer (0), raw.getReadPointer (0), 512 * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (poisonedOutput.getReadPointer (1), raw.getReadPointer (1), 512 * sizeof (float)), 0);

    // Switching power back on finds clean bands.
    rig.setGlobal (ParamIds::power, 1.0f);
    const auto& out = rig.runSines (4096, 512, 1000.0f, minus10DbSine, 0.0f);
    EXPECT_TRUE (allFinite (out, 2));
}

INSTANTIATE_TEST_SUITE_P (
    Inputs, NonFiniteInputTest,
    ::testing::Values (NonFiniteCase { Bad::nan, false }, NonFiniteCase { Bad::positiveInfinity, false },
                       NonFiniteCase { Bad::negativeInfinity, false }, NonFiniteCase { Bad::nan, true },
                       NonFiniteCase { Bad::positiveInfinity, true }, NonFiniteCase { Bad::negativeInfinity, true }),
    [] (const auto& testInfo) { return nameOf (testInfo.param); });

namespace
{
enum class HugeSignal
{
    alternatingFullRange, // ±3.4e38 every other sample
    singleSpike           // one 3e38 sample in silence
};

enum class HugeSetup
{
    compressingBands, // a narrow band detecting Both and a full band
    gainStages,       // the same with mix 50 % and output +24 dB
    noActiveBand
};

struct HugeCase
{
    HugeSignal signal;
    HugeSetup setup;
};

// Builds names such as AlternatingGainStages or SpikeNoBand.
std::string nameOf (const HugeCase& c)
{
    const std::string signal = c.signal == HugeSignal::alternatingFullRange ? "Alternating" : "Spike";
    const std::string setup = c.setup == HugeSetup::compressingBands ? "Bands"
                              : c.setup == HugeSetup::gainStages     ? "GainStages"
                                                                     : "NoBand";
    return signal + setup;
}

void PrintTo (const HugeCase& c, std::ostream* os)
{
    *os << nameOf (c);
}

class HugeFiniteInputTest : public ::testing::TestWithParam<HugeCase>
{
protected:
    void SetUp() override
    {
        // Every setup but noActiveBand switches on a Both-source band with 12 dB makeup and a
        // full-band band with 6 dB makeup. Those gains could push huge samples past the float
        // range.
        if (GetParam().setup != HugeSetup::noActiveBand)
        {
            rig.setCompressorBand (0, 1000.0f, 1.0f, -20.0f, 4.0f);
            rig.setBand (0, sourceField, 2.0f);
            rig.setBand (0, makeupField, 12.0f);
            rig.setBand (1, activeField, 1.0f);
            rig.setBand (1, widthField, 10.0f);
            rig.setBand (1, makeupField, 6.0f);
        }
        else
        {
            // Only band 0 is turned off; band 1 keeps its default.
            rig.setBand (0, activeField, 0.0f);
        }

        // Mix 50 % and +24 dB output add two more gain stages on top of the bands.
        if (GetParam().setup == HugeSetup::gainStages)
        {
            rig.setGlobal (ParamIds::mix, 50.0f);
            rig.setGlobal (ParamIds::output, 24.0f);
        }

        rig.prepare (48000.0, 512);
        rig.runSines (4096, 512, 1000.0f, minus10DbSine, 0.0f);
    }

    /** Blocks of the huge signal on both main channels and on the sidechain. */
    void processHugeBlocks (int numBlocks)
    {
        juce::AudioBuffer<float> buffer (4, 512);
        juce::MidiBuffer midi;

        for (int block = 0; block < numBlocks; ++block)
        {
            buffer.clear();

            for (int ch = 0; ch < 4; ++ch)
            {
                // The alternating signal fills every block, near the float maximum of about
                // 3.4e38. The spike appears once, at sample 100 of every channel in the first
                // block.
                if (GetParam().signal == HugeSignal::alternatingFullRange)
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample (ch, i, (i % 2 == 0 ? 1.0f : -1.0f) * 3.4e38f);
                else if (block == 0)
                    buffer.setSample (ch, 100, 3.0e38f);
            }

            rig.processor->processBlock (buffer, midi);

            // Only the two main channels are checked after each block.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)))
                        << "block " << block << ", channel " << ch << ", sample " << i;
        }
    }

    EngineTestRig rig;
};
} // namespace

TEST_P (HugeFiniteInputTest, GivesFiniteOutputAndTheBandsRecover)
{
    // Eight blocks, 4096 samples of huge input.
    processHugeBlocks (8);

    std::array<float, CorvaneAudioProcessor::numSpectrumPoints> in{}, out{};
    rig.processor->copySpectra (in, out);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_TRUE (std::isfinite (in[i]) && std::isfinite (out[i])) << "point " << i;

    const auto& after = rig.runSines (96000, 512, 1000.0f, minus10DbSine, 0.0f);
    EXPECT_TRUE (allFinite (after, 2));

    // With no band active there is no reduction to check, only finite output.
    if (GetParam().setup != HugeSetup::noActiveBand)
    {
        // Two seconds of the steady sine must bring band 0 back to its 7.5 dB reduction.
        EXPECT_NEAR (rig.processor->getGainReductionDb (0), 7.5f, 0.1f);
        EXPECT_TRUE (rig.processor->getBandEngine (0).hasFiniteFilterMemory());
        EXPECT_TRUE (rig.processor->getBandEngine (1).hasFiniteFilterMemory());
    }
}

INSTANTIATE_TEST_SUITE_P (Inputs, HugeFiniteInputTest,
                          ::testing::Values (HugeCase{ HugeSignal::alternatingFullRange, HugeSetup::compressingBands },
                                             HugeCase{ HugeSignal::alternatingFullRange, HugeSetup::gainStages },
                                             HugeCase{ HugeSignal::alternatingFullRange, HugeSetup::noActiveBand },
                                             HugeCase{ HugeSignal::singleSpike, HugeSetup::compressingBands },
                                             HugeCase{ HugeSignal::singleSpike, HugeSetup::gainStages },
                                             HugeCase{ HugeSignal::singleSpike, HugeSetup::noActiveBand }),
                          [] (const auto& testInfo) { return nameOf (testInfo.param); });
