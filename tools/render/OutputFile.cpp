/*
 * Writes outputs so that a target is replaced only by a complete, checked file. PendingFile::check
 * decides whether and where the output may go: a new name, the real file behind a link, or the
 * null device. open then creates an exclusively named temporary file beside that target and wraps
 * its descriptor in a CheckedFileStream, and writers write through getStream. commit finishes the
 * stream, checks the target again and renames the temporary file over it. CheckedFileStream
 * buffers writes in 64 KiB, sends every system call through FileCalls, and keeps its first failure
 * for finish to report.
 */
#include "OutputFile.h"

#include "NativePath.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::render
{
namespace
{
juce::String describeErrno (int error)
{
    return juce::String (std::strerror (error));
}

juce::String pathOf (const juce::File& file)
{
    return file.getFullPathName();
}

// Compares device numbers with /dev/null, so another path to the same device is recognised too; if
// /dev/null itself cannot be examined, the answer is no.
bool isNullDevice (const struct stat& info)
{
    struct stat null = {};
    return S_ISCHR (info.st_mode) && ::stat ("/dev/null", &null) == 0 && S_ISCHR (null.st_mode)
           && null.st_rdev == info.st_rdev;
}

/** Six letters and digits; with O_EXCL a clash only means another try. */
juce::String randomTag()
{
    // sizeof counts the terminating zero, so the upper bound sizeof - 2 picks only among the 36
    // letters and digits.
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // One generator per thread, seeded once, so threads draw their tags independently and share no
    // generator state.
    thread_local std::mt19937 generator{ std::random_device{}() };
    std::uniform_int_distribution<int> pick (0, (int) sizeof (letters) - 2);
    juce::String tag;

    for (int i = 0; i < 6; ++i)
        tag << juce::String::charToString ((juce::juce_wchar) letters[pick (generator)]);

    return tag;
}

/** Keeps the position so a writer can seek back to its header; nothing is stored. */
class NullStream : public juce::OutputStream
{
public:
    // Nothing needs flushing, and seeking anywhere succeeds, so a writer that rewrites its header
    // behaves exactly as it would on a file.
    void flush() override {}
    bool setPosition (juce::int64 newPosition) override
    {
        position = newPosition;
        return true;
    }
    juce::int64 getPosition() override { return position; }
    bool write (const void*, size_t numBytes) override
    {
        position += (juce::int64) numBytes;
        return true;
    }

private:
    juce::int64 position = 0;
};
} // namespace

//==============================================================================
ssize_t FileCalls::write (int fd, const void* data, size_t size)
{
    return ::write (fd, data, size);
}
off_t FileCalls::seek (int fd, off_t position)
{
    return ::lseek (fd, position, SEEK_SET);
}
int FileCalls::sync (int fd)
{
    return ::fsync (fd);
}
int FileCalls::close (int fd)
{
    return ::close (fd);
}

// One shared instance of the real calls, the default for every PendingFile.
FileCalls& FileCalls::system()
{
    static FileCalls calls;
    return calls;
}

//==============================================================================
CheckedFileStream::CheckedFileStream (int fileDescriptor, FileCalls& fileCalls)
    : fd (fileDescriptor)
    , calls (fileCalls)
    , buffer (64 * 1024)
{
}

// Closes a descriptor that finish never reached; the result of that close is not kept.
CheckedFileStream::~CheckedFileStream()
{
    if (fd >= 0)
        calls.close (fd);
}

bool CheckedFileStream::fail (const juce::String& what)
{
    // Only the first message is kept, so a seek that fails after a full disk still reports the
    // write failure behind it; always returns false so callers can return it directly.
    if (failure.isEmpty())
        failure = what;

    return false;
}

bool CheckedFileStream::flushBuffer()
{
    // Once the stream has failed, nothing more reaches the descriptor, so the file stays as it was
    // at the first error.
    if (hasFailed())
        return false;

    size_t done = 0;

    while (done < bufferUsed)
    {
        const auto written = calls.write (fd, buffer.data() + done, bufferUsed - done);

        // A write interrupted by a signal is retried; a partial write continues from where it
        // stopped.
        if (written < 0 && errno == EINTR)
            continue;

        if (written < 0)
            return fail ("write failed: " + describeErrno (errno));

        // A write that reports no bytes and no error would otherwise loop forever, so it is
        // treated as a full disk.
        if (written == 0)
            return fail ("write failed: " + describeErrno (ENOSPC));

        done += (size_t) written;
    }

    // filePosition moves only after the whole buffer is out, keeping it equal to the descriptor's
    // offset for the comparison in setPosition.
    filePosition += (juce::int64) bufferUsed;
    bufferUsed = 0;
    return true;
}

void CheckedFileStream::flush()
{
    flushBuffer();
}

bool CheckedFileStream::setPosition (juce::int64 newPosition)
{
    // The buffered bytes belong at the old offset, so they are written out before any seek.
    if (! flushBuffer())
        return false;

    // Seeking to where the descriptor already stands costs no call: after writing and flushing 100
    // bytes, setPosition(100) only sets position.
    if (newPosition != filePosition)
    {
        // A negative target or an lseek that lands elsewhere fails the stream for good.
        if (newPosition < 0 || calls.seek (fd, (off_t) newPosition) != (off_t) newPosition)
            return fail ("seek failed: " + describeErrno (errno));

        filePosition = newPosition;
    }

    position = newPosition;
    return true;
}

bool CheckedFileStream::write (const void* data, size_t numBytes)
{
    if (hasFailed())
        return false;

    const auto* bytes = static_cast<const char*> (data);

    while (numBytes > 0)
    {
        // A full buffer is written out before more is copied, so a write larger than the buffer
        // passes through it in 64 KiB pieces.
        if (bufferUsed == buffer.size() && ! flushBuffer())
            return false;

        const auto room = juce::jmin (numBytes, buffer.size() - bufferUsed);
        std::memcpy (buffer.data() + bufferUsed, bytes, room);
        bufferUsed += room;
        bytes += room;
        numBytes -= room;
        position += (juce::int64) room;
        // end tracks the furthest byte ever written, not the current position: rewriting a 44-byte
        // header at 0 after 70000 bytes leaves end at 70000 for finish to compare.
        end = juce::jmax (end, position);
    }

    return true;
}

juce::Result CheckedFileStream::finish()
{
    // After a first finish the descriptor is gone, so a second call reports the earlier failure or
    // says the stream is already closed.
    if (fd < 0)
        return juce::Result::fail (failure.isNotEmpty() ? failure : juce::String ("already closed"));

    // The return value is not needed: a failure is recorded in failure and checked just below.
    flushBuffer();

    // fsync runs only on a stream that has not failed, so the message reported is always the first
    // failure.
    if (! hasFailed() && calls.sync (fd) != 0)
        fail ("sync failed: " + describeErrno (errno));

    if (! hasFailed())
    {
        struct stat info = {};

        // The size on disk must equal end; a file system that accepted every write but holds, say,
        // 65536 of 70000 bytes is caught here.
        if (::fstat (fd, &info) != 0)
            fail ("cannot check the size: " + describeErrno (errno));
        else if ((juce::int64) info.st_size != end)
            fail ("the file holds " + juce::String ((juce::int64) info.st_size) + " of " + juce::String (end)
                  + " bytes");
    }

    // Some file systems report a full disk or a lost connection only here.
    const int closed = calls.close (fd);
    // errno is saved straight after close, because building the message below may change it.
    const int closeError = errno;
    // fd is -1 from here on, whatever close returned, so the destructor will not close it a second
    // time.
    fd = -1;

    if (closed != 0)
        fail ("close failed: " + describeErrno (closeError));

    return hasFailed() ? juce::Result::fail (failure) : juce::Result::ok();
}

//==============================================================================
PendingFile::PendingFile (const juce::File& targetFile, bool replaceExisting, FileCalls& fileCalls)
    : target (targetFile)
    , realTarget (targetFile)
    , replace (replaceExisting)
    , calls (fileCalls)
{
}

PendingFile::~PendingFile()
{
    // The stream goes first, closing its descriptor before the temporary file is unlinked.
    stream.reset();

    if (! committed)
        removeTemporary();
}

void PendingFile::removeTemporary()
{
    // A default juce::File means there is no temporary file: none was created, or it was already
    // removed or renamed.
    if (temporary != juce::File())
        ::unlink (nativePath (temporary).c_str());

    temporary = juce::File();
}

juce::Result PendingFile::check()
{
    const auto path = pathOf (target);
    struct stat linkInfo = {};

    // lstat of the name itself: a missing name is the plain case of a new file, while any other
    // error is reported rather than guessed at.
    if (! getFileInfo (target, linkInfo, false))
    {
        if (errno != ENOENT && errno != ENOTDIR)
            return juce::Result::fail (path + ": output cannot be checked (" + describeErrno (errno) + ")");

        // A new file needs an existing folder, since the temporary file is created there;
        // out/missing/x.wav fails here.
        if (! isFolder (target.getParentDirectory()))
            return juce::Result::fail (path + ": output folder does not exist");

        // realTarget stays the name as given, so the rename creates the file under that name.
        realTarget = target;
        checked = true;
        return juce::Result::ok();
    }

    struct stat info = {};

    // The name exists but stat through it fails, which the message treats as a link whose
    // destination is missing.
    if (! getFileInfo (target, info))
        return juce::Result::fail (path + ": output is a symbolic link to nothing; give the file it should point to");

    if (S_ISDIR (info.st_mode))
        return juce::Result::fail (path + ": output is a folder");

    // The null device is accepted even without replaceExisting, since nothing is written to it.
    if (isNullDevice (info))
    {
        discard = true;
        checked = true;
        return juce::Result::ok();
    }

    // A device, pipe or socket is never replaced by a file, not even with --force.
    if (! S_ISREG (info.st_mode))
        return juce::Result::fail (path + ": output exists and is not a regular file; it is never replaced");

    if (! replace)
        return juce::Result::fail (path + ": output exists (use --force to replace it)");

    // realpath resolves every link, so the rename replaces the file a link leads to and leaves the
    // link itself in place.
    char* real = ::realpath (nativePath (target).c_str(), nullptr);

    if (real == nullptr)
        return juce::Result::fail (path + ": output cannot be checked (" + describeErrno (errno) + ")");

    realTarget = juce::File (textFromBytes (real));
    std::free (real);
    keepAttributes = true;
    // The permission bits, including setuid, setgid and sticky, and the owner and group are kept
    // so that open can give them to the temporary file.
    mode = info.st_mode & 07777;
    owner = info.st_uid;
    group = info.st_gid;
    checked = true;
    return juce::Result::ok();
}

juce::Result PendingFile::open()
{
    // open runs check itself when the caller has not, so no target is written unchecked.
    if (! checked)
        if (const auto result = check(); result.failed())
            return result;

    if (discard)
    {
        nullStream = std::make_unique<NullStream>();
        return juce::Result::ok();
    }

    const auto folder = realTarget.getParentDirectory();
    int fd = -1;

    // O_EXCL makes creation fail with EEXIST when the name is taken, so a clash only costs another
    // tag; up to 100 tags are tried, and any other error stops at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        // The temporary file sits in the real target's folder, so the final rename stays within
        // one file system.
        const auto candidate = folder.getChildFile (juce::String (temporaryPrefix) + randomTag() + temporarySuffix);
        fd = ::open (nativePath (candidate).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

        if (fd >= 0)
            temporary = candidate;
        else if (errno != EEXIST)
            return juce::Result::fail (pathOf (target) + ": output cannot be written (" + describeErrno (errno) + ")");
    }

    if (fd < 0)
        return juce::Result::fail (pathOf (target) + ": output cannot be written (no free temporary name)");

    // The attributes go onto the temporary file before any audio is written, so the renamed file
    // carries them from the start.
    if (keepAttributes)
    {
        // Only root may give a file away; for anyone else the owner is already theirs, so a refusal is fine.
        [[maybe_unused]] const int chowned = ::fchown (fd, owner, group);
        [[maybe_unused]] const int chmodded = ::fchmod (fd, mode);
    }

    // The stream takes over the descriptor and closes it in finish or in its destructor.
    stream = std::make_unique<CheckedFileStream> (fd, calls);
    return juce::Result::ok();
}

juce::OutputStream& PendingFile::getStream()
{
    // In discard mode stream stays empty and every byte goes to the NullStream.
    if (discard)
        return *nullStream;

    jassert (stream != nullptr);
    return *stream;
}

juce::Result PendingFile::commit()
{
    if (discard)
    {
        committed = true;
        return juce::Result::ok();
    }

    if (stream == nullptr)
        return juce::Result::fail (pathOf (target) + ": output was never opened");

    // The stream is finished and dropped first, so its descriptor is closed before any check below
    // can return.
    const auto finished = stream->finish();
    stream.reset();

    if (finished.failed())
    {
        removeTemporary();
        return juce::Result::fail (pathOf (target) + ": output could not be written completely ("
                                   + finished.getErrorMessage() + ")");
    }

    // Something may have appeared under the target's name while we were rendering.
    struct stat info = {};

    // The name is checked again with lstat; without replace, anything that appeared there during
    // the render stops the commit, as in check.
    if (getFileInfo (target, info, false))
    {
        if (! replace)
        {
            removeTemporary();
            return juce::Result::fail (pathOf (target) + ": output exists (use --force to replace it)");
        }

        // With replace, the real file must still be a regular file; a pipe created at that path in
        // the meantime stops the commit and the temporary file is removed.
        if (getFileInfo (realTarget, info) && ! S_ISREG (info.st_mode))
        {
            removeTemporary();
            return juce::Result::fail (pathOf (target)
                                       + ": output exists and is not a regular file; it is never replaced");
        }
    }

    // rename puts the complete file in place in one step, so readers of realTarget see either the
    // old file or the new one.
    if (::rename (nativePath (temporary).c_str(), nativePath (realTarget).c_str()) != 0)
    {
        // errno is saved before removeTemporary, whose unlink may change it.
        const auto error = errno;
        removeTemporary();
        return juce::Result::fail (pathOf (target) + ": output cannot be moved into place (" + describeErrno (error)
                                   + ")");
    }

    // From here the temporary file is the target, so the destructor must not unlink it.
    committed = true;
    temporary = juce::File();

    // Make the new name durable too; a failure here cannot undo the rename any more.
    const int folder =
        ::open (nativePath (realTarget.getParentDirectory()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    // If the folder cannot be opened, the rename still stands and the result is still ok; the
    // fsync result is not checked.
    if (folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }

    return juce::Result::ok();
}

//==============================================================================
juce::Result writeFileSafely (const juce::File& target, const void* data, size_t size, bool replaceExisting)
{
    // Uses the real system calls; on every early return the destructor removes the temporary file.
    PendingFile file (target, replaceExisting);

    if (const auto opened = file.open(); opened.failed())
        return opened;

    // The result is not checked here: a failed write stays recorded in the stream, and commit
    // reports it through finish.
    file.getStream().write (data, size);
    return file.commit();
}
} // namespace corvane::render
