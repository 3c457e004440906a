/*
 * Works out the editor's window sizes from the product's aspect ratio, its minimum and maximum
 * widths and the usable screen area. resizeLimits gives the smallest and largest sizes of the
 * editor's shape that fit the area, and every other sizing function works within them.
 * defaultWindowSize starts from a fraction of the area's height, clamps it to the limits, scales
 * it by a preset and falls back to the largest size. presetForSize runs that backwards by trying
 * the presets, fitWithin shrinks an arbitrary size into the limits, and chooseUserArea picks the
 * display whose area the others measure against.
 */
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

constexpr int numPresets = 5;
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
    const auto limits = resizeLimits (info, areaWidth, areaHeight);

    // The width comes from the area's height so the default follows the screen. With an area 1000
    // high, a fraction of 0.6 and an aspect of 2.0 it is 1200 before being clamped between the
    // limits' widths.
    const int w0 = std::clamp (roundToInt (areaHeight * (double) info.defaultSizeFraction * aspect), limits.minWidth,
                               limits.maxWidth);
    // The height is derived from the clamped width, so the shape holds; the floor of 1 keeps a
    // tiny width from giving a zero height.
    const int h0 = std::max (1, roundToInt (w0 / aspect));

    // Small presets may go below the minimum width: they are only reached from the menu.
    const double k = scaleForPreset (preset);
    // With w0 1200 and h0 600, preset 4 gives 1800 x 900. If maxWidth is 1600, the check below
    // fails and the limits' largest size is returned.
    const Size scaled{ std::max (1, roundToInt (w0 * k)), std::max (1, roundToInt (h0 * k)) };

    // A preset too large for the limits takes the largest size, so larger presets never come out
    // smaller than lesser ones, and a reopened editor keeps the size it was given.
    if (scaled.width <= limits.maxWidth && scaled.height <= limits.maxHeight)
        return scaled;

    return { limits.maxWidth, limits.maxHeight };
}

Limits resizeLimits (const ProductInfo& info, int areaWidth, int areaHeight)
{
    const double aspect = info.aspectRatio;
    const int areaW = std::max (1, areaWidth);
    const int areaH = std::max (1, areaHeight);

    Limits limits;
    // The width that the area's height allows at this aspect is one bound. On a 1920 x 1040 area
    // with aspect 2.0 that is 2080, so the area's own 1920 (or the product maximum, if smaller)
    // wins, and maxHeight becomes 960.
    limits.maxWidth = std::min ({ areaW, (int) info.maximumWidth, std::max (1, roundToInt (areaH * aspect)) });
    limits.maxHeight = std::clamp (roundToInt (limits.maxWidth / aspect), 1, areaH);
    // minWidth is capped at maxWidth, so on a small area the limits stay ordered rather than
    // asking for more than fits.
    limits.minWidth = std::max (1, std::min ((int) info.minimumWidth, limits.maxWidth));
    limits.minHeight = std::clamp (roundToInt (limits.minWidth / aspect), 1, limits.maxHeight);
    return limits;
}

Size fitWithin (Size size, const Limits& limits)
{
    if (size.width <= limits.maxWidth && size.height <= limits.maxHeight)
        return size;

    // The smaller ratio is used so both axes fit while the shape is kept. The floor of 1 avoids
    // dividing by zero for an empty size, and the clamps catch a rounding step past the maximum.
    const double f = std::min ((double) limits.maxWidth / std::max (1, size.width),
                               (double) limits.maxHeight / std::max (1, size.height));
    return { std::clamp (roundToInt (size.width * f), 1, limits.maxWidth),
             std::clamp (roundToInt (size.height * f), 1, limits.maxHeight) };
}

int presetForSize (const ProductInfo& info, int areaWidth, int areaHeight, Size size, int preferred)
{
    // The preferred preset is tried first because, on a small area, several presets can clamp to
    // the same largest size and the lowest of them would otherwise win.
    if (juce::isPositiveAndBelow (preferred, numPresets)
        && defaultWindowSize (info, areaWidth, areaHeight, preferred) == size)
        return preferred;

    for (int preset = 0; preset < numPresets; ++preset)
        if (defaultWindowSize (info, areaWidth, areaHeight, preset) == size)
            return preset;

    return -1;
}

juce::Rectangle<int> chooseUserArea (const std::vector<Display>& displays,
                                     std::optional<juce::Rectangle<int>> screenBounds)
{
    const Display* chosen = nullptr;

    if (screenBounds.has_value())
    {
        // Starting at zero means a window that touches no display leaves nothing chosen, so the
        // main display is used. With equal overlaps the strict comparison keeps the first display.
        int largestOverlap = 0;

        for (const auto& display : displays)
        {
            const auto overlap = display.totalArea.getIntersection (*screenBounds);
            const int area = overlap.getWidth() * overlap.getHeight();

            if (area > largestOverlap)
            {
                largestOverlap = area;
                chosen = &display;
            }
        }
    }

    if (chosen == nullptr)
    {
        const auto main = std::find_if (displays.begin(), displays.end(), [] (const Display& d) { return d.isMain; });
        // Without a display marked main the first one is taken; an empty list leaves nothing
        // chosen and the fixed area below.
        chosen = main != displays.end() ? &*main : (displays.empty() ? nullptr : &displays.front());
    }

    return chosen != nullptr ? chosen->userArea : juce::Rectangle<int>{ 0, 0, 1920, 1040 };
}
} // namespace EditorSizing
