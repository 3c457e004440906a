// Helpers for tests that run the built corvane-render as a child process in a temporary folder.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::render::testing
{
/** The tool under test: the one built beside the tests, or CORVANE_RENDER_TOOL from the environment
    (to run these tests against another build).
*/
inline juce::String toolPath()
{
    if (const char* path = std::getenv ("CORVANE_RENDER_TOOL"); path != nullptr && *path != 0)
        return path;

    return CORVANE_RENDER_TOOL;
}

struct Exit
{
    int code = -1;  // the exit status, or -1 when a signal ended the process
    int signal = 0; // the signal that ended it, if one did
    bool timedOut = false;
    juce::String text; // stdout and stderr
    std::string bytes; // the same, byte for byte
};

/** A running corvane-render with its output going to a file, started in a given folder. */
class ToolProcess
{
public:
    ToolProcess (const juce::StringArray& arguments, const juce::File& workingFolder)
        : ToolProcess (toStrings (arguments), workingFolder)
    {
    }

    /** Arguments as bytes, for names that are not UTF-8. */
    ToolProcess (const std::vector<std::string>& arguments, const juce::File& workingFolder)
        : log (juce::File::createTempFile (".log"))
    {
        std::vector<std::string> strings{ toolPath().toStdString() };
        strings.insert (strings.end(), arguments.begin(), arguments.end());

        pid = ::fork();

        if (pid == 0)
        {
            const int fd = ::open (log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2 (fd, STDOUT_FILENO);
            ::dup2 (fd, STDERR_FILENO);

            if (::chdir (workingFolder.getFullPathName().toRawUTF8()) != 0)
                ::_exit (126);

            std::vector<char*> argv;

            for (auto& s : strings)
                argv.push_back (s.data());

            argv.push_back (nullptr);
            ::execv (argv[0], argv.data());
            ::_exit (127);
        }
    }

    ~ToolProcess()
    {
        if (pid > 0 && ! finished)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }

        log.deleteFile();
    }

    void sendSignal (int signalNumber) const { ::kill (pid, signalNumber); }

    /** Waits for the end; a process still running after the timeout is killed and reported as such. */
    Exit wait (double timeoutSeconds = 120.0)
    {
        Exit result;
        int status = 0;
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutSeconds * 1000.0;
        pid_t ended = 0;

        while (pid > 0 && (ended = ::waitpid (pid, &status, WNOHANG)) == 0
               && juce::Time::getMillisecondCounterHiRes() < deadline)
            juce::Thread::sleep (5);

        if (pid > 0 && ended == 0)
        {
            ::kill (pid, SIGKILL);
            ended = ::waitpid (pid, &status, 0);
            result.timedOut = true;
        }

        if (ended == pid)
        {
            finished = true;

            if (WIFEXITED (status))
                result.code = WEXITSTATUS (status);
            else if (WIFSIGNALED (status))
                result.signal = WTERMSIG (status);
        }

        result.text = log.loadFileAsString();
        juce::MemoryBlock block;
        log.loadFileAsData (block);
        result.bytes.assign (static_cast<const char*> (block.getData()), block.getSize());
        return result;
    }

private:
    static std::vector<std::string> toStrings (const juce::StringArray& arguments)
    {
        std::vector<std::string> strings;

        for (const auto& argument : arguments)
            strings.push_back (argument.toStdString());

        return strings;
    }

    juce::File log;
    pid_t pid = -1;
    bool finished = false;
};

inline Exit runTool (const juce::StringArray& arguments, const juce::File& workingFolder)
{
    ToolProcess process (arguments, workingFolder);
    return process.wait();
}

/** A WAV 'fmt ' chunk of integer PCM, for files built byte by byte. */
inline void writePcmFormatChunk (juce::MemoryOutputStream& out, int channels, int sampleRate, int bits)
{
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt (sampleRate);
    out.writeInt (sampleRate * channels * bits / 8);
    out.writeShort ((short) (channels * bits / 8));
    out.writeShort ((short) bits);
}

/** Interleaves channels into a WAV, AIFF or FLAC file, by the file's extension. */
inline bool writeAudioFile (const juce::File& file, const std::vector<std::vector<float>>& channels, double sampleRate,
                            int bits)
{
    std::unique_ptr<juce::AudioFormat> format;

    if (file.hasFileExtension ("flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    else if (file.hasFileExtension ("aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (! stream->openedOk())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) channels.size(), bits, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release();
    std::vector<const float*> pointers;

    for (const auto& channel : channels)
        pointers.push_back (channel.data());

    return writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(),
                                         channels.empty() ? 0 : (int) channels.front().size());
}

/** All frames of a file as JUCE reads it, or nothing when it cannot be read. */
inline std::vector<std::vector<float>> readAudioFile (const juce::File& file, juce::String* formatName = nullptr,
                                                      int* bits = nullptr)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::make_unique<juce::FileInputStream> (file)));

    if (reader == nullptr)
        return {};

    if (formatName != nullptr)
        *formatName = reader->getFormatName();

    if (bits != nullptr)
        *bits = (int) reader->bitsPerSample;

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    std::vector<std::vector<float>> channels;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        channels.emplace_back (buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples());

    return channels;
}

/** A quiet noise-like signal that survives every format and is never silent. */
inline std::vector<std::vector<float>> testSignal (int numChannels, int numFrames)
{
    juce::Random random (11);
    std::vector<std::vector<float>> channels ((size_t) numChannels, std::vector<float> ((size_t) numFrames));

    for (auto& channel : channels)
        for (auto& sample : channel)
            sample = 0.5f * (random.nextFloat() - 0.5f) + 0.01f;

    return channels;
}

/** The names in a folder as bytes, sorted, hidden ones included. */
inline std::vector<std::string> rawNamesIn (const juce::File& folder)
{
    std::vector<std::string> names;

    if (auto* directory = ::opendir (folder.getFullPathName().toRawUTF8()))
    {
        while (const auto* entry = ::readdir (directory))
            if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
                names.emplace_back (entry->d_name);

        ::closedir (directory);
    }

    std::sort (names.begin(), names.end());
    return names;
}

/** The names in a folder, sorted, hidden ones included. */
inline juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;

    if (auto* directory = ::opendir (folder.getFullPathName().toRawUTF8()))
    {
        while (const auto* entry = ::readdir (directory))
            if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
                names.add (juce::String::fromUTF8 (entry->d_name));

        ::closedir (directory);
    }

    names.sort (false);
    return names;
}

/** A fresh folder under the temporary folder, removed with everything in it. Made by mkdtemp, so
    tests that ctest runs in parallel never share one.
*/
class ScratchFolder
{
public:
    ScratchFolder()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName().toStdString()
                       + "/corvane-render-safety-XXXXXX";

        // Without a folder every name would land in the root: stop the test instead.
        if (::mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot make a scratch folder: " + std::string (std::strerror (errno)));

        folder = juce::File (pattern);
    }

    ~ScratchFolder()
    {
        if (folder != juce::File())
            folder.deleteRecursively();
    }

    const juce::File& get() const { return folder; }

    /** A file in the folder; built from the full path so that a name starting with "~" stays a name. */
    juce::File operator[] (const juce::String& name) const
    {
        return juce::File (folder.getFullPathName() + "/" + name);
    }

private:
    juce::File folder;
};
} // namespace corvane::render::testing
