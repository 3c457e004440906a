#include "GraphComponent.h"

CorvaneGUI::GraphComponent::GraphComponent (CorvaneGUI& ownerToUse)
    : owner (ownerToUse)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

CorvaneGUI::GraphComponent::~GraphComponent() = default;

void CorvaneGUI::GraphComponent::paint (juce::Graphics&) {}
