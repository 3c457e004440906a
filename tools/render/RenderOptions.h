#pragma once

#include <string>
#include <vector>

namespace corvane::render
{
enum class OutputFormat
{
    sameAsInput,
    wav,
    aiff,
    flac
};

/** Sample formats the writers offer: WAV 8/16/24/32-bit float, AIFF 8/16/24, FLAC 16/24. */
enum class BitDepth
{
    sameAsInput,
    int8,
    int16,
    int24,
    float32
};

struct ParameterOverride
{
    std::string id;
    double value = 0.0;
    std::string text; // the argument as given, for messages
};

/** Everything the command line can ask for. Plain data: parsing does not touch files. */
struct RenderOptions
{
    std::vector<std::string> inputs;
    std::string output;       // one input: the output file
    std::string outputFolder; // several inputs (-o): the folder the outputs go to

    std::string factoryPreset;
    std::string presetFile;
    std::string stateFile;
    std::vector<ParameterOverride> overrides;

    std::string sidechainFile;
    std::string saveStatePath;

    int blockSize = 512;
    int jobs = 0; // 0: one per core
    OutputFormat format = OutputFormat::sameAsInput;
    BitDepth bits = BitDepth::sameAsInput;

    bool report = false;
    bool json = false;
    bool force = false;
    bool quiet = false;
    bool help = false;

    std::string demoOutput; // --generate-demo: write a test signal instead of rendering
    double demoSeconds = 8.0;

    bool isBatch() const { return ! outputFolder.empty(); }
};

struct ParseResult
{
    RenderOptions options;
    std::string error; // empty when the arguments are usable

    bool ok() const { return error.empty(); }
};

/** Reads the arguments after the program name. */
ParseResult parseArguments (const std::vector<std::string>& arguments);

/** The whole text, finite and nothing else: "-30", "1e3", "0.5" yes; "", "3dB", "nan", "inf" no. */
bool parseNumber (const std::string& text, double& result);

/** A whole number in [minimum, maximum], with nothing after it. */
bool parseInteger (const std::string& text, long minimum, long maximum, long& result);

/** "ID=VALUE" with a finite number as VALUE; fills error on failure. */
bool parseOverride (const std::string& text, ParameterOverride& result, std::string& error);

/** "wav", "aiff"/"aif", "flac" (any case); false for anything else. */
bool parseFormatName (const std::string& text, OutputFormat& result);

/** "8", "16", "24", "32f"/"32" (32-bit is always float); false for anything else. */
bool parseBitDepth (const std::string& text, BitDepth& result);

/** The format a file name's extension names, or sameAsInput when it names none. */
OutputFormat formatFromFileName (const std::string& fileName);

const char* getFormatName (OutputFormat format);
const char* getFileExtension (OutputFormat format);

/** Number of bits the writer is asked for; 32 means float. */
int bitsOf (BitDepth depth);
bool isSupported (OutputFormat format, BitDepth depth);

/** What the output is written as when the options leave it open: the input's depth when the
    output format can hold it, else the nearest it can. A non-WAV input rendered to WAV becomes
    32-bit float, so nothing of the processed signal is lost.
*/
BitDepth chooseBitDepth (OutputFormat output, OutputFormat input, int inputBits, bool inputIsFloat, BitDepth requested);

std::string getUsageText();
} // namespace corvane::render
