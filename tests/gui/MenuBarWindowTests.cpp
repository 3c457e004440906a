// The menu bar in a real editor window: its menus and dialogs open on the desktop, carry their
// texts, and what the user picks reaches the processor. Needs a display.
#include "CorvaneAudioProcessor.h"
#include "CorvaneAudioProcessorEditor.h"
#include "EditorSizing.h"
#include "GraphComponent.h"
#include "GuiTestRig.h"
#include "MessagePump.h"
#include "RealKeys.h"
#include "ScreenPopupPresenter.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

namespace
{
juce::Component* topModal()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    return modal.getNumModalComponents() > 0 ? modal.getModalComponent (0) : nullptr;
}

/** The texts of the items of the open menu window, as a screen reader reads them. */
juce::StringArray menuTexts (juce::Component& menuWindow)
{
    juce::StringArray texts;

    for (auto* child : menuWindow.getChildren())
        if (auto* handler = child->getAccessibilityHandler())
            texts.add (handler->getTitle().isNotEmpty() ? handler->getTitle() : child->getName());

    texts.removeEmptyStrings();
    return texts;
}

juce::String topModalName()
{
    auto* top = topModal();
    return top != nullptr ? top->getName() : juce::String();
}

/** The pop-up menu windows on the screen, of every owner. */
juce::Array<juce::Component*> menuWindowsOnScreen()
{
    juce::Array<juce::Component*> open;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->getName() == "menu" && c->isVisible())
            open.add (c);

    return open;
}

/** A right click in the middle of the graph, which opens the band menu there. */
void openBandMenu (CorvaneAudioProcessorEditor& editor)
{
    juce::Component& graph = editor.getGui().getGraph();
    const auto centre = graph.getLocalBounds().getCentre().toFloat();
    graph.mouseDown (GuiGestures::event (graph, centre, centre, juce::ModifierKeys::rightButtonModifier, false));
}

juce::StringArray buttonTexts (juce::AlertWindow& window)
{
    juce::StringArray texts;

    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            texts.add (button->getButtonText());

    return texts;
}

void press (juce::Component& c, int keyCode)
{
    c.keyPressed (juce::KeyPress (keyCode));
}

struct MenuBarWindow : public ::testing::Test
{
    MenuBarWindow()
    {
        processor.getPresetLibrary().setBaseFolder (temp.folder);
        processor.deactivateAllBands();
        openEditor();
    }

    ~MenuBarWindow() override
    {
        closeEditor();
        pumpMessagesFor (50);
    }

    void closeEditor()
    {
        if (editor == nullptr)
            return;

        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    void openEditor()
    {
        editor.reset (dynamic_cast<CorvaneAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);

        // A menu closes itself at once while no window of the process has the focus.
        editor->toFront (true);
        pumpMessagesUntil ([] { return juce::Process::isForegroundProcess(); }, 3000);
        pumpMessagesFor (100);
    }

    MenuBar& bar() { return editor->getMenuBar(); }

    /** Runs a button's click action and returns the menu or dialog it opened. Menus and dialogs
        build their windows at once; the test reads and answers them before any message is
        handled, since a menu closes itself when another test's window takes the focus.
    */
    juce::Component* clickAndGetPopup (juce::Button& button)
    {
        button.onClick();
        return topModal();
    }

    juce::File settingsFile() const
    {
        return temp.folder.getChildFile ("Tamblewood/Corvane/version_1.0.1/Corvane.settings");
    }

    TestFolder temp;
    CorvaneAudioProcessor processor;
    std::unique_ptr<CorvaneAudioProcessorEditor> editor;
};
} // namespace

TEST_F (MenuBarWindow, MenusAndDialogsOpenWithTheirTextsAndReachTheProcessor)
{
    ASSERT_EQ (bar().getBounds(),
               juce::Rectangle<int> (0, 0, editor->getWidth(), juce::roundToInt (0.09f * (float) editor->getHeight())));
    EXPECT_TRUE (bar().getSettingsButton().isVisible());

    // The preset menu: the factory presets under their header; the first one is chosen by keys.
    auto* menu = clickAndGetPopup (bar().getPresetButton());
    ASSERT_NE (menu, nullptr);
    const auto texts = menuTexts (*menu);
    const auto factory = processor.getFactoryPresetNames();
    EXPECT_TRUE (texts.contains ("Factory Presets")) << texts.joinIntoString (" | ");

    for (const auto& name : factory)
        EXPECT_TRUE (texts.contains (name)) << name;

    press (*menu, juce::KeyPress::downKey);
    press (*menu, juce::KeyPress::returnKey);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return processor.getCurrentPresetName() == factory[0]; }, 3000));
    pumpMessagesUntil ([&] { return bar().getPresetButton().getLabel().startsWith (factory[0]); }, 1000);
    EXPECT_EQ (bar().getPresetButton().getLabel(), MenuBar::presetLabelFor (factory[0]));

    // The save dialog proposes a name; Return saves under the typed one.
    auto* dialog = dynamic_cast<juce::AlertWindow*> (clickAndGetPopup (bar().getSaveButton()));
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Save Preset");
    EXPECT_EQ (dialog->getTextEditorContents ("presetName"), "MyPreset");
    EXPECT_EQ (buttonTexts (*dialog), juce::StringArray ({ "Save", "Cancel" }));
    EXPECT_LE (dialog->getWidth(), editor->getWidth());
    EXPECT_GE (dialog->getHeight(), 175);
    EXPECT_LE (std::abs (dialog->getScreenBounds().getCentreX() - editor->getScreenBounds().getCentreX()), 1);

    dialog->getTextEditor ("presetName")->setText ("Window Test");
    press (*dialog, juce::KeyPress::returnKey);

    ASSERT_TRUE (pumpMessagesUntil (
        [&] { return dynamic_cast<juce::AlertWindow*> (topModal()) != nullptr && topModal()->getName() == "Success"; },
        3000));
    auto* success = dynamic_cast<juce::AlertWindow*> (topModal());
    EXPECT_EQ (buttonTexts (*success), juce::StringArray ({ "OK" }));
    EXPECT_TRUE (processor.getPresetLibrary().getPresetsFolder().getChildFile ("Window Test.xml").existsAsFile());
    EXPECT_EQ (processor.getCurrentPresetName(), "Window Test");

    // The success message closes by itself.
    EXPECT_TRUE (pumpMessagesUntil ([] { return topModal() == nullptr; }, 4500));
}

TEST_F (MenuBarWindow, DisplaySizesResizeTheEditorAndMakeDefaultIsRemembered)
{
    const auto area =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect (editor->getScreenBounds())->userArea;
    const auto expected = [&] (int preset)
    { return EditorSizing::defaultWindowSize (ProductInfo(), area.getWidth(), area.getHeight(), preset); };

    // 150 % with "Make Default" off: the editor resizes, the settings file stays as it was.
    auto* menu = clickAndGetPopup (bar().getSettingsButton());
    ASSERT_NE (menu, nullptr);
    const auto texts = menuTexts (*menu);

    for (const auto* text : { "Display Size", "50%", "75%", "100%", "125%", "150%", "Make Default" })
        EXPECT_TRUE (texts.contains (text)) << text << " in " << texts.joinIntoString (" | ");

    for (int i = 0; i < 5; ++i)
        press (*menu, juce::KeyPress::downKey);

    press (*menu, juce::KeyPress::returnKey);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return editor->getDisplaySizePreset() == 4; }, 3000));
    EXPECT_EQ (editor->getWidth(), expected (4).width);
    EXPECT_EQ (editor->getHeight(), expected (4).height);
    EXPECT_EQ (bar().getHeight(), juce::roundToInt (0.09f * (float) expected (4).height));
    EXPECT_FALSE (settingsFile().exists());

    // Back to 75 % and "Make Default" on: the menu comes back with the switch ticked.
    bar().handleDisplaySizeResult (MenuBar::firstScaleCode + 1);
    bar().handleDisplaySizeResult (MenuBar::makeDefaultCode);
    pumpMessagesFor (200);

    if (auto* reopened = topModal())
        press (*reopened, juce::KeyPress::escapeKey);

    pumpMessagesUntil ([] { return topModal() == nullptr; }, 3000);

    // A new editor, without a size of its own, opens at the stored default.
    closeEditor();
    processor.clearSavedWindowSize();
    openEditor();
    EXPECT_EQ (editor->getDisplaySizePreset(), 1);
    EXPECT_EQ (editor->getWidth(), expected (1).width);
}

TEST_F (MenuBarWindow, ClosingTheEditorWithADialogOrMenuOpenLeavesNothingBehind)
{
    ASSERT_NE (clickAndGetPopup (bar().getSaveButton()), nullptr);
    bar().getPresetFlows().openDeleteConfirmation ("Nothing");
    bar().showPresetMenu();
    pumpMessagesFor (100);

    closeEditor();
    EXPECT_TRUE (pumpMessagesUntil ([] { return topModal() == nullptr; }, 3000));
    pumpMessagesFor (200);

    EXPECT_EQ (processor.getUserPresetNames().size(), 0);
}

TEST_F (MenuBarWindow, TheNameFieldTakesTypingAtOnceAndAnInvalidNameComesBackToIt)
{
    RealKeys keys;

    if (! keys.isAvailable())
        GTEST_SKIP() << "no X server with the test extension";

    // Typed at once, before anything else happens, the keys replace the proposed name.
    juce::Component::SafePointer<juce::AlertWindow> dialog (
        dynamic_cast<juce::AlertWindow*> (clickAndGetPopup (bar().getSaveButton())));
    ASSERT_NE (dialog, nullptr);
    keys.type ("con");
    ASSERT_TRUE (pumpMessagesUntil (
        [&] { return dialog != nullptr && dialog->getTextEditorContents ("presetName") == "con"; }, 3000))
        << (dialog != nullptr ? dialog->getTextEditorContents ("presetName") : "no dialog");

    // "con" is kept for a device on Windows: the message says so, and its OK leads back to the
    // dialog holding the typed name, ready for more keys.
    keys.pressReturn();
    ASSERT_TRUE (pumpMessagesUntil ([] { return topModalName() == "Invalid Preset Name"; }, 3000)) << topModalName();
    keys.pressReturn();
    ASSERT_TRUE (pumpMessagesUntil ([] { return topModalName() == "Save Preset"; }, 3000)) << topModalName();

    dialog = dynamic_cast<juce::AlertWindow*> (topModal());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTextEditorContents ("presetName"), "con");

    keys.pressEnd();
    keys.type ("sole");
    ASSERT_TRUE (pumpMessagesUntil (
        [&] { return dialog != nullptr && dialog->getTextEditorContents ("presetName") == "console"; }, 3000));
    keys.pressReturn();

    ASSERT_TRUE (pumpMessagesUntil ([] { return topModalName() == "Success"; }, 3000)) << topModalName();
    EXPECT_EQ (processor.getUserPresetNames(), juce::StringArray ("console"));
    topModal()->exitModalState (0);
}

TEST_F (MenuBarWindow, DialogsAskToBeKeptAboveTheEditorsWindow)
{
    RealKeys x;

    if (! x.isAvailable())
        GTEST_SKIP() << "no X server";

    auto* dialog = clickAndGetPopup (bar().getSaveButton());
    ASSERT_NE (dialog, nullptr);

    // Here the editor is a top-level window itself; in a host it is the host's window around it.
    EXPECT_NE (RealKeys::windowOf (*editor), 0u);
    EXPECT_EQ (x.transientFor (RealKeys::windowOf (*dialog)), RealKeys::windowOf (*editor));
    dialog->exitModalState (0);
}

TEST_F (MenuBarWindow, ClosingTheEditorClosesItsBandAndPresetMenus)
{
    openBandMenu (*editor);
    ASSERT_EQ (menuWindowsOnScreen().size(), 1);
    closeEditor();
    EXPECT_TRUE (menuWindowsOnScreen().isEmpty());

    openEditor();
    openBandMenu (*editor);
    bar().showPresetMenu();
    ASSERT_EQ (menuWindowsOnScreen().size(), 2);
    closeEditor();
    EXPECT_TRUE (menuWindowsOnScreen().isEmpty());
    pumpMessagesFor (200);
    EXPECT_TRUE (menuWindowsOnScreen().isEmpty());
}

TEST_F (MenuBarWindow, AnEditorClosesOnlyItsOwnMenus)
{
    CorvaneAudioProcessor otherProcessor;
    otherProcessor.getPresetLibrary().setBaseFolder (temp.folder);
    std::unique_ptr<CorvaneAudioProcessorEditor> other (
        dynamic_cast<CorvaneAudioProcessorEditor*> (otherProcessor.createEditorIfNeeded()));
    ASSERT_NE (other, nullptr);
    other->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    other->setVisible (true);

    other->getMenuBar().showPresetMenu();
    openBandMenu (*editor);
    bar().showPresetMenu();
    ASSERT_EQ (menuWindowsOnScreen().size(), 3);

    // The user goes on in the other editor: its preset menu stays, in its own look.
    closeEditor();
    other->toFront (true);
    ASSERT_EQ (menuWindowsOnScreen().size(), 1);
    auto* left = menuWindowsOnScreen().getFirst();
    EXPECT_EQ (&left->getLookAndFeel(), &other->getMenuBar().getMenuLookAndFeel());

    pumpMessagesFor (200);
    EXPECT_EQ (menuWindowsOnScreen(), juce::Array<juce::Component*> (left));

    otherProcessor.editorBeingDeleted (other.get());
    other.reset();
    EXPECT_TRUE (menuWindowsOnScreen().isEmpty());
}

TEST_F (MenuBarWindow, ALongPresetNameShowsItsStartAndTheMenuKeepsASensibleWidth)
{
    const auto longName = juce::String::repeatedString ("Mastering Chain ", 12).trim();
    ASSERT_TRUE (processor.saveUserPreset (longName));
    ASSERT_TRUE (processor.loadUserPreset (longName));
    pumpMessagesUntil ([&] { return bar().getPresetButton().getLabel().startsWith (longName); }, 1000);

    // The button shows the start of the name, an ellipsis and the marker, inside the plate.
    auto& button = bar().getPresetButton();
    const auto shown = button.getDisplayedLabel();
    EXPECT_TRUE (shown.startsWith ("Mastering Chain")) << shown;
    EXPECT_TRUE (shown.endsWith (juce::String::fromUTF8 ("\xe2\x80\xa6  \xe2\x96\xbe"))) << shown;
    const juce::Font font (juce::jmax (11.0f, 0.5f * (float) (button.getHeight() - 1)), juce::Font::bold);
    EXPECT_LE (font.getStringWidthFloat (shown), (float) button.getWidth() - 2.0f * IconButton::labelMargin);

    // The menu stays within its widest item; the long name's sub-menu opens on its right.
    auto* menu = clickAndGetPopup (button);
    ASSERT_NE (menu, nullptr);
    EXPECT_LE (menu->getWidth(), juce::roundToInt (8.0f * (float) bar().getHeight()) + 40);
    const auto menuArea = menu->getScreenBounds();

    press (*menu, juce::KeyPress::upKey); // the last item: the long name
    press (*menu, juce::KeyPress::rightKey);

    juce::Component* subMenu = nullptr;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != menu && c->isShowing() && menuTexts (*c).contains ("Rename"))
            subMenu = c;

    ASSERT_NE (subMenu, nullptr);
    EXPECT_GE (subMenu->getScreenX(), menuArea.getRight() - 8)
        << subMenu->getScreenBounds().toString() << " beside " << menuArea.toString();
    press (*menu, juce::KeyPress::escapeKey);
    press (*menu, juce::KeyPress::escapeKey);
    pumpMessagesUntil ([] { return topModal() == nullptr; }, 3000);
}

TEST_F (MenuBarWindow, TheSlotSwitchCopyAndPresetArrowsAnswerRealClicks)
{
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    juce::int64 time = juce::Time::currentTimeMillis();

    // A press and release in the middle of a button, through the window as the desktop sends them.
    const auto clickOn = [&] (juce::Component& c)
    {
        const auto at = editor->getLocalPoint (&c, c.getLocalBounds().getCentre().toFloat());
        const auto send = [&] (juce::ModifierKeys mods)
        {
            time += 30;
            juce::ModifierKeys::currentModifiers = mods;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                    juce::MouseInputSource::defaultPressure, 0.0f, time);
        };

        send ({});
        send (juce::ModifierKeys::leftButtonModifier);
        send ({});
        time += 1000; // never part of a double-click with the next one
    };

    const auto names = processor.getFactoryPresetNames();
    processor.loadFactoryPreset (names[0]);
    processor.getUndoManager().clearUndoHistory();
    ASSERT_TRUE (bar().getSlotButton (0).isShowing());

    clickOn (bar().getNextPresetButton());
    EXPECT_EQ (processor.getCurrentPresetName(), names[1]);
    clickOn (bar().getPreviousPresetButton());
    clickOn (bar().getPreviousPresetButton());
    EXPECT_EQ (processor.getCurrentPresetName(), names[names.size() - 1]); // round to the end
    EXPECT_EQ (bar().getPresetButton().getLabel(), MenuBar::presetLabelFor (names[names.size() - 1]));

    clickOn (bar().getCopySlotButton());
    clickOn (bar().getSlotButton (1));
    EXPECT_EQ (processor.getLiveSlot(), CorvaneAudioProcessor::slotB);
    EXPECT_TRUE (bar().getSlotButton (1).getToggleState());
    EXPECT_FALSE (bar().getSlotButton (0).getToggleState());

    clickOn (bar().getNextPresetButton()); // loads into B
    EXPECT_EQ (processor.getCurrentPresetName(), names[0]);
    clickOn (bar().getSlotButton (0));
    EXPECT_EQ (processor.getCurrentPresetName(), names[names.size() - 1]);
    EXPECT_TRUE (bar().getSlotButton (0).getToggleState());

    EXPECT_EQ (processor.getUndoManager().getUndoDescriptions(), // the newest first
               juce::StringArray ({ "Switch to A", "Factory Preset", "Switch to B", "Copy A to B", "Factory Preset",
                                    "Factory Preset", "Factory Preset" }));

    // Undo from the bar switches back to B with its own preset.
    clickOn (bar().getUndoButton());
    EXPECT_EQ (processor.getLiveSlot(), CorvaneAudioProcessor::slotB);
    EXPECT_EQ (processor.getCurrentPresetName(), names[0]);
    juce::ModifierKeys::currentModifiers = {};
}
