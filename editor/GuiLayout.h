#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The proportional layout of the main GUI, free of components so it can be checked on its own. */
namespace GuiLayout
{
/** A knob's caption, knob and value-label rectangles inside its cell. */
struct KnobCell
{
    juce::Rectangle<float> cell, caption, knob, label;
};

struct Rectangles
{
    juce::Rectangle<float> content, header, graphSection, rightSection, bottomSection;
    juce::Rectangle<float> emblem, title, addButton, deleteButton, powerButton;
    juce::Rectangle<float> graph, bandMeter;
    juce::Rectangle<float> globalCaption;
    KnobCell mix, output;
    juce::Rectangle<float> detectorColumn, sourceCaption, detectCaption, hearCaption;
    std::array<juce::Rectangle<float>, 3> sourceButtons; // MAIN, SC, BOTH
    std::array<juce::Rectangle<float>, 2> detectButtons; // BAND, FULL
    std::array<juce::Rectangle<float>, 3> hearButtons;   // BYPASS, SOLO, LISTEN
    std::array<KnobCell, 7> bandKnobs;
};

/** max(0.1, min(height / 620, width / 1040)); 1 when either side is below 1. */
float guiScale (float width, float height);

/** Every rectangle of a GUI of width x height pixels. */
Rectangles compute (float width, float height);

/** A rectangle rounded to whole pixels, as child bounds are. */
juce::Rectangle<int> toPixels (juce::Rectangle<float> r);
} // namespace GuiLayout
