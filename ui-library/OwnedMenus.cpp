/*
 * Tracks the windows of the menus shown through show, so that dismissAll, which the destructor
 * also runs, closes those and no others. show finds a menu's window by comparing the top modal
 * component before and after showMenuAsync. It records the window as a SafePointer, so a window
 * that JUCE deletes reads as null rather than dangling.
 */
#include "OwnedMenus.h"

#include <algorithm>

OwnedMenus::~OwnedMenus()
{
    dismissAll();
}

void OwnedMenus::show (const juce::PopupMenu& menu, std::shared_ptr<juce::LookAndFeel> lookAndFeel,
                       const juce::PopupMenu::Options& options, std::function<void (int)> onResult)
{
    auto shown = menu;
    shown.setLookAndFeel (lookAndFeel.get());

    const auto& modal = *juce::ModalComponentManager::getInstance();
    // This is the top modal component before showing. A different top component afterwards is
    // taken to be the new menu's window.
    const auto* before = modal.getNumModalComponents() > 0 ? modal.getModalComponent (0) : nullptr;

    // The lambda holds the shared look-and-feel, so it lives until JUCE destroys the callback
    // along with the menu.
    shown.showMenuAsync (options, [lookAndFeel = std::move (lookAndFeel), onResult = std::move (onResult)] (int code)
                         { onResult (code); });

    // The menu's window enters the modal state within showMenuAsync, on top of the others.
    if (auto* window = modal.getNumModalComponents() > 0 ? modal.getModalComponent (0) : nullptr;
        window != nullptr && window != before)
        windows.emplace_back (window);

    // Entries whose windows JUCE has already deleted are dropped, so the list does not grow with
    // closed menus.
    windows.erase (std::remove_if (windows.begin(), windows.end(), [] (const auto& w) { return w == nullptr; }),
                   windows.end());
}

void OwnedMenus::dismissAll()
{
    // Escape closes a menu with its sub-menus as a user would, reporting 0 to its callback.
    for (auto& window : windows)
        if (auto* w = window.getComponent(); w != nullptr && w->isVisible())
            w->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));

    windows.clear();
}

juce::Array<juce::Component*> OwnedMenus::getOpenWindows() const
{
    juce::Array<juce::Component*> open;

    for (const auto& window : windows)
        if (auto* w = window.getComponent(); w != nullptr && w->isVisible())
            open.add (w);

    return open;
}
