#include "Renderer.h"

#include "CorvaneAudioProcessor.h"
#include "SafeXml.h"

#include <cmath>

namespace corvane::render
{
namespace
{
juce::String pathOf (const juce::File& file) { return file.getFullPathName(); }

OutputFormat formatOfReader (const juce::AudioFormatReader& reader)
{
    const auto name = reader.getFormatName();

    if (name.startsWithIgnoreCase ("WAV"))
        return OutputFormat::wav;

    if (name.startsWithIgnoreCase ("AIFF"))
        return OutputFormat::aiff;

    if (name.startsWithIgnoreCase ("FLAC"))
        return OutputFormat::flac;

    return OutputFormat::sameAsInput;
}

std::unique_ptr<juce::AudioFormat> makeFormat (OutputFormat format)
{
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

/** Opens an audio file for reading, with a message that says why it could not be. */
juce::Result openReader (juce::AudioFormatManager& formats,
                         const juce::File& file,
                         const juce::String& role,
                         std::unique_ptr<juce::AudioFormatReader>& reader)
{
    if (! file.exists())
        return juce::Result::fail (pathOf (file) + ": " + role + " file not found");

    if (file.isDirectory())
        return juce::Result::fail (pathOf (file) + ": " + role + " is a folder, not an audio file");

    {
        juce::FileInputStream probe (file);

        if (! probe.openedOk())
            return juce::Result::fail (pathOf (file) + ": " + role + " file cannot be read (" + probe.getStatus().getErrorMessage() + ")");
    }

    reader.reset (formats.createReaderFor (file));

    // The extension only decides which format is tried first; a WAV named .snd is still a WAV.
    if (reader == nullptr)
        reader.reset (formats.createReaderFor (std::make_unique<juce::FileInputStream> (file)));

    if (reader == nullptr)
        return juce::Result::fail (pathOf (file) + ": " + role + " is not a supported audio file (WAV, AIFF or FLAC)");

    if (reader->numChannels < 1 || reader->numChannels > 2)
        return juce::Result::fail (pathOf (file) + ": " + role + " has " + juce::String ((int) reader->numChannels)
                                   + " channels; only mono and stereo are supported");

    if (! (reader->sampleRate > 1.0) || ! std::isfinite (reader->sampleRate) || reader->lengthInSamples < 0)
        return juce::Result::fail (pathOf (file) + ": " + role + " has an unusable header");

    return juce::Result::ok();
}

/** A file written under a temporary name beside its target and moved into place by commit(); if
    commit() is never reached, the temporary file goes away with this object.
*/
class PendingAudioFile
{
public:
    PendingAudioFile (const juce::File& targetFile, bool replaceExisting)
        : target (targetFile), temporary (targetFile), replace (replaceExisting)
    {
    }

    juce::Result check() const
    {
        if (target.isDirectory())
            return juce::Result::fail (pathOf (target) + ": output is a folder");

        if (target.exists() && ! replace)
            return juce::Result::fail (pathOf (target) + ": output exists (use --force to replace it)");

        if (! target.getParentDirectory().isDirectory())
            return juce::Result::fail (pathOf (target) + ": output folder does not exist");

        return juce::Result::ok();
    }

    juce::Result open (OutputFormat outputFormat, double sampleRate, int numChannels, BitDepth depth)
    {
        auto format = makeFormat (outputFormat);

        if (format == nullptr)
            return juce::Result::fail (pathOf (target) + ": no output format");

        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

        if (! stream->openedOk())
            return juce::Result::fail (pathOf (target) + ": output cannot be written (" + stream->getStatus().getErrorMessage() + ")");

        const int quality = outputFormat == OutputFormat::flac ? 5 : 0;
        writer.reset (format->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsOf (depth), {}, quality));

        if (writer == nullptr)
            return juce::Result::fail (pathOf (target) + ": " + getFormatName (outputFormat) + " cannot be written with "
                                       + juce::String (numChannels) + " channels at " + juce::String (bitsOf (depth)) + " bits, "
                                       + juce::String (sampleRate, 0) + " Hz");

        stream.release(); // the writer owns it now
        return juce::Result::ok();
    }

    bool write (const float* const* channels, int numChannels, int numSamples)
    {
        return writer != nullptr && writer->writeFromFloatArrays (channels, numChannels, numSamples);
    }

    juce::Result commit()
    {
        if (writer == nullptr)
            return juce::Result::fail (pathOf (target) + ": output was never opened");

        writer.reset(); // finishes the header and closes the stream

        if (temporary.getFile().getSize() <= 0)
            return juce::Result::fail (pathOf (target) + ": output could not be written completely");

        // Something may have appeared under the target's name while we were rendering.
        if (target.exists() && ! replace)
            return juce::Result::fail (pathOf (target) + ": output exists (use --force to replace it)");

        if (! temporary.overwriteTargetFileWithTemporary())
            return juce::Result::fail (pathOf (target) + ": output cannot be moved into place");

        return juce::Result::ok();
    }

private:
    juce::File target;
    juce::TemporaryFile temporary;
    bool replace;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};

juce::Result applyOverride (CorvaneAudioProcessor& processor, const ParameterOverride& override)
{
    auto* parameter = processor.getParameterTree().getParameter (juce::String (override.id));

    if (parameter == nullptr)
        return juce::Result::fail ("--set " + juce::String (override.text) + ": unknown parameter identifier '"
                                   + juce::String (override.id) + "'");

    const auto& range = parameter->getNormalisableRange();
    const bool discrete = dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr
                          || dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr;

    if (discrete && override.value != std::floor (override.value))
        return juce::Result::fail ("--set " + juce::String (override.text) + ": '" + juce::String (override.id)
                                   + "' takes a whole number (a choice index or 0/1)");

    if (override.value < range.start || override.value > range.end)
        return juce::Result::fail ("--set " + juce::String (override.text) + ": out of range for '" + juce::String (override.id)
                                   + "' (" + juce::String (range.start) + " to " + juce::String (range.end) + ")");

    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) override.value));
    return juce::Result::ok();
}

} // namespace

juce::File resolvePath (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path));
}

//==============================================================================
juce::Result applySettings (CorvaneAudioProcessor& processor, const RenderOptions& options)
{
    if (! options.factoryPreset.empty())
    {
        const juce::String name (options.factoryPreset);
        const auto names = processor.getFactoryPresetNames();

        if (! names.contains (name))
            return juce::Result::fail ("--preset \"" + name + "\": unknown factory preset (known: "
                                       + (names.isEmpty() ? juce::String ("none") : names.joinIntoString (", ")) + ")");

        processor.loadFactoryPreset (name);
    }

    if (! options.presetFile.empty())
    {
        const auto file = resolvePath (options.presetFile);

        if (! file.existsAsFile())
            return juce::Result::fail (pathOf (file) + ": preset file not found");

        // The same parser the preset library reads with, which refuses documents with a DTD.
        const auto xml = SafeXml::parse (file);

        if (xml == nullptr)
            return juce::Result::fail (pathOf (file) + ": not a preset file (not well-formed XML)");

        // The plug-in would apply any XML; a renderer fed the wrong file should say so instead.
        if (! xml->hasTagName ("PARAMETERS"))
            return juce::Result::fail (pathOf (file) + ": not a Corvane preset file (root element <" + xml->getTagName() + ">)");

        processor.applyState (juce::ValueTree::fromXml (*xml), false);
        processor.setCurrentPreset (file.getFileNameWithoutExtension(), true, false);
    }

    if (! options.stateFile.empty())
    {
        const auto file = resolvePath (options.stateFile);
        juce::MemoryBlock blob;

        if (! file.existsAsFile())
            return juce::Result::fail (pathOf (file) + ": state file not found");

        if (! file.loadFileAsData (blob))
            return juce::Result::fail (pathOf (file) + ": state file cannot be read");

        // setStateInformation ignores a blob it cannot read, as a host expects; here that is an error.
        // A blob it accepts always sets the preset name, so a name no blob carries tells the two apart.
        const juce::String notRestored ("\x01corvane-render: state not restored");
        processor.setCurrentPreset (notRestored, false, false);
        processor.setStateInformation (blob.getData(), (int) blob.getSize());

        if (processor.getCurrentPresetName() == notRestored)
            return juce::Result::fail (pathOf (file) + ": not a Corvane state blob");
    }

    for (const auto& override : options.overrides)
    {
        const auto result = applyOverride (processor, override);

        if (result.failed())
            return result;
    }

    return juce::Result::ok();
}

//==============================================================================
Renderer::Renderer (const RenderOptions& o, const juce::MemoryBlock& stateBlob) : options (o), state (stateBlob) {}

juce::String Renderer::render (const RenderJob& job, std::atomic<std::int64_t>& samplesDone, FileReport& report) const
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::unique_ptr<juce::AudioFormatReader> reader;

    if (const auto opened = openReader (formats, job.input, "input", reader); opened.failed())
        return opened.getErrorMessage();

    std::unique_ptr<juce::AudioFormatReader> sidechain;
    const auto sidechainFile = resolvePath (options.sidechainFile);

    if (! options.sidechainFile.empty())
    {
        if (const auto opened = openReader (formats, sidechainFile, "sidechain", sidechain); opened.failed())
            return opened.getErrorMessage();

        if (sidechain->sampleRate != reader->sampleRate)
            return pathOf (sidechainFile) + ": sidechain sample rate " + juce::String (sidechain->sampleRate, 0) + " Hz differs from the input's "
                   + juce::String (reader->sampleRate, 0) + " Hz (" + job.input.getFileName() + ")";
    }

    const auto inputFormat = formatOfReader (*reader);
    auto outputFormat = options.format != OutputFormat::sameAsInput ? options.format
                                                                    : formatFromFileName (job.output.getFileName().toStdString());

    if (outputFormat == OutputFormat::sameAsInput)
        outputFormat = inputFormat;

    if (outputFormat == OutputFormat::sameAsInput)
        return pathOf (job.output) + ": cannot tell the output format; use --format";

    if (options.bits != BitDepth::sameAsInput && ! isSupported (outputFormat, options.bits))
        return pathOf (job.output) + ": " + getFormatName (outputFormat) + " cannot be written at " + juce::String (bitsOf (options.bits))
               + " bits";

    const auto depth = chooseBitDepth (outputFormat, inputFormat, (int) reader->bitsPerSample, reader->usesFloatingPointData, options.bits);

    PendingAudioFile output (job.output, options.force);

    if (const auto checked = output.check(); checked.failed())
        return checked.getErrorMessage();

    //==============================================================================
    // The processor, set up the way a host sets up an insert.
    const int mainChannels = (int) reader->numChannels;
    const int sideChannels = sidechain != nullptr ? (int) sidechain->numChannels : 0;
    const double sampleRate = reader->sampleRate;
    const int blockSize = options.blockSize;

    auto processor = std::make_unique<CorvaneAudioProcessor>();

    juce::AudioProcessor::BusesLayout layout;
    const auto mainSet = juce::AudioChannelSet::canonicalChannelSet (mainChannels);
    layout.inputBuses.add (mainSet);
    layout.inputBuses.add (sideChannels > 0 ? juce::AudioChannelSet::canonicalChannelSet (sideChannels) : juce::AudioChannelSet::disabled());
    layout.outputBuses.add (mainSet);

    if (! processor->setBusesLayout (layout))
        return pathOf (job.input) + ": the processor refused a layout of " + juce::String (mainChannels) + " main and "
               + juce::String (sideChannels) + " sidechain channels";

    processor->setStateInformation (state.getData(), (int) state.getSize());
    processor->setNonRealtime (true);
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    if (const auto opened = output.open (outputFormat, sampleRate, mainChannels, depth); opened.failed())
        return opened.getErrorMessage();

    //==============================================================================
    report.input = job.input.getFullPathName().toStdString();
    report.output = job.output.getFullPathName().toStdString();
    report.sampleRate = sampleRate;
    report.channels = mainChannels;
    report.lengthInSamples = reader->lengthInSamples;
    report.blockSize = blockSize;
    report.bands.clear();

    if (options.report)
        for (int slot = 0; slot < numBands; ++slot)
            if (processor->isBandActive (slot))
                report.bands.emplace_back (slot + 1, (double) processor->getRawBandValue (slot, frequencyField));

    // The meters hold the last control chunk of a call. With a block size that is a multiple of the
    // 8-sample chunk, handing the block over in 8-sample pieces processes exactly the same chunks, so
    // the meters can be read once per chunk without changing a sample of the output.
    constexpr int chunk = 8;
    report.metersPerChunk = options.report && blockSize % chunk == 0;
    const int piece = report.metersPerChunk ? chunk : blockSize;

    const int bufferChannels = juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (bufferChannels, blockSize);
    juce::MidiBuffer midi;
    const int sideStart = processor->getChannelIndexInProcessBlockBuffer (true, 1, 0);

    for (std::int64_t position = 0; position < reader->lengthInSamples; position += blockSize)
    {
        const int n = (int) juce::jmin<std::int64_t> (blockSize, reader->lengthInSamples - position);
        buffer.clear();

        if (! reader->read (buffer.getArrayOfWritePointers(), mainChannels, position, n))
            return pathOf (job.input) + ": input read failed at sample " + juce::String (position);

        // Reading past the sidechain's end gives silence.
        if (sidechain != nullptr && ! sidechain->read (buffer.getArrayOfWritePointers() + sideStart, sideChannels, position, n))
            return pathOf (sidechainFile) + ": sidechain read failed at sample " + juce::String (position);

        if (options.report)
            report.inputLevel.add (buffer.getArrayOfReadPointers(), mainChannels, n);

        for (int offset = 0; offset < n; offset += piece)
        {
            const int length = juce::jmin (piece, n - offset);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), bufferChannels, offset, length);
            processor->processBlock (view, midi);

            for (auto& band : report.bands)
                band.add (processor->getGainReductionDb (band.getBandNumber() - 1), length);
        }

        if (options.report)
            report.outputLevel.add (buffer.getArrayOfReadPointers(), mainChannels, n);

        if (! output.write (buffer.getArrayOfReadPointers(), mainChannels, n))
            return pathOf (job.output) + ": output write failed (disk full?)";

        samplesDone += n;
    }

    processor->releaseResources();

    if (const auto committed = output.commit(); committed.failed())
        return committed.getErrorMessage();

    return {};
}

//==============================================================================
juce::String writeDemoSignal (const juce::File& file, double seconds, bool force)
{
    PendingAudioFile output (file, force);

    if (const auto checked = output.check(); checked.failed())
        return checked.getErrorMessage();

    auto format = formatFromFileName (file.getFileName().toStdString());

    if (format == OutputFormat::sameAsInput)
        format = OutputFormat::wav;

    constexpr double sampleRate = 44100.0;

    if (const auto opened = output.open (format, sampleRate, 2, BitDepth::int24); opened.failed())
        return opened.getErrorMessage();

    // A sung line: a sawtooth-like voice gliding between notes with vibrato, its harmonics shaped by
    // two formants and a presence peak near 3 kHz, syllable envelopes, and a hissy "s" now and then.
    const auto total = (std::int64_t) std::llround (seconds * sampleRate);
    const double notes[] = { 196.0, 220.0, 246.9, 220.0, 174.6, 196.0, 261.6, 246.9 };
    constexpr int blockSize = 1024;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (20240601);
    double phase = 0.0;
    double hissState = 0.0;

    for (std::int64_t start = 0; start < total; start += blockSize)
    {
        const int n = (int) juce::jmin<std::int64_t> (blockSize, total - start);

        for (int i = 0; i < n; ++i)
        {
            const double t = (double) (start + i) / sampleRate;
            const double syllable = std::fmod (t, 0.5) / 0.5;
            const int note = (int) (t / 0.5) % (int) std::size (notes);
            const double f0 = notes[note] * (1.0 + 0.012 * std::sin (juce::MathConstants<double>::twoPi * 5.5 * t));
            phase = std::fmod (phase + f0 / sampleRate, 1.0);

            double voice = 0.0;

            for (int k = 1; k * f0 < 9000.0; ++k)
            {
                const double f = k * f0;
                const double formants = std::exp (-std::pow ((f - 700.0) / 300.0, 2.0)) + 0.6 * std::exp (-std::pow ((f - 1200.0) / 400.0, 2.0))
                                        + 0.9 * std::exp (-std::pow ((f - 3000.0) / 700.0, 2.0)) + 0.05;
                voice += formants / k * std::sin (juce::MathConstants<double>::twoPi * k * phase);
            }

            const double envelope = std::sin (juce::MathConstants<double>::pi * juce::jlimit (0.0, 1.0, syllable * 1.15));
            const double white = random.nextDouble() * 2.0 - 1.0;
            const double hiss = white - hissState; // a first difference tilts the noise up towards the top octave
            hissState = white;
            const bool sibilant = std::fmod (t, 2.0) > 1.82;
            const double sample = 0.35 * voice * envelope * envelope + (sibilant ? 0.12 * hiss : 0.002 * hiss);

            buffer.setSample (0, i, (float) sample);
            buffer.setSample (1, i, (float) (sample * 0.92 + 0.004 * white));
        }

        if (! output.write (buffer.getArrayOfReadPointers(), 2, n))
            return pathOf (file) + ": output write failed (disk full?)";
    }

    if (const auto committed = output.commit(); committed.failed())
        return committed.getErrorMessage();

    return {};
}
} // namespace corvane::render
