/*
 * Lays out and drives a bar of IconButtons: undo and redo, the preset name between previous and
 * next arrows, Save, the A and B slot switch, Copy, and a cog that opens the display-size menu.
 * Each click forwards to the preset interface or to presetFlows, either of which may do nothing
 * when no interface is set. It then calls refresh, which rereads the preset name, the undo state
 * and the live slot into the buttons. Menus go through the owned popup presenter, which
 * presetFlows holds as a raw pointer. A display-size choice sets the scale, may store it in the
 * settings file, and reports it through the scale callback.
 */
#include "MenuBar.h"

#include "ScreenPopupPresenter.h"

// Parsed in the constructor; if parsing or SVG conversion fails, the settings button uses the
// built-in cog glyph instead.
const char* const MenuBar::cogWheelSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="24" height="24">)"
    R"(<path fill="#D1D1D1" fill-rule="evenodd" d="M20.36 9.99 L22.90 10.54 L22.90 13.46 L20.36 14.01 L19.33 16.49 )"
    R"(L20.74 18.67 L18.67 20.74 L16.49 19.33 L14.01 20.36 L13.46 22.90 L10.54 22.90 L9.99 20.36 L7.51 19.33 L5.33 20.74 )"
    R"(L3.26 18.67 L4.67 16.49 L3.64 14.01 L1.10 13.46 L1.10 10.54 L3.64 9.99 L4.67 7.51 L3.26 5.33 L5.33 3.26 L7.51 4.67 )"
    R"(L9.99 3.64 L10.54 1.10 L13.46 1.10 L14.01 3.64 L16.49 4.67 L18.67 3.26 L20.74 5.33 L19.33 7.51 Z )"
    R"(M15.60 12 A3.6 3.6 0 1 0 8.40 12 A3.6 3.6 0 1 0 15.60 12 Z"/></svg>)";

namespace
{
// Index i is both the GuiScalePreset value and the item's offset from firstScaleCode, so these
// arrays, numScales and the enum must keep one order and size. scaleTexts are shown in the menu
// and scaleKeys are stored.
const char* const scaleTexts[] = { "50%", "75%", "100%", "125%", "150%" };
const char* const scaleKeys[] = { "50", "75", "100", "125", "150" };
constexpr int numScales = 5;
} // namespace

// presetFlows calls back into refreshPresetLabel, so a preset change it makes renames the button.
MenuBar::MenuBar()
    : presetFlows ([this] { refreshPresetLabel(); })
{
    undoButton.setIconKind (IconButton::undoIcon);
    undoButton.setHoverPlate (false);
    redoButton.setIconKind (IconButton::redoIcon);
    redoButton.setHoverPlate (false);
    // With no interface yet, the label reads "Presets" followed by the marker.
    presetButton.setLabel (presetLabelFor ({}));
    saveButton.setLabel ("Save");
    previousButton.setIconKind (IconButton::previousIcon);
    previousButton.setHoverPlate (false);
    previousButton.setTooltip ("Previous preset");
    nextButton.setIconKind (IconButton::nextIcon);
    nextButton.setHoverPlate (false);
    nextButton.setTooltip ("Next preset");
    slotAButton.setLabel ("A");
    slotAButton.setTooltip ("Settings A");
    slotBButton.setLabel ("B");
    slotBButton.setTooltip ("Settings B");
    copyButton.setLabel ("Copy");

    // Either failure leaves the drawable null, which the check below turns into the built-in cog.
    if (auto xml = juce::parseXML (cogWheelSvg))
        if (auto drawable = juce::Drawable::createFromSVG (*xml))
            settingsButton.setIconDrawable (std::move (drawable));

    if (settingsButton.getIconDrawable() == nullptr)
        settingsButton.setIconKind (IconButton::cogIcon);

    // The bar refreshes whether or not an interface is set, so the undo state and the name always
    // match the interface.
    undoButton.onClick = [this]
    {
        if (presetInterface != nullptr)
            presetInterface->undo();

        refresh();
    };
    redoButton.onClick = [this]
    {
        if (presetInterface != nullptr)
            presetInterface->redo();

        refresh();
    };
    presetButton.onClick = [this] { showPresetMenu(); };
    previousButton.onClick = [this] { stepPreset (-1); };
    nextButton.onClick = [this] { stepPreset (1); };
    slotAButton.onClick = [this] { selectSlot (0); };
    slotBButton.onClick = [this] { selectSlot (1); };
    copyButton.onClick = [this] { copySlot(); };
    saveButton.onClick = [this] { showSaveDialog(); };
    settingsButton.onClick = [this] { showDisplaySizeMenu(); };

    undoButton.setTooltip ("Undo (Ctrl+Z)");
    redoButton.setTooltip ("Redo (Ctrl+Y or Ctrl+Shift+Z)");
    presetButton.setTooltip ("Presets: load a factory or user preset; rename or delete user presets.");
    saveButton.setTooltip ("Save the current settings as a user preset.");
    settingsButton.setTooltip ("Display size: 50 % to 150 %, and the size new windows open at.");

    // A click leaves the keyboard focus where it was, so the editor's shortcuts keep working and
    // Return or Space does not click the button again.
    for (auto* button : { &undoButton, &redoButton, &previousButton, &presetButton, &nextButton, &saveButton,
                          &slotAButton, &slotBButton, &copyButton, &settingsButton })
    {
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
    }

    // The settings button is added hidden instead; updateSettingsButtonVisibility decides when it
    // shows.
    for (auto* button : { &undoButton, &redoButton, &previousButton, &presetButton, &nextButton, &saveButton,
                          &slotAButton, &slotBButton, &copyButton })
        addAndMakeVisible (*button);

    addChildComponent (settingsButton);

    // setPopupPresenter gives presetFlows the raw pointer before taking ownership.
    setPopupPresenter (std::make_unique<ScreenPopupPresenter> (*this, menuLookAndFeel, dialogLookAndFeel));
    startTimer (125);
}

MenuBar::~MenuBar()
{
    // The timer stops first, and presetFlows drops its pointer before the presenter is destroyed,
    // so it never refers to a deleted presenter.
    stopTimer();
    presetFlows.setPresenter (nullptr);
    presenter.reset();
}

void MenuBar::setPopupPresenter (std::unique_ptr<PopupPresenter> newPresenter)
{
    // presetFlows is pointed at the new presenter before the move, which then destroys the old
    // presenter that presetFlows no longer uses.
    presetFlows.setPresenter (newPresenter.get());
    presenter = std::move (newPresenter);
}

//==============================================================================
void MenuBar::setPresetInterface (PresettableProcessor* newInterface)
{
    presetInterface = newInterface;
    presetFlows.setProcessor (newInterface);
    // A null interface is allowed: refresh then disables undo and redo, lights A and shows the
    // default label.
    refresh();
}

void MenuBar::setProductInfo (const ProductInfo& info)
{
    productInfo = info;
    // The settings file must be initialised before readDefaultGuiScalePreset, which otherwise
    // returns scale100.
    settingsFile.initialise (productInfo);
    setGuiScalePreset (readDefaultGuiScalePreset());
    updateSettingsButtonVisibility();
}

void MenuBar::setGuiScaleCallback (std::function<void (GuiScalePreset)> callback)
{
    guiScaleCallback = std::move (callback);
    updateSettingsButtonVisibility();
}

void MenuBar::enableSettings()
{
    settingsEnabled = true;
    updateSettingsButtonVisibility();
    resized();
    repaint();
}

void MenuBar::updateSettingsButtonVisibility()
{
    // Visible when settings were enabled or a scale callback is set; clearing the callback hides
    // it again unless enableSettings was called.
    settingsButton.setVisible (settingsEnabled || guiScaleCallback != nullptr);
}

//==============================================================================
juce::String MenuBar::presetLabelFor (const juce::String& displayName)
{
    // The name is trimmed, and the bare default "Preset" becomes "Presets" like an empty name. Two
    // blanks and a marker are then appended, so " Bass " becomes "Bass" followed by them.
    auto name = displayName.trim();

    if (name.isEmpty() || name == "Preset")
        name = "Presets";

    return name + juce::String::fromUTF8 ("  \xe2\x96\xbe");
}

void MenuBar::refreshPresetLabel()
{
    presetButton.setLabel (
        presetLabelFor (presetInterface != nullptr ? presetInterface->getCurrentPresetDisplayName() : juce::String()));
}

void MenuBar::refresh()
{
    refreshPresetLabel();

    for (auto* button : { &undoButton, &redoButton })
        button->setVisible (undoRedoShown);

    // Enabling needs undoRedoShown, an interface and an available step.
    undoButton.setEnabled (undoRedoShown && presetInterface != nullptr && presetInterface->canUndo());
    redoButton.setEnabled (undoRedoShown && presetInterface != nullptr && presetInterface->canRedo());

    // Without an interface the live slot counts as 0, so A is lit. A slot other than 0 or 1 lights
    // neither button and gets the "Copy B to A" tooltip.
    const int live = presetInterface != nullptr ? presetInterface->getLiveSlot() : 0;
    // dontSendNotification keeps these updates from firing the buttons' onClick.
    slotAButton.setToggleState (live == 0, juce::dontSendNotification);
    slotBButton.setToggleState (live == 1, juce::dontSendNotification);
    copyButton.setTooltip (live == 0 ? "Copy A to B" : "Copy B to A");
}

void MenuBar::stepPreset (int direction)
{
    presetFlows.stepPreset (direction);
    refresh();
}

void MenuBar::selectSlot (int slot)
{
    if (presetInterface != nullptr)
        presetInterface->selectSlot (slot);

    refresh();
}

void MenuBar::copySlot()
{
    if (presetInterface != nullptr)
        presetInterface->copyLiveSlotToOther();

    refresh();
}

//==============================================================================
juce::PopupMenu::Options MenuBar::menuOptions (juce::Component& target, int minimumWidth) const
{
    // Anchors the menu to the given button and takes its item height from the menu look-and-feel,
    // which callers size from the bar's height first.
    return juce::PopupMenu::Options()
        .withTargetComponent (&target)
        .withMinimumWidth (minimumWidth)
        .withStandardItemHeight (menuLookAndFeel->getStandardItemHeight());
}

void MenuBar::showPresetMenu()
{
    if (presetInterface == nullptr)
        return;

    const auto h = (float) getHeight();
    menuLookAndFeel->setSizesFromHeight (h);
    // The menu is at least 180 px wide, or four bar heights if wider: a 50 px bar gives 200.
    presetFlows.showMenu (menuOptions (presetButton, juce::roundToInt (juce::jmax (4.0f * h, 180.0f))));
}

void MenuBar::showSaveDialog()
{
    if (presetInterface != nullptr)
        presetFlows.openSaveDialog();
}

//==============================================================================
MenuBar::GuiScalePreset MenuBar::guiScalePresetFromKey (const juce::String& key)
{
    // Keys are trimmed and lower-cased before matching, so " 125 " gives index 3; any unknown key
    // falls back to scale100.
    const auto normalised = key.trim().toLowerCase();

    for (int i = 0; i < numScales; ++i)
        if (normalised == scaleKeys[i])
            return static_cast<GuiScalePreset> (i);

    return scale100;
}

juce::String MenuBar::keyForGuiScalePreset (int preset)
{
    // Out-of-range presets map to scale100's key, not past the array.
    return juce::isPositiveAndBelow (preset, numScales) ? scaleKeys[preset] : scaleKeys[scale100];
}

MenuBar::GuiScalePreset MenuBar::readDefaultGuiScalePreset()
{
    if (! settingsFile.isInitialised())
        return scale100;

    // An unset default reads as "100"; an uninitialised file gives scale100 without reading.
    return guiScalePresetFromKey (settingsFile.getDefaultGuiScalePreset ("100"));
}

bool MenuBar::isAutoSaveEnabled()
{
    return settingsFile.isInitialised() && settingsFile.isGuiScaleAutoSaveEnabled();
}

juce::PopupMenu MenuBar::buildDisplaySizeMenu (int currentPreset, bool autoSaveEnabled)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Display Size");

    for (int i = 0; i < numScales; ++i)
        menu.addItem (firstScaleCode + i, scaleTexts[i], true, i == currentPreset);

    menu.addSeparator();
    menu.addItem (makeDefaultCode, MenuBarLookAndFeel::makeDefaultText, true, autoSaveEnabled);
    return menu;
}

void MenuBar::showDisplaySizeMenu()
{
    // Does nothing without a scale callback or a presenter, even while the button is visible.
    if (guiScaleCallback == nullptr || presenter == nullptr)
        return;

    const auto h = (float) getHeight();
    menuLookAndFeel->setSizesFromHeight (h);

    // The menu is at least 130 px or 2.8 bar heights wide. The SafePointer drops a result that
    // arrives after the bar is deleted.
    presenter->showMenu (buildDisplaySizeMenu (guiScalePresetInUse, isAutoSaveEnabled()),
                         menuOptions (settingsButton, juce::roundToInt (juce::jmax (2.8f * h, 130.0f))),
                         [self = juce::Component::SafePointer<MenuBar> (this)] (int code)
                         {
                             if (self != nullptr)
                                 self->handleDisplaySizeResult (code);
                         });
}

void MenuBar::handleDisplaySizeResult (int code)
{
    // A code outside the scale range that is not makeDefaultCode does nothing.
    if (code >= firstScaleCode && code < firstScaleCode + numScales)
    {
        const auto chosen = static_cast<GuiScalePreset> (code - firstScaleCode);
        // The scale is applied first, stored only while auto-save is on, and then reported through
        // the callback.
        setGuiScalePreset (chosen);

        if (isAutoSaveEnabled())
            settingsFile.setDefaultGuiScalePreset (keyForGuiScalePreset (chosen));

        if (guiScaleCallback != nullptr)
            guiScaleCallback (chosen);
    }
    else if (code == makeDefaultCode)
    {
        const bool wasOn = isAutoSaveEnabled();

        // Switching on stores the current size with the flag in one write; switching off leaves
        // the stored size as it was.
        if (wasOn)
            settingsFile.setGuiScaleAutoSaveEnabled (false);
        else if (settingsFile.isInitialised())
            settingsFile.enableGuiScaleAutoSave (keyForGuiScalePreset (guiScalePreset));

        // Reopened so the user sees the new tick.
        juce::MessageManager::callAsync (
            [self = juce::Component::SafePointer<MenuBar> (this)]
            {
                if (self != nullptr)
                    self->showDisplaySizeMenu();
            });
    }
}

//==============================================================================
void MenuBar::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

void MenuBar::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // Sized on every resize so menus follow the bar's height.
    menuLookAndFeel->setSizesFromHeight (h);

    // For a 1000 by 40 bar: c = 6, d = 24, e = 24 and y1 = 8, so Undo sits at x 16, and Redo,
    // int(4.8) = 4 px after it, at 44.
    const float c = juce::jmax (0.12f * h, 6.0f);
    const float d = juce::jmax (18.0f, 0.9f * h - 2.0f * c);
    const int e = juce::roundToInt (d);
    const int y1 = juce::roundToInt ((h - (float) e) / 2.0f);

    // Redo starts a gap after Undo; measured from the bar's edge instead, the two would touch.
    const int undoX = juce::roundToInt (0.01f * w + c);
    undoButton.setBounds (undoX, y1, e, e);
    redoButton.setBounds (undoX + e + (int) juce::jmax (1.0f, 0.2f * d), y1, e, e);

    // The preset button is 24 % of the width and starts 0.8 of its width left of centre: at w
    // 1000, p is 240 and x is 308. Unlike undo and redo, it and the buttons after it sit c from
    // the top rather than centred.
    const int p = juce::roundToInt (0.24f * w);
    const int top = juce::roundToInt (c);
    const int presetX = juce::roundToInt (0.5f * w - 0.8f * (float) p);
    presetButton.setBounds (presetX, top, p, e);

    // The arrows hug the preset button; Save, the A|B switch and Copy follow in that order.
    const int arrow = juce::jmax (14, juce::roundToInt (0.6f * d));
    // At d 24 the arrows are 14 wide and 2 px from the preset button, giving previous at 292 and
    // next at 550; Save then starts at 574, A at 666, B at 692 and Copy at 720.
    const int hug = juce::jmax (2, juce::roundToInt (0.1f * d));
    previousButton.setBounds (presetX - hug - arrow, top, arrow, e);
    nextButton.setBounds (presetX + p + hug, top, arrow, e);

    const int labelWidth = juce::roundToInt (1.8f * h);
    saveButton.setBounds (nextButton.getRight() + juce::roundToInt (0.01f * w), top, labelWidth, e);

    const int slotWidth = juce::jmax (24, juce::roundToInt (0.9f * d));
    slotAButton.setBounds (saveButton.getRight() + juce::roundToInt (0.02f * w), top, slotWidth, e);
    slotBButton.setBounds (slotAButton.getRight() + 2, top, slotWidth, e);
    copyButton.setBounds (slotBButton.getRight() + hug + 2, top, labelWidth, e);

    const float a = 0.8f * h;
    // A square of 0.8 bar heights at 90 % of the width, centred vertically: 32 px at x 900 for a
    // 40 px bar.
    settingsButton.setBounds (juce::roundToInt (0.9f * w), (int) ((h - a) / 2.0f), (int) a, (int) a);

    // Icon sizes follow the bar's height, so they are set again on every resize.
    undoButton.setExplicitIconSize (true, 0.56f * a, 0.56f * a);
    redoButton.setExplicitIconSize (true, 0.56f * a, 0.56f * a);
    settingsButton.setExplicitIconSize (true, 0.5f * a, 0.5f * a);
}
