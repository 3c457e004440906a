/*
 * Counts, per parameter index, the change gestures a processor reports as begun and as ended,
 * ignoring value and processor changes, so a test can listen and check afterwards that none was
 * left open.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

/** Counts the host change gestures per parameter index. */
struct GestureCounter : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begun[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ended[index]; }

    /** Gestures begun and not ended yet. */
    int open() const
    {
        int n = 0;

        for (const auto& [index, count] : begun)
            n += count - (ended.count (index) > 0 ? ended.at (index) : 0);

        return n;
    }

    std::map<int, int> begun, ended;
};
