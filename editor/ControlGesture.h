#pragma once

#include "CorvaneAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** One user gesture on a control of the editor, from its start to its end: the host change gesture
    on the parameter it moves and the named undo step around it. Whatever ends the gesture (the mouse
    released, the band it edits gone, the editor closed) ends both, by destroying this object.

    The step is opened only when no other is open, and only a step opened here is committed: a
    gesture that comes while another one's step is open joins that step instead of closing it.
    An empty step name leaves the history alone (the power switch is no step).
*/
class ControlGesture
{
public:
    ControlGesture (CorvaneAudioProcessor& p, juce::RangedAudioParameter* parameterToMove, const juce::String& stepName)
        : processor (p)
        , parameter (parameterToMove)
        , opensStep (stepName.isNotEmpty() && ! p.isTransactionOpen())
    {
        if (parameter != nullptr)
            parameter->beginChangeGesture();

        if (opensStep)
            processor.beginTransaction (stepName);
    }

    ~ControlGesture()
    {
        if (parameter != nullptr)
            parameter->endChangeGesture();

        if (opensStep)
            processor.commitTransaction();
    }

    /** Puts back what the gesture changed and leaves no step; only a gesture that opened its step
        can, since a joined step holds other edits too.
    */
    void revert()
    {
        if (opensStep)
            processor.revertTransaction();

        opensStep = false;
    }

private:
    CorvaneAudioProcessor& processor;
    juce::RangedAudioParameter* const parameter;
    bool opensStep;

    JUCE_DECLARE_NON_COPYABLE (ControlGesture)
};
