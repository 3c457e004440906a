// Runs the built corvane-render on small files made in a temporary folder.
#include "CorvaneAudioProcessor.h"
#include "RenderTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include <cmath>
#include <cstring>
#include <ostream>

namespace
{
// Used by sine and bursts for the angle of each sample.
constexpr double pi = juce::MathConstants<double>::pi;

// Decoded audio plus what the reader reported. The defaults apply when nothing has been read yet.
struct Audio
{
    // Both writeAudio and makeAudio take the rate from here, so a mismatch with the channels' real
    // rate would go unnoticed.
    double sampleRate = 44100.0;
    int bits = 32;
    // Filled in only by readAudio, from the reader's usesFloatingPointData; writeAudio ignores it
    // and takes the depth as an argument.
    bool isFloat = true;
    juce::String formatName;
    // One vector per channel, all expected to be the same length.
    std::vector<std::vector<float>> channels;

    // Looks only at the first channel, so it assumes all channels are equally long; gives 0 for
    // audio with no channels.
    int numSamples() const { return channels.empty() ? 0 : (int) channels.front().size(); }
};

// Builds audio sample by sample from a callback that receives the channel and the sample index.
Audio makeAudio (int numChannels, double seconds, double sampleRate, const std::function<float (int channel, int index)>& sample)
{
    Audio audio;
    audio.sampleRate = sampleRate;
    // The length is rounded, not truncated: 0.3 s at 44100 Hz gives 13230 samples, and 1.5 s gives
    // 66150.
    const int length = (int) std::lround (seconds * sampleRate);

    // All of channel 0 is filled before channel 1, so a callback that draws random numbers gives
    // each channel a different stretch of the sequence.
    for (int c = 0; c < numChannels; ++c)
    {
        // Makes a zero-filled channel of the full length, which the loop below then overwrites.
        audio.channels.emplace_back ((size_t) length);

        for (int i = 0; i < length; ++i)
            audio.channels.back()[(size_t) i] = sample (c, i);
    }

    return audio;
}

// Every channel gets the same sine, with its phase starting at zero on the first sample.
Audio sine (int numChannels, double seconds, double sampleRate, double frequency, double amplitude)
{
    // The phase is computed from the sample index each time rather than accumulated, so it does
    // not drift over long signals.
    return makeAudio (numChannels,
                      seconds,
                      sampleRate,
                      [=] (int, int i) { return (float) (amplitude * std::sin (2.0 * pi * frequency * i / sampleRate)); });
}

/** Bursts of a loud 1 kHz tone over a quiet one, with some noise: the default band compresses and releases. */
Audio bursts (int numChannels, double seconds)
{
    // A fixed seed makes every call produce the same noise. That is what lets two renders of
    // separate bursts files be compared bit for bit.
    juce::Random random (7);
    // The rate is fixed at 44100 Hz, which the lambda's time step also assumes.
    return makeAudio (numChannels,
                      seconds,
                      44100.0,
                      [&random] (int channel, int i)
                      {
                          const double t = i / 44100.0;
                          // Loud for the first 100 ms of every 250 ms: at t = 0.30 s, fmod gives
                          // 0.05, so the level is 0.7; at t = 0.40 s it gives 0.15, so 0.05.
                          const double level = std::fmod (t, 0.25) < 0.1 ? 0.7 : 0.05;
                          // Adding the channel number shifts each channel's phase by that many
                          // radians. The noise lies within ±0.005.
                          return (float) (level * std::sin (2.0 * pi * 1000.0 * t + channel) + 0.01 * (random.nextFloat() - 0.5f));
                      });
}

bool writeAudio (const juce::File& file, const Audio& audio, int bits)
{
    // Forwards to the support helper, so the format comes from the file's extension and bits sets
    // the depth.
    return corvane::render::testing::writeAudioFile (file, audio.channels, audio.sampleRate, bits);
}

// Like readAudioFile in the support header, but also keeps the rate and whether the data is
// floating point.
Audio readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::make_unique<juce::FileInputStream> (file)));
    Audio audio;

    // An unreadable file keeps the struct's defaults (44100 Hz, 32-bit float) with no channels, so
    // only the empty channels show the failure.
    if (reader == nullptr)
        return audio;

    audio.sampleRate = reader->sampleRate;
    audio.bits = (int) reader->bitsPerSample;
    audio.isFloat = reader->usesFloatingPointData;
    audio.formatName = reader->getFormatName();
    // The buffer takes the file's full length in one piece; the length is cast to int.
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    // Reads from the start of the file into the start of the buffer. The two true flags ask the
    // reader for both its left and right channels.
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        audio.channels.emplace_back (buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples());

    return audio;
}

// Compares the raw bytes of the floats rather than their values, so -0.0 and 0.0 count as
// different.
bool bitIdentical (const Audio& a, const Audio& b)
{
    // Two empty results are not counted as identical, so a failed render or read cannot pass as a
    // match.
    if (a.channels.size() != b.channels.size() || a.numSamples() != b.numSamples() || a.channels.empty())
        return false;

    for (size_t c = 0; c < a.channels.size(); ++c)
        if (std::memcmp (a.channels[c].data(), b.channels[c].data(), a.channels[c].size() * sizeof (float)) != 0)
            return false;

    return true;
}

// Largest absolute sample difference over all channels. b must have at least as many channels and
// samples as a, since only a's sizes are checked.
double maxDifference (const Audio& a, const Audio& b)
{
    double worst = 0.0;

    for (size_t c = 0; c < a.channels.size(); ++c)
        for (size_t i = 0; i < a.channels[c].size(); ++i)
            worst = std::max (worst, (double) std::abs (a.channels[c][i] - b.channels[c][i]));

    return worst;
}

// Mean square in dB over the sample range start to end, taken across all channels together.
double rmsDb (const Audio& audio, int start, int end)
{
    double sum = 0.0;
    int count = 0;

    // count grows once per channel per sample, so the mean divides by channels × samples.
    for (const auto& channel : audio.channels)
        for (int i = start; i < end; ++i, ++count)
            sum += (double) channel[(size_t) i] * channel[(size_t) i];

    // A sine of amplitude 0.5 has a mean square of 0.125, which gives about -9.03 dB. An empty
    // range gives log10 of 0; jmax only prevents dividing by zero.
    return 10.0 * std::log10 (sum / juce::jmax (1, count));
}

// The result of running the tool through JUCE's ChildProcess, as opposed to the support header's
// fork-based Exit.
struct RunResult
{
    // Stays at -1 when the process could not be started.
    int exitCode = -1;
    juce::String output; // stdout and stderr together
};

RunResult runTool (const juce::StringArray& arguments)
{
    // Runs the build-time tool path directly; the CORVANE_RENDER_TOOL override that toolPath reads
    // from the environment has no effect here.
    juce::StringArray command { CORVANE_RENDER_TOOL };
    command.addArray (arguments);

    juce::ChildProcess process;
    RunResult result;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;

    // Collects the output before waiting, so a process that fills the pipe cannot block while the
    // test waits on it.
    result.output = process.readAllProcessOutput();
    // Waits for up to 120 s, which only comes into play if the tool closed its output but kept
    // running.
    process.waitForProcessToFinish (120000);
    result.exitCode = (int) process.getExitCode();
    return result;
}

//==============================================================================
class RenderTool : public ::testing::Test
{
protected:
    // Gives each test its own folder; mkdtemp replaces the XXXXXX in pattern with a unique name.
    void SetUp() override
    {
        // mkdtemp makes the folder, so tests that ctest runs in parallel never share one.
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName().toStdString()
                       + "/corvane-render-test-XXXXXX";
        // An assertion failure here returns from SetUp, and gtest then skips the test body.
        ASSERT_NE (::mkdtemp (pattern.data()), nullptr);
        folder = juce::File (pattern);
    }

    // Removes every input, output and subfolder the test created.
    void TearDown() override { folder.deleteRecursively(); }

    // getChildFile accepts a relative path, so names such as "single/a.wav" land in a subfolder.
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // Writes the audio with the given depth and returns the full path to pass to the tool.
    juce::String write (const juce::String& name, const Audio& audio, int bits = 32)
    {
        // EXPECT rather than ASSERT, so a failed write is reported and the test carries on; the
        // tool's own error then shows as well.
        EXPECT_TRUE (writeAudio (file (name), audio, bits)) << name;
        return file (name).getFullPathName();
    }

    /** Renders and reads the output back; fails the test when the tool fails. */
    Audio render (const juce::String& input, const juce::String& outputName, juce::StringArray options)
    {
        // Options are taken by value and the fixed arguments go last, so the input and output
        // paths always follow the caller's options. --force lets several renders reuse one name.
        options.addArray ({ "--quiet", "--force", input, file (outputName).getFullPathName() });
        const auto result = runTool (options);
        // After a failed run the test still reads whatever file exists; usually there is none, and
        // the comparison that follows fails as well.
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return readAudio (file (outputName));
    }

    juce::File folder;
};

//==============================================================================
TEST_F (RenderTool, PowerOffReturnsTheInputBitForBit)
{
    // A seeded random source keeps the input the same on every run.
    juce::Random random (3);
    // Samples run from about -0.6 to 0.9, never clipping, and are written as 32-bit float by
    // write's default.
    const auto input = makeAudio (2, 1.0, 48000.0, [&] (int, int i) { return (float) (0.6 * std::sin (i * 0.13)) + random.nextFloat() * 0.3f; });
    const auto path = write ("in.wav", input);

    // Mix and output gain act inside the power crossfade, so they must not leak through either.
    const auto output = render (path, "out.wav", { "--set", "power=0", "--set", "mix=50", "--set", "output=6" });

    // With power off the output must keep the float format of the input, as well as its samples.
    EXPECT_EQ (output.bits, 32);
    EXPECT_TRUE (output.isFloat);
    EXPECT_TRUE (bitIdentical (output, input)) << "max difference " << maxDifference (output, input);
}

TEST_F (RenderTool, MonoStaysMono)
{
    const auto input = sine (1, 0.5, 44100.0, 440.0, 0.5);
    const auto output = render (write ("mono.wav", input), "out.wav", { "--set", "power=0" });

    // ASSERT, because bitIdentical would compare with only one channel if there were more.
    ASSERT_EQ (output.channels.size(), 1u);
    EXPECT_TRUE (bitIdentical (output, input));
}

//==============================================================================
// A sine whose band-filtered mean square is -10 dB (amplitude sqrt (0.2) on both channels),
// threshold -20 dB, ratio 4: d = 10 dB above the knee, so the band settles at 10 * 0.75 = 7.5 dB of
// reduction and the bell, centred on the sine, takes 7.5 dB off it. Attack and release are equal:
// the squared sine swings between 0 and twice its mean, and with a faster attack than release the
// envelope settles above the mean (by about 1.9 dB for 20 ms against 150 ms), not on it.
TEST_F (RenderTool, SineThroughItsBandLosesThePredictedGainReduction)
{
    const double sampleRate = 48000.0;
    const auto input = sine (2, 2.0, sampleRate, 1000.0, std::sqrt (0.2));
    const auto path = write ("sine.wav", input);

    // Calls runTool directly rather than render, to keep the stdout that --json produces.
    const auto result = runTool ({ "--quiet", "--json", "--set", "band1_frequency=1000", "--set", "band1_threshold=-20", "--set",
                                   "band1_ratio=4", "--set", "band1_makeup=0", "--set", "band1_attack=50", "--set", "band1_release=50", path, file ("out.wav").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto output = readAudio (file ("out.wav"));
    ASSERT_EQ (output.numSamples(), input.numSamples());

    // The last half second, long after the 50 ms attack has settled. The envelope ripples at twice
    // the sine's frequency; through a 50 ms time constant that moves the level by under 0.01 dB.
    const int start = input.numSamples() - (int) (0.5 * sampleRate);
    // Both levels are measured over the same samples, so their difference is the gain the tool
    // applied.
    const double change = rmsDb (output, start, output.numSamples()) - rmsDb (input, start, input.numSamples());
    EXPECT_NEAR (change, -7.5, 0.1);

    // Parses all of the combined stdout and stderr as one JSON document.
    const auto json = juce::JSON::parse (result.output);
    const auto band = json["files"][0]["bands"][0];
    EXPECT_EQ ((int) band["band"], 1);
    EXPECT_NEAR ((double) band["maxGainReductionDb"], 7.5, 0.1);
    // More than 1.9 of the 2 s spent beyond 1 dB of reduction means the band got past 1 dB within
    // the first 0.1 s.
    EXPECT_GT ((double) band["secondsAbove1Db"], 1.9);
}

//==============================================================================
struct BlockCase
{
    // The value passed to --block.
    int blockSize;
    // Whether --report is added to the run.
    bool report;
};

// Lets gtest print the case readably in failure messages, instead of as raw bytes.
void PrintTo (const BlockCase& c, std::ostream* os) { *os << "block " << c.blockSize << (c.report ? " with report" : ""); }

class SameChunks : public RenderTool, public ::testing::WithParamInterface<BlockCase>
{
};

// The engine works in 8-sample control chunks counted from the start of each call; block sizes that
// are multiples of 8 put every chunk on the same samples, so the audio cannot differ. --report hands
// blocks over in 8-sample pieces to read the meters per chunk, which must not change the audio either.
TEST_P (SameChunks, GiveBitIdenticalAudio)
{
    const auto path = write ("bursts.wav", bursts (2, 1.5));
    const auto reference = render (path, "reference.wav", { "--block", "512" });
    // Every case is compared with a plain run that uses 512-sample blocks.
    juce::StringArray options { "--block", juce::String (GetParam().blockSize) };

    if (GetParam().report)
        options.add ("--report");

    const auto output = render (path, "out.wav", options);
    EXPECT_TRUE (bitIdentical (output, reference)) << "max difference " << maxDifference (output, reference);
}

// The name generator builds test names such as Block512WithReport from each case.
INSTANTIATE_TEST_SUITE_P (RenderTool,
                          SameChunks,
                          ::testing::Values (BlockCase { 8, false }, BlockCase { 4096, false }, BlockCase { 512, true }, BlockCase { 4096, true }),
                          [] (const auto& caseInfo)
                          { return "Block" + std::to_string (caseInfo.param.blockSize) + (caseInfo.param.report ? "WithReport" : ""); });

// The parameter is the block size; 1 and 37 are not multiples of 8.
class ShiftedChunks : public RenderTool, public ::testing::WithParamInterface<int>
{
};

// Other block sizes move the chunk boundaries, so each gain step lands up to 7 samples earlier or
// later (and with single samples every sample is its own chunk). The gain moves fastest when a burst
// starts: the mean square jumps to about 31 times the envelope where the knee begins, and through the
// 20 ms (882-sample) attack the level then rises by up to 4.34 * 30 / 882 = 0.15 dB per sample, 1.2 dB
// per chunk, which a 2.5:1 ratio turns into at most 0.72 dB of gain, 8.6 % of the 0.7 peak. The
// outputs may differ by that much at the onsets and must agree closely elsewhere.
TEST_P (ShiftedChunks, StayWithinOneChunkOfGainChange)
{
    const auto path = write ("bursts.wav", bursts (2, 1.5));
    const auto reference = render (path, "reference.wav", { "--block", "512" });
    const auto output = render (path, "out.wav", { "--block", juce::String (GetParam()) });

    ASSERT_EQ (output.numSamples(), reference.numSamples());
    // 0.7 × 0.086 ≈ 0.060, the worst difference allowed at a burst onset.
    EXPECT_LT (maxDifference (output, reference), 0.7 * 0.086);

    // A copy of output, so the sample-by-sample difference keeps its shape and sample rate.
    Audio difference = output;

    for (size_t c = 0; c < difference.channels.size(); ++c)
        for (size_t i = 0; i < difference.channels[c].size(); ++i)
            difference.channels[c][i] -= reference.channels[c][i];

    // The onsets are short next to the whole 1.5 s, so the overall RMS of the difference must stay
    // below -50 dB.
    EXPECT_LT (rmsDb (difference, 0, difference.numSamples()), -50.0);
}

INSTANTIATE_TEST_SUITE_P (RenderTool, ShiftedChunks, ::testing::Values (1, 37), [] (const auto& caseInfo) { return "Block" + std::to_string (caseInfo.param); });

//==============================================================================
TEST_F (RenderTool, SavedStateAndPresetFileReproduceTheRender)
{
    // Half a second of bursts, which is enough for the changed settings to affect the output.
    const auto path = write ("bursts.wav", bursts (2, 0.5));
    const auto stateFile = file ("state.bin");
    // One run both renders and writes the state that later runs must reproduce.
    const auto first = render (path,
                               "first.wav",
                               { "--set", "band1_threshold=-33", "--set", "band2_active=1", "--set", "band2_frequency=5000", "--set", "mix=80",
                                 "--save-state", stateFile.getFullPathName() });

    juce::MemoryBlock blob;
    ASSERT_TRUE (stateFile.loadFileAsData (blob));
    // JUCE's binary form holds XML; a null result means the file is not in that form.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);

    // Loading the state into a fresh processor checks the values themselves, independently of the
    // tool.
    CorvaneAudioProcessor processor;
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    // Band index 0 is band1 on the command line, and index 1 is band2.
    EXPECT_FLOAT_EQ (processor.getRawBandValue (0, corvane::thresholdField), -33.0f);
    EXPECT_FLOAT_EQ (processor.getRawBandValue (1, corvane::frequencyField), 5000.0f);
    EXPECT_FLOAT_EQ (processor.getParameterTree().getRawParameterValue ("mix")->load(), 80.0f);

    // If the state missed any setting the first run used, this render would differ from it.
    const auto fromState = render (path, "state.wav", { "--state", stateFile.getFullPathName() });
    EXPECT_TRUE (bitIdentical (fromState, first));

    // A user preset file is the same tree written as XML.
    ASSERT_TRUE (xml->writeTo (file ("preset.xml")));
    // The XML written from the blob must give the same render when used as a preset file.
    const auto fromPreset = render (path, "preset.wav", { "--preset-file", file ("preset.xml").getFullPathName() });
    EXPECT_TRUE (bitIdentical (fromPreset, first));
}

TEST_F (RenderTool, ShortSidechainIsPaddedAndTheOutputKeepsTheInputLength)
{
    const auto input = sine (2, 1.0, 44100.0, 200.0, 0.3);
    const auto path = write ("in.wav", input);
    // A mono sidechain of 0.2 s, or 8820 samples, against an input of 44100 samples.
    const auto sidechain = write ("sc.wav", sine (1, 0.2, 44100.0, 1000.0, 0.9));

    const auto output = render (path, "out.wav", { "--sidechain", sidechain, "--set", "band1_source=1" });
    EXPECT_EQ (output.numSamples(), input.numSamples());
    EXPECT_EQ (output.channels.size(), 2u);
}

//==============================================================================
struct FormatCase
{
    // Used both as the test name and for printing the case.
    const char* name;
    const char* inputName;
    int inputBits;
    const char* outputName;
    // Split on spaces into separate arguments; an empty string adds nothing.
    const char* extraOption;
    const char* expectedFormat; // the start of the reader's format name
    // The depth the reader reports; a float WAV counts as 32.
    int expectedBits;
};

// Prints the case name only, in the same way as the other PrintTo overloads.
void PrintTo (const FormatCase& c, std::ostream* os) { *os << c.name; }

class OutputFormats : public RenderTool, public ::testing::WithParamInterface<FormatCase>
{
};

TEST_P (OutputFormats, FollowTheNameTheInputAndTheOptions)
{
    const auto& c = GetParam();
    // The input's container comes from the extension of c.inputName, and its depth from
    // c.inputBits.
    const auto path = write (c.inputName, sine (2, 0.25, 44100.0, 440.0, 0.5), c.inputBits);
    juce::StringArray options;

    // Splitting "--bits 16" into two arguments, because a single argument containing a space would
    // not be understood as an option.
    if (juce::String (c.extraOption).isNotEmpty())
        options.addTokens (c.extraOption, " ", "");

    const auto output = render (path, c.outputName, options);
    // Matches only the start of the format name, because JUCE's names carry text after the format.
    EXPECT_TRUE (output.formatName.startsWith (c.expectedFormat)) << output.formatName;
    EXPECT_EQ (output.bits, c.expectedBits);
}

INSTANTIATE_TEST_SUITE_P (
    RenderTool,
    OutputFormats,
    ::testing::Values (FormatCase { "Wav16ToWav", "in.wav", 16, "out.wav", "", "WAV", 16 },
                       FormatCase { "Flac16ToWavIsFloat", "in.flac", 16, "out.wav", "", "WAV", 32 },
                       FormatCase { "Aiff24ToWavIsFloat", "in.aiff", 24, "out.wav", "", "WAV", 32 },
                       FormatCase { "WavFloatToFlac", "in.wav", 32, "out.flac", "", "FLAC", 24 },
                       FormatCase { "Flac24ToFlac", "in.flac", 24, "out.flac", "", "FLAC", 24 },
                       FormatCase { "UnknownExtensionKeepsInput", "in.aiff", 16, "out.snd", "", "AIFF", 16 },
                       FormatCase { "BitsOption", "in.wav", 32, "out.wav", "--bits 16", "WAV", 16 },
                       FormatCase { "FormatOption", "in.wav", 16, "out.snd", "--format flac", "FLAC", 16 }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

//==============================================================================
TEST_F (RenderTool, SeveralInputsRenderInParallelLikeOneAtATime)
{
    // Mixed formats and channel counts; b.flac is written at 24 bits.
    const juce::String names[] = { "a.wav", "b.flac", "c.wav" };
    write (names[0], bursts (1, 0.4));
    write (names[1], bursts (2, 0.6), 24);
    write (names[2], sine (2, 0.3, 44100.0, 1000.0, 0.7));
    // Makes a separate folder for the single-file renders, so they cannot overwrite the batch
    // outputs.
    ASSERT_TRUE (file ("single").createDirectory().wasOk());

    // One call renders all three files into the batch folder, three at a time.
    const auto result = runTool ({ "--quiet", "--jobs", "3", "--set", "band1_threshold=-30", file (names[0]).getFullPathName(),
                                   file (names[1]).getFullPathName(), file (names[2]).getFullPathName(), "-o", file ("batch").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    for (const auto& name : names)
    {
        const auto single = render (file (name).getFullPathName(), "single/" + name, { "--set", "band1_threshold=-30" });
        // Each batch output keeps its input's file name, extension included.
        const auto batch = readAudio (file ("batch").getChildFile (name));
        EXPECT_TRUE (bitIdentical (batch, single)) << name;
    }
}

TEST_F (RenderTool, InputsThatWouldShareAnOutputAreRefused)
{
    ASSERT_TRUE (file ("x").createDirectory().wasOk());
    ASSERT_TRUE (file ("y").createDirectory().wasOk());
    write ("x/take.wav", sine (1, 0.1, 44100.0, 440.0, 0.5));
    write ("y/take.wav", sine (1, 0.1, 44100.0, 440.0, 0.5));

    // Two inputs with the same name in different folders, sent to one output folder.
    const auto result = runTool ({ "--quiet", file ("x/take.wav").getFullPathName(), file ("y/take.wav").getFullPathName(), "-o",
                                   file ("out").getFullPathName() });
    EXPECT_NE (result.exitCode, 0);
    EXPECT_TRUE (result.output.contains ("take.wav")) << result.output;
    // The refusal must come before anything is written, not after the first file has been
    // rendered.
    EXPECT_FALSE (file ("out/take.wav").exists());
}

// The first 4800 samples, 0.1 s at 48 kHz, alternate between about ±3.4e38; the spike comes at
// sample 12000, 0.25 s in.
TEST_F (RenderTool, HugeButFiniteSamplesGiveFiniteOutput)
{
    // Alternating ±3.4e38 for a while, then one 3e38 spike in silence, through bands that boost.
    const auto input = makeAudio (
        2, 0.5, 48000.0,
        [] (int, int i) { return i < 4800 ? (i % 2 == 0 ? 3.4e38f : -3.4e38f) : (i == 12000 ? 3.0e38f : 0.0f); });
    // The preset and 24 dB of combined boost push the huge values further towards overflow.
    const auto output = render (write ("huge.wav", input), "out.wav",
                                { "--preset", "Vocal Smooth", "--set", "band1_makeup=12", "--set", "output=12" });

    ASSERT_EQ (output.channels.size(), 2u);

    // ASSERT stops at the first sample that is not finite, so a bad file reports one index instead
    // of thousands.
    for (const auto& channel : output.channels)
        for (size_t i = 0; i < channel.size(); ++i)
            ASSERT_TRUE (std::isfinite (channel[i])) << "sample " << i;
}

//==============================================================================
struct BadInputCase
{
    const char* name;
    // Each argument is used as written, with {dir} replaced; every option the test needs must
    // appear in the list.
    std::vector<const char*> arguments; // {dir} is the test folder; the last argument is the output
    // Text that must appear in the tool's single line of error output.
    const char* messagePart;
};

void PrintTo (const BadInputCase& c, std::ostream* os) { *os << c.name; }

class BadInput : public RenderTool, public ::testing::WithParamInterface<BadInputCase>
{
protected:
    /** A host state blob: "VC2!", the length its header claims, then the text. */
    void writeStateBlob (const juce::String& name, const juce::String& text, int missingBytes)
    {
        // The whole blob is built in memory, then written out in one go.
        juce::MemoryOutputStream blob;
        blob.writeInt (0x21324356);
        // The claimed length is the number of UTF-8 bytes of the text plus missingBytes, so a
        // non-zero missingBytes claims more data than the file holds.
        blob.writeInt ((int) text.getNumBytesAsUTF8() + missingBytes);
        // After the header come the text's UTF-8 bytes.
        blob << text;
        EXPECT_TRUE (file (name).replaceWithData (blob.getData(), blob.getDataSize()));
    }

    void makeFiles()
    {
        // The one valid input used by most cases.
        write ("in.wav", sine (2, 0.3, 44100.0, 440.0, 0.5));
        write ("three.wav", sine (3, 0.3, 44100.0, 440.0, 0.5));
        write ("sc48k.wav", sine (1, 0.3, 48000.0, 440.0, 0.5));
        write ("sc3.wav", sine (3, 0.3, 44100.0, 440.0, 0.5));
        // A .wav name whose contents are not audio, so the extension alone cannot pass the check.
        file ("notaudio.wav").replaceWithText ("this is not audio\n");
        file ("junk.xml").replaceWithText ("<PARAMETERS><PARAM id=");
        file ("other.xml").replaceWithText ("<SOMETHING/>");
        file ("garbage.bin").replaceWithText ("not a state blob at all");

        // JUCE's parser recurses once per nested element: these would overflow the stack.
        const auto deep = "<PARAMETERS>" + juce::String::repeatedString ("<a>", 30000)
                          + juce::String::repeatedString ("</a>", 30000) + "</PARAMETERS>";
        file ("deep.xml").replaceWithText (deep);
        // The same deep document inside a state blob, with a header that matches its length.
        writeStateBlob ("deep.bin", deep, 0);
        // Cut inside the document element's start tag: the header still claims the whole text.
        writeStateBlob ("cut.bin", "<PARAMETERS", 500);
        // A folder named like an audio file, used both as an input and as an output.
        file ("folder.wav").createDirectory();
        // Cases that must not overwrite a file use this one, and the test checks that its text
        // survives.
        file ("existing.wav").replaceWithText ("keep me");
    }
};

TEST_P (BadInput, FailsNamingTheCulpritAndLeavesNoOutput)
{
    makeFiles();
    // Searches recursively, so the count includes files inside folder.wav as well.
    const auto before = folder.findChildFiles (juce::File::findFilesAndDirectories, true);
    const auto existingBefore = file ("existing.wav").loadFileAsString();

    juce::StringArray arguments { "--quiet" };

    // Fills in each case's {dir} with this test's scratch folder.
    for (const auto* argument : GetParam().arguments)
        arguments.add (juce::String (argument).replace ("{dir}", folder.getFullPathName()));

    const auto result = runTool (arguments);
    EXPECT_NE (result.exitCode, 0);
    EXPECT_TRUE (result.output.contains (GetParam().messagePart)) << result.output;
    // Error output must be a single line: after trimming, it contains no newline.
    EXPECT_EQ (result.output.trim().indexOfChar ('\n'), -1) << "one line: " << result.output;

    // Nothing new in the folder (no output, no temporary file), and a file in the way is untouched.
    const auto after = folder.findChildFiles (juce::File::findFilesAndDirectories, true);
    // Only the count is compared, so a new file would be caught but a changed existing one only
    // through existing.wav.
    EXPECT_EQ (after.size(), before.size());
    EXPECT_EQ (file ("existing.wav").loadFileAsString(), existingBefore);
}

// The arguments of each case are chosen so that only the named file or value is at fault.
INSTANTIATE_TEST_SUITE_P (
    RenderTool,
    BadInput,
    ::testing::Values (
        BadInputCase { "MissingInput", { "{dir}/missing.wav", "{dir}/out.wav" }, "missing.wav" },
        BadInputCase { "InputIsAFolder", { "{dir}/folder.wav", "{dir}/out.wav" }, "folder.wav" },
        BadInputCase { "NotAudio", { "{dir}/notaudio.wav", "{dir}/out.wav" }, "notaudio.wav" },
        BadInputCase { "ThreeChannelInput", { "{dir}/three.wav", "{dir}/out.wav" }, "three.wav" },
        BadInputCase { "MissingSidechain", { "--sidechain", "{dir}/nosc.wav", "{dir}/in.wav", "{dir}/out.wav" }, "nosc.wav" },
        BadInputCase { "SidechainOtherRate", { "--sidechain", "{dir}/sc48k.wav", "{dir}/in.wav", "{dir}/out.wav" }, "sc48k.wav" },
        BadInputCase { "SidechainThreeChannels", { "--sidechain", "{dir}/sc3.wav", "{dir}/in.wav", "{dir}/out.wav" }, "sc3.wav" },
        BadInputCase { "UnknownPreset", { "--preset", "No Such Preset", "{dir}/in.wav", "{dir}/out.wav" }, "No Such Preset" },
        BadInputCase { "MissingPresetFile", { "--preset-file", "{dir}/none.xml", "{dir}/in.wav", "{dir}/out.wav" }, "none.xml" },
        BadInputCase { "PresetFileNotXml", { "--preset-file", "{dir}/junk.xml", "{dir}/in.wav", "{dir}/out.wav" }, "junk.xml" },
        BadInputCase { "PresetFileOtherRoot", { "--preset-file", "{dir}/other.xml", "{dir}/in.wav", "{dir}/out.wav" }, "other.xml" },
        BadInputCase { "StateNotABlob", { "--state", "{dir}/garbage.bin", "{dir}/in.wav", "{dir}/out.wav" }, "garbage.bin" },
        BadInputCase { "PresetFileDeeplyNested", { "--preset-file", "{dir}/deep.xml", "{dir}/in.wav", "{dir}/out.wav" }, "deep.xml" },
        BadInputCase { "StateDeeplyNested", { "--state", "{dir}/deep.bin", "{dir}/in.wav", "{dir}/out.wav" }, "deep.bin" },
        BadInputCase { "StateCutInsideRootTag", { "--state", "{dir}/cut.bin", "{dir}/in.wav", "{dir}/out.wav" }, "cut.bin" },
        BadInputCase { "UnknownParameter", { "--set", "band11_threshold=-3", "{dir}/in.wav", "{dir}/out.wav" }, "band11_threshold" },
        BadInputCase { "ValueNotANumber", { "--set", "band2_threshold=abc", "{dir}/in.wav", "{dir}/out.wav" }, "abc" },
        BadInputCase { "ValueOutOfRange", { "--set", "band2_ratio=40", "{dir}/in.wav", "{dir}/out.wav" }, "band2_ratio" },
        BadInputCase { "ChoiceNotWhole", { "--set", "band1_source=0.5", "{dir}/in.wav", "{dir}/out.wav" }, "band1_source" },
        BadInputCase { "OutputExists", { "{dir}/in.wav", "{dir}/existing.wav" }, "existing.wav" },
        BadInputCase { "OutputFolderMissing", { "{dir}/in.wav", "{dir}/nowhere/out.wav" }, "nowhere" },
        BadInputCase { "OutputIsAFolder", { "--force", "{dir}/in.wav", "{dir}/folder.wav" }, "folder.wav" },
        BadInputCase { "DepthTheFormatLacks", { "--bits", "32f", "{dir}/in.wav", "{dir}/out.flac" }, "out.flac" },
        BadInputCase { "StateFileExists", { "--save-state", "{dir}/existing.wav", "{dir}/in.wav", "{dir}/out.wav" }, "existing.wav" }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });
} // namespace
