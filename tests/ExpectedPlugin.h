#pragma once

// What the plug-in must look like from outside, written out from the product's parameter table
// rather than taken from the code under test. Shared by the in-process tests and the tests that
// host the built bundles.

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>

namespace expected
{
inline constexpr float linear = std::numeric_limits<float>::quiet_NaN();

struct BandField
{
    const char* suffix;
    const char* word;
    float start, end, centre; // centre NaN: linear range
    float defaultBand1, defaultOthers;
};

inline const BandField bandFields[] = {
    { "active", "Active", 0, 1, linear, 1, 0 },
    { "source", "Source", 0, 2, linear, 0, 0 },
    { "detect", "Detect", 0, 1, linear, 0, 0 },
    { "frequency", "Frequency", 20, 20000, 1000, 1000, 1000 },
    { "width", "Width", 0.25f, 10, linear, 3.75f, 2 },
    { "threshold", "Threshold", -60, 0, linear, -18, -24 },
    { "ratio", "Ratio", 1, 20, 4, 2.5f, 4 },
    { "attack", "Attack", 0.1f, 250, 15, 20, 15 },
    { "release", "Release", 5, 2000, 140, 150, 140 },
    { "makeup", "Makeup", -12, 12, linear, 0, 0 },
};

/** Channel layouts named in bus-layout tables; plain enums, since juce::AudioChannelSet values
    kept in gtest's static storage outlive JUCE's leak detector.
*/
enum class Set
{
    disabled,
    mono,
    stereo,
    surround51
};

inline const char* nameOf (Set set)
{
    switch (set)
    {
        case Set::mono:
            return "Mono";
        case Set::stereo:
            return "Stereo";
        case Set::surround51:
            return "Surround51";
        case Set::disabled:
            break;
    }

    return "Disabled";
}

inline juce::AudioChannelSet toChannelSet (Set set)
{
    switch (set)
    {
        case Set::mono:
            return juce::AudioChannelSet::mono();
        case Set::stereo:
            return juce::AudioChannelSet::stereo();
        case Set::surround51:
            return juce::AudioChannelSet::create5point1();
        case Set::disabled:
            break;
    }

    return juce::AudioChannelSet::disabled();
}
} // namespace expected
