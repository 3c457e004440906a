#include "InputAudio.h"

#include "NativePath.h"

#include <FLAC/stream_decoder.h>

#include <cmath>

namespace corvane::render
{
namespace
{
juce::String pathOf (const juce::File& file)
{
    return file.getFullPathName();
}

/** WAV and AIFF through JUCE's readers, stopped where the file's data really ends. */
class PcmInput : public InputAudio
{
public:
    PcmInput (std::unique_ptr<juce::AudioFormatReader> source, std::int64_t framesInFile)
        : reader (std::move (source))
        , available (framesInFile)
    {
        sampleRate = reader->sampleRate;
        numChannels = (int) reader->numChannels;
        bitsPerSample = (int) reader->bitsPerSample;
        isFloat = reader->usesFloatingPointData;
    }

    std::int64_t getDecoderLength() const { return reader->lengthInSamples; }

    int read (float* const* destination, int channels, int numSamples) override
    {
        const auto end = juce::jmin<std::int64_t> (reader->lengthInSamples, available);
        const int n = (int) juce::jlimit<std::int64_t> (0, numSamples, end - framesRead);

        if (n > 0 && ! reader->read (destination, channels, framesRead, n))
        {
            error = pathOf (file) + ": " + role + " read failed at sample " + juce::String (framesRead);
            return -1;
        }

        framesRead += n;
        return n;
    }

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::int64_t available;
};

/** FLAC decoded frame by frame with libFLAC, so the real number of samples is known: a cut stream
    ends where its last whole frame ends, and a stream that skips frames is damaged.
*/
class FlacInput : public InputAudio
{
public:
    FlacInput()
        : decoder (FLAC__stream_decoder_new())
    {
    }

    ~FlacInput() override
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

    bool start (const juce::File& source)
    {
        if (decoder == nullptr
            || FLAC__stream_decoder_init_file (decoder, nativePath (source).c_str(), writeCallback, metadataCallback,
                                               errorCallback, this)
                   != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return false;

        return FLAC__stream_decoder_process_until_end_of_metadata (decoder) && sampleRate > 0.0 && numChannels > 0;
    }

    int read (float* const* destination, int channels, int numSamples) override
    {
        int done = 0;

        while (done < numSamples)
        {
            if (pendingStart < pendingLength)
            {
                const int n = juce::jmin (numSamples - done, pendingLength - pendingStart);

                for (int c = 0; c < juce::jmin (channels, numChannels); ++c)
                    std::copy_n (pending[(size_t) c].data() + pendingStart, n, destination[c] + done);

                pendingStart += n;
                done += n;
                continue;
            }

            if (ended)
                break;

            pendingStart = pendingLength = 0;

            if (! FLAC__stream_decoder_process_single (decoder)
                || FLAC__stream_decoder_get_state (decoder) == FLAC__STREAM_DECODER_END_OF_STREAM)
                ended = pendingLength == 0;

            if (error.isNotEmpty())
                return -1;
        }

        framesRead += done;
        return done;
    }

private:
    static FLAC__StreamDecoderWriteStatus writeCallback (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                         const FLAC__int32* const buffer[], void* client)
    {
        auto& self = *static_cast<FlacInput*> (client);
        const auto& h = frame->header;
        const auto first = h.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
                               ? (std::int64_t) h.number.sample_number
                               : (std::int64_t) h.number.frame_number * h.blocksize;

        // libFLAC hands over a frame that failed its checksum as silence, after reporting it; a
        // report followed by more audio is damage in the middle, not a cut end.
        if (self.decodeError.isNotEmpty())
        {
            self.error = pathOf (self.file) + ": " + self.role + " is damaged (FLAC " + self.decodeError + " at sample "
                         + juce::String (self.decoded) + ")";
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        // A gap means frames were lost in the middle; filling it would invent audio.
        if (first != self.decoded)
        {
            self.error = pathOf (self.file) + ": " + self.role + " is damaged (FLAC frames missing at sample "
                         + juce::String (self.decoded) + ")";
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        const int n = (int) h.blocksize;
        const int shift = 32 - (int) h.bits_per_sample;

        for (int c = 0; c < self.numChannels; ++c)
        {
            auto& channel = self.pending[(size_t) c];

            if ((int) channel.size() < n)
                channel.resize ((size_t) n);

            // As JUCE's reader scales: to 32 bits, then by 1 / 0x7fffffff.
            const auto* source = buffer[juce::jmin (c, (int) h.channels - 1)];

            for (int i = 0; i < n; ++i)
                channel[(size_t) i] =
                    (float) (std::int32_t) ((std::uint32_t) source[i] << shift) * (1.0f / (float) 0x7fffffff);
        }

        self.pendingLength = n;
        self.decoded += n;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadataCallback (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
    {
        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;

        auto& self = *static_cast<FlacInput*> (client);
        const auto& info = metadata->data.stream_info;
        self.sampleRate = info.sample_rate;
        self.numChannels = (int) info.channels;
        self.bitsPerSample = (int) info.bits_per_sample;
        self.claimedLength = info.total_samples > 0 ? (std::int64_t) info.total_samples : -1;
        self.pending.assign ((size_t) self.numChannels, {});
    }

    static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client)
    {
        // Judged when the next frame arrives: at a cut end none does, and the shortfall is only warned about.
        auto& self = *static_cast<FlacInput*> (client);

        if (self.decodeError.isEmpty())
            self.decodeError = status == FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH
                                   ? "frame checksum mismatch"
                                   : "stream out of sync";
    }

    FLAC__StreamDecoder* decoder;
    std::vector<std::vector<float>> pending;
    int pendingStart = 0;
    int pendingLength = 0;
    std::int64_t decoded = 0;
    bool ended = false;
    juce::String decodeError;
};

juce::Result fail (const juce::File& file, const juce::String& text)
{
    return juce::Result::fail (pathOf (file) + ": " + text);
}

AudioHeader inspect (const juce::File& file)
{
    NativeFileInputStream stream (file);

    if (! stream.openedOk())
        return {};

    return inspectAudioHeader (
        [&stream] (std::int64_t offset, void* destination, std::size_t size) -> std::size_t
        {
            if (! stream.setPosition (offset))
                return 0;

            return (std::size_t) juce::jmax (0, stream.read (destination, (int) size));
        },
        stream.getTotalLength());
}

const char* containerName (Container container)
{
    switch (container)
    {
        case Container::wav:
            return "WAV";
        case Container::aiff:
            return "AIFF";
        case Container::flac:
            return "FLAC";
        case Container::unknown:
            break;
    }
    return "audio";
}
} // namespace

juce::String InputAudio::getShortfallWarning() const
{
    if (claimedLength < 0 || framesRead >= claimedLength || sampleRate <= 0.0)
        return {};

    const auto missing = claimedLength - framesRead;
    return pathOf (file) + ": " + role + " is shorter than its header says: " + juce::String (missing) + " of "
           + juce::String (claimedLength) + " frames (" + juce::String ((double) missing / sampleRate, 3)
           + " s) missing; rendered the " + juce::String (framesRead) + " it holds";
}

juce::Result InputAudio::open (const juce::File& file, const juce::String& role, std::unique_ptr<InputAudio>& result)
{
    struct stat info = {};

    if (! getFileInfo (file, info))
        return fail (file, role + " file not found");

    if (S_ISDIR (info.st_mode))
        return fail (file, role + " is a folder, not an audio file");

    {
        NativeFileInputStream probe (file);

        if (! probe.openedOk())
            return fail (file, role + " file cannot be read (" + probe.getError() + ")");
    }

    const auto header = inspect (file);

    if (header.container == Container::unknown)
        return fail (file, role + " is not a supported audio file (WAV, AIFF or FLAC)");

    if (! header.encoding.empty())
        return fail (file, role + " is a " + containerName (header.container) + " file in "
                               + juce::String::fromUTF8 (header.encoding.c_str())
                               + " encoding, which is not supported (only integer PCM and 32-bit float)");

    if (! header.oversizedChunk.empty())
        return fail (file, role + " is a damaged " + containerName (header.container) + " file: its '"
                               + juce::String (header.oversizedChunk) + "' chunk claims more than the file holds");

    if (header.dataBeforeFormat)
        return fail (
            file,
            role + " is a WAV file whose 'data' chunk comes before its 'fmt ' chunk; rewrite it with the format first");

    std::unique_ptr<InputAudio> input;

    if (header.container == Container::flac)
    {
        auto flac = std::make_unique<FlacInput>();

        if (! flac->start (file))
            return fail (file, role + " is a damaged or unsupported FLAC file");

        flac->format = OutputFormat::flac;
        input = std::move (flac);
    }
    else
    {
        // Only the decoder of the format the header was checked as: a file its own decoder refuses
        // (an RF64 file without its 'ds64' chunk, say) must not go on to another that finds
        // something else in it to read (a FLAC stream inside), past every check above.
        std::unique_ptr<juce::AudioFormat> format;

        if (header.container == Container::wav)
            format = std::make_unique<juce::WavAudioFormat>();
        else
            format = std::make_unique<juce::AiffAudioFormat>();

        // The reader owns the stream; the format deletes it when it cannot read it.
        std::unique_ptr<juce::AudioFormatReader> reader (
            format->createReaderFor (std::make_unique<NativeFileInputStream> (file).release(), true));

        if (reader == nullptr || header.dataOffset < 0)
            return fail (file, role + " is not a supported audio file (WAV, AIFF or FLAC)");

        // The decoders take the last format chunk of a file, wherever it is: what they ended up with
        // must be a sample size they decode (JUCE's AIFF reader divides by a frame size of 0).
        if (reader->bitsPerSample != 8 && reader->bitsPerSample != 16 && reader->bitsPerSample != 24
            && reader->bitsPerSample != 32)
            return fail (file, role + " has an unusable header");

        auto pcm = std::make_unique<PcmInput> (std::move (reader), header.availableFrames);
        pcm->format = header.container == Container::wav ? OutputFormat::wav : OutputFormat::aiff;

        // A data size of 0xFFFFFFFF is no claim at all: the audio runs to the end of the file.
        pcm->claimedLength = header.sizeUnknown ? header.availableFrames : pcm->getDecoderLength();
        input = std::move (pcm);
    }

    input->file = file;
    input->role = role;

    if (input->numChannels < 1 || input->numChannels > 2)
        return fail (file, role + " has " + juce::String (input->numChannels)
                               + " channels; only mono and stereo are supported");

    if (! (input->sampleRate > 1.0) || ! std::isfinite (input->sampleRate))
        return fail (file, role + " has an unusable header");

    result = std::move (input);
    return juce::Result::ok();
}
} // namespace corvane::render
