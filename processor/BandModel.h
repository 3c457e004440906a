#pragma once

#include <array>
#include <cmath>

namespace corvane
{
/** One band's ten parameter values, in parameter field order. The defaults are the values a slot
    outside 0 to 9 reads as, and the fallbacks for non-finite values when sanitising.
*/
struct BandSettings
{
    bool active = false;
    int source = 0; // 0 Main, 1 Sidechain, 2 Both
    int detect = 0; // 0 Band, 1 Full
    float frequency = 1000.0f;
    float width = 2.0f;
    float threshold = -24.0f;
    float ratio = 4.0f;
    float attack = 15.0f;
    float release = 140.0f;
    float makeup = 0.0f;

    // Not one of the ten fields above: its parameter comes after all of theirs.
    bool bypass = false; // the gain stage passes the signal; the detector still runs

    bool operator== (const BandSettings& other) const;
    bool operator!= (const BandSettings& other) const { return ! (*this == other); }
};

/** What a display reads for one slot: its settings as read (not sanitised) and its meters. */
struct BandSnapshot
{
    BandSettings settings;
    float gainReductionDb = 0.0f;
    float detectorLevelDb = -72.0f;
};

namespace BandLimits
{
constexpr float minFrequency = 20.0f;
constexpr float maxFrequency = 20000.0f;
constexpr float minWidth = 0.25f;
constexpr float maxWidth = 10.0f;
constexpr float fullBandWidth = 9.95f;
constexpr float inactiveLevelDb = -72.0f;
} // namespace BandLimits

/** Builds settings from the ten raw parameter values in field order. Choices are rounded (halves
    away from zero) and clamped; the floats are taken as they are.
*/
BandSettings bandSettingsFromRaw (const std::array<float, 10>& raw);

/** The settings with every non-finite field replaced by its default and every field clamped. */
BandSettings sanitise (const BandSettings& settings);

/** A band at least 9.95 octaves wide covers the whole spectrum and applies a broadband gain. */
inline bool isFullBand (float width)
{
    return width >= BandLimits::fullBandWidth;
}

float lowerEdge (float frequency, float width);
float upperEdge (float frequency, float width);
float widthToQ (float width);

/** The frequency a filter is designed at: kept below 0.49 of the sample rate and within 20 kHz. */
float designFrequency (double sampleRate, float frequency);

/** Far beyond any converter's rate; a host announcing more is broken. */
constexpr double maxSampleRate = 1.0e7;

/** The sample rate used for designs and time constants: 44100 when the given one is not finite, not
    above 1 or beyond maxSampleRate (ramp lengths in samples would no longer fit an int).
*/
inline double safeSampleRate (double sampleRate)
{
    return std::isfinite (sampleRate) && sampleRate > 1.0 && sampleRate <= maxSampleRate ? sampleRate : 44100.0;
}
} // namespace corvane
