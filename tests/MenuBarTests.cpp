/*
 * Exercises the plugin's top bar: its preset label, the undo, redo and slot buttons, the layout at
 * two bar sizes, the preset menu and its save, rename and delete dialogs, the display-size menu
 * with its settings file, and the painting helpers for icons, menus, fonts and dialogs. The
 * fixtures give the bar an AnsweringPresenter, so popups are captured in `menus` and `dialogs`
 * instead of being shown. A test answers them with chooseMenuItem or answerDialog, which run the
 * flow's callback. answerDialog takes the front dialog off the list and returns its request. The
 * preset interface is FakePresets, whose `calls` list records each request, or a real processor
 * writing into a temporary folder.
 */
#include "CorvaneAudioProcessor.h"
#include "FakePresets.h"
#include "FontFallback.h"
#include "MenuBar.h"
#include "MessagePump.h"
#include "ScreenPopupPresenter.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

namespace
{
// The marker the bar appends to every preset label. Expected labels are built as name plus this
// string, so the label tests compare whole strings.
const juce::String triangle = juce::String::fromUTF8 ("  \xe2\x96\xbe");

/** One line per item: "[Header]", "---", "code text" with " (ticked)" / " (disabled)", and
    "> text: ..." for a sub-menu with its items.
*/
juce::StringArray describe (const juce::PopupMenu& menu)
{
    juce::StringArray lines;

    // MenuItemIterator walks only the top level of the menu. A sub-menu is described by recursing,
    // and its items are joined with ", ", so one user preset with Load, Rename and Delete becomes
    // a single line.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        // The checks run in this order, so an item that has a sub-menu gets the "> " form and its
        // own ID is never printed.
        if (item.isSectionHeader)
            lines.add ("[" + item.text + "]");
        else if (item.isSeparator)
            lines.add ("---");
        else if (item.subMenu != nullptr)
            lines.add ("> " + item.text + (item.isTicked ? " (ticked)" : "") + (item.isEnabled ? "" : " (disabled)")
                       + ": " + describe (*item.subMenu).joinIntoString (", "));
        else
            lines.add (juce::String (item.itemID) + " " + item.text + (item.isTicked ? " (ticked)" : "")
                       + (item.isEnabled ? "" : " (disabled)"));
    }

    return lines;
}

// A bar 1223 x 66 wide, wired to FakePresets and a capturing presenter. Members are destroyed in
// reverse order, so `bar` goes before `presets` and never outlives the interface it points at.
struct Bar : public ::testing::Test
{
    Bar()
    {
        // The raw pointer must be taken before the move, because the unique_ptr is empty
        // afterwards. The bar then owns the presenter, and `presenter` stays valid only as long as
        // `bar` does.
        auto answering = std::make_unique<AnsweringPresenter>();
        presenter = answering.get();
        bar.setPopupPresenter (std::move (answering));
        // The same size as the first layout case, where the bar is at 100%.
        bar.setSize (1223, 66);
        bar.setPresetInterface (&presets);
    }

    juce::String label() { return bar.getPresetButton().getLabel(); }

    FakePresets presets;
    MenuBar bar;
    AnsweringPresenter* presenter = nullptr;
};
} // namespace

//==============================================================================
TEST (MenuBarLabel, FollowsTheDisplayNameWithItsOwnRules)
{
    // An empty or blank name, and the exact word "Preset", become "Presets". Lower-case "preset"
    // is kept, so that comparison is case-sensitive. Surrounding blanks are trimmed, so "  Lead *
    // " becomes "Lead *".
    const std::pair<const char*, const char*> cases[] = {
        { "", "Presets" },          { "   ", "Presets" },       { "Preset", "Presets" },  { "preset", "preset" },
        { "Preset *", "Preset *" }, { "  Lead *  ", "Lead *" }, { "Presets", "Presets" }, { "Vocal Air", "Vocal Air" },
    };

    for (const auto& [displayName, expected] : cases)
        EXPECT_EQ (MenuBar::presetLabelFor (displayName), expected + triangle) << displayName;
}

TEST_F (Bar, TheLabelShowsTheCurrentPresetAndItsModifiedMark)
{
    EXPECT_EQ (label(), "Presets" + triangle);

    // The fake's fields are set directly, so refresh() is called before the label is read. A
    // modified preset shows " *" after its name.
    presets.currentName = "Lead";
    presets.modified = true;
    bar.refresh();
    EXPECT_EQ (label(), "Lead *" + triangle);

    // Without an interface the label falls back to "Presets", with no refresh needed.
    bar.setPresetInterface (nullptr);
    EXPECT_EQ (label(), "Presets" + triangle);
}

TEST_F (Bar, UndoAndRedoAreUsableOnlyWithHistory)
{
    EXPECT_FALSE (bar.getUndoButton().isEnabled());
    EXPECT_FALSE (bar.getRedoButton().isEnabled());
    // A disabled history button is drawn at alpha 0.35. With history it goes back to 1.
    EXPECT_EQ (bar.getUndoButton().getAlphaScale(), 0.35f);

    presets.undoSteps = 1; // an edit
    bar.refresh();
    EXPECT_TRUE (bar.getUndoButton().isEnabled());
    EXPECT_FALSE (bar.getRedoButton().isEnabled());
    EXPECT_EQ (bar.getUndoButton().getAlphaScale(), 1.0f);

    // The click reaches the interface as "undo" and re-reads the history at once. With the one
    // step undone, Undo turns off and Redo turns on without a refresh() call.
    bar.getUndoButton().onClick();
    EXPECT_EQ (presets.calls, juce::StringArray ({ "undo" }));
    EXPECT_FALSE (bar.getUndoButton().isEnabled());
    EXPECT_TRUE (bar.getRedoButton().isEnabled());

    // Clearing the interface disables Redo even though a step was available to redo.
    bar.setPresetInterface (nullptr);
    EXPECT_FALSE (bar.getRedoButton().isEnabled());
}

TEST_F (Bar, TheSettingsButtonWaitsForSettingsOrACallback)
{
    // Until a scale callback or enableSettings, the cog is hidden, and asking for its menu shows
    // nothing.
    EXPECT_FALSE (bar.getSettingsButton().isVisible());
    bar.showDisplaySizeMenu();
    EXPECT_TRUE (presenter->menus.empty());

    bar.setGuiScaleCallback ([] (MenuBar::GuiScalePreset) {});
    EXPECT_TRUE (bar.getSettingsButton().isVisible());

    // A second bar with no callback shows that enableSettings alone is enough to reveal the cog.
    MenuBar other;
    other.enableSettings();
    EXPECT_TRUE (other.getSettingsButton().isVisible());
}

TEST_F (Bar, TheCogWheelIsADrawable)
{
    EXPECT_NE (bar.getSettingsButton().getIconDrawable(), nullptr);
}

TEST (MenuBarLayout, ButtonsFollowTheBarSize)
{
    MenuBar bar;
    bar.enableSettings();

    struct Case
    {
        int w, h;
        juce::Rectangle<int> undo, redo, preset, save, settings, previous, next, slotA, slotB, copy;
    };

    // At 66 px the history buttons are 44 square at y 11, which is (66 - 44) / 2. Redo sits at 20
    // + 44 + 8 = 72. At 20 px they keep 18 px at y 1.
    const Case cases[] = {
        // 100 % on a 1920 x 1040 screen: the bar is 66 px high.
        { 1223,
          66,
          { 20, 11, 44, 44 },
          { 72, 11, 44, 44 },
          { 376, 8, 294, 44 },
          { 712, 8, 119, 44 },
          { 1101, 6, 52, 52 },
          { 346, 8, 26, 44 },
          { 674, 8, 26, 44 },
          { 855, 8, 39, 44 },
          { 896, 8, 39, 44 },
          { 941, 8, 119, 44 } },
        // Too low for the proportions: the buttons keep 18 px.
        { 500,
          20,
          { 11, 1, 18, 18 },
          { 32, 1, 18, 18 },
          { 154, 6, 120, 18 },
          { 295, 6, 36, 18 },
          { 450, 2, 16, 16 },
          { 138, 6, 14, 18 },
          { 276, 6, 14, 18 },
          { 341, 6, 24, 18 },
          { 367, 6, 24, 18 },
          { 395, 6, 36, 18 } },
    };

    for (const auto& c : cases)
    {
        bar.setSize (c.w, c.h);
        EXPECT_EQ (bar.getUndoButton().getBounds(), c.undo) << c.w;
        EXPECT_EQ (bar.getRedoButton().getBounds(), c.redo) << c.w;
        EXPECT_EQ (bar.getPresetButton().getBounds(), c.preset) << c.w;
        EXPECT_EQ (bar.getSaveButton().getBounds(), c.save) << c.w;
        EXPECT_EQ (bar.getSettingsButton().getBounds(), c.settings) << c.w;
        EXPECT_EQ (bar.getPreviousPresetButton().getBounds(), c.previous) << c.w;
        EXPECT_EQ (bar.getNextPresetButton().getBounds(), c.next) << c.w;
        EXPECT_EQ (bar.getSlotButton (0).getBounds(), c.slotA) << c.w;
        EXPECT_EQ (bar.getSlotButton (1).getBounds(), c.slotB) << c.w;
        EXPECT_EQ (bar.getCopySlotButton().getBounds(), c.copy) << c.w;

        // Left to right without overlaps, all before the Settings button.
        const juce::Rectangle<int> row[]{ c.undo, c.redo,  c.previous, c.preset, c.next,
                                          c.save, c.slotA, c.slotB,    c.copy,   c.settings };

        // Rectangle::getRight is x + width. EXPECT_LT therefore demands at least one pixel between
        // neighbours, so touching buttons fail too. The row is in visual order, which differs from
        // the Case field order.
        for (size_t i = 1; i < std::size (row); ++i)
            EXPECT_LT (row[i - 1].getRight(), row[i].getX()) << c.w << " item " << i;
        // The menu item height follows the bar height: 0.33 * 66 = 21.78 rounds to 22, and 0.33 *
        // 20 = 6.6 rounds to 7.
        EXPECT_EQ (bar.getMenuLookAndFeel().getStandardItemHeight(), juce::roundToInt (0.33f * (float) c.h));
    }
}

//==============================================================================
TEST_F (Bar, ThePresetMenuListsFactoryPresetsAndTicksTheCurrentOne)
{
    presets.currentName = "Drums";
    // Factory items get IDs from 1000 plus their index. The current one is ticked by name while
    // currentIsUser is false. With no user presets there is no separator and no user section.
    EXPECT_EQ (describe (PresetFlows::buildMenu (presets)),
               juce::StringArray ({ "[Factory Presets]", "1000 Vocal", "1001 Drums (ticked)", "1002 Mastering" }));

    // A user preset of the same name is current: it is ticked, the factory item is not.
    presets.addUser ("Drums");
    // "bass" is listed first with index 0 even though it was added second, so user IDs follow the
    // listed order. The IDs are 2000, 5000 and 8000 plus that index for Load, Rename and Delete.
    presets.addUser ("bass");
    presets.currentIsUser = true;
    EXPECT_EQ (describe (PresetFlows::buildMenu (presets)),
               juce::StringArray ({ "[Factory Presets]", "1000 Vocal", "1001 Drums", "1002 Mastering", "---",
                                    "[User Presets]", "> bass: 2000 Load, 5000 Rename, 8000 Delete",
                                    "> Drums (ticked): 2001 Load, 5001 Rename, 8001 Delete" }));

    // Named as the library finds files.
    presets.currentName = "BASS";
    // Current name "BASS" ticks the user preset "bass", so user names are matched regardless of
    // case.
    EXPECT_TRUE (
        describe (PresetFlows::buildMenu (presets)).contains ("> bass (ticked): 2000 Load, 5000 Rename, 8000 Delete"));
}

TEST_F (Bar, AFactoryPresetChosenFromTheMenuIsLoadedAndTicked)
{
    bar.showPresetMenu();
    // Only the menu is captured here. Nothing is loaded until an item is chosen.
    ASSERT_EQ (presenter->menus.size(), 1u);
    EXPECT_EQ (presenter->menus.front().options.getTargetComponent(), &bar.getPresetButton());
    // The menu is anchored to the preset button with a minimum width of 264.
    EXPECT_EQ (presenter->menus.front().options.getMinimumWidth(), 264);

    // ID 1002 is factory index 2, "Mastering". The label and the tick follow the load without a
    // refresh() call.
    presenter->chooseMenuItem (1002);
    EXPECT_EQ (presets.calls, juce::StringArray ({ "loadFactory Mastering" }));
    EXPECT_EQ (label(), "Mastering" + triangle);
    EXPECT_TRUE (describe (PresetFlows::buildMenu (presets)).contains ("1002 Mastering (ticked)"));
}

TEST_F (Bar, MenuResultsActOnTheListAsItIsThen)
{
    presets.addUser ("Bass", "bass settings");
    presets.addUser ("Lead", "lead settings");

    presenter->menus.clear();
    // 2001 means Load for user index 1, "Lead". The live state takes that preset's stored
    // contents.
    bar.getPresetFlows().handleMenuResult (2001);
    EXPECT_EQ (presets.liveContents, "lead settings");
    EXPECT_EQ (label(), "Lead" + triangle);

    // 5000 means Rename for user index 0. The dialog is prefilled with the preset's current name.
    bar.getPresetFlows().handleMenuResult (5000);
    ASSERT_EQ (presenter->dialogs.size(), 1u);
    EXPECT_EQ (presenter->dialogs.front().request.title, "Rename Preset");
    EXPECT_EQ (presenter->dialogs.front().request.initialText, "Bass");
    presenter->dialogs.clear();

    bar.getPresetFlows().handleMenuResult (8001);
    ASSERT_EQ (presenter->dialogs.size(), 1u);
    EXPECT_EQ (presenter->dialogs.front().request.message, "Are you sure you want to delete \"Lead\"?");
    presenter->dialogs.clear();

    // Indexes past the list (a preset deleted meanwhile) and a dismissed menu do nothing.
    presets.calls.clear();
    // 0 is a dismissed menu. 1003 is one past the three factory presets, and 2002, 5002 and 8002
    // are one past the two user presets. 9999 falls in no range. None of them may call the
    // interface or open a dialog.
    for (const int code : { 0, 1003, 2002, 5002, 8002, 9999 })
        bar.getPresetFlows().handleMenuResult (code);

    EXPECT_TRUE (presets.calls.isEmpty());
    EXPECT_TRUE (presenter->dialogs.empty());
}

//==============================================================================
TEST (PresetStepping, FactoryThenUserPresetsRoundAgainBothWays)
{
    using PresetStepping::Preset;
    // step treats the factory list followed by the user list as one ring. A "Drums" in both lists
    // is told apart by isUser.
    const juce::StringArray factory{ "Vocal", "Drums", "Mastering" };
    const juce::StringArray user{ "bass", "Drums", "Lead" };

    struct Case
    {
        Preset current;
        int direction;
        Preset expected;
    };

    const Case cases[]{
        { { "Vocal", false }, 1, { "Drums", false } },
        { { "Mastering", false }, 1, { "bass", true } }, // the factory list ends: on to the user list
        { { "Lead", true }, 1, { "Vocal", false } },     // the end: round to the start
        { { "Vocal", false }, -1, { "Lead", true } },    // and back the other way
        { { "bass", true }, -1, { "Mastering", false } },
        { { "Drums", true }, 1, { "Lead", true } }, // the user's "Drums", not the factory one
        { { "Drums", false }, 1, { "Mastering", false } },
        { { "LEAD", true }, -1, { "Drums", true } },     // named as the library finds files
        { { "Presets", false }, 1, { "Vocal", false } }, // nothing chosen: the first
        { { "Presets", false }, -1, { "Lead", true } },  // or the last
        { { "Gone", true }, 1, { "Vocal", false } },     // a user preset deleted since
        { { "Vocal", true }, -1, { "Lead", true } },     // a factory name, but as a user preset
    };

    for (const auto& c : cases)
    {
        // step returns an optional Preset: a value whenever either list has an entry.
        const auto next = PresetStepping::step (factory, user, c.current, c.direction);
        ASSERT_TRUE (next.has_value()) << c.current.name;
        EXPECT_EQ (next->name, c.expected.name) << c.current.name << " " << c.direction;
        EXPECT_EQ (next->isUser, c.expected.isUser) << c.current.name << " " << c.direction;
    }

    // With no user presets, stepping past the last factory preset wraps to the first one. The
    // empty-factory case mirrors this for the user list.
    EXPECT_EQ (PresetStepping::step (factory, {}, { "Mastering", false }, 1), (Preset{ "Vocal", false }));
    EXPECT_EQ (PresetStepping::step ({}, user, { "bass", true }, -1), (Preset{ "Lead", true }));
    // Both lists empty: there is nothing to step to, so the result is empty.
    EXPECT_FALSE (PresetStepping::step ({}, {}, { "Presets", false }, 1).has_value());
}

TEST_F (Bar, TheArrowsLoadTheNeighbouringPresetsAndTheLabelFollows)
{
    presets.addUser ("bass");
    presets.currentName = "Mastering";

    // From "Mastering", the last factory preset: Next goes to the only user preset, Next again
    // wraps to "Vocal", and Previous returns to "bass". Factory loads are recorded as
    // "loadFactory" and user loads as "load".
    bar.getNextPresetButton().onClick();
    bar.getNextPresetButton().onClick();
    bar.getPreviousPresetButton().onClick();
    EXPECT_EQ (presets.calls, juce::StringArray ({ "load bass", "loadFactory Vocal", "load bass" }));
    EXPECT_EQ (label(), "bass" + triangle);
}

TEST_F (Bar, TheSlotSwitchShowsTheLiveSlotAndCopyNamesTheDirection)
{
    // Slot A is live at the start. The copy tooltip names the copy from the live slot to the other
    // one.
    EXPECT_TRUE (bar.getSlotButton (0).getToggleState());
    EXPECT_FALSE (bar.getSlotButton (1).getToggleState());
    EXPECT_EQ (bar.getCopySlotButton().getTooltip(), "Copy A to B");

    bar.getSlotButton (1).onClick();
    // The bar forwards each click to the interface even when that slot is already live, which is
    // why "select B" appears twice below.
    bar.getSlotButton (1).onClick(); // the fake records every call; the processor ignores the second
    EXPECT_FALSE (bar.getSlotButton (0).getToggleState());
    EXPECT_TRUE (bar.getSlotButton (1).getToggleState());
    EXPECT_EQ (bar.getCopySlotButton().getTooltip(), "Copy B to A");

    // The copy is sent as "copy", with no slot named in the call.
    bar.getCopySlotButton().onClick();
    bar.getSlotButton (0).onClick();
    EXPECT_EQ (presets.calls, juce::StringArray ({ "select B", "select B", "copy", "select A" }));
    EXPECT_TRUE (bar.getSlotButton (0).getToggleState());
}

//==============================================================================
TEST (PresetNameProposal, CountsUpFromMyPresetPastTakenNames)
{
    FakePresets presets;
    // With no interface, or no taken names, the proposal is the bare base name.
    EXPECT_EQ (PresetNames::proposedName (nullptr), "MyPreset");
    EXPECT_EQ (PresetNames::proposedName (&presets), "MyPreset");

    // Taken names count regardless of case, so "mypreset1" blocks "MyPreset1" and counting goes on
    // to 2.
    presets.addUser ("MyPreset");
    presets.addUser ("mypreset1");
    EXPECT_EQ (PresetNames::proposedName (&presets), "MyPreset2");

    // When the current preset is a user preset, its own name is proposed instead of a new one.
    presets.currentName = "Lead";
    presets.currentIsUser = true;
    EXPECT_EQ (PresetNames::proposedName (&presets), "Lead");

    // A blank wish falls back to the counted proposal. When the third argument equals the taken
    // name in any case, that name is returned unchanged. With no interface the wish is returned as
    // given, blanks included.
    EXPECT_EQ (PresetNames::uniqueName (&presets, "  ", {}), "MyPreset2");
    EXPECT_EQ (PresetNames::uniqueName (&presets, "MyPreset", "MYPRESET"), "MyPreset");
    EXPECT_EQ (PresetNames::uniqueName (nullptr, " Base ", {}), " Base ");
}

TEST (PresetNameCheck, RefusesNamesNoFileCanHave)
{
    // Only substrings of the message are checked. Empty and blank names ask for a name. Names made
    // only of characters a file name can't hold, or only of dots, are refused. The Windows device
    // names are reserved regardless of case, surrounding blanks or an extension.
    const std::pair<const char*, const char*> refused[] = {
        { "", "enter a name" },     { "   ", "enter a name" }, { "???", "cannot hold" }, { "...", "cannot hold" },
        { " / : ", "cannot hold" }, { "CON", "reserved" },     { " nul ", "reserved" },  { "com1", "reserved" },
        { "LPT9", "reserved" },     { "nul.txt", "reserved" },
    };

    for (const auto& [name, words] : refused)
        EXPECT_TRUE (PresetNames::describeProblem (name).contains (words)) << name;

    // A name passes when something usable is left after the bad characters, as in "What?" and
    // "a/b". Only exact device names are reserved, so "COM10", "CONSOLE" and "Nul Bass" pass.
    // Non-Latin letters pass as well.
    for (const auto* fine : { "Lead", "Lead!", "!!!", "What?", "a/b", "COM10", "CONSOLE", "Nul Bass", "my-preset_2",
                              "\xe6\x97\xa5\xe6\x9c\xac" })
        EXPECT_EQ (PresetNames::describeProblem (juce::String::fromUTF8 (fine)), "") << fine;
}

TEST (PresetNameCheck, TellsWhenTheFileNameChangedWhatWasTyped)
{
    // No note when the stored name differs from what was typed only by trimmed blanks, or by the
    // case of an existing preset. Any other change yields one explaining sentence.
    EXPECT_EQ (PresetNames::describeStoredName ("  Lead Vox ", "Lead Vox"), "");
    EXPECT_EQ (PresetNames::describeStoredName ("lead", "Lead"), ""); // an existing preset's letter case
    EXPECT_EQ (PresetNames::describeStoredName ("AC/DC  Bass", "ACDC Bass"),
               "File names cannot hold \"AC/DC  Bass\" as typed, so the preset is stored as \"ACDC Bass\".");
}

//==============================================================================
TEST_F (Bar, SavingANewNameSavesAndSaysSo)
{
    presets.addUser ("MyPreset");
    presets.addUser ("MyPreset1");
    // "MyPreset" and "MyPreset1" are taken, so the dialog proposes "MyPreset2".
    bar.showSaveDialog();

    ASSERT_EQ (presenter->dialogs.size(), 1u);
    const auto& request = presenter->dialogs.front().request;
    EXPECT_EQ (request.title, "Save Preset");
    EXPECT_EQ (request.message, "Enter a name:");
    EXPECT_TRUE (request.hasTextField);
    EXPECT_EQ (request.initialText, "MyPreset2");
    EXPECT_EQ (request.buttons, juce::StringArray ({ "Save", "Cancel" }));

    // In these tests answer 1 accepts the first button and 0 dismisses. The typed name is trimmed
    // before saving, and the label follows it.
    presenter->answerDialog (1, "  Drum Bus  ");
    EXPECT_EQ (presets.calls, juce::StringArray ({ "save Drum Bus" }));
    EXPECT_EQ (label(), "Drum Bus" + triangle);

    ASSERT_EQ (presenter->dialogs.size(), 1u);
    // Answering the save opened a success note in its place. It closes on its own after 3000 ms.
    const auto success = presenter->answerDialog (0);
    EXPECT_EQ (success.title, "Success");
    EXPECT_EQ (success.message, "Preset \"Drum Bus\" has been saved.");
    EXPECT_EQ (success.buttons, juce::StringArray ({ "OK" }));
    EXPECT_EQ (success.autoCloseMilliseconds, 3000);
}

TEST_F (Bar, SavingOverANameThatDiffersOnlyInCaseAsksFirst)
{
    presets.addUser ("Lead", "old");
    presets.liveContents = "new";

    // The first pass answers Cancel and nothing is saved. The second answers Overwrite. The
    // question names the existing spelling "Lead", not the typed "lead".
    for (const int answer : { 0, 1 })
    {
        bar.getPresetFlows().save ("lead");
        ASSERT_EQ (presenter->dialogs.size(), 1u);
        const auto asked = presenter->answerDialog (answer);
        EXPECT_EQ (asked.title, "Overwrite Preset?");
        EXPECT_EQ (asked.message, "A preset named \"Lead\" already exists.\nDo you want to overwrite it?");
        EXPECT_TRUE (asked.warningIcon);
        EXPECT_EQ (asked.buttons, juce::StringArray ({ "Overwrite", "Cancel" }));
    }

    EXPECT_EQ (presets.calls, juce::StringArray ({ "save lead" }));
    // The fake records the typed name, but the stored entry keeps the existing key "Lead", now
    // holding the new contents.
    EXPECT_EQ (presets.user.at ("Lead"), "new");
    EXPECT_EQ (presenter->answerDialog (0).title, "Success");
}

TEST_F (Bar, TheCurrentUserPresetIsProposedSoReturnAsksToOverwriteIt)
{
    presets.addUser ("Lead");
    presets.currentName = "Lead";
    presets.currentIsUser = true;

    bar.showSaveDialog();
    const auto proposed = presenter->dialogs.front().request.initialText;
    // Accepting the proposed name as it stands collides with the current preset, so the overwrite
    // question comes next.
    presenter->answerDialog (1, proposed);
    EXPECT_EQ (presenter->dialogs.front().request.title, "Overwrite Preset?");
}

TEST_F (Bar, BadNamesGetAClearMessageAndTheDialogComesBackWithThem)
{
    presets.addUser ("Old");

    for (const auto* name : { "", "  ", "...", "CON", "???" })
    {
        // A save and a rename are both pending at once. Each produces its own "Invalid Preset
        // Name" message, so two dialogs wait in order.
        bar.getPresetFlows().save (name);
        bar.getPresetFlows().rename ("Old", name);
        ASSERT_EQ (presenter->dialogs.size(), 2u) << name;

        for (const auto* dialog : { "Save Preset", "Rename Preset" })
        {
            // Answering the front message re-opens the dialog it came from at the back, carrying
            // the rejected text. The count therefore stays at two.
            const auto shown = presenter->answerDialog (1);
            EXPECT_EQ (shown.title, "Invalid Preset Name") << name;
            EXPECT_EQ (shown.message, PresetNames::describeProblem (name));

            ASSERT_EQ (presenter->dialogs.size(), 2u) << name;
            const auto& again = presenter->dialogs.back().request;
            EXPECT_EQ (again.title, dialog) << name;
            EXPECT_EQ (again.initialText, name) << dialog;
        }

        // Both re-opened dialogs are dismissed, so the loop starts each name from an empty list.
        presenter->answerDialog (0);
        presenter->answerDialog (0);
    }

    EXPECT_TRUE (presets.calls.isEmpty());

    // The name corrected in the dialog that came back is saved; so is a rename.
    bar.getPresetFlows().save ("???");
    presenter->answerDialog (1);
    presenter->answerDialog (1, "Fixed");
    bar.getPresetFlows().rename ("Old", "CON");
    presenter->answerDialog (0); // the success message of the save
    presenter->answerDialog (1);
    presenter->answerDialog (1, "New");
    EXPECT_EQ (presets.calls, juce::StringArray ({ "save Fixed", "rename Old -> New" }));
}

TEST_F (Bar, RenamingToTheSameNameInOtherCaseDoesNothing)
{
    presets.addUser ("Lead");
    // A rename whose stored name equals the old one, by case or after "?" is dropped, is a no-op:
    // no dialog and no call.
    bar.getPresetFlows().rename ("Lead", "lead");
    bar.getPresetFlows().rename ("Lead", "Lead?");

    EXPECT_TRUE (presenter->dialogs.empty());
    EXPECT_TRUE (presets.calls.isEmpty());
}

TEST_F (Bar, RenamingSaysWhatWasRenamed)
{
    presets.addUser ("Lead");
    bar.getPresetFlows().openRenameDialog ("Lead");

    // The typed " Solo " is trimmed before renaming, and the note names both old and new.
    const auto asked = presenter->answerDialog (1, " Solo ");
    EXPECT_EQ (asked.title, "Rename Preset");
    EXPECT_EQ (asked.message, "Enter a new name:");
    EXPECT_EQ (asked.buttons, juce::StringArray ({ "Rename", "Cancel" }));
    EXPECT_EQ (presets.getUserPresetNames(), juce::StringArray ({ "Solo" }));
    EXPECT_EQ (presenter->answerDialog (0).message, "Preset \"Lead\" was renamed to \"Solo\".");
}

TEST_F (Bar, RenamingOntoAnExistingNameAsksAndOnlyOverwriteReplaces)
{
    presets.addUser ("Lead", "lead");
    presets.addUser ("Pad", "pad");

    bar.getPresetFlows().rename ("Pad", "lead");
    // Renaming onto another preset's name in any case asks first. Cancel leaves both presets and
    // the call list untouched.
    EXPECT_EQ (presenter->answerDialog (0).title, "Overwrite Preset?");
    EXPECT_TRUE (presets.calls.isEmpty());
    EXPECT_TRUE (presenter->dialogs.empty());

    bar.getPresetFlows().rename ("Pad", "lead");
    presenter->answerDialog (1);
    // Overwrite replaces "Lead" with Pad's contents under the existing key and removes "Pad".
    EXPECT_EQ (presets.getUserPresetNames(), juce::StringArray ({ "Lead" }));
    EXPECT_EQ (presets.user.at ("Lead"), "pad");
    EXPECT_EQ (presenter->answerDialog (0).message, "Preset \"Pad\" was renamed to \"Lead\".");
}

TEST_F (Bar, DeletingTheCurrentPresetShowsPresets)
{
    presets.addUser ("Lead");
    // Loading the preset through the interface itself makes it current. refresh() then puts its
    // name on the label.
    ASSERT_TRUE (presets.loadUserPreset ("Lead"));
    bar.refresh();
    EXPECT_EQ (label(), "Lead" + triangle);

    bar.getPresetFlows().openDeleteConfirmation ("Lead");
    const auto asked = presenter->answerDialog (1);
    EXPECT_EQ (asked.title, "Delete Preset?");
    EXPECT_TRUE (asked.warningIcon);
    EXPECT_EQ (asked.buttons, juce::StringArray ({ "Delete", "Cancel" }));

    EXPECT_TRUE (presets.user.empty());
    // Deleting the current preset resets the label to "Presets".
    EXPECT_EQ (label(), "Presets" + triangle);
    EXPECT_EQ (presenter->answerDialog (0).message, "Preset \"Lead\" has been deleted.");
}

TEST_F (Bar, AnswersAfterTheBarIsGoneOrWithoutAProcessorAreDropped)
{
    presets.addUser ("Lead");
    auto bar2 = std::make_unique<MenuBar>();
    auto answering = std::make_unique<AnsweringPresenter>();
    auto* p = answering.get();
    bar2->setPopupPresenter (std::move (answering));
    bar2->setPresetInterface (&presets);

    bar2->getPresetFlows().openDeleteConfirmation ("Lead");
    bar2->showSaveDialog();
    // The callbacks are moved out before bar2, and with it the presenter behind `p`, is destroyed.
    // They stay callable, while `p` is not used again.
    auto deleteAnswer = std::move (p->dialogs[0].onResult);
    auto saveAnswer = std::move (p->dialogs[1].onResult);

    bar2->setPresetInterface (nullptr);
    // The interface is detached while the delete is answered, so the answer is dropped and "Lead"
    // survives.
    deleteAnswer (1, {});
    bar2->setPresetInterface (&presets);
    bar2.reset();
    // Answered after the bar is gone, the save is dropped too, so no call is recorded.
    saveAnswer (1, "New");

    EXPECT_EQ (presets.getUserPresetNames(), juce::StringArray ({ "Lead" }));
    EXPECT_TRUE (presets.calls.isEmpty());
}

//==============================================================================
namespace
{
// A bar whose settings file lives under the temporary folder, with the cog enabled. Every size
// passed to the scale callback is recorded in `chosen`.
struct DisplaySize : public ::testing::Test
{
    DisplaySize()
    {
        auto answering = std::make_unique<AnsweringPresenter>();
        presenter = answering.get();
        bar.setPopupPresenter (std::move (answering));
        bar.setSize (1223, 66);
        bar.getSettingsFile().setBaseFolder (temp.folder);
        bar.setProductInfo (ProductInfo());
        bar.enableSettings();
        bar.setGuiScaleCallback ([this] (MenuBar::GuiScalePreset preset) { chosen.add (preset); });
    }

    // Where the settings file is expected under the temporary folder. fileText gives an empty
    // string while the file doesn't exist.
    juce::File file() const { return temp.folder.getChildFile ("Tamblewood/Corvane/version_1.0.1/Corvane.settings"); }
    juce::String fileText() const { return file().existsAsFile() ? file().loadFileAsString() : juce::String(); }

    juce::StringArray openMenu()
    {
        bar.showDisplaySizeMenu();
        // The settings menu is captured like the preset menu and described in the same
        // one-line-per-item form.
        EXPECT_EQ (presenter->menus.size(), 1u);
        return describe (presenter->menus.front().menu);
    }

    TestFolder temp;
    MenuBar bar;
    AnsweringPresenter* presenter = nullptr;
    juce::Array<int> chosen;
};
} // namespace

TEST (DisplaySizeKeys, TextKeysMapToSizesAndAnythingElseIs100)
{
    // "50" to "150" map to presets 0 to 4, with blanks trimmed. Anything else, including a percent
    // sign, maps to 2, the 100% preset.
    const std::pair<const char*, int> cases[] = {
        { "50", 0 },    { "75", 1 }, { "100", 2 }, { "125", 3 }, { "150", 4 },
        { " 150 ", 4 }, { "", 2 },   { "200", 2 }, { "50%", 2 }, { "big", 2 },
    };

    for (const auto& [key, preset] : cases)
        EXPECT_EQ (MenuBar::guiScalePresetFromKey (key), preset) << key;

    // keyForGuiScalePreset round-trips through guiScalePresetFromKey for every preset index.
    for (int preset = 0; preset < 5; ++preset)
        EXPECT_EQ (MenuBar::guiScalePresetFromKey (MenuBar::keyForGuiScalePreset (preset)), preset);
}

TEST_F (DisplaySize, TheMenuTicksTheCurrentSizeAndTheSwitch)
{
    // Size IDs are 920001 plus the preset index, so 920003 is preset 2, the ticked 100%. 920006 is
    // left for the separator, and 920007 is Make Default.
    EXPECT_EQ (openMenu(), juce::StringArray ({ "[Display Size]", "920001 50%", "920002 75%", "920003 100% (ticked)",
                                                "920004 125%", "920005 150%", "---", "920007 Make Default" }));
    EXPECT_EQ (presenter->menus.front().options.getTargetComponent(), &bar.getSettingsButton());
    EXPECT_EQ (presenter->menus.front().options.getMinimumWidth(), 185);
}

TEST_F (DisplaySize, WithMakeDefaultOffAChoiceResizesAndLeavesTheFileAlone)
{
    // 920005 is preset 4. It is passed to the callback and becomes the bar's preset, but with Make
    // Default off no file is written.
    bar.handleDisplaySizeResult (920005);
    EXPECT_EQ (chosen, juce::Array<int> ({ 4 }));
    EXPECT_EQ (bar.getGuiScalePreset(), 4);
    EXPECT_FALSE (file().exists());

    // A dismissed menu (0) and the separator's ID change nothing, so `chosen` keeps one entry.
    bar.handleDisplaySizeResult (0);
    bar.handleDisplaySizeResult (920006);
    EXPECT_EQ (chosen.size(), 1);
}

TEST_F (DisplaySize, MakeDefaultStoresBothKeysAtOnceAndReopensTheMenu)
{
    // Preset 1 is chosen first. Turning Make Default on then writes the flag and this preset
    // together.
    bar.handleDisplaySizeResult (920002); // 75 %
    bar.handleDisplaySizeResult (920007);

    const auto text = fileText();
    EXPECT_TRUE (text.contains ("guiScaleAutoSaveEnabled")) << text;
    EXPECT_TRUE (text.contains ("defaultGuiScalePreset")) << text;
    // A bar with no settings folder set reads the default of 2.
    EXPECT_EQ (MenuBar().readDefaultGuiScalePreset(), 2); // no settings file set up

    MenuBar reader;
    reader.getSettingsFile().setBaseFolder (temp.folder);
    reader.setProductInfo (ProductInfo());
    // A second bar on the same folder reads preset 1 and applies it as its own current preset.
    EXPECT_EQ (reader.readDefaultGuiScalePreset(), 1);
    EXPECT_EQ (reader.getGuiScalePreset(), 1);

    // The menu is reopened through the message loop, so messages are pumped until it appears or
    // 2000 ms pass.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! presenter->menus.empty(); }, 2000));
    EXPECT_TRUE (describe (presenter->menus.front().menu).contains ("920007 Make Default (ticked)"));
    EXPECT_TRUE (describe (presenter->menus.front().menu).contains ("920002 75% (ticked)"));

    // While on, every choice is stored.
    bar.handleDisplaySizeResult (920004);
    // With the flag on, each new choice is written, here preset 3 as "125".
    EXPECT_TRUE (fileText().contains ("125"));
}

TEST_F (DisplaySize, TurningMakeDefaultOffWritesOnlyTheFlag)
{
    bar.handleDisplaySizeResult (920004); // 125 %
    bar.handleDisplaySizeResult (920007); // on: stores 125
    bar.handleDisplaySizeResult (920002); // 75 %, stored
    // Turning the flag off writes only the flag. The stored preset stays "75", and later choices
    // no longer update it.
    bar.handleDisplaySizeResult (920007); // off

    EXPECT_FALSE (bar.getSettingsFile().isGuiScaleAutoSaveEnabled());
    EXPECT_EQ (bar.getSettingsFile().getDefaultGuiScalePreset ("100"), "75");

    bar.handleDisplaySizeResult (920005);
    EXPECT_EQ (bar.getSettingsFile().getDefaultGuiScalePreset ("100"), "75");
    // The Make Default toggles never reach the scale callback, so only the three size choices are
    // recorded.
    EXPECT_EQ (chosen, juce::Array<int> ({ 3, 1, 4 }));
    pumpMessagesFor (20);
}

//==============================================================================
// The flows against the real processor and its files.
namespace
{
// The real processor keeps its presets under the temporary folder, so file counts start at zero.
struct RealPresets : public ::testing::Test
{
    RealPresets()
    {
        processor.getPresetLibrary().setBaseFolder (temp.folder);
        auto answering = std::make_unique<AnsweringPresenter>();
        presenter = answering.get();
        bar.setPopupPresenter (std::move (answering));
        bar.setPresetInterface (&processor);
    }

    juce::File presetsFolder() { return processor.getPresetLibrary().getPresetsFolder(); }

    int numFiles()
    {
        return presetsFolder().isDirectory()
                   ? presetsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories)
                   : 0;
    }

    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = processor.getParameterTree().getParameter (id);
        // Takes a real parameter value and converts it to the 0..1 range before notifying the
        // host.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    TestFolder temp;
    CorvaneAudioProcessor processor;
    MenuBar bar;
    AnsweringPresenter* presenter = nullptr;
};
} // namespace

TEST_F (RealPresets, NamesNoFileCanTakeWriteNothing)
{
    // Each refused name shows the error and then re-opens Save Preset. Answer 0 dismisses it, so
    // nothing is written.
    for (const auto* name : { "", "CON", "\\?", "com3" })
    {
        bar.getPresetFlows().save (name);
        EXPECT_EQ (presenter->answerDialog (1).title, "Invalid Preset Name") << name;
        EXPECT_EQ (presenter->answerDialog (0).title, "Save Preset") << name;
    }

    EXPECT_EQ (numFiles(), 0);
    // A direct save under "Aux", another reserved device name, fails and also writes nothing.
    EXPECT_FALSE (processor.saveUserPreset ("Aux"));
    EXPECT_EQ (numFiles(), 0);
}

TEST_F (RealPresets, TheCurrentNameIsTheStoredOneSoDeleteAndRenameFindIt)
{
    // "Lead?" is stored as "Lead". The success note appends the stored-name sentence and has
    // auto-close 0, so it stays open.
    bar.getPresetFlows().save ("Lead?");
    const auto saved = presenter->answerDialog (0);
    EXPECT_EQ (saved.message, "Preset \"Lead\" has been saved.\nFile names cannot hold \"Lead?\" as typed, so the "
                              "preset is stored as \"Lead\".");
    EXPECT_EQ (saved.autoCloseMilliseconds, 0); // stays until read
    EXPECT_EQ (processor.getCurrentPresetName(), "Lead");
    EXPECT_EQ (bar.getPresetButton().getLabel(), "Lead" + triangle);

    bar.getPresetFlows().rename ("Lead", "Solo");
    presenter->answerDialog (0);
    EXPECT_EQ (processor.getCurrentPresetName(), "Solo");
    EXPECT_EQ (processor.getUserPresetNames(), juce::StringArray ({ "Solo" }));

    // Asking in lower case still finds "Solo". After the confirmation and its note the folder is
    // empty.
    bar.getPresetFlows().openDeleteConfirmation ("solo");
    presenter->answerDialog (1);
    presenter->answerDialog (0);
    EXPECT_EQ (bar.getPresetButton().getLabel(), "Presets" + triangle);
    EXPECT_EQ (numFiles(), 0);
}

TEST_F (RealPresets, RenamingKeepsUnsavedEditsMarked)
{
    ASSERT_TRUE (processor.saveUserPreset ("Lead"));
    // A parameter changed after saving marks the preset modified, and a rename keeps that mark.
    setParameter ("output", -3.0f);
    ASSERT_TRUE (processor.isPresetModified());

    ASSERT_TRUE (processor.renameUserPreset ("Lead", "Solo"));
    EXPECT_TRUE (processor.isPresetModified());
    bar.refresh();
    EXPECT_EQ (bar.getPresetButton().getLabel(), "Solo *" + triangle);

    // A factory preset of the same name as a renamed or deleted user preset stays current.
    processor.loadFactoryPreset (processor.getFactoryPresetNames()[0]);
    ASSERT_TRUE (processor.saveUserPreset ("Other"));
    processor.loadFactoryPreset (processor.getFactoryPresetNames()[0]);
    const auto factoryName = processor.getCurrentPresetName();
    ASSERT_TRUE (processor.renameUserPreset ("Other", factoryName));
    EXPECT_TRUE (processor.deleteUserPreset (factoryName));
    EXPECT_EQ (processor.getCurrentPresetName(), factoryName);
    EXPECT_FALSE (processor.isCurrentPresetUser());
}

//==============================================================================
namespace
{
/** The highest alpha painted anywhere in the image. */
int maxAlpha (const juce::Image& image)
{
    int highest = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            highest = juce::jmax (highest, (int) image.getPixelAt (x, y).getAlpha());

    return highest;
}

juce::Image paintButton (IconButton& button, bool highlighted, bool down)
{
    // A transparent ARGB image of the button's size. paintButton is called directly, with no
    // window.
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    button.paintButton (g, highlighted, down);
    return image;
}

// Assumes both images have the same size. Only the first image's bounds are scanned.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}
} // namespace

TEST (IconButtonPainting, ADisabledButtonIsDimmedAndShowsNoHoverPlate)
{
    for (const int kind : { IconButton::undoIcon, IconButton::redoIcon, IconButton::cogIcon })
    {
        IconButton button ("Icon");
        button.setIconKind (kind);
        button.setSize (48, 48);

        // Peak alpha of the plain enabled button. The hover look must change at least one pixel.
        const auto enabled = maxAlpha (paintButton (button, false, false));
        const auto hovered = paintButton (button, true, false);
        EXPECT_FALSE (samePixels (hovered, paintButton (button, false, false))) << kind;

        button.setEnabled (false);
        const auto disabled = paintButton (button, false, false);
        EXPECT_GT (enabled, 200) << kind;
        // Every alpha is scaled by 0.35; where strokes overlap (ring and spokes, glyph and shadow)
        // the scaled layers compound, to at most 1 - 0.65 * 0.65 = 0.58 for two layers.
        EXPECT_GE (maxAlpha (disabled), 0.35 * enabled - 3.0) << kind;
        EXPECT_LE (maxAlpha (disabled), 0.58 * enabled + 3.0) << kind;
        // A disabled button draws the same pixels whether hovered and pressed or not.
        EXPECT_TRUE (samePixels (paintButton (button, true, true), disabled)) << kind;
    }

    IconButton text ("Save");
    text.setLabel ("Save");
    text.setSize (120, 40);
    const auto enabled = maxAlpha (paintButton (text, false, false));
    text.setEnabled (false);
    // The bounds on the text button follow the same dimming rule as the icon buttons.
    EXPECT_GE (maxAlpha (paintButton (text, false, false)), 0.35 * enabled - 3.0);
    EXPECT_LE (maxAlpha (paintButton (text, false, false)), 0.58 * enabled + 3.0); // label over plate
}

TEST (MenuLookAndFeel, OnlyMakeDefaultGetsACheckBox)
{
    MenuBarLookAndFeel lookAndFeel;
    lookAndFeel.setSizesFromHeight (66.0f);
    // Sizes come from the bar height: items are round(0.33 * 66) = 22 px and the font is 0.28 * 66
    // = 18.48 px.
    EXPECT_EQ (lookAndFeel.getStandardItemHeight(), 22);
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 0.28f * 66.0f);

    // Where the text starts: a box for "Make Default" (ticked or not); other items, their text
    // pushed right by blanks, leave it empty.
    const auto paintsBox = [&] (const juce::String& text, bool ticked)
    {
        juce::Image image (juce::Image::ARGB, 200, 22, true);
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 22 }, false, true, false, ticked, false, text, {}, nullptr,
                                       nullptr);
        // The box, when drawn, falls in columns 16 to 25. Blank-led texts start further right and
        // leave that strip clear. Make Default is matched regardless of case.
        return maxAlpha (image.getClippedImage ({ 16, 0, 10, 22 })) > 0;
    };

    EXPECT_TRUE (paintsBox ("Make Default", false));
    EXPECT_TRUE (paintsBox ("make default", true));
    EXPECT_FALSE (paintsBox ("      100%", true));
    EXPECT_FALSE (paintsBox ("      Vocal Smooth", false));

    int width = 0, height = 0;
    lookAndFeel.getIdealPopupMenuItemSize ("---", true, 30, width, height);
    // A separator asks for 6 px and a normal item for the standard 22.
    EXPECT_EQ (height, 6);
    lookAndFeel.getIdealPopupMenuItemSize ("Item", false, 30, width, height);
    EXPECT_EQ (height, 22);
}

TEST (FontFallback, TheFirstInstalledWideCoverageFamilyIsChosenInItsInstalledSpelling)
{
    // The third family wins although the second one is also wide-coverage. Preference follows the
    // function's own order, not the order of the list.
    EXPECT_EQ (FontFallback::chooseFamily ({ "DejaVu Sans", "WenQuanYi Micro Hei", "Noto Sans CJK SC" }),
               "Noto Sans CJK SC");
    // Names match regardless of case, and the installed spelling is returned as given. With no
    // wide-coverage family the result is empty.
    EXPECT_EQ (FontFallback::chooseFamily ({ "DejaVu Sans", "wenquanyi micro hei" }), "wenquanyi micro hei");
    EXPECT_EQ (FontFallback::chooseFamily ({ "DejaVu Sans", "Open Sans" }), "");
}

TEST (FontFallback, OnlyChineseJapaneseAndKoreanTextNeedsTheWideFont)
{
    const std::pair<const char*, bool> cases[] = {
        { "Lead Vox", false },
        { "Gesang \xc3\x84 caf\xc3\xa9", false },               // Latin with accents
        { "\xd0\x91\xd0\xb0\xd1\x81 \xce\xa6\xcf\x89", false }, // Cyrillic, Greek
        { "Gesang \xe6\x97\xa5\xe6\x9c\xac", true },            // kanji
        { "\xe3\x81\x8b\xe3\x82\xab", true },                   // hiragana, katakana
        { "\xed\x95\x9c\xea\xb8\x80", true },                   // hangul
        { "\xef\xbc\xa1", true },                               // full-width A
        { "\xf0\xa0\x80\x80", true },                           // an ideograph beyond the first plane
    };

    for (const auto& [text, needed] : cases)
        EXPECT_EQ (FontFallback::needsWideCoverage (juce::String::fromUTF8 (text)), needed) << text;
}

TEST (FontFallback, CjkTextGetsRealGlyphsWhereTheSystemHasAFontForThem)
{
    // Skipped where the system has no such font, since the checks below need one.
    if (FontFallback::installedWideCoverageTypeface() == nullptr)
        GTEST_SKIP() << "no font with Chinese, Japanese and Korean characters installed";

    // The outline drawn for a character: a font without it draws the same box as for a private-use
    // character that no font has.
    const auto outline = [] (const juce::Font& font, const char* utf8)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, juce::String::fromUTF8 (utf8), 0.0f, 0.0f);
        juce::Path path;

        if (glyphs.getNumGlyphs() > 0)
            glyphs.getGlyph (0).createPath (path);

        return path.toString();
    };

    const auto sun = "\xe6\x97\xa5";
    const auto unknown = "\xee\x80\x80";
    const juce::Font plain (16.0f);
    const auto wide = FontFallback::fontFor (plain, juce::String::fromUTF8 (sun));

    // The plain font draws the same box for this character as for one no font has, so fontFor must
    // supply another face.
    EXPECT_EQ (outline (plain, sun), outline (plain, unknown)) << "the plain font has the character after all";
    EXPECT_NE (outline (wide, sun), outline (wide, unknown));
    // Text that doesn't need wide coverage keeps the font unchanged. A wide face keeps the
    // requested 16 px height.
    EXPECT_EQ (FontFallback::fontFor (plain, "Lead"), plain);
    EXPECT_EQ (FontFallback::fontFor (plain.boldened(), juce::String::fromUTF8 (sun)).getHeight(), 16.0f);
}

TEST (MenuLookAndFeel, LongItemsAreCutNotWidened)
{
    MenuBarLookAndFeel lookAndFeel;
    lookAndFeel.setSizesFromHeight (66.0f);
    // At 66 px the item width is capped at 528 px, which is 8 * 66.
    EXPECT_EQ (lookAndFeel.getMaximumItemWidth(), 528);

    const auto widthOf = [&lookAndFeel] (const juce::String& text)
    {
        int width = 0, height = 0;
        lookAndFeel.getIdealPopupMenuItemSize (text, false, 22, width, height);
        return width;
    };

    EXPECT_LT (widthOf ("Drum Bus"), 528);
    EXPECT_GT (widthOf ("Drum Bus"), widthOf ("Bus"));
    // Four hundred characters are cut to the cap instead of widening the menu.
    EXPECT_EQ (widthOf (juce::String::repeatedString ("Long Name ", 40)), 528);

    // The smallest windows keep the menu texts at 8 px.
    MenuBarLookAndFeel small;
    small.setSizesFromHeight (24.0f);
    // At 24 px the item font would be 0.28 * 24 = 6.72, so the 8 px floor applies. The header font
    // stops at the same floor.
    EXPECT_FLOAT_EQ (small.getItemFontHeight(), 8.0f);
    EXPECT_FLOAT_EQ (small.getHeaderFontHeight(), 8.0f);

    // The cut text ends before a sub-menu's arrow, which starts 17 px left of the item's right
    // edge less 4.
    juce::Image image (juce::Image::ARGB, 300, 22, true);
    {
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 300, 22 }, false, true, false, false, true,
                                       juce::String::repeatedString ("W", 100), {}, nullptr, nullptr);
    }
    // A few pixels before it nothing is drawn: the text has ended.
    const int arrowLeft = 300 - 4 - 17;
    EXPECT_EQ (maxAlpha (image.getClippedImage ({ arrowLeft - 12, 0, 10, 22 })), 0);
    EXPECT_GT (maxAlpha (image.getClippedImage ({ arrowLeft, 0, 5, 22 })), 0);
}

//==============================================================================
TEST (IconButtonLabel, ALongLabelIsCutAtTheEndAndKeepsItsMarker)
{
    const juce::Font font (18.0f, juce::Font::bold);
    const auto marker = juce::String::fromUTF8 ("  \xe2\x96\xbe");
    const auto ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);
    const juce::String longName ("A Very Long Preset Name For The Mastering Chain Of The Final Mix Version Seven");

    struct Case
    {
        juce::String label;
        float width;
        juce::String expected; // empty: cut, checked below
    };

    // A label that fits is returned unchanged. At 5 px only the marker's last character is left.
    // The other cases are checked by rule below.
    const Case cases[] = {
        { "Lead" + marker, 400.0f, "Lead" + marker },
        { longName + marker, 2000.0f, longName + marker },
        { longName + marker, 240.0f, {} },
        { longName + marker, 60.0f, {} },
        { longName, 240.0f, {} },
        { "Word      " + longName + marker, 140.0f, {} },
        { longName + marker, 5.0f, juce::String::charToString ((juce::juce_wchar) 0x25be) },
    };

    for (const auto& c : cases)
    {
        const auto fitted = IconButton::fitLabel (c.label, font, c.width);

        if (c.expected.isNotEmpty())
        {
            EXPECT_EQ (fitted, c.expected) << c.width;
            continue;
        }

        const bool hasMarker = c.label.endsWith (marker);
        const auto body = hasMarker ? fitted.dropLastCharacters (marker.length()) : fitted;
        // A cut label fits the width and keeps the marker only if it had one. Its body ends in an
        // ellipsis with no blank before it, is a prefix of the label, and keeps at least one
        // character.
        EXPECT_LE (font.getStringWidthFloat (fitted), c.width) << fitted;
        EXPECT_EQ (fitted.endsWith (marker), hasMarker) << fitted;
        EXPECT_TRUE (body.endsWith (ellipsis)) << fitted;
        EXPECT_FALSE (body.dropLastCharacters (1).endsWithChar (' ')) << fitted;
        EXPECT_TRUE (c.label.startsWith (body.dropLastCharacters (1))) << fitted;
        EXPECT_GT (body.length(), 1) << fitted;

        // As long as fits: one more letter of the name would not.
        const int kept = body.length() - 1;
        int next = kept + 1;

        // Grows the prefix past trailing blanks until one more real character is kept. After
        // "Word" the blanks are skipped until "Word      A", 11 characters, so the check below
        // tests an actual extra letter.
        while (c.label.substring (0, next).trimEnd().length() <= kept)
            ++next;

        const auto longer = c.label.substring (0, next).trimEnd() + ellipsis + (hasMarker ? marker : "");
        EXPECT_GT (font.getStringWidthFloat (longer), c.width) << fitted << " / " << longer;
    }
}

TEST (IconButtonLabel, TheButtonDrawsWhatFitsItsSize)
{
    IconButton button ("Preset");
    const auto label = juce::String::repeatedString ("Long Name ", 10) + juce::String::fromUTF8 ("  \xe2\x96\xbe");
    button.setLabel (label);

    for (const int width : { 120, 200, 294, 441 })
    {
        button.setSize (width, 40);
        // Fitting uses a 19.5 px bold font within the width less two label margins. Each cut still
        // starts with the name and ends with the marker's last character.
        const auto shown = button.getDisplayedLabel();
        EXPECT_TRUE (shown.startsWith ("Long")) << width;
        EXPECT_TRUE (shown.endsWith (juce::String::fromUTF8 ("\xe2\x96\xbe"))) << width;
        EXPECT_LE (juce::Font (19.5f, juce::Font::bold).getStringWidthFloat (shown),
                   (float) width - 2.0f * IconButton::labelMargin)
            << width;
    }

    // At 2000 px the full label is shown.
    button.setSize (2000, 40);
    EXPECT_EQ (button.getDisplayedLabel(), label);
}

TEST (DialogPlacement, ButtonsAndWindowFollowTheSizes)
{
    using R = juce::Rectangle<int>;
    // One 136 px button is centred: (400 - 136) / 2 = 132. Two 120 px buttons with a 12 px gap
    // span 252, so they start at (400 - 252) / 2 = 74 and 74 + 132 = 206.
    EXPECT_EQ (DialogLookAndFeel::buttonPlaces (400, 200, 1), juce::Array<R> ({ R (132, 144, 136, 36) }));
    EXPECT_EQ (DialogLookAndFeel::buttonPlaces (400, 200, 2),
               juce::Array<R> ({ R (74, 144, 120, 36), R (206, 144, 120, 36) }));
    // Places are given for at most two buttons, and none when there are no buttons.
    EXPECT_EQ (DialogLookAndFeel::buttonPlaces (400, 200, 3).size(), 2); // a third keeps its place
    EXPECT_TRUE (DialogLookAndFeel::buttonPlaces (400, 200, 0).isEmpty());

    const R editor (100, 50, 1223, 728);
    // A short dialog is raised to a height of 175 and centred in the editor. For 240 high, y is 50
    // + (728 - 240) / 2 = 294. A dialog larger than the editor takes the editor's bounds.
    EXPECT_EQ (ScreenPopupPresenter::placeDialog ({ 0, 0, 350, 150 }, editor), R (536, 327, 350, 175));
    EXPECT_EQ (ScreenPopupPresenter::placeDialog ({ 0, 0, 350, 240 }, editor), R (536, 294, 350, 240));
    EXPECT_EQ (ScreenPopupPresenter::placeDialog ({ 0, 0, 1500, 900 }, editor), editor);
}
