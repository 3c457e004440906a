#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A value label whose typed text is committed the moment its editor loses the keyboard focus.

    JUCE's label hears of that loss through a posted message, so its commit comes after the click
    that took the focus has been handled: after that click selected another band or began its own
    gesture. The focus change itself reaches the label synchronously, while the focus moves.
*/
class ValueLabel : public juce::Label
{
public:
    void focusOfChildComponentChanged (FocusChangeType cause) override
    {
        juce::Label::focusOfChildComponentChanged (cause);

        // As the label's own late handler decides: an editor blocked by a modal component (a menu
        // opened over it) keeps its text and stays open.
        if (isBeingEdited() && ! hasKeyboardFocus (true) && ! isCurrentlyBlockedByAnotherModalComponent())
            hideEditor (false);
    }
};
