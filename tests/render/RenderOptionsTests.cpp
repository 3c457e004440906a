/*
 * Tests the render tool's command-line parsing. They check parseArguments' result for bad and good
 * argument lists, choosing the output format from a file name, the default bit depth for each
 * pairing of input and output, and the strict number parsers underneath. Each parse yields a
 * result whose ok() decides whether options or the error text apply.
 */
#include "RenderOptions.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace corvane::render;

namespace
{
//==============================================================================
struct RejectCase
{
    // Serves as both the generated test name and the printed parameter, so it must be a unique
    // identifier.
    const char* name;
    // Excludes the program name: the first element is already treated as an argument.
    std::vector<std::string> arguments;
    const char* messagePart; // the offending text must show in the message
};

// GoogleTest calls this to print a parameter in failure output; printing the name keeps messages
// short instead of dumping the vector.
void PrintTo (const RejectCase& c, std::ostream* os) { *os << c.name; }

class RejectedArguments : public ::testing::TestWithParam<RejectCase>
{
};

TEST_P (RejectedArguments, FailWithAMessageNamingTheProblem)
{
    const auto result = parseArguments (GetParam().arguments);
    ASSERT_FALSE (result.ok());
    // The expected text only has to appear somewhere in the error, and the full message is
    // streamed so a mismatch shows what was produced.
    EXPECT_NE (result.error.find (GetParam().messagePart), std::string::npos) << result.error;
}

// The lambda names each instance after its case, e.g.
// "Options/RejectedArguments.FailWithAMessageNamingTheProblem/BlockZero".
INSTANTIATE_TEST_SUITE_P (
    Options,
    RejectedArguments,
    ::testing::Values (RejectCase { "NoArguments", {}, "INPUT and OUTPUT" },
                       RejectCase { "OnlyInput", { "in.wav" }, "INPUT and OUTPUT" },
                       RejectCase { "ThreeFilesWithoutFolder", { "a.wav", "b.wav", "c.wav" }, "-o DIR" },
                       RejectCase { "FolderWithoutInputs", { "-o", "out" }, "no input" },
                       RejectCase { "SetWithoutEquals", { "--set", "band2_threshold", "a", "b" }, "band2_threshold" },
                       RejectCase { "SetValueNotANumber", { "--set", "band2_threshold=loud", "a", "b" }, "'loud' is not a number" },
                       RejectCase { "SetValueWithUnit", { "--set=band2_threshold=-30dB", "a", "b" }, "'-30dB'" },
                       RejectCase { "SetValueNaN", { "--set", "mix=nan", "a", "b" }, "'nan'" },
                       RejectCase { "SetValueEmpty", { "--set", "mix=", "a", "b" }, "''" },
                       RejectCase { "BlockZero", { "--block", "0", "a", "b" }, "--block 0" },
                       RejectCase { "BlockFraction", { "--block", "1.5", "a", "b" }, "--block 1.5" },
                       RejectCase { "BlockMissingValue", { "a", "b", "--block" }, "--block needs a value" },
                       RejectCase { "UnknownFormat", { "--format", "mp3", "a", "b" }, "mp3" },
                       RejectCase { "UnknownBits", { "--bits", "12", "a", "b" }, "--bits 12" },
                       RejectCase { "FlacFloat", { "--format", "flac", "--bits", "32f", "a", "b" }, "FLAC" },
                       RejectCase { "UnknownOption", { "--loud", "a", "b" }, "--loud" },
                       RejectCase { "FlagWithValue", { "--force=yes", "a", "b" }, "--force" },
                       RejectCase { "DemoWithInputs", { "--generate-demo", "d.wav", "a" }, "--generate-demo" }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

//==============================================================================
TEST (Options, SingleFileTakesInputThenOutputWithOptionsAnywhere)
{
    // Options may sit between the positionals, and "--preset=Vocal Smooth" shows the joined form
    // carrying a value with a space; the first positional becomes the input and the second the
    // output.
    const auto result = parseArguments ({ "in.wav", "--block", "37", "out.flac", "--preset=Vocal Smooth", "--report" });
    ASSERT_TRUE (result.ok()) << result.error;
    EXPECT_EQ (result.options.inputs, std::vector<std::string> { "in.wav" });
    EXPECT_EQ (result.options.output, "out.flac");
    EXPECT_EQ (result.options.blockSize, 37);
    EXPECT_EQ (result.options.factoryPreset, "Vocal Smooth");
    EXPECT_TRUE (result.options.report);
    // Exactly one input with an explicit output is the single-file mode.
    EXPECT_FALSE (result.options.isBatch());
}

TEST (Options, OverridesKeepTheirOrderAndNegativeValues)
{
    // Both "--set id=value" and "--set=id=value" are accepted, and values go through number
    // parsing, so "1e1" becomes 10 and "-30" is not mistaken for an option.
    const auto result = parseArguments ({ "--set", "band2_threshold=-30", "--set=power=0", "--set", "band1_ratio=1e1", "a", "b" });
    ASSERT_TRUE (result.ok()) << result.error;
    ASSERT_EQ (result.options.overrides.size(), 3u);
    EXPECT_EQ (result.options.overrides[0].id, "band2_threshold");
    EXPECT_DOUBLE_EQ (result.options.overrides[0].value, -30.0);
    EXPECT_EQ (result.options.overrides[1].id, "power");
    EXPECT_DOUBLE_EQ (result.options.overrides[1].value, 0.0);
    EXPECT_DOUBLE_EQ (result.options.overrides[2].value, 10.0);
}

TEST (Options, BatchTakesEveryPositionalAsInput)
{
    // With -o giving a folder, every positional is an input; "--" ends option parsing, so
    // "-c.flac" is kept as a file name.
    const auto result = parseArguments ({ "a.wav", "-o", "out", "b.aiff", "--", "-c.flac" });
    ASSERT_TRUE (result.ok()) << result.error;
    EXPECT_EQ (result.options.inputs, (std::vector<std::string> { "a.wav", "b.aiff", "-c.flac" }));
    EXPECT_EQ (result.options.outputFolder, "out");
    EXPECT_TRUE (result.options.isBatch());
}

TEST (Options, JsonImpliesReport)
{
    const auto result = parseArguments ({ "--json", "a", "b" });
    ASSERT_TRUE (result.ok());
    EXPECT_TRUE (result.options.report);
    EXPECT_TRUE (result.options.json);
}

TEST (Options, HelpNeedsNoFiles)
{
    // Help skips the INPUT and OUTPUT check that rejects an empty list in the cases above.
    const auto result = parseArguments ({ "--help" });
    ASSERT_TRUE (result.ok());
    EXPECT_TRUE (result.options.help);
}

TEST (Options, FormatComesFromTheExtensionOnlyWhenItNamesOne)
{
    // The extension match ignores case and any directory part.
    EXPECT_EQ (formatFromFileName ("x/out.WAV"), OutputFormat::wav);
    EXPECT_EQ (formatFromFileName ("out.aif"), OutputFormat::aiff);
    EXPECT_EQ (formatFromFileName ("out.flac"), OutputFormat::flac);
    EXPECT_EQ (formatFromFileName ("out.mp3"), OutputFormat::sameAsInput);
    // Only the last path component's extension counts, so a folder named like a WAV file does not
    // choose a format.
    EXPECT_EQ (formatFromFileName ("dir.wav/out"), OutputFormat::sameAsInput);
}

//==============================================================================
struct DepthCase
{
    const char* name;
    OutputFormat output;
    OutputFormat input;
    int inputBits;
    bool inputIsFloat;
    // sameAsInput leaves the choice to chooseBitDepth; any other value is a request.
    BitDepth requested;
    BitDepth expected;
};

void PrintTo (const DepthCase& c, std::ostream* os) { *os << c.name; }

class DefaultBitDepth : public ::testing::TestWithParam<DepthCase>
{
};

TEST_P (DefaultBitDepth, KeepsWhatTheOutputCanHold)
{
    const auto& c = GetParam();
    const auto chosen = chooseBitDepth (c.output, c.input, c.inputBits, c.inputIsFloat, c.requested);
    EXPECT_EQ (chosen, c.expected);
    // Guards the table itself, so no case can expect a depth the output format cannot hold.
    EXPECT_TRUE (isSupported (c.output, chosen));
}

// Same container keeps the input depth (16-bit WAV to WAV stays int16). Any other container
// written to WAV gives float32. Float input to FLAC or AIFF drops to int24, 8-bit input to FLAC
// rises to int16, and an explicit request overrides all of these.
INSTANTIATE_TEST_SUITE_P (
    Options,
    DefaultBitDepth,
    ::testing::Values (DepthCase { "Wav16ToWav", OutputFormat::wav, OutputFormat::wav, 16, false, BitDepth::sameAsInput, BitDepth::int16 },
                       DepthCase { "WavFloatToWav", OutputFormat::wav, OutputFormat::wav, 32, true, BitDepth::sameAsInput, BitDepth::float32 },
                       DepthCase { "Flac16ToWav", OutputFormat::wav, OutputFormat::flac, 16, false, BitDepth::sameAsInput, BitDepth::float32 },
                       DepthCase { "Aiff24ToWav", OutputFormat::wav, OutputFormat::aiff, 24, false, BitDepth::sameAsInput, BitDepth::float32 },
                       DepthCase { "WavFloatToFlac", OutputFormat::flac, OutputFormat::wav, 32, true, BitDepth::sameAsInput, BitDepth::int24 },
                       DepthCase { "Wav8ToFlac", OutputFormat::flac, OutputFormat::wav, 8, false, BitDepth::sameAsInput, BitDepth::int16 },
                       DepthCase { "Flac24ToFlac", OutputFormat::flac, OutputFormat::flac, 24, false, BitDepth::sameAsInput, BitDepth::int24 },
                       DepthCase { "WavFloatToAiff", OutputFormat::aiff, OutputFormat::wav, 32, true, BitDepth::sameAsInput, BitDepth::int24 },
                       DepthCase { "Aiff16ToAiff", OutputFormat::aiff, OutputFormat::aiff, 16, false, BitDepth::sameAsInput, BitDepth::int16 },
                       DepthCase { "RequestedWins", OutputFormat::wav, OutputFormat::flac, 24, false, BitDepth::int16, BitDepth::int16 }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST (Options, NumbersMustBeWholeAndFinite)
{
    double value = 0.0;
    // The whole string must be a finite number: surrounding spaces, "inf", and "1e999" (which
    // overflows a double) are all refused.
    EXPECT_TRUE (parseNumber ("-30.5", value));
    EXPECT_DOUBLE_EQ (value, -30.5);
    EXPECT_FALSE (parseNumber (" 1", value));
    EXPECT_FALSE (parseNumber ("1 ", value));
    EXPECT_FALSE (parseNumber ("inf", value));
    EXPECT_FALSE (parseNumber ("1e999", value));

    long whole = 0;
    // Bounds are inclusive, so 65536 passes and 65537 fails; trailing text such as "8x" also
    // fails.
    EXPECT_TRUE (parseInteger ("4096", 1, 65536, whole));
    EXPECT_EQ (whole, 4096);
    EXPECT_FALSE (parseInteger ("65537", 1, 65536, whole));
    EXPECT_FALSE (parseInteger ("8x", 1, 65536, whole));
}
} // namespace
