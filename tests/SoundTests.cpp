// Sound measurements through the whole processor at 48 kHz: transparency, zipper noise while a
// threshold sweeps, and clicks when power or a band is switched.

#include "CorvaneAudioProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <vector>

using namespace corvane;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

using Signal = std::vector<float>;

struct Stereo
{
    Signal left, right;
};

int samplesFor (double seconds)
{
    return (int) std::lround (seconds * sampleRate);
}

Signal makeSine (int length, double frequency, float amplitude, double phase = 0.0)
{
    Signal s ((size_t) length);

    for (int i = 0; i < length; ++i)
        s[(size_t) i] = amplitude * (float) std::sin (twoPi * frequency * i / sampleRate + phase);

    return s;
}

/** Noise bursts and three tones, scaled so that the loudest sample is exactly at peak. */
Stereo makeProgramme (int length, float peak)
{
    juce::Random random (42);
    Stereo p{ Signal ((size_t) length), Signal ((size_t) length) };
    float lowL = 0.0f, lowR = 0.0f;

    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const float gate = std::fmod (t, 0.25) < 0.15 ? 1.0f : 0.2f;
        lowL = 0.9f * lowL + 0.1f * (random.nextFloat() * 2.0f - 1.0f);
        lowR = 0.9f * lowR + 0.1f * (random.nextFloat() * 2.0f - 1.0f);
        const auto tones = 0.3 * std::sin (twoPi * 82.4 * t) + 0.2 * std::sin (twoPi * 659.3 * t)
                           + 0.1 * std::sin (twoPi * 5274.0 * t);
        p.left[(size_t) i] = (float) tones + gate * (2.0f * lowL + 0.1f * (random.nextFloat() * 2.0f - 1.0f));
        p.right[(size_t) i] = (float) (0.8 * tones) + gate * (2.0f * lowR + 0.1f * (random.nextFloat() * 2.0f - 1.0f));
    }

    float maxAbs = 0.0f;

    for (const auto* channel : { &p.left, &p.right })
        for (auto x : *channel)
            maxAbs = std::max (maxAbs, std::abs (x));

    for (auto* channel : { &p.left, &p.right })
        for (auto& x : *channel)
            x *= peak / maxAbs;

    return p;
}

template <typename Case>
std::string caseName (const ::testing::TestParamInfo<Case>& caseInfo)
{
    return caseInfo.param.name;
}

float toDb (double linear)
{
    return linear > 0.0 ? (float) (20.0 * std::log10 (linear)) : -400.0f;
}

/** RMS of the difference of two stereo signals over [start, end), in dB relative to full scale. */
float differenceRmsDb (const Stereo& a, const Stereo& b, int start, int end)
{
    double sum = 0.0;

    for (int i = start; i < end; ++i)
    {
        const double dl = (double) a.left[(size_t) i] - b.left[(size_t) i];
        const double dr = (double) a.right[(size_t) i] - b.right[(size_t) i];
        sum += dl * dl + dr * dr;
    }

    return toDb (std::sqrt (sum / (2.0 * (end - start))));
}

float largestJump (const Signal& s, int start, int end)
{
    float largest = 0.0f;

    for (int i = juce::jmax (1, start); i < end; ++i)
        largest = std::max (largest, std::abs (s[(size_t) i] - s[(size_t) i - 1]));

    return largest;
}

float peakLevel (const Signal& s, int start, int end)
{
    float peak = 0.0f;

    for (int i = start; i < end; ++i)
        peak = std::max (peak, std::abs (s[(size_t) i]));

    return peak;
}

/** A processor as a host prepares it: stereo main, stereo sidechain, 48 kHz. Signals are fed in
    blocks of a chosen size; a callback may change parameters before each block.
*/
class SoundRig
{
public:
    explicit SoundRig (int blockSizeToUse)
        : blockSize (blockSizeToUse)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        layoutAccepted = processor.setBusesLayout (layout);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    void set (const juce::String& id, float value)
    {
        auto* parameter = processor.getParameterTree().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void setBand (int band, int field, float value) { set (bandParameterId (band, field), value); }

    /** Sets every field of a band; the source is Main and the detector band-pass unless changed. */
    void setUpBand (int band, float frequency, float width, float threshold, float ratio, float makeup, int source = 0,
                    int detect = 0)
    {
        setBand (band, activeField, 1.0f);
        setBand (band, sourceField, (float) source);
        setBand (band, detectField, (float) detect);
        setBand (band, frequencyField, frequency);
        setBand (band, widthField, width);
        setBand (band, thresholdField, threshold);
        setBand (band, ratioField, ratio);
        setBand (band, attackField, 15.0f);
        setBand (band, releaseField, 140.0f);
        setBand (band, makeupField, makeup);
    }

    /** Runs the input through the processor (silent sidechain); beforeBlock gets each block's first
        sample index.
    */
    Stereo process (const Stereo& input, const std::function<void (int)>& beforeBlock = {})
    {
        const int length = (int) input.left.size();
        Stereo output{ Signal ((size_t) length), Signal ((size_t) length) };
        juce::AudioBuffer<float> buffer (4, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < length; start += blockSize)
        {
            const int n = juce::jmin (blockSize, length - start);

            if (beforeBlock)
                beforeBlock (start);

            buffer.setSize (4, n, false, false, true);
            buffer.clear();
            buffer.copyFrom (0, 0, input.left.data() + start, n);
            buffer.copyFrom (1, 0, input.right.data() + start, n);
            processor.processBlock (buffer, midi);
            std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, output.left.begin() + start);
            std::copy (buffer.getReadPointer (1), buffer.getReadPointer (1) + n, output.right.begin() + start);
        }

        return output;
    }

    CorvaneAudioProcessor processor;
    const int blockSize;
    bool layoutAccepted = false;
};

//==============================================================================
struct TransparencyCase
{
    const char* name;
    int numBands;
    float width;
    int source;
    int detect;
};

void PrintTo (const TransparencyCase& c, std::ostream* os)
{
    *os << c.name;
}

class TransparencyTest : public ::testing::TestWithParam<TransparencyCase>
{
};

//==============================================================================
enum class Toggle
{
    powerOff,
    powerOn,
    bandOn,
    bandOff
};

struct ToggleCase
{
    const char* name;
    Toggle toggle;
};

void PrintTo (const ToggleCase& c, std::ostream* os)
{
    *os << c.name;
}

class ToggleClickTest : public ::testing::TestWithParam<ToggleCase>
{
};

//==============================================================================
struct PowerOffCase
{
    const char* name;
    bool switchedDuringPlayback;
};

void PrintTo (const PowerOffCase& c, std::ostream* os)
{
    *os << c.name;
}

class PowerOffTest : public ::testing::TestWithParam<PowerOffCase>
{
};
} // namespace

//==============================================================================
// With make-up 0 dB and a threshold the programme never reaches, every bell is designed at 0 dB and
// the output must null against the input to the float rounding of the filters.
TEST_P (TransparencyTest, ProgrammeAtMinus6DbfsNullsBelowMinus110Dbfs)
{
    const auto c = GetParam();
    SoundRig rig (512);
    ASSERT_TRUE (rig.layoutAccepted);

    for (int band = 0; band < c.numBands; ++band)
    {
        const float frequency = 40.0f * std::pow (400.0f, (float) band / 9.0f);
        rig.setUpBand (band, frequency, c.width, 0.0f, 4.0f, 0.0f, c.source, c.detect);
    }

    const auto input = makeProgramme (samplesFor (1.5), 0.5f);
    const auto output = rig.process (input);

    for (int band = 0; band < c.numBands; ++band)
        ASSERT_EQ (rig.processor.getGainReductionDb (band), 0.0f) << "band " << band + 1 << " compresses";

    const float nullDb = differenceRmsDb (output, input, samplesFor (0.5), samplesFor (1.5));
    std::cout << "[ measured ] " << c.name << ": difference "
              << (nullDb <= -400.0f ? juce::String ("0 (bit-exact)") : juce::String (nullDb) + " dBFS RMS")
              << std::endl;
    RecordProperty ("null_dBFS", std::to_string (nullDb));
    EXPECT_LT (nullDb, -110.0f);

    // The same bands with 1 dB of make-up must change the sound, or the null above proves nothing.
    rig.setBand (0, makeupField, 1.0f);
    const auto boosted = rig.process (input);
    EXPECT_GT (differenceRmsDb (boosted, input, samplesFor (0.5), samplesFor (1.5)), -60.0f)
        << "the bands do not act on the signal";
}

INSTANTIATE_TEST_SUITE_P (Bands, TransparencyTest,
                          ::testing::Values (TransparencyCase{ "TenBandsTwoOctaves", 10, 2.0f, 0, 0 },
                                             TransparencyCase{ "TenNarrowBandsDetectingBoth", 10, 0.25f, 2, 0 },
                                             TransparencyCase{ "TenBandsFullSpectrumDetection", 10, 1.0f, 0, 1 },
                                             TransparencyCase{ "OneFullBand", 1, 10.0f, 0, 0 }),
                          caseName<TransparencyCase>);

//==============================================================================
// Power off must hand the input through untouched, whatever the bands, the mix and the output gain do.
TEST_P (PowerOffTest, OutputIsTheInputBitForBit)
{
    const auto c = GetParam();
    SoundRig rig (512);
    ASSERT_TRUE (rig.layoutAccepted);

    for (int band = 0; band < numBands; ++band)
        rig.setUpBand (band, 40.0f * std::pow (400.0f, (float) band / 9.0f), 1.5f, -40.0f, 8.0f, 6.0f);

    rig.set (ParamIds::mix, 50.0f);
    rig.set (ParamIds::output, 6.0f);

    if (! c.switchedDuringPlayback)
    {
        rig.set (ParamIds::power, 0.0f);
        rig.processor.prepareToPlay (sampleRate, rig.blockSize);
    }

    const auto input = makeProgramme (samplesFor (1.0), 0.5f);
    const int switchAt = 512 * 40;
    const auto output = rig.process (input,
                                     [&] (int start)
                                     {
                                         if (c.switchedDuringPlayback && start == switchAt)
                                             rig.set (ParamIds::power, 0.0f);
                                     });

    // Once the 30 ms fade is over, and from the start when power was already off.
    const int from = c.switchedDuringPlayback ? switchAt + samplesFor (0.03) : 0;
    int mismatches = 0;

    for (int i = from; i < (int) input.left.size(); ++i)
        mismatches +=
            (output.left[(size_t) i] != input.left[(size_t) i]) + (output.right[(size_t) i] != input.right[(size_t) i]);

    EXPECT_EQ (mismatches, 0);

    if (c.switchedDuringPlayback)
    {
        EXPECT_GT (differenceRmsDb (output, input, 0, switchAt), -40.0f) << "power on did not process the signal";
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, PowerOffTest,
                          ::testing::Values (PowerOffCase{ "OffFromTheStart", false },
                                             PowerOffCase{ "SwitchedOffWhilePlaying", true }),
                          caseName<PowerOffCase>);

//==============================================================================
// A 1 kHz tone in a band at 1 kHz while the threshold sweeps from 0 to -40 dB over 200 ms: the bell's
// gain follows the compressor in steps, and those steps must not spray energy across the spectrum.
TEST (ZipperNoise, ThresholdSweepKeepsTheSpectrumAwayFromTheTone60DbDown)
{
    constexpr int blockSize = 32;
    constexpr double toneHz = 1000.0;
    SoundRig rig (blockSize);
    ASSERT_TRUE (rig.layoutAccepted);
    rig.setUpBand (0, 1000.0f, 1.0f, 0.0f, 4.0f, 0.0f);

    const int settle = samplesFor (0.3);
    const int sweep = samplesFor (0.2);
    const auto tone = makeSine (settle + sweep, toneHz, 0.5f);
    const Stereo input{ tone, tone };

    const auto output = rig.process (
        input,
        [&] (int start)
        {
            if (start >= settle)
                rig.setBand (0, thresholdField, (float) (-40.0 * juce::jmin (1.0, (start - settle) / (double) sweep)));
        });

    ASSERT_GT (rig.processor.getGainReductionDb (0), 15.0f) << "the sweep did not make the band compress";

    // Spectrum of the sweep segment, Blackman-Harris windowed so that the window's own leakage sits far
    // below the bound.
    const auto spectrumMargin = [&] (const Signal& s)
    {
        constexpr int order = 15;
        constexpr int size = 1 << order;
        std::vector<float> data ((size_t) size * 2, 0.0f);
        std::copy (s.begin() + settle, s.begin() + settle + sweep, data.begin());
        juce::dsp::WindowingFunction<float> window ((size_t) sweep, juce::dsp::WindowingFunction<float>::blackmanHarris,
                                                    false);
        window.multiplyWithWindowingTable (data.data(), (size_t) sweep);
        juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());

        float tonePeak = 0.0f, elsewhere = 0.0f;

        for (int bin = 1; bin < size / 2; ++bin)
        {
            const double frequency = bin * sampleRate / size;
            auto& target = std::abs (frequency - toneHz) <= 200.0 ? tonePeak : elsewhere;
            target = std::max (target, data[(size_t) bin]);
        }

        return toDb (tonePeak) - toDb (elsewhere);
    };

    const float inputMargin = spectrumMargin (input.left);
    ASSERT_GT (inputMargin, 100.0f) << "the analysis itself cannot resolve 60 dB";

    const float marginLeft = spectrumMargin (output.left);
    const float marginRight = spectrumMargin (output.right);
    std::cout << "[ measured ] off-tone spectrum below the tone: " << marginLeft << " dB (left), " << marginRight
              << " dB (right); input alone " << inputMargin << " dB" << std::endl;
    RecordProperty ("margin_dB", std::to_string (std::min (marginLeft, marginRight)));
    EXPECT_GE (marginLeft, 60.0f);
    EXPECT_GE (marginRight, 60.0f);
}

//==============================================================================
// Switching power or a band on a full-scale sine fades over 30 ms or 15 ms: no sample-to-sample step
// may be larger than the sine's own largest step. The band cuts 12 dB at the tone without
// compressing, so every switch changes the level by a factor of four.
TEST_P (ToggleClickTest, NoJumpLargerThanTheSineItself)
{
    const auto toggle = GetParam().toggle;
    constexpr int blockSize = 256;
    SoundRig rig (blockSize);
    ASSERT_TRUE (rig.layoutAccepted);

    const bool bandStartsOn = toggle != Toggle::bandOn;
    const bool powerStartsOn = toggle != Toggle::powerOn;
    rig.setUpBand (0, 1000.0f, 2.0f, 0.0f, 1.0f, -12.0f);
    rig.setBand (0, activeField, bandStartsOn ? 1.0f : 0.0f);
    rig.set (ParamIds::power, powerStartsOn ? 1.0f : 0.0f);
    rig.processor.prepareToPlay (sampleRate, blockSize);

    // The switch lands on a block boundary at the tone's crest, where an unfaded switch jumps most.
    const int switchAt = blockSize * 96;
    const int length = switchAt + samplesFor (0.2);
    const auto tone =
        makeSine (length, 1000.0, 1.0f, juce::MathConstants<double>::halfPi - twoPi * 1000.0 * switchAt / sampleRate);
    const Stereo input{ tone, tone };

    const auto output = rig.process (input,
                                     [&] (int start)
                                     {
                                         if (start != switchAt)
                                             return;

                                         switch (toggle)
                                         {
                                             case Toggle::powerOff:
                                             case Toggle::powerOn:
                                                 rig.set (ParamIds::power, toggle == Toggle::powerOn ? 1.0f : 0.0f);
                                                 break;
                                             case Toggle::bandOn:
                                             case Toggle::bandOff:
                                                 rig.setBand (0, activeField, toggle == Toggle::bandOn ? 1.0f : 0.0f);
                                                 break;
                                         }
                                     });

    const int from = switchAt - blockSize;
    const float sineJump = largestJump (input.left, from, length);
    const float jumpLeft = largestJump (output.left, from, length);
    const float jumpRight = largestJump (output.right, from, length);
    std::cout << "[ measured ] " << GetParam().name << ": largest step " << jumpLeft << " (left), " << jumpRight
              << " (right); the sine's own " << sineJump << std::endl;
    RecordProperty ("largest_step", std::to_string (std::max (jumpLeft, jumpRight)));
    EXPECT_LE (jumpLeft, sineJump);
    EXPECT_LE (jumpRight, sineJump);

    // The level before and after the switch must differ by the band's cut, or nothing was switched.
    const bool cutBefore = bandStartsOn && powerStartsOn;
    const float before = peakLevel (output.left, switchAt - samplesFor (0.05), switchAt);
    const float after = peakLevel (output.left, length - samplesFor (0.05), length);
    EXPECT_NEAR (cutBefore ? before : after, 0.25f, 0.02f);
    EXPECT_NEAR (cutBefore ? after : before, 1.0f, 0.02f);
}

INSTANTIATE_TEST_SUITE_P (Switches, ToggleClickTest,
                          ::testing::Values (ToggleCase{ "PowerOff", Toggle::powerOff },
                                             ToggleCase{ "PowerOn", Toggle::powerOn },
                                             ToggleCase{ "BandOn", Toggle::bandOn },
                                             ToggleCase{ "BandOff", Toggle::bandOff }),
                          caseName<ToggleCase>);
