// corvane-render on full disks, interrupted runs, damaged inputs and odd paths: it must never
// report a damaged or missing file as success, nor touch what it was not asked to replace.
#include "RenderTestSupport.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

using namespace corvane::render::testing;

namespace
{
using Channels = std::vector<std::vector<float>>;

// The whole file as bytes, so a test can damage it before writing it back or compare it before and
// after a run.
std::vector<char> bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return { static_cast<const char*> (block.getData()), static_cast<const char*> (block.getData()) + block.getSize() };
}

// Returns whether replaceWithData succeeded, for the callers' ASSERT_TRUE.
bool writeBytes (const juce::File& file, const std::vector<char>& bytes)
{
    return file.replaceWithData (bytes.data(), bytes.size());
}

/** Where a chunk's body starts, found by its four-letter name after the 12-byte file header. */
size_t chunkBody (const std::vector<char>& bytes, const char* name)
{
    // Scans byte by byte from offset 12, past the RIFF or FORM id, size and type, and takes the
    // first place the four letters appear; the body begins 8 bytes later, after the chunk's id and
    // size.
    for (size_t i = 12; i + 8 <= bytes.size(); ++i)
        if (std::memcmp (bytes.data() + i, name, 4) == 0)
            return i + 8;

    // Records a non-fatal failure and lets the test go on with offset 0.
    ADD_FAILURE() << "no " << name << " chunk";
    return 0;
}

// True when both have the same channel count and every channel's first frames are bit-identical;
// memcmp compares bits, so NaN matches NaN and a channel shorter than frames fails.
bool samePrefix (const Channels& output, const Channels& input, size_t frames)
{
    if (output.size() != input.size())
        return false;

    for (size_t c = 0; c < output.size(); ++c)
        if (output[c].size() < frames || input[c].size() < frames
            || std::memcmp (output[c].data(), input[c].data(), frames * sizeof (float)) != 0)
            return false;

    return true;
}

// The length of the first channel, or 0 when there are no channels.
size_t framesOf (const Channels& channels)
{
    return channels.empty() ? 0 : channels.front().size();
}

// Fixture shared by the tool tests: each gets a fresh scratch folder, helpers to write a test
// signal there and to run the tool with the scratch folder passed along, where relative names are
// resolved.
class RenderSafety : public ::testing::Test
{
protected:
    juce::File write (const juce::String& name, int channels, int frames, int bits)
    {
        const auto file = scratch[name];
        // A non-fatal check, so a failed write still returns the file and the test reports what
        // follows.
        EXPECT_TRUE (writeAudioFile (file, testSignal (channels, frames), 44100.0, bits)) << name;
        return file;
    }

    Exit run (juce::StringArray arguments)
    {
        // Every run gets --quiet as its first argument, so tests that add it again only repeat it.
        arguments.insert (0, "--quiet");
        return runTool (arguments, scratch.get());
    }

    // Indexing by name gives a file inside the folder and get() gives the folder itself.
    ScratchFolder scratch;
};

//==============================================================================
/** A 64 KiB tmpfs inside the scratch folder: a disk that really fills up. Needs root. */
class SmallDisk : public RenderSafety
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a tmpfs needs root";

        // The mount point is a folder inside the scratch folder, so each test gets its own disk.
        disk = scratch["disk"];
        ASSERT_TRUE (disk.createDirectory().wasOk());
        // The size option caps the tmpfs at 64 KiB, so real writes run out of space.
        if (::mount ("tmpfs", disk.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=64k") != 0)
        {
            // Root in a container may still lack the right to mount; the fake file system tests
            // cover the same failures.
            if (errno == EPERM || errno == EACCES)
                GTEST_SKIP() << "no permission to mount a tmpfs: " << std::strerror (errno);

            // Any other mount error fails the test instead of skipping it.
            FAIL() << std::strerror (errno);
        }

        // Set only after a successful mount, so TearDown does not unmount a folder that was never
        // mounted.
        mounted = true;
    }

    void TearDown() override
    {
        if (mounted)
            ::umount2 (disk.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    // Space left for unprivileged writers: available blocks times the block size.
    std::int64_t freeBytes() const
    {
        // Zero-initialised so the fields read 0 if statvfs fills nothing in.
        struct statvfs info
        {
        };
        ::statvfs (disk.getFullPathName().toRawUTF8(), &info);
        return (std::int64_t) info.f_bavail * (std::int64_t) info.f_bsize;
    }

    /** Fills the disk until at most bytesLeft are free. */
    void fillLeaving (std::int64_t bytesLeft)
    {
        juce::FileOutputStream filler (disk.getChildFile ("filler"));
        const std::vector<char> page (4096, 'x');

        // Each 4096-byte page is flushed before free space is read again, so the loop sees what
        // reached the disk; a failed write means the disk is full and ends the loop.
        while (freeBytes() > bytesLeft)
        {
            if (! filler.write (page.data(), page.size()))
                break;

            filler.flush();
        }

        // Fails the test if the disk stopped taking pages while more than bytesLeft were still
        // free. The filler file stays on the disk, so the listings below include it.
        ASSERT_LE (freeBytes(), bytesLeft);
    }

    juce::File disk;
    bool mounted = false;
};

struct FullDiskCase
{
    const char* name;
    const char* outputName;
    int channels;
    int frames;
    int bits;
    // -1 skips filling: a 2-channel 16-bit output of 20000 frames holds 80000 bytes of samples,
    // more than the 64 KiB disk.
    int bytesLeft; // free space once the disk is filled; -1: not filled, the output is larger than the disk
};

void PrintTo (const FullDiskCase& c, std::ostream* os)
{
    *os << c.name;
}

class FullDisk : public SmallDisk, public ::testing::WithParamInterface<FullDiskCase>
{
};

// Outputs under 16 KiB reach the disk only in the final flush and header rewrite; a larger one
// fails in the middle. Either way: exit 1, no temporary file, the replaced file untouched.
TEST_P (FullDisk, FailsAndLeavesTheTargetUntouched)
{
    const auto& c = GetParam();
    const auto input = write ("in.wav", c.channels, c.frames, c.bits);
    const auto target = disk.getChildFile (c.outputName);
    // The target exists beforehand, so the run needs --force, and its text shows whether the tool
    // changed it.
    ASSERT_TRUE (target.replaceWithText ("keep me"));

    if (c.bytesLeft >= 0)
        fillLeaving (c.bytesLeft);

    // The listing holds the target and, when filled, the filler; the same listing after the run
    // shows that no temporary file was left.
    const auto before = namesIn (disk);
    const auto result =
        run ({ "--force", "--bits", juce::String (c.bits), input.getFullPathName(), target.getFullPathName() });

    EXPECT_EQ (result.code, 1) << result.text;
    // The error message must name the output that could not be written.
    EXPECT_TRUE (result.text.contains (c.outputName)) << result.text;
    EXPECT_EQ (namesIn (disk), before) << result.text;
    EXPECT_EQ (target.loadFileAsString(), "keep me");
}

INSTANTIATE_TEST_SUITE_P (RenderTool, FullDisk,
                          ::testing::Values (FullDiskCase{ "SmallWav", "out.wav", 1, 3000, 16, 4096 },
                                             FullDiskCase{ "SmallAiff", "out.aiff", 1, 3000, 16, 4096 },
                                             FullDiskCase{ "SmallFlac", "out.flac", 1, 8000, 16, 4096 },
                                             FullDiskCase{ "WavLargerThanTheDisk", "out.wav", 2, 20000, 16, -1 },
                                             FullDiskCase{ "FlacLargerThanTheDisk", "out.flac", 2, 40000, 24, -1 }),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (SmallDisk, OutputThatFitsIsWrittenWhole)
{
    // 3000 mono 16-bit frames are 6000 bytes of samples, which fit on the empty 64 KiB disk.
    const auto input = write ("in.wav", 1, 3000, 16);
    const auto target = disk.getChildFile ("out.wav");
    const auto result = run ({ "--set", "power=0", input.getFullPathName(), target.getFullPathName() });

    ASSERT_EQ (result.code, 0) << result.text;
    EXPECT_EQ (framesOf (readAudioFile (target)), 3000u);
    // Only the output remains on the disk: the temporary file was renamed, not left beside it.
    EXPECT_EQ (namesIn (disk), juce::StringArray{ "out.wav" });
}

// The state file is replaced through a temporary file too: a full disk keeps the old one.
TEST_F (SmallDisk, SaveStateOnAFullDiskKeepsThePreviousStateFile)
{
    const auto input = write ("in.wav", 1, 2000, 16);
    const auto stateFile = disk.getChildFile ("state.bin");
    ASSERT_TRUE (stateFile.replaceWithText ("previous state"));
    // With no space left, any new state data has nowhere to go.
    fillLeaving (0);

    // The audio output goes to the scratch folder, off the tmpfs, so only the state file meets the
    // full disk.
    const auto result = run ({ "--force", "--save-state", stateFile.getFullPathName(), input.getFullPathName(),
                               scratch["out.wav"].getFullPathName() });

    EXPECT_EQ (result.code, 1) << result.text;
    EXPECT_TRUE (result.text.contains ("state.bin")) << result.text;
    EXPECT_EQ (stateFile.loadFileAsString(), "previous state");
    // The listing shows no temporary state file beside the old one.
    EXPECT_EQ (namesIn (disk), (juce::StringArray{ "filler", "state.bin" }));
}

//==============================================================================
struct SignalCase
{
    const char* name;
    int signalNumber;
    int exitCode;
};

void PrintTo (const SignalCase& c, std::ostream* os)
{
    *os << c.name;
}

class Interrupted : public RenderSafety, public ::testing::WithParamInterface<SignalCase>
{
};

// The signal arrives while the temporary output exists; the tool removes it and exits 128 + signal.
TEST_P (Interrupted, RemovesTheTemporaryOutput)
{
    // A minute of mono audio at 44100 Hz, 2646000 frames, rendered with --block 1, keeps the run
    // going long enough to be interrupted.
    const auto input = write ("long.wav", 1, 44100 * 60, 16);
    const auto outputs = scratch["out"];
    ASSERT_TRUE (outputs.createDirectory().wasOk());

    // Started directly instead of through run, so --quiet is given here by hand.
    ToolProcess process (
        { "--quiet", "--block", "1", input.getFullPathName(), outputs.getChildFile ("long.wav").getFullPathName() },
        scratch.get());

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 30000.0;

    // Polls every 2 ms, for up to 30 s, until the tool creates its temporary output in the empty
    // folder.
    while (namesIn (outputs).isEmpty() && juce::Time::getMillisecondCounterHiRes() < deadline)
        juce::Thread::sleep (2);

    ASSERT_FALSE (namesIn (outputs).isEmpty()) << "the render never started";
    // A short wait so the signal arrives while rendering is under way, not just as the file is
    // created.
    juce::Thread::sleep (50);
    process.sendSignal (GetParam().signalNumber);
    const auto result = process.wait (60.0);

    // A signal of 0 means the process exited by itself instead of being ended by the signal.
    EXPECT_EQ (result.signal, 0) << "killed by the signal instead of handling it";
    EXPECT_EQ (result.code, GetParam().exitCode) << result.text;
    EXPECT_TRUE (result.text.contains ("interrupted")) << result.text;
    EXPECT_EQ (namesIn (outputs), juce::StringArray()) << result.text;
}

INSTANTIATE_TEST_SUITE_P (RenderTool, Interrupted,
                          ::testing::Values (SignalCase{ "Sigint", SIGINT, 130 }, SignalCase{ "Sigterm", SIGTERM, 143 },
                                             SignalCase{ "Sighup", SIGHUP, 129 }),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

//==============================================================================
enum class Damage
{
    cutInsideAFrame, // the file ends a byte into a frame, well before what its header claims
    sizeUnknown      // a complete WAV whose data size says 0xFFFFFFFF
};

struct ShortInputCase
{
    const char* name;
    const char* inputName;
    int bits;
    Damage damage;
};

void PrintTo (const ShortInputCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShortInput : public RenderSafety, public ::testing::WithParamInterface<ShortInputCase>
{
};

// Power off passes the input through bit for bit, so the output must be exactly the frames the file
// holds: none invented after them.
TEST_P (ShortInput, RendersWhatIsThereAndSaysWhatIsMissing)
{
    const auto& c = GetParam();
    // FLAC frames hold 4096 samples here: several must survive the cut.
    constexpr int claimed = 30000;
    constexpr int kept = 12500;
    // Two channels of 30000 frames, so the header's data size claims 30000 frames whatever is cut
    // later.
    const auto input = write (c.inputName, 2, claimed, c.bits);
    const auto original = readAudioFile (input);
    ASSERT_EQ (framesOf (original), (size_t) claimed);

    auto bytes = bytesOf (input);
    size_t expectedFrames = claimed;

    if (c.damage == Damage::sizeUnknown)
    {
        const auto body = chunkBody (bytes, "data");
        // The four bytes before the data body are the chunk's size; all of them set to 0xff, while
        // every sample stays in the file.
        std::memset (bytes.data() + body - 4, 0xff, 4);
    }
    else if (input.hasFileExtension ("flac"))
    {
        // Keeps the same share of the file as 12500 of 30000 frames, about 42 percent, cutting
        // somewhere inside a FLAC frame.
        bytes.resize (bytes.size() * kept / claimed);
        expectedFrames = 0; // whole FLAC frames only: checked below
    }
    else
    {
        // An AIFF sound chunk's body starts with two 4-byte fields before the first sample, hence
        // the extra 8.
        const auto body = input.hasFileExtension ("aiff") ? chunkBody (bytes, "SSND") + 8 : chunkBody (bytes, "data");
        // Keeps 12500 frames and one byte more: 16-bit WAV keeps 12500 · 2 channels · 2 bytes =
        // 50000 bytes plus 1, 24-bit AIFF 75000 plus 1.
        bytes.resize (body + (size_t) kept * 2 * (size_t) c.bits / 8 + 1);
        expectedFrames = kept;
    }

    ASSERT_TRUE (writeBytes (input, bytes));

    const auto output = scratch["out.wav"];
    // Power off with 32-bit float output passes samples through unchanged, so they can be compared
    // bit for bit with the original.
    const auto result =
        run ({ "--set", "power=0", "--bits", "32f", input.getFullPathName(), output.getFullPathName() });
    ASSERT_EQ (result.code, 0) << result.text;
    const auto rendered = readAudioFile (output);

    // A FLAC cut keeps only whole frames, so only a range is checked: more than 6250 frames and
    // fewer than all 30000.
    if (expectedFrames == 0)
    {
        EXPECT_GT (framesOf (rendered), (size_t) kept / 2);
        EXPECT_LT (framesOf (rendered), (size_t) claimed);
    }
    else
    {
        EXPECT_EQ (framesOf (rendered), expectedFrames);
    }

    // Every rendered frame must equal the original's frame at the same place, whatever the count.
    EXPECT_TRUE (samePrefix (rendered, original, framesOf (rendered)));

    if (c.damage == Damage::sizeUnknown)
    {
        // An unknown size is read to the end of the file and all frames are there, so no warning
        // is expected.
        EXPECT_FALSE (result.text.contains ("warning")) << result.text;
    }
    else
    {
        EXPECT_TRUE (result.text.contains ("warning")) << result.text;
        EXPECT_TRUE (result.text.contains (input.getFileName())) << result.text;
        // The warning gives the missing count: a WAV cut after 12500 frames must say "17500 of
        // 30000 frames".
        EXPECT_TRUE (result.text.contains (juce::String (claimed - (int) framesOf (rendered)) + " of "
                                           + juce::String (claimed) + " frames"))
            << result.text;
    }
}

INSTANTIATE_TEST_SUITE_P (RenderTool, ShortInput,
                          ::testing::Values (ShortInputCase{ "CutWav", "cut.wav", 16, Damage::cutInsideAFrame },
                                             ShortInputCase{ "CutAiff", "cut.aiff", 24, Damage::cutInsideAFrame },
                                             ShortInputCase{ "CutFlac", "cut.flac", 16, Damage::cutInsideAFrame },
                                             ShortInputCase{ "WavSizeUnknown", "stream.wav", 16, Damage::sizeUnknown }),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

// A FLAC whose middle is overwritten: libFLAC would hand the broken frames over as silence.
TEST_F (RenderSafety, DamagedFlacFrameIsAnErrorNotSilence)
{
    const auto input = write ("damaged.flac", 2, 30000, 16);
    auto bytes = bytesOf (input);

    // XOR with a non-zero mask changes each of the 64 bytes in the middle of the file.
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i)
        bytes[i] = (char) (bytes[i] ^ 0x5a);

    ASSERT_TRUE (writeBytes (input, bytes));
    const auto result = run ({ input.getFullPathName(), scratch["out.wav"].getFullPathName() });

    EXPECT_EQ (result.code, 1) << result.text;
    EXPECT_TRUE (result.text.contains ("damaged.flac")) << result.text;
    EXPECT_TRUE (result.text.contains ("damaged (FLAC")) << result.text;
    // A damaged frame ends the run with no output at all, not a file with a silent gap.
    EXPECT_FALSE (scratch["out.wav"].exists());
}

//==============================================================================
/** A WAV built chunk by chunk: format tag, bits, and whether "fmt " comes first. */
std::vector<char> makeWav (int formatTag, int bits, bool formatFirst, int extensibleTag = 0)
{
    juce::MemoryOutputStream fmt, data, file;
    const int channels = 1;
    // At least one byte per frame, so the 4-bit case gets 1 instead of 0.
    const int blockAlign = juce::jmax (1, channels * bits / 8);
    // With extensibleTag set, the header uses the extended form and the tag moves into the
    // extension written below.
    fmt.writeShort ((short) (extensibleTag != 0 ? 0xfffe : formatTag));
    fmt.writeShort ((short) channels);
    fmt.writeInt (44100);
    fmt.writeInt (44100 * blockAlign);
    fmt.writeShort ((short) blockAlign);
    fmt.writeShort ((short) bits);

    if (extensibleTag != 0)
    {
        // The extension's size: 2 + 4 bytes, then the 2-byte tag and the 14 bytes that follow it.
        fmt.writeShort (22);
        fmt.writeShort ((short) bits);
        fmt.writeInt (4);
        fmt.writeShort ((short) extensibleTag);
        const unsigned char guidRest[] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
        fmt.write (guidRest, sizeof (guidRest));
    }

    // 4000 bytes of sample data from a repeating pattern; the tests only need the tool to refuse
    // the format.
    for (int i = 0; i < 4000; ++i)
        data.writeByte ((char) (i * 7));

    // Writes a chunk's id, its little-endian size and its body.
    auto chunk = [&file] (const char* name, const juce::MemoryOutputStream& body)
    {
        file.write (name, 4);
        file.writeInt ((int) body.getDataSize());
        file.write (body.getData(), body.getDataSize());
    };

    file.write ("RIFF", 4);
    // Placeholder for the RIFF size, patched once the whole file's length is known.
    file.writeInt (0);
    file.write ("WAVE", 4);
    // formatFirst false puts the data chunk ahead of the format chunk.
    chunk (formatFirst ? "fmt " : "data", formatFirst ? fmt : data);
    chunk (formatFirst ? "data" : "fmt ", formatFirst ? data : fmt);
    const auto* start = static_cast<const char*> (file.getData());
    std::vector<char> bytes (start, start + file.getDataSize());
    // The RIFF size counts everything after the first 8 bytes.
    const auto riffSize = (juce::uint32) bytes.size() - 8;
    std::memcpy (bytes.data() + 4, &riffSize, 4);
    return bytes;
}

/** An AIFF-C with a compression type and 4000 bytes of sound data. */
std::vector<char> makeAifc (const char* compression, int bits)
{
    juce::MemoryOutputStream comm, ssnd, file;
    comm.writeShortBigEndian (1);
    // The frame count is 4000 bytes over bytes per sample: 4000 frames at 8 bits, 500 at 64.
    comm.writeIntBigEndian (4000 / juce::jmax (1, bits / 8));
    comm.writeShortBigEndian ((short) bits);
    const unsigned char rate44100[] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
    comm.write (rate44100, sizeof (rate44100));
    comm.write (compression, 4);
    // An empty compression name: a zero count byte and one pad byte keep the chunk at an even 24
    // bytes.
    comm.writeByte (0);
    comm.writeByte (0);
    // The sound chunk's two leading 4-byte fields, both 0, before the 4000 sample bytes.
    ssnd.writeIntBigEndian (0);
    ssnd.writeIntBigEndian (0);

    for (int i = 0; i < 4000; ++i)
        ssnd.writeByte ((char) i);

    auto chunk = [&file] (const char* name, const juce::MemoryOutputStream& body)
    {
        file.write (name, 4);
        file.writeIntBigEndian ((int) body.getDataSize());
        file.write (body.getData(), body.getDataSize());
    };

    file.write ("FORM", 4);
    file.writeIntBigEndian (0);
    file.write ("AIFC", 4);
    chunk ("COMM", comm);
    chunk ("SSND", ssnd);
    const auto* start = static_cast<const char*> (file.getData());
    std::vector<char> bytes (start, start + file.getDataSize());
    // AIFF sizes are big-endian, so the FORM size is swapped on little-endian hosts before being
    // copied in.
    const auto formSize = juce::ByteOrder::swapIfLittleEndian ((juce::uint32) bytes.size() - 8);
    std::memcpy (bytes.data() + 4, &formSize, 4);
    return bytes;
}

/** An AIFF whose second common chunk, after the sound, gives samples of the given size. */
std::vector<char> makeAiffWithLateCommonChunk (int lateBits)
{
    juce::MemoryOutputStream file;
    const auto common = [&file] (int bits)
    {
        file.write ("COMM", 4);
        // 18 bytes: channels (2), frame count (4), sample size (2) and the 10-byte rate.
        file.writeIntBigEndian (18);
        file.writeShortBigEndian (1);
        file.writeIntBigEndian (1000);
        file.writeShortBigEndian ((short) bits);
        const unsigned char rate44100[] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
        file.write (rate44100, sizeof (rate44100));
    };

    file.write ("FORM", 4);
    file.writeIntBigEndian (0);
    file.write ("AIFF", 4);
    common (16);
    file.write ("SSND", 4);
    // 2008 bytes: the two 4-byte fields and 2000 bytes of samples.
    file.writeIntBigEndian (2008);
    file.writeIntBigEndian (0);
    file.writeIntBigEndian (0);

    for (int i = 0; i < 2000; ++i)
        file.writeByte ((char) i);

    // A second common chunk after the sound, with a different sample size from the first one's 16
    // bits.
    common (lateBits);
    const auto* start = static_cast<const char*> (file.getData());
    std::vector<char> bytes (start, start + file.getDataSize());
    const auto formSize = juce::ByteOrder::swapIfLittleEndian ((juce::uint32) bytes.size() - 8);
    std::memcpy (bytes.data() + 4, &formSize, 4);
    return bytes;
}

struct RefusedInputCase
{
    const char* name;
    const char* fileName;
    // The whole input file, built by one of the helpers above.
    std::vector<char> bytes;
    const char* messagePart;
};

void PrintTo (const RefusedInputCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedInput : public RenderSafety, public ::testing::WithParamInterface<RefusedInputCase>
{
};

TEST_P (RefusedInput, SaysWhyAndWritesNothing)
{
    const auto& c = GetParam();
    const auto input = scratch[c.fileName];
    ASSERT_TRUE (writeBytes (input, c.bytes));

    const auto result = run ({ input.getFullPathName(), scratch["out.wav"].getFullPathName() });

    EXPECT_EQ (result.code, 1) << result.text;
    EXPECT_TRUE (result.text.contains (c.fileName)) << result.text;
    EXPECT_TRUE (result.text.contains (juce::String::fromUTF8 (c.messagePart))) << result.text;
    // The refusal is one line of text.
    EXPECT_EQ (result.text.trim().indexOfChar ('\n'), -1) << "one line: " << result.text;
    // Only the input remains in the scratch folder: no output and no temporary file.
    EXPECT_EQ (namesIn (scratch.get()), juce::StringArray{ c.fileName });
}

INSTANTIATE_TEST_SUITE_P (
    RenderTool, RefusedInput,
    ::testing::Values (
        RefusedInputCase{ "DataBeforeFormat", "late.wav", makeWav (1, 16, false), "'data' chunk comes before" },
        RefusedInputCase{ "WavFloat64", "f64.wav", makeWav (3, 64, true), "64-bit float" },
        RefusedInputCase{ "WavExtensibleFloat64", "x64.wav", makeWav (0, 64, true, 3), "64-bit float" },
        RefusedInputCase{ "WavALaw", "alaw.wav", makeWav (6, 8, true), "A-law" },
        RefusedInputCase{ "WavMuLaw", "ulaw.wav", makeWav (7, 8, true), "\xc2\xb5-law" },
        RefusedInputCase{ "WavAdpcm", "adpcm.wav", makeWav (2, 4, true), "ADPCM" },
        RefusedInputCase{ "AifcFloat64", "f64.aiff", makeAifc ("fl64", 64), "64-bit float" },
        RefusedInputCase{ "AifcMuLaw", "ulaw.aiff", makeAifc ("ulaw", 8), "\xc2\xb5-law" },
        // JUCE's AIFF reader took the frame size from the last common chunk and
        // divided by it (found by the audio-file fuzzer).
        RefusedInputCase{ "AiffNoBitsAfterTheSound", "late.aiff", makeAiffWithLateCommonChunk (0), "unusable header" },
        RefusedInputCase{ "AiffTwelveBitsAfterTheSound", "late12.aiff", makeAiffWithLateCommonChunk (12),
                          "unusable header" }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

// Each file goes to the decoder of the format its header was checked as, and no other: an RF64 file
// without the 'ds64' chunk JUCE's WAV reader needs was read by the FLAC decoder instead, which found
// the stream hidden inside it (found by the audio-file fuzzer), past every check of the WAV header.
TEST_F (RenderSafety, AFileTheDecoderOfItsFormatRefusesIsNotReadByAnother)
{
    // Builds a real FLAC stream in memory, 4800 mono frames at 48000 Hz, to hide inside a
    // WAV-shaped file.
    juce::MemoryBlock flac;
    {
        // The writer owns its stream.
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::FlacAudioFormat().createWriterFor (
            new juce::MemoryOutputStream (flac, false), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        const auto signal = testSignal (1, 4800);
        const float* channels[] = { signal[0].data() };
        ASSERT_TRUE (writer->writeFromFloatArrays (channels, 1, 4800));
    }

    juce::MemoryOutputStream file;
    file.write ("RF64", 4);
    // RF64 header with its size field set to all ones.
    file.writeInt (-1);
    file.write ("WAVE", 4);
    // A 28-byte JUNK chunk of zeros, and no ds64 chunk at all.
    file.write ("JUNK", 4);
    file.writeInt (28);
    file.writeRepeatedByte (0, 28);
    writePcmFormatChunk (file, 1, 48000, 16);
    file.write ("data", 4);
    // The data chunk's body is the whole FLAC stream.
    file.writeInt ((int) flac.getSize());
    file << flac;

    const auto input = scratch["hidden.wav"];
    ASSERT_TRUE (input.replaceWithData (file.getData(), file.getDataSize()));

    const auto result = run ({ input.getFullPathName(), scratch["out.wav"].getFullPathName() });

    EXPECT_EQ (result.code, 1) << result.text;
    // The tool must refuse the file as unsupported instead of rendering the hidden stream.
    EXPECT_TRUE (result.text.contains ("is not a supported audio file")) << result.text;
    EXPECT_FALSE (scratch["out.wav"].exists());
}

//==============================================================================
enum class Existing
{
    fifo,
    linkToFifo,
    danglingLink
};

struct SpecialOutputCase
{
    const char* name;
    Existing existing;
};

void PrintTo (const SpecialOutputCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpecialOutput : public RenderSafety, public ::testing::WithParamInterface<SpecialOutputCase>
{
};

// --force replaces files, never devices, pipes or what a link points to that is not a file.
TEST_P (SpecialOutput, IsRefusedEvenWithForce)
{
    const auto input = write ("in.wav", 1, 1000, 16);
    const auto fifo = scratch["pipe"];
    const auto output = scratch["out.wav"];
    // The fifo is made in every case; in the fifo case it is renamed to out.wav, in the link cases
    // it stays as pipe.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    switch (GetParam().existing)
    {
        case Existing::fifo:
            ASSERT_EQ (::rename (fifo.getFullPathName().toRawUTF8(), output.getFullPathName().toRawUTF8()), 0);
            break;
        case Existing::linkToFifo:
            // A relative link target, resolved inside the scratch folder.
            ASSERT_EQ (::symlink ("pipe", output.getFullPathName().toRawUTF8()), 0);
            break;
        case Existing::danglingLink:
            // The link points at a name that does not exist.
            ASSERT_EQ (::symlink ("nowhere.wav", output.getFullPathName().toRawUTF8()), 0);
            break;
    }

    const auto before = namesIn (scratch.get());
    const auto result = run ({ "--force", input.getFullPathName(), output.getFullPathName() });

    EXPECT_EQ (result.code, 1) << result.text;
    EXPECT_TRUE (result.text.contains ("out.wav")) << result.text;
    // Nothing was added, removed or renamed in the scratch folder.
    EXPECT_EQ (namesIn (scratch.get()), before);

    struct stat info
    {
    };
    // lstat reads the link itself, so a followed link would show up here as a changed type.
    ASSERT_EQ (::lstat (output.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (S_ISFIFO (info.st_mode), GetParam().existing == Existing::fifo);
    EXPECT_EQ (S_ISLNK (info.st_mode), GetParam().existing != Existing::fifo);
}

INSTANTIATE_TEST_SUITE_P (RenderTool, SpecialOutput,
                          ::testing::Values (SpecialOutputCase{ "Fifo", Existing::fifo },
                                             SpecialOutputCase{ "LinkToFifo", Existing::linkToFifo },
                                             SpecialOutputCase{ "DanglingLink", Existing::danglingLink }),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

// Only the report is wanted: the null device takes the output, and stays the null device.
// (Never with --force here: a tool that got this wrong would replace the system's /dev/null.)
TEST_F (RenderSafety, NullDeviceAsOutputGivesOnlyTheReport)
{
    const auto input = write ("in.wav", 2, 3000, 16);
    const auto result = run ({ "--json", input.getFullPathName(), "/dev/null" });

    ASSERT_EQ (result.code, 0) << result.text;
    // With --json the report is the output text, parsed to check the channel count of the first
    // file.
    EXPECT_EQ ((int) juce::JSON::parse (result.text)["files"][0]["channels"], 2) << result.text;
    // Nothing was written into the scratch folder, not even a temporary file.
    EXPECT_EQ (namesIn (scratch.get()), juce::StringArray{ "in.wav" });

    struct stat info
    {
    };
    ASSERT_EQ (::lstat ("/dev/null", &info), 0);
    // /dev/null is still a character device after the run.
    EXPECT_TRUE (S_ISCHR (info.st_mode));

    // A link to it is followed the same way, with or without --force.
    ASSERT_EQ (::symlink ("/dev/null", scratch["quiet.wav"].getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (run ({ "--force", input.getFullPathName(), scratch["quiet.wav"].getFullPathName() }).code, 0);
    // The link is followed to /dev/null, so the run succeeds and quiet.wav stays a link.
    EXPECT_TRUE (scratch["quiet.wav"].isSymbolicLink());
}

// A link to a file: the file is replaced and the link stays a link.
TEST_F (RenderSafety, LinkToAFileReplacesTheFileAndKeepsTheLink)
{
    const auto input = write ("in.wav", 1, 1000, 16);
    ASSERT_TRUE (scratch["real.wav"].replaceWithText ("old"));
    // A relative link, so link.wav points at real.wav in the same folder.
    ASSERT_EQ (::symlink ("real.wav", scratch["link.wav"].getFullPathName().toRawUTF8()), 0);

    const auto result = run ({ "--force", input.getFullPathName(), scratch["link.wav"].getFullPathName() });

    ASSERT_EQ (result.code, 0) << result.text;
    EXPECT_TRUE (scratch["link.wav"].isSymbolicLink());
    EXPECT_EQ (framesOf (readAudioFile (scratch["real.wav"])), 1000u);
    // Exactly these three names: no temporary file, and the link was not swapped for a file.
    EXPECT_EQ (namesIn (scratch.get()), (juce::StringArray{ "in.wav", "link.wav", "real.wav" }));
}

TEST_F (RenderSafety, ForceKeepsTheModeOfTheReplacedFile)
{
    const auto input = write ("in.wav", 1, 1000, 16);

    // Each pass writes the output afresh, sets its mode and checks that --force carries it over to
    // the replacing file.
    for (const mode_t mode : { 0600u, 0640u, 0664u })
    {
        const auto output = scratch["out.wav"];
        ASSERT_TRUE (output.replaceWithText ("old"));
        ASSERT_EQ (::chmod (output.getFullPathName().toRawUTF8(), mode), 0);

        const auto result = run ({ "--force", input.getFullPathName(), output.getFullPathName() });
        ASSERT_EQ (result.code, 0) << result.text;

        struct stat info
        {
        };
        ASSERT_EQ (::stat (output.getFullPathName().toRawUTF8(), &info), 0);
        // 07777 keeps permission bits and the setuid, setgid and sticky bits, leaving out the file
        // type.
        EXPECT_EQ (info.st_mode & 07777, mode);
    }
}

//==============================================================================
struct SameFileCase
{
    const char* name;
    bool hardLink;
};

void PrintTo (const SameFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class SameInputTwice : public RenderSafety, public ::testing::WithParamInterface<SameFileCase>
{
};

// In place, a file given twice would be rendered twice: the second job would read the first's output.
TEST_P (SameInputTwice, IsRefusedBeforeAnyWork)
{
    const auto take = write ("take.wav", 1, 2000, 16);
    const auto original = bytesOf (take);
    const auto other = scratch["other.wav"];

    // A hard link shares the file itself; a symbolic link points to it by name. Either way both
    // arguments name one file.
    if (GetParam().hardLink)
        ASSERT_EQ (::link (take.getFullPathName().toRawUTF8(), other.getFullPathName().toRawUTF8()), 0);
    else
        ASSERT_EQ (::symlink ("take.wav", other.getFullPathName().toRawUTF8()), 0);

    const auto result =
        run ({ "--force", take.getFullPathName(), other.getFullPathName(), "-o", scratch.get().getFullPathName() });

    EXPECT_EQ (result.code, 1) << result.text;
    EXPECT_TRUE (result.text.contains ("same file")) << result.text;
    // The take is byte for byte unchanged and no file was added.
    EXPECT_EQ (bytesOf (take), original);
    EXPECT_EQ (namesIn (scratch.get()), (juce::StringArray{ "other.wav", "take.wav" }));
}

INSTANTIATE_TEST_SUITE_P (RenderTool, SameInputTwice,
                          ::testing::Values (SameFileCase{ "SymbolicLink", false }, SameFileCase{ "HardLink", true }),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

//==============================================================================
TEST_F (RenderSafety, StatePathThatIsAFolderIsRefusedBeforeRendering)
{
    const auto input = write ("in.wav", 1, 1000, 16);
    ASSERT_TRUE (scratch["states"].createDirectory().wasOk());

    // run already adds --quiet, so the first pass is a plain run and the second adds --force.
    for (const char* force : { "--quiet", "--force" })
    {
        const auto result = run ({ force, "--save-state", scratch["states"].getFullPathName(), input.getFullPathName(),
                                   scratch["out.wav"].getFullPathName() });

        EXPECT_EQ (result.code, 1) << result.text;
        EXPECT_TRUE (result.text.contains ("states")) << result.text;
        EXPECT_TRUE (scratch["states"].isDirectory());
        // No output file means the state path was checked before any rendering.
        EXPECT_FALSE (scratch["out.wav"].exists()) << "rendered before checking the state path";
    }
}

//==============================================================================
juce::var renderJson (const Exit& result)
{
    EXPECT_EQ (result.code, 0) << result.text;
    // Parses from the first brace, so any text printed before the JSON does not stop the parse; a
    // nonzero exit is recorded as a non-fatal failure.
    return juce::JSON::parse (result.text.fromFirstOccurrenceOf ("{", true, false));
}

TEST_F (RenderSafety, ReportCountsNonFiniteInputSamplesAndMeasuresTheRest)
{
    auto channels = testSignal (1, 4000);

    for (auto& sample : channels[0])
        sample = 0.25f;

    // One sample at 0.5 sets the peak, about -6.02 dB.
    channels[0][100] = 0.5f;

    // Ten infinities alternating in sign and five NaNs below make the 15 non-finite samples.
    for (int i = 0; i < 10; ++i)
        channels[0][(size_t) (1000 + i)] = (i % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::infinity();

    for (int i = 0; i < 5; ++i)
        channels[0][(size_t) (2000 + i)] = std::numeric_limits<float>::quiet_NaN();

    ASSERT_TRUE (writeAudioFile (scratch["bad.wav"], channels, 44100.0, 32));
    const auto json =
        renderJson (run ({ "--json", scratch["bad.wav"].getFullPathName(), scratch["out.wav"].getFullPathName() }));
    const auto level = json["files"][0]["inputLevel"];

    EXPECT_NEAR ((double) level["peakDbfs"], 20.0 * std::log10 (0.5), 1e-3);
    // 3984 samples at 0.25 and one at 0.5 give a mean square of about 0.062547, about 0.003 dB
    // above -12.04, inside the 0.01 tolerance.
    EXPECT_NEAR ((double) level["rmsDbfs"], 20.0 * std::log10 (0.25), 0.01);
    EXPECT_EQ ((int) level["nonFiniteSamples"], 15);
}

struct ClipCase
{
    const char* name;
    const char* bits;
    int expectedClipped;
};

void PrintTo (const ClipCase& c, std::ostream* os)
{
    *os << c.name;
}

class ClippedOutput : public RenderSafety, public ::testing::WithParamInterface<ClipCase>
{
};

// 100 samples beyond full scale and 50 exactly at it, passed through with power off.
TEST_P (ClippedOutput, IsCountedInTheReport)
{
    auto channels = testSignal (1, 4000);

    // 100 samples at 1.5 go beyond full scale and 50 at -1.0 land exactly on it.
    for (int i = 0; i < 100; ++i)
        channels[0][(size_t) (500 + i)] = 1.5f;

    for (int i = 0; i < 50; ++i)
        channels[0][(size_t) (1500 + i)] = -1.0f;

    ASSERT_TRUE (writeAudioFile (scratch["hot.wav"], channels, 44100.0, 32));
    // Arguments shared by the JSON run and the table run; each writes a different output, so
    // neither needs --force.
    const juce::StringArray common{ "--set", "power=0", "--bits", GetParam().bits,
                                    scratch["hot.wav"].getFullPathName() };

    auto json = common;
    json.insert (0, "--json");
    json.add (scratch["out.wav"].getFullPathName());
    EXPECT_EQ ((int) renderJson (run (json))["files"][0]["clippedSamples"], GetParam().expectedClipped);

    auto table = common;
    table.insert (0, "--report");
    table.add (scratch["out2.wav"].getFullPathName());
    const auto result = run (table);
    // The table mentions clipping only when the count is above 0, so the float case must not
    // contain the line.
    EXPECT_EQ (result.text.contains ("clipped: " + juce::String (GetParam().expectedClipped) + " samples"),
               GetParam().expectedClipped > 0)
        << result.text;
}

// 16-bit output counts all 100 + 50 samples; float output counts none.
INSTANTIATE_TEST_SUITE_P (RenderTool, ClippedOutput,
                          ::testing::Values (ClipCase{ "Integer16", "16", 150 }, ClipCase{ "Float", "32f", 0 }),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

//==============================================================================
struct ExitCase
{
    const char* name;
    std::vector<const char*> arguments; // {dir} is the scratch folder
    int exitCode;
};

void PrintTo (const ExitCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExitStatus : public RenderSafety, public ::testing::WithParamInterface<ExitCase>
{
};

// As --help says: 2 for a bad argument, 1 for a failure while running.
TEST_P (ExitStatus, FollowsTheHelpText)
{
    write ("in.wav", 1, 1000, 16);
    write ("in.flac", 1, 1000, 16);
    juce::StringArray arguments;

    for (const auto* argument : GetParam().arguments)
        arguments.add (juce::String (argument).replace ("{dir}", scratch.get().getFullPathName()));

    const auto result = run (arguments);
    EXPECT_EQ (result.code, GetParam().exitCode) << result.text;
    // No output of any case may be written, whatever the exit code.
    EXPECT_FALSE (scratch["out.wav"].exists() || scratch["out.flac"].exists() || scratch["out.snd"].exists());
}

INSTANTIATE_TEST_SUITE_P (
    RenderTool, ExitStatus,
    ::testing::Values (
        ExitCase{ "UnknownParameter", { "--set", "band11_ratio=2", "{dir}/in.wav", "{dir}/out.wav" }, 2 },
        ExitCase{ "ValueOutOfRange", { "--set", "band2_ratio=40", "{dir}/in.wav", "{dir}/out.wav" }, 2 },
        ExitCase{ "ChoiceNotWhole", { "--set", "band1_source=0.5", "{dir}/in.wav", "{dir}/out.wav" }, 2 },
        ExitCase{ "UnknownPreset", { "--preset", "No Such Preset", "{dir}/in.wav", "{dir}/out.wav" }, 2 },
        ExitCase{ "DepthTheOutputNameLacks", { "--bits", "32f", "{dir}/in.wav", "{dir}/out.flac" }, 2 },
        ExitCase{ "DepthTheInputFormatLacks", { "--bits", "32f", "{dir}/in.flac", "{dir}/out.snd" }, 2 },
        ExitCase{ "MissingInput", { "{dir}/missing.wav", "{dir}/out.wav" }, 1 },
        ExitCase{ "MissingPresetFile", { "--preset-file", "{dir}/none.xml", "{dir}/in.wav", "{dir}/out.wav" }, 1 }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

//==============================================================================
// 255 bytes is the usual limit of one name; the temporary name must not be longer than the output's.
TEST_F (RenderSafety, OutputNameAtTheFileSystemLimitIsWritten)
{
    const auto input = write ("in.wav", 1, 1000, 16);
    // 251 characters plus ".wav" make a 255-byte name.
    const auto name = juce::String::repeatedString ("n", 251) + ".wav";
    const auto result = run ({ input.getFullPathName(), scratch[name].getFullPathName() });

    ASSERT_EQ (result.code, 0) << result.text;
    EXPECT_EQ (framesOf (readAudioFile (scratch[name])), 1000u);
}

// The shell expands "~"; a name that reaches the tool with one is a plain name.
TEST_F (RenderSafety, TildeInARelativeNameIsNotTheHomeFolder)
{
    write ("~in.wav", 1, 1000, 16);
    // Relative names are resolved in the scratch folder, and the tilde is part of the name.
    const auto result = run ({ "~in.wav", "~out.wav" });

    ASSERT_EQ (result.code, 0) << result.text;
    EXPECT_EQ (framesOf (readAudioFile (scratch["~out.wav"])), 1000u);

    // Both files are inputs now, rendered into the rendered folder under their own names.
    const auto batch = run ({ "~in.wav", "~out.wav", "-o", "rendered" });
    ASSERT_EQ (batch.code, 0) << batch.text;
    EXPECT_EQ (namesIn (scratch["rendered"]), (juce::StringArray{ "~in.wav", "~out.wav" }));
}

TEST_F (RenderSafety, StateFileThatIsAnAudioFileIsRefused)
{
    const auto input = write ("in.wav", 1, 1000, 16);
    const auto original = bytesOf (input);

    // Both the input and the output paths are refused as a state file.
    for (const auto& statePath : { input, scratch["out.wav"] })
    {
        const auto result = run ({ "--force", "--save-state", statePath.getFullPathName(), input.getFullPathName(),
                                   scratch["out.wav"].getFullPathName() });

        EXPECT_EQ (result.code, 1) << result.text;
        EXPECT_TRUE (result.text.contains ("state file would replace")) << result.text;
        EXPECT_EQ (bytesOf (input), original);
        // out.wav is never created, in either pass.
        EXPECT_FALSE (scratch["out.wav"].exists());
    }
}
// File names are bytes: one that is not UTF-8 is read, written, reported and named in messages as is.
TEST_F (RenderSafety, NamesThatAreNotUtf8PassThroughUnchanged)
{
    const std::string input = "take\xff\xfe.wav";
    const std::string output = "out\xe9.wav";
    write ("in.wav", 1, 1000, 16);
    // Renamed through raw byte paths, so the non-UTF-8 name reaches the file system unchanged.
    ASSERT_EQ (::rename (scratch["in.wav"].getFullPathName().toRawUTF8(),
                         (scratch.get().getFullPathName().toStdString() + "/" + input).c_str()),
               0);

    // Arguments are passed as raw byte strings and the output is read as bytes, so nothing is
    // converted on the way.
    ToolProcess process (std::vector<std::string>{ "--quiet", "--report", input, output }, scratch.get());
    const auto result = process.wait();

    ASSERT_EQ (result.code, 0) << result.bytes;
    // The listing is sorted by bytes, and 'o' comes before 't'.
    EXPECT_EQ (rawNamesIn (scratch.get()), (std::vector<std::string>{ output, input })); // sorted
    // The report line shows the input's full path with the bytes as they are.
    EXPECT_NE (result.bytes.find ("/" + input + " -> "), std::string::npos) << result.bytes;
    EXPECT_NE (result.bytes.find ("/" + output + "\n"), std::string::npos) << result.bytes;

    ToolProcess missing (std::vector<std::string>{ "--quiet", "gone\xff.wav", output }, scratch.get());
    const auto failed = missing.wait();
    EXPECT_EQ (failed.code, 1);
    // An input that does not exist is named as given, raw byte included.
    EXPECT_NE (failed.bytes.find ("/gone\xff.wav: input file not found"), std::string::npos) << failed.bytes;
}
} // namespace
