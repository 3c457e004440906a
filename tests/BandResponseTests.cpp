// The band response the graph draws, against sines rendered through the whole processor.

#include "BandResponse.h"
#include "CorvaneAudioProcessor.h"
#include "ParameterLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace corvane;

namespace
{
constexpr double twoPi = 6.283185307179586477;
constexpr int numTones = 15;

struct BandSetup
{
    float frequency, width, makeup;
    int source = 0, detect = 0;
    float threshold = 0.0f, ratio = 1.0f; // at rest: a ratio of 1 never reduces
};

struct ResponseCase
{
    const char* name;
    double sampleRate;
    std::vector<BandSetup> bands;
    float sidechainDc = 0.0f;      // a constant sidechain holds a detector on Sidechain/Full steady
    float leastReductionDb = 0.0f; // of the first band, so a case meant to reduce does
};

// Google Test calls this to print a parameter, so failures show the case name rather than raw
// bytes.
void PrintTo (const ResponseCase& c, std::ostream* os)
{
    *os << c.name;
}

// The tones are spaced evenly on a log scale at 20 * 1000^(k/14): 20 Hz, about 632 Hz at k = 7,
// and 20 kHz at the top, which is scaled by 0.99 to 19.8 kHz.
std::vector<double> toneFrequencies()
{
    std::vector<double> f;

    for (int k = 0; k < numTones; ++k)
        f.push_back (20.0 * std::pow (1000.0, k / (double) (numTones - 1)) * (k == numTones - 1 ? 0.99 : 1.0));

    return f;
}

/** The level of one tone in a signal: a Hann-windowed projection onto it. */
double toneMagnitude (const std::vector<float>& signal, int start, int length, double frequency, double rate)
{
    std::complex<double> sum;

    for (int i = 0; i < length; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos (twoPi * i / length);
        // The phase uses the absolute index start + i, so projecting input and output over the
        // same span gives magnitudes whose ratio is the gain at that frequency. The window's own
        // scale cancels in that ratio.
        const double phase = twoPi * frequency * (start + i) / rate;
        sum +=
            window * (double) signal[(size_t) (start + i)] * std::complex<double> (std::cos (phase), -std::sin (phase));
    }

    // Only the magnitude is kept, so phase shifts from the filters do not enter the comparison.
    return std::abs (sum);
}

class BandResponseTest : public ::testing::TestWithParam<ResponseCase>
{
};

TEST_P (BandResponseTest, CurveMatchesRenderedSines)
{
    const auto& c = GetParam();
    const int blockSize = 512;
    CorvaneAudioProcessor processor;

    // Two stereo inputs, main and sidechain, and one stereo output; the buffer's four channels
    // below follow that order.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor.setBusesLayout (layout));

    // Values are given in plain units and converted to normalised form through each parameter's
    // own range.
    const auto set = [&processor] (int band, int field, float value)
    {
        auto* parameter = processor.getParameterTree().getParameter (bandParameterId (band, field));
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };

    // All bands are switched off first, so only the case's bands shape the response.
    for (int band = 0; band < numBands; ++band)
        set (band, activeField, 0.0f);

    for (int band = 0; band < (int) c.bands.size(); ++band)
    {
        const auto& b = c.bands[(size_t) band];
        set (band, activeField, 1.0f);
        set (band, sourceField, (float) b.source);
        set (band, detectField, (float) b.detect);
        set (band, frequencyField, b.frequency);
        set (band, widthField, b.width);
        set (band, thresholdField, b.threshold);
        set (band, ratioField, b.ratio);
        set (band, makeupField, b.makeup);
    }

    processor.setRateAndBufferSizeDetails (c.sampleRate, blockSize);
    processor.prepareToPlay (c.sampleRate, blockSize);

    const auto tones = toneFrequencies();
    // Half a second settles the filters and detectors before one second is measured. At 44.1 kHz
    // that is 22050 samples, then 44100.
    const int settle = (int) (0.5 * c.sampleRate), measured = (int) c.sampleRate;
    const int length = settle + measured;
    std::vector<float> input ((size_t) length), output ((size_t) length);

    // Each tone has amplitude 0.02, so the sum of fifteen peaks at 0.3 at most.
    for (int i = 0; i < length; ++i)
        for (const double f : tones)
            input[(size_t) i] += 0.02f * (float) std::sin (twoPi * f * i / c.sampleRate);

    juce::AudioBuffer<float> buffer (4, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < length; start += blockSize)
    {
        const int n = std::min (blockSize, length - start);
        buffer.setSize (4, n, false, false, true);

        for (int channel = 0; channel < 2; ++channel)
        {
            buffer.copyFrom (channel, 0, input.data() + start, n);
            // The sidechain channels carry the constant sidechainDc, which is zero unless a case
            // sets it.
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel + 2), c.sidechainDc, n);
        }

        processor.processBlock (buffer, midi);
        // Both main channels carry the same input, and only the left output is measured.
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, output.begin() + start);
    }

    std::vector<BandResponse> responses;

    for (int band = 0; band < (int) c.bands.size(); ++band)
    {
        const auto& b = c.bands[(size_t) band];
        // This is read after the whole run, when a constant sidechain has held the detector
        // steady.
        const float reduction = processor.getGainReductionDb (band);

        if (band == 0)
        {
            // Only the first band is checked. The steady-reduction cases ask for at least 12 and 5
            // dB, so their bands really compress.
            EXPECT_GE (reduction, c.leastReductionDb);
        }

        // The curve takes make-up minus the measured reduction as its gain. For example, the first
        // steady-reduction band, with 3 dB of make-up and at least 12 dB of reduction, is drawn at
        // -9 dB or lower.
        responses.emplace_back (c.sampleRate, b.frequency, b.width, b.makeup - reduction);
    }

    for (const double f : tones)
    {
        const double rendered = 20.0
                                * std::log10 (toneMagnitude (output, settle, measured, f, c.sampleRate)
                                              / toneMagnitude (input, settle, measured, f, c.sampleRate));
        // The drawn combination of all bands must match each rendered tone within 0.05 dB.
        EXPECT_NEAR (combinedGainDbAt (responses, f), rendered, 0.05) << f << " Hz";
    }
}

const ResponseCase responseCases[] = {
    { "NarrowBell44k", 44100.0, { { 1000.0f, 0.25f, 9.0f } } },
    { "WideCut96k", 96000.0, { { 200.0f, 4.0f, -8.0f } } },
    { "HighBellNearNyquist44k", 44100.0, { { 15000.0f, 1.0f, 6.0f } } },
    { "FullBand44k", 44100.0, { { 1000.0f, 10.0f, 4.5f } } },
    { "OverlappingBands96k",
      96000.0,
      { { 500.0f, 2.0f, 6.0f }, { 800.0f, 1.0f, -5.0f }, { 8000.0f, 0.5f, 12.0f }, { 3000.0f, 10.0f, -2.0f } } },
    { "OverlappingBands44k", 44100.0, { { 60.0f, 3.0f, -12.0f }, { 90.0f, 1.5f, 7.0f } } },

    // Sidechain source, full-band detection: the constant sidechain (-6 dB) holds the reduction.
    { "SteadyReductionBell44k",
      44100.0,
      { { 2000.0f, 1.5f, 3.0f, 1, 1, -30.0f, 4.0f }, { 300.0f, 2.0f, 2.0f } },
      0.5f,
      12.0f },
    { "SteadyReductionFullBand96k", 96000.0, { { 1000.0f, 10.0f, 0.0f, 1, 1, -20.0f, 2.0f } }, 0.5f, 5.0f },
};

INSTANTIATE_TEST_SUITE_P (Bands, BandResponseTest, ::testing::ValuesIn (responseCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

//==============================================================================
TEST (BandResponse, GridAgreesWithSinglePointEvaluation)
{
    const std::vector<float> frequencies{ 20.0f, 95.0f, 1000.0f, 4321.0f, 19000.0f };
    ResponseGrid grid;
    grid.setFrequencies (48000.0, frequencies);

    const BandResponse bell (48000.0, 900.0f, 1.0f, -7.0f), full (48000.0, 900.0f, 10.0f, 3.0f);
    // Starting every squared gain at 1 leaves only the product of the two bands.
    std::vector<double> squared (frequencies.size(), 1.0);
    grid.multiplySquared (bell, squared);
    grid.multiplySquared (full, squared);
    std::vector<float> db;
    ResponseGrid::toDecibels (squared, db);

    for (size_t i = 0; i < frequencies.size(); ++i)
        EXPECT_NEAR (db[i], combinedGainDbAt ({ bell, full }, frequencies[i]), 1.0e-4) << frequencies[i];
}

TEST (BandResponse, BroadbandGainOfAFullBandIsFlat)
{
    // A width of 9.95 already counts as broadband, and its gain is the same -6 dB at 20 Hz, 1 kHz
    // and 20 kHz.
    const BandResponse full (44100.0, 1000.0f, 9.95f, -6.0f);
    EXPECT_TRUE (full.isBroadband());

    for (const double f : { 20.0, 1000.0, 20000.0 })
        EXPECT_NEAR (full.gainDbAt (f), -6.0, 1.0e-4);
}
} // namespace
