/*
 * Injects real keyboard input, pointer moves and focus changes into the X server through its XTest
 * extension, so events arrive as they would from a user's hardware. A private Connection opens the
 * display when RealKeys is built and closes it when it is destroyed. Each method goes through that
 * connection. focus, movePointer and transientFor return early when no display opened, but the key
 * methods do not check, so callers test isAvailable first. Every injection ends with XSync, so the
 * server has the events before the call returns.
 */
#include "RealKeys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

struct RealKeys::Connection
{
    // XOpenDisplay with nullptr uses the DISPLAY environment variable; the pointer stays null when
    // no server can be reached.
    Display* display = XOpenDisplay (nullptr);

    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    // Shift here is exactly what the caller asks for and is not derived from the symbol. The
    // modifiers are nested: Ctrl goes down first and comes up last, so the key is seen with both
    // held.
    void pressWith (KeySym symbol, bool shift, bool ctrl) const
    {
        const auto code = XKeysymToKeycode (display, symbol);
        const auto shiftCode = XKeysymToKeycode (display, XK_Shift_L);
        const auto ctrlCode = XKeysymToKeycode (display, XK_Control_L);

        if (ctrl)
            XTestFakeKeyEvent (display, ctrlCode, True, CurrentTime);

        if (shift)
            XTestFakeKeyEvent (display, shiftCode, True, CurrentTime);

        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);

        if (shift)
            XTestFakeKeyEvent (display, shiftCode, False, CurrentTime);

        if (ctrl)
            XTestFakeKeyEvent (display, ctrlCode, False, CurrentTime);

        // Without this sync the fake events could sit in Xlib's output buffer after the call
        // returns.
        XSync (display, False);
    }

    void press (KeySym symbol) const
    {
        const auto code = XKeysymToKeycode (display, symbol);
        // Group 0, level 0 is the key's unshifted symbol. For 'A', the keycode is that of the 'a'
        // key, whose level-0 symbol is 'a', which differs from 'A', so Shift is held.
        const bool shifted = XkbKeycodeToKeysym (display, code, 0, 0) != symbol;
        const auto shift = XKeysymToKeycode (display, XK_Shift_L);

        if (shifted)
            XTestFakeKeyEvent (display, shift, True, CurrentTime);

        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);

        if (shifted)
            XTestFakeKeyEvent (display, shift, False, CurrentTime);

        XSync (display, False);
    }
};

RealKeys::RealKeys()
    : connection (std::make_unique<Connection>())
{
}

RealKeys::~RealKeys() = default;

bool RealKeys::isAvailable() const
{
    int event = 0, error = 0, major = 0, minor = 0;
    return connection->display != nullptr
           && XTestQueryExtension (connection->display, &event, &error, &major, &minor) != 0;
}

void RealKeys::type (const juce::String& text)
{
    // For ASCII, a character's code equals its keysym, so the cast picks the right key.
    for (auto c : text)
        connection->press (c == ' ' ? XK_space : (KeySym) c);
}

void RealKeys::pressReturn()
{
    connection->press (XK_Return);
}

void RealKeys::pressEnd()
{
    connection->press (XK_End);
}

void RealKeys::press (Key key, bool shift, bool ctrl)
{
    // Indexed by the Key value, so this table must list symbols in the same order as the enum,
    // from tab to z.
    static constexpr KeySym symbols[] = { XK_Tab, XK_Escape, XK_Left, XK_Right, XK_Up, XK_Down, XK_y, XK_z };
    connection->pressWith (symbols[(size_t) key], shift, ctrl);
}

bool RealKeys::focus (juce::Component& c)
{
    const auto window = windowOf (c);

    if (window == 0 || connection->display == nullptr)
        return false;

    // Only a window on the screen can take the focus; JUCE maps a new one a little later.
    XWindowAttributes attributes{};

    // XGetWindowAttributes returns 0 on failure. X refuses to focus a window that is not viewable,
    // so an unmapped window is reported as not focusable.
    if (XGetWindowAttributes (connection->display, (::Window) window, &attributes) == 0
        || attributes.map_state != IsViewable)
        return false;

    // RevertToParent hands the focus to the parent if this window later becomes unviewable.
    XSetInputFocus (connection->display, (::Window) window, RevertToParent, CurrentTime);
    XSync (connection->display, False);
    return true;
}

void RealKeys::movePointer (juce::Point<int> screenPosition)
{
    if (connection->display == nullptr)
        return;

    // Screen -1 tells XTest to use the screen the pointer is currently on.
    XTestFakeMotionEvent (connection->display, -1, screenPosition.x, screenPosition.y, CurrentTime);
    XSync (connection->display, False);
}

unsigned long RealKeys::windowOf (juce::Component& c)
{
    auto* peer = c.getPeer();
    // On X11 the peer's native handle is the window id, so it is converted through a pointer-sized
    // integer to an unsigned long.
    return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

unsigned long RealKeys::transientFor (unsigned long window) const
{
    ::Window owner = 0;

    // XGetTransientForHint returns 0 when the window has no WM_TRANSIENT_FOR property, and that
    // case maps to 0 as well.
    if (connection->display == nullptr || XGetTransientForHint (connection->display, window, &owner) == 0)
        return 0;

    return owner;
}
