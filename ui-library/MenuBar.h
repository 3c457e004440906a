#pragma once

#include "DialogLookAndFeel.h"
#include "IconButton.h"
#include "MenuBarLookAndFeel.h"
#include "PopupPresenter.h"
#include "PresetMenu.h"
#include "PresettableProcessor.h"
#include "ProductInfo.h"
#include "SettingsFile.h"

/** The strip across the top of the editor: Undo, Redo, the preset button with the current
    preset's name between the previous and next arrows, Save, the A|B switch with its Copy
    button, and the Settings button with the display-size menu.

    It reaches the processor only through PresettableProcessor; every action does nothing while
    that is not set.
*/
class MenuBar : public juce::Component, private juce::Timer
{
public:
    enum GuiScalePreset
    {
        scale50 = 0,
        scale75 = 1,
        scale100 = 2,
        scale125 = 3,
        scale150 = 4
    };

    static constexpr int firstScaleCode = 920001; // 50 %; the others follow in order
    static constexpr int makeDefaultCode = 920007;

    MenuBar();
    ~MenuBar() override;

    void setPresetInterface (PresettableProcessor* newInterface);
    void setProductInfo (const ProductInfo& info);
    void setGuiScaleCallback (std::function<void (GuiScalePreset)> callback);
    void setGuiScalePreset (int preset) noexcept { guiScalePreset = guiScalePresetInUse = preset; }
    int getGuiScalePreset() const noexcept { return guiScalePreset; }

    /** The size the menu ticks: the preset whose size the editor really shows, -1 for none. "Make
        Default" still stores the preset last chosen.
    */
    void setGuiScalePresetInUse (int preset) noexcept { guiScalePresetInUse = preset; }
    int getGuiScalePresetInUse() const noexcept { return guiScalePresetInUse; }
    void enableSettings();

    /** The stored default display size, 100 % without a settings file. */
    GuiScalePreset readDefaultGuiScalePreset();

    /** "50", "75", "125" and "150" (trimmed, any case) give their sizes; anything else 100 %. */
    static GuiScalePreset guiScalePresetFromKey (const juce::String& key);
    static juce::String keyForGuiScalePreset (int preset);

    /** Undo, Redo, the preset label and the live slot from the processor; also run by the 125 ms
        timer.
    */
    void refresh();
    void refreshPresetLabel();

    /** The label the preset button shows for a display name. */
    static juce::String presetLabelFor (const juce::String& displayName);

    /** The display-size menu for a current preset and the "Make Default" switch. */
    static juce::PopupMenu buildDisplaySizeMenu (int currentPreset, bool autoSaveEnabled);
    void showDisplaySizeMenu();
    void handleDisplaySizeResult (int code);

    void showPresetMenu();
    void showSaveDialog();

    /** Where menus and dialogs appear; tests answer them in place of a user. */
    void setPopupPresenter (std::unique_ptr<PopupPresenter> newPresenter);

    SettingsFile& getSettingsFile() noexcept { return settingsFile; }
    MenuBarLookAndFeel& getMenuLookAndFeel() noexcept { return *menuLookAndFeel; }
    DialogLookAndFeel& getDialogLookAndFeel() noexcept { return dialogLookAndFeel; }
    PresetFlows& getPresetFlows() noexcept { return presetFlows; }

    IconButton& getUndoButton() noexcept { return undoButton; }
    IconButton& getRedoButton() noexcept { return redoButton; }
    IconButton& getPresetButton() noexcept { return presetButton; }
    IconButton& getSaveButton() noexcept { return saveButton; }
    IconButton& getSettingsButton() noexcept { return settingsButton; }
    IconButton& getPreviousPresetButton() noexcept { return previousButton; }
    IconButton& getNextPresetButton() noexcept { return nextButton; }
    IconButton& getSlotButton (int slot) noexcept { return slot == 1 ? slotBButton : slotAButton; }
    IconButton& getCopySlotButton() noexcept { return copyButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The cog wheel of the Settings button, a 24 x 24 view box. */
    static const char* const cogWheelSvg;

private:
    void timerCallback() override
    {
        if (isShowing())
            refresh();
    }
    void updateSettingsButtonVisibility();
    void stepPreset (int direction);
    void selectSlot (int slot);
    void copySlot();
    bool isAutoSaveEnabled();
    juce::PopupMenu::Options menuOptions (juce::Component& target, int minimumWidth) const;

    PresettableProcessor* presetInterface = nullptr;
    ProductInfo productInfo;
    SettingsFile settingsFile;

    IconButton undoButton{ "Undo" };
    IconButton redoButton{ "Redo" };
    IconButton presetButton{ "Preset" };
    IconButton saveButton{ "Save" };
    IconButton previousButton{ "Previous Preset" };
    IconButton nextButton{ "Next Preset" };
    IconButton slotAButton{ "A" };
    IconButton slotBButton{ "B" };
    IconButton copyButton{ "Copy" };
    IconButton settingsButton{ "Settings" };

    int guiScalePreset = scale100;
    int guiScalePresetInUse = scale100;
    bool settingsEnabled = false;
    bool undoRedoShown = true;
    std::function<void (GuiScalePreset)> guiScaleCallback;

    // Shared with open menu windows, which JUCE may tear down after this bar is gone.
    std::shared_ptr<MenuBarLookAndFeel> menuLookAndFeel = std::make_shared<MenuBarLookAndFeel>();
    DialogLookAndFeel dialogLookAndFeel;
    const juce::Colour backgroundColour{ 0xFF0A0B0C };

    // Declared after the look-and-feels: its windows use them, so it closes them first.
    std::unique_ptr<PopupPresenter> presenter;
    PresetFlows presetFlows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuBar)
};
