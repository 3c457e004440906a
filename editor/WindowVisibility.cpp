// JUCE's X11 declarations, which only this file needs.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "WindowVisibility.h"

bool WindowVisibility::isOnScreen (const juce::Component& component)
{
    if (! component.isShowing())
        return false;

#if JUCE_LINUX || JUCE_BSD
    auto* peer = component.getPeer();

    if (peer == nullptr)
        return false;

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return true;

    // Viewable: the window and all its ancestors, the host's windows included, are mapped.
    XWindowAttributes attributes{};
    const juce::XWindowSystemUtilities::ScopedXLock lock;

    if (juce::X11Symbols::getInstance()->xGetWindowAttributes (display, (::Window) peer->getNativeHandle(), &attributes)
        == 0)
        return true;

    return attributes.map_state == IsViewable;
#else
    return true;
#endif
}
