/*
 * Turns raw parameter values into band settings and keeps them in range, and holds the shared band
 * geometry: the edges of a band from its centre and width in octaves, the Q of a width, and the
 * frequency a filter may be designed at. bandSettingsFromRaw only rounds the choices; sanitise
 * replaces non-finite floats and clamps the numeric fields.
 */
#include "BandModel.h"

#include <algorithm>
#include <cmath>

namespace corvane
{
namespace
{
float finiteOr (float value, float fallback)
{
    return std::isfinite (value) ? value : fallback;
}

// A non-finite value returns the fallback as given, not clamped.
float clampedOr (float value, float fallback, float low, float high)
{
    return std::isfinite (value) ? std::clamp (value, low, high) : fallback;
}

// Rounds to the nearest index within 0 to maxIndex: 1.6 with maxIndex 1 gives 1, and -0.4 gives 0.
// NaN and infinities give 0.
int roundedChoice (float raw, int maxIndex)
{
    if (! std::isfinite (raw))
        return 0;

    return (int) std::clamp (std::round (raw), 0.0f, (float) maxIndex);
}
} // namespace

// Bypass is compared as well, so toggling it alone counts as a change.
bool BandSettings::operator== (const BandSettings& other) const
{
    return active == other.active && source == other.source && detect == other.detect && frequency == other.frequency
           && width == other.width && threshold == other.threshold && ratio == other.ratio && attack == other.attack
           && release == other.release && makeup == other.makeup && bypass == other.bypass;
}

BandSettings bandSettingsFromRaw (const std::array<float, 10>& raw)
{
    BandSettings s;
    s.active = raw[0] >= 0.5f;
    s.source = roundedChoice (raw[1], 2);
    s.detect = roundedChoice (raw[2], 1);
    s.frequency = raw[3];
    s.width = raw[4];
    s.threshold = raw[5];
    s.ratio = raw[6];
    s.attack = raw[7];
    s.release = raw[8];
    s.makeup = raw[9];
    return s;
}

BandSettings sanitise (const BandSettings& in)
{
    // The fallbacks all lie within the clamps below, so a non-finite field still ends in range.
    const BandSettings defaults;
    BandSettings s;
    s.active = in.active;
    s.source = std::clamp (in.source, 0, 2);
    s.detect = std::clamp (in.detect, 0, 1);
    s.frequency = clampedOr (in.frequency, defaults.frequency, BandLimits::minFrequency, BandLimits::maxFrequency);
    s.width = clampedOr (in.width, defaults.width, BandLimits::minWidth, BandLimits::maxWidth);
    s.threshold = clampedOr (in.threshold, defaults.threshold, -60.0f, 0.0f);
    s.ratio = clampedOr (in.ratio, defaults.ratio, 1.0f, 20.0f);
    s.attack = clampedOr (in.attack, defaults.attack, 0.1f, 250.0f);
    s.release = clampedOr (in.release, defaults.release, 5.0f, 2000.0f);
    s.makeup = clampedOr (in.makeup, defaults.makeup, -12.0f, 12.0f);
    s.bypass = in.bypass;
    return s;
}

namespace
{
// Moves half the width in octaves up or down from the centre, so 1000 Hz at width 2 gives 500 Hz
// and 2000 Hz; a full band reaches the limits at any frequency.
float edge (float frequency, float width, float direction)
{
    if (isFullBand (width))
        return direction < 0.0f ? BandLimits::minFrequency : BandLimits::maxFrequency;

    const float f = clampedOr (frequency, 1000.0f, BandLimits::minFrequency, BandLimits::maxFrequency);
    const float w = clampedOr (width, 2.0f, BandLimits::minWidth, BandLimits::maxWidth);
    return std::clamp (f * std::pow (2.0f, direction * w * 0.5f), BandLimits::minFrequency, BandLimits::maxFrequency);
}
} // namespace

float lowerEdge (float frequency, float width)
{
    return edge (frequency, width, -1.0f);
}
float upperEdge (float frequency, float width)
{
    return edge (frequency, width, 1.0f);
}

// The formula is sqrt(2^w)/(2^w - 1): width 2 gives 2/3, and width 1 about 1.41.
float widthToQ (float width)
{
    const float w = clampedOr (width, 2.0f, BandLimits::minWidth, BandLimits::maxWidth);
    const float a = std::pow (2.0f, w);
    const float q = std::sqrt (a) / std::max (a - 1.0f, 0.001f);
    return std::isfinite (q) ? std::clamp (q, 0.05f, 12.0f) : 1.0f;
}

float designFrequency (double sampleRate, float frequency)
{
    const auto rate = safeSampleRate (sampleRate);
    // At 44100 Hz the top is 21609 Hz, clamped to 20000; at 8000 Hz it is 3920 Hz. Bottom follows
    // top down so the clamp below never has its low bound above its high one.
    const float top = std::clamp ((float) (0.49 * rate), 1.0f, 20000.0f);
    const float bottom = std::min (top, 20.0f);
    return std::clamp (finiteOr (frequency, 1000.0f), bottom, top);
}
} // namespace corvane
