// User preset files: any file in the preset folder, loaded by name as the preset menu does.

#include "CorvaneAudioProcessor.h"
#include "FuzzSupport.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::initialiseJuceOnce();
    auto& processor = fuzz::immortal<CorvaneAudioProcessor>();
    processor.getPresetLibrary().setBaseFolder (fuzz::scratchFolder());

    const auto file = processor.getPresetLibrary().getPresetFile ("Fuzzed");

    if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (data, size))
        fuzz::fail ("could not write the preset file");

    processor.loadUserPreset ("Fuzzed");

    for (auto* parameter : processor.getParameters())
    {
        const auto value = parameter->getValue();

        if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
            fuzz::fail ("a parameter left its range");
    }

    return 0;
}
