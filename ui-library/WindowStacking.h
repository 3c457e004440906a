#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeping a dialog's window above the window of the component it belongs to. */
namespace WindowStacking
{
/** Asks the window manager to keep the dialog's desktop window above the top-level window that
    holds the owner (on X11: WM_TRANSIENT_FOR). In a plug-in that is the host's window around the
    editor, which otherwise covers the dialog when clicked. Call it before the dialog is shown.
    Returns false when there is no window system to ask, or either window has no desktop peer.
*/
bool keepAbove (juce::Component& dialog, juce::Component& owner);
} // namespace WindowStacking
