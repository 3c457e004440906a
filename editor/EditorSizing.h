#pragma once

#include "ProductInfo.h"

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

/** The size a new editor takes on a usable screen area of areaWidth x areaHeight. */
Size defaultWindowSize (const ProductInfo& info, int areaWidth, int areaHeight, int preset);

/** The resize limits on that screen area. */
Limits resizeLimits (const ProductInfo& info, int areaWidth, int areaHeight);
} // namespace EditorSizing
