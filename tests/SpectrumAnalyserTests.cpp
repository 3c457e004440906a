#include "EngineTestRig.h"
#include "SpectrumAnalyser.h"

#include <juce_dsp/juce_dsp.h>

using namespace corvane;

namespace
{
constexpr int point1007Hz = 181;

std::vector<float> sine (int numSamples, double frequency, double rate, float amplitude, int offset = 0)
{
    std::vector<float> v ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        v[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (i + offset) / rate);
    return v;
}

void pushBoth (SpectrumAnalyser& analyser, const std::vector<float>& samples)
{
    analyser.push (samples.data(), samples.data(), (int) samples.size());
}
} // namespace

TEST (SpectrumFeed, ReadsTheFloorUntil6143SamplesHaveBeenPushed)
{
    EngineTestRig rig;
    rig.setBand (0, activeField, 0.0f);
    rig.prepare (44100.0, 512);

    rig.runSines (6142, 512, 1000.0f, 1.0f, 0.0f);

    for (int i = 0; i < CorvaneAudioProcessor::numSpectrumPoints; ++i)
    {
        ASSERT_EQ (rig.processor->getInputSpectrumDb (i), -90.0f) << "point " << i;
        ASSERT_EQ (rig.processor->getOutputSpectrumDb (i), -90.0f) << "point " << i;
    }

    rig.runSines (1, 1, 1000.0f, 1.0f, 0.0f);
    EXPECT_GT (rig.processor->getInputSpectrumDb (point1007Hz), -90.0f);
    EXPECT_GT (rig.processor->getOutputSpectrumDb (point1007Hz), -90.0f);
}

TEST (SpectrumFeed, FullScaleSineAt1kHzPeaksAroundPoint181OnBothCurves)
{
    EngineTestRig rig;
    rig.setBand (0, activeField, 0.0f);
    rig.prepare (44100.0, 512);

    rig.runSines (44100 * 3, 512, 1000.0f, 1.0f, 0.0f);

    std::array<float, CorvaneAudioProcessor::numSpectrumPoints> input {}, output {};
    rig.processor->copySpectra (input, output);
    const auto peak = std::max_element (input.begin(), input.end()) - input.begin();
    EXPECT_EQ (peak, point1007Hz);

    // 1 kHz sits at bin 92.9 and point 181 at bin 93.6: the curve interpolates between the bin
    // holding the sine (−6 dB) and its Hann neighbour, so it reads a few dB below −6 there.
    EXPECT_LT (input[(size_t) point1007Hz], -6.0f);
    EXPECT_GT (input[(size_t) point1007Hz], -10.5f);
    EXPECT_NEAR (output[(size_t) point1007Hz], input[(size_t) point1007Hz], 0.01f);
    EXPECT_LT (input[40], -60.0f);
}

TEST (SpectrumFeed, FullScaleSineOnTheBinOfADisplayPointReadsMinusSixDecibels)
{
    // At this rate point 181 falls exactly on bin 93, so a sine there is read without interpolation.
    const double frequency = SpectrumAnalyser::pointFrequency (point1007Hz);
    const double rate = frequency * 4096.0 / 93.0;
    SpectrumAnalyser analyser;
    analyser.setSampleRate (rate);

    pushBoth (analyser, sine (2048 * 40, frequency, rate, 1.0f));
    EXPECT_NEAR (analyser.getInputLevelDb (point1007Hz), -6.02f, 0.05f);
    EXPECT_NEAR (analyser.getOutputLevelDb (point1007Hz), -6.02f, 0.05f);
}

TEST (SpectrumFeed, AboveNyquistOfALowRateEveryPointReadsTheTopBin)
{
    SpectrumAnalyser analyser;
    analyser.setSampleRate (32000.0);
    juce::Random random (7);
    std::vector<float> noise (6143);
    for (auto& v : noise)
        v = random.nextFloat() * 2.0f - 1.0f;
    pushBoth (analyser, noise);

    // Points 309 to 319 lie above 16 kHz: all clamp to bin 2047; point 308 (15.76 kHz) does not.
    for (int i = 309; i < 320; ++i)
        EXPECT_EQ (analyser.getInputLevelDb (i), analyser.getInputLevelDb (319)) << "point " << i;

    EXPECT_NE (analyser.getInputLevelDb (308), analyser.getInputLevelDb (319));
    EXPECT_GT (SpectrumAnalyser::pointFrequency (309), 16000.0f);
    EXPECT_LT (SpectrumAnalyser::pointFrequency (308), 16000.0f);
}

TEST (SpectrumFeed, SilenceAfterALoudPassageFallsTwelvePercentPerAnalysis)
{
    SpectrumAnalyser analyser;
    analyser.setSampleRate (44100.0);
    pushBoth (analyser, sine (8191, 1000.0, 44100.0, 1.0f)); // analyses at 6143 and 8191

    // The analysis at 12287 is the first whose whole frame is silent.
    pushBoth (analyser, std::vector<float> (4095, 0.0f));
    float before = analyser.getInputLevelDb (point1007Hz);
    ASSERT_GT (before, -60.0f);

    for (int analysis = 0; analysis < 3; ++analysis)
    {
        pushBoth (analyser, std::vector<float> (analysis == 0 ? 1 : 2048, 0.0f));
        const float after = analyser.getInputLevelDb (point1007Hz);
        EXPECT_NEAR (after, before + (-90.0f - before) * 0.12f, 1.0e-3f) << "analysis " << analysis;
        before = after;
    }
}

TEST (SpectrumFeed, PrepareClearsTheCurvesToTheFloor)
{
    EngineTestRig rig;
    rig.prepare (44100.0, 512);
    rig.runSines (8192, 512, 1000.0f, 1.0f, 0.0f);
    ASSERT_GT (rig.processor->getInputSpectrumDb (point1007Hz), -90.0f);

    rig.prepare (48000.0, 512);
    EXPECT_EQ (rig.processor->getInputSpectrumDb (point1007Hz), -90.0f);
    EXPECT_EQ (rig.processor->getOutputSpectrumDb (point1007Hz), -90.0f);
}

namespace
{
/** The analyser's curves worked out with the framework's window and frequency-only transform:
    oldest sample first, normalised Hann window, bins interpolated at each point's position,
    scaled by 2^-12, clamped to −90…6 dB, and the 0.34 / 0.12 ballistics.
*/
class ReferenceCurves
{
public:
    explicit ReferenceCurves (double rate) : sampleRate (rate)
    {
        input.fill (SpectrumAnalyser::floorDb);
        output.fill (SpectrumAnalyser::floorDb);
    }

    /** Analyses the last 4096 samples of both streams. */
    void analyse (const std::vector<float>& inputStream, const std::vector<float>& outputStream, size_t end)
    {
        update (input, inputStream, end);
        update (output, outputStream, end);
    }

    std::array<float, SpectrumAnalyser::numPoints> input {}, output {};

private:
    void update (std::array<float, SpectrumAnalyser::numPoints>& curve, const std::vector<float>& stream, size_t end)
    {
        constexpr int size = SpectrumAnalyser::fftSize;
        std::vector<float> work ((size_t) size * 2, 0.0f);
        std::copy (stream.begin() + (std::ptrdiff_t) (end - size), stream.begin() + (std::ptrdiff_t) end, work.begin());
        window.multiplyWithWindowingTable (work.data(), (size_t) size);
        fft.performFrequencyOnlyForwardTransform (work.data(), true);

        const double nyquist = std::max (0.5 * sampleRate, 1.0);

        for (int i = 0; i < SpectrumAnalyser::numPoints; ++i)
        {
            const double position = juce::jlimit (0.0, 2047.0, SpectrumAnalyser::pointFrequency (i) / nyquist * 2048.0);
            const int bin = (int) position;
            const int next = std::min (bin + 1, 2047);
            const double low = work[(size_t) bin], high = work[(size_t) next];
            const double v = ((high - low) * (position - bin) + low) / size;
            const double level = v > 0.0 ? juce::jlimit (-90.0, 6.0, 20.0 * std::log10 (v)) : -90.0;
            auto& old = curve[(size_t) i];
            old = (float) (old + (level - old) * (level > old ? 0.34 : 0.12));
        }
    }

    double sampleRate;
    juce::dsp::FFT fft { SpectrumAnalyser::fftOrder };
    juce::dsp::WindowingFunction<float> window { (size_t) SpectrumAnalyser::fftSize,
                                                 juce::dsp::WindowingFunction<float>::hann, true };
};

struct ReferenceCase
{
    double sampleRate;
    int chunkLength;
};

void PrintTo (const ReferenceCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz in chunks of " << c.chunkLength;
}

class SpectrumMatchesReference : public ::testing::TestWithParam<ReferenceCase>
{
};

// Noise in, a sine out at a different level, so that a swap of the streams or of the curves shows;
// pushed in chunks that straddle the FIFO's wrap and the hop boundaries.
TEST_P (SpectrumMatchesReference, EveryAnalysisMatchesTheFrameworksTransform)
{
    const auto& c = GetParam();
    constexpr int analyses = 5;
    const int length = 6143 + (analyses - 1) * SpectrumAnalyser::hopSize;

    std::vector<float> inputStream ((size_t) length);
    juce::Random random (11);
    for (auto& v : inputStream)
        v = random.nextFloat() - 0.5f;
    const auto outputStream = sine (length, 3000.0, c.sampleRate, 0.8f);

    SpectrumAnalyser analyser;
    analyser.setSampleRate (c.sampleRate);
    ReferenceCurves reference (c.sampleRate);

    for (int pushed = 0, nextAnalysis = 6143; pushed < length;)
    {
        const int n = std::min ({ c.chunkLength, length - pushed, nextAnalysis - pushed });
        analyser.push (inputStream.data() + pushed, outputStream.data() + pushed, n);
        pushed += n;

        if (pushed < nextAnalysis)
            continue;

        reference.analyse (inputStream, outputStream, (size_t) pushed);
        nextAnalysis += SpectrumAnalyser::hopSize;

        // Single-precision transforms differ from each other by about 1e-6 of the largest
        // magnitude, which is hundredths of a dB only for points within a few dB of the floor.
        for (int i = 0; i < SpectrumAnalyser::numPoints; ++i)
        {
            ASSERT_NEAR (analyser.getInputLevelDb (i), reference.input[(size_t) i], 0.02f)
                << "input, point " << i << " after " << pushed << " samples";
            ASSERT_NEAR (analyser.getOutputLevelDb (i), reference.output[(size_t) i], 0.02f)
                << "output, point " << i << " after " << pushed << " samples";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, SpectrumMatchesReference,
                          ::testing::Values (ReferenceCase { 44100.0, 1 }, ReferenceCase { 48000.0, 37 },
                                             ReferenceCase { 32000.0, 512 }, ReferenceCase { 96000.0, 5000 }),
                          [] (const ::testing::TestParamInfo<ReferenceCase>& caseInfo)
                          {
                              return std::to_string ((int) caseInfo.param.sampleRate) + "Hz_Chunk"
                                     + std::to_string (caseInfo.param.chunkLength);
                          });
} // namespace
