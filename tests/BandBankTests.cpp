// The side-by-side band bank against the straightforward per-band path: the same bands, settings and
// signals go through both, chunk by chunk as processBlock cuts them, and every output sample, meter
// reading and envelope must match bit for bit.

#include "BandBank.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <ostream>
#include <vector>

using namespace corvane;

namespace
{
enum class Scenario
{
    mixedSteady,       // every source, band and full detection, a full band, inactive slots
    switching,         // bands, detection, sources and full width switching mid-stream
    gliding,           // frequency, width and threshold of every band moving all the time
    monoOutputGliding, // as gliding, with no right output channel and a mono sidechain
    sharedSource,      // all ten bands filtered and on the same source, which changes now and then
    steppedHolds,      // every parameter jumps now and then and holds in between, the smoothers at rest
    overflowing        // input near the largest float through bells at full boost: their memories overflow
};

struct BankCase
{
    const char* name;
    int blockSize; // 0: random block lengths from 1 to 600
    Scenario scenario;
    int registerWidth; // of the bank's detector lanes: 1 (scalar), 4 (SSE) or 8 (AVX2)
};

void PrintTo (const BankCase& c, std::ostream* os) { *os << c.name; }

constexpr double rate = 48000.0;
constexpr int totalSamples = 24000;

/** The settings of one slot at a given block of a scenario. */
BandSettings settingsFor (Scenario scenario, int slot, long long time)
{
    BandSettings s;
    s.active = slot != 3 && slot != 7;
    s.source = slot % 3;
    s.detect = slot == 5 ? 1 : 0;
    s.frequency = 50.0f * std::pow (1.9f, (float) slot);
    s.width = slot == 8 ? 10.0f : 1.0f + 0.2f * (float) slot;
    s.threshold = -40.0f + 2.0f * (float) slot;
    s.ratio = 2.0f + (float) slot;
    s.attack = 0.5f + (float) slot;
    s.release = 20.0f + 10.0f * (float) slot;
    s.makeup = (float) slot - 4.0f;

    const double seconds = (double) time / rate;

    switch (scenario)
    {
        case Scenario::mixedSteady:
            break;

        case Scenario::switching:
        {
            // Each slot flips on its own period so the switches fall at many different chunks.
            const auto phase = [&] (int period) { return ((time + slot * 977) / period) % 2 == 0; };
            s.active = phase (2300 + 310 * slot);
            s.detect = phase (3100 + 170 * slot) ? 0 : 1;
            s.source = (int) ((time / (1700 + 90 * slot) + slot) % 3);
            s.width = phase (4100 + 230 * slot) ? 2.0f : 10.0f;
            break;
        }

        case Scenario::sharedSource:
            s.active = true; // all ten: three registers of four lanes, two of eight
            s.detect = 0;
            s.width = 1.0f + 0.3f * (float) slot;
            s.source = (int) ((time / 4000) % 3);
            break;

        case Scenario::steppedHolds:
        {
            // New values for every band every 5000 samples, a glide of 1440 samples and a hold:
            // threshold, ratio and makeup each time, the rest every other time.
            const auto levelStep = (float) (time / 5000 % 3), shapeStep = (float) (time / 10000 % 3);
            s.frequency *= 1.0f + 0.3f * shapeStep;
            s.width += 0.5f * shapeStep;
            s.attack += 2.0f * shapeStep;
            s.release += 15.0f * shapeStep;
            s.threshold -= 6.0f * levelStep;
            s.ratio += levelStep;
            s.makeup -= levelStep;
            break;
        }

        case Scenario::overflowing:
            s.active = true;
            s.width = slot == 8 ? 10.0f : 1.0f;
            s.threshold = 0.0f;
            s.makeup = 24.0f;
            break;

        case Scenario::gliding:
        case Scenario::monoOutputGliding:
        {
            const double p = 2.0 * juce::MathConstants<double>::pi * 3.0 * seconds + slot;
            s.frequency *= (float) std::pow (2.0, std::sin (p));
            // A mono output with a broadband band among the bells.
            s.width =
                scenario == Scenario::monoOutputGliding && slot == 8 ? 10.0f : (float) (2.0 + 1.5 * std::sin (p * 1.3));
            s.threshold = (float) (-35.0 + 15.0 * std::sin (p * 0.7));
            s.attack = (float) (5.0 + 4.0 * std::sin (p * 0.4));
            break;
        }
    }

    return sanitise (s);
}

class BandBankTest : public ::testing::TestWithParam<BankCase>
{
protected:
    void SetUp() override
    {
        juce::Random random (1234);
        const bool mono = GetParam().scenario == Scenario::monoOutputGliding;

        for (auto* channel : { &dryLeft, &dryRight, &sideLeft, &sideRight })
            channel->resize ((size_t) totalSamples);

        for (int i = 0; i < totalSamples; ++i)
        {
            const double t = i / rate;
            const auto tone = [&] (double f, double a)
            { return (float) (a * std::sin (2.0 * juce::MathConstants<double>::pi * f * t)); };
            const auto noise = [&] (float a) { return (random.nextFloat() * 2.0f - 1.0f) * a; };
            // Bursts make the envelopes attack and release again and again.
            const float burst = ((i / 3000) % 2 == 0) ? 1.0f : 0.05f;
            dryLeft[(size_t) i] = burst * (tone (220.0, 0.4) + tone (3100.0, 0.2) + noise (0.2f));
            dryRight[(size_t) i] = burst * (tone (440.0, 0.3) + tone (9000.0, 0.1) + noise (0.2f));
            sideLeft[(size_t) i] = (1.0f - burst) * tone (110.0, 0.5) + noise (0.1f);
            sideRight[(size_t) i] = mono ? sideLeft[(size_t) i] : tone (6000.0, 0.3) + noise (0.1f);
        }

        if (GetParam().scenario == Scenario::overflowing)
            for (auto* channel : { &dryLeft, &dryRight })
                for (auto& sample : *channel)
                    sample *= 3.0e38f;

        for (auto* out : { &referenceLeft, &bankLeft })
            *out = dryLeft;

        for (auto* out : { &referenceRight, &bankRight })
            *out = dryRight;

        for (int slot = 0; slot < numBands; ++slot)
        {
            const auto initial = settingsFor (GetParam().scenario, slot, 0);

            for (auto* bands : { &referenceBands, &bankBands })
            {
                auto& band = (*bands)[(size_t) slot];
                band.setRampLengths (720, 1440, 960);
                band.resetFromSettings (initial, rate);
            }
        }
    }

    std::vector<int> blockLengths() const
    {
        std::vector<int> lengths;
        juce::Random random (99);

        for (int done = 0; done < totalSamples;)
        {
            const int wanted = GetParam().blockSize > 0 ? GetParam().blockSize : 1 + random.nextInt (600);
            lengths.push_back (std::min (wanted, totalSamples - done));
            done += lengths.back();
        }

        return lengths;
    }

    /** New targets for both sets of bands at a block starting at time. */
    void setTargets (std::array<BandSettings, numBands>& settings, long long time)
    {
        for (int slot = 0; slot < numBands; ++slot)
        {
            settings[(size_t) slot] = settingsFor (GetParam().scenario, slot, time);
            referenceBands[(size_t) slot].setTargets (settings[(size_t) slot]);
            bankBands[(size_t) slot].setTargets (settings[(size_t) slot]);
        }
    }

    /** The whole stream's signals, building the given output (none on the right in the mono scenario). */
    ChunkSignals signalsInto (std::vector<float>& left, std::vector<float>& right)
    {
        const bool mono = GetParam().scenario == Scenario::monoOutputGliding;
        return { dryLeft.data(),   dryRight.data(), sideLeft.data(),
                 sideRight.data(), left.data(),     mono ? nullptr : right.data(),
                 totalSamples };
    }

    /** One chunk of the reference bands, by the per-band path. */
    void runReferenceChunk (const ChunkSignals& reference, const std::array<BandSettings, numBands>& settings)
    {
        const int length = reference.length;

        for (int slot = 0; slot < numBands; ++slot)
        {
            auto& band = referenceBands[(size_t) slot];
            const auto& s = settings[(size_t) slot];
            referenceRan[(size_t) slot] = band.shouldRun (s.active);

            if (referenceRan[(size_t) slot])
            {
                const auto reading = band.processActiveChunk (reference, s.source, s.detect, rate);
                largestReduction = std::max (largestReduction, reading.gainReductionDb);
                (band.usesBandPassDetection() && band.areDetectorCoefficientsValid() ? filteredChunks
                                                                                     : unfilteredChunks)++;
            }
            else
            {
                band.processInactiveChunk (length);
            }
        }
    }

    /** Whether both sets of bands stand alike after a chunk: what ran, meters, envelopes. */
    bool bandsMatch (const BandBank& bank) const;

    /** from if the bands stand differently, else the first sample in [from, to) where the outputs
        differ, else -1.
    */
    int firstMismatch (const BandBank& bank, size_t from, size_t to) const;

    std::vector<float> dryLeft, dryRight, sideLeft, sideRight;
    std::vector<float> referenceLeft, referenceRight, bankLeft, bankRight;
    std::array<BandEngine, numBands> referenceBands, bankBands;
    std::array<bool, numBands> referenceRan{};
    float largestReduction = 0.0f;
    int filteredChunks = 0, unfilteredChunks = 0;
};

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

bool BandBankTest::bandsMatch (const BandBank& bank) const
{
    for (size_t slot = 0; slot < (size_t) numBands; ++slot)
    {
        const auto& band = referenceBands[slot];
        const auto& other = bankBands[slot];

        if (bank.ran ((int) slot) != referenceRan[slot])
            return false;

        if (referenceRan[slot])
        {
            const auto reading = band.getMeterReading(), bankReading = other.getMeterReading();

            if (! sameBits (reading.levelDb, bankReading.levelDb)
                || ! sameBits (reading.gainReductionDb, bankReading.gainReductionDb))
                return false;
        }

        if (! sameBits (band.getEnvelope(), other.getEnvelope())
            || ! sameBits (band.getGainReduction(), other.getGainReduction()))
            return false;
    }

    return true;
}

int BandBankTest::firstMismatch (const BandBank& bank, size_t from, size_t to) const
{
    if (! bandsMatch (bank))
        return (int) from;

    for (size_t i = from; i < to; ++i)
        if (! sameBits (referenceLeft[i], bankLeft[i]) || ! sameBits (referenceRight[i], bankRight[i]))
            return (int) i;

    return -1;
}

TEST_P (BandBankTest, MatchesThePerBandPathBitForBit)
{
    const juce::ScopedNoDenormals noDenormals;
    BandBank bank;

    if (! bank.useRegisterWidth (GetParam().registerWidth))
        GTEST_SKIP() << "this CPU has no " << GetParam().registerWidth << "-float registers";

    const auto reference = signalsInto (referenceLeft, referenceRight);
    const auto parallel = signalsInto (bankLeft, bankRight);
    std::array<BandSettings, numBands> settings;
    int time = 0;
    int mismatch = -1;

    for (const int n : blockLengths())
    {
        setTargets (settings, time);
        bank.beginBlock (bankBands, settings);

        for (int start = time; start < time + n && mismatch < 0; start += BandEngine::maxChunkLength)
        {
            const int end = std::min (start + BandEngine::maxChunkLength, time + n);
            bank.processChunk (bankBands, settings, parallel.part (start, end - start), rate);
            runReferenceChunk (reference.part (start, end - start), settings);
            mismatch = firstMismatch (bank, (size_t) start, (size_t) end);
        }

        time += n;
    }

    EXPECT_EQ (mismatch, -1) << "first difference at sample " << mismatch;

    // The comparison only means something if the bands compressed and both detector kinds ran.
    EXPECT_GT (largestReduction, 1.0f);
    EXPECT_GT (filteredChunks, 0);

    if (GetParam().scenario != Scenario::sharedSource)
    {
        EXPECT_GT (unfilteredChunks, 0);
    }
}

/** The same comparison a segment at a time, as processBlock runs the bank: the detectors and the
    decisions chunk by chunk, then the gain stages of the whole segment at once.
*/
class BandBankSegmentTest : public BandBankTest
{
};

TEST_P (BandBankSegmentTest, MatchesThePerBandPathBitForBit)
{
    const juce::ScopedNoDenormals noDenormals;
    BandBank bank;

    if (! bank.useRegisterWidth (GetParam().registerWidth))
        GTEST_SKIP() << "this CPU has no " << GetParam().registerWidth << "-float registers";

    const auto scratch = std::make_unique<BandBank::SegmentScratch>();
    const auto reference = signalsInto (referenceLeft, referenceRight);
    const auto parallel = signalsInto (bankLeft, bankRight);
    std::array<int, 3> paths{};
    int heldSegments = 0, plannedSegments = 0, segments = 0;
    std::array<BandSettings, numBands> settings;
    int time = 0;
    int mismatch = -1;

    for (const int n : blockLengths())
    {
        if (mismatch >= 0)
            break;

        setTargets (settings, time);
        bank.beginBlock (bankBands, settings);
        const auto bankBlock = parallel.part (time, n), referenceBlock = reference.part (time, n);

        for (int start = 0; start < n; start += GainSchedule::maxLength)
        {
            const auto taken = bank.processSegment (bankBands, settings,
                                                    bankBlock.part (start, GainSchedule::maxLength), rate, *scratch);
            ++paths[(size_t) taken.gains];
            // The bands start at rest; only what follows the first block tells whether they glide.
            heldSegments += taken.detectors == BandBank::DetectorPath::held && time > 0 ? 1 : 0;
            plannedSegments += taken.detectors == BandBank::DetectorPath::planned && time > 0 ? 1 : 0;
            ++segments;
        }

        for (int start = 0; start < n; start += BandEngine::maxChunkLength)
            runReferenceChunk (referenceBlock.part (start, BandEngine::maxChunkLength), settings);

        mismatch = firstMismatch (bank, (size_t) time, (size_t) (time + n));
        time += n;
    }

    EXPECT_EQ (mismatch, -1) << "first difference in the block from sample " << mismatch;

    const auto wavefronts = paths[(size_t) BandBank::SegmentPath::wavefront];
    const auto serials = paths[(size_t) BandBank::SegmentPath::serial];
    const auto redone = paths[(size_t) BandBank::SegmentPath::redone];

    // Each path must have been taken where its scenario calls for it: overflowing bells are redone
    // chunk by chunk, switching bands change their steps within segments, and otherwise every
    // segment of a vector width is one sweep.
    const auto scenario = GetParam().scenario;
    EXPECT_EQ (redone > 0, scenario == Scenario::overflowing);

    if (scenario == Scenario::switching)
    {
        EXPECT_GT (serials, 0);
    }

    // Settings that hold let the detectors run whole segments as they are; gliding ones have their
    // control worked out ahead instead; switching ones do either only now and then, and overflowing
    // ones only until their memories overflow.
    if (scenario == Scenario::gliding || scenario == Scenario::monoOutputGliding)
    {
        EXPECT_EQ (heldSegments, 0);
        EXPECT_GT (plannedSegments, segments / 2);
    }
    else if (scenario == Scenario::switching)
    {
        EXPECT_GT (plannedSegments, 0);
    }
    else if (scenario == Scenario::mixedSteady || scenario == Scenario::sharedSource
             || scenario == Scenario::steppedHolds)
    {
        EXPECT_GT (heldSegments, segments / 2);
        EXPECT_EQ (plannedSegments > 0, scenario == Scenario::steppedHolds);
    }
    else if (scenario == Scenario::overflowing)
    {
        EXPECT_GT (heldSegments, 0);
    }

    if (GetParam().registerWidth == 1)
    {
        EXPECT_EQ (wavefronts, 0);
    }
    else if (scenario != Scenario::overflowing)
    {
        EXPECT_GT (wavefronts, 0);
    }
}

std::vector<BankCase> allCases (bool withOverflow)
{
    static const std::vector<std::pair<const char*, int>> blocks { { "Block1", 1 },     { "Block2", 2 },
                                                                   { "Block3", 3 },     { "Block31", 31 },
                                                                   { "Block32", 32 },   { "Block33", 33 },
                                                                   { "Block512", 512 }, { "Block513", 513 },
                                                                   { "RandomBlocks", 0 } };
    static const std::vector<std::pair<const char*, Scenario>> scenarios{
        { "MixedSteady", Scenario::mixedSteady },   { "Switching", Scenario::switching },
        { "Gliding", Scenario::gliding },           { "MonoOutputGliding", Scenario::monoOutputGliding },
        { "SharedSource", Scenario::sharedSource }, { "SteppedHolds", Scenario::steppedHolds },
        { "Overflowing", Scenario::overflowing },
    };

    static const std::vector<std::pair<const char*, int>> widths { { "Scalar", 1 }, { "Sse", 4 }, { "Avx2", 8 } };

    // Names live as long as the test program; a deque keeps them in place as it grows.
    static std::deque<std::string> names;
    std::vector<BankCase> cases;

    for (const auto& [widthName, width] : widths)
        for (const auto& [scenarioName, scenario] : scenarios)
            for (const auto& [blockName, size] : blocks)
            {
                if (scenario == Scenario::overflowing && ! withOverflow)
                    continue;

                names.push_back (std::string (widthName) + "_" + scenarioName + "_" + blockName);
                cases.push_back ({ names.back().c_str(), size, scenario, width });
            }

    return cases;
}
} // namespace

INSTANTIATE_TEST_SUITE_P (Cases, BandBankTest, ::testing::ValuesIn (allCases (false)),
                          [] (const ::testing::TestParamInfo<BankCase>& caseInfo)
                          { return std::string (caseInfo.param.name); });
INSTANTIATE_TEST_SUITE_P (Cases, BandBankSegmentTest, ::testing::ValuesIn (allCases (true)),
                          [] (const ::testing::TestParamInfo<BankCase>& caseInfo)
                          { return std::string (caseInfo.param.name); });
