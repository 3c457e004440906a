#include "MessagePump.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
// Takes longer to register than the state's flush timer takes to fire, as a whole parameter list
// does on a loaded machine.
class SlowParameter final : public juce::AudioParameterFloat
{
public:
    SlowParameter() : juce::AudioParameterFloat (juce::ParameterID { "slow", 1 }, "Slow", 0.0f, 1.0f, 0.5f) {}

    // The state's first call, while it registers the parameter.
    const juce::NormalisableRange<float>& getNormalisableRange() const override
    {
        if (! waited.exchange (true))
            juce::Thread::sleep (300);

        return juce::AudioParameterFloat::getNormalisableRange();
    }

private:
    mutable std::atomic<bool> waited { false };
};

class StateOwner final : public juce::AudioProcessor
{
public:
    StateOwner() : parameters (*this, nullptr, "PARAMETERS", makeLayout()) {}

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "first", 1 }, "First", 0.0f,
                                                                 1.0f, 0.25f));
        layout.add (std::make_unique<SlowParameter>());
        return layout;
    }

    const juce::String getName() const override { return "StateOwner"; }
    using juce::AudioProcessor::processBlock;
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState parameters;
};
} // namespace

// A plug-in wrapper may create the processor on the host's thread while the message thread runs
// timers, as the LV2 wrapper does on Linux. The state's flush timer must not run before the state
// is complete: it would walk the parameter table while it is filled and flush values into trees
// that do not exist yet, leaving them out of the saved state.
TEST (ParameterStateOffTheMessageThread, TimerWaitsUntilTheStateIsComplete)
{
    std::unique_ptr<StateOwner> owner;
    std::atomic<bool> built { false };

    std::thread hostThread ([&] {
        owner = std::make_unique<StateOwner>();
        built = true;
    });

    const bool finished = pumpMessagesUntil ([&] { return built.load(); }, 10000);
    hostThread.join();
    ASSERT_TRUE (finished);

    pumpMessagesFor (150);
    const auto saved = owner->parameters.copyState();
    ASSERT_EQ (saved.getNumChildren(), 2);

    for (const auto& child : saved)
        EXPECT_TRUE (child.hasProperty ("value")) << child.getProperty ("id").toString();
}
