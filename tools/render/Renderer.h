#pragma once

#include "RenderOptions.h"
#include "RenderReport.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

class CorvaneAudioProcessor;

namespace corvane::render
{
/** A path given on the command line, taken relative to the working folder. */
juce::File resolvePath (const std::string& path);

/** Applies the settings options to a processor in the order --preset, --preset-file, --state, --set.
    The message names what was wrong and with which file or identifier; badArgument is set when the
    command line itself was wrong (an unknown preset or parameter, a value out of range).
*/
juce::Result applySettings (CorvaneAudioProcessor& processor, const RenderOptions& options,
                            bool* badArgument = nullptr);

/** --format, else the output name's extension, else the input's format. */
OutputFormat chooseOutputFormat (const RenderOptions& options, const juce::File& output, OutputFormat inputFormat);

struct RenderJob
{
    juce::File input;
    juce::File output;
};

/** Renders one file through its own processor, the way a host drives an insert: bus layout from the
    file, the state blob restored, prepareToPlay, then blocks of the chosen size. The output is written
    to a temporary file beside it and moved into place only when every write, the final flush and the
    header rewrite succeeded, so a failure leaves no output behind and the target untouched.
*/
class Renderer
{
public:
    /** stateBlob: the processor state every job starts from (what getStateInformation wrote). */
    Renderer (const RenderOptions& options, const juce::MemoryBlock& stateBlob);

    /** Returns an empty string on success, else a one-line message naming the file. samplesDone
        grows as the input is consumed; report is filled when the options ask for one; warnings
        gets what the user should know about a render that still succeeded (a short input).
        Stops early, with the temporary file removed, when an interrupt signal arrives.
    */
    juce::String render (const RenderJob& job, std::atomic<std::int64_t>& samplesDone, FileReport& report,
                         juce::StringArray& warnings) const;

private:
    const RenderOptions& options;
    const juce::MemoryBlock& state;
};

/** Writes a synthetic vocal-like stereo test signal (44.1 kHz, 24-bit, format from the name). */
juce::String writeDemoSignal (const juce::File& file, double seconds, bool force);
} // namespace corvane::render
