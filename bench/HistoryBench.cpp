#include "CorvaneAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace
{
// Bytes the allocator has handed out and not yet had back.
size_t heapBytesInUse()
{
    return mallinfo2().uordblks;
}

void recordStep (CorvaneAudioProcessor& processor, int step)
{
    processor.beginTransaction ("Edit Band");
    corvane::BandSettings band;
    band.active = true;
    band.frequency = 100.0f + (float) (step % 9973); // every step changes its slot
    processor.editBand (step % corvane::numBands, band);
    processor.commitTransaction();
}
} // namespace

/** One gesture: begin, a band edit, commit with its two snapshots. */
static void HistoryBeginCommit (benchmark::State& state)
{
    CorvaneAudioProcessor processor;
    processor.loadFactoryPreset ("Mastering Gentle");
    int step = 0;

    for (auto _ : state)
        recordStep (processor, step++);

    state.counters["stepBytes"] = (double) processor.getNewestHistoryStepSize();
}
BENCHMARK (HistoryBeginCommit)->Unit (benchmark::kMicrosecond);

/** Memory the history takes per step once full, measured as heap growth. */
static void HistoryMemoryPerStep (benchmark::State& state)
{
    const int steps = (int) state.range (0);

    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<CorvaneAudioProcessor>();
        processor->loadFactoryPreset ("Mastering Gentle");
        const auto before = heapBytesInUse();
        state.ResumeTiming();

        for (int step = 0; step < steps; ++step)
            recordStep (*processor, step);

        state.PauseTiming();
        state.counters["heapBytesPerStep"] = (double) (heapBytesInUse() - before) / steps;
        state.counters["storedBytesPerStep"] = (double) processor->getNewestHistoryStepSize();
        processor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (HistoryMemoryPerStep)->Arg (5000)->Iterations (1)->Unit (benchmark::kMillisecond);

/** Undo and redo of one band edit: each unpacks and applies a whole snapshot. */
static void HistoryUndoRedo (benchmark::State& state)
{
    CorvaneAudioProcessor processor;
    recordStep (processor, 1);

    for (auto _ : state)
    {
        processor.undo();
        processor.redo();
    }
}
BENCHMARK (HistoryUndoRedo)->Unit (benchmark::kMicrosecond);
