// The output file's safety net, driven through a file-call layer that fails on purpose: at every
// write call of a real audio writer (data, final flush, header rewrite), at a byte limit, at sync
// and at close. Also the header inspection that finds what a damaged input really holds.
#include "AudioHeader.h"
#include "NativePath.h"
#include "OutputFile.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>

using namespace corvane::render;
using namespace corvane::render::testing;

namespace
{
/** Passes calls to the system until told to fail; counts what went through. */
class FailingCalls : public FileCalls
{
public:
    int failWriteCall = 0;       // 1-based; 0: never
    std::int64_t byteLimit = -1; // a full disk after this many bytes; -1: none
    bool failSync = false;
    bool failClose = false;

    int writeCalls = 0;
    std::int64_t bytes = 0;

    ssize_t write (int fd, const void* data, size_t size) override
    {
        if (++writeCalls == failWriteCall)
            return failWith (ENOSPC);

        if (byteLimit >= 0 && bytes + (std::int64_t) size > byteLimit)
        {
            // A short write first, as a disk that fills up gives; the next call reports it.
            const auto room = (size_t) (byteLimit - bytes);

            if (room == 0)
                return failWith (ENOSPC);

            size = room;
        }

        const auto written = FileCalls::write (fd, data, size);
        bytes += written > 0 ? written : 0;
        return written;
    }

    int sync (int fd) override { return failSync ? failWith (EIO) : FileCalls::sync (fd); }

    int close (int fd) override
    {
        FileCalls::close (fd);
        return failClose ? failWith (EIO) : 0;
    }

private:
    static int failWith (int error)
    {
        errno = error;
        return -1;
    }
};

std::unique_ptr<juce::AudioFormat> formatFor (const juce::String& name)
{
    if (name.endsWith (".flac"))
        return std::make_unique<juce::FlacAudioFormat>();

    if (name.endsWith (".aiff"))
        return std::make_unique<juce::AiffAudioFormat>();

    return std::make_unique<juce::WavAudioFormat>();
}

/** Writes 50000 stereo frames through a PendingFile the way the renderer does, and commits. */
juce::Result writeAudio (const juce::File& target, FileCalls& calls)
{
    PendingFile file (target, true, calls);

    if (const auto opened = file.open(); opened.failed())
        return opened;

    const auto signal = testSignal (2, 50000);
    const float* channels[] = { signal[0].data(), signal[1].data() };
    auto stream = std::make_unique<ForwardingStream> (file.getStream());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        formatFor (target.getFileName())->createWriterFor (stream.get(), 44100.0, 2, 16, {}, 0));

    if (writer == nullptr)
        return juce::Result::fail ("no writer");

    stream.release();

    // Written in pieces, as blocks are; a failure is only remembered here, as a render would go on.
    for (int start = 0; start < 50000; start += 4096)
    {
        const float* piece[] = { channels[0] + start, channels[1] + start };
        writer->writeFromFloatArrays (piece, 2, juce::jmin (4096, 50000 - start));
    }

    writer.reset();
    return file.commit();
}

class OutputFile : public ::testing::TestWithParam<const char*>
{
protected:
    juce::File target() const { return scratch[GetParam()]; }

    /** A complete write in the same format, to learn how many calls and bytes it takes. */
    juce::File referenceFile() const { return scratch[juce::String ("reference-") + GetParam()]; }

    void expectFailureLeavesTargetAlone (FailingCalls& calls, const std::string& what)
    {
        ASSERT_TRUE (target().replaceWithText ("keep me"));
        const auto result = writeAudio (target(), calls);

        EXPECT_TRUE (result.failed()) << what;
        EXPECT_TRUE (result.getErrorMessage().contains (GetParam())) << result.getErrorMessage();
        EXPECT_EQ (target().loadFileAsString(), "keep me") << what;
        EXPECT_EQ (namesIn (scratch.get()), juce::StringArray{ GetParam() }) << what;
    }

    int framesOfFile() const
    {
        const auto channels = readAudioFile (target());
        return channels.empty() ? 0 : (int) channels.front().size();
    }

    ScratchFolder scratch;
};

TEST_P (OutputFile, WithoutFailuresIsComplete)
{
    FailingCalls calls;
    ASSERT_TRUE (writeAudio (target(), calls).wasOk());
    EXPECT_EQ (framesOfFile(), 50000);
    EXPECT_EQ (namesIn (scratch.get()), juce::StringArray{ GetParam() });
}

// Every write call in turn, the last being the header rewrite at the end.
TEST_P (OutputFile, FailingAnyWriteCallFailsTheCommit)
{
#if JUCE_DEBUG
    // JUCE's writers assert on a failed write in debug builds; these failures run in the release suite.
    GTEST_SKIP() << "JUCE's writers assert on failed writes in debug builds";
#endif
    FailingCalls reference;
    ASSERT_TRUE (writeAudio (referenceFile(), reference).wasOk());
    ASSERT_GE (reference.writeCalls, 3);
    referenceFile().deleteFile();

    for (int call = 1; call <= reference.writeCalls; ++call)
    {
        FailingCalls calls;
        calls.failWriteCall = call;
        expectFailureLeavesTargetAlone (calls, "write call " + std::to_string (call) + " of "
                                                   + std::to_string (reference.writeCalls));
    }
}

TEST_P (OutputFile, DiskFullAtAnyPointFailsTheCommit)
{
#if JUCE_DEBUG
    // JUCE's writers assert on a failed write in debug builds; these failures run in the release suite.
    GTEST_SKIP() << "JUCE's writers assert on failed writes in debug builds";
#endif
    FailingCalls reference;
    ASSERT_TRUE (writeAudio (referenceFile(), reference).wasOk());
    referenceFile().deleteFile();

    for (const auto limit : { std::int64_t (0), std::int64_t (1), reference.bytes / 2, reference.bytes - 1 })
    {
        FailingCalls calls;
        calls.byteLimit = limit;
        expectFailureLeavesTargetAlone (calls, "disk full after " + std::to_string (limit) + " bytes");
    }
}

TEST_P (OutputFile, FailingSyncOrCloseFailsTheCommit)
{
    FailingCalls syncFails;
    syncFails.failSync = true;
    expectFailureLeavesTargetAlone (syncFails, "sync");

    FailingCalls closeFails;
    closeFails.failClose = true;
    expectFailureLeavesTargetAlone (closeFails, "close");
}

INSTANTIATE_TEST_SUITE_P (RenderTool, OutputFile, ::testing::Values ("out.wav", "out.aiff", "out.flac"),
                          [] (const auto& caseInfo)
                          { return juce::String (caseInfo.param).replaceCharacter ('.', '_').toStdString(); });

//==============================================================================
TEST (OutputFileNames, TemporaryNamesAreHiddenShortAndGoneWhenNeverCommitted)
{
    ScratchFolder scratch;
    juce::File temporary;

    {
        PendingFile file (scratch[juce::String::repeatedString ("x", 251) + ".wav"], false);
        ASSERT_TRUE (file.open().wasOk());
        temporary = file.getTemporaryFile();

        // Hidden, and no "*.wav" of a later batch picks it up.
        EXPECT_TRUE (temporary.getFileName().startsWith (".")) << temporary.getFileName();
        EXPECT_TRUE (temporary.getFileName().endsWith (".part")) << temporary.getFileName();
        EXPECT_LE (temporary.getFileName().length(), 32);
        EXPECT_TRUE (temporary.existsAsFile());
    }

    EXPECT_FALSE (temporary.exists());
    EXPECT_EQ (namesIn (scratch.get()), juce::StringArray());
}

//==============================================================================
/** A little-endian WAV header: "fmt " (PCM or the given tag), then "data" claiming claimedBytes,
    holding heldBytes.
*/
std::vector<unsigned char> wavBytes (int tag, int bits, juce::uint32 claimedBytes, int heldBytes)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (0);
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort ((short) tag);
    out.writeShort (2);
    out.writeInt (48000);
    out.writeInt (48000 * bits / 4);
    out.writeShort ((short) (bits / 4));
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) claimedBytes);

    for (int i = 0; i < heldBytes; ++i)
        out.writeByte (1);

    const auto* data = static_cast<const unsigned char*> (out.getData());
    return { data, data + out.getDataSize() };
}

/** A FLAC stream info claiming 12345 samples, after an ID3v2 tag of tagBytes when that is not 0. */
std::vector<unsigned char> flacBytes (int tagBytes)
{
    std::vector<unsigned char> bytes;

    if (tagBytes > 0)
    {
        const unsigned char tag[] = {
            'I', 'D', '3', 4, 0, 0, 0, 0, (unsigned char) (tagBytes >> 7), (unsigned char) (tagBytes & 0x7f)
        };
        bytes.assign (std::begin (tag), std::end (tag));
        bytes.resize (bytes.size() + (size_t) tagBytes);
    }

    const unsigned char info[] = { 'f', 'L', 'a', 'C', 0x80, 0,    0,    34,   0x10, 0,    0x10, 0,    0,
                                   0,   0,   0,   0,   0,    0x0a, 0xc4, 0x42, 0xf0, 0x00, 0x00, 0x30, 0x39 };
    bytes.insert (bytes.end(), std::begin (info), std::end (info));
    bytes.resize (bytes.size() + 16);
    return bytes;
}

/** What the header inspection finds in bytes held in memory. */
AudioHeader inspectBytes (const std::vector<unsigned char>& bytes)
{
    return inspectAudioHeader (
        [&bytes] (std::int64_t offset, void* destination, std::size_t size)
        {
            const auto n = std::min (size, bytes.size() - (std::size_t) offset);
            std::memcpy (destination, bytes.data() + offset, n);
            return n;
        },
        (std::int64_t) bytes.size());
}

/** A file's bytes and the chunk the header inspection must report as claiming too much ("" for none). */
struct OversizeCase
{
    const char* name;
    std::vector<unsigned char> bytes;
    const char* oversized;
};

void expectOversizedChunks (const std::vector<OversizeCase>& cases)
{
    for (const auto& c : cases)
        EXPECT_EQ (inspectBytes (c.bytes).oversizedChunk, c.oversized) << c.name;
}

struct HeaderCase
{
    const char* name;
    std::vector<unsigned char> bytes;
    Container container;
    std::int64_t claimed;
    std::int64_t available;
    bool sizeUnknown;
    const char* encoding;
};

void PrintTo (const HeaderCase& c, std::ostream* os)
{
    *os << c.name;
}

class HeaderInspection : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P (HeaderInspection, FindsWhatTheFileReallyHolds)
{
    const auto& c = GetParam();
    const auto header = inspectBytes (c.bytes);

    EXPECT_EQ (header.container, c.container);
    EXPECT_EQ (header.claimedFrames, c.claimed);
    EXPECT_EQ (header.availableFrames, c.available);
    EXPECT_EQ (header.sizeUnknown, c.sizeUnknown);
    EXPECT_EQ (header.encoding, c.encoding);
}

INSTANTIATE_TEST_SUITE_P (
    RenderTool, HeaderInspection,
    ::testing::Values (
        HeaderCase{ "Complete", wavBytes (1, 16, 400, 400), Container::wav, 100, 100, false, "" },
        HeaderCase{ "CutInsideAFrame", wavBytes (1, 24, 600, 301), Container::wav, 100, 50, false, "" },
        HeaderCase{ "SizeUnknown", wavBytes (1, 16, 0xffffffff, 800), Container::wav, -1, 200, true, "" },
        HeaderCase{ "Float64", wavBytes (3, 64, 1600, 1600), Container::wav, 100, 100, false, "64-bit float" },
        HeaderCase{ "ALaw", wavBytes (6, 8, 200, 200), Container::wav, 100, 100, false, "A-law" },
        HeaderCase{ "Integer12", wavBytes (1, 12, 0, 0), Container::wav, 0, 0, false, "12-bit integer" },
        HeaderCase{ "Flac", flacBytes (0), Container::flac, 12345, -1, false, "" },
        HeaderCase{ "FlacAfterId3", flacBytes (300), Container::flac, 12345, -1, false, "" },
        HeaderCase{ "NotAudio", { 'h', 'e', 'l', 'l', 'o' }, Container::unknown, -1, -1, false, "" }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

/** wavBytes with a metadata chunk of the given tag, claiming claimedBytes and holding heldBytes,
    before or after the audio.
*/
std::vector<unsigned char> wavWithChunk (const char* tag, juce::uint32 claimedBytes, int heldBytes, bool beforeAudio)
{
    auto bytes = wavBytes (1, 16, 400, 400);
    std::vector<unsigned char> chunk (tag, tag + 4);

    for (int i = 0; i < 4; ++i)
        chunk.push_back ((unsigned char) (claimedBytes >> (8 * i)));

    chunk.resize (chunk.size() + (size_t) heldBytes, 0);
    bytes.insert (beforeAudio ? bytes.begin() + 12 : bytes.end(), chunk.begin(), chunk.end());
    return bytes;
}

// Decoders allocate what a metadata chunk claims before they read it: a few kilobytes claiming
// gigabytes must be refused before a decoder sees them (found by the audio-file fuzzer).
TEST (HeaderInspection, FindsAChunkThatClaimsMoreThanTheFileHolds)
{
    expectOversizedChunks ({
        { "MetadataBeforeAudio", wavWithChunk ("bext", 0x4b4e554a, 40, true), "bext" },
        { "MetadataAfterAudio", wavWithChunk ("LIST", 0x7fffffff, 12, false), "LIST" },
        { "MetadataThatFits", wavWithChunk ("bext", 40, 40, true), "" },
        { "AudioCutShort", wavBytes (1, 16, 4000, 400), "" },
        { "AudioSizeUnknown", wavBytes (1, 16, 0xffffffff, 400), "" },
    });
}

namespace
{
/** An RF64 file whose 'ds64' chunk gives the audio dataLength bytes, its 'data' chunk the usual
    0xFFFFFFFF and heldBytes of audio, followed by an 'INST' chunk claiming instBytes and holding 12.
*/
std::vector<unsigned char> rf64Bytes (std::uint64_t dataLength, int heldBytes, juce::uint32 instBytes)
{
    juce::MemoryOutputStream out;
    out.write ("RF64", 4);
    out.writeInt (-1);
    out.write ("WAVE", 4);
    out.write ("ds64", 4);
    out.writeInt (28);
    out.writeInt64 (0); // RIFF size: the readers walk to the end of the file without it
    out.writeInt64 ((juce::int64) dataLength);
    out.writeInt64 (0);
    out.writeInt (0);
    writePcmFormatChunk (out, 2, 48000, 16);
    out.write ("data", 4);
    out.writeInt (-1);

    for (int i = 0; i < heldBytes; ++i)
        out.writeByte (1);

    out.write ("INST", 4);
    out.writeInt ((int) instBytes);
    out.writeRepeatedByte (0, 12);

    const auto* data = static_cast<const unsigned char*> (out.getData());
    return { data, data + out.getDataSize() };
}
} // namespace

// JUCE's WAV reader takes an RF64 file's audio length from its 'ds64' chunk and reads the chunks
// after it: the walk must too, or a chunk claiming gigabytes behind the audio goes unseen (found by
// the audio-file fuzzer: 125 bytes had the reader ask for 2.4 GB).
TEST (HeaderInspection, FollowsAnRf64FilesAudioLengthToTheChunksAfterIt)
{
    expectOversizedChunks ({
        { "ChunkAfterTheAudioClaimsGigabytes", rf64Bytes (400, 400, 0x8efffffd), "INST" },
        { "ChunkAfterTheAudioFits", rf64Bytes (400, 400, 12), "" },
        { "AudioRunsPastTheEnd", rf64Bytes (0x7e00000016611full, 400, 0x8efffffd), "" },
        { "AudioLengthNegative", rf64Bytes (0x8000000000000000ull, 400, 0x8efffffd), "" },
    });
}

// A reader stepping over a chunk that claims more than any file system holds must find the end of
// the file, not stay where it was and read on inside the chunk.
TEST (NativeFileInput, SeeksAreHeldToTheFile)
{
    const ScratchFolder folder;
    const auto file = folder["ten.bin"];
    ASSERT_TRUE (file.replaceWithData ("0123456789", 10));

    NativeFileInputStream stream (file);
    ASSERT_TRUE (stream.openedOk());

    EXPECT_TRUE (stream.setPosition (4));
    EXPECT_EQ (stream.readByte(), '4');

    stream.setPosition (0x7e00000016611fll);
    EXPECT_EQ (stream.getPosition(), 10);
    EXPECT_TRUE (stream.isExhausted());

    stream.setPosition (-3);
    EXPECT_EQ (stream.getPosition(), 0);
    EXPECT_EQ (stream.readByte(), '0');
}

namespace
{
/** An AIFF holding one marker or comment table chunk of the given entry count and byte size. */
std::vector<unsigned char> aiffWithTable (const char* tag, unsigned count, unsigned chunkBytes)
{
    std::vector<unsigned char> bytes{ 'F', 'O', 'R', 'M', 0, 0, 0, 0, 'A', 'I', 'F', 'F' };
    const auto bigEndian = [&bytes] (unsigned value, int numBytes)
    {
        for (int i = numBytes - 1; i >= 0; --i)
            bytes.push_back ((unsigned char) (value >> (8 * i)));
    };

    for (int i = 0; i < 4; ++i)
        bytes.push_back ((unsigned char) tag[i]);

    bigEndian (chunkBytes, 4);
    bigEndian (count, 2);
    bytes.resize (bytes.size() + chunkBytes - 2 + (chunkBytes & 1), 0);
    const auto formSize = (unsigned) bytes.size() - 8;

    for (int i = 0; i < 4; ++i)
        bytes[(size_t) (4 + i)] = (unsigned char) (formSize >> (8 * (3 - i)));

    return bytes;
}
} // namespace

// JUCE's AIFF reader reads as many markers or comments as a table's count says, past the chunk,
// making map entries for each: a 55-byte file counting 65535 comments kept it busy for seconds
// (found by the audio-file fuzzer).
TEST (HeaderInspection, FindsATableThatCountsMoreEntriesThanItHolds)
{
    expectOversizedChunks ({
        { "CommentsCountedBeyondTheChunk", aiffWithTable ("COMT", 0xffff, 18), "COMT" },
        { "MarkersCountedBeyondTheChunk", aiffWithTable ("MARK", 3, 18), "MARK" },
        { "CommentsThatFit", aiffWithTable ("COMT", 2, 18), "" },
        { "MarkersThatFit", aiffWithTable ("MARK", 1, 10), "" },
    });
}

//==============================================================================
TEST (NativePaths, BytesSurviveTheTripThroughText)
{
    const std::string names[] = {
        "plain.wav",
        "caf\xc3\xa9.wav",
        "\xf0\x9f\x8e\xa4 take.wav", // valid UTF-8
        "latin\xe9.wav",
        "\xff\xfe",
        "\xc0\xaf overlong", // not UTF-8
        "\xed\xa0\x80 surrogate",
        "cut \xe2\x82",
        "\xed\xb2\x80 escape-like",
    };

    for (const auto& name : names)
        EXPECT_EQ (bytesFromText (textFromBytes (name)), name) << name;

    // Valid UTF-8 becomes the text it spells, so messages and JUCE see the real name.
    EXPECT_EQ (textFromBytes ("caf\xc3\xa9.wav"), juce::String::fromUTF8 ("caf\xc3\xa9.wav"));
    EXPECT_EQ (textFromBytes ("latin\xe9.wav").length(), 10);
}
} // namespace
