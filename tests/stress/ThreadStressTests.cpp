// Three threads on one processor, as a host and an editor drive it: the audio thread processes
// blocks, a host thread automates parameters, and the message thread applies states, loads
// presets, edits bands with undo and redo, and reads what the displays read. Built with
// ThreadSanitizer (scripts/run-tests.sh --tsan) a data race fails the run; in the other builds it
// checks that the audio thread is never held up longer than a state change takes.

#include "CorvaneAudioProcessor.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace corvane;

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

struct Prepared
{
    Prepared()
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor.setBusesLayout (layout);
        processor.setRateAndBufferSizeDetails (48000.0, 256);
        processor.prepareToPlay (48000.0, 256);
        processor.getPresetLibrary().setBaseFolder (presets.folder);
    }

    TestFolder presets;
    CorvaneAudioProcessor processor;
};
} // namespace

TEST (ThreadStress, AudioAutomationAndEditsRunTogetherWithoutHoldingUpTheAudio)
{
    Prepared rig;
    auto& processor = rig.processor;

    // States to apply: the defaults and a factory preset, each as a host blob.
    juce::MemoryBlock defaults, preset;
    processor.getStateInformation (defaults);
    const auto factoryNames = processor.getFactoryPresetNames();
    ASSERT_GE (factoryNames.size(), 2);
    processor.loadFactoryPreset (factoryNames[1]);
    processor.getStateInformation (preset);
    ASSERT_TRUE (processor.saveUserPreset ("Stress"));

    std::atomic<bool> running{ true };
    std::atomic<long> blocks{ 0 }, nonFinite{ 0 };
    std::atomic<double> longestBlock{ 0.0 };

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (4, 256);
            juce::MidiBuffer midi;
            juce::Random random (1);

            while (running.load())
            {
                for (int ch = 0; ch < 4; ++ch)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample (ch, i, random.nextFloat() - 0.5f);

                // Every plug-in wrapper holds the callback lock around a block, as here.
                const auto start = Clock::now();
                {
                    const juce::ScopedLock lock (processor.getCallbackLock());
                    processor.processBlock (buffer, midi);
                }
                longestBlock = std::max (longestBlock.load(), secondsSince (start));

                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (buffer.getSample (0, i)) || ! std::isfinite (buffer.getSample (1, i)))
                        ++nonFinite;

                ++blocks;
            }
        });

    std::thread automation (
        [&]
        {
            auto& parameters = processor.getParameters();
            juce::Random random (2);

            while (running.load())
            {
                parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());
                std::this_thread::yield();
            }
        });

    // The message thread's side, timed: the audio thread may wait for one of these at most.
    double longestChange = 0.0;
    const auto timed = [&longestChange] (auto&& change)
    {
        const auto start = Clock::now();
        change();
        longestChange = std::max (longestChange, secondsSince (start));
    };

    juce::Random random (3);
    std::array<float, CorvaneAudioProcessor::numSpectrumPoints> input{}, output{};
    float sink = 0.0f;

    for (int round = 0; round < 60; ++round)
    {
        timed ([&] { processor.setStateInformation (defaults.getData(), (int) defaults.getSize()); });
        timed ([&] { processor.loadFactoryPreset (factoryNames[random.nextInt (factoryNames.size())]); });
        timed ([&] { processor.loadUserPreset ("Stress"); });
        timed ([&] { processor.setStateInformation (preset.getData(), (int) preset.getSize()); });

        BandSettings band;
        band.active = true;
        band.frequency = 100.0f + random.nextFloat() * 8000.0f;
        const int slot = processor.addBand (band);

        if (slot >= 0)
        {
            processor.beginTransaction ("Move");
            band.frequency *= 1.5f;
            processor.editBand (slot, band);
            processor.commitTransaction();
            processor.undo();
            processor.redo();
            processor.deleteBand (slot);
        }

        juce::MemoryBlock saved;
        processor.getStateInformation (saved);

        for (int s = 0; s < numBands; ++s)
        {
            const auto snapshot = processor.getBandSnapshot (s);
            sink += snapshot.gainReductionDb + snapshot.detectorLevelDb + processor.getGainReductionDb (s);
        }

        processor.copySpectra (input, output);
        sink += input[10] + output[300];
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    running = false;
    audio.join();
    automation.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (nonFinite.load(), 0);
    volatile float keep = sink; // the display reads must not be optimised away
    juce::ignoreUnused (keep);

    // A block waits at most for one state change to finish, plus its own work; the margin covers
    // the scheduler of a busy machine.
    EXPECT_LT (longestBlock.load(), longestChange + 0.1)
        << "longest block " << longestBlock.load() << " s, longest state change " << longestChange << " s";
}
