#pragma once

#include "CorvaneAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** Edits that come in a burst (wheel notches, repeated key presses) as one undo step and one host
    gesture per parameter they move. The owner closes the burst, by destroying it, once no edit has
    come for closeAfterMs, or when anything else starts; the editor closing closes it too.

    As with ControlGesture, the step is opened only when no other is open, and only a step opened
    here is committed.
*/
class EditBurst
{
public:
    static constexpr juce::uint32 closeAfterMs = 500;

    EditBurst (CorvaneAudioProcessor& p, const juce::String& stepName, juce::uint32 nowMs)
        : processor (p)
        , opensStep (! p.isTransactionOpen())
        , lastEditMs (nowMs)
    {
        if (opensStep)
            processor.beginTransaction (stepName);
    }

    ~EditBurst()
    {
        for (auto* parameter : moved)
            parameter->endChangeGesture();

        if (opensStep)
            processor.commitTransaction();
    }

    /** Notes an edit of this parameter, made now: its host gesture begins with its first edit. */
    void touch (juce::RangedAudioParameter* parameter, juce::uint32 nowMs)
    {
        lastEditMs = nowMs;

        if (parameter != nullptr && std::find (moved.begin(), moved.end(), parameter) == moved.end())
        {
            parameter->beginChangeGesture();
            moved.push_back (parameter);
        }
    }

    bool isIdle (juce::uint32 nowMs) const noexcept { return nowMs - lastEditMs >= closeAfterMs; }

private:
    CorvaneAudioProcessor& processor;
    const bool opensStep;
    juce::uint32 lastEditMs;
    std::vector<juce::RangedAudioParameter*> moved;

    JUCE_DECLARE_NON_COPYABLE (EditBurst)
};
