/*
 * Turns the command line into RenderOptions and holds the rules for output formats and bit depths.
 * parseArguments scans the arguments once, separating options from positional names.
 * getValueOptions tells it which options consume a value. It then checks the positional names
 * against the mode: demo generation, a batch into an output folder, or one input and one output.
 * The parse helpers return false and leave their result untouched on bad input; parseArguments
 * turns the first such failure into ParseResult::error and stops. chooseBitDepth settles a
 * sameAsInput depth within what isSupported allows for the output format.
 */
#include "RenderOptions.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace corvane::render
{
namespace
{
std::string toLower (std::string text)
{
    // The lambda takes unsigned char, so bytes above 0x7f never reach std::tolower as negative
    // values.
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return text;
}

// compare with a count is clamped to the text's length, so a text shorter than the prefix simply
// does not match.
bool startsWith (const std::string& text, const std::string& prefix) { return text.compare (0, prefix.size(), prefix) == 0; }

/** Options that take a value, as "--name value" or "--name=value". */
const std::vector<std::string>& getValueOptions()
{
    // Every option not listed here takes no value, and its --name=value form is an error; "-o" is
    // the only short option that takes a value, and it takes it only as the next argument.
    static const std::vector<std::string> names {
        "--preset", "--preset-file", "--state",  "--set",   "--sidechain",     "--block",
        "--format", "--bits",        "--jobs",   "-o",      "--output-folder", "--save-state",
        "--generate-demo", "--seconds"
    };
    return names;
}

bool takesValue (const std::string& name)
{
    const auto& names = getValueOptions();
    return std::find (names.begin(), names.end(), name) != names.end();
}
} // namespace

//==============================================================================
bool parseNumber (const std::string& text, double& result)
{
    // Leading white space is refused because strtod would skip it; trailing text, overflow,
    // infinity and NaN are refused below, so " 3", "3x", "1e999" and "inf" all fail.
    if (text.empty() || std::isspace ((unsigned char) text.front()))
        return false;

    // errno is cleared first because strtod sets it only on a range error and never resets it.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod (text.c_str(), &end);

    if (end != text.c_str() + text.size() || errno == ERANGE || ! std::isfinite (value))
        return false;

    result = value;
    return true;
}

bool parseInteger (const std::string& text, long minimum, long maximum, long& result)
{
    // Only a digit or '-' may start the text, which keeps out the white space and '+' that strtol
    // would accept.
    if (text.empty() || ! (std::isdigit ((unsigned char) text.front()) || text.front() == '-'))
        return false;

    errno = 0;
    char* end = nullptr;
    const long value = std::strtol (text.c_str(), &end, 10);

    // Both bounds are inclusive: with 1 and 65536, "65536" passes while "0" and "65537" fail.
    if (end != text.c_str() + text.size() || errno == ERANGE || value < minimum || value > maximum)
        return false;

    result = value;
    return true;
}

bool parseOverride (const std::string& text, ParameterOverride& result, std::string& error)
{
    const auto equals = text.find ('=');

    // equals == 0 catches an empty ID such as "=5"; only the first '=' splits, so "a=b=1" gives ID
    // "a" and value "b=1", which then fails as not a number.
    if (equals == std::string::npos || equals == 0)
    {
        error = "--set " + text + ": expected ID=VALUE, e.g. band2_threshold=-30";
        return false;
    }

    ParameterOverride parsed;
    parsed.id = text.substr (0, equals);
    // The whole argument is kept beside the parsed ID and value.
    parsed.text = text;
    const auto valueText = text.substr (equals + 1);

    if (! parseNumber (valueText, parsed.value))
    {
        error = "--set " + text + ": '" + valueText + "' is not a number";
        return false;
    }

    result = parsed;
    return true;
}

bool parseFormatName (const std::string& text, OutputFormat& result)
{
    // Case is ignored, so "WAV" and "wav" are the same, and "aif" counts as AIFF too.
    const auto name = toLower (text);

    if (name == "wav")
        result = OutputFormat::wav;
    else if (name == "aiff" || name == "aif")
        result = OutputFormat::aiff;
    else if (name == "flac")
        result = OutputFormat::flac;
    else
        return false;

    return true;
}

bool parseBitDepth (const std::string& text, BitDepth& result)
{
    const auto name = toLower (text);

    // Compared after lower-casing, so "32F" is accepted; a plain "32" also means 32-bit float,
    // since there is no 32-bit integer depth.
    if (name == "8")
        result = BitDepth::int8;
    else if (name == "16")
        result = BitDepth::int16;
    else if (name == "24")
        result = BitDepth::int24;
    else if (name == "32f" || name == "32")
        result = BitDepth::float32;
    else
        return false;

    return true;
}

OutputFormat formatFromFileName (const std::string& fileName)
{
    // Both slash kinds count as separators, so a dot in a folder name, as in "takes.v2/mix", gives
    // no extension.
    const auto slash = fileName.find_last_of ("/\\");
    const auto dot = fileName.find_last_of ('.');

    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return OutputFormat::sameAsInput;

    auto format = OutputFormat::sameAsInput;
    // An unknown extension such as ".mp3" also gives sameAsInput, so the format is left to the
    // input.
    return parseFormatName (fileName.substr (dot + 1), format) ? format : OutputFormat::sameAsInput;
}

const char* getFormatName (OutputFormat format)
{
    switch (format)
    {
        case OutputFormat::wav:
            return "WAV";
        case OutputFormat::aiff:
            return "AIFF";
        case OutputFormat::flac:
            return "FLAC";
        case OutputFormat::sameAsInput:
            break;
    }
    // Reached for sameAsInput, which names no format of its own.
    return "same as input";
}

const char* getFileExtension (OutputFormat format)
{
    switch (format)
    {
        case OutputFormat::wav:
            return ".wav";
        case OutputFormat::aiff:
            return ".aiff";
        case OutputFormat::flac:
            return ".flac";
        case OutputFormat::sameAsInput:
            break;
    }
    // sameAsInput has no extension of its own, so the result is empty.
    return "";
}

int bitsOf (BitDepth depth)
{
    switch (depth)
    {
        case BitDepth::int8:
            return 8;
        case BitDepth::int16:
            return 16;
        case BitDepth::int24:
            return 24;
        case BitDepth::float32:
            return 32;
        case BitDepth::sameAsInput:
            break;
    }
    // 0 stands for a depth that is not fixed yet.
    return 0;
}

bool isSupported (OutputFormat format, BitDepth depth)
{
    switch (format)
    {
        case OutputFormat::wav:
            // WAV takes all four depths, AIFF the three integer ones, and FLAC only 16 and 24;
            // sameAsInput, as a format or as a depth, is never supported.
            return depth != BitDepth::sameAsInput;
        case OutputFormat::aiff:
            return depth == BitDepth::int8 || depth == BitDepth::int16 || depth == BitDepth::int24;
        case OutputFormat::flac:
            return depth == BitDepth::int16 || depth == BitDepth::int24;
        case OutputFormat::sameAsInput:
            break;
    }
    return false;
}

BitDepth chooseBitDepth (OutputFormat output, OutputFormat input, int inputBits, bool inputIsFloat, BitDepth requested)
{
    // An explicit depth is returned as given, without checking it against the output format.
    if (requested != BitDepth::sameAsInput)
        return requested;

    // A non-WAV input written to WAV becomes 32-bit float, whatever its own depth.
    if (output == OutputFormat::wav && input != OutputFormat::wav)
        return BitDepth::float32;

    // The input's depth if the output can hold it, else the smallest deeper one, else the deepest.
    const BitDepth candidates[] = { BitDepth::int8, BitDepth::int16, BitDepth::int24, BitDepth::float32 };
    // Float input asks for 32 bits, so only float32 satisfies it. For example, float input to FLAC
    // gives int24, the deepest FLAC holds; 20-bit input to AIFF gives int24; 16-bit WAV to WAV
    // gives int16.
    const int wanted = inputIsFloat ? 32 : inputBits;
    // Starts at int16, so an output that supports no candidate, such as sameAsInput, still gets a
    // depth.
    BitDepth deepest = BitDepth::int16;

    for (auto candidate : candidates)
    {
        if (! isSupported (output, candidate))
            continue;

        if (bitsOf (candidate) >= wanted)
            return candidate;

        deepest = candidate;
    }

    return deepest;
}

//==============================================================================
ParseResult parseArguments (const std::vector<std::string>& arguments)
{
    ParseResult result;
    auto& options = result.options;
    std::vector<std::string> positional;
    bool optionsEnded = false;

    // fail stores the message and returns the whole result by value, so the options gathered so
    // far travel with the error.
    auto fail = [&result] (const std::string& message)
    {
        result.error = message;
        return result;
    };

    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // "-", the empty string and anything not starting with '-' are positional, as is
        // everything after "--", so "-" is passed through as a name.
        if (optionsEnded || argument == "-" || argument.empty() || argument.front() != '-')
        {
            positional.push_back (argument);
            continue;
        }

        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }

        std::string name = argument;
        std::string value;
        bool hasValue = false;

        // Only long options split at '=': "--block=256" gives name "--block" and value "256",
        // while "-o=x" stays one name and fails as unknown.
        if (startsWith (argument, "--"))
        {
            const auto equals = argument.find ('=');

            if (equals != std::string::npos)
            {
                name = argument.substr (0, equals);
                value = argument.substr (equals + 1);
                hasValue = true;
            }
        }

        if (takesValue (name))
        {
            if (! hasValue)
            {
                // A value option with nothing after it fails; otherwise the next argument is taken
                // even if it starts with '-', so "-o --force" uses "--force" as the folder.
                if (i + 1 >= arguments.size())
                    return fail (name + " needs a value");

                value = arguments[++i];
            }
        }
        else if (hasValue)
        {
            return fail (name + " takes no value");
        }

        // A repeated option overwrites the earlier one, except --set, which adds to the list;
        // --json also turns on report.
        if (name == "--help" || name == "-h")
            options.help = true;
        else if (name == "--report")
            options.report = true;
        else if (name == "--json")
            options.json = options.report = true;
        else if (name == "--force" || name == "-f")
            options.force = true;
        else if (name == "--quiet" || name == "-q")
            options.quiet = true;
        else if (name == "--preset")
            options.factoryPreset = value;
        else if (name == "--preset-file")
            options.presetFile = value;
        else if (name == "--state")
            options.stateFile = value;
        else if (name == "--sidechain")
            options.sidechainFile = value;
        else if (name == "--save-state")
            options.saveStatePath = value;
        else if (name == "-o" || name == "--output-folder")
            options.outputFolder = value;
        else if (name == "--generate-demo")
            options.demoOutput = value;
        else if (name == "--set")
        {
            ParameterOverride override;
            std::string error;

            if (! parseOverride (value, override, error))
                return fail (error);

            options.overrides.push_back (override);
        }
        else if (name == "--block")
        {
            long size = 0;

            // Block sizes from 1 to 65536 samples; "0", "512.5" and "1e3" all fail.
            if (! parseInteger (value, 1, 65536, size))
                return fail ("--block " + value + ": expected a whole number of samples from 1 to 65536");

            options.blockSize = (int) size;
        }
        else if (name == "--jobs")
        {
            long jobs = 0;

            if (! parseInteger (value, 1, 256, jobs))
                return fail ("--jobs " + value + ": expected a whole number from 1 to 256");

            options.jobs = (int) jobs;
        }
        else if (name == "--format")
        {
            // --format and --bits parse straight into options; a failed parse leaves the earlier
            // value, but the parse ends with an error anyway.
            if (! parseFormatName (value, options.format))
                return fail ("--format " + value + ": expected wav, aiff or flac");
        }
        else if (name == "--bits")
        {
            if (! parseBitDepth (value, options.bits))
                return fail ("--bits " + value + ": expected 8, 16, 24 or 32f");
        }
        else if (name == "--seconds")
        {
            // The value must be above 0 and at most 3600: "0" and "3600.5" fail, while "3600"
            // passes.
            if (! parseNumber (value, options.demoSeconds) || options.demoSeconds <= 0.0 || options.demoSeconds > 3600.0)
                return fail ("--seconds " + value + ": expected a number of seconds from 0 to 3600");
        }
        else
        {
            return fail ("unknown option " + name + " (see --help)");
        }
    }

    // With --help the positional names are not checked at all, so "--help x y z" still succeeds.
    if (options.help)
        return result;

    // Demo generation is decided before any other mode and takes no positional names.
    if (! options.demoOutput.empty())
    {
        if (! positional.empty())
            return fail ("--generate-demo takes no input files");

        return result;
    }

    if (options.isBatch())
    {
        // In batch mode every positional name is an input, in the order given.
        if (positional.empty())
            return fail ("no input files given");

        options.inputs = positional;
    }
    else
    {
        // Otherwise exactly two names are needed: one alone gets its own message, and three or
        // more point to -o.
        if (positional.size() < 2)
            return fail ("expected INPUT and OUTPUT (see --help)");

        if (positional.size() > 2)
            return fail ("several inputs need an output folder: -o DIR");

        options.inputs = { positional[0] };
        options.output = positional[1];
    }

    // The pair is checked only when both were given, so "--format flac --bits 8" fails here, while
    // "--bits 8" alone is not checked.
    if (options.format != OutputFormat::sameAsInput && options.bits != BitDepth::sameAsInput
        && ! isSupported (options.format, options.bits))
        return fail (std::string ("--bits: ") + getFormatName (options.format) + " cannot be written at that depth");

    return result;
}

std::string getUsageText()
{
    // A raw string literal, so its quotes and line breaks need no escapes; it ends only at the
    // closing parenthesis and quote.
    return R"(corvane-render: runs audio files through the Corvane processor, as a host would.

Usage:
  corvane-render [options] INPUT OUTPUT
  corvane-render [options] INPUT1 INPUT2 ... -o DIR
  corvane-render --generate-demo FILE [--seconds S]

Reads WAV, AIFF and FLAC (mono or stereo). With several inputs the files are rendered in
parallel, one processor per file, into DIR under their own names.

Settings, applied in this order:
  --preset NAME         a factory preset, e.g. "Vocal Smooth"
  --preset-file PATH    a user preset file (the plug-in's preset XML)
  --state PATH          a host state blob saved by the plug-in (see --save-state)
  --set ID=VALUE        a parameter in its own units; choices and switches by index
                        (repeatable), e.g. --set band2_threshold=-30 --set power=0

Audio:
  --sidechain FILE      feed the sidechain bus (mono or stereo, same sample rate; a shorter
                        file is padded with silence). Without it the sidechain is disabled.
  --block N             block size handed to the processor (default 512)
  --format wav|aiff|flac
                        output format (default: from OUTPUT's extension, else the input's)
  --bits 8|16|24|32f    output sample format (default: the input's; 32-bit float when a
                        non-WAV input is written to WAV). WAV: 8, 16, 24, 32f; AIFF: 8, 16,
                        24; FLAC: 16, 24. No dither is added.
  --jobs N              files rendered at once (default: one per core)

Output:
  -o, --output-folder DIR
                        folder for the outputs of several inputs (created if missing)
  -f, --force           replace outputs that exist (regular files only, keeping their
                        permissions; a link's file is replaced, the link kept)
  --save-state PATH     write the state used as a host state blob, to reproduce the render
                        in a DAW or with --state
  --report              per band: maximum and mean gain reduction and the time spent above
                        1 dB of reduction; per file: input and output peak and RMS (dBFS)
  --json                the report as JSON (implies --report)
  -q, --quiet           no progress bar (it only shows on a terminal anyway)
  -h, --help            this text

Test signal:
  --generate-demo FILE  write a synthetic vocal-like test signal (stereo, 44.1 kHz)
  --seconds S           its length (default 8)

Outputs are written under a hidden temporary name (.corvane-XXXXXX.part) and renamed into
place only when complete. OUTPUT /dev/null renders without writing, e.g. for --report.
An input shorter than its header says is rendered as far as it goes, with a warning.

Exit status: 0 on success, 1 when a file could not be rendered, 2 for bad arguments,
128 + the signal when stopped by SIGINT (130), SIGTERM (143) or SIGHUP (129); an unfinished
output is removed.

Example:
  corvane-render --preset "Vocal Smooth" --set band1_threshold=-24 --report vox.wav vox-out.wav
)";
}
} // namespace corvane::render
