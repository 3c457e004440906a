// corvane_editor_cpu: what an open editor costs a host. Loads the built VST3 bundle through JUCE's
// hosting, opens its editor in a real window, plays generated programme through it in real time
// for a while with four bands active, and reports the CPU the process spent outside the audio
// callback (processBlock), as a percentage of one core.
//
//   corvane_editor_cpu --vst3=PATH/Corvane.vst3 [--seconds=10] [--bands=4] [--no-editor] [--minimised]
//
// --minimised minimises the window as a window manager does (it unmaps it and marks it iconic)
// before measuring: what an editor costs that nobody sees.

// JUCE's X11 declarations, to minimise the window.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <thread>

namespace
{
// At 48 kHz one 512-sample block lasts about 10.67 ms, the period the audio thread keeps.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

double seconds (const timespec& t)
{
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

// CPU time of the calling thread alone, so sleeps and other threads do not count.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return seconds (t);
}

// User plus system time summed over every thread of the process, converted from seconds and
// microseconds.
double processCpuSeconds()
{
    rusage usage{};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + 1.0e-6 * (double) usage.ru_utime.tv_usec + (double) usage.ru_stime.tv_sec
           + 1.0e-6 * (double) usage.ru_stime.tv_usec;
}

// Returns the text after the first '=' of the first argument beginning with "--key="; for example
// "--seconds=2.5" gives "2.5", and no match gives fallback.
juce::String option (const juce::StringArray& args, const juce::String& key, const juce::String& fallback)
{
    for (const auto& a : args)
        if (a.startsWith ("--" + key + "="))
            return a.fromFirstOccurrenceOf ("=", false, false);

    return fallback;
}

/** Does to the window what a window manager does when it minimises it. */
void minimiseAsAWindowManagerWould (juce::Component& window)
{
    // A window manager minimises a window by setting WM_STATE to IconicState and unmapping it;
    // this does both directly through JUCE's X11 wrappers.
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    const auto handle = (::Window) window.getWindowHandle();
    const auto wmState = juce::XWindowSystemUtilities::Atoms::getCreating (display, "WM_STATE");
    // WM_STATE holds two 32-bit items: the state, then an icon window, 0 for none.
    const long data[] = { IconicState, 0 };

    // The X calls below run under JUCE's X lock.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    x11->xChangeProperty (display, handle, wmState, wmState, 32, PropModeReplace,
                          reinterpret_cast<const unsigned char*> (data), 2);
    x11->xUnmapWindow (display, handle);
    // xSync waits until the server has handled the property change and the unmap, so the window is
    // already minimised when measuring starts.
    x11->xSync (display, False);
}

/** Hosts number parameters their own way, so parameters are found by name. */
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    // Names are compared exactly, each read with a length limit of 100.
    for (auto* p : instance.getParameters())
        if (p->getName (100) == name)
            return p;

    // A missing name is reported but does not stop the run; the setters below then change nothing.
    std::fprintf (stderr, "corvane_editor_cpu: no parameter named %s\n", name.toRawUTF8());
    return nullptr;
}

void setNormalised (juce::AudioPluginInstance& instance, const juce::String& name, float value)
{
    if (auto* p = findParameter (instance, name))
        p->setValueNotifyingHost (value);
}

void setByText (juce::AudioPluginInstance& instance, const juce::String& name, const juce::String& text)
{
    if (auto* p = findParameter (instance, name))
        p->setValueNotifyingHost (p->getValueForText (text));
}

/** A host's audio thread: one block every 512 samples of wall-clock time, noise bursts and tones. */
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p)
        : instance (p)
    {
        // processBlock works in place on one buffer, so it needs the larger of the input and
        // output counts, and at least two channels.
        buffer.setSize (juce::jmax (2, instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()),
                        blockSize);
    }

    void start()
    {
        // Measurement calls this from its first timer tick, after the window has had a second to
        // settle.
        thread = std::thread ([this] { run(); });
    }

    void stop()
    {
        // run checks running once per block, so stop waits at most about one period plus one
        // processBlock.
        running = false;

        if (thread.joinable())
            thread.join();
    }

    double getCallbackCpuSeconds() const { return callbackCpu.load(); }
    double getThreadCpuSeconds() const { return threadCpu.load(); }
    int getLateBlocks() const { return lateBlocks.load(); }

private:
    void fill()
    {
        // sample keeps counting across blocks, so the tones and the burst pattern continue without
        // a jump at block boundaries.
        for (int i = 0; i < blockSize; ++i, ++sample)
        {
            const double t = (double) sample / sampleRate;
            // The noise level switches every 12000 samples (0.25 s at 48 kHz) between 0.25 and
            // 0.05.
            const float burst = (sample / 12000) % 2 == 0 ? 0.25f : 0.05f;
            const float noise = burst * (random.nextFloat() * 2.0f - 1.0f);
            const float tone = 0.2f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t)
                               + 0.1f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1760.0 * t);

            // Every channel, sidechain included, gets the same signal.
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, noise + tone);
        }
    }

    void run()
    {
        const double start = threadCpuSeconds();
        auto next = std::chrono::steady_clock::now();
        // The period is truncated to whole microseconds: 1e6·512/48000 ≈ 10666.67 gives 10666 µs.
        const auto period = std::chrono::microseconds ((long long) (1.0e6 * blockSize / sampleRate));

        while (running)
        {
            fill();
            const double before = threadCpuSeconds();
            instance.processBlock (buffer, midi);
            // Only this thread writes callbackCpu, so a load followed by a store accumulates it;
            // the main thread reads it after stop has joined.
            callbackCpu = callbackCpu.load() + (threadCpuSeconds() - before);

            // Deadlines advance from the previous deadline, not from now, so one slow block does
            // not shift the schedule of later ones.
            next += period;

            // A block counts as late when filling and processing end after its deadline.
            if (std::chrono::steady_clock::now() > next)
                ++lateBlocks;

            // Sleeping until a past time returns at once, so the thread catches up after late
            // blocks.
            std::this_thread::sleep_until (next);
        }

        // This total covers fill, the callbacks and the loop itself; sleeping adds no thread CPU
        // time.
        threadCpu = threadCpuSeconds() - start;
    }

    juce::AudioPluginInstance& instance;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    juce::Random random{ 1234 };
    long long sample = 0;
    std::thread thread;
    std::atomic<bool> running{ true };
    std::atomic<double> callbackCpu{ 0.0 }, threadCpu{ 0.0 };
    std::atomic<int> lateBlocks{ 0 };
};

/** Lets the window settle, then measures for the given time while the message loop runs, then
    stops the loop (which can run only once).
*/
class Measurement : public juce::Timer
{
public:
    Measurement (AudioThread& a, double secondsToMeasure)
        : audio (a)
        , duration (secondsToMeasure)
    {
        // The first tick comes after one second, giving the window time to settle before anything
        // is measured.
        startTimer (1000);
    }

    void timerCallback() override
    {
        // The first tick starts the measurement and the audio; the second ends them.
        if (! measuring)
        {
            measuring = true;
            wallStart = std::chrono::steady_clock::now();
            cpuStart = processCpuSeconds();
            audio.start();
            // Re-arms the timer for the full measurement, e.g. 10 s becomes 10000 ms.
            startTimer ((int) (duration * 1000.0));
            return;
        }

        stopTimer();
        // The audio thread is joined before process CPU is read, so all of its time falls inside
        // the measured interval.
        audio.stop();
        cpu = processCpuSeconds() - cpuStart;
        wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
        // Returns control from runDispatchLoop in main.
        juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    double cpu = 0.0, wall = 0.0;

private:
    AudioThread& audio;
    const double duration;
    bool measuring = false;
    std::chrono::steady_clock::time_point wallStart;
    double cpuStart = 0.0;
};
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    const auto bundle = option (args, "vst3", {});
    const double duration = option (args, "seconds", "10").getDoubleValue();
    // The number of active bands is clamped to the plug-in's ten.
    const int bands = juce::jlimit (0, 10, option (args, "bands", "4").getIntValue());
    const bool withEditor = ! args.contains ("--no-editor");
    const bool minimised = args.contains ("--minimised");

    // A non-numeric --seconds reads as 0 and is rejected here along with a missing bundle.
    if (bundle.isEmpty() || duration <= 0.0)
    {
        std::fprintf (stderr,
                      "usage: corvane_editor_cpu --vst3=PATH/Corvane.vst3 [--seconds=10] [--bands=4] [--no-editor] "
                      "[--minimised]\n");
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, juce::File (bundle).getFullPathName());

    // The bundle must describe exactly one plug-in type.
    if (types.size() != 1)
    {
        std::fprintf (stderr, "corvane_editor_cpu: expected one plug-in in %s, found %d\n", bundle.toRawUTF8(),
                      types.size());
        return 1;
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);

    if (instance == nullptr)
    {
        std::fprintf (stderr, "corvane_editor_cpu: %s\n", error.toRawUTF8());
        return 1;
    }

    // Enabling all buses brings in the sidechain bus, whose channels count towards the buffer
    // AudioThread sizes.
    instance->enableAllBuses();
    instance->prepareToPlay (sampleRate, blockSize);

    // Centre frequencies for bands 1 to 10, set as text so the plug-in's own conversion applies.
    const char* frequencies[] = { "120", "700", "2500", "7000", "60", "300", "1500", "4000", "10000", "15000" };

    for (int band = 1; band <= 10; ++band)
    {
        const auto prefix = "Band " + juce::String (band) + " ";
        // Bands past the requested count are switched off, while every band still gets a frequency
        // and a -30 dB threshold.
        setNormalised (*instance, prefix + "Active", band <= bands ? 1.0f : 0.0f);
        setByText (*instance, prefix + "Frequency", frequencies[band - 1]);
        setByText (*instance, prefix + "Threshold", "-30");
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;

    if (withEditor)
    {
        // The editor is owned here by a unique_ptr and is handed back through editorBeingDeleted
        // before it is destroyed.
        editor.reset (instance->createEditorIfNeeded());

        if (editor == nullptr)
        {
            std::fprintf (stderr, "corvane_editor_cpu: the plug-in opened no editor\n");
            return 1;
        }

        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowIsResizable);
        editor->setVisible (true);

        // Minimising applies only when an editor is open.
        if (minimised)
            minimiseAsAWindowManagerWould (*editor);
    }

    AudioThread audio (*instance);
    Measurement measurement (audio, duration);
    // Blocks until Measurement stops the loop after the measured time.
    juce::MessageManager::getInstance()->runDispatchLoop();
    // The floor on wall time keeps the percentages finite if no time was measured.
    const double cpu = measurement.cpu, wall = juce::jmax (1.0e-9, measurement.wall);

    const auto editorSize = editor != nullptr
                                ? juce::String (editor->getWidth()) + "x" + juce::String (editor->getHeight())
                                : juce::String ("closed");
    const auto editorState = editor != nullptr && minimised ? editorSize + " minimised" : editorSize;

    if (editor != nullptr)
    {
        // The instance is told before the editor goes, matching how a host closes an editor.
        instance->editorBeingDeleted (editor.get());
        editor.reset();
    }

    instance->releaseResources();

    // The headline: everything but the plug-in's processBlock calls (the editor, the message loop,
    // the plug-in's own threads and the host's generation of test audio, which is small).
    const double outside = cpu - audio.getCallbackCpuSeconds();
    std::printf ("Played %.1f s in real time with %d bands; editor %s\n", wall, bands, editorState.toRawUTF8());
    // Each figure is CPU seconds over wall seconds; 0.5 s of CPU in 10 s reads as 5 % of one core.
    std::printf ("  process CPU            %6.2f %% of one core\n", 100.0 * cpu / wall);
    std::printf ("  audio callback         %6.2f %%\n", 100.0 * audio.getCallbackCpuSeconds() / wall);
    std::printf ("  audio thread in all    %6.2f %% (late blocks: %d)\n", 100.0 * audio.getThreadCpuSeconds() / wall,
                 audio.getLateBlocks());
    std::printf ("  outside the audio callback %6.2f %% of one core\n", 100.0 * outside / wall);
    return 0;
}
