#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace WindowVisibility
{
/** Whether what the component paints can reach the screen: it is showing, and its window and every
    window around it are mapped. A host that minimises its window unmaps it, which JUCE does not
    notice in a plug-in's window embedded in the host's.
*/
bool isOnScreen (const juce::Component& component);
} // namespace WindowVisibility
