// Whole programmes through processBlock, fingerprinted sample by sample: every output sample's bit
// pattern, every meter reading after every block and the spectra at the end go into checksums that
// were recorded from the engine before any of its speed work. A faster engine must give the same
// sound, so these numbers are never to be re-recorded for an optimisation; a mismatch means the
// output changed.

#include "EngineTestRig.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

using namespace corvane;

namespace
{
constexpr double rate = 48000.0;
constexpr int programmeLength = 60000; // 1.25 s
constexpr int parameterInterval = 256; // new parameter values whenever a block starts past a multiple
constexpr int holdLength = 12000;      // held programmes: the settings of a quarter second's start, so that
                                       // the smoothers come to rest between changes

/** 64-bit FNV-1a over 32-bit words. */
class Fingerprint
{
public:
    void add (std::uint32_t word) noexcept
    {
        for (int byte = 0; byte < 4; ++byte)
        {
            hash ^= (word >> (8 * byte)) & 0xffu;
            hash *= 0x100000001b3ull;
        }
    }

    void add (float value) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        add (bits);
    }

    std::uint64_t get() const noexcept { return hash; }

private:
    std::uint64_t hash = 0xcbf29ce484222325ull;
};

struct ProgrammeCase
{
    const char* name;
    int mainChannels;
    int sidechainChannels;
    int blockSize;
    bool held;
    std::uint64_t expectedAudio;
    std::uint64_t expectedDisplays;
};

void PrintTo (const ProgrammeCase& c, std::ostream* os)
{
    *os << c.name;
}

/** Main and sidechain programme: tone and noise bursts, with a few non-finite samples in both. */
struct Programme
{
    std::vector<float> mainLeft, mainRight, sideLeft, sideRight;

    Programme()
    {
        juce::Random random (2718);

        for (auto* channel : { &mainLeft, &mainRight, &sideLeft, &sideRight })
            channel->resize ((size_t) programmeLength);

        for (int i = 0; i < programmeLength; ++i)
        {
            const double t = i / rate;
            const auto tone = [&] (double f, double a)
            { return (float) (a * std::sin (2.0 * juce::MathConstants<double>::pi * f * t)); };
            const auto noise = [&] (float a) { return (random.nextFloat() * 2.0f - 1.0f) * a; };
            const float burst = ((i / 4100) % 2 == 0) ? 1.0f : 0.08f;
            const float thump = ((i / 2900) % 3 == 0) ? 1.0f : 0.0f;

            mainLeft[(size_t) i] = burst * (tone (90.0, 0.3) + tone (1250.0, 0.15) + noise (0.2f));
            mainRight[(size_t) i] = burst * (tone (180.0, 0.25) + tone (7000.0, 0.08) + noise (0.2f));
            sideLeft[(size_t) i] = thump * tone (55.0, 0.6) + noise (0.05f);
            sideRight[(size_t) i] = thump * tone (400.0, 0.3) + noise (0.05f);
        }

        // Non-finite samples while the power is on, and one while it is off (the input then passes raw).
        mainLeft[15001] = std::numeric_limits<float>::quiet_NaN();
        mainRight[15003] = std::numeric_limits<float>::infinity();
        sideLeft[29000] = -std::numeric_limits<float>::infinity();
        sideRight[29005] = std::numeric_limits<float>::quiet_NaN();
        mainLeft[47000] = std::numeric_limits<float>::quiet_NaN();
    }
};

const Programme& getProgramme()
{
    static const Programme programme;
    return programme;
}

/** All ten bands on, every source and both detector kinds, and their frequencies, widths,
    thresholds, attacks and make-ups gliding; one band switches off and on, one becomes a full band
    for a while, one changes its detector, and mix, output and power move too.
*/
void setParametersAt (EngineTestRig& rig, long long time)
{
    const double seconds = (double) time / rate;

    for (int slot = 0; slot < numBands; ++slot)
    {
        const double p = 2.0 * juce::MathConstants<double>::pi * 1.7 * seconds + 0.7 * slot;
        const float centre = 45.0f * std::pow (1.95f, (float) slot);
        const bool switchedOff = slot == 3 && seconds > 0.35 && seconds < 0.6;
        const bool fullBand = slot == 7 && seconds > 0.45 && seconds < 0.8;
        const bool fullDetection = slot == 5 ? seconds < 0.5 : slot == 9;

        rig.setBand (slot, activeField, switchedOff ? 0.0f : 1.0f);
        rig.setBand (slot, sourceField, (float) (slot % 3));
        rig.setBand (slot, detectField, fullDetection ? 1.0f : 0.0f);
        rig.setBand (slot, frequencyField, centre * (float) std::pow (2.0, 0.8 * std::sin (p)));
        rig.setBand (slot, widthField, fullBand ? 10.0f : (float) (1.8 + 1.2 * std::sin (p * 1.3)));
        rig.setBand (slot, thresholdField, (float) (-32.0 + 10.0 * std::sin (p * 0.7)));
        rig.setBand (slot, ratioField, 1.5f + 1.5f * (float) slot);
        rig.setBand (slot, attackField, (float) (6.0 + 5.0 * std::sin (p * 0.4)));
        rig.setBand (slot, releaseField, 40.0f + 25.0f * (float) slot);
        rig.setBand (slot, makeupField, (float) (2.0 * std::sin (p * 0.9)));
    }

    rig.setGlobal (ParamIds::mix, seconds > 0.2 && seconds < 0.5 ? 70.0f : 100.0f);
    rig.setGlobal (ParamIds::output, (float) (-3.0 * std::sin (2.0 * juce::MathConstants<double>::pi * seconds)));
    rig.setGlobal (ParamIds::power, seconds > 0.9 && seconds < 1.05 ? 0.0f : 1.0f);
}

struct ProgrammeResult
{
    std::uint64_t audio, displays, meters;
    float largestGainReduction;
    bool spectraAtFloor;
};

ProgrammeResult runProgramme (const ProgrammeCase& c, bool spectrumAnalysis = true)
{
    EngineTestRig rig (c.mainChannels, c.sidechainChannels);
    setParametersAt (rig, 0);
    rig.prepare (rate, c.blockSize);
    rig.processor->setSpectrumAnalysisEnabled (spectrumAnalysis);

    const auto& programme = getProgramme();
    const std::vector<float>* mainSources[] = { &programme.mainLeft, &programme.mainRight };
    const std::vector<float>* sideSources[] = { &programme.sideLeft, &programme.sideRight };

    juce::AudioBuffer<float> buffer (rig.numChannels, c.blockSize);
    juce::MidiBuffer midi;
    Fingerprint audio, displays, meters;
    float largestReduction = 0.0f;
    long long nextParameterTime = parameterInterval;

    for (int start = 0; start < programmeLength; start += c.blockSize)
    {
        const int n = std::min (c.blockSize, programmeLength - start);

        if (start >= nextParameterTime)
        {
            setParametersAt (rig, c.held ? start / holdLength * holdLength : start);
            nextParameterTime = (start / parameterInterval + 1) * parameterInterval;
        }

        buffer.setSize (rig.numChannels, n, false, false, true);

        for (int ch = 0; ch < rig.numChannels; ++ch)
        {
            const bool isMain = ch < c.mainChannels;
            const auto& source = isMain ? *mainSources[ch] : *sideSources[ch - c.mainChannels];
            buffer.copyFrom (ch, 0, source.data() + start, n);
        }

        rig.processor->processBlock (buffer, midi);

        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < c.mainChannels; ++ch)
                audio.add (buffer.getSample (ch, i));

        for (int slot = 0; slot < numBands; ++slot)
        {
            const float reduction = rig.processor->getGainReductionDb (slot);
            for (auto* print : { &displays, &meters })
            {
                print->add (rig.processor->getDetectorLevelDb (slot));
                print->add (reduction);
            }

            largestReduction = std::max (largestReduction, reduction);
        }
    }

    std::array<float, CorvaneAudioProcessor::numSpectrumPoints> input{}, output{};
    rig.processor->copySpectra (input, output);

    bool atFloor = true;

    for (const auto* spectrum : { &input, &output })
    {
        for (const float level : *spectrum)
        {
            displays.add (level);
            atFloor = atFloor && level == SpectrumAnalyser::floorDb;
        }
    }

    return { audio.get(), displays.get(), meters.get(), largestReduction, atFloor };
}

class ProgrammeChecksumTest : public ::testing::TestWithParam<ProgrammeCase>
{
};

TEST_P (ProgrammeChecksumTest, OutputMetersAndSpectraAreBitForBitAsRecorded)
{
    const auto& c = GetParam();
    const auto result = runProgramme (c);

    EXPECT_EQ (result.audio, c.expectedAudio) << "audio checksum now 0x" << std::hex << result.audio;
    EXPECT_EQ (result.displays, c.expectedDisplays)
        << "meter and spectrum checksum now 0x" << std::hex << result.displays;

    // The fingerprint only guards the engine if the bands actually compressed.
    EXPECT_GT (result.largestGainReduction, 3.0f);
}

// Recorded from the engine as it was before the speed work; see the note at the top. The held
// programmes, whose bands spend most of the time with every smoother at rest, were added later and
// recorded from the engine of that time, before its per-chunk control was reworked.
const ProgrammeCase cases[] = {
    { "Stereo_StereoSidechain_Block1", 2, 2, 1, false, 0x84383a3e6d6b03a3ull, 0x1f62f6674250335bull },
    { "Stereo_StereoSidechain_Block37", 2, 2, 37, false, 0x3cdcd3516684aa33ull, 0x62ff22f0d12c58d9ull },
    { "Stereo_StereoSidechain_Block512", 2, 2, 512, false, 0x59b3d8ba8a922196ull, 0x1c0a0a0d6bf1db65ull },
    { "Stereo_StereoSidechain_Block4096", 2, 2, 4096, false, 0x94a356739d2faa71ull, 0x72f63bc22c2ba4dbull },
    { "Mono_MonoSidechain_Block1", 1, 1, 1, false, 0x8f9fae6cf9f14e89ull, 0x44d2332b4841f8b6ull },
    { "Mono_MonoSidechain_Block37", 1, 1, 37, false, 0x9563c8e1f640fa01ull, 0xd79e295424bdb8ull },
    { "Mono_MonoSidechain_Block512", 1, 1, 512, false, 0x63839d88c13e7a55ull, 0x3f884bacbe743e59ull },
    { "Mono_MonoSidechain_Block4096", 1, 1, 4096, false, 0x7f350a9b0aa13be6ull, 0xefac8c3f97d350feull },
    { "Stereo_NoSidechain_Block1", 2, 0, 1, false, 0x1c652e16561c0729ull, 0xd484e527c67698f7ull },
    { "Stereo_NoSidechain_Block37", 2, 0, 37, false, 0x69f4137ab9ec535ull, 0x56832c3a39087850ull },
    { "Stereo_NoSidechain_Block512", 2, 0, 512, false, 0x69f8043424a3334cull, 0xfcfb1a0cc3772ec9ull },
    { "Stereo_NoSidechain_Block4096", 2, 0, 4096, false, 0xba1de6eb5fc5f2c9ull, 0x218f28c664ed59fdull },
    { "Held_Stereo_StereoSidechain_Block1", 2, 2, 1, true, 0xb14b7fc690c89791ull, 0x3fe78fb3878d748eull },
    { "Held_Stereo_StereoSidechain_Block37", 2, 2, 37, true, 0xed2b2df3f2a0cdc7ull, 0x152dbd16efd6c3b3ull },
    { "Held_Stereo_StereoSidechain_Block512", 2, 2, 512, true, 0x6eced034ccb47241ull, 0x43513f9c592f1137ull },
    { "Held_Mono_MonoSidechain_Block37", 1, 1, 37, true, 0x9389907297f28265ull, 0x5dcf336a1b89ed77ull },
    { "Held_Stereo_NoSidechain_Block4096", 2, 0, 4096, true, 0xaef0533b373f25afull, 0xe353c92cfea6d408ull },
};
} // namespace

INSTANTIATE_TEST_SUITE_P (Programmes, ProgrammeChecksumTest, ::testing::ValuesIn (cases),
                          [] (const ::testing::TestParamInfo<ProgrammeCase>& caseInfo)
                          { return std::string (caseInfo.param.name); });

// An offline render has no display: without the analysis the sound and the meters are the same, and
// the spectra never leave the floor.
class ProgrammeWithoutSpectrumTest : public ::testing::TestWithParam<ProgrammeCase>
{
};

TEST_P (ProgrammeWithoutSpectrumTest, SoundAndMetersAreTheSameAndTheSpectraStayAtTheFloor)
{
    const auto& c = GetParam();
    const auto analysed = runProgramme (c);
    const auto unanalysed = runProgramme (c, false);

    EXPECT_EQ (unanalysed.audio, c.expectedAudio) << "audio checksum now 0x" << std::hex << unanalysed.audio;
    EXPECT_EQ (unanalysed.meters, analysed.meters);
    EXPECT_TRUE (unanalysed.spectraAtFloor);
    EXPECT_FALSE (analysed.spectraAtFloor);
}

INSTANTIATE_TEST_SUITE_P (Programmes, ProgrammeWithoutSpectrumTest, ::testing::Values (cases[1], cases[11], cases[14]),
                          [] (const ::testing::TestParamInfo<ProgrammeCase>& caseInfo)
                          { return std::string (caseInfo.param.name); });
