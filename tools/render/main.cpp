// corvane-render: runs audio files through CorvaneAudioProcessor from the command line.
#include "CorvaneAudioProcessor.h"
#include "InputAudio.h"
#include "Interrupt.h"
#include "NativePath.h"
#include "OutputFile.h"
#include "RenderOptions.h"
#include "RenderReport.h"
#include "Renderer.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>

using namespace corvane::render;

namespace
{
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;
constexpr double progressMinimumSeconds = 5.0;

void printError (const juce::String& message)
{
    std::fprintf (stderr, "corvane-render: %s\n", bytesFromText (message).c_str());
}

/** The file a path names after following links: device and inode, so that two spellings, a symbolic
    link and a hard link all compare equal. For a path that does not exist yet, its folder's identity
    and its name.
*/
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    juce::String name; // only for files that do not exist yet

    bool operator<(const FileIdentity& other) const
    {
        return std::tie (device, inode, name) < std::tie (other.device, other.inode, other.name);
    }

    bool operator== (const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode && name == other.name;
    }
};

std::optional<FileIdentity> identify (const juce::File& file)
{
    struct stat info = {};

    if (getFileInfo (file, info))
        return FileIdentity{ info.st_dev, info.st_ino, {} };

    if (getFileInfo (file.getParentDirectory(), info))
        return FileIdentity{ info.st_dev, info.st_ino, file.getFileName() };

    return std::nullopt;
}

int terminalWidth()
{
    winsize size{};

    if (ioctl (STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 20)
        return size.ws_col;

    return 80;
}

/** Creates a folder and any missing folders above it. */
bool createFolder (const juce::File& folder)
{
    if (isFolder (folder))
        return true;

    const auto parent = folder.getParentDirectory();

    if (parent != folder && ! createFolder (parent))
        return false;

    return ::mkdir (nativePath (folder).c_str(), 0777) == 0 || (errno == EEXIST && isFolder (folder));
}

/** Where each input goes; fails when two inputs are one file (however spelled or linked), when two
    would land on the same output, or when an output would replace another job's input.
*/
juce::Result planJobs (const RenderOptions& options, std::vector<RenderJob>& jobs)
{
    if (! options.isBatch())
    {
        jobs.push_back ({ resolvePath (options.inputs.front()), resolvePath (options.output) });
        return juce::Result::ok();
    }

    const auto folder = resolvePath (options.outputFolder);

    if (existsOnDisk (folder) && ! isFolder (folder))
        return juce::Result::fail (folder.getFullPathName() + ": output folder is a file");

    if (! isFolder (folder) && ! createFolder (folder))
        return juce::Result::fail (folder.getFullPathName() + ": output folder cannot be created");

    std::map<FileIdentity, juce::String> inputs, outputs;

    for (const auto& path : options.inputs)
    {
        const auto input = resolvePath (path);
        auto name = input.getFileName();

        if (options.format != OutputFormat::sameAsInput)
            name = input.getFileNameWithoutExtension() + getFileExtension (options.format);

        // Joined by hand: getChildFile would read a name starting with "~" as a home folder.
        const juce::File output (folder.getFullPathName() + "/" + name);

        // Missing inputs are reported when their turn comes, as before.
        if (const auto id = identify (input); id.has_value() && id->name.isEmpty())
        {
            if (inputs.count (*id) > 0)
                return juce::Result::fail (input.getFullPathName() + ": is the same file as " + inputs[*id]
                                           + "; give each input once");

            inputs[*id] = input.getFullPathName();
        }

        const auto key = identify (output).value_or (FileIdentity{ 0, 0, output.getFullPathName() });

        if (outputs.count (key) > 0)
            return juce::Result::fail (input.getFullPathName() + ": would write the same output as " + outputs[key]
                                       + " (" + output.getFullPathName() + ")");

        outputs[key] = input.getFullPathName();
        jobs.push_back ({ input, output });
    }

    // Rendering in place replaces each input with its own output; replacing another input would
    // make that job read a rendered file.
    for (const auto& job : jobs)
        if (const auto id = identify (job.output);
            id.has_value() && inputs.count (*id) > 0 && inputs[*id] != job.input.getFullPathName())
            return juce::Result::fail (job.output.getFullPathName() + ": output of " + job.input.getFullPathName()
                                       + " would replace the input " + inputs[*id]);

    return juce::Result::ok();
}

/** The --save-state target, checked with the outputs before any work: never a folder, a device or
    one of the audio files.
*/
juce::Result checkStatePath (const juce::File& file, bool force, const std::vector<RenderJob>& jobs)
{
    if (isFolder (file))
        return juce::Result::fail (file.getFullPathName() + ": state path is a folder");

    if (existsOnDisk (file) && ! force)
        return juce::Result::fail (file.getFullPathName() + ": state file exists (use --force to replace it)");

    PendingFile pending (file, force);

    if (const auto checked = pending.check(); checked.failed())
        return juce::Result::fail (checked.getErrorMessage().replace (": output ", ": state file "));

    if (const auto id = identify (file); id.has_value() && ! pending.discardsOutput())
        for (const auto& job : jobs)
            for (const auto& audio : { job.input, job.output })
                if (identify (audio) == id)
                    return juce::Result::fail (file.getFullPathName() + ": state file would replace "
                                               + audio.getFullPathName());

    return juce::Result::ok();
}

/** Runs the jobs on worker threads, one processor per file, while this thread draws the progress bar. */
std::vector<juce::String> runJobs (const RenderOptions& options, const juce::MemoryBlock& state,
                                   const std::vector<RenderJob>& jobs, std::vector<FileReport>& reports,
                                   std::vector<juce::StringArray>& warnings)
{
    std::vector<juce::String> errors (jobs.size());
    reports.assign (jobs.size(), FileReport{});
    warnings.assign (jobs.size(), {});

    std::int64_t totalSamples = 0;
    double totalSeconds = 0.0;

    for (const auto& job : jobs)
    {
        std::unique_ptr<InputAudio> input;

        if (InputAudio::open (job.input, "input", input).wasOk() && input->claimedLength > 0)
        {
            totalSamples += input->claimedLength;
            totalSeconds += (double) input->claimedLength / input->sampleRate;
        }
    }

    const bool showProgress = ! options.quiet && isatty (STDERR_FILENO) != 0 && totalSeconds > progressMinimumSeconds;
    const int workers =
        juce::jlimit (1, (int) jobs.size(), options.jobs > 0 ? options.jobs : juce::SystemStats::getNumCpus());

    const Renderer renderer (options, state);
    std::atomic<std::int64_t> samplesDone{ 0 };
    std::atomic<size_t> nextJob{ 0 };
    std::atomic<int> finishedJobs{ 0 };
    std::mutex mutex;
    std::condition_variable allDone;
    int runningWorkers = workers;

    std::vector<std::thread> threads;

    for (int w = 0; w < workers; ++w)
    {
        threads.emplace_back (
            [&]
            {
                for (auto index = nextJob++; index < jobs.size(); index = nextJob++)
                {
                    errors[index] = renderer.render (jobs[index], samplesDone, reports[index], warnings[index]);
                    ++finishedJobs;
                }

                const std::lock_guard<std::mutex> lock (mutex);
                --runningWorkers;
                allDone.notify_all();
            });
    }

    {
        std::unique_lock<std::mutex> lock (mutex);

        while (! allDone.wait_for (lock, std::chrono::milliseconds (100), [&] { return runningWorkers == 0; }))
        {
            if (! showProgress)
                continue;

            const auto label =
                jobs.size() == 1 ? bytesFromText (jobs.front().input.getFileName())
                                 : std::to_string (finishedJobs.load()) + "/" + std::to_string (jobs.size()) + " files";
            const auto line =
                formatProgressLine ((double) samplesDone.load() / (double) juce::jmax<std::int64_t> (1, totalSamples),
                                    terminalWidth() - 1, label);
            std::fprintf (stderr, "\r%s\033[K", line.c_str());
            std::fflush (stderr);
        }
    }

    for (auto& thread : threads)
        thread.join();

    if (showProgress)
        std::fprintf (stderr, "\r\033[K");

    return errors;
}

/** A --bits that the output format cannot hold is a bad argument, found before any work. The
    format may come from the input, so this looks at the inputs' headers.
*/
juce::Result checkBitDepths (const RenderOptions& options, const std::vector<RenderJob>& jobs)
{
    if (options.bits == BitDepth::sameAsInput)
        return juce::Result::ok();

    for (const auto& job : jobs)
    {
        std::unique_ptr<InputAudio> input;
        const auto inputFormat =
            InputAudio::open (job.input, "input", input).wasOk() ? input->format : OutputFormat::sameAsInput;
        const auto format = chooseOutputFormat (options, job.output, inputFormat);

        if (format != OutputFormat::sameAsInput && ! isSupported (format, options.bits))
            return juce::Result::fail ("--bits " + juce::String (bitsOf (options.bits)) + ": "
                                       + job.output.getFullPathName() + ": " + getFormatName (format)
                                       + " cannot be written at that depth");
    }

    return juce::Result::ok();
}

juce::String describeSignal (int signalNumber)
{
    switch (signalNumber)
    {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal " + juce::String (signalNumber);
    }
}
} // namespace

int main (int argc, char** argv)
{
    const auto parsed = parseArguments (std::vector<std::string> (argv + 1, argv + argc));

    if (! parsed.ok())
    {
        printError (parsed.error);
        return exitUsage;
    }

    const auto& options = parsed.options;

    if (options.help)
    {
        std::fputs (getUsageText().c_str(), stdout);
        return 0;
    }

    // Before any thread starts, so that every thread sees the handlers.
    installInterruptHandlers();

    // The processors run without an editor and without a message loop; the initialiser still
    // provides the message manager that the parameter tree's timer registers with.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (! options.demoOutput.empty())
    {
        const auto error = writeDemoSignal (resolvePath (options.demoOutput), options.demoSeconds, options.force);

        if (isInterrupted())
        {
            printError ("interrupted by " + describeSignal (getInterruptSignal())
                        + "; the unfinished file was removed");
            return 128 + getInterruptSignal();
        }

        if (error.isNotEmpty())
        {
            printError (error);
            return exitFailure;
        }

        return 0;
    }

    // The settings are applied once here, so that a wrong preset or parameter is reported once
    // and every file starts from the same state blob, the one --save-state writes.
    juce::MemoryBlock state;

    {
        CorvaneAudioProcessor settings;
        bool badArgument = false;

        if (const auto applied = applySettings (settings, options, &badArgument); applied.failed())
        {
            printError (applied.getErrorMessage());
            return badArgument ? exitUsage : exitFailure;
        }

        settings.getStateInformation (state);
    }

    std::vector<RenderJob> jobs;

    if (const auto planned = planJobs (options, jobs); planned.failed())
    {
        printError (planned.getErrorMessage());
        return exitFailure;
    }

    if (const auto depths = checkBitDepths (options, jobs); depths.failed())
    {
        printError (depths.getErrorMessage());
        return exitUsage;
    }

    const auto statePath = resolvePath (options.saveStatePath);

    if (! options.saveStatePath.empty())
    {
        if (const auto checked = checkStatePath (statePath, options.force, jobs); checked.failed())
        {
            printError (checked.getErrorMessage());
            return exitFailure;
        }
    }

    std::vector<FileReport> reports;
    std::vector<juce::StringArray> warnings;
    const auto errors = runJobs (options, state, jobs, reports, warnings);

    if (isInterrupted())
    {
        printError ("interrupted by " + describeSignal (getInterruptSignal()) + "; unfinished outputs were removed");
        return 128 + getInterruptSignal();
    }

    std::vector<FileReport> succeeded;
    bool failed = false;

    for (size_t i = 0; i < jobs.size(); ++i)
    {
        for (const auto& warning : warnings[i])
            printError ("warning: " + warning);

        if (errors[i].isNotEmpty())
        {
            printError (errors[i]);
            failed = true;
        }
        else
        {
            succeeded.push_back (reports[i]);
        }
    }

    if (options.report && ! succeeded.empty())
    {
        const auto text = options.json ? formatReportJson (succeeded) : formatReportTable (succeeded);
        std::fputs (text.c_str(), stdout);
    }

    if (! options.saveStatePath.empty() && ! failed)
    {
        if (const auto written = writeFileSafely (statePath, state.getData(), state.getSize(), options.force);
            written.failed())
        {
            printError (written.getErrorMessage().replace (": output ", ": state file "));
            return exitFailure;
        }
    }

    return failed ? exitFailure : 0;
}
