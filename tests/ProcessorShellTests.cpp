/*
 * Checks the processor's host-facing shape and its simplest behaviour without an editor. A table
 * of bus layouts drives checkBusesLayoutSupported; other tests cover bus names and defaults, fixed
 * host answers, band parameter lookups, gesture forwarding to host listeners, the modified-preset
 * flag, bit-exact bypass with power off, and that nothing of the processor keeps listening after
 * it is destroyed. Each test builds its own processor, so no state passes between tests.
 */
#include "CorvaneAudioProcessor.h"
#include "ExpectedPlugin.h"

#include <gtest/gtest.h>

using namespace corvane;
using expected::nameOf;
using expected::Set;
using expected::toChannelSet;

namespace
{
// One bus layout row: main input, sidechain input, main output, and whether the processor must
// accept it.
struct LayoutCase
{
    Set in, sidechain, out;
    bool accepted;
};

// Prints a row as input/sidechain/output set names in failure output.
void PrintTo (const LayoutCase& c, std::ostream* os)
{
    *os << nameOf (c.in) << "/" << nameOf (c.sidechain) << "/" << nameOf (c.out);
}

class BusLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};
} // namespace

TEST_P (BusLayoutTest, AcceptsOnlyMatchingMonoOrStereoMainsWithAnUsableSidechain)
{
    const auto processor = std::make_unique<CorvaneAudioProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (toChannelSet (GetParam().in));
    layout.inputBuses.add (toChannelSet (GetParam().sidechain));
    layout.outputBuses.add (toChannelSet (GetParam().out));

    // Mono or stereo mains are accepted only when input and output match, with the sidechain
    // disabled, mono or stereo; a 5.1 sidechain, mismatched mains, 5.1 mains or a disabled main
    // bus are refused.
    EXPECT_EQ (processor->checkBusesLayoutSupported (layout), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P (
    Layouts, BusLayoutTest,
    ::testing::Values (LayoutCase { Set::mono, Set::disabled, Set::mono, true },
                       LayoutCase { Set::mono, Set::mono, Set::mono, true },
                       LayoutCase { Set::mono, Set::stereo, Set::mono, true },
                       LayoutCase { Set::stereo, Set::disabled, Set::stereo, true },
                       LayoutCase { Set::stereo, Set::mono, Set::stereo, true },
                       LayoutCase { Set::stereo, Set::stereo, Set::stereo, true },
                       LayoutCase { Set::stereo, Set::surround51, Set::stereo, false },
                       LayoutCase { Set::mono, Set::disabled, Set::stereo, false },
                       LayoutCase { Set::stereo, Set::disabled, Set::mono, false },
                       LayoutCase { Set::surround51, Set::disabled, Set::surround51, false },
                       LayoutCase { Set::disabled, Set::disabled, Set::stereo, false },
                       LayoutCase { Set::stereo, Set::stereo, Set::disabled, false },
                       LayoutCase { Set::disabled, Set::disabled, Set::disabled, false }),
    [] (const auto& testInfo)
    { return std::string (nameOf (testInfo.param.in)) + "_" + nameOf (testInfo.param.sidechain) + "_" + nameOf (testInfo.param.out); });

TEST (ProcessorShell, AcceptsAMainLayoutWithoutASidechainBus)
{
    const auto processor = std::make_unique<CorvaneAudioProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    // With no second input bus at all, the layout is still accepted through the public
    // isBusesLayoutSupported.
    EXPECT_TRUE (processor->isBusesLayoutSupported (layout));
}

TEST (ProcessorShell, DeclaresThreeStereoBusesEnabledByDefault)
{
    const auto processor = std::make_unique<CorvaneAudioProcessor>();
    ASSERT_EQ (processor->getBusCount (true), 2);
    ASSERT_EQ (processor->getBusCount (false), 1);

    // Expected order: input 0 is the main input, input 1 the sidechain, output 0 the main output,
    // each defaulting to stereo and enabled.
    const std::array<std::tuple<bool, int, const char*>, 3> buses { { { true, 0, "Input" },
                                                                      { true, 1, "Sidechain" },
                                                                      { false, 0, "Output" } } };

    for (const auto& [isInput, index, name] : buses)
    {
        const auto* bus = processor->getBus (isInput, index);
        ASSERT_NE (bus, nullptr);
        EXPECT_EQ (bus->getName(), name);
        EXPECT_EQ (bus->getDefaultLayout(), juce::AudioChannelSet::stereo());
        EXPECT_TRUE (bus->isEnabledByDefault());
    }
}

TEST (ProcessorShell, AnswersTheHostsFixedQuestions)
{
    const auto processor = std::make_unique<CorvaneAudioProcessor>();
    EXPECT_EQ (processor->getName(), "Corvane");
    EXPECT_DOUBLE_EQ (processor->getTailLengthSeconds(), 0.05);
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ (processor->getLatencySamples(), 0);

    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    // There is one fixed program: switching and renaming are ignored and its name stays Default.
    processor->setCurrentProgram (3);
    processor->changeProgramName (0, "Renamed");
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (0), "Default");

    // These macros come from the build's plug-in settings rather than from the processor class.
    EXPECT_STREQ (JucePlugin_Name, "Corvane");
    EXPECT_STREQ (JucePlugin_Manufacturer, "Tamblewood");
    EXPECT_STREQ (JucePlugin_VersionString, "1.0.1");
    EXPECT_STREQ (JucePlugin_Vst3Category, "Fx|Dynamics");
    EXPECT_EQ (JucePlugin_ManufacturerCode, 0x546d6277); // 'Tmbw'
    EXPECT_EQ (JucePlugin_PluginCode, 0x4372766e);       // 'Crvn'
}

TEST (ProcessorShell, ConstructedAndDestroyedWithoutPreparingLeavesNoListener)
{
    // The leak detector and the sanitizers see anything left behind when the test binary exits;
    // here we check that the destructor unhooks itself from every parameter.
    auto processor = std::make_unique<CorvaneAudioProcessor>();
    auto* mix = processor->getParameterTree().getParameter (ParamIds::mix);
    ASSERT_NE (mix, nullptr);
    // A host-path change reaches the processor's listener, which the destructor must remove even
    // though prepareToPlay never ran.
    mix->setValueNotifyingHost (0.25f);
    EXPECT_TRUE (processor->isPresetModified());
    processor.reset();
}

TEST (ProcessorShell, RawBandValuesAndPowerTest)
{
    const auto processor = std::make_unique<CorvaneAudioProcessor>();
    // Band 0 width defaults to 3.75 and band 1 threshold to -24; an out-of-range band or field
    // index gives 0, and getBandParameter gives nullptr.
    EXPECT_FLOAT_EQ (processor->getRawBandValue (0, widthField), 3.75f);
    EXPECT_FLOAT_EQ (processor->getRawBandValue (1, thresholdField), -24.0f);
    EXPECT_FLOAT_EQ (processor->getRawBandValue (10, widthField), 0.0f);
    EXPECT_FLOAT_EQ (processor->getRawBandValue (-1, widthField), 0.0f);
    EXPECT_FLOAT_EQ (processor->getRawBandValue (0, 10), 0.0f);
    EXPECT_EQ (processor->getBandParameter (10, 0), nullptr);
    EXPECT_EQ (processor->getBandParameter (-1, 0), nullptr);

    EXPECT_TRUE (processor->isPowerOn());
    // A normalised 0 on the power parameter switches power off.
    processor->getParameterTree().getParameter (ParamIds::power)->setValueNotifyingHost (0.0f);
    EXPECT_FALSE (processor->isPowerOn());
}

namespace
{
// Records gesture begin and end host indices in call order; value and change callbacks are
// ignored.
struct GestureRecorder : juce::AudioProcessorListener
{
    juce::StringArray events;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.add ("begin " + juce::String (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.add ("end " + juce::String (index));
    }
};
} // namespace

TEST (ProcessorShell, GestureHelpersReachTheHost)
{
    const auto processor = std::make_unique<CorvaneAudioProcessor>();
    GestureRecorder recorder;
    processor->addListener (&recorder);

    processor->beginBandGesture (2, thresholdField); // host index 3 + 2 * 10 + 5
    processor->endBandGesture (2, thresholdField);
    processor->beginGesture (ParamIds::mix);
    // mix arrives as host index 1, per the expected events.
    processor->endGesture (ParamIds::mix);
    processor->beginBandGesture (11, thresholdField); // no such band: nothing happens
    // An unknown parameter id is ignored as well, so only four events are recorded.
    processor->beginGesture ("nonsense");

    // Removed before the recorder goes out of scope at the end of the test.
    processor->removeListener (&recorder);
    EXPECT_EQ (recorder.events, juce::StringArray ({ "begin 28", "end 28", "begin 1", "end 1" }));
}

TEST (ProcessorShell, ParameterChangesMarkThePresetModifiedUnlessSuppressed)
{
    const auto processor = std::make_unique<CorvaneAudioProcessor>();
    EXPECT_FALSE (processor->isPresetModified());
    EXPECT_EQ (processor->getCurrentPresetDisplayName(), "Presets");

    // A state apply changes parameters with the flag raised: no modification.
    auto state = processor->captureState();
    // Edits a captured copy of the state before applying it back.
    state.getChildWithProperty ("id", "band1_threshold").setProperty ("value", -30.0f, nullptr);
    processor->applyState (state, true);
    EXPECT_FLOAT_EQ (processor->getRawBandValue (0, thresholdField), -30.0f);
    EXPECT_FALSE (processor->isPresetModified());

    // A normalised 0.2 through the host path is a user change, so the display name gains the " *"
    // marker.
    processor->getBandParameter (0, thresholdField)->setValueNotifyingHost (0.2f);
    EXPECT_TRUE (processor->isPresetModified());
    EXPECT_EQ (processor->getCurrentPresetDisplayName(), "Presets *");
}

namespace
{
// Main channel count and block size for one bypass run.
struct PassThroughCase
{
    int mainChannels;
    int blockSize;
};

class PassThroughTest : public ::testing::TestWithParam<PassThroughCase>
{
};
} // namespace

TEST_P (PassThroughTest, PowerOffPassesTheMainInputUnchanged)
{
    const auto [channels, blockSize] = GetParam();
    auto processor = std::make_unique<CorvaneAudioProcessor>();
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    // The sidechain stays stereo in every row, so the buffer holds the main channels plus two
    // sidechain channels.
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (set);
    ASSERT_TRUE (processor->setBusesLayout (layout));

    processor->getParameterTree().getParameter (ParamIds::power)->setValueNotifyingHost (0.0f);
    processor->prepareToPlay (48000.0, blockSize);

    // A fixed seed keeps the noise the same on every run.
    juce::Random random (42);
    juce::AudioBuffer<float> buffer (channels + 2, blockSize);
    juce::AudioBuffer<float> expected (channels, blockSize);
    juce::MidiBuffer midi;

    // Enough blocks for the power fade to end; afterwards the output must be the input, bit for bit.
    for (int block = 0; block < 8; ++block)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

        // Only main channels are kept for comparison, copied before processBlock overwrites the
        // buffer in place.
        for (int ch = 0; ch < channels; ++ch)
            expected.copyFrom (ch, 0, buffer, ch, 0, blockSize);

        processor->processBlock (buffer, midi);
    }

    // Only the main channels of the last block are compared; the sidechain channels are not part
    // of the output.
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << " sample " << i;
}

INSTANTIATE_TEST_SUITE_P (Layouts, PassThroughTest,
                          ::testing::Values (PassThroughCase { 1, 512 }, PassThroughCase { 2, 512 },
                                             PassThroughCase { 2, 4096 }),
                          [] (const auto& testInfo)
                          {
                              // Builds names such as Mono_512 and Stereo_4096 from the row.
                              return std::string (testInfo.param.mainChannels == 1 ? "Mono" : "Stereo") + "_"
                                     + std::to_string (testInfo.param.blockSize);
                          });

namespace
{
// Counts property changes to prove the edits still go through after the processor is freed.
struct PropertyChangeCounter : juce::ValueTree::Listener
{
    int changes = 0;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
};
} // namespace

TEST (ProcessorShell, ParameterTreeKeptAfterTheProcessorIsGoneCanStillBeChanged)
{
    // ValueTrees are shared: a host wrapper, an undo step or an editor may still hold the parameter
    // tree when the processor goes. Nothing of the processor may still be listening to it then;
    // the sanitizers report any call into the freed processor.
    auto processor = std::make_unique<CorvaneAudioProcessor>();
    // A ValueTree copy shares the same underlying data, so this handle keeps the parameter tree
    // alive after the processor is destroyed.
    auto tree = processor->getParameterTree().state;
    processor.reset();

    PropertyChangeCounter counter;
    tree.addListener (&counter);

    for (const auto* id : { ParamIds::power, ParamIds::mix, "band1_threshold" })
    {
        auto parameter = tree.getChildWithProperty ("id", id);
        ASSERT_TRUE (parameter.isValid()) << id;
        parameter.setProperty ("value", 0.5f, nullptr);
    }

    tree.removeListener (&counter);
    // Three parameter nodes are edited, each firing one property change, hence three.
    EXPECT_EQ (counter.changes, 3);
}
