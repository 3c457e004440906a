#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace corvane
{
constexpr int numBands = 10;
constexpr int numBandFields = 10;

/** The ten fields of every band come first; each band's bypass switch, added later, follows all
    of them, so that no older parameter moved in any host.
*/
constexpr int numParameters = 3 + numBands * numBandFields + numBands;

namespace ParamIds
{
inline constexpr const char* power = "power";
inline constexpr const char* mix = "mix";
inline constexpr const char* output = "output";
} // namespace ParamIds

/** Field indices of a band's parameters; also the field order of BandSettings. */
enum BandField : int
{
    activeField = 0,
    sourceField,
    detectField,
    frequencyField,
    widthField,
    thresholdField,
    ratioField,
    attackField,
    releaseField,
    makeupField
};

enum class FieldType
{
    boolean,
    choice,
    decimal
};

/** One row of the band field table: everything needed to build that field's parameter. */
struct BandFieldSpec
{
    const char* suffix;
    const char* word;
    FieldType type;
    float start;
    float end;
    float centre; // the value that sits at normalised 0.5; NaN for a linear range
    float defaultBand1;
    float defaultOtherBands;
};

const std::array<BandFieldSpec, numBandFields>& getBandFieldSpecs();

/** "Main", "Sidechain", "Both" and "Band", "Full". */
juce::StringArray getSourceChoices();
juce::StringArray getDetectChoices();

/** The identifier of a band parameter. Band indices below 0 name band 1 and above 9 name band 10;
    a field outside 0 to 9 gives a suffix that no parameter has.
*/
juce::String bandParameterId (int band, int field);

/** "band1_bypass" to "band10_bypass"; indices are clamped as for bandParameterId. */
juce::String bandBypassParameterId (int band);

/** The skew that puts centre at the middle of start..end. */
float skewForCentre (float start, float end, float centre);

/** The version hint every parameter identifier carries. */
constexpr int parameterVersionHint = 1;

/** All 113 parameters, in the order hosts list them. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** Every parameter identifier, in host order. */
juce::StringArray getAllParameterIds();
} // namespace corvane
