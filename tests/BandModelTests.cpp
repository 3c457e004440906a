/*
 * These tests check the band geometry helpers, the reading and clamping of settings, and what the
 * processor reports for out-of-range band slots.
 */
#include "BandModel.h"
#include "CorvaneAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace corvane;

namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();
const float notANumber = std::nanf ("");

// Each case gives a centre frequency and a width, and the edges expected from them.
struct EdgeCase
{
    float frequency, width, lower, upper;
};

class BandEdgeTest : public ::testing::TestWithParam<EdgeCase>
{
};
} // namespace

TEST_P (BandEdgeTest, EdgesAreClampedToTheAudibleRange)
{
    const auto c = GetParam();
    // The tolerance is relative: 1e-5 of each expected edge.
    EXPECT_NEAR (lowerEdge (c.frequency, c.width), c.lower, c.lower * 1e-5f);
    EXPECT_NEAR (upperEdge (c.frequency, c.width), c.upper, c.upper * 1e-5f);
}

// The edges lie half the width in octaves either side of the centre, e.g. 1000 Hz at width 2 gives
// 500 to 2000. A width of 0.1 is raised to 0.25, hence 2^0.125. At width 9.95 the band is full, 20
// to 20000. NaN falls back to 1000 Hz at width 2. At 5 Hz the band is moved up to start at 20 Hz.
INSTANTIATE_TEST_SUITE_P (Cases, BandEdgeTest,
                          ::testing::Values (EdgeCase { 1000, 2, 500, 2000 },
                                             EdgeCase { 15000, 2, 7500, 20000 },
                                             EdgeCase { 1000, 9.94f, 1000 / std::pow (2.0f, 4.97f), 20000 },
                                             EdgeCase { 1000, 9.95f, 20, 20000 },
                                             EdgeCase { 50, 9.95f, 20, 20000 },
                                             EdgeCase { 100, 0.1f, 100 / std::pow (2.0f, 0.125f), 100 * std::pow (2.0f, 0.125f) },
                                             EdgeCase { notANumber, notANumber, 500, 2000 },
                                             EdgeCase { 5, 1, 20, 20 * std::sqrt (2.0f) }));

TEST (BandGeometry, WidthNineNinetyFourIsAnOrdinaryBandAndNineNinetyFiveIsFull)
{
    EXPECT_FALSE (isFullBand (9.94f));
    EXPECT_TRUE (isFullBand (9.95f));
    EXPECT_TRUE (isFullBand (10.0f));
}

TEST (BandGeometry, WidthToQ)
{
    // One octave gives a Q of √2. The floor is 0.05 for a full band and for 8.7, NaN behaves like
    // width 2, and 0 like the minimum 0.25.
    EXPECT_NEAR (widthToQ (1.0f), std::sqrt (2.0f), 1e-5f);
    EXPECT_NEAR (widthToQ (0.25f), 5.7635f, 1e-3f);
    EXPECT_FLOAT_EQ (widthToQ (10.0f), 0.05f);
    EXPECT_FLOAT_EQ (widthToQ (8.7f), 0.05f);
    EXPECT_NEAR (widthToQ (notANumber), widthToQ (2.0f), 1e-6f);
    EXPECT_NEAR (widthToQ (0.0f), widthToQ (0.25f), 1e-6f);
}

TEST (BandGeometry, DesignFrequency)
{
    // The design frequency is capped at 0.49 of the rate: 0.49 × 32000 = 15680, while at 44100 the
    // cap of 21609 leaves 20000 alone. At a 10 Hz rate the cap gives 4.9 Hz.
    EXPECT_FLOAT_EQ (designFrequency (32000.0, 20000.0f), 15680.0f);
    EXPECT_FLOAT_EQ (designFrequency (44100.0, 20000.0f), 20000.0f);
    EXPECT_FLOAT_EQ (designFrequency (48000.0, 10.0f), 20.0f);
    EXPECT_FLOAT_EQ (designFrequency (notANumber, 1000.0f), 1000.0f);
    EXPECT_FLOAT_EQ (designFrequency (0.5, 30000.0f), 20000.0f); // 0.5 Hz is not a rate: 44100 is used
    EXPECT_FLOAT_EQ (designFrequency (48000.0, inf), 1000.0f);
    EXPECT_FLOAT_EQ (designFrequency (48000.0, notANumber), 1000.0f);
    EXPECT_FLOAT_EQ (designFrequency (10.0, 1000.0f), 4.9f); // below 20 Hz the bottom follows the top
}

TEST (BandSettingsReading, ChoicesRoundHalfAwayFromZeroAndClamp)
{
    // Choices round half away from zero and then clamp: 0.5 turns the band on, 2.6 rounds to 3 and
    // clamps to source 2, and a detect value of 0.5 becomes 1.
    std::array<float, 10> raw { 0.5f, 2.6f, 0.5f, 100, 1, -10, 2, 10, 100, 1 };
    auto s = bandSettingsFromRaw (raw);
    EXPECT_TRUE (s.active);
    EXPECT_EQ (s.source, 2);
    EXPECT_EQ (s.detect, 1);

    // 0.49 rounds down to off or 0, and -1 clamps up to source 0.
    raw = { 0.49f, -1.0f, 0.49f, 0, 0, 0, 0, 0, 0, 0 };
    s = bandSettingsFromRaw (raw);
    EXPECT_FALSE (s.active);
    EXPECT_EQ (s.source, 0);
    EXPECT_EQ (s.detect, 0);

    raw[1] = 1.5f;
    EXPECT_EQ (bandSettingsFromRaw (raw).source, 2);
}

TEST (BandSettingsSanitising, NonFiniteFallsBackAndTheRestIsClamped)
{
    BandSettings s;
    s.source = 7;
    s.detect = -2;
    s.frequency = notANumber;
    s.width = inf;
    s.threshold = 10.0f;
    s.ratio = 0.5f;
    s.attack = -inf;
    s.release = 5000.0f;
    s.makeup = -20.0f;

    // Out-of-range choices clamp to the nearest end. NaN and infinite values take defaults: 1000
    // Hz, width 2, 15 ms attack. Finite values clamp to their ranges, e.g. release 5000 to 2000
    // and makeup -20 to -12.
    const auto clean = sanitise (s);
    EXPECT_EQ (clean.source, 2);
    EXPECT_EQ (clean.detect, 0);
    EXPECT_FLOAT_EQ (clean.frequency, 1000.0f);
    EXPECT_FLOAT_EQ (clean.width, 2.0f);
    EXPECT_FLOAT_EQ (clean.threshold, 0.0f);
    EXPECT_FLOAT_EQ (clean.ratio, 1.0f);
    EXPECT_FLOAT_EQ (clean.attack, 15.0f);
    EXPECT_FLOAT_EQ (clean.release, 2000.0f);
    EXPECT_FLOAT_EQ (clean.makeup, -12.0f);
}

TEST (BandSnapshotReading, SlotsOutsideTheRangeReadTheDefaultRow)
{
    const auto processor = std::make_unique<CorvaneAudioProcessor>();

    // Slots -1, 10 and 12 all read the default settings, no reduction and the -72 dB floor.
    for (int slot : { -1, 10, 12 })
    {
        const auto snapshot = processor->getBandSnapshot (slot);
        EXPECT_EQ (snapshot.settings, BandSettings {});
        EXPECT_FLOAT_EQ (snapshot.gainReductionDb, 0.0f);
        EXPECT_FLOAT_EQ (snapshot.detectorLevelDb, -72.0f);
    }

    // Slot 0 starts active with width 3.75 and threshold -18, and its level rests at -72 dB before
    // any audio runs.
    const auto band1 = processor->getBandSnapshot (0);
    EXPECT_TRUE (band1.settings.active);
    EXPECT_FLOAT_EQ (band1.settings.width, 3.75f);
    EXPECT_FLOAT_EQ (band1.settings.threshold, -18.0f);
    EXPECT_FLOAT_EQ (band1.detectorLevelDb, -72.0f);
}
