#pragma once

#include "ProductInfo.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

/** Window-size arithmetic of the editor, free of components so it can be checked on its own. */
namespace EditorSizing
{
struct Size
{
    int width = 0;
    int height = 0;

    bool operator== (const Size& other) const { return width == other.width && height == other.height; }
};

struct Limits
{
    int minWidth = 1;
    int minHeight = 1;
    int maxWidth = 1;
    int maxHeight = 1;
};

/** 0 = 50 %, 1 = 75 %, 2 = 100 %, 3 = 125 %, 4 = 150 %; anything else counts as 100 %. */
float scaleForPreset (int preset);

/** The size a new editor takes on a usable screen area of areaWidth x areaHeight: never larger
    than the resize limits allow, and never smaller for a larger preset.
*/
Size defaultWindowSize (const ProductInfo& info, int areaWidth, int areaHeight, int preset);

/** The resize limits on that screen area: the largest size keeps the editor's shape and fits the
    area on both axes.
*/
Limits resizeLimits (const ProductInfo& info, int areaWidth, int areaHeight);

/** The size itself if it lies within the limits' largest size, else the largest size of its shape
    that does.
*/
Size fitWithin (Size size, const Limits& limits);

/** The preset whose default size on that area is the given size, or -1 for a size no preset
    gives. When several presets give it, the preferred one wins if it is among them.
*/
int presetForSize (const ProductInfo& info, int areaWidth, int areaHeight, Size size, int preferred);

/** One monitor as the desktop reports it. */
struct Display
{
    juce::Rectangle<int> totalArea, userArea;
    bool isMain = false;
};

/** The usable area of the display that holds the largest part of a window at screenBounds; the
    main display's when the window has no place on the screen yet (nullopt) or lies on no display.
    A desktop without displays (a headless render) counts as a common 1920 x 1040 work area.
*/
juce::Rectangle<int> chooseUserArea (const std::vector<Display>& displays,
                                     std::optional<juce::Rectangle<int>> screenBounds);
} // namespace EditorSizing
