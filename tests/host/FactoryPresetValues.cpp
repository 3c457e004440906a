/*
 * Builds the parameter values a fresh plug-in should hold after loading a factory preset, by
 * layering assignments over one name-keyed map so that later steps override earlier ones: each
 * parameter's default first, then the factory-wide Power, Mix and Output, then every band switched
 * off, then each preset row written over the band of its position.
 */
#include "FactoryPresetValues.h"

#include "HostedPlugin.h"

namespace hosted
{
std::map<juce::String, float> valuesAfterLoading (const corvane::FactoryPreset& preset)
{
    std::map<juce::String, float> values;

    for (const auto& p : expectedParameters())
        values[p.name] = p.defaultValue;

    values["Power"] = corvane::FactoryGlobals::power;
    values["Mix"] = corvane::FactoryGlobals::mix;
    values["Output"] = corvane::FactoryGlobals::output;

    // Bands the preset has no row for stay inactive: a preset with three rows leaves bands 4 to 10
    // at 0 with their other fields at defaults.
    for (int band = 1; band <= 10; ++band)
        values["Band " + juce::String (band) + " Active"] = 0.0f;

    int band = 1;

    for (const auto& row : preset.bands)
    {
        const auto s = row.toSettings();
        const auto prefix = "Band " + juce::String (band++) + " ";
        // Flags and choices are compared as plain floats: Active as 1 or 0, Source and Detect as
        // their numeric values.
        const std::pair<const char*, float> fields[]{ { "Active", s.active ? 1.0f : 0.0f },
                                                      { "Source", (float) s.source },
                                                      { "Detect", (float) s.detect },
                                                      { "Frequency", s.frequency },
                                                      { "Width", s.width },
                                                      { "Threshold", s.threshold },
                                                      { "Ratio", s.ratio },
                                                      { "Attack", s.attack },
                                                      { "Release", s.release },
                                                      { "Makeup", s.makeup } };

        for (const auto& [field, value] : fields)
            values[prefix + field] = value;
    }

    return values;
}
} // namespace hosted
