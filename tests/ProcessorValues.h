#pragma once

#include "CorvaneAudioProcessor.h"

#include <gtest/gtest.h>

/** Parameter values and host state of a processor, as the processor-level tests read and set them. */
namespace ProcessorValues
{
/** Sets a parameter to a value in its own units, notifying the host as a user's change does. */
inline void setParameter (CorvaneAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.getParameterTree().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float valueOf (const CorvaneAudioProcessor& processor, const juce::String& id)
{
    return processor.getParameterTree().getRawParameterValue (id)->load();
}

/** What the host would save. */
inline juce::MemoryBlock blobOf (CorvaneAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}
} // namespace ProcessorValues
