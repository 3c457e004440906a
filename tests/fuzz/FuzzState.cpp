// Host state: whatever bytes a host hands back must leave the processor usable, with every
// parameter finite and within its range, and its own state readable again.

#include "CorvaneAudioProcessor.h"
#include "FuzzSupport.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::initialiseJuceOnce();
    auto& processor = fuzz::immortal<CorvaneAudioProcessor>();

    processor.setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));

    for (auto* parameter : processor.getParameters())
    {
        const auto value = parameter->getValue();

        if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
            fuzz::fail ("a parameter left its range");
    }

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    if (saved.isEmpty())
        fuzz::fail ("no state to save");

    return 0;
}
