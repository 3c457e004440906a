/*
 * Keeps the emblem as inline SVG text and turns it into a drawable once, in the constructor; paint
 * only fits that drawable into the component's bounds. When the text fails to parse as XML or as
 * SVG, the drawable stays null, so hasDrawing returns false and paint draws nothing.
 */
#include "BrandLogoSimple.h"

// A rounded tile with a "T" whose stem rises from a half ring of growth lines: a tree cut across.
static const char* const emblemSvg =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" width="100" height="100">
  <rect x="3" y="3" width="94" height="94" rx="21" ry="21" fill="#27374D"/>
  <rect x="3" y="3" width="94" height="94" rx="21" ry="21" fill="none" stroke="#526D82" stroke-width="2.5"/>
  <path d="M27 31 L73 31" fill="none" stroke="#DDE6ED" stroke-width="9" stroke-linecap="round"/>
  <path d="M50 31 L50 73" fill="none" stroke="#DDE6ED" stroke-width="9" stroke-linecap="round"/>
  <path d="M29 55 A 21 21 0 0 0 71 55" fill="none" stroke="#9DB2BF" stroke-width="4.5" stroke-linecap="round"/>
  <path d="M20 55 A 30 30 0 0 0 80 55" fill="none" stroke="#9DB2BF" stroke-opacity="0.55" stroke-width="3" stroke-linecap="round"/>
</svg>)svg";

const char* BrandLogoSimple::getSvgText() noexcept
{
    return emblemSvg;
}

BrandLogoSimple::BrandLogoSimple()
{
    if (auto xml = juce::parseXML (juce::String (emblemSvg)))
        drawable = juce::Drawable::createFromSVG (*xml);

    // With false for both the component and its children, clicks on the emblem go to whatever lies
    // beneath it.
    setInterceptsMouseClicks (false, false);
}

void BrandLogoSimple::paint (juce::Graphics& g)
{
    if (drawable == nullptr)
        return;

    // The drawing is centred and shrunk to fit a box smaller than itself. A larger box leaves it
    // at its own size rather than scaling it up.
    drawable->drawWithin (g, getLocalBounds().toFloat(),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
}
