#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Everything a dialog of the menu bar shows, so that the same request can go to a real window or
    to a test that answers for the user.
*/
struct DialogRequest
{
    juce::String title;
    juce::String message;
    bool warningIcon = false;
    bool hasTextField = false;     // named textFieldName, labelled textFieldLabel
    juce::String initialText;      // of the text field
    juce::StringArray buttons;     // the first confirms (result 1, Return), "Cancel" gives 0 (Escape)
    int autoCloseMilliseconds = 0; // closes itself with result 0 after that long; 0 = never

    static constexpr const char* textFieldName = "presetName";
    static constexpr const char* textFieldLabel = "Preset Name:";
};

/** Shows the menus and dialogs of the menu bar and reports what the user chose. Results always
    arrive later, on the message thread, never from within the call that showed them: plug-in
    hosts forbid modal loops.
*/
class PopupPresenter
{
public:
    virtual ~PopupPresenter() = default;

    /** Reports the chosen item's code, or 0 when dismissed. */
    virtual void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                           std::function<void (int)> onResult) = 0;

    /** Reports the button's result and the text field's contents (empty without a field). */
    virtual void showDialog (const DialogRequest& request, std::function<void (int, const juce::String&)> onResult) = 0;
};
