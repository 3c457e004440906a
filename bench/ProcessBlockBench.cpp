// processBlock at 48 kHz, 512-sample blocks, stereo main with a stereo sidechain, against a plain
// reference kernel run by the same binary. Only the processBlock call (or the kernel call) is timed,
// in thread CPU time; filling the host buffer and setting parameters between blocks happen outside.

#include "BenchProcessor.h"
#include "HeapCounter.h"
#include "ReferenceKernel.h"
#include "SpectrumAnalyser.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <malloc.h>

using namespace corvane;

namespace
{
const ProgrammeMaterial& getMaterial()
{
    static const ProgrammeMaterial material;
    return material;
}

constexpr int settleBlocks = 200; // about 2 s: ramps done, first designs made, analyser running

/** The calling thread's CPU time in seconds. The machine's cores are shared, so wall-clock time
    would also count the time other processes hold the core.
*/
double threadCpuSeconds() noexcept
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

/** Times one call per iteration (thread CPU time) and reports nanoseconds per stereo frame, the
    real-time factor and how many operator new calls the timed calls made per block (the audio path
    should make none).
*/
template <typename BeforeBlock, typename ProcessBlock>
void runTimedBlocks (benchmark::State& state, int blockSize, BeforeBlock&& beforeBlock, ProcessBlock&& processBlock)
{
    double seconds = 0.0;
    std::int64_t newCalls = 0;

    for (auto _ : state)
    {
        beforeBlock();

        const auto newCallsBefore = HeapCounter::getAllocationCount();
        const double start = threadCpuSeconds();
        processBlock();
        const double elapsed = threadCpuSeconds() - start;
        newCalls += HeapCounter::getAllocationCount() - newCallsBefore;

        seconds += elapsed;
        state.SetIterationTime (elapsed);
    }

    const double frames = (double) state.iterations() * blockSize;
    state.counters["ns_per_frame"] = seconds * 1.0e9 / frames;
    state.counters["realtime_factor"] = (frames / BenchProcessor::sampleRate) / seconds;
    state.counters["new_calls_per_block"] = (double) newCalls / (double) state.iterations();
}

void timeProcessor (benchmark::State& state, BenchProcessor& processor)
{
    runTimedBlocks (
        state, BenchProcessor::blockSize, [&] { processor.loadNextBlock(); }, [&] { processor.process(); });
}

//==============================================================================
void ReferenceKernel10Bands (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto& material = getMaterial();
    ReferenceKernel kernel (BenchProcessor::sampleRate);
    juce::AudioBuffer<float> buffer (4, BenchProcessor::blockSize);
    int position = 0;

    float* main[] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };
    const float* key[] = { buffer.getReadPointer (2), buffer.getReadPointer (3) };

    runTimedBlocks (
        state, BenchProcessor::blockSize, [&] { position = material.fillHostBuffer (buffer, position); },
        [&]
        {
            kernel.process (main, key, BenchProcessor::blockSize);
            benchmark::ClobberMemory();
        });

    benchmark::DoNotOptimize (kernel.getEnvelopeSum());
}

void ProcessBlock1Band (benchmark::State& state)
{
    BenchProcessor processor (getMaterial());
    processor.setUpBands (1);
    processor.run (settleBlocks);
    timeProcessor (state, processor);
}

void ProcessBlock10Bands (benchmark::State& state)
{
    BenchProcessor processor (getMaterial());
    processor.setUpBands (numBands);
    processor.run (settleBlocks);
    timeProcessor (state, processor);
}

/** One band, bypassed: its detector and meter still run, its gain stage does nothing. */
void ProcessBlock1BandBypassed (benchmark::State& state)
{
    BenchProcessor processor (getMaterial());
    processor.setUpBands (1);
    processor.set ("band1_bypass", 1.0f);
    processor.run (settleBlocks);
    timeProcessor (state, processor);
}

/** Ten bands with the fifth heard alone: solo (through its band-pass) or listen (its detector). */
void ProcessBlock10BandsMonitored (benchmark::State& state)
{
    BenchProcessor processor (getMaterial());
    processor.setUpBands (numBands);
    const auto mode = state.range (0) == 0 ? CorvaneAudioProcessor::MonitorMode::solo
                                           : CorvaneAudioProcessor::MonitorMode::listen;
    processor.get().setMonitor ({ mode, 4 });
    processor.run (settleBlocks);
    timeProcessor (state, processor);
    state.SetLabel (state.range (0) == 0 ? "solo" : "listen");
}

/** Frequency, width and threshold of all ten bands follow slow LFOs; new values are set before every
    block, so the 30 ms smoothers never arrive and the filters are redesigned as often as allowed.
*/
void ProcessBlock10BandsGliding (benchmark::State& state)
{
    BenchProcessor processor (getMaterial());
    processor.setUpBands (numBands);
    processor.run (settleBlocks);

    const double blockSeconds = BenchProcessor::blockSize / BenchProcessor::sampleRate;
    double time = 0.0;

    const auto setGlidingTargets = [&]
    {
        time += blockSeconds;

        for (int band = 0; band < numBands; ++band)
        {
            const double phase = juce::MathConstants<double>::twoPi * 0.5 * time + band * 0.6;
            processor.setBand (band, frequencyField,
                               BenchProcessor::bandCentre (band) * (float) std::pow (2.0, 0.5 * std::sin (phase)));
            processor.setBand (band, widthField, (float) (2.0 + std::sin (phase * 1.3)));
            processor.setBand (band, thresholdField, (float) (-30.0 + 8.0 * std::sin (phase * 0.7)));
        }
    };

    runTimedBlocks (
        state, BenchProcessor::blockSize,
        [&]
        {
            setGlidingTargets();
            processor.loadNextBlock();
        },
        [&] { processor.process(); });
}

/** What the engine costs with every band off: dry copy, smoother advances, mix, output and power,
    and the spectrum analysis, which runs whatever the bands do.
*/
void ProcessBlockNoActiveBands (benchmark::State& state)
{
    BenchProcessor processor (getMaterial());
    processor.setUpBands (0);
    processor.run (settleBlocks);
    timeProcessor (state, processor);
}

/** The spectrum analyser on its own, fed as processBlock feeds it: the mono mixes of the dry input
    and of the output, in 8-sample chunks, 512 samples per iteration, so that every fourth iteration
    carries the two 4096-point transforms and the two 320-point conversions. processBlock offers no
    way to switch the analysis off, so this is its share: compare it with ProcessBlock10Bands.
*/
void SpectrumAnalyserOnly (benchmark::State& state)
{
    const auto& material = getMaterial();
    const int length = material.getLength();
    std::vector<float> inputMono ((size_t) length), outputMono ((size_t) length);

    for (int i = 0; i < length; ++i)
    {
        const float left = material.getMain().getSample (0, i), right = material.getMain().getSample (1, i);
        inputMono[(size_t) i] = (left + right) * 0.5f;
        outputMono[(size_t) i] = (left * 0.7f + right * 0.8f) * 0.5f; // stands in for the processed output
    }

    const juce::ScopedNoDenormals noDenormals;
    auto analyser = std::make_unique<SpectrumAnalyser>();
    analyser->setSampleRate (BenchProcessor::sampleRate);
    analyser->clear();
    int position = 0;

    const auto pushBlock = [&]
    {
        for (int start = 0; start < BenchProcessor::blockSize; start += BandEngine::maxChunkLength)
            analyser->push (inputMono.data() + position + start, outputMono.data() + position + start,
                            BandEngine::maxChunkLength);
    };

    const auto advance = [&]
    {
        position += BenchProcessor::blockSize;

        if (position + BenchProcessor::blockSize > length)
            position = 0;
    };

    for (int i = 0; i < settleBlocks; ++i)
    {
        pushBlock();
        advance();
    }

    runTimedBlocks (state, BenchProcessor::blockSize, advance, pushBlock);
    benchmark::DoNotOptimize (analyser->getOutputLevelDb (100));
}

//==============================================================================
std::int64_t mallocBytesInUse()
{
    const auto info = mallinfo2();
    return (std::int64_t) (info.uordblks + info.hblkhd);
}

/** Heap held by one processor built and prepared at 48 kHz with 512-sample blocks. A first instance
    is built and destroyed beforehand so that JUCE's process-wide, create-once objects are not
    counted. heap_bytes counts everything malloc hands out (JUCE's HeapBlock and AudioBuffer use
    malloc directly), new_bytes only what went through operator new.
*/
void PreparedInstanceHeap (benchmark::State& state)
{
    const auto build = []
    {
        auto processor = std::make_unique<CorvaneAudioProcessor>();
        processor->setRateAndBufferSizeDetails (BenchProcessor::sampleRate, BenchProcessor::blockSize);
        processor->prepareToPlay (BenchProcessor::sampleRate, BenchProcessor::blockSize);
        return processor;
    };

    build().reset();

    std::int64_t heapBytes = 0, newBytes = 0;

    for (auto _ : state)
    {
        const auto mallocBefore = mallocBytesInUse();
        const auto newBefore = HeapCounter::getLiveBytes();
        auto processor = build();
        heapBytes = mallocBytesInUse() - mallocBefore;
        newBytes = HeapCounter::getLiveBytes() - newBefore;
        benchmark::DoNotOptimize (processor.get());
    }

    state.counters["heap_bytes"] = (double) heapBytes;
    state.counters["heap_MiB"] = (double) heapBytes / (1024.0 * 1024.0);
    state.counters["new_bytes"] = (double) newBytes;
}
} // namespace

BENCHMARK (ReferenceKernel10Bands)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (ProcessBlock1Band)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (ProcessBlock10Bands)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (ProcessBlock10BandsGliding)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (ProcessBlock1BandBypassed)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (ProcessBlock10BandsMonitored)->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (ProcessBlockNoActiveBands)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (SpectrumAnalyserOnly)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (PreparedInstanceHeap)->Iterations (1)->Unit (benchmark::kMillisecond);
