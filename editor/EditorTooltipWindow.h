#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's tooltip window: a child of the editor, so it stays inside the plug-in's window,
    which the host places and sizes, and shows over every control at every display size.

    JUCE's own window shows a tip only while its application has the focus. On Linux a plug-in's
    window inside a host seldom does (the host keeps the focus until the editor is clicked), so this
    one shows the tip of whatever the mouse rests on, focused or not.
*/
class EditorTooltipWindow : public juce::TooltipWindow
{
public:
    explicit EditorTooltipWindow (juce::Component& editor)
        : juce::TooltipWindow (&editor, delayMs)
    {
    }

    static constexpr int delayMs = 700;

    juce::String getTipFor (juce::Component& c) override
    {
        if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || c.isCurrentlyBlockedByAnotherModalComponent())
            return {};

        if (auto* client = dynamic_cast<juce::TooltipClient*> (&c))
            return client->getTooltip();

        return {};
    }
};
