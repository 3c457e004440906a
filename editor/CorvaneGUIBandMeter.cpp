// The band meter: painted by the GUI into its band meter area; its threshold handle is dragged
// through the GUI's own mouse callbacks.
#include "CorvaneGUI.h"

void CorvaneGUI::paintBandMeter (juce::Graphics&) {}

void CorvaneGUI::mouseMove (const juce::MouseEvent&) {}
void CorvaneGUI::mouseExit (const juce::MouseEvent&) {}
void CorvaneGUI::mouseDown (const juce::MouseEvent&) {}
void CorvaneGUI::mouseDrag (const juce::MouseEvent&) {}
void CorvaneGUI::mouseUp (const juce::MouseEvent&) {}
