#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <memory>
#include <vector>

namespace corvane::render
{
/** The system calls an output file's bytes go through. Tests replace them to make the disk fill up
    or a close fail at a chosen point.
*/
class FileCalls
{
public:
    virtual ~FileCalls() = default;

    virtual ssize_t write (int fd, const void* data, size_t size);
    virtual off_t seek (int fd, off_t position);
    virtual int sync (int fd);
    virtual int close (int fd);

    static FileCalls& system();
};

/** A buffered stream on a file descriptor that remembers its first failure: once a write, seek or
    flush has failed, everything after fails too, and finish() says what went wrong. The writers
    ignore errors in their destructors (final flush, header rewrite), so only this can tell.
*/
class CheckedFileStream : public juce::OutputStream
{
public:
    CheckedFileStream (int fileDescriptor, FileCalls& calls);
    ~CheckedFileStream() override;

    void flush() override;
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override { return position; }
    bool write (const void* data, size_t numBytes) override;

    /** Flushes, syncs, checks that the file holds every byte written, and closes. */
    juce::Result finish();

    bool hasFailed() const { return failure.isNotEmpty(); }

private:
    bool flushBuffer();
    bool fail (const juce::String& what);

    int fd;
    FileCalls& calls;
    std::vector<char> buffer;
    size_t bufferUsed = 0;
    juce::int64 position = 0;     // where the next byte goes
    juce::int64 filePosition = 0; // where the descriptor stands
    juce::int64 end = 0;          // one past the furthest byte written
    juce::String failure;
};

/** An output written under a short hidden temporary name beside its target (".corvane-XXXXXX.part",
    which no "*.wav" matches) and renamed over it only by commit(). Until then the target is
    untouched; if commit() is never reached or fails, the temporary file is removed.

    The target's real file is the one replaced (a symbolic link to a file stays a link), keeping its
    permission bits and, where allowed, its owner. An output that exists and is not a regular file
    is refused, except the null device, which takes the output and writes nothing.
*/
class PendingFile
{
public:
    PendingFile (const juce::File& target, bool replaceExisting, FileCalls& calls = FileCalls::system());
    ~PendingFile();

    /** Whether the target may be written: refuses folders, devices, pipes, missing folders, and
        files that exist without replaceExisting. Call before any work.
    */
    juce::Result check();

    /** Creates the temporary file (or the null stream). The stream lives until commit(). */
    juce::Result open();
    juce::OutputStream& getStream();

    /** Takes the stream back from whoever wrote to it; call before commit() when a writer owned a
        forwarding stream. Finishes the file, checks it and moves it into place.
    */
    juce::Result commit();

    bool discardsOutput() const { return discard; }
    const juce::File& getTarget() const { return target; }
    juce::File getTemporaryFile() const { return temporary; }

    /** The prefix and suffix of every temporary name, for clean-up checks. */
    static constexpr const char* temporaryPrefix = ".corvane-";
    static constexpr const char* temporarySuffix = ".part";

private:
    void removeTemporary();

    juce::File target;
    juce::File realTarget;
    bool replace;
    FileCalls& calls;
    bool checked = false;
    bool discard = false;
    bool committed = false;
    bool keepAttributes = false;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    juce::File temporary;
    std::unique_ptr<CheckedFileStream> stream;
    std::unique_ptr<juce::OutputStream> nullStream;
};

/** A stream that hands everything to another one it does not own: given to an audio writer, which
    deletes its stream, so the real stream outlives the writer and can be checked afterwards.
*/
class ForwardingStream : public juce::OutputStream
{
public:
    explicit ForwardingStream (juce::OutputStream& destination)
        : target (destination)
    {
    }

    void flush() override { target.flush(); }
    bool setPosition (juce::int64 newPosition) override { return target.setPosition (newPosition); }
    juce::int64 getPosition() override { return target.getPosition(); }
    bool write (const void* data, size_t numBytes) override { return target.write (data, numBytes); }

private:
    juce::OutputStream& target;
};

/** Writes a whole block of bytes through a PendingFile: the state file goes the same safe way as audio. */
juce::Result writeFileSafely (const juce::File& target, const void* data, size_t size, bool replaceExisting);
} // namespace corvane::render
