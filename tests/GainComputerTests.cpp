/*
 * Pins the numeric behaviour of the dynamics helpers: soft-knee gain reduction, conversions
 * between mean square, decibels and gain, attack and release coefficients, and the
 * isCertainlyBelowKnee shortcut. Expected values are worked out by hand and also show the
 * fallbacks for non-finite input and the ranges values are held to. The last test sweeps a dense
 * grid of levels to check that the shortcut never disagrees with the exact computation.
 */
#include "GainComputer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace corvane::dynamics;

namespace
{
struct KneeCase
{
    const char* name;
    float overThreshold; // level − threshold, dB
    float ratio;
    float expectedReduction;
};

void PrintTo (const KneeCase& c, std::ostream* os) { *os << c.name; }

class SoftKneeTest : public ::testing::TestWithParam<KneeCase>
{
};
} // namespace

// The threshold is fixed at −20 dB and each case gives only its level relative to it.
TEST_P (SoftKneeTest, GainReductionFollowsTheSixDecibelKnee)
{
    const auto c = GetParam();
    const float threshold = -20.0f;
    EXPECT_NEAR (softKneeGainReduction (threshold + c.overThreshold, threshold, c.ratio), c.expectedReduction, 1.0e-4f);
}

// The values fit reduction = (1 − 1/ratio)·(over + 3)²/12 inside the 6 dB knee: at threshold with
// ratio 4, 0.75·9/12 = 9/16; at +3 dB, 0.75·36/12 = 2.25; above it, (1 − 1/ratio)·over, so 10 dB
// gives 7.5. Ratios are held to 1..20, so ratio 50 at 20 dB over gives 0.95·20 = 19 as ratio 20
// does, and ratios of 1 or below give 0.
INSTANTIATE_TEST_SUITE_P (
    Ratio4AndRatio1, SoftKneeTest,
    ::testing::Values (KneeCase { "BelowKnee", -3.0f, 4.0f, 0.0f }, KneeCase { "AtThreshold", 0.0f, 4.0f, 9.0f / 16.0f },
                       KneeCase { "TopOfKnee", 3.0f, 4.0f, 2.25f }, KneeCase { "AboveKnee", 10.0f, 4.0f, 7.5f },
                       KneeCase { "WellBelow", -30.0f, 4.0f, 0.0f }, KneeCase { "Ratio1InKnee", 0.0f, 1.0f, 0.0f },
                       KneeCase { "Ratio1Above", 40.0f, 1.0f, 0.0f }, KneeCase { "RatioBelow1", 40.0f, 0.5f, 0.0f },
                       KneeCase { "Ratio20Above", 20.0f, 20.0f, 19.0f }, KneeCase { "RatioAbove20", 20.0f, 50.0f, 19.0f }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (GainComputer, NonFiniteInputsFallBackInsteadOfPropagating)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // Threshold falls back to −24: a level of −14 is 10 dB over it.
    EXPECT_NEAR (softKneeGainReduction (-14.0f, nan, 4.0f), 7.5f, 1.0e-4f);
    // A NaN ratio, or a NaN or infinite level, gives no reduction at all.
    EXPECT_EQ (softKneeGainReduction (0.0f, -20.0f, nan), 0.0f);
    EXPECT_EQ (softKneeGainReduction (nan, -20.0f, 4.0f), 0.0f);
    EXPECT_EQ (softKneeGainReduction (inf, -20.0f, 4.0f), 0.0f);
}

// The values fit 10·log10(meanSquare) held to −96..120 dB: 0.1 gives −10, 0.5 gives −3.0103, 1e-20
// would be −200 and reads −96; zero, negative and NaN give −96, infinity gives 120.
TEST (LevelConversion, MeanSquareToDecibels)
{
    EXPECT_EQ (levelDbFromMeanSquare (0.0f), -96.0f);
    EXPECT_EQ (levelDbFromMeanSquare (-1.0f), -96.0f);
    EXPECT_EQ (levelDbFromMeanSquare (std::numeric_limits<float>::quiet_NaN()), -96.0f);
    EXPECT_EQ (levelDbFromMeanSquare (std::numeric_limits<float>::infinity()), 120.0f);
    EXPECT_EQ (levelDbFromMeanSquare (1.0e-20f), -96.0f);
    EXPECT_NEAR (levelDbFromMeanSquare (0.1f), -10.0f, 1.0e-4f);
    EXPECT_NEAR (levelDbFromMeanSquare (0.5f), -3.0103f, 1.0e-4f);
}

// Ordinary values follow 10^(dB/20): −99 dB gives 1.122e-5 and 6 dB gives 1.995, while −100 dB and
// anything lower give exactly 0.
TEST (LevelConversion, DecibelsToGainTreatsMinus100AsSilence)
{
    EXPECT_EQ (decibelsToGain (-100.0f), 0.0f);
    EXPECT_EQ (decibelsToGain (-150.0f), 0.0f);
    EXPECT_NEAR (decibelsToGain (-99.0f), 1.122e-5f, 1.0e-8f);
    EXPECT_NEAR (decibelsToGain (6.0f), 1.99526f, 1.0e-5f);
}

namespace
{
struct TimeCase
{
    const char* name;
    float milliseconds;
    double sampleRate;
    double samples; // the time constant the coefficient must correspond to
};

void PrintTo (const TimeCase& c, std::ostream* os) { *os << c.name; }

class TimeCoefficientTest : public ::testing::TestWithParam<TimeCase>
{
};
} // namespace

// The time in samples is milliseconds·rate/1000, e.g. 140 ms at 48 kHz is 6720 samples, giving
// exp(−1/6720).
TEST_P (TimeCoefficientTest, CoefficientIsExpOfMinusOneOverTheTimeInSamples)
{
    const auto c = GetParam();
    EXPECT_NEAR (timeCoefficient (c.milliseconds, c.sampleRate), std::exp (-1.0 / c.samples), 1.0e-6);
}

INSTANTIATE_TEST_SUITE_P (
    Examples, TimeCoefficientTest,
    ::testing::Values (TimeCase { "Attack0p1msAt44k1", 0.1f, 44100.0, 4.41 },
                       TimeCase { "Attack0p1msAt8kRaisedToOneSample", 0.1f, 8000.0, 1.0 },
                       TimeCase { "Release140msAt48k", 140.0f, 48000.0, 6720.0 },
                       TimeCase { "TinyTimeHeldAt0p05ms", 0.01f, 44100.0, 2.205 },
                       TimeCase { "NotFiniteMeans10ms", std::numeric_limits<float>::quiet_NaN(), 44100.0, 441.0 },
                       TimeCase { "BadRateMeans44k1", 10.0f, 0.0, 441.0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// The shortcut that skips the logarithm must never claim "no reduction" where the exact computation
// finds some, and must take most of the levels well under the knee.
TEST (BelowKneeShortcut, NeverSkipsAReductionAndCatchesLevelsWellUnderTheKnee)
{
    // Thresholds include ones whose knee lies near the −96 dB level floor, −92.9 and −93, and NaN,
    // which falls back to −24.
    const float thresholds[] = { -60.0f, -30.0f,  -24.1f,
                                 -3.0f,  0.0f,    -92.9f,
                                 -93.0f, -120.0f, std::numeric_limits<float>::quiet_NaN() };
    const float ratios[] = { 1.0f, 1.01f, 4.0f, 20.0f };

    for (const float threshold : thresholds)
    {
        const float knownThreshold = std::isfinite (threshold) ? threshold : -24.0f;

        // Mean squares from 1e-14 to 1e3, about 27 000 per decade, and the special values.
        std::vector<float> meanSquares{ 0.0f,
                                        -1.0f,
                                        std::numeric_limits<float>::quiet_NaN(),
                                        std::numeric_limits<float>::infinity(),
                                        std::numeric_limits<float>::denorm_min(),
                                        std::numeric_limits<float>::max() };

        // Stepping by a factor of 1.0001 covers the seventeen decades from 1e-14 to 1e3.
        for (float ms = 1.0e-14f; ms < 1.0e3f; ms *= 1.0001f)
            meanSquares.push_back (ms);

        for (const float ms : meanSquares)
        {
            // Whenever the shortcut skips, all four ratios must give exactly zero reduction;
            // ASSERT stops at the first disagreement.
            const bool skip = isCertainlyBelowKnee (ms, threshold);
            const float level = levelDbFromMeanSquare (ms);

            if (skip)
            {
                for (const float ratio : ratios)
                    ASSERT_EQ (softKneeGainReduction (level, threshold, ratio), 0.0f)
                        << "mean square " << ms << ", threshold " << threshold << ", ratio " << ratio;
            }
            else if (level < knownThreshold - 3.2f && knownThreshold - 3.0f > -95.0f)
            {
                // Reached for a level more than 3.2 dB under the threshold, 0.2 dB below the
                // knee's lower edge, only when that edge is above −95 dB, so thresholds whose knee
                // sits near the −96 dB floor are exempt.
                FAIL() << "mean square " << ms << " is 0.2 dB under the knee of " << threshold
                       << " but was not skipped";
            }
        }
    }
}
