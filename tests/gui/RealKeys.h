#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Key strokes and window properties through the X server itself, as a user's keyboard would
    deliver them: the keys reach whichever window has the input focus, and within it whatever
    component JUCE has given the keyboard focus.
*/
class RealKeys
{
public:
    RealKeys();
    ~RealKeys();

    /** False without a display or its test extension. */
    bool isAvailable() const;

    /** Types plain ASCII text, one key a character, with Shift where a character needs it. */
    void type (const juce::String& text);

    void pressReturn();
    void pressEnd();

    enum class Key
    {
        tab,
        escape,
        left,
        right,
        up,
        down,
        y,
        z
    };

    /** One key, with Shift and/or Ctrl held around it. */
    void press (Key, bool shift = false, bool ctrl = false);

    /** Gives the X input focus to the component's desktop window, as a click on it would; false
        while the window is not on the screen yet.
    */
    bool focus (juce::Component& c);

    /** Moves the real pointer to a point of the screen (in JUCE's screen coordinates, unscaled). */
    void movePointer (juce::Point<int> screenPosition);

    /** The X window id of the component's desktop window, or 0. */
    static unsigned long windowOf (juce::Component& c);

    /** The window the window manager is asked to keep this window above (WM_TRANSIENT_FOR), or 0. */
    unsigned long transientFor (unsigned long window) const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;

    JUCE_DECLARE_NON_COPYABLE (RealKeys)
};
