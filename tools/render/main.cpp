// corvane-render: runs audio files through CorvaneAudioProcessor from the command line.
#include "CorvaneAudioProcessor.h"
#include "RenderOptions.h"
#include "RenderReport.h"
#include "Renderer.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

using namespace corvane::render;

namespace
{
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;
constexpr double progressMinimumSeconds = 5.0;

void printError (const juce::String& message) { std::fprintf (stderr, "corvane-render: %s\n", message.toRawUTF8()); }

int terminalWidth()
{
    winsize size {};

    if (ioctl (STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 20)
        return size.ws_col;

    return 80;
}

/** Where each input goes; fails when two inputs would land on the same output. */
juce::Result planJobs (const RenderOptions& options, std::vector<RenderJob>& jobs)
{
    if (! options.isBatch())
    {
        jobs.push_back ({ resolvePath (options.inputs.front()), resolvePath (options.output) });
        return juce::Result::ok();
    }

    const auto folder = resolvePath (options.outputFolder);

    if (folder.existsAsFile())
        return juce::Result::fail (folder.getFullPathName() + ": output folder is a file");

    if (! folder.isDirectory() && folder.createDirectory().failed())
        return juce::Result::fail (folder.getFullPathName() + ": output folder cannot be created");

    std::map<juce::String, juce::String> taken;

    for (const auto& path : options.inputs)
    {
        const auto input = resolvePath (path);
        auto name = input.getFileName();

        if (options.format != OutputFormat::sameAsInput)
            name = input.getFileNameWithoutExtension() + getFileExtension (options.format);

        const auto output = folder.getChildFile (name);
        const auto key = output.getFullPathName();

        if (taken.count (key) > 0)
            return juce::Result::fail (input.getFullPathName() + ": would write the same output as " + taken[key] + " (" + key + ")");

        taken[key] = input.getFullPathName();
        jobs.push_back ({ input, output });
    }

    return juce::Result::ok();
}

juce::Result writeStateFile (const juce::File& file, const juce::MemoryBlock& state, bool force)
{
    if (file.exists() && ! force)
        return juce::Result::fail (file.getFullPathName() + ": state file exists (use --force to replace it)");

    if (! file.getParentDirectory().isDirectory())
        return juce::Result::fail (file.getFullPathName() + ": folder does not exist");

    juce::TemporaryFile temporary (file);

    if (! temporary.getFile().replaceWithData (state.getData(), state.getSize()) || ! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail (file.getFullPathName() + ": state file cannot be written");

    return juce::Result::ok();
}

/** Runs the jobs on worker threads, one processor per file, while this thread draws the progress bar. */
std::vector<juce::String> runJobs (const RenderOptions& options,
                                   const juce::MemoryBlock& state,
                                   const std::vector<RenderJob>& jobs,
                                   std::vector<FileReport>& reports)
{
    std::vector<juce::String> errors (jobs.size());
    reports.assign (jobs.size(), FileReport {});

    std::int64_t totalSamples = 0;
    double totalSeconds = 0.0;

    for (const auto& job : jobs)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader (job.input.existsAsFile() ? formats.createReaderFor (job.input) : nullptr);

        if (reader != nullptr && reader->lengthInSamples > 0 && reader->sampleRate > 0.0)
        {
            totalSamples += reader->lengthInSamples;
            totalSeconds += (double) reader->lengthInSamples / reader->sampleRate;
        }
    }

    const bool showProgress = ! options.quiet && isatty (STDERR_FILENO) != 0 && totalSeconds > progressMinimumSeconds;
    const int workers = juce::jlimit (1, (int) jobs.size(), options.jobs > 0 ? options.jobs : juce::SystemStats::getNumCpus());

    const Renderer renderer (options, state);
    std::atomic<std::int64_t> samplesDone { 0 };
    std::atomic<size_t> nextJob { 0 };
    std::atomic<int> finishedJobs { 0 };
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
                    errors[index] = renderer.render (jobs[index], samplesDone, reports[index]);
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

            const auto label = jobs.size() == 1 ? jobs.front().input.getFileName().toStdString()
                                                : std::to_string (finishedJobs.load()) + "/" + std::to_string (jobs.size()) + " files";
            const auto line = formatProgressLine ((double) samplesDone.load() / (double) juce::jmax<std::int64_t> (1, totalSamples),
                                                  terminalWidth() - 1,
                                                  label);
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

    // The processors run without an editor and without a message loop; the initialiser still
    // provides the message manager that the parameter tree's timer registers with.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (! options.demoOutput.empty())
    {
        const auto error = writeDemoSignal (resolvePath (options.demoOutput), options.demoSeconds, options.force);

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

        if (const auto applied = applySettings (settings, options); applied.failed())
        {
            printError (applied.getErrorMessage());
            return exitFailure;
        }

        settings.getStateInformation (state);
    }

    if (! options.saveStatePath.empty() && resolvePath (options.saveStatePath).exists() && ! options.force)
    {
        printError (resolvePath (options.saveStatePath).getFullPathName() + ": state file exists (use --force to replace it)");
        return exitFailure;
    }

    std::vector<RenderJob> jobs;

    if (const auto planned = planJobs (options, jobs); planned.failed())
    {
        printError (planned.getErrorMessage());
        return exitFailure;
    }

    std::vector<FileReport> reports;
    const auto errors = runJobs (options, state, jobs, reports);

    std::vector<FileReport> succeeded;
    bool failed = false;

    for (size_t i = 0; i < jobs.size(); ++i)
    {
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
        if (const auto written = writeStateFile (resolvePath (options.saveStatePath), state, options.force); written.failed())
        {
            printError (written.getErrorMessage());
            return exitFailure;
        }
    }

    return failed ? exitFailure : 0;
}
