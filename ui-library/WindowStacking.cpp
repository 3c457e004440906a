#include "WindowStacking.h"

#if JUCE_LINUX || JUCE_BSD
    #include <X11/Xlib.h>
    #include <X11/Xutil.h>
    #include <dlfcn.h>

namespace
{
/** The few Xlib calls needed, from the library JUCE itself opens at run time, so the plug-in
    gains no link-time dependency on it.
*/
struct Xlib
{
    Xlib()
        : handle (dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL))
    {
        if (handle == nullptr)
            return;

        load (openDisplay, "XOpenDisplay");
        load (closeDisplay, "XCloseDisplay");
        load (queryTree, "XQueryTree");
        load (xFree, "XFree");
        load (internAtom, "XInternAtom");
        load (getWindowProperty, "XGetWindowProperty");
        load (setTransientForHint, "XSetTransientForHint");
    }

    ~Xlib()
    {
        if (handle != nullptr)
            dlclose (handle);
    }

    bool isComplete() const
    {
        return openDisplay != nullptr && closeDisplay != nullptr && queryTree != nullptr && xFree != nullptr
               && internAtom != nullptr && getWindowProperty != nullptr && setTransientForHint != nullptr;
    }

    template <typename Function>
    void load (Function& function, const char* name)
    {
        function = reinterpret_cast<Function> (dlsym (handle, name));
    }

    void* handle = nullptr;
    Display* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (Display*) = nullptr;
    Status (*queryTree) (Display*, Window, Window*, Window*, Window**, unsigned int*) = nullptr;
    int (*xFree) (void*) = nullptr;
    Atom (*internAtom) (Display*, const char*, Bool) = nullptr;
    int (*getWindowProperty) (Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                              unsigned long*, unsigned char**) = nullptr;
    int (*setTransientForHint) (Display*, Window, Window) = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Xlib)
};

bool hasProperty (const Xlib& x, Display* display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    x.getWindowProperty (display, window, property, 0, 0, False, AnyPropertyType, &type, &format, &count, &remaining,
                         &data);

    if (data != nullptr)
        x.xFree (data);

    return type != None;
}

/** The client window of the window manager's top-level that holds the window: the nearest ancestor
    carrying WM_STATE, or, without a window manager, the last one below the root.
*/
Window findTopLevel (const Xlib& x, Display* display, Window window)
{
    const auto wmState = x.internAtom (display, "WM_STATE", True);

    for (int depth = 0; depth < 64; ++depth)
    {
        if (wmState != None && hasProperty (x, display, window, wmState))
            return window;

        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int numChildren = 0;

        if (x.queryTree (display, window, &root, &parent, &children, &numChildren) == 0)
            return window;

        if (children != nullptr)
            x.xFree (children);

        if (parent == 0 || parent == root)
            return window;

        window = parent;
    }

    return window;
}
} // namespace

bool WindowStacking::keepAbove (juce::Component& dialog, juce::Component& owner)
{
    auto* dialogPeer = dialog.getPeer();
    auto* ownerPeer = owner.getPeer();

    if (dialogPeer == nullptr || ownerPeer == nullptr || dialogPeer == ownerPeer)
        return false;

    const Xlib x;

    if (! x.isComplete())
        return false;

    // A connection of our own: JUCE's is not part of its public interface. Window ids are the
    // same on every connection to the server.
    auto* display = x.openDisplay (nullptr);

    if (display == nullptr)
        return false;

    const auto ownerWindow = (Window) (juce::pointer_sized_uint) ownerPeer->getNativeHandle();
    const auto dialogWindow = (Window) (juce::pointer_sized_uint) dialogPeer->getNativeHandle();
    x.setTransientForHint (display, dialogWindow, findTopLevel (x, display, ownerWindow));
    x.closeDisplay (display);
    return true;
}

#else

bool WindowStacking::keepAbove (juce::Component& dialog, juce::Component&)
{
    // Elsewhere the framework's always-on-top flag is the nearest thing.
    dialog.setAlwaysOnTop (true);
    return true;
}

#endif
