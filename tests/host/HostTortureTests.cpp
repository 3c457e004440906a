// What hosts and users put a plug-in through, on the built bundles: any block size up to the
// prepared one, any sample rate, re-preparing while running, parameters thrown around every block,
// hostile input samples, states moved between running instances and instances running at once.

#include "ExpectedPlugin.h"
#include "HostedPlugin.h"
#include "MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <malloc.h>
#include <thread>
#include <vector>

using namespace hosted;

namespace
{
using expected::Set;
using expected::toChannelSet;

constexpr int maxBlockSize = 8192;

bool allFinite (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

/** One hosted instance with a buffer large enough for its widest layout and largest block. */
struct Rig
{
    explicit Rig (Format format)
        : plugin (loadPlugin (format))
    {
    }

    bool valid() const { return plugin.instance != nullptr; }
    juce::AudioPluginInstance& instance() { return *plugin.instance; }

    bool setLayout (Set main, Set sidechain)
    {
        return instance().setBusesLayout (busesLayout (toChannelSet (main), toChannelSet (sidechain)));
    }

    int numChannels()
    {
        return juce::jmax (instance().getTotalNumInputChannels(), instance().getTotalNumOutputChannels());
    }
    int numOutputs() { return instance().getTotalNumOutputChannels(); }

    void prepare (double rate, int maxSize)
    {
        instance().prepareToPlay (rate, maxSize);
        buffer.setSize (numChannels(), maxSize, false, true, true);
    }

    /** Processes the first numSamples of the buffer, which the caller has filled. */
    void process (int numSamples)
    {
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
        instance().processBlock (view, midi);
    }

    void fillNoise (int numSamples, float level)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * level);
    }

    void setParameter (const juce::String& name, float normalised)
    {
        if (auto* p = findParameter (instance(), name))
            p->setValueNotifyingHost (normalised);
    }

    void activateAllBands()
    {
        for (int band = 1; band <= 10; ++band)
            setParameter ("Band " + juce::String (band) + " Active", 1.0f);
    }

    /** The plug-in's own parameters, without a wrapper's bypass switch. */
    std::vector<juce::AudioProcessorParameter*> ownParameters()
    {
        std::vector<juce::AudioProcessorParameter*> result;

        for (auto* p : instance().getParameters())
            if (p != instance().getBypassParameter())
                result.push_back (p);

        return result;
    }

    LoadedPlugin plugin;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    juce::Random random{ 11 };
};

class HostTorture : public ::testing::TestWithParam<Format>
{
};

std::string formatName (const ::testing::TestParamInfo<Format>& info)
{
    return nameOf (info.param);
}
} // namespace

TEST_P (HostTorture, EveryBlockSizeAndSampleRateGivesFiniteOutput)
{
    Rig rig (GetParam());
    ASSERT_TRUE (rig.valid());
    rig.activateAllBands();

    const int fixedSizes[] = { 1, 2, 3, 5, 17, 64, 127, 511, 512, 513, 2047, 2048, 2049, 4096, 8191, 8192 };

    // Prepared again at each rate without being released first, as some hosts do.
    for (const double rate : { 8000.0, 44100.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        rig.prepare (rate, maxBlockSize);

        std::vector<int> sizes (std::begin (fixedSizes), std::end (fixedSizes));

        for (int i = 0; i < 24; ++i)
            sizes.push_back (1 + rig.random.nextInt (maxBlockSize));

        for (const int size : sizes)
        {
            rig.fillNoise (size, 1.0f);
            rig.process (size);
            ASSERT_TRUE (allFinite (rig.buffer, rig.numOutputs(), size)) << "block of " << size;
        }
    }

    rig.instance().releaseResources();
}

TEST_P (HostTorture, ParametersThrownAroundEveryBlockGiveFiniteOutput)
{
    Rig rig (GetParam());
    ASSERT_TRUE (rig.valid());
    rig.prepare (48000.0, 1024);
    const auto parameters = rig.ownParameters();
    auto* power = findParameter (rig.instance(), "Power");
    ASSERT_NE (power, nullptr);

    for (int block = 0; block < 300; ++block)
    {
        // Automation arrives on the audio thread: extremes, then random values.
        for (auto* p : parameters)
        {
            const auto kind = block % 3;
            p->setValue (kind == 0 ? 0.0f : kind == 1 ? 1.0f : rig.random.nextFloat());
        }

        power->setValue (1.0f);
        const int size = 1 + rig.random.nextInt (1024);
        rig.fillNoise (size, 1.0f);
        rig.process (size);
        ASSERT_TRUE (allFinite (rig.buffer, rig.numOutputs(), size)) << "block " << block;
    }
}

namespace
{
enum class Input
{
    silence,
    fullScaleNoise,
    dc,
    denormals,
    isolatedNaN,
    isolatedInfinity
};

const char* nameOf (Input input)
{
    switch (input)
    {
        case Input::silence:
            return "Silence";
        case Input::fullScaleNoise:
            return "FullScaleNoise";
        case Input::dc:
            return "DC";
        case Input::denormals:
            return "Denormals";
        case Input::isolatedNaN:
            return "IsolatedNaN";
        case Input::isolatedInfinity:
            return "IsolatedInfinity";
    }

    return "?";
}

float sampleOf (Input input, juce::Random& random, int index)
{
    switch (input)
    {
        case Input::silence:
            return 0.0f;
        case Input::fullScaleNoise:
            return random.nextFloat() * 2.0f - 1.0f;
        case Input::dc:
            return 1.0f;
        case Input::denormals:
            return (random.nextBool() ? 1.0f : -1.0f) * 1.0e-40f * random.nextFloat();
        case Input::isolatedNaN:
            return index % 997 == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.25f * (random.nextFloat() - 0.5f);
        case Input::isolatedInfinity:
            return index % 1009 == 0 ? (index % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::infinity()
                                     : 0.25f * (random.nextFloat() - 0.5f);
    }

    return 0.0f;
}

struct InputCase
{
    Format format;
    Input input;
};

class HostTortureInput : public ::testing::TestWithParam<InputCase>
{
};

std::vector<InputCase> inputCases()
{
    std::vector<InputCase> cases;

    for (const auto format : { Format::vst3, Format::lv2 })
        for (const auto input : { Input::silence, Input::fullScaleNoise, Input::dc, Input::denormals,
                                  Input::isolatedNaN, Input::isolatedInfinity })
            cases.push_back ({ format, input });

    return cases;
}
} // namespace

// Power on: whatever comes in, what goes out is finite, and silence stays exact silence at every
// frame (a stray value at some period, the analyser's hop for one, would show). Power off: the
// input comes back bit for bit, whatever it holds.
TEST_P (HostTortureInput, PowerOnGivesFiniteOutputAndPowerOffGivesTheInput)
{
    const auto& c = GetParam();

#if JUCE_DEBUG
    // JUCE's LV2 wrapper asserts that its input holds no NaN before the plug-in sees it; the
    // plug-in's own handling is checked through VST3 here and in every build through LV2.
    if (c.format == Format::lv2 && c.input == Input::isolatedNaN)
        GTEST_SKIP() << "JUCE's LV2 wrapper asserts on NaN input in debug builds";
#endif

    Rig rig (c.format);
    ASSERT_TRUE (rig.valid());
    rig.activateAllBands();
    rig.prepare (48000.0, maxBlockSize);

    const int sizes[] = { 1, 37, 512, 2048, 333, 4096, 8192 };
    const int mainChannels = rig.numOutputs();
    int frame = 0;

    const auto runBlocks = [&] (bool powerOn, int repeats)
    {
        for (int r = 0; r < repeats; ++r)
        {
            for (const int size : sizes)
            {
                for (int ch = 0; ch < rig.buffer.getNumChannels(); ++ch)
                    for (int i = 0; i < size; ++i)
                        rig.buffer.setSample (ch, i, sampleOf (c.input, rig.random, frame + i));

                const juce::AudioBuffer<float> input (rig.buffer);
                rig.process (size);

                for (int ch = 0; ch < mainChannels; ++ch)
                {
                    for (int i = 0; i < size; ++i)
                    {
                        const auto out = rig.buffer.getSample (ch, i);

                        if (powerOn)
                        {
                            ASSERT_TRUE (std::isfinite (out)) << "frame " << frame + i;

                            if (c.input == Input::silence)
                            {
                                ASSERT_EQ (out, 0.0f) << "frame " << frame + i;
                            }
                        }
                        else
                        {
                            ASSERT_TRUE (sameBits (out, input.getSample (ch, i))) << "frame " << frame + i;
                        }
                    }
                }

                frame += size;
            }
        }
    };

    runBlocks (true, 3);

    // The switch arrives with the next block and fades for 30 ms; a few blocks see it through.
    rig.setParameter ("Power", 0.0f);
    rig.fillNoise (maxBlockSize, 0.1f);
    rig.process (maxBlockSize);
    runBlocks (false, 2);
}

INSTANTIATE_TEST_SUITE_P (Inputs, HostTortureInput, ::testing::ValuesIn (inputCases()),
                          [] (const auto& testInfo) {
                              return std::string (nameOf (testInfo.param.format)) + "_" + nameOf (testInfo.param.input);
                          });

TEST_P (HostTorture, AStateMovesIntoAnotherRunningInstance)
{
    Rig source (GetParam()), target (GetParam());
    ASSERT_TRUE (source.valid() && target.valid());
    source.prepare (48000.0, 512);
    target.prepare (48000.0, 512);

    // Random values for every parameter of the source, which differ from the defaults the target has.
    for (auto* p : source.ownParameters())
        p->setValueNotifyingHost (source.random.nextFloat());

    source.fillNoise (512, 0.5f);
    source.process (512);

    juce::MemoryBlock state;
    source.instance().getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    std::atomic<bool> running{ true };
    std::atomic<int> blocksAfterRestore{ -1 };

    std::thread audio (
        [&]
        {
            while (running.load())
            {
                target.fillNoise (512, 0.5f);
                target.process (512);

                if (blocksAfterRestore.load() >= 0)
                    ++blocksAfterRestore;
            }
        });

    std::thread sourceAudio (
        [&]
        {
            juce::AudioBuffer<float> buffer (source.numChannels(), 512);
            juce::MidiBuffer midi;

            for (int block = 0; block < 50; ++block)
            {
                buffer.clear();
                source.instance().processBlock (buffer, midi);
            }
        });

    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    target.instance().setStateInformation (state.getData(), (int) state.getSize());
    blocksAfterRestore = 0;

    while (blocksAfterRestore.load() < 10)
        std::this_thread::yield();

    running = false;
    audio.join();
    sourceAudio.join();

    // The target now holds exactly what the source saved; one that ignored the restore would
    // still hold its defaults, which differ from the random values above.
    juce::MemoryBlock restored;
    target.instance().getStateInformation (restored);
    EXPECT_EQ (restored, state);

    juce::MemoryBlock untouched;
    Rig fresh (GetParam());
    ASSERT_TRUE (fresh.valid());
    fresh.instance().getStateInformation (untouched);
    EXPECT_NE (untouched, state);
}

TEST_P (HostTorture, InstancesRunningAtOnceOnTheirOwnThreadsAgree)
{
    constexpr int numInstances = 3, numBlocks = 120, size = 256;
    std::vector<std::unique_ptr<Rig>> rigs;

    for (int i = 0; i < numInstances; ++i)
    {
        rigs.push_back (std::make_unique<Rig> (GetParam()));
        ASSERT_TRUE (rigs.back()->valid());
        rigs.back()->activateAllBands();
        rigs.back()->prepare (48000.0, size);
    }

    std::vector<std::vector<float>> outputs ((size_t) numInstances);
    std::vector<std::thread> threads;

    for (int n = 0; n < numInstances; ++n)
    {
        threads.emplace_back (
            [&rig = *rigs[(size_t) n], &output = outputs[(size_t) n]]
            {
                juce::Random random (5); // the same input for every instance

                for (int block = 0; block < numBlocks; ++block)
                {
                    for (int ch = 0; ch < rig.buffer.getNumChannels(); ++ch)
                        for (int i = 0; i < size; ++i)
                            rig.buffer.setSample (ch, i, random.nextFloat() - 0.5f);

                    rig.process (size);

                    for (int ch = 0; ch < rig.numOutputs(); ++ch)
                        output.insert (output.end(), rig.buffer.getReadPointer (ch),
                                       rig.buffer.getReadPointer (ch) + size);
                }
            });
    }

    for (auto& t : threads)
        t.join();

    for (int n = 1; n < numInstances; ++n)
    {
        ASSERT_EQ (outputs[(size_t) n].size(), outputs[0].size());

        for (size_t i = 0; i < outputs[0].size(); ++i)
            ASSERT_TRUE (sameBits (outputs[(size_t) n][i], outputs[0][i])) << "instance " << n << ", sample " << i;
    }

    for (const auto sample : outputs[0])
        ASSERT_TRUE (std::isfinite (sample));
}

TEST_P (HostTorture, LayoutsChangeBetweenRuns)
{
    Rig rig (GetParam());
    ASSERT_TRUE (rig.valid());
    rig.activateAllBands();

    struct Layout
    {
        Set main, sidechain;
    };

    // An LV2 bundle has fixed ports: stereo with its sidechain is all a host can ask of it.
    const std::vector<Layout> layouts =
        GetParam() == Format::vst3 ? std::vector<Layout>{ { Set::stereo, Set::stereo },   { Set::mono, Set::mono },
                                                          { Set::stereo, Set::disabled }, { Set::mono, Set::stereo },
                                                          { Set::stereo, Set::mono },     { Set::stereo, Set::stereo } }
                                   : std::vector<Layout>{ { Set::stereo, Set::stereo } };

    for (const auto& layout : layouts)
    {
        rig.instance().releaseResources();

        if (! rig.setLayout (layout.main, layout.sidechain))
            continue;

        rig.prepare (44100.0, 700);

        for (int block = 0; block < 40; ++block)
        {
            const int size = 1 + rig.random.nextInt (700);
            rig.fillNoise (size, 0.8f);
            rig.process (size);
            ASSERT_TRUE (allFinite (rig.buffer, rig.numOutputs(), size));
        }
    }
}

namespace
{
/** Bytes the heap holds in use; zero where a sanitizer replaces the allocator. */
size_t heapInUse()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return 0;
#else
    return mallinfo2().uordblks;
#endif
}
} // namespace

// Opening and closing the editor while the audio thread keeps processing, as users do with a
// running session; the sanitized build and JUCE's leak detector check what is left at exit.
TEST_P (HostTorture, TheEditorOpensAndClosesFiftyTimesWhileAudioRuns)
{
    constexpr int cycles = 50, warmUpCycles = 5, size = 512;
    Rig rig (GetParam());
    ASSERT_TRUE (rig.valid());
    ASSERT_TRUE (rig.instance().hasEditor());
    rig.activateAllBands();
    rig.prepare (48000.0, size);

    std::atomic<bool> stop{ false };
    std::atomic<int> blocks{ 0 }, nonFiniteBlocks{ 0 };

    std::thread audio (
        [&]
        {
            while (! stop.load())
            {
                rig.fillNoise (size, 0.5f);
                rig.process (size);

                if (! allFinite (rig.buffer, rig.numOutputs(), size))
                    ++nonFiniteBlocks;

                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });

    size_t heapAfterWarmUp = 0;

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        if (cycle == warmUpCycles)
            heapAfterWarmUp = heapInUse();

        const auto blocksBefore = blocks.load();
        std::unique_ptr<juce::AudioProcessorEditor> editor (rig.instance().createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << "cycle " << cycle;

        {
            HostWindow window (*editor);

            // Long enough for the editor's timers to run and for audio to go on underneath.
            pumpMessagesUntil ([&] { return blocks.load() >= blocksBefore + 3; }, 2000);
            pumpMessagesFor (20);

            EXPECT_GT (editor->getWidth(), 100) << "cycle " << cycle;
            EXPECT_GT (editor->getHeight(), 100) << "cycle " << cycle;
        }

        editor.reset();
        pumpMessagesFor (5);
        EXPECT_EQ (rig.instance().getActiveEditor(), nullptr);
    }

    const auto heapAtEnd = heapInUse();
    stop = true;
    audio.join();

    EXPECT_GT (blocks.load(), cycles * 3);
    EXPECT_EQ (nonFiniteBlocks.load(), 0);

    // An editor holds megabytes (its cached panels alone are width x height x 4 bytes), so a leaked
    // one shows far above the rest: the host's own Xlib event queue grows by a few KB for each
    // window it destroys (about 0.5 MB over these 45), and the plug-in's font caches settle.
    if (heapAfterWarmUp > 0)
    {
        EXPECT_LT (heapAtEnd, heapAfterWarmUp + 2 * 1024 * 1024)
            << "heap grew from " << heapAfterWarmUp << " to " << heapAtEnd << " bytes";
    }

    rig.instance().releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostTorture, ::testing::Values (Format::vst3, Format::lv2), formatName);
