#include "EditorSizing.h"

#include <algorithm>

namespace EditorSizing
{
namespace
{
// Halves round to even, as juce::roundToInt does everywhere else in the editor's geometry.
int roundToInt (double value)
{
    return juce::roundToInt (value);
}
} // namespace

float scaleForPreset (int preset)
{
    switch (preset)
    {
        case 0:
            return 0.5f;
        case 1:
            return 0.75f;
        case 3:
            return 1.25f;
        case 4:
            return 1.5f;
        default:
            return 1.0f;
    }
}

Size defaultWindowSize (const ProductInfo& info, int areaWidth, int areaHeight, int preset)
{
    const double aspect = info.aspectRatio;
    const int upper = std::max (1, std::min (areaWidth, (int) info.maximumWidth));
    const int lower = std::max (1, std::min ((int) info.minimumWidth, upper));

    const int w0 = std::clamp (roundToInt (areaHeight * (double) info.defaultSizeFraction * aspect), lower, upper);
    const int h0 = std::max (1, roundToInt (w0 / aspect));

    const double k = scaleForPreset (preset);
    const int w = std::max (1, roundToInt (w0 * k));
    const int h = std::max (1, roundToInt (h0 * k));

    if (w <= areaWidth && h <= areaHeight)
        return { w, h };

    const double f = std::min ({ (double) areaHeight / h, (double) areaWidth / w, 1.0 });
    const int w1 = std::clamp (std::max (1, roundToInt (w * f)), lower, upper);
    const int h1 = std::max (1, roundToInt (w1 / aspect));

    if (h1 <= areaHeight)
        return { w1, h1 };

    return { std::max (1, std::min (upper, roundToInt (areaHeight * aspect))), areaHeight };
}

Limits resizeLimits (const ProductInfo& info, int areaWidth, int areaHeight)
{
    juce::ignoreUnused (areaHeight);
    const double aspect = info.aspectRatio;
    Limits limits;
    limits.maxWidth = std::max (1, std::min (areaWidth, (int) info.maximumWidth));
    limits.minWidth = std::max (1, std::min ((int) info.minimumWidth, limits.maxWidth));
    limits.minHeight = std::max (1, roundToInt (limits.minWidth / aspect));
    limits.maxHeight = std::max (limits.minHeight, roundToInt (limits.maxWidth / aspect));
    return limits;
}
} // namespace EditorSizing
