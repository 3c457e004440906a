/*
 * Collects and prints what a render did to each file. LevelStats and BandStats are fed block by
 * block while a render runs and keep only running sums, so their getters can be read at any point.
 * A FileReport holds such stats for one file, and the two formatters turn a list of reports into
 * either a fixed-width text table or JSON, using the same dB and seconds conversions. The progress
 * line is separate: it draws one terminal line from a fraction, a width and a label.
 */
#include "RenderReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace corvane::render
{
namespace
{
// Linear amplitude to dB relative to full scale: 0.5 gives 20 * log10(0.5), about -6.02. Zero or
// less gives minus infinity, which the formatters print as "-inf" or null.
double toDb (double linear)
{
    return linear > 0.0 ? 20.0 * std::log10 (linear) : -std::numeric_limits<double>::infinity();
}

// Two decimals for the table, so -6.0206 prints as "-6.02".
std::string formatDb (double db)
{
    if (! std::isfinite (db))
        return "-inf";

    char text[32];
    std::snprintf (text, sizeof (text), "%.2f", db);
    return text;
}

// JSON has no token for infinity or NaN, so silent levels become null; finite values get four
// decimals.
std::string jsonNumber (double value)
{
    if (! std::isfinite (value))
        return "null";

    char text[32];
    std::snprintf (text, sizeof (text), "%.4f", value);
    return text;
}

// Bytes at 0x80 and above pass through unchanged, so UTF-8 file names keep their characters.
std::string jsonString (const std::string& text)
{
    std::string result = "\"";

    for (const char c : text)
    {
        switch (c)
        {
            case '"':
                result += "\\\"";
                break;
            case '\\':
                result += "\\\\";
                break;
            case '\n':
                result += "\\n";
                break;
            case '\r':
                result += "\\r";
                break;
            case '\t':
                result += "\\t";
                break;
            default:
                if ((unsigned char) c < 0x20)
                {
                    char escaped[8];
                    std::snprintf (escaped, sizeof (escaped), "\\u%04x", (unsigned) (unsigned char) c);
                    result += escaped;
                }
                else
                {
                    result += c;
                }
        }
    }

    return result + "\"";
}

// A zero or negative rate yields 0 seconds instead of a division by zero or a negative length.
double secondsOf (std::int64_t samples, double sampleRate)
{
    return sampleRate > 0.0 ? (double) samples / sampleRate : 0.0;
}
} // namespace

//==============================================================================
void LevelStats::add (const float* const* channels, int numChannels, int numSamples)
{
    // All channels feed the same peak and sums, so the peak is the largest magnitude on any
    // channel and RMS is taken over the finite samples of all channels together.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const double x = channels[channel][i];

            // Skipped before it reaches peak or the sum, so a single NaN cannot turn both results
            // into NaN.
            if (! std::isfinite (x))
            {
                ++nonFinite;
                continue;
            }

            peak = std::max (peak, std::abs (x));
            sumOfSquares += x * x;
            ++count;
        }
    }
}

double LevelStats::getPeakDb() const
{
    return toDb (peak);
}

double LevelStats::getRmsDb() const
{
    // The mean of squares covers finite samples only: samples 0.5 and -0.5 give sqrt(0.25) = 0.5,
    // about -6.02 dBFS. With no finite samples at all it reads minus infinity, like silence.
    return count > 0 ? toDb (std::sqrt (sumOfSquares / (double) count)) : toDb (0.0);
}

//==============================================================================
BandStats::BandStats (int bandNumber, double frequencyHz)
    : band (bandNumber)
    , frequency (frequencyHz)
{
}

void BandStats::add (float gainReductionDb, int numSamples)
{
    // A reading that covers no samples adds nothing, which also keeps every weight positive.
    if (numSamples <= 0)
        return;

    // A meter that reads garbage must not poison the whole report.
    const double reduction = std::isfinite (gainReductionDb) ? (double) gainReductionDb : 0.0;
    maximum = std::max (maximum, reduction);
    // Each reading is weighted by the samples it covers. Example: 2 dB over 8 samples plus 0 dB
    // over 8 samples gives a mean of 16 / 16 = 1 dB.
    weightedSum += reduction * numSamples;
    count += numSamples;

    // Strictly above: a reading of exactly 1 dB is not counted. In the example above, only the 8
    // samples at 2 dB are counted.
    if (reduction > reductionThresholdDb)
        samplesAbove += numSamples;
}

double BandStats::getMeanDb() const
{
    // Zero rather than minus infinity when nothing was added, so a band with no readings shows 0
    // dB of reduction.
    return count > 0 ? weightedSum / (double) count : 0.0;
}

//==============================================================================
std::string formatReportTable (const std::vector<FileReport>& reports)
{
    std::string text;
    // Fixed-width rows are formatted into this 256-byte buffer. snprintf cuts a longer row short
    // instead of writing past the buffer.
    char line[256];

    for (const auto& report : reports)
    {
        text += report.input + " -> " + report.output + "\n";
        std::snprintf (line, sizeof (line), "  %.3f s, %d ch, %.0f Hz, block %d, meters read per %s\n",
                       secondsOf (report.lengthInSamples, report.sampleRate), report.channels, report.sampleRate,
                       report.blockSize, report.metersPerChunk ? "control chunk" : "block");
        text += line;
        std::snprintf (line, sizeof (line), "  %-8s %12s %12s\n", "level", "peak dBFS", "RMS dBFS");
        text += line;
        std::snprintf (line, sizeof (line), "  %-8s %12s %12s\n", "input",
                       formatDb (report.inputLevel.getPeakDb()).c_str(),
                       formatDb (report.inputLevel.getRmsDb()).c_str());
        text += line;
        std::snprintf (line, sizeof (line), "  %-8s %12s %12s\n", "output",
                       formatDb (report.outputLevel.getPeakDb()).c_str(),
                       formatDb (report.outputLevel.getRmsDb()).c_str());
        text += line;

        // Both level stats are walked the same way; a warning line appears only for a side that
        // saw Inf or NaN.
        for (const auto& [name, level] :
             { std::pair{ "input", &report.inputLevel }, std::pair{ "output", &report.outputLevel } })
            if (level->getNonFiniteCount() > 0)
                text += std::string ("  ") + name + " has " + std::to_string (level->getNonFiniteCount())
                        + " non-finite samples (Inf or NaN), left out of its peak and RMS\n";

        if (report.clippedSamples > 0)
            text +=
                "  output clipped: " + std::to_string (report.clippedSamples) + " samples at or beyond full scale\n";

        if (report.bands.empty())
        {
            text += "  no active bands\n";
        }
        else
        {
            std::snprintf (line, sizeof (line), "  %-5s %10s %12s %12s %14s\n", "band", "freq Hz", "max GR dB",
                           "mean GR dB", "s above 1 dB");
            text += line;

            for (const auto& band : report.bands)
            {
                // Seconds above the threshold come from a sample count at the file's rate: 22050
                // samples at 44100 Hz print as 0.500.
                std::snprintf (line, sizeof (line), "  %-5d %10.1f %12.2f %12.2f %14.3f\n", band.getBandNumber(),
                               band.getFrequency(), band.getMaxDb(), band.getMeanDb(),
                               secondsOf (band.getSamplesAbove1Db(), report.sampleRate));
                text += line;
            }
        }
    }

    return text;
}

std::string formatReportJson (const std::vector<FileReport>& reports)
{
    std::string text = "{\n  \"files\": [";

    for (size_t i = 0; i < reports.size(); ++i)
    {
        const auto& r = reports[i];
        // The separator goes before each element: a bare newline before the first and a comma plus
        // newline before the rest, so no trailing comma can appear.
        text += i == 0 ? "\n" : ",\n";
        text += "    {\n";
        text += "      \"input\": " + jsonString (r.input) + ",\n";
        text += "      \"output\": " + jsonString (r.output) + ",\n";
        text += "      \"sampleRate\": " + jsonNumber (r.sampleRate) + ",\n";
        text += "      \"channels\": " + std::to_string (r.channels) + ",\n";
        text += "      \"seconds\": " + jsonNumber (secondsOf (r.lengthInSamples, r.sampleRate)) + ",\n";
        text += "      \"blockSize\": " + std::to_string (r.blockSize) + ",\n";
        text += std::string ("      \"metersReadPer\": \"") + (r.metersPerChunk ? "chunk" : "block") + "\",\n";
        text += "      \"inputLevel\": { \"peakDbfs\": " + jsonNumber (r.inputLevel.getPeakDb())
                + ", \"rmsDbfs\": " + jsonNumber (r.inputLevel.getRmsDb())
                + ", \"nonFiniteSamples\": " + std::to_string (r.inputLevel.getNonFiniteCount()) + " },\n";
        text += "      \"outputLevel\": { \"peakDbfs\": " + jsonNumber (r.outputLevel.getPeakDb())
                + ", \"rmsDbfs\": " + jsonNumber (r.outputLevel.getRmsDb())
                + ", \"nonFiniteSamples\": " + std::to_string (r.outputLevel.getNonFiniteCount()) + " },\n";
        text += "      \"clippedSamples\": " + std::to_string (r.clippedSamples) + ",\n";
        text += "      \"bands\": [";

        for (size_t b = 0; b < r.bands.size(); ++b)
        {
            const auto& band = r.bands[b];
            text += b == 0 ? "\n" : ",\n";
            text += "        { \"band\": " + std::to_string (band.getBandNumber()) + ", \"frequencyHz\": "
                    + jsonNumber (band.getFrequency()) + ", \"maxGainReductionDb\": " + jsonNumber (band.getMaxDb())
                    + ", \"meanGainReductionDb\": " + jsonNumber (band.getMeanDb()) + ", \"secondsAbove1Db\": "
                    + jsonNumber (secondsOf (band.getSamplesAbove1Db(), r.sampleRate)) + " }";
        }

        // An empty band list closes as "[]" on the same line; otherwise the bracket goes on its
        // own indented line.
        text += r.bands.empty() ? "]\n" : "\n      ]\n";
        text += "    }";
    }

    // The same rule closes the files array: "[]" when there are no reports.
    text += reports.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return text;
}

std::string formatProgressLine (double fraction, int width, const std::string& label)
{
    // NaN would pass through the clamp and the floor below, so it is treated as no progress;
    // infinities also land here and become 0.
    if (! std::isfinite (fraction))
        fraction = 0.0;

    fraction = std::clamp (fraction, 0.0, 1.0);
    char percent[8];
    // The whole percent is rounded down and padded to three columns: 0.999 shows " 99%", and only
    // 1.0 shows "100%".
    std::snprintf (percent, sizeof (percent), "%3d%%", (int) std::floor (fraction * 100.0));

    // "[" bar "] " percent " " label, fitted to the width; the bar gets what the label leaves.
    const int fixed = 2 + 1 + 4 + 1;
    // Example: width 80 with an 8-character label leaves 64, which is clamped to a 40-column bar,
    // giving labelRoom 80 - 8 - 40 = 32. At width 30 with a 20-character label, the bar still gets
    // its minimum of 10 and the label gets only 12 columns.
    int barWidth = std::clamp (width - fixed - (int) label.size(), 10, 40);
    int labelRoom = std::max (0, width - fixed - barWidth);
    // At a fraction of 0.42 on a 40-column bar, floor(16.8) = 16 '#' characters are drawn,
    // followed by 24 '.' characters.
    const int filled = (int) std::floor (fraction * barWidth);

    std::string line =
        "[" + std::string ((size_t) filled, '#') + std::string ((size_t) (barWidth - filled), '.') + "] " + percent;

    // One column of labelRoom goes to the separating space, so the label is cut to labelRoom - 1
    // characters. In the narrow example that is 11 of the 20, and the line is 29 columns wide
    // within a width of 30.
    if (labelRoom > 1 && ! label.empty())
        line += " " + (label.size() > (size_t) (labelRoom - 1) ? label.substr (0, (size_t) (labelRoom - 1)) : label);

    return line;
}
} // namespace corvane::render
