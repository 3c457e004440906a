#pragma once

#include "OwnedMenus.h"
#include "PopupPresenter.h"

#include <memory>
#include <vector>

/** Shows the menu bar's menus and dialogs in real windows, asynchronously.

    Dialogs are placed over the plug-in editor that holds the owner. Whatever is still open when
    this object goes is closed with it, so no window outlives the look-and-feel it draws with.
*/
class ScreenPopupPresenter : public PopupPresenter
{
public:
    /** The menu look-and-feel is shared so that a menu window still being torn down after its
        owner is gone keeps something valid to draw with.
    */
    ScreenPopupPresenter (juce::Component& owner, std::shared_ptr<juce::LookAndFeel> menuLookAndFeel,
                          juce::LookAndFeel& dialogLookAndFeel);
    ~ScreenPopupPresenter() override;

    void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                   std::function<void (int)> onResult) override;
    void showDialog (const DialogRequest& request, std::function<void (int, const juce::String&)> onResult) override;

    /** The menus' windows now open. */
    juce::Array<juce::Component*> getOpenMenus() const { return menus.getOpenWindows(); }

    /** The dialogs now open, newest last. */
    juce::Array<juce::AlertWindow*> getOpenDialogs() const;

    /** Where a dialog of that size goes over an editor (or top-level window) with these bounds:
        no larger than the editor, at least 175 high, centred.
    */
    static juce::Rectangle<int> placeDialog (juce::Rectangle<int> dialog, juce::Rectangle<int> editor);

private:
    class AutoClose;
    void closeDialog (juce::AlertWindow* window);

    juce::Component& owner;
    std::shared_ptr<juce::LookAndFeel> menuLookAndFeel;
    juce::LookAndFeel& dialogLookAndFeel;
    std::vector<std::unique_ptr<juce::AlertWindow>> dialogs;
    // Owned here, so a dialog's pending close goes with the presenter rather than outliving it.
    std::vector<std::unique_ptr<AutoClose>> autoClosers;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    OwnedMenus menus;

    JUCE_DECLARE_NON_COPYABLE (ScreenPopupPresenter)
};
