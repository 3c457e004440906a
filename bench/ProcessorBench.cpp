/*
 * Times constructing and destroying one processor per iteration, with no preparation and no audio.
 */
#include "CorvaneAudioProcessor.h"

#include <benchmark/benchmark.h>

static void ProcessorConstructAndDestroy (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto processor = std::make_unique<CorvaneAudioProcessor>();
        benchmark::DoNotOptimize (processor.get());
    }
}
BENCHMARK (ProcessorConstructAndDestroy)->Unit (benchmark::kMicrosecond);
