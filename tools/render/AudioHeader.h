#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace corvane::render
{
enum class Container
{
    unknown,
    wav,
    aiff,
    flac
};

/** What an audio file's header says and what the file really holds, read before any decoder sees
    it: decoders pad a short file with silence up to the length its header claims.
*/
struct AudioHeader
{
    Container container = Container::unknown;
    std::string encoding; // set when the container is known but its encoding cannot be read, e.g. "64-bit float"
    bool dataBeforeFormat = false; // a WAV whose "data" chunk comes before "fmt "
    bool sizeUnknown = false;      // a WAV data size of 0xFFFFFFFF: the writer never came back to fill it in
    std::string oversizedChunk;    // a chunk besides the audio that claims more bytes (or entries) than it holds
    std::int64_t dataOffset = -1;
    std::int64_t bytesPerFrame = 0;
    std::int64_t claimedFrames = -1;   // what the header says; -1 when it says nothing
    std::int64_t availableFrames = -1; // whole frames between the data's start and the file's end; -1 for FLAC
};

/** Reads up to size bytes at offset into destination and returns how many it read. */
using ReadAt = std::function<std::size_t (std::int64_t offset, void* destination, std::size_t size)>;

/** Walks a WAV (RIFF, RF64), AIFF or AIFF-C file's chunks, or a FLAC file's stream info. */
AudioHeader inspectAudioHeader (const ReadAt& read, std::int64_t fileSize);
} // namespace corvane::render
