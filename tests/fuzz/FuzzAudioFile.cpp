// Input audio files as corvane-render reads them: any bytes named as a WAV, AIFF or FLAC file are
// either refused with a message or read to their real end, never past what the file holds.

#include "FuzzSupport.h"
#include "InputAudio.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::initialiseJuceOnce();
    using corvane::render::InputAudio;

    const auto file = fuzz::scratchFolder().getChildFile ("input.wav");

    if (! file.replaceWithData (data, size))
        fuzz::fail ("could not write the input file");

    std::unique_ptr<InputAudio> input;

    if (InputAudio::open (file, "input", input).failed())
        return 0;

    if (input == nullptr || input->numChannels < 1 || input->numChannels > 2 || ! (input->sampleRate > 0.0))
        fuzz::fail ("an input opened with no usable layout");

    constexpr int blockSize = 4096;
    std::vector<float> left (blockSize), right (blockSize);
    float* channels[] = { left.data(), right.data() };
    std::int64_t total = 0;

    for (;;)
    {
        const int got = input->read (channels, input->numChannels, blockSize);

        if (got <= 0)
            break;

        if (got > blockSize)
            fuzz::fail ("more frames than asked for");

        total += got;

        // Every frame takes at least one byte per channel in any format we read, except FLAC,
        // whose constant and verbatim subframes compress; bound that by its largest block.
        if (input->format != corvane::render::OutputFormat::flac && total * input->numChannels > (std::int64_t) size)
            fuzz::fail ("more audio than the file holds");

        if (total > (std::int64_t) size * 65536)
            fuzz::fail ("audio out of nothing");
    }

    return 0;
}
