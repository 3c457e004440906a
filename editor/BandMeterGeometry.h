#pragma once

#include <juce_graphics/juce_graphics.h>

/** Geometry of the band meter panel, free of components, shared by its painting and its threshold
    handle.
*/
namespace BandMeterGeometry
{
constexpr float bottomLevelDb = -60.0f;
constexpr float topLevelDb = 0.0f;

/** Heights of the meter's texts for a GUI height; none below the editor's smallest text. */
struct TextHeights
{
    float title = 0.0f, prompt = 0.0f, ratio = 0.0f, tick = 0.0f, unit = 0.0f, tag = 0.0f, caption = 0.0f,
          readout = 0.0f;
};

TextHeights textHeights (float guiHeight);

struct Layout
{
    TextHeights text;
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

    /** Under the bars: the unit under the tick labels, "IN" and "COMP" under their bars. */
    juce::Rectangle<float> captionRow;
    juce::Rectangle<float> unitBox, inputCaption, compressedCaption;

    /** The read-out takes two lines where one would have to be cut. */
    bool readoutOnTwoLines = false;
};

/** The layout in a meter area of a GUI guiHeight pixels high (620 times the scale when not
    given); an empty area gives an all-empty layout.
*/
Layout layout (juce::Rectangle<float> area, float scale, float guiHeight = 0.0f);

/** Where the label of a tick at db dB is drawn, right-aligned in the label column. */
juce::Rectangle<float> tickLabelBox (const Layout&, float scale, float db);

/** The dB values the scale marks. */
inline constexpr float tickLevels[] = { -60.0f, -40.0f, -20.0f, 0.0f };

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

/** The tag box on the threshold line: centred on it, but kept inside the bars at the ends of
    the scale so that it never covers the captions under them.
*/
juce::Rectangle<float> thresholdTag (const Layout&, float scale, float thresholdDb);

/** "THR -23.0", or only the number where the tag is too narrow for both. */
juce::String thresholdTagText (const Layout&, float scale, float thresholdDb);

/** The "COMP" bar's colour: lighter and less saturated than the band's own. */
juce::Colour mutedColour (juce::Colour bandColour);

juce::String ratioText (float ratio);
juce::String thresholdText (float thresholdDb);
juce::String readoutText (float detectorLevelDb, float gainReductionDb);

/** The read-out as the layout shows it: one line, or "IN ..." over "GR ...". */
juce::String readoutText (const Layout&, float detectorLevelDb, float gainReductionDb);

/** The read-out takes the band's colour only while the band compresses noticeably. */
bool isCompressing (float gainReductionDb);
} // namespace BandMeterGeometry
