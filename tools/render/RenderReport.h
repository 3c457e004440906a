#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::render
{
/** Peak and RMS over all channels of a signal, fed block by block. */
class LevelStats
{
public:
    void add (const float* const* channels, int numChannels, int numSamples);

    /** dBFS over the finite samples; minus infinity for silence. */
    double getPeakDb() const;
    double getRmsDb() const;

    /** Inf and NaN samples, left out of peak and RMS so that a few do not hide the rest. */
    std::int64_t getNonFiniteCount() const { return nonFinite; }

private:
    double peak = 0.0;
    std::int64_t nonFinite = 0;
    double sumOfSquares = 0.0;
    std::int64_t count = 0;
};

/** Gain reduction of one band over a render, fed one meter reading at a time; each reading
    stands for the samples it was taken over.
*/
class BandStats
{
public:
    BandStats (int bandNumber, double frequencyHz);

    void add (float gainReductionDb, int numSamples);

    int getBandNumber() const { return band; }
    double getFrequency() const { return frequency; }
    double getMaxDb() const { return maximum; }
    double getMeanDb() const;
    std::int64_t getSamplesAbove1Db() const { return samplesAbove; }

    static constexpr double reductionThresholdDb = 1.0;

private:
    int band;
    double frequency;
    double maximum = 0.0;
    double weightedSum = 0.0;
    std::int64_t count = 0;
    std::int64_t samplesAbove = 0;
};

struct FileReport
{
    std::string input;
    std::string output;
    double sampleRate = 0.0;
    int channels = 0;
    std::int64_t lengthInSamples = 0;
    int blockSize = 0;
    bool metersPerChunk = false; // read once per control chunk; otherwise once per block
    LevelStats inputLevel;
    LevelStats outputLevel;
    std::vector<BandStats> bands;
    bool integerOutput = false;      // the output format holds integers, which clip at full scale
    std::int64_t clippedSamples = 0; // output samples at or beyond full scale in an integer output
};

/** A readable table per file. */
std::string formatReportTable (const std::vector<FileReport>& reports);

/** { "files": [ ... ] }; levels of silence are null. */
std::string formatReportJson (const std::vector<FileReport>& reports);

/** "[#####.....]  42%  name" for a terminal line of the given width. */
std::string formatProgressLine (double fraction, int width, const std::string& label);
} // namespace corvane::render
