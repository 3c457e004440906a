#pragma once

#include "CorvaneGUI.h"

/** The frequency graph: spectra, bands and their handles. */
class CorvaneGUI::GraphComponent : public juce::Component
{
public:
    explicit GraphComponent (CorvaneGUI& ownerToUse);
    ~GraphComponent() override;

    void paint (juce::Graphics&) override;

private:
    CorvaneGUI& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphComponent)
};
