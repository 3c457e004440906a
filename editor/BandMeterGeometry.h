#pragma once

#include <juce_graphics/juce_graphics.h>

/** Geometry of the band meter panel, free of components, shared by its painting and its threshold
    handle.
*/
namespace BandMeterGeometry
{
constexpr float bottomLevelDb = -60.0f;
constexpr float topLevelDb = 0.0f;

struct Layout
{
    juce::Rectangle<float> panel;   // the meter area inset by 1.5 s
    juce::Rectangle<float> content; // the panel inset by 5 s
    juce::Rectangle<float> titleRow;
    juce::Rectangle<float> body; // under the title row
    juce::Rectangle<float> ratioRow;
    juce::Rectangle<float> readoutRow;
    juce::Rectangle<float> scale;   // -60 dB at its bottom, 0 dB at its top
    float labelColumnWidth = 0.0f;  // left part of the scale zone, for the tick labels
    juce::Rectangle<float> barArea; // where the bars and the threshold line are
    juce::Rectangle<float> inputBar, compressedBar;
};

/** The layout in a meter area; an empty area gives an all-empty layout. */
Layout layout (juce::Rectangle<float> area, float scale);

float levelToY (const Layout&, float db);

/** The threshold the handle takes at a mouse y: -60 dB at the scale's bottom and below, 0 dB at its
    top and above.
*/
float thresholdFromY (const Layout&, float y);

/** Whether a mouse position grabs the threshold handle. */
bool isOverThresholdHandle (const Layout&, float scale, bool bandUsable, float powerFadeLevel, float thresholdDb,
                            juce::Point<float> point);

/** The part of a bar that a level fills. */
juce::Rectangle<float> levelFill (const Layout&, juce::Rectangle<float> bar, float scale, float db);

/** The tag box around the threshold line. */
juce::Rectangle<float> thresholdTag (const Layout&, float scale, float thresholdDb);

/** The "COMP" bar's colour: lighter and less saturated than the band's own. */
juce::Colour mutedColour (juce::Colour bandColour);

juce::String ratioText (float ratio);
juce::String thresholdText (float thresholdDb);
juce::String readoutText (float detectorLevelDb, float gainReductionDb);

/** The read-out takes the band's colour only while the band compresses noticeably. */
bool isCompressing (float gainReductionDb);
} // namespace BandMeterGeometry
