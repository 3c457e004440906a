/*
 * Builds the plug-in's parameters from a table of band field specs: three global parameters, then
 * the ten fields of each of ten bands, then every band's bypass switch. createParameterLayout and
 * getAllParameterIds walk the bands and fields in the same order, so the identifier list lines up
 * with the layout. A decimal field gets a skewed range when its spec names a centre and a linear
 * one when the centre is NaN.
 */
#include "ParameterLayout.h"

#include <cmath>
#include <limits>

namespace corvane
{
namespace
{
// NaN marks "no centre". makeRange must test it with isnan, because NaN compares unequal even to
// itself.
constexpr float linear = std::numeric_limits<float>::quiet_NaN();
constexpr float stepSize = 0.01f;

// Every float range steps by 0.01. The skew is only changed from the default when a centre is
// given.
juce::NormalisableRange<float> makeRange (float start, float end, float centre)
{
    juce::NormalisableRange<float> range { start, end, stepSize };

    if (! std::isnan (centre))
        range.skew = skewForCentre (start, end, centre);

    return range;
}
} // namespace

const std::array<BandFieldSpec, numBandFields>& getBandFieldSpecs()
{
    // Rows are indexed by field number, so their order must follow the BandField enum. The last
    // two columns are the defaults for band 1 and for the other bands; width, for example, starts
    // at 3.75 on band 1 and 2.0 elsewhere.
    static const std::array<BandFieldSpec, numBandFields> specs { {
        { "active", "Active", FieldType::boolean, 0.0f, 1.0f, linear, 1.0f, 0.0f },
        { "source", "Source", FieldType::choice, 0.0f, 2.0f, linear, 0.0f, 0.0f },
        { "detect", "Detect", FieldType::choice, 0.0f, 1.0f, linear, 0.0f, 0.0f },
        { "frequency", "Frequency", FieldType::decimal, 20.0f, 20000.0f, 1000.0f, 1000.0f, 1000.0f },
        { "width", "Width", FieldType::decimal, 0.25f, 10.0f, linear, 3.75f, 2.0f },
        { "threshold", "Threshold", FieldType::decimal, -60.0f, 0.0f, linear, -18.0f, -24.0f },
        { "ratio", "Ratio", FieldType::decimal, 1.0f, 20.0f, 4.0f, 2.5f, 4.0f },
        { "attack", "Attack", FieldType::decimal, 0.1f, 250.0f, 15.0f, 20.0f, 15.0f },
        { "release", "Release", FieldType::decimal, 5.0f, 2000.0f, 140.0f, 150.0f, 140.0f },
        { "makeup", "Makeup", FieldType::decimal, -12.0f, 12.0f, linear, 0.0f, 0.0f },
    } };
    return specs;
}

juce::StringArray getSourceChoices() { return { "Main", "Sidechain", "Both" }; }
juce::StringArray getDetectChoices() { return { "Band", "Full" }; }

juce::String bandParameterId (int band, int field)
{
    // Clamps the band to 1 to numBands. For example, -3 gives band1, 4 gives band5 and 12 gives
    // band10, so out-of-range indices share an existing identifier.
    const int number = band < 0 ? 1 : (band < numBands ? band + 1 : numBands);
    const juce::String suffix = juce::isPositiveAndBelow (field, numBandFields) ? getBandFieldSpecs()[(size_t) field].suffix
                                                                               : "unknown";
    return "band" + juce::String (number) + "_" + suffix;
}

juce::String bandBypassParameterId (int band)
{
    const int number = band < 0 ? 1 : (band < numBands ? band + 1 : numBands);
    return "band" + juce::String (number) + "_bypass";
}

float skewForCentre (float start, float end, float centre)
{
    // Solves proportion^skew = 0.5. For frequency (20 to 20000, centre 1000), the proportion is
    // 980/19980 ≈ 0.049, so the skew is ln 0.5 / ln 0.049 ≈ 0.23. The centre must lie strictly
    // between start and end, or the logarithm is not finite.
    return (float) (std::log (0.5) / std::log (((double) centre - start) / ((double) end - start)));
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace juce;
    AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<AudioParameterBool> (ParameterID { ParamIds::power, parameterVersionHint }, "Power", true));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { ParamIds::mix, parameterVersionHint }, "Mix",
                                                       makeRange (0.0f, 100.0f, linear), 100.0f));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { ParamIds::output, parameterVersionHint }, "Output",
                                                       makeRange (-18.0f, 18.0f, linear), 0.0f));

    for (int band = 0; band < numBands; ++band)
    {
        const String namePrefix = "Band " + String (band + 1) + " ";

        for (int field = 0; field < numBandFields; ++field)
        {
            const auto& spec = getBandFieldSpecs()[(size_t) field];
            const ParameterID id { bandParameterId (band, field), parameterVersionHint };
            const String name = namePrefix + spec.word;
            // The table holds a float for every field; booleans and choices convert it below.
            const float defaultValue = band == 0 ? spec.defaultBand1 : spec.defaultOtherBands;

            switch (spec.type)
            {
                case FieldType::boolean:
                    // A default of 0.5 or more means on.
                    layout.add (std::make_unique<AudioParameterBool> (id, name, defaultValue >= 0.5f));
                    break;
                case FieldType::choice:
                    layout.add (std::make_unique<AudioParameterChoice> (
                        id, name, field == sourceField ? getSourceChoices() : getDetectChoices(), (int) defaultValue));
                    break;
                case FieldType::decimal:
                    layout.add (std::make_unique<AudioParameterFloat> (
                        id, name, makeRange (spec.start, spec.end, spec.centre), defaultValue));
                    break;
            }
        }
    }

    // Bypass switches come after every band field, so their addition leaves the earlier parameter
    // indices in place.
    for (int band = 0; band < numBands; ++band)
        layout.add (std::make_unique<AudioParameterBool> (ParameterID { bandBypassParameterId (band), parameterVersionHint },
                                                          "Band " + String (band + 1) + " Bypass", false));

    return layout;
}

juce::StringArray getAllParameterIds()
{
    // Must keep createParameterLayout's order: globals, then band fields, then bypasses.
    juce::StringArray ids { ParamIds::power, ParamIds::mix, ParamIds::output };

    for (int band = 0; band < numBands; ++band)
        for (int field = 0; field < numBandFields; ++field)
            ids.add (bandParameterId (band, field));

    for (int band = 0; band < numBands; ++band)
        ids.add (bandBypassParameterId (band));

    return ids;
}
} // namespace corvane
