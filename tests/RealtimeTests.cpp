// Counts heap allocations made by processBlock. The global allocation functions are replaced for
// this whole executable, which is why these checks live in a binary of their own; only
// allocations on a thread that raised the flag are counted.

#include "CorvaneAudioProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace
{
// Each thread has its own flag and count, so only allocations on the thread running
// allocationsDuring are counted while the flag is up.
thread_local bool countingAllocations = false;
thread_local long allocationCount = 0;

// Counts, then takes memory from malloc; a zero-byte request is made one byte so that each new
// still returns a distinct non-null pointer, and a failure throws as a throwing new must.
void* allocate (std::size_t size)
{
    if (countingAllocations)
        ++allocationCount;

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

// std::aligned_alloc wants the size to be a multiple of the alignment, so it is rounded up: 10
// bytes at alignment 64 give (10 + 63) / 64 * 64 = 64.
void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (countingAllocations)
        ++allocationCount;

    const auto align = (std::size_t) alignment;
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;

    if (auto* p = std::aligned_alloc (align, rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

// The plain, array, nothrow and aligned forms all pass through the counting functions; the nothrow
// forms turn bad_alloc into a null pointer.
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
// Every delete form frees with std::free, which releases memory from both malloc and
// aligned_alloc.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace
{
/** Counts the allocations of one processBlock call on this thread. */
long allocationsDuring (CorvaneAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    // The MidiBuffer is made and the count reset before the flag goes up, so only processBlock's
    // own allocations fall inside the counted span.
    juce::MidiBuffer midi;
    allocationCount = 0;
    countingAllocations = true;
    processor.processBlock (buffer, midi);
    countingAllocations = false;
    return allocationCount;
}

struct RealtimeCase
{
    int mainChannels;
    int sidechainChannels;
    double sampleRate;
    int blockSize;
};

// Gives names such as "Main2_Side2_48000Hz_512" for { 2, 2, 48000.0, 512 }.
std::string nameOf (const RealtimeCase& c)
{
    return "Main" + std::to_string (c.mainChannels) + "_Side" + std::to_string (c.sidechainChannels) + "_"
           + std::to_string ((int) c.sampleRate) + "Hz_" + std::to_string (c.blockSize);
}

void PrintTo (const RealtimeCase& c, std::ostream* os) { *os << nameOf (c); }

// Zero channels disable the bus, one gives mono, and any other count gives stereo.
juce::AudioChannelSet channelSet (int channels)
{
    return channels == 0 ? juce::AudioChannelSet::disabled()
                         : (channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
}

class RealtimeTest : public ::testing::TestWithParam<RealtimeCase>
{
};
} // namespace

TEST (AllocationCounter, SeesAnAllocationOnTheCountingThread)
{
    // Guards the test below against a counter that never counts.
    allocationCount = 0;
    countingAllocations = true;
    // Making the object goes through operator new on this thread, so the count must reach at least
    // one.
    auto block = std::make_unique<juce::MemoryBlock> (128);
    countingAllocations = false;
    EXPECT_GE (allocationCount, 1);
}

TEST_P (RealtimeTest, ProcessBlockNeverAllocatesWhileEveryParameterIsAutomated)
{
    const auto c = GetParam();
    auto processor = std::make_unique<CorvaneAudioProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet (c.mainChannels));
    layout.inputBuses.add (channelSet (c.sidechainChannels));
    layout.outputBuses.add (channelSet (c.mainChannels));
    ASSERT_TRUE (processor->setBusesLayout (layout));
    // Preparation runs before any counting, so allocations it makes are allowed.
    processor->prepareToPlay (c.sampleRate, c.blockSize);

    const auto& parameters = processor->getParameters();
    // The loop below must move every parameter; if the count changes, the test stops here rather
    // than quietly skipping the new ones.
    ASSERT_EQ (parameters.size(), 113);

    juce::Random random (1234);
    juce::AudioBuffer<float> buffer (c.mainChannels + c.sidechainChannels, c.blockSize);
    long total = 0;

    for (int block = 0; block < 400; ++block)
    {
        // Every parameter moves between blocks; some blocks are shorter than announced, and
        // a few carry non-finite samples, so the cleaning path runs as well.
        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost (random.nextFloat());

        // Blocks with block % 7 == 3 get a random length of 1 + nextInt (blockSize), for example 1
        // to 37 when the announced size is 37.
        const int n = block % 7 == 3 ? 1 + random.nextInt (c.blockSize) : c.blockSize;
        // The buffer was made at the announced size and avoidReallocating is true, so shrinking it
        // here does not allocate and cannot be blamed on processBlock.
        buffer.setSize (buffer.getNumChannels(), n, false, false, true);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

        // Blocks 5, 16, 27 and so on get one NaN at a random channel and sample.
        if (block % 11 == 5)
            buffer.setSample (random.nextInt (buffer.getNumChannels()), random.nextInt (n),
                              std::numeric_limits<float>::quiet_NaN());

        total += allocationsDuring (*processor, buffer);
    }

    EXPECT_EQ (total, 0);
}

// Together these cover mono and stereo mains, absent and mono sidechains, four sample rates, and
// block sizes down to 37.
INSTANTIATE_TEST_SUITE_P (Layouts, RealtimeTest,
                          ::testing::Values (RealtimeCase { 2, 2, 48000.0, 512 }, RealtimeCase { 2, 0, 44100.0, 64 },
                                             RealtimeCase { 1, 1, 96000.0, 1024 }, RealtimeCase { 2, 1, 32000.0, 37 }),
                          [] (const auto& testInfo) { return nameOf (testInfo.param); });
