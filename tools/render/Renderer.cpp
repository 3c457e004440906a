/*
 * Renders an input audio file through a freshly built CorvaneAudioProcessor into an output file,
 * and synthesises a test signal for --generate-demo. applySettings loads a factory preset, a
 * preset file, a state file and --set overrides into a processor, in that order. A Renderer keeps
 * the options and a state blob. Each render call builds its own processor, restores it from that
 * blob and streams the input through it block by block into a PendingAudioFile, filling a
 * FileReport along the way. The output is committed only after the whole input went through. Any
 * earlier failure returns a message without committing, an empty string means success, and
 * non-fatal notes go to warnings.
 */
#include "Renderer.h"

#include "CorvaneAudioProcessor.h"
#include "InputAudio.h"
#include "Interrupt.h"
#include "NativePath.h"
#include "OutputFile.h"
#include "SafeXml.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace corvane::render
{
namespace
{
juce::String pathOf (const juce::File& file)
{
    return file.getFullPathName();
}

/** How many samples are at or beyond full scale (infinities too, NaN not): a count without a
    branch, so the loop is vector code.
*/
std::int64_t countAtOrBeyondFullScale (const float* samples, int numSamples) noexcept
{
    // A 32-bit total suffices because it never exceeds numSamples, an int; the caller widens it
    // when summing over channels.
    std::int32_t count = 0;

    for (int i = 0; i < numSamples; ++i)
        count += std::abs (samples[i]) >= 1.0f ? 1 : 0;

    return count;
}

std::unique_ptr<juce::AudioFormat> makeFormat (OutputFormat format)
{
    // sameAsInput names no file format, so it yields null, which open reports as "no output
    // format".
    switch (format)
    {
        case OutputFormat::wav:
            return std::make_unique<juce::WavAudioFormat>();
        case OutputFormat::aiff:
            return std::make_unique<juce::AiffAudioFormat>();
        case OutputFormat::flac:
            return std::make_unique<juce::FlacAudioFormat>();
        case OutputFormat::sameAsInput:
            break;
    }
    return {};
}

/** An audio writer on a PendingFile: nothing reaches the target unless every byte, the final flush
    and the header rewrite went through.
*/
class PendingAudioFile
{
public:
    // The file starts out only pending: check and open come before any write, and commit comes
    // last.
    PendingAudioFile (const juce::File& targetFile, bool replaceExisting)
        : file (targetFile, replaceExisting)
    {
    }

    juce::Result check() { return file.check(); }

    juce::Result open (OutputFormat outputFormat, double sampleRate, int numChannels, BitDepth depth)
    {
        auto format = makeFormat (outputFormat);

        if (format == nullptr)
            return juce::Result::fail (pathOf (file.getTarget()) + ": no output format");

        if (const auto opened = file.open(); opened.failed())
            return opened;

        // The writer deletes the stream it is given, so it gets a forwarding wrapper around the
        // PendingFile's stream; the stream itself stays owned by file.
        auto stream = std::make_unique<ForwardingStream> (file.getStream());
        // FLAC receives quality index 5 as its compression setting; the other formats get 0.
        const int quality = outputFormat == OutputFormat::flac ? 5 : 0;
        writer.reset (format->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsOf (depth), {},
                                               quality));

        // Null means the format refused this rate, channel count or depth. The wrapper is still
        // held by stream and is freed on return.
        if (writer == nullptr)
            return juce::Result::fail (pathOf (file.getTarget()) + ": " + getFormatName (outputFormat)
                                       + " cannot be written with " + juce::String (numChannels) + " channels at "
                                       + juce::String (bitsOf (depth)) + " bits, " + juce::String (sampleRate, 0)
                                       + " Hz");

        stream.release(); // the writer owns it now
        return juce::Result::ok();
    }

    bool write (const float* const* channels, int numChannels, int numSamples)
    {
        // Returns false before a successful open, so a caller that skipped open sees a failed
        // write rather than a null dereference.
        return writer != nullptr && writer->writeFromFloatArrays (channels, numChannels, numSamples);
    }

    juce::Result commit()
    {
        if (writer == nullptr)
            return juce::Result::fail (pathOf (file.getTarget()) + ": output was never opened");

        writer.reset(); // the final flush and header rewrite; the file checks them
        return file.commit();
    }

private:
    PendingFile file;
    std::unique_ptr<juce::AudioFormatWriter> writer; // destroyed first: it writes through file's stream
};

juce::Result applyOverride (CorvaneAudioProcessor& processor, const ParameterOverride& override)
{
    // The lookup uses the identifier exactly as it was typed after --set.
    auto* parameter = processor.getParameterTree().getParameter (juce::String (override.id));

    if (parameter == nullptr)
        return juce::Result::fail ("--set " + juce::String (override.text) + ": unknown parameter identifier '"
                                   + juce::String (override.id) + "'");

    const auto& range = parameter->getNormalisableRange();
    // Choice and bool parameters take an index or 0/1, so a fraction such as 1.5 is refused
    // instead of being rounded.
    const bool discrete = dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr
                          || dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr;

    if (discrete && override.value != std::floor (override.value))
        return juce::Result::fail ("--set " + juce::String (override.text) + ": '" + juce::String (override.id)
                                   + "' takes a whole number (a choice index or 0/1)");

    // The range check uses the parameter's own units, before normalising. For a linear range of
    // -60 to 0, a value of -30 passes and is set as 0.5.
    if (override.value < range.start || override.value > range.end)
        return juce::Result::fail ("--set " + juce::String (override.text) + ": out of range for '"
                                   + juce::String (override.id) + "' (" + juce::String (range.start) + " to "
                                   + juce::String (range.end) + ")");

    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) override.value));
    return juce::Result::ok();
}

} // namespace

juce::File resolvePath (const std::string& path)
{
    // The shell expands "~"; a name that still starts with one is a file of that name.
    const auto text = ! path.empty() && path.front() == '~' ? "./" + path : path;
    return juce::File::getCurrentWorkingDirectory().getChildFile (textFromBytes (text));
}

namespace
{
/** A settings file's bytes, read by its native name; fails for what is not a regular file. */
juce::Result loadSettingsFile (const juce::File& file, const juce::String& role, juce::int64 maxBytes,
                               juce::MemoryBlock& bytes)
{
    struct stat info = {};

    // A missing file, a directory or any other non-regular entry is reported as not found.
    if (! getFileInfo (file, info) || ! S_ISREG (info.st_mode))
        return juce::Result::fail (pathOf (file) + ": " + role + " file not found");

    // Checked from the stat size before any read, so an oversized file is never loaded into
    // memory.
    if ((juce::int64) info.st_size > maxBytes)
        return juce::Result::fail (pathOf (file) + ": " + role + " file is too large to be one");

    NativeFileInputStream stream (file);

    // The number of bytes read must equal the size stat reported, so a short read, or a file that
    // grew or shrank in between, fails.
    if (! stream.openedOk() || stream.readIntoMemoryBlock (bytes) != (size_t) info.st_size)
        return juce::Result::fail (pathOf (file) + ": " + role + " file cannot be read");

    return juce::Result::ok();
}
} // namespace

//==============================================================================
juce::Result applySettings (CorvaneAudioProcessor& processor, const RenderOptions& options, bool* badArgument)
{
    // Only errors in the arguments themselves set *badArgument: an unknown factory preset name or
    // a failing --set. Failures to load a file leave the flag untouched.
    auto argumentError = [badArgument] (const juce::String& message)
    {
        if (badArgument != nullptr)
            *badArgument = true;

        return juce::Result::fail (message);
    };

    // The sources are applied in a fixed order: factory preset, preset file, state file, then
    // --set overrides. Each one is applied on top of what the earlier ones set.
    if (! options.factoryPreset.empty())
    {
        const juce::String name (options.factoryPreset);
        const auto names = processor.getFactoryPresetNames();

        if (! names.contains (name))
            return argumentError ("--preset \"" + name + "\": unknown factory preset (known: "
                                  + (names.isEmpty() ? juce::String ("none") : names.joinIntoString (", ")) + ")");

        processor.loadFactoryPreset (name);
    }

    if (! options.presetFile.empty())
    {
        const auto file = resolvePath (options.presetFile);
        juce::MemoryBlock bytes;

        if (const auto loaded = loadSettingsFile (file, "preset", SafeXml::maxFileBytes, bytes); loaded.failed())
            return loaded;

        // A byte order mark is allowed, as the preset library allows it.
        const auto* text = static_cast<const char*> (bytes.getData());
        // Skips a 3-byte mark only when all three bytes match; shorter files are parsed from their
        // first byte.
        const size_t skip = bytes.getSize() >= 3 && std::memcmp (text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;

        // The same parser the preset library reads with, which refuses documents with a DTD.
        const auto xml = SafeXml::parse (text + skip, bytes.getSize() - skip);

        if (xml == nullptr)
            return juce::Result::fail (pathOf (file) + ": not a preset file (not well-formed XML)");

        // The plug-in would apply any XML; a renderer fed the wrong file should say so instead.
        if (! xml->hasTagName ("PARAMETERS"))
            return juce::Result::fail (pathOf (file) + ": not a Corvane preset file (root element <" + xml->getTagName()
                                       + ">)");

        // Reached only after the root tag check passed, so a rejected file changes nothing in the
        // processor.
        processor.applyState (juce::ValueTree::fromXml (*xml), false);
        // The file's base name becomes the current preset name: "Loud.xml" becomes "Loud".
        processor.setCurrentPreset (file.getFileNameWithoutExtension(), true, false);
    }

    if (! options.stateFile.empty())
    {
        const auto file = resolvePath (options.stateFile);
        juce::MemoryBlock blob;

        // The state file is capped only at what fits in the int length that setStateInformation
        // takes.
        if (const auto loaded = loadSettingsFile (file, "state", std::numeric_limits<int>::max(), blob);
            loaded.failed())
            return loaded;

        // setStateInformation ignores a blob it cannot read, as a host expects; here that is an error.
        // A blob it accepts always sets the preset name, so a name no blob carries tells the two apart.
        const juce::String notRestored ("\x01corvane-render: state not restored");
        // Set immediately before the call, so a name left by a preset file loaded just above
        // cannot be mistaken for a successful restore.
        processor.setCurrentPreset (notRestored, false, false);
        processor.setStateInformation (blob.getData(), (int) blob.getSize());

        if (processor.getCurrentPresetName() == notRestored)
            return juce::Result::fail (pathOf (file) + ": not a Corvane state blob");
    }

    // Overrides come after any state and stop at the first failure; overrides already applied stay
    // applied.
    for (const auto& override : options.overrides)
    {
        if (const auto result = applyOverride (processor, override); result.failed())
            return argumentError (result.getErrorMessage());
    }

    return juce::Result::ok();
}

//==============================================================================
Renderer::Renderer (const RenderOptions& o, const juce::MemoryBlock& stateBlob)
    : options (o)
    , state (stateBlob)
{
}

// Precedence is --format, then the output's extension, then the input's format. Example: "in.aiff"
// to "out.flac" gives FLAC, while "in.aiff" to "out.bin" gives AIFF.
OutputFormat chooseOutputFormat (const RenderOptions& options, const juce::File& output, OutputFormat inputFormat)
{
    if (options.format != OutputFormat::sameAsInput)
        return options.format;

    const auto fromName = formatFromFileName (output.getFileName().toStdString());
    return fromName != OutputFormat::sameAsInput ? fromName : inputFormat;
}

// Everything that can be checked without processing is checked first: the inputs open, the rates
// match, the format and depth are known, and the output may be written. Only then are the
// processor and the writer created.
juce::String Renderer::render (const RenderJob& job, std::atomic<std::int64_t>& samplesDone, FileReport& report,
                               juce::StringArray& warnings) const
{
    std::unique_ptr<InputAudio> input;

    if (const auto opened = InputAudio::open (job.input, "input", input); opened.failed())
        return opened.getErrorMessage();

    std::unique_ptr<InputAudio> sidechain;
    const auto sidechainFile = resolvePath (options.sidechainFile);

    if (! options.sidechainFile.empty())
    {
        if (const auto opened = InputAudio::open (sidechainFile, "sidechain", sidechain); opened.failed())
            return opened.getErrorMessage();

        // The rates must be exactly equal because nothing resamples the sidechain; 48000 Hz
        // against 44100 Hz is refused.
        if (sidechain->sampleRate != input->sampleRate)
            return pathOf (sidechainFile) + ": sidechain sample rate " + juce::String (sidechain->sampleRate, 0)
                   + " Hz differs from the input's " + juce::String (input->sampleRate, 0) + " Hz ("
                   + job.input.getFileName() + ")";
    }

    const auto outputFormat = chooseOutputFormat (options, job.output, input->format);

    // This happens only when neither --format, the output extension nor the input named a format.
    if (outputFormat == OutputFormat::sameAsInput)
        return pathOf (job.output) + ": cannot tell the output format; use --format";

    // An explicit depth the format cannot hold is an error; only an unset depth is chosen to suit
    // the format.
    if (options.bits != BitDepth::sameAsInput && ! isSupported (outputFormat, options.bits))
        return pathOf (job.output) + ": " + getFormatName (outputFormat) + " cannot be written at "
               + juce::String (bitsOf (options.bits)) + " bits";

    const auto depth = chooseBitDepth (outputFormat, input->format, input->bitsPerSample, input->isFloat, options.bits);

    // force is passed as replaceExisting, and the check below runs before any processing starts.
    PendingAudioFile output (job.output, options.force);

    if (const auto checked = output.check(); checked.failed())
        return checked.getErrorMessage();

    //==============================================================================
    // The processor, set up the way a host sets up an insert.
    const int mainChannels = input->numChannels;
    const int sideChannels = sidechain != nullptr ? sidechain->numChannels : 0;
    const double sampleRate = input->sampleRate;
    const int blockSize = options.blockSize;

    auto processor = std::make_unique<CorvaneAudioProcessor>();

    juce::AudioProcessor::BusesLayout layout;
    // The output bus mirrors the main input. Without a sidechain, the second input bus is present
    // but disabled, so the layout keeps two input buses either way.
    const auto mainSet = juce::AudioChannelSet::canonicalChannelSet (mainChannels);
    layout.inputBuses.add (mainSet);
    layout.inputBuses.add (sideChannels > 0 ? juce::AudioChannelSet::canonicalChannelSet (sideChannels)
                                            : juce::AudioChannelSet::disabled());
    layout.outputBuses.add (mainSet);

    if (! processor->setBusesLayout (layout))
        return pathOf (job.input) + ": the processor refused a layout of " + juce::String (mainChannels) + " main and "
               + juce::String (sideChannels) + " sidechain channels";

    // The same stored blob is restored into every new processor, so each render starts from the
    // same settings and no processor state carries over between files.
    processor->setStateInformation (state.getData(), (int) state.getSize());
    processor->setNonRealtime (true);
    processor->setSpectrumAnalysisEnabled (false); // nothing shows the spectra here
    // Both calls get the same rate and block size, and processBlock below is never handed more
    // than blockSize samples.
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    // Opened only after the processor accepted the layout and was prepared, so none of those
    // failures leaves an open writer behind.
    if (const auto opened = output.open (outputFormat, sampleRate, mainChannels, depth); opened.failed())
        return opened.getErrorMessage();

    //==============================================================================
    report.input = nativePath (job.input);
    report.output = nativePath (job.output);
    report.sampleRate = sampleRate;
    report.channels = mainChannels;
    report.lengthInSamples = 0;
    report.blockSize = blockSize;
    report.integerOutput = depth != BitDepth::float32;
    report.clippedSamples = 0;
    report.bands.clear();

    // Bands are collected only when a report is asked for; with an empty list, the metering inside
    // the loop does nothing. Slot 0 is reported as band 1.
    if (options.report)
        for (int slot = 0; slot < numBands; ++slot)
            if (processor->isBandActive (slot))
                report.bands.emplace_back (slot + 1, (double) processor->getRawBandValue (slot, frequencyField));

    // The meters hold the last control chunk of a call. With a block size that is a multiple of the
    // 8-sample chunk, handing the block over in 8-sample pieces processes exactly the same chunks, so
    // the meters can be read once per chunk without changing a sample of the output.
    constexpr int chunk = 8;
    // Example: a block size of 512 is processed as 64 pieces of 8 with a meter read after each
    // piece. A block size of 500 is not a multiple of 8, so each block is one piece and is metered
    // once.
    report.metersPerChunk = options.report && blockSize % chunk == 0;
    const int piece = report.metersPerChunk ? chunk : blockSize;

    // The buffer is wide enough for both input buses and the main output, because processBlock
    // works on it in place.
    const int bufferChannels =
        juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (bufferChannels, blockSize);
    juce::MidiBuffer midi;
    // The index of sidechain channel 0 within that buffer; sidechain samples are read straight
    // into those channels.
    const int sideStart = processor->getChannelIndexInProcessBlockBuffer (true, 1, 0);
    // Without a sidechain, it counts as ended from the start, so no sidechain read is ever
    // attempted.
    bool sidechainEnded = sidechain == nullptr;

    for (;;)
    {
        if (isInterrupted())
            return pathOf (job.input) + ": interrupted";

        // Clearing on every block leaves zeros in the sidechain channels once the sidechain has
        // ended.
        buffer.clear();
        // n is the number of samples read per channel: negative on a read error, 0 at the end, and
        // at most blockSize.
        const int n = input->read (buffer.getArrayOfWritePointers(), mainChannels, blockSize);

        if (n < 0)
            return input->getError();

        if (n == 0)
            break;

        // A shorter sidechain leaves silence after its end.
        if (! sidechainEnded)
        {
            // Only n samples are requested, so the sidechain never runs ahead of the main input,
            // even on its final block.
            const int got = sidechain->read (buffer.getArrayOfWritePointers() + sideStart, sideChannels, n);

            if (got < 0)
                return sidechain->getError();

            // A short read marks the end; later blocks skip the sidechain and keep the cleared
            // zeros.
            sidechainEnded = got < n;
        }

        // The input level is measured before processing, because processBlock overwrites buffer in
        // place.
        if (options.report)
            report.inputLevel.add (buffer.getArrayOfReadPointers(), mainChannels, n);

        for (int offset = 0; offset < n; offset += piece)
        {
            const int length = juce::jmin (piece, n - offset);
            // view reuses buffer's channel pointers starting at offset, so processing a piece
            // changes buffer itself without a copy.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), bufferChannels, offset, length);
            processor->processBlock (view, midi);

            // Meters are read after each piece, so every reading stands for exactly the length
            // samples it covered; band number minus one is the slot again.
            for (auto& band : report.bands)
                band.add (processor->getGainReductionDb (band.getBandNumber() - 1), length);
        }

        if (options.report)
            report.outputLevel.add (buffer.getArrayOfReadPointers(), mainChannels, n);

        // An integer file cannot hold full scale or more: those samples are clipped by the writer.
        if (report.integerOutput)
            for (int c = 0; c < mainChannels; ++c)
                report.clippedSamples += countAtOrBeyondFullScale (buffer.getReadPointer (c), n);

        if (! output.write (buffer.getArrayOfReadPointers(), mainChannels, n))
            return pathOf (job.output) + ": output write failed (disk full?)";

        report.lengthInSamples += n;
        // samplesDone is atomic, so progress can be read while the render runs; it counts
        // main-input samples only.
        samplesDone += n;
    }

    // The loop ends only when the input returned 0 samples, so every sample has been processed and
    // written before release and commit.
    processor->releaseResources();

    if (const auto committed = output.commit(); committed.failed())
        return committed.getErrorMessage();

    // A shortfall in the input is reported as a warning and does not fail the render.
    if (const auto warning = input->getShortfallWarning(); warning.isNotEmpty())
        warnings.add (warning);

    // A sidechain longer than the input is not read to its end; only one that ended early can be short.
    if (sidechain != nullptr && sidechainEnded)
        if (const auto warning = sidechain->getShortfallWarning(); warning.isNotEmpty())
            warnings.add (warning);

    return {};
}

//==============================================================================
juce::String writeDemoSignal (const juce::File& file, double seconds, bool force)
{
    // The target is checked before the format is chosen or any sample is synthesised.
    PendingAudioFile output (file, force);

    if (const auto checked = output.check(); checked.failed())
        return checked.getErrorMessage();

    // A missing or unknown extension falls back to WAV.
    auto format = formatFromFileName (file.getFileName().toStdString());

    if (format == OutputFormat::sameAsInput)
        format = OutputFormat::wav;

    constexpr double sampleRate = 44100.0;

    // The demo is always stereo, 44.1 kHz and 24-bit integer, whatever the options say.
    if (const auto opened = output.open (format, sampleRate, 2, BitDepth::int24); opened.failed())
        return opened.getErrorMessage();

    // A sung line: a sawtooth-like voice gliding between notes with vibrato, its harmonics shaped by
    // two formants and a presence peak near 3 kHz, syllable envelopes, and a hissy "s" now and then.
    const auto total = (std::int64_t) std::llround (seconds * sampleRate);
    const double notes[] = { 196.0, 220.0, 246.9, 220.0, 174.6, 196.0, 261.6, 246.9 };
    constexpr int blockSize = 1024;
    juce::AudioBuffer<float> buffer (2, blockSize);
    // A fixed seed, so every run writes the same noise and therefore the same file.
    juce::Random random (20240601);
    // phase is measured in cycles and carried across blocks, so the waveform does not jump at
    // block edges.
    double phase = 0.0;
    double hissState = 0.0;

    for (std::int64_t start = 0; start < total; start += blockSize)
    {
        const int n = (int) juce::jmin<std::int64_t> (blockSize, total - start);

        for (int i = 0; i < n; ++i)
        {
            const double t = (double) (start + i) / sampleRate;
            // syllable runs from 0 to 1 within each half second, and note moves on once per half
            // second through the eight pitches, so the line repeats every 4 seconds.
            const double syllable = std::fmod (t, 0.5) / 0.5;
            const int note = (int) (t / 0.5) % (int) std::size (notes);
            // The vibrato moves the pitch up to 1.2 percent either way, 5.5 times a second.
            const double f0 = notes[note] * (1.0 + 0.012 * std::sin (juce::MathConstants<double>::twoPi * 5.5 * t));
            // Accumulating the phase, rather than computing f0 * t, keeps the waveform continuous
            // while f0 keeps changing.
            phase = std::fmod (phase + f0 / sampleRate, 1.0);

            double voice = 0.0;

            // Harmonics stop below 9 kHz: at 196 Hz that is 45 of them, since 46 * 196 = 9016.
            for (int k = 1; k * f0 < 9000.0; ++k)
            {
                const double f = k * f0;
                // Three Gaussian bumps plus a floor of 0.05, so no harmonic falls entirely silent
                // between the peaks.
                const double formants = std::exp (-std::pow ((f - 700.0) / 300.0, 2.0))
                                        + 0.6 * std::exp (-std::pow ((f - 1200.0) / 400.0, 2.0))
                                        + 0.9 * std::exp (-std::pow ((f - 3000.0) / 700.0, 2.0)) + 0.05;
                // The 1/k falloff gives the sawtooth-like slope, and the formant weights reshape
                // it.
                voice += formants / k * std::sin (juce::MathConstants<double>::twoPi * k * phase);
            }

            // The envelope reaches zero at syllable 1/1.15, about 0.87, and the clamp holds it
            // there, leaving a gap of about 65 ms before the next syllable.
            const double envelope =
                std::sin (juce::MathConstants<double>::pi * juce::jlimit (0.0, 1.0, syllable * 1.15));
            const double white = random.nextDouble() * 2.0 - 1.0;
            const double hiss = white - hissState; // a first difference tilts the noise up towards the top octave
            hissState = white;
            // The hiss is loud only in the last 0.18 s of every 2 seconds; the rest of the time it
            // is a faint floor.
            const bool sibilant = std::fmod (t, 2.0) > 1.82;
            // Squaring the envelope softens the start and end of each syllable.
            const double sample = 0.35 * voice * envelope * envelope + (sibilant ? 0.12 * hiss : 0.002 * hiss);

            buffer.setSample (0, i, (float) sample);
            // The right channel is slightly quieter and gets a little white noise of its own, so
            // the two channels are never identical.
            buffer.setSample (1, i, (float) (sample * 0.92 + 0.004 * white));
        }

        // Checked once per block, after the block is synthesised and before it is written.
        if (isInterrupted())
            return pathOf (file) + ": interrupted";

        if (! output.write (buffer.getArrayOfReadPointers(), 2, n))
            return pathOf (file) + ": output write failed (disk full?)";
    }

    // Reached only after every block was written; a failed commit returns its message.
    if (const auto committed = output.commit(); committed.failed())
        return committed.getErrorMessage();

    return {};
}
} // namespace corvane::render
