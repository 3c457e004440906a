/*
 * Unit tests for the render report's level, band and progress-line helpers: they feed known
 * signals into LevelStats and BandStats, then check the decibel readings and how formatReportJson
 * and formatReportTable print them. A FileReport carries the input and output levels, band
 * statistics, clip count, sample rate and length into both formatters, so several tests build one
 * report and search both texts. The progress cases run formatProgressLine through a parameterised
 * suite over fractions and widths.
 */
#include "RenderReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace corvane::render;

namespace
{
constexpr double pi = 3.14159265358979323846;

// Builds a whole number of sine periods, so the mean square is exactly amplitude squared over two
// and the RMS checks can use amplitude / sqrt 2; with 100 cycles of 64 samples the 6400 samples
// peak at amplitude wherever i % 64 is 16.
std::vector<float> sine (double amplitude, int cycles, int samplesPerCycle)
{
    std::vector<float> samples ((size_t) (cycles * samplesPerCycle));

    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (float) (amplitude * std::sin (2.0 * pi * (double) i / samplesPerCycle));

    return samples;
}

TEST (ReportLevels, SineReadsItsPeakAndThreeDecibelsLessRms)
{
    const auto left = sine (0.5, 100, 64);
    const std::vector<float> right (left.size(), 0.0f);
    // Both pointers are always passed, but the channel count given to add decides how many are
    // read: 1 reads only the sine, 2 adds the silent right channel.
    const float* both[] = { left.data(), right.data() };

    LevelStats mono, stereo;
    mono.add (both, 1, (int) left.size());
    stereo.add (both, 2, (int) left.size());

    // A 0.5 peak reads 20·log10(0.5) ≈ -6.02 dB and its RMS of 0.5 / sqrt 2 reads about -9.03 dB.
    EXPECT_NEAR (mono.getPeakDb(), 20.0 * std::log10 (0.5), 1e-6);
    EXPECT_NEAR (mono.getRmsDb(), 20.0 * std::log10 (0.5 / std::sqrt (2.0)), 1e-4);
    // A silent channel halves the mean square over all channels.
    EXPECT_NEAR (stereo.getRmsDb(), mono.getRmsDb() - 10.0 * std::log10 (2.0), 1e-4);
    // The peak is the largest magnitude over every channel, so adding a silent one leaves it
    // exactly as it was.
    EXPECT_NEAR (stereo.getPeakDb(), mono.getPeakDb(), 1e-9);
}

TEST (ReportLevels, BlockSplitDoesNotChangeTheResult)
{
    // 37 cycles of 29 samples give 1073 samples, which the loop below feeds as ten blocks of 100
    // and a last one of 73.
    const auto signal = sine (0.8, 37, 29);
    const float* whole[] = { signal.data() };

    LevelStats once, inPieces;
    once.add (whole, 1, (int) signal.size());

    for (size_t start = 0; start < signal.size(); start += 100)
    {
        const float* piece[] = { signal.data() + start };
        // The min keeps the last call at 1073 - 1000 = 73 samples instead of reading 100 past the
        // end.
        inPieces.add (piece, 1, (int) std::min<size_t> (100, signal.size() - start));
    }

    // A maximum does not depend on how the samples were grouped, so it must match exactly; the RMS
    // may differ in the last bits because the sums are added in another order.
    EXPECT_DOUBLE_EQ (once.getPeakDb(), inPieces.getPeakDb());
    EXPECT_NEAR (once.getRmsDb(), inPieces.getRmsDb(), 1e-9);
}

TEST (ReportLevels, SilenceIsMinusInfinityAndNullInJson)
{
    const std::vector<float> zeros (64, 0.0f);
    const float* channels[] = { zeros.data() };

    FileReport report;
    report.inputLevel.add (channels, 1, 64);
    EXPECT_TRUE (std::isinf (report.inputLevel.getPeakDb()) && report.inputLevel.getPeakDb() < 0.0);
    // outputLevel never had add called, so no samples at all must read as minus infinity too, not
    // as a division by zero.
    EXPECT_TRUE (std::isinf (report.outputLevel.getRmsDb())); // nothing added at all

    const auto json = formatReportJson ({ report });
    // JSON has no infinity, so a silent level is written as null and the text must hold no "inf";
    // the plain table prints "-inf".
    EXPECT_NE (json.find ("\"peakDbfs\": null"), std::string::npos) << json;
    EXPECT_EQ (json.find ("inf"), std::string::npos) << json;
    EXPECT_NE (formatReportTable ({ report }).find ("-inf"), std::string::npos);
}

TEST (ReportLevels, NonFiniteSamplesAreCountedAndLeftOutOfPeakAndRms)
{
    std::vector<float> samples (100, 0.25f);
    samples[10] = INFINITY;
    samples[11] = -INFINITY;
    samples[12] = std::nanf ("");
    const float* channels[] = { samples.data() };

    FileReport report;
    report.inputLevel.add (channels, 1, (int) samples.size());

    // With the three non-finite samples left out, the other 97 are all 0.25, so peak and RMS both
    // read 20·log10(0.25) ≈ -12.04 dB.
    EXPECT_NEAR (report.inputLevel.getPeakDb(), 20.0 * std::log10 (0.25), 1e-9);
    EXPECT_NEAR (report.inputLevel.getRmsDb(), 20.0 * std::log10 (0.25), 1e-9);
    EXPECT_EQ (report.inputLevel.getNonFiniteCount(), 3);
    EXPECT_NE (formatReportJson ({ report }).find ("\"nonFiniteSamples\": 3"), std::string::npos);
    EXPECT_NE (formatReportTable ({ report }).find ("input has 3 non-finite samples"), std::string::npos);
}

TEST (ReportTable, LongPathsAreNotCut)
{
    FileReport report;
    report.input = "/" + std::string (300, 'i') + "/in.wav";
    report.output = "/" + std::string (300, 'o') + "/out.wav";

    const auto table = formatReportTable ({ report });
    // The table's first line is the input and output joined by " -> ", each over 300 characters,
    // and must come out whole.
    EXPECT_EQ (table.substr (0, table.find ('\n')), report.input + " -> " + report.output);
}

TEST (ReportTable, ClippingIsMentionedOnlyWhenItHappened)
{
    FileReport report;
    // A default FileReport has no clipped samples: the table then says nothing of clipping, while
    // the JSON always carries the count, even 0.
    EXPECT_EQ (formatReportTable ({ report }).find ("clipped"), std::string::npos);
    EXPECT_NE (formatReportJson ({ report }).find ("\"clippedSamples\": 0"), std::string::npos);

    report.clippedSamples = 42;
    EXPECT_NE (formatReportTable ({ report }).find ("output clipped: 42 samples at or beyond full scale"),
               std::string::npos);
    EXPECT_NE (formatReportJson ({ report }).find ("\"clippedSamples\": 42"), std::string::npos);
}

//==============================================================================
TEST (ReportBands, MeanIsWeightedByTheSamplesEachReadingStandsFor)
{
    BandStats band (2, 3200.0);
    band.add (6.0f, 8);
    band.add (0.0f, 24);

    // Mean weighting: 6 dB over 8 samples and 0 dB over 24 give 48 / 32 = 1.5 dB, not 3 dB, the
    // plain average of the two readings.
    EXPECT_DOUBLE_EQ (band.getMaxDb(), 6.0);
    EXPECT_DOUBLE_EQ (band.getMeanDb(), 6.0 * 8.0 / 32.0);
    EXPECT_EQ (band.getSamplesAbove1Db(), 8);
}

TEST (ReportBands, OnlyReductionAboveOneDecibelCountsAsTimeAbove)
{
    BandStats band (1, 1000.0);
    // The test is strictly greater than 1 dB, so only the 1.01 dB reading's 10 samples count.
    band.add (1.0f, 100);  // exactly 1 dB is not above
    band.add (1.01f, 10);
    band.add (0.5f, 1000);

    EXPECT_EQ (band.getSamplesAbove1Db(), 10);
}

TEST (ReportBands, NonFiniteReadingsCountAsNoReduction)
{
    BandStats band (1, 1000.0);
    band.add (std::nanf (""), 8);
    band.add (INFINITY, 8);
    band.add (2.0f, 16);

    // Infinity is not taken as the maximum and both non-finite readings add 0 dB: (0·8 + 0·8 +
    // 2·16) / 32 = 1.0 dB, and only the 16 samples at 2 dB count as above.
    EXPECT_DOUBLE_EQ (band.getMaxDb(), 2.0);
    EXPECT_DOUBLE_EQ (band.getMeanDb(), 1.0);
    EXPECT_EQ (band.getSamplesAbove1Db(), 16);
}

TEST (ReportBands, SecondsAboveUseTheFileSampleRate)
{
    FileReport report;
    report.input = "in \"quoted\".wav";
    report.sampleRate = 48000.0;
    report.lengthInSamples = 96000;
    report.bands.emplace_back (3, 7800.0);
    // 24000 samples above 1 dB at 48000 Hz are 0.5 s, and the 96000-sample file lasts 2.0 s; the
    // JSON prints four decimals, the table three.
    report.bands.back().add (4.0f, 24000);

    const auto json = formatReportJson ({ report });
    EXPECT_NE (json.find ("\"secondsAbove1Db\": 0.5000"), std::string::npos) << json;
    EXPECT_NE (json.find ("\"seconds\": 2.0000"), std::string::npos) << json;
    // The input name's quotes must come out backslash-escaped in the JSON string.
    EXPECT_NE (json.find ("in \\\"quoted\\\".wav"), std::string::npos) << json;
    EXPECT_NE (formatReportTable ({ report }).find ("0.500"), std::string::npos);
}

//==============================================================================
struct ProgressCase
{
    // Each case gives a fraction and width, and percent is the text the line must contain, padded
    // to four characters.
    const char* name;
    double fraction;
    int width;
    const char* percent;
};

// Lets gtest print a case by its name alone.
void PrintTo (const ProgressCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProgressLine : public ::testing::TestWithParam<ProgressCase>
{
};

TEST_P (ProgressLine, FitsTheWidthAndShowsThePercentage)
{
    const auto& c = GetParam();
    const auto line = formatProgressLine (c.fraction, c.width, "a-rather-long-file-name-of-a-vocal-take.wav");
    // The bound lets a line reach 18 characters when the width is smaller than that; both widths
    // used here are larger, so the line must fit the width.
    EXPECT_LE ((int) line.size(), std::max (c.width, 2 + 10 + 6));
    EXPECT_NE (line.find (c.percent), std::string::npos) << line;
}

// Overshoot must clamp to 100% and NaN must read as 0%; the last argument names each instance
// after its case.
INSTANTIATE_TEST_SUITE_P (
    Report, ProgressLine,
    ::testing::Values (ProgressCase{ "Start", 0.0, 80, "  0%" }, ProgressCase{ "Half", 0.5, 80, " 50%" },
                       ProgressCase{ "Done", 1.0, 80, "100%" }, ProgressCase{ "Overshoot", 1.7, 80, "100%" },
                       ProgressCase{ "NaN", std::nan (""), 80, "  0%" }, ProgressCase{ "Narrow", 0.25, 20, " 25%" }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });
} // namespace
