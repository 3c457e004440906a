#include "ExpectedPlugin.h"
#include "AudioThreadCounters.h"
#include "HostTestOptions.h"
#include "HostedPlugin.h"
#include "MessagePump.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <limits>
#include <thread>
#include <vector>

using namespace hosted;

namespace
{
class HostedPlugin : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        plugin = loadPlugin (GetParam());
        ASSERT_NE (plugin.instance, nullptr);
    }

    juce::AudioPluginInstance& instance() { return *plugin.instance; }
    juce::AudioProcessorParameter& parameter (int index) { return *instance().getParameters()[index]; }

    void processSilence() { hosted::processSilence (instance()); }

    LoadedPlugin plugin;
};

std::string formatName (const ::testing::TestParamInfo<Format>& testInfo)
{
    return nameOf (testInfo.param);
}
} // namespace

//==============================================================================
TEST_P (HostedPlugin, DescribesItselfAsTheCorvaneEffect)
{
    const auto& description = plugin.description;
    EXPECT_EQ (description.name, "Corvane");
    EXPECT_EQ (description.manufacturerName, "Tamblewood");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (instance().getName(), "Corvane");
    EXPECT_FALSE (instance().acceptsMidi());
    EXPECT_FALSE (instance().producesMidi());

    // JUCE's LV2 host reads neither; Lv2Bundle.DeclaresItsVersion checks the bundle's own record.
    if (GetParam() == Format::vst3)
    {
        EXPECT_EQ (description.version, "1.0.1");
        EXPECT_EQ (description.category, "Fx|Dynamics");
    }
}

TEST_P (HostedPlugin, HasInputSidechainAndOutputBuses)
{
    ASSERT_EQ (instance().getBusCount (true), 2);
    ASSERT_EQ (instance().getBusCount (false), 1);
    EXPECT_EQ (instance().getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (instance().getBus (true, 1)->getName(), "Sidechain");
    EXPECT_EQ (instance().getBus (false, 0)->getName(), "Output");

    // Everything is stereo and connected until the host asks for something else.
    EXPECT_EQ (instance().getTotalNumInputChannels(), 4);
    EXPECT_EQ (instance().getTotalNumOutputChannels(), 2);
}

TEST_P (HostedPlugin, RestoresItsSavedState)
{
    processSilence();
    const auto defaults = [this]
    {
        std::vector<float> values;

        for (auto* p : instance().getParameters())
            values.push_back (p->getValue());

        return values;
    }();

    juce::MemoryBlock saved;
    instance().getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    const std::array<std::pair<const char*, float>, 3> changes{
        { { "Mix", 0.25f }, { "Band 3 Active", 1.0f }, { "Band 3 Threshold", 0.5f } }
    };

    for (const auto& [name, value] : changes)
    {
        auto* p = findParameter (instance(), name);
        ASSERT_NE (p, nullptr);
        ASSERT_GT (std::abs (p->getValue() - value), 0.1f) << name << " already has the value the test sets";
        p->setValueNotifyingHost (value);
    }

    processSilence();

    for (const auto& [name, value] : changes)
        ASSERT_NEAR (findParameter (instance(), name)->getValue(), value, 1.0e-4f) << name;

    instance().setStateInformation (saved.getData(), (int) saved.getSize());
    processSilence();

    for (int i = 0; i < (int) defaults.size(); ++i)
        EXPECT_NEAR (parameter (i).getValue(), defaults[(size_t) i], 1.0e-5f) << parameter (i).getName (100);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values (Format::vst3, Format::lv2), formatName);

//==============================================================================
TEST_P (HostedPlugin, ListsTheHundredAndThirteenParametersWithTheirNamesAndDefaults)
{
    const auto expected = expectedParameters();
    const auto& parameters = instance().getParameters();
    ASSERT_GE (parameters.size(), (int) expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (expected[i].name);

        // VST3 keeps the plug-in's order. An LV2 host orders them as it likes, but each one is
        // named by the plug-in's URI and the parameter's identifier.
        auto* hosted = GetParam() == Format::vst3 ? parameters[(int) i] : findParameter (instance(), expected[i].name);
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (hosted->getName (100), expected[i].name);
        EXPECT_NEAR (hosted->getDefaultValue(), expectedNormalised (GetParam(), expected[i], expected[i].defaultValue),
                     1.0e-4f);
        EXPECT_NEAR (hosted->getValue(), hosted->getDefaultValue(), 1.0e-6f);
        EXPECT_TRUE (hosted->isAutomatable());

        if (GetParam() == Format::lv2)
        {
            auto* withId = dynamic_cast<juce::AudioPluginInstance::HostedParameter*> (hosted);
            ASSERT_NE (withId, nullptr);
            // JUCE's LV2 host puts a prefix of its own in front of the parameter's URI.
            const auto uri = juce::String (getHostTestOptions().lv2Uri) + ":" + expected[i].id;
            EXPECT_TRUE (withId->getParameterID().endsWith (uri)) << withId->getParameterID();
        }
    }

    // The only thing a wrapper may add is its own bypass switch.
    EXPECT_LE (parameters.size(), (int) expected.size() + 1);

    for (auto* p : parameters)
    {
        if (p == instance().getBypassParameter())
            continue;

        const auto isExpected = [p] (const ExpectedParameter& e) { return e.name == p->getName (100); };
        EXPECT_NE (std::find_if (expected.begin(), expected.end(), isExpected), expected.end()) << p->getName (100);
    }
}

//==============================================================================
namespace
{
using expected::nameOf;
using expected::Set;
using expected::toChannelSet;
using hosted::nameOf;

struct LayoutCase
{
    Format format;
    Set in, sidechain, out;
    bool accepted;
};

void PrintTo (const LayoutCase& c, std::ostream* os)
{
    *os << nameOf (c.format) << " " << nameOf (c.in) << "/" << nameOf (c.sidechain) << "/" << nameOf (c.out);
}

class HostedLayout : public ::testing::TestWithParam<LayoutCase>
{
};

// A VST3 host negotiates layouts with the processor. The LV2 bundle declares fixed stereo ports,
// all of them required, so an LV2 host can only use stereo in, sidechain and out.
const LayoutCase layoutCases[] = {
    { Format::vst3, Set::stereo, Set::stereo, Set::stereo, true },
    { Format::vst3, Set::mono, Set::mono, Set::mono, true },
    { Format::vst3, Set::stereo, Set::disabled, Set::stereo, true },
    { Format::vst3, Set::mono, Set::disabled, Set::stereo, false },
    { Format::vst3, Set::surround51, Set::disabled, Set::surround51, false },
    { Format::vst3, Set::stereo, Set::surround51, Set::stereo, false },
    { Format::lv2, Set::stereo, Set::stereo, Set::stereo, true },
    { Format::lv2, Set::mono, Set::mono, Set::mono, false },
    { Format::lv2, Set::stereo, Set::disabled, Set::stereo, false },
    { Format::lv2, Set::mono, Set::disabled, Set::stereo, false },
    { Format::lv2, Set::surround51, Set::disabled, Set::surround51, false },
};
} // namespace

TEST_P (HostedLayout, AcceptsOnlyTheLayoutsItCanProcess)
{
    const auto& c = GetParam();
    auto plugin = loadPlugin (c.format);
    ASSERT_NE (plugin.instance, nullptr);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (toChannelSet (c.in));
    layout.inputBuses.add (toChannelSet (c.sidechain));
    layout.outputBuses.add (toChannelSet (c.out));

    EXPECT_EQ (plugin.instance->checkBusesLayoutSupported (layout), c.accepted);
    EXPECT_EQ (plugin.instance->setBusesLayout (layout), c.accepted);
}

INSTANTIATE_TEST_SUITE_P (Layouts, HostedLayout, ::testing::ValuesIn (layoutCases),
                          [] (const auto& testInfo)
                          {
                              const auto& c = testInfo.param;
                              return std::string (nameOf (c.format)) + "_" + nameOf (c.in) + "_" + nameOf (c.sidechain)
                                     + "_" + nameOf (c.out);
                          });

//==============================================================================
namespace
{
struct PowerOffCase
{
    Format format;
    Set main, sidechain;
};

void PrintTo (const PowerOffCase& c, std::ostream* os)
{
    *os << nameOf (c.format) << " " << nameOf (c.main) << " sidechain " << nameOf (c.sidechain);
}

class HostedPowerOff : public ::testing::TestWithParam<PowerOffCase>
{
};

// A disabled sidechain can only be asked for through VST3; the LV2 case of unconnected sidechain
// ports is driven through the raw LV2 interface in Lv2UnconnectedPortTests.
const PowerOffCase powerOffCases[] = {
    { Format::vst3, Set::stereo, Set::stereo },
    { Format::vst3, Set::stereo, Set::disabled },
    { Format::vst3, Set::mono, Set::mono },
    { Format::lv2, Set::stereo, Set::stereo },
};
} // namespace

TEST_P (HostedPowerOff, PassesTheMainInputThroughBitForBit)
{
    const auto& c = GetParam();
    auto plugin = loadPlugin (c.format);
    ASSERT_NE (plugin.instance, nullptr);
    auto& instance = *plugin.instance;

    ASSERT_TRUE (instance.setBusesLayout (busesLayout (toChannelSet (c.main), toChannelSet (c.sidechain))));
    instance.prepareToPlay (sampleRate, blockSize);

    auto* power = findParameter (instance, "Power");
    ASSERT_NE (power, nullptr);
    power->setValueNotifyingHost (0.0f);

    const int mainChannels = toChannelSet (c.main).size();
    const int totalChannels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (totalChannels, blockSize);
    juce::AudioBuffer<float> input (mainChannels, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (7);

    // The change arrives with the next block, then the power fade takes 30 ms: give it 100 ms.
    const int blocks = (int) std::ceil (0.1 * sampleRate / blockSize) + 1;

    for (int block = 0; block < blocks; ++block)
    {
        for (int ch = 0; ch < totalChannels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.5f);

        for (int ch = 0; ch < mainChannels; ++ch)
            input.copyFrom (ch, 0, buffer, ch, 0, blockSize);

        instance.processBlock (buffer, midi);
    }

    EXPECT_EQ (power->getValue(), 0.0f);

    for (int ch = 0; ch < mainChannels; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << ", sample " << i;

    instance.releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Layouts, HostedPowerOff, ::testing::ValuesIn (powerOffCases),
                          [] (const auto& testInfo)
                          {
                              const auto& c = testInfo.param;
                              return std::string (nameOf (c.format)) + "_" + nameOf (c.main) + "_Sidechain"
                                     + nameOf (c.sidechain);
                          });

//==============================================================================
namespace
{
class HostedRealtime : public ::testing::TestWithParam<PowerOffCase>
{
};

} // namespace

// What the whole bundle does on the audio thread, wrapper included: after preparing, processing
// blocks of any size up to the prepared one, with every band working, allocates nothing and takes
// no lock but the callback lock.
TEST_P (HostedRealtime, AllocatesNothingAndTakesOnlyTheCallbackLock)
{
    const auto& c = GetParam();
    auto plugin = loadPlugin (c.format);
    ASSERT_NE (plugin.instance, nullptr);
    auto& instance = *plugin.instance;

    ASSERT_TRUE (instance.setBusesLayout (busesLayout (toChannelSet (c.main), toChannelSet (c.sidechain))));

    for (int band = 1; band <= 10; ++band)
    {
        auto* active = findParameter (instance, "Band " + juce::String (band) + " Active");
        ASSERT_NE (active, nullptr);
        active->setValueNotifyingHost (1.0f);
    }

    instance.prepareToPlay (sampleRate, blockSize);

    const int totalChannels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (totalChannels, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (3);

    const auto processBlocks = [&] (int numBlocks)
    {
        static constexpr int sizes[] = { blockSize, 37, 1, 256, blockSize - 1, 64 };

        for (int block = 0; block < numBlocks; ++block)
        {
            const int size = sizes[(size_t) block % std::size (sizes)];

            for (int ch = 0; ch < totalChannels; ++ch)
                for (int i = 0; i < size; ++i)
                    buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.5f);

            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), totalChannels, size);
            instance.processBlock (view, midi);
        }
    };

    // The first blocks settle whatever a wrapper sets up lazily (and, in LV2, bring in the
    // parameter changes); from then on nothing may be allocated or locked.
    processBlocks (8);

    constexpr int countedBlocks = 200;
    AudioThreadCounts counts;
    {
        const ScopedAudioThreadCounting counting;
        processBlocks (countedBlocks);
        counts = counting.counts();
    }

    EXPECT_EQ (counts.allocations, 0);

    // The one lock allowed: JUCE's wrappers hold the processor's callback lock around each block,
    // and the plug-in takes it on the message thread only while it applies a state, so audio never
    // sees half a state. Any other lock, or a second one per block, is a fault.
    EXPECT_LE (counts.locks, countedBlocks);
    EXPECT_LE (counts.numMutexes, 1);
    instance.releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Layouts, HostedRealtime, ::testing::ValuesIn (powerOffCases),
                          [] (const auto& testInfo)
                          {
                              const auto& c = testInfo.param;
                              return std::string (nameOf (c.format)) + "_" + nameOf (c.main) + "_Sidechain"
                                     + nameOf (c.sidechain);
                          });

//==============================================================================
namespace
{
class HostedAutomation : public ::testing::TestWithParam<Format>
{
};

/** The host's side of automating the three global parameters: a new value for each, before each
    block, as a host reads them from its automation lanes on its audio thread.
*/
struct GlobalsAutomation
{
    explicit GlobalsAutomation (juce::AudioPluginInstance& instance)
        : power (findParameter (instance, "Power"))
        , mix (findParameter (instance, "Mix"))
        , output (findParameter (instance, "Output"))
    {
    }

    bool valid() const { return power != nullptr && mix != nullptr && output != nullptr; }

    void beforeBlock (int block) const
    {
        mix->setValue ((float) (block % 20) / 20.0f);
        output->setValue ((float) (block % 15) / 15.0f);
        power->setValue (block % 32 < 24 ? 1.0f : 0.0f);
    }

    juce::AudioProcessorParameter *power, *mix, *output;
};
} // namespace

// A host automating power, mix and output while the editor is open: the plug-in's part of the audio
// thread allocates nothing, posts no message to the message thread, and takes no lock beyond those
// it takes for the same automation with the editor closed (the callback lock and JUCE's listener
// locks of each changed parameter). An editor whose controls listened to the parameters would be
// told of every change on the audio thread and answer with a posted message.
TEST_P (HostedAutomation, OfTheGlobalsWithTheEditorOpenPostsNothingAndLocksNoMore)
{
    auto plugin = loadPlugin (GetParam());
    ASSERT_NE (plugin.instance, nullptr);
    auto& instance = *plugin.instance;
    ASSERT_TRUE (instance.setBusesLayout (busesLayout (toChannelSet (Set::stereo), toChannelSet (Set::stereo))));

    const GlobalsAutomation automation (instance);
    ASSERT_TRUE (automation.valid());
    instance.prepareToPlay (sampleRate, blockSize);

    const int totalChannels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (totalChannels, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (5);

    // Blocks on an audio thread of their own, a little apart, while this thread runs the message
    // loop as a host's main thread does: whatever the plug-in posts is delivered between blocks.
    constexpr int settlingBlocks = 8, countedBlocks = 160;

    const auto automateAndCount = [&]
    {
        AudioThreadCounts counts;
        std::atomic<bool> finished{ false };

        std::thread audio (
            [&]
            {
                const auto processBlock = [&] (int block)
                {
                    automation.beforeBlock (block);

                    for (int ch = 0; ch < totalChannels; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                            buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.5f);

                    instance.processBlock (buffer, midi);
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
                };

                for (int block = 0; block < settlingBlocks; ++block)
                    processBlock (block);

                {
                    const ScopedAudioThreadCounting counting;

                    for (int block = settlingBlocks; block < settlingBlocks + countedBlocks; ++block)
                        processBlock (block);

                    counts = counting.counts();
                }

                finished = true;
            });

        pumpMessagesUntil ([&] { return finished.load(); }, 30000);
        audio.join();
        return counts;
    };

    const auto closed = automateAndCount();

    AudioThreadCounts open;
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        const HostWindow window (*editor);
        pumpMessagesFor (100); // the editor's timers are running
        open = automateAndCount();
    }

    std::cout << "[          ] per block with the editor closed: " << (double) closed.locks / countedBlocks
              << " locks on " << closed.numMutexes << " mutexes; open: " << (double) open.locks / countedBlocks
              << " locks on " << open.numMutexes << " mutexes, " << open.writes << " writes\n";

    EXPECT_EQ (closed.allocations, 0);
    EXPECT_EQ (open.allocations, 0);
    EXPECT_EQ (closed.writes, 0);
    EXPECT_EQ (open.writes, 0);
    // Each parameter change that reaches the plug-in takes JUCE's listener locks, and through JUCE's
    // VST3 host the same automation takes a few more or fewer of them from run to run (817 and 820
    // over 160 blocks with the editor closed on a loaded machine; 801 once in a sanitized build,
    // where 820 is usual). An editor that answered changes on the audio thread added about four
    // locks to every block (9.0 a block against 5.1), far beyond half a lock a block.
    EXPECT_LE (open.locks, closed.locks + countedBlocks / 2);

    for (int m = 0; m < open.numMutexes; ++m)
    {
        const auto* const end = closed.mutexes.begin() + closed.numMutexes;
        EXPECT_NE (std::find (closed.mutexes.begin(), end, open.mutexes[(size_t) m]), end)
            << "a lock taken only with the editor open";
    }

    instance.releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedAutomation, ::testing::Values (Format::vst3, Format::lv2), formatName);
