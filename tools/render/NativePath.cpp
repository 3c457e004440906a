/*
 * Converts file-name bytes to juce::String and back without loss, and reaches the file system by
 * those bytes. textFromBytes walks the bytes with validSequenceLength and escapes every byte that
 * does not start a valid sequence; bytesFromText reverses the escapes and encodes everything else
 * as UTF-8. NativeFileInputStream keeps its own position: read advances it by what arrived, and
 * setPosition clamps it to the current file size.
 */
#include "NativePath.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace corvane::render
{
namespace
{
// A byte from 0x80 to 0xff plus this base gives its escape code point; bytes below 0x80 are always
// valid one-byte sequences and never need it.
constexpr juce::juce_wchar escapeBase = 0xdc00;

bool isContinuation (unsigned char c)
{
    return (c & 0xc0) == 0x80;
}

/** The length of the valid UTF-8 sequence at text[i] (no overlong forms, no surrogates, at most
    U+10FFFF), or 0 when the byte there does not start one.
*/
size_t validSequenceLength (const std::string& text, size_t i)
{
    // Reading past the end gives 0, which fails every continuation test, so a sequence cut short
    // at the end of the string counts as invalid.
    const auto at = [&text] (size_t k) { return k < text.size() ? (unsigned char) text[k] : (unsigned char) 0; };
    const auto c = at (i);

    if (c < 0x80)
        return 1;

    if (c >= 0xc2 && c <= 0xdf)
        return isContinuation (at (i + 1)) ? 2 : 0;

    if (c >= 0xe0 && c <= 0xef)
    {
        // After 0xe0 the second byte must be at least 0xa0, which rules out overlong three-byte
        // forms; after 0xed it must be at most 0x9f, which rules out the surrogates U+D800 to
        // U+DFFF.
        const auto low = c == 0xe0 ? 0xa0 : 0x80;
        const auto high = c == 0xed ? 0x9f : 0xbf;
        return at (i + 1) >= low && at (i + 1) <= high && isContinuation (at (i + 2)) ? 3 : 0;
    }

    if (c >= 0xf0 && c <= 0xf4)
    {
        // After 0xf0 at least 0x90, so no overlong four-byte forms; after 0xf4 at most 0x8f, so
        // nothing above U+10FFFF.
        const auto low = c == 0xf0 ? 0x90 : 0x80;
        const auto high = c == 0xf4 ? 0x8f : 0xbf;
        return at (i + 1) >= low && at (i + 1) <= high && isContinuation (at (i + 2)) && isContinuation (at (i + 3))
                   ? 4
                   : 0;
    }

    // Lead bytes 0x80 to 0xc1 (stray continuations and overlong two-byte leads) and 0xf5 to 0xff
    // never start a sequence.
    return 0;
}
} // namespace

juce::String textFromBytes (const std::string& bytes)
{
    juce::String text;
    text.preallocateBytes (bytes.size() + 1);
    size_t i = 0;

    while (i < bytes.size())
    {
        const auto length = validSequenceLength (bytes, i);

        if (length == 0)
        {
            // Only the one bad byte is escaped and the scan resumes at the next, so 0xe9 followed
            // by 0x41 becomes U+DCE9 and then a plain 'A'.
            text += juce::String::charToString (escapeBase + (unsigned char) bytes[i]);
            ++i;
        }
        else
        {
            text += juce::String::fromUTF8 (bytes.data() + i, (int) length);
            i += length;
        }
    }

    return text;
}

std::string bytesFromText (const juce::String& text)
{
    std::string bytes;
    bytes.reserve ((size_t) text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        // Only U+DC80 to U+DCFF turn back into a single raw byte; every other code point is
        // written in its UTF-8 form.
        if (c >= escapeBase + 0x80 && c <= escapeBase + 0xff)
        {
            bytes += (char) (c - escapeBase);
        }
        else
        {
            // Zero-filled and long enough for a four-byte sequence, so appending it as a C string
            // stops right after the bytes written.
            char encoded[8]{};
            juce::CharPointer_UTF8 (encoded).write (c);
            bytes += encoded;
        }
    }

    return bytes;
}

bool getFileInfo (const juce::File& file, struct stat& info, bool followLinks)
{
    const auto path = nativePath (file);
    // lstat when followLinks is false, so a symbolic link is described itself rather than its
    // destination; on false, callers read errno as the call left it.
    return (followLinks ? ::stat (path.c_str(), &info) : ::lstat (path.c_str(), &info)) == 0;
}

bool isFolder (const juce::File& file)
{
    struct stat info = {};
    return getFileInfo (file, info) && S_ISDIR (info.st_mode);
}

bool existsOnDisk (const juce::File& file)
{
    struct stat info = {};
    return getFileInfo (file, info, false);
}

//==============================================================================
NativeFileInputStream::NativeFileInputStream (const juce::File& file)
    : fd (::open (nativePath (file).c_str(), O_RDONLY | O_CLOEXEC))
{
    // The error text is kept for getError; openedOk reports false, and every later read returns 0.
    if (fd < 0)
        error = std::strerror (errno);
}

NativeFileInputStream::~NativeFileInputStream()
{
    if (fd >= 0)
        ::close (fd);
}

juce::int64 NativeFileInputStream::getTotalLength()
{
    struct stat info = {};
    // Asked of the descriptor on each call, so a file that changes while open is measured as it is
    // now; -1 when nothing is open.
    return fd >= 0 && ::fstat (fd, &info) == 0 ? (juce::int64) info.st_size : -1;
}

bool NativeFileInputStream::isExhausted()
{
    return position >= getTotalLength();
}

int NativeFileInputStream::read (void* destination, int maxBytesToRead)
{
    if (fd < 0 || maxBytesToRead <= 0)
        return 0;

    int done = 0;

    while (done < maxBytesToRead)
    {
        const auto got = ::read (fd, static_cast<char*> (destination) + done, (size_t) (maxBytesToRead - done));

        // A read interrupted by a signal is retried; end of file or any other error ends the loop,
        // and the count gathered so far is returned.
        if (got < 0 && errno == EINTR)
            continue;

        if (got <= 0)
            break;

        done += (int) got;
    }

    // The position moves by what really arrived, so a short read at the end leaves it at the
    // file's end.
    position += done;
    return done;
}

bool NativeFileInputStream::setPosition (juce::int64 newPosition)
{
    // Held to the file, as JUCE's memory stream does: a seek the file system refuses (beyond its
    // largest file) would otherwise leave the position where it was, and a reader stepping over a
    // chunk that claims petabytes would go on reading inside it instead of finding the end.
    newPosition = juce::jlimit ((juce::int64) 0, juce::jmax ((juce::int64) 0, getTotalLength()), newPosition);

    // With a 1000-byte file, a seek to 5000 lands at 1000 and returns true; the position changes
    // only after lseek confirms the exact offset.
    if (fd < 0 || ::lseek (fd, (off_t) newPosition, SEEK_SET) != (off_t) newPosition)
        return false;

    position = newPosition;
    return true;
}
} // namespace corvane::render
