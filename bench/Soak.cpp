// Soak: hours of a session's abuse in minutes. Runs the processor as fast as it goes over the
// programme material with random automation every block, a factory preset change every few
// seconds and stretches of silence (where decaying filter states would turn denormal), and checks
// that the output stays finite, the heap does not grow and a block of the soaked processor costs
// what it costs a fresh one.
//   corvane_soak [seconds of audio, default 3600]
// Exits with 1 when a check fails.

#include "BenchProcessor.h"

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
double threadSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

/** The heap in use apart from the undo history, which keeps up to 30000 steps by design and is
    emptied first.
*/
size_t heapInUse (CorvaneAudioProcessor& processor)
{
    processor.getUndoManager().clearUndoHistory();
    return mallinfo2().uordblks;
}

double median (std::vector<double> values)
{
    std::nth_element (values.begin(), values.begin() + (long) values.size() / 2, values.end());
    return values[values.size() / 2];
}

/** The median cost of a block: ten bands at work on programme, then on silence after it. */
struct Cost
{
    double programme = 0.0, silence = 0.0;
};

struct SideBySide
{
    Cost soaked, fresh;
};

void setUpForCost (BenchProcessor& bench)
{
    bench.set ("power", 1.0f);
    bench.set ("mix", 100.0f);
    bench.set ("output", 0.0f);
    bench.setUpBands (10);
    bench.run (200);
}

/** The costs of the soaked processor and of a fresh one set up alike, a block of each in turn: this
    machine's speed drifts by tens of percent over seconds, and taken in turn both see the same
    drift.
*/
SideBySide measureSideBySide (BenchProcessor& soaked, BenchProcessor& fresh)
{
    constexpr int blocks = 1500;
    setUpForCost (soaked);
    setUpForCost (fresh);

    std::vector<double> programme[2], silence[2];

    const auto timeBlock = [] (BenchProcessor& bench)
    {
        const auto start = threadSeconds();
        bench.process();
        return threadSeconds() - start;
    };

    for (int i = 0; i < blocks; ++i)
    {
        for (int k = 0; k < 2; ++k)
        {
            auto& bench = k == 0 ? soaked : fresh;
            bench.loadNextBlock();
            programme[k].push_back (timeBlock (bench));
        }
    }

    for (int i = 0; i < blocks; ++i)
    {
        for (int k = 0; k < 2; ++k)
        {
            auto& bench = k == 0 ? soaked : fresh;
            bench.getBuffer().clear();
            silence[k].push_back (timeBlock (bench));
        }
    }

    return { { median (programme[0]), median (silence[0]) }, { median (programme[1]), median (silence[1]) } };
}

/** Of three side-by-side measurements, the one where the soaked processor fares best against the
    fresh one: noise may go either way, while a slowdown of the soaked processor's own (denormals,
    growing state) shows in every one.
*/
SideBySide measureBestOfThree (BenchProcessor& soaked, BenchProcessor& fresh)
{
    const auto ratio = [] (const SideBySide& m)
    { return std::max (m.soaked.programme / m.fresh.programme, m.soaked.silence / m.fresh.silence); };

    auto best = measureSideBySide (soaked, fresh);

    for (int i = 0; i < 2; ++i)
        if (const auto m = measureSideBySide (soaked, fresh); ratio (m) < ratio (best))
            best = m;

    return best;
}
} // namespace

int main (int argc, char** argv)
{
    // glibc's per-thread cache keeps freed blocks counted as in use, and fills up over a long run
    // with blocks of ever more sizes, which reads as a slow leak. Run without it.
    static constexpr const char* noThreadCache = "glibc.malloc.tcache_count=0";

    if (const char* tunables = std::getenv ("GLIBC_TUNABLES");
        tunables == nullptr || std::strstr (tunables, noThreadCache) == nullptr)
    {
        const std::string combined = tunables == nullptr ? noThreadCache : std::string (tunables) + ":" + noThreadCache;
        setenv ("GLIBC_TUNABLES", combined.c_str(), 1);
        execv ("/proc/self/exe", argv);
        std::perror ("restarting without the malloc thread cache");
        return 2;
    }

    const double seconds = argc > 1 ? std::atof (argv[1]) : 3600.0;

    if (! (seconds > 0.0))
    {
        std::fprintf (stderr, "usage: %s [seconds of audio]\n", argv[0]);
        return 2;
    }

    const ProgrammeMaterial material;
    BenchProcessor bench (material);
    auto& processor = bench.get();
    const auto presets = processor.getFactoryPresetNames();
    auto& parameters = processor.getParameters();
    juce::Random random (2026);

    const auto totalBlocks = (long) std::ceil (seconds * BenchProcessor::sampleRate / BenchProcessor::blockSize);
    const long blocksPerSecond = (long) (BenchProcessor::sampleRate / BenchProcessor::blockSize);
    long nonFinite = 0;
    // Settled once every preset has been loaded and a tenth of the run is over: what the first
    // load of each preset and the first automation set up stays.
    const long settledBlock = std::max (totalBlocks / 10, (presets.size() + 1) * 3 * blocksPerSecond);

    if (settledBlock >= totalBlocks)
    {
        std::fprintf (stderr, "a soak needs more than %ld s of audio\n", settledBlock / blocksPerSecond);
        return 2;
    }

    int presetLoads = 0;
    size_t heapBefore = 0, heapPeak = 0;

    for (long block = 0; block < totalBlocks; ++block)
    {
        const long second = block / blocksPerSecond;

        // A factory preset every few seconds, as a user auditions them.
        // Each one in turn first, then at random.
        if (block % (3 * blocksPerSecond) == 0)
        {
            const auto index = presetLoads < presets.size() ? presetLoads : random.nextInt (presets.size());
            processor.loadFactoryPreset (presets[index]);
            ++presetLoads;
        }

        // Automation arrives on the audio thread; power stays mostly on so there is work to do.
        for (int i = 0; i < 3; ++i)
            parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());

        if (random.nextInt (50) != 0)
            bench.set ("power", 1.0f);

        // Two seconds in every ten are silence.
        if (second % 10 >= 8)
            bench.getBuffer().clear();
        else
            bench.loadNextBlock();

        bench.process();

        const auto& buffer = bench.getBuffer();

        for (int ch = 0; ch < processor.getTotalNumOutputChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    ++nonFinite;

        if (block == settledBlock)
            heapBefore = heapPeak = heapInUse (processor);
        else if (block > settledBlock && block % blocksPerSecond == 0)
            heapPeak = std::max (heapPeak, heapInUse (processor));
    }

    const auto heapAfter = heapInUse (processor);
    BenchProcessor fresh (material);
    const auto cost = measureBestOfThree (bench, fresh);

    const auto programmeRatio = cost.soaked.programme / cost.fresh.programme;
    const auto silenceRatio = cost.soaked.silence / cost.fresh.silence;
    // Once settled, preset loads and automation reuse what they allocated; a leak grows with time.
    constexpr size_t heapSlack = 64 * 1024;
    const bool heapOk = heapAfter <= heapBefore + heapSlack && heapPeak <= heapBefore + heapSlack;
    const bool costOk = programmeRatio <= 1.10 && silenceRatio <= 1.10;

    std::printf ("soak: %.0f s of audio in %ld blocks\n", seconds, totalBlocks);
    std::printf ("non-finite output samples: %ld\n", nonFinite);
    std::printf ("heap in use once settled: %zu bytes, at the end %zu, at the peak %zu\n", heapBefore, heapAfter,
                 heapPeak);
    std::printf ("block cost, programme: %.2f us fresh, %.2f us soaked (x%.3f)\n", cost.fresh.programme * 1.0e6,
                 cost.soaked.programme * 1.0e6, programmeRatio);
    std::printf ("block cost, silence:   %.2f us fresh, %.2f us soaked (x%.3f)\n", cost.fresh.silence * 1.0e6,
                 cost.soaked.silence * 1.0e6, silenceRatio);

    const bool ok = nonFinite == 0 && heapOk && costOk;
    std::printf ("%s\n", ok ? "soak passed" : "soak FAILED");
    return ok ? 0 : 1;
}
