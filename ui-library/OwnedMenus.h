#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** The pop-up menus one owner has open, so that the owner can close them, and only them.

    JUCE closes a menu by itself only in some cases (a click elsewhere, the process losing the
    focus); a menu whose target component has been deleted stays open, and
    PopupMenu::dismissAllActiveMenus() would also close the menus of other plug-in instances in the
    same process. An owner that goes away, such as a closing editor, closes its own menus here.
*/
class OwnedMenus
{
public:
    OwnedMenus() = default;

    /** Closes whatever is still open. */
    ~OwnedMenus();

    /** Shows the menu asynchronously in the look-and-feel. The look-and-feel is kept alive until
        JUCE has torn the menu's windows down, which may be after the owner is gone.
    */
    void show (const juce::PopupMenu& menu, std::shared_ptr<juce::LookAndFeel> lookAndFeel,
               const juce::PopupMenu::Options& options, std::function<void (int)> onResult);

    /** Closes the open menus (their results arrive later, as 0). */
    void dismissAll();

    /** The menus' windows still on screen. */
    juce::Array<juce::Component*> getOpenWindows() const;

private:
    std::vector<juce::Component::SafePointer<juce::Component>> windows;

    JUCE_DECLARE_NON_COPYABLE (OwnedMenus)
};
