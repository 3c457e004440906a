#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <sys/stat.h>

namespace corvane::render
{
/** File names are bytes, and not always UTF-8. A byte that is not part of valid UTF-8 travels inside
    juce::String as one code point from U+DC80 to U+DCFF (which valid UTF-8 never holds) and turns
    back into the same byte for system calls and printed text: every name the file system holds can
    be read, written and shown unchanged.
*/
juce::String textFromBytes (const std::string& bytes);

/** The bytes again; also for messages and reports that contain such paths. */
std::string bytesFromText (const juce::String& text);

inline std::string nativePath (const juce::File& file)
{
    return bytesFromText (file.getFullPathName());
}

/** stat or lstat of the file's real name; false when it does not exist or cannot be reached. */
bool getFileInfo (const juce::File& file, struct stat& info, bool followLinks = true);

bool isFolder (const juce::File& file);
bool existsOnDisk (const juce::File& file); // anything under that name, a dangling link included

/** An input stream on a file opened by its native name (juce::FileInputStream opens by UTF-8 text). */
class NativeFileInputStream : public juce::InputStream
{
public:
    explicit NativeFileInputStream (const juce::File& file);
    ~NativeFileInputStream() override;

    bool openedOk() const { return fd >= 0; }
    const juce::String& getError() const { return error; }

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destination, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    int fd = -1;
    juce::int64 position = 0;
    juce::String error;
};
} // namespace corvane::render
