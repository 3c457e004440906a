#include "AudioHeader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace corvane::render
{
namespace
{
struct Bytes
{
    const ReadAt& read;
    std::int64_t fileSize;

    bool get (std::int64_t offset, void* destination, std::size_t size) const
    {
        return offset >= 0 && offset + (std::int64_t) size <= fileSize && read (offset, destination, size) == size;
    }

    bool tag (std::int64_t offset, const char* expected) const
    {
        char text[4];
        return get (offset, text, 4) && std::memcmp (text, expected, 4) == 0;
    }

    std::uint64_t little (std::int64_t offset, int size) const
    {
        unsigned char b[8]{};
        get (offset, b, (std::size_t) size);
        std::uint64_t value = 0;

        for (int i = size; --i >= 0;)
            value = (value << 8) | b[i];

        return value;
    }

    std::uint64_t big (std::int64_t offset, int size) const
    {
        unsigned char b[8]{};
        get (offset, b, (std::size_t) size);
        std::uint64_t value = 0;

        for (int i = 0; i < size; ++i)
            value = (value << 8) | b[i];

        return value;
    }
};

std::string wavEncodingProblem (unsigned tag, unsigned bits)
{
    switch (tag)
    {
        case 1:
            return bits == 8 || bits == 16 || bits == 24 || bits == 32 ? "" : std::to_string (bits) + "-bit integer";
        case 3:
            return bits == 32 ? "" : std::to_string (bits) + "-bit float";
        case 2:
            return "ADPCM";
        case 6:
            return "A-law";
        case 7:
            return "\xc2\xb5-law";
        case 0x11:
            return "IMA ADPCM";
        case 0x50:
        case 0x55:
            return "MPEG";
        default:
            break;
    }

    char text[32];
    std::snprintf (text, sizeof (text), "format tag 0x%04X", tag);
    return text;
}

void finishFrames (AudioHeader& header, std::int64_t dataSize, std::int64_t fileSize)
{
    if (header.dataOffset < 0 || header.bytesPerFrame <= 0)
        return;

    header.availableFrames = std::max<std::int64_t> (0, fileSize - header.dataOffset) / header.bytesPerFrame;

    if (! header.sizeUnknown && dataSize >= 0)
        header.claimedFrames = header.claimedFrames >= 0
                                   ? std::min (header.claimedFrames, dataSize / header.bytesPerFrame)
                                   : dataSize / header.bytesPerFrame;
}

/** True for an AIFF marker or comment chunk that counts more entries than its bytes can hold (each
    takes at least 8): the decoder reads as many as the count says, past the chunk, making map entries
    for each, so a 55-byte file kept it busy for seconds.
*/
bool countsMoreEntriesThanItHolds (const Bytes& bytes, std::int64_t position, std::int64_t size)
{
    if (! (bytes.tag (position, "MARK") || bytes.tag (position, "COMT")))
        return false;

    const auto count = size >= 2 ? (std::int64_t) bytes.big (position + 8, 2) : 0;
    return 2 + 8 * count > size;
}

/** The first chunk besides the audio whose size runs past the end of the file: decoders allocate
    what a metadata chunk claims before reading it, so a few bytes could ask for gigabytes. The walk
    steps from chunk to chunk as JUCE's readers do, an RF64 file's audio taking the length from the
    'ds64' chunk that opens it when that is set, and stops at a sample data chunk that runs past the
    end (a cut file, reported on its own; the readers' seek ends there too). An AIFF table chunk
    that counts more entries than it holds is reported the same way.
*/
std::string findOversizedChunk (const Bytes& bytes, bool bigEndian, const char* dataTag, std::int64_t rf64DataLength)
{
    const auto printableTag = [&bytes] (std::int64_t position)
    {
        char tag[5]{};
        bytes.get (position, tag, 4);

        for (auto& c : tag)
            if (c != 0 && (c < 0x20 || c > 0x7e))
                c = '?';

        return std::string (tag);
    };

    for (std::int64_t position = 12; position + 8 <= bytes.fileSize;)
    {
        const bool isData = bytes.tag (position, dataTag);
        auto size = (std::int64_t) (bigEndian ? bytes.big (position + 4, 4) : bytes.little (position + 4, 4));
        const auto body = position + 8;

        if (isData && rf64DataLength > 0)
            size = rf64DataLength;

        if (size > bytes.fileSize - body)
            return isData ? std::string() : printableTag (position);

        if (bigEndian && countsMoreEntriesThanItHolds (bytes, position, size))
            return printableTag (position);

        position = body + size + (size & 1);
    }

    return {};
}

/** The audio length an RF64 file's readers take: from a 'ds64' chunk right after the file header,
    the only place JUCE's reader looks; 0 when there is none.
*/
std::int64_t rf64DataLength (const Bytes& bytes)
{
    const std::int64_t body = 20;

    if (! bytes.tag (12, "ds64") || bytes.little (16, 4) < 28)
        return 0;

    return (std::int64_t) bytes.little (body + 8, 8);
}

AudioHeader inspectWav (const Bytes& bytes, bool rf64)
{
    AudioHeader header;
    header.container = Container::wav;
    bool formatSeen = false;
    std::int64_t dataSize = -1;
    std::int64_t ds64DataSize = -1;

    // The RIFF size is not trusted: writers that cannot seek back leave it wrong, as they do the data size.
    for (std::int64_t position = 12; position + 8 <= bytes.fileSize;)
    {
        const auto size = (std::int64_t) bytes.little (position + 4, 4);
        const auto body = position + 8;

        if (bytes.tag (position, "ds64") && size >= 16)
        {
            ds64DataSize = (std::int64_t) bytes.little (body + 8, 8);
        }
        else if (bytes.tag (position, "fmt ") && size >= 16)
        {
            formatSeen = true;
            auto tag = (unsigned) bytes.little (body, 2);
            const auto channels = (unsigned) bytes.little (body + 2, 2);
            const auto bits = (unsigned) bytes.little (body + 14, 2);

            // WAVE_FORMAT_EXTENSIBLE: the sub-format GUID starts with the plain format tag.
            if (tag == 0xfffe && size >= 40)
                tag = (unsigned) bytes.little (body + 24, 2);

            header.encoding = wavEncodingProblem (tag, bits);
            header.bytesPerFrame = (std::int64_t) channels * bits / 8;
        }
        else if (bytes.tag (position, "data"))
        {
            header.dataBeforeFormat = ! formatSeen;
            header.dataOffset = body;

            if (rf64 && size == 0xffffffff)
                dataSize = ds64DataSize;
            else if (size == 0xffffffff)
                header.sizeUnknown = true;
            else
                dataSize = size;

            if (formatSeen || header.sizeUnknown)
                break;
        }

        if (formatSeen && header.dataOffset >= 0)
            break;

        position = body + size + (size & 1);
    }

    finishFrames (header, dataSize, bytes.fileSize);
    header.oversizedChunk = findOversizedChunk (bytes, false, "data", rf64 ? rf64DataLength (bytes) : 0);
    return header;
}

AudioHeader inspectAiff (const Bytes& bytes)
{
    AudioHeader header;
    header.container = Container::aiff;
    std::int64_t dataSize = -1;

    for (std::int64_t position = 12; position + 8 <= bytes.fileSize;)
    {
        const auto size = (std::int64_t) bytes.big (position + 4, 4);
        const auto body = position + 8;

        if (bytes.tag (position, "COMM") && size >= 18)
        {
            const auto channels = (std::int64_t) bytes.big (body, 2);
            header.claimedFrames = (std::int64_t) bytes.big (body + 2, 4);
            const auto bits = (unsigned) bytes.big (body + 6, 2);
            header.bytesPerFrame = channels * ((bits + 7) / 8);

            if (size > 18)
            {
                char type[5]{};
                bytes.get (body + 18, type, 4);
                const std::string compression (type);

                if (compression == "fl64" || compression == "FL64")
                    header.encoding = "64-bit float";
                else if (compression == "ulaw" || compression == "ULAW")
                    header.encoding = "\xc2\xb5-law";
                else if (compression == "alaw" || compression == "ALAW")
                    header.encoding = "A-law";
                else if (compression == "ima4")
                    header.encoding = "IMA ADPCM";
                else if (compression != "NONE" && compression != "twos" && compression != "sowt"
                         && compression != "fl32" && compression != "FL32")
                    header.encoding = "compression '" + compression + "'";
            }
        }
        else if (bytes.tag (position, "SSND") && size >= 8)
        {
            header.dataOffset = body + 8 + (std::int64_t) bytes.big (body, 4);
            dataSize = size - 8;
        }

        position = body + size + (size & 1);
    }

    finishFrames (header, dataSize, bytes.fileSize);
    header.oversizedChunk = findOversizedChunk (bytes, true, "SSND", 0);
    return header;
}

AudioHeader inspectFlac (const Bytes& bytes, std::int64_t start)
{
    AudioHeader header;
    header.container = Container::flac;

    // The first metadata block is the stream info; 36 bits of total samples end it, 0 for unknown.
    const auto packed = bytes.big (start + 8 + 10, 8);
    const auto total = (std::int64_t) (packed & 0xfffffffffULL);
    header.claimedFrames = total > 0 ? total : -1;
    return header;
}
} // namespace

AudioHeader inspectAudioHeader (const ReadAt& read, std::int64_t fileSize)
{
    const Bytes bytes{ read, fileSize };

    if ((bytes.tag (0, "RIFF") || bytes.tag (0, "RF64")) && bytes.tag (8, "WAVE"))
        return inspectWav (bytes, bytes.tag (0, "RF64"));

    if (bytes.tag (0, "FORM") && (bytes.tag (8, "AIFF") || bytes.tag (8, "AIFC")))
        return inspectAiff (bytes);

    if (bytes.tag (0, "fLaC"))
        return inspectFlac (bytes, 0);

    // An ID3v2 tag before a FLAC stream, as some taggers write: its size is four 7-bit bytes.
    if (unsigned char id3[10]{}; bytes.get (0, id3, sizeof (id3)) && std::memcmp (id3, "ID3", 3) == 0)
    {
        const auto size =
            ((std::int64_t) (id3[6] & 0x7f) << 21) | ((id3[7] & 0x7f) << 14) | ((id3[8] & 0x7f) << 7) | (id3[9] & 0x7f);
        const auto start = 10 + size + ((id3[5] & 0x10) != 0 ? 10 : 0);

        if (bytes.tag (start, "fLaC"))
            return inspectFlac (bytes, start);
    }

    return {};
}
} // namespace corvane::render
