/*
 * Holds the preset menu's logic apart from any window. PresetNames checks and proposes names,
 * PresetStepping picks the next or previous preset, PresetDialogs builds each DialogRequest, and
 * PresetFlows joins them to a PresettableProcessor and a presenter. A flow starts at showMenu,
 * stepPreset or openSaveDialog. Menu codes fall into factory, load, rename and delete ranges, and
 * dialog answers come back through callbacks wrapped by guarded, which does nothing once the
 * PresetFlows is gone or has no processor. A successful change calls presetChanged and then shows
 * a success dialog; a failure shows a problem dialog.
 */
#include "PresetMenu.h"

#include "PresetLibrary.h"
#include "PresetReplace.h"

namespace
{
const juce::String quote ("\"");

// Names compare the way the library finds files: "Lead", "lead" and "Lead!" are one preset.
bool sameFile (const juce::String& a, const juce::String& b)
{
    return PresetLibrary::namesReferToSameFile (a, b);
}

/** The listed name of the preset a name leads to; the name itself when none is listed. */
juce::String storedName (const PresettableProcessor& processor, const juce::String& name)
{
    // The first listed name that matches the file wins, so dialogs show the spelling on disk
    // rather than the one typed.
    for (const auto& listed : processor.getUserPresetNames())
        if (sameFile (listed, name))
            return listed;

    return name;
}
} // namespace

//==============================================================================
bool PresetNames::isTaken (const PresettableProcessor& processor, const juce::String& name,
                           const juce::String& excluded)
{
    // With excluded set, a listed name that also matches excluded's file is not counted. This way,
    // renaming a preset to another spelling of itself is not a clash.
    for (const auto& listed : processor.getUserPresetNames())
        if (sameFile (listed, name) && (excluded.isEmpty() || ! sameFile (listed, excluded)))
            return true;

    return false;
}

juce::String PresetNames::uniqueName (const PresettableProcessor* processor, const juce::String& base,
                                      const juce::String& excluded)
{
    // Without a processor the base comes back as given, not even trimmed.
    if (processor == nullptr)
        return base;

    auto trimmed = base.trim();

    if (trimmed.isEmpty())
        trimmed = "MyPreset";

    if (! isTaken (*processor, trimmed, excluded))
        return trimmed;

    // Numbers are appended directly: if "MyPreset" is taken, the next tries are "MyPreset1", then
    // "MyPreset2", and so on up to 9999. After that the result is the base plus "_New".
    for (int number = 1; number <= 9999; ++number)
        if (const auto candidate = trimmed + juce::String (number); ! isTaken (*processor, candidate, excluded))
            return candidate;

    return trimmed + "_New";
}

juce::String PresetNames::proposedName (const PresettableProcessor* processor)
{
    if (processor == nullptr)
        return "MyPreset";

    // A named user preset is proposed as it is, so Save overwrites it after confirmation. A
    // factory preset or a blank name gets a free "MyPreset" name instead.
    if (const auto current = processor->getCurrentPresetName().trim();
        processor->isCurrentPresetUser() && current.isNotEmpty())
        return current;

    return uniqueName (processor, "MyPreset", {});
}

bool PresetNames::userPresetExists (const PresettableProcessor& processor, const juce::String& name)
{
    return isTaken (processor, name.trim(), {});
}

juce::String PresetNames::describeProblem (const juce::String& name)
{
    const auto trimmed = name.trim();

    if (trimmed.isEmpty())
        return "Please enter a name for the preset.";

    // A name made only of refused characters, such as "..." or "<>", leaves an empty stem.
    if (PresetLibrary::makeFileNameStem (trimmed).isEmpty())
        return "A file name cannot hold this name: it has nothing but dots, blanks, control characters or "
               "these: < > : \" / \\ | ? *";

    // The message quotes the sanitised form, so "  con " is shown as "con".
    if (PresetLibrary::isReservedDeviceName (trimmed))
        return quote + PresetLibrary::sanitisePresetName (trimmed) + quote
               + " is reserved for a device on Windows, so no preset file can have it. Please choose another name.";

    return {};
}

juce::String PresetNames::describeStoredName (const juce::String& typed, const juce::String& stored)
{
    const auto trimmed = typed.trim();

    // This is empty when the typed name is already a valid stem. "Lead?" stored as "Lead" gets the
    // note.
    if (PresetLibrary::makeFileNameStem (trimmed) == trimmed)
        return {};

    return "File names cannot hold " + quote + trimmed + quote + " as typed, so the preset is stored as " + quote
           + stored + quote + ".";
}

//==============================================================================
std::optional<PresetStepping::Preset> PresetStepping::step (const juce::StringArray& factoryNames,
                                                            const juce::StringArray& userNames, const Preset& current,
                                                            int direction)
{
    const int total = factoryNames.size() + userNames.size();

    if (total == 0 || direction == 0)
        return std::nullopt;

    const auto at = [&] (int index)
    {
        // Indexes run through the factory names first, then the user names.
        return index < factoryNames.size() ? Preset{ factoryNames[index], false }
                                           : Preset{ userNames[index - factoryNames.size()], true };
    };

    int currentIndex = -1;

    // A factory preset matches by exact name, a user preset by its file, so "lead" finds "Lead".
    if (! current.isUser)
        currentIndex = factoryNames.indexOf (current.name);
    else
        for (int i = 0; i < userNames.size() && currentIndex < 0; ++i)
            if (sameFile (userNames[i], current.name))
                currentIndex = factoryNames.size() + i;

    // A current preset in neither list starts at the first preset when going forward, or the last
    // when going back.
    if (currentIndex < 0)
        return at (direction > 0 ? 0 : total - 1);

    // Any positive or negative direction moves one step. The double modulo wraps negatives: index
    // 0 going back with total 5 gives ((0 - 1) % 5 + 5) % 5 = 4.
    return at (((currentIndex + (direction > 0 ? 1 : -1)) % total + total) % total);
}

//==============================================================================
DialogRequest PresetDialogs::save (const juce::String& proposedName)
{
    // Fields in order: title, message, warning icon, text field, initial text, buttons.
    // autoCloseMilliseconds stays 0.
    return { "Save Preset", "Enter a name:", false, true, proposedName, { "Save", "Cancel" } };
}

DialogRequest PresetDialogs::rename (const juce::String& oldName)
{
    return { "Rename Preset", "Enter a new name:", false, true, oldName, { "Rename", "Cancel" } };
}

DialogRequest PresetDialogs::confirmDelete (const juce::String& name)
{
    return { "Delete Preset?",      "Are you sure you want to delete " + quote + name + quote + "?", true, false, {},
             { "Delete", "Cancel" } };
}

DialogRequest PresetDialogs::confirmOverwrite (const juce::String& name)
{
    return { "Overwrite Preset?",
             "A preset named " + quote + name + quote + " already exists.\nDo you want to overwrite it?",
             true,
             false,
             {},
             { "Overwrite", "Cancel" } };
}

DialogRequest PresetDialogs::success (const juce::String& message, const juce::String& note)
{
    // A note on how the name was stored stays until the user has read it.
    if (note.isNotEmpty())
        return { "Success", message + "\n" + note, false, false, {}, { "OK" } };

    // Without a note, the dialog closes itself after successCloseMilliseconds.
    return { "Success", message, false, false, {}, { "OK" }, successCloseMilliseconds };
}

DialogRequest PresetDialogs::problem (const juce::String& title, const juce::String& message)
{
    return { title, message, true, false, {}, { "OK" } };
}

juce::String PresetDialogs::savedMessage (const juce::String& name)
{
    return "Preset " + quote + name + quote + " has been saved.";
}

juce::String PresetDialogs::renamedMessage (const juce::String& oldName, const juce::String& newName)
{
    return "Preset " + quote + oldName + quote + " was renamed to " + quote + newName + quote + ".";
}

juce::String PresetDialogs::deletedMessage (const juce::String& name)
{
    return "Preset " + quote + name + quote + " has been deleted.";
}

//==============================================================================
PresetFlows::PresetFlows (std::function<void()> changed)
    : presetChanged (std::move (changed))
{
}

void PresetFlows::show (const DialogRequest& request, std::function<void (int, const juce::String&)> onResult)
{
    if (presenter != nullptr)
        presenter->showDialog (request, std::move (onResult));
}

template <typename Handler>
auto PresetFlows::guarded (Handler handler)
{
    // The weak reference lets a callback outlive its PresetFlows. When the answer arrives after
    // destruction, or after the processor was cleared, the handler is skipped. Otherwise the
    // handler gets the processor followed by the presenter's arguments.
    return [self = juce::WeakReference<PresetFlows> (this), handler = std::move (handler)] (const auto&... args)
    {
        if (self != nullptr && self->processor != nullptr)
            handler (*self->processor, args...);
    };
}

juce::PopupMenu PresetFlows::buildMenu (const PresettableProcessor& processor)
{
    const auto currentName = processor.getCurrentPresetName();
    const bool currentIsUser = processor.isCurrentPresetUser();

    juce::PopupMenu menu;
    menu.addSectionHeader ("Factory Presets");

    const auto factoryNames = processor.getFactoryPresetNames();

    for (int i = 0; i < factoryNames.size(); ++i)
        menu.addItem (factoryBase + i, factoryNames[i], true, ! currentIsUser && currentName == factoryNames[i]);

    const auto userNames = processor.getUserPresetNames();

    // With no user presets, the menu ends after the factory section, with no separator or header.
    if (userNames.isEmpty())
        return menu;

    menu.addSeparator();
    menu.addSectionHeader ("User Presets");

    // The code ranges hold 3000 user presets; more would collide with the next range.
    for (int i = 0; i < juce::jmin (userNames.size(), renameBase - loadBase); ++i)
    {
        // Each user preset gets a sub-menu whose three items share its index i. User preset 2 has
        // the codes loadBase + 2, renameBase + 2 and deleteBase + 2.
        juce::PopupMenu actions;
        actions.addItem (loadBase + i, "Load");
        actions.addItem (renameBase + i, "Rename");
        actions.addItem (deleteBase + i, "Delete");
        // The sub-menu's own row is ticked when the current user preset refers to the same file.
        menu.addSubMenu (userNames[i], actions, true, nullptr, currentIsUser && sameFile (currentName, userNames[i]));
    }

    return menu;
}

void PresetFlows::showMenu (const juce::PopupMenu::Options& options)
{
    if (processor == nullptr || presenter == nullptr)
        return;

    // The result goes through guarded, so choosing an item after this object is gone does nothing.
    presenter->showMenu (buildMenu (*processor), options,
                         guarded ([this] (PresettableProcessor&, int code) { handleMenuResult (code); }));
}

bool PresetFlows::stepPreset (int direction)
{
    if (processor == nullptr)
        return false;

    auto& p = *processor;
    const auto next = PresetStepping::step (p.getFactoryPresetNames(), p.getUserPresetNames(),
                                            { p.getCurrentPresetName(), p.isCurrentPresetUser() }, direction);

    if (! next.has_value())
        return false;

    if (next->isUser)
    {
        // A user preset that fails to load leaves presetChanged uncalled and returns false.
        if (! p.loadUserPreset (next->name))
            return false;
    }
    else
    {
        p.loadFactoryPreset (next->name);
    }

    presetChanged();
    return true;
}

void PresetFlows::handleMenuResult (int code)
{
    if (processor == nullptr || code == 0)
        return;

    auto& p = *processor;

    // The names are read again when the choice arrives. isPositiveAndBelow drops codes whose index
    // is past the end of the current list.
    if (code >= factoryBase && code < loadBase)
    {
        const auto names = p.getFactoryPresetNames();

        if (juce::isPositiveAndBelow (code - factoryBase, names.size()))
        {
            p.loadFactoryPreset (names[code - factoryBase]);
            presetChanged();
        }

        return;
    }

    const auto names = p.getUserPresetNames();

    if (code >= loadBase && code < renameBase)
    {
        if (juce::isPositiveAndBelow (code - loadBase, names.size()) && p.loadUserPreset (names[code - loadBase]))
            presetChanged();
    }
    else if (code >= renameBase && code < deleteBase)
    {
        if (juce::isPositiveAndBelow (code - renameBase, names.size()))
            openRenameDialog (names[code - renameBase]);
    }
    else if (code >= deleteBase)
    {
        if (juce::isPositiveAndBelow (code - deleteBase, names.size()))
            openDeleteConfirmation (names[code - deleteBase]);
    }
}

void PresetFlows::finish (bool succeeded, const juce::String& successMessage, const juce::String& failureMessage,
                          const juce::String& note)
{
    if (succeeded)
    {
        presetChanged();
        // presetChanged runs before the success dialog opens. The dialog's answer is ignored.
        show (PresetDialogs::success (successMessage, note), [] (int, const juce::String&) {});
    }
    else
    {
        show (PresetDialogs::problem ("Preset Not Changed", failureMessage), [] (int, const juce::String&) {});
    }
}

bool PresetFlows::checkName (const juce::String& name, std::function<void()> askAgain)
{
    // Returns true when the name is usable. Otherwise it shows the problem and returns false, so
    // the caller stops; dismissing the problem dialog then runs askAgain.
    const auto problem = PresetNames::describeProblem (name);

    if (problem.isEmpty())
        return true;

    // The user comes back to the dialog with what they typed, to correct it rather than retype it.
    show (
        PresetDialogs::problem ("Invalid Preset Name", problem),
        guarded ([askAgain = std::move (askAgain)] (PresettableProcessor&, int, const juce::String&) { askAgain(); }));
    return false;
}

void PresetFlows::openSaveDialog()
{
    if (processor != nullptr)
        openSaveDialog (PresetNames::proposedName (processor));
}

void PresetFlows::openSaveDialog (const juce::String& text)
{
    if (processor == nullptr)
        return;

    show (PresetDialogs::save (text), guarded (
                                          [this] (PresettableProcessor&, int result, const juce::String& typed)
                                          {
                                              if (result == 1)
                                                  save (typed);
                                          }));
}

void PresetFlows::save (const juce::String& name)
{
    // On an invalid name, the problem dialog's callback reopens the save dialog with the text
    // exactly as typed, untrimmed.
    if (processor == nullptr || ! checkName (name, [this, name] { openSaveDialog (name); }))
        return;

    const auto n = name.trim();

    // A new name is saved at once. A name whose file already exists, in any case, first asks
    // before overwriting, naming the preset as it is listed.
    if (! PresetNames::userPresetExists (*processor, n))
    {
        saveNow (n);
        return;
    }

    show (PresetDialogs::confirmOverwrite (storedName (*processor, n)),
          guarded (
              [this, n] (PresettableProcessor&, int result, const juce::String&)
              {
                  if (result == 1)
                      saveNow (n);
              }));
}

void PresetFlows::saveNow (const juce::String& name)
{
    // stored is the listed spelling after the save. The note appears when it differs from what was
    // typed, for example "Lead?" saved as "Lead".
    const bool saved = processor->saveUserPreset (name);
    const auto stored = saved ? storedName (*processor, name) : name;
    finish (saved, PresetDialogs::savedMessage (stored),
            "The preset " + quote + name + quote
                + " could not be saved. Check that the presets folder can be written to.",
            PresetNames::describeStoredName (name, stored));
}

void PresetFlows::openRenameDialog (const juce::String& oldName)
{
    openRenameDialog (oldName, oldName);
}

void PresetFlows::openRenameDialog (const juce::String& oldName, const juce::String& text)
{
    if (processor == nullptr)
        return;

    show (PresetDialogs::rename (text),
          guarded (
              [this, oldName] (PresettableProcessor&, int result, const juce::String& typed)
              {
                  if (result == 1)
                      rename (oldName, typed);
              }));
}

void PresetFlows::rename (const juce::String& oldName, const juce::String& newName)
{
    const auto o = oldName.trim();
    const auto n = newName.trim();

    // Renaming to the same file, such as "Lead" to "lead", ends silently with no dialog. An empty
    // new name still reaches checkName, which reports it.
    if (processor == nullptr || o.isEmpty() || (n.isNotEmpty() && sameFile (o, n))
        || ! checkName (n, [this, oldName, newName] { openRenameDialog (oldName, newName); }))
        return;

    const auto failure = "The preset " + quote + o + quote + " could not be renamed to " + quote + n + quote + ".";

    // A free name is a plain rename through the processor.
    if (! PresetNames::userPresetExists (*processor, n))
    {
        const bool renamed = processor->renameUserPreset (o, n);
        const auto stored = renamed ? storedName (*processor, n) : n;
        finish (renamed, PresetDialogs::renamedMessage (o, stored), failure,
                PresetNames::describeStoredName (n, stored));
        return;
    }

    // An existing target is replaced only after confirmation, through replacePresetByRename, under
    // the target's listed spelling.
    const auto target = storedName (*processor, n);

    show (PresetDialogs::confirmOverwrite (target),
          guarded (
              [this, o, target, failure] (PresettableProcessor& p, int result, const juce::String&)
              {
                  if (result == 1)
                      finish (replacePresetByRename (p, o, target), PresetDialogs::renamedMessage (o, target), failure);
              }));
}

void PresetFlows::openDeleteConfirmation (const juce::String& name)
{
    if (processor == nullptr)
        return;

    show (PresetDialogs::confirmDelete (name),
          guarded (
              [this, name] (PresettableProcessor& p, int result, const juce::String&)
              {
                  // Only the "Delete" button, result 1, deletes; "Cancel" and Escape give 0 and
                  // change nothing.
                  if (result == 1)
                      finish (p.deleteUserPreset (name), PresetDialogs::deletedMessage (name),
                              "The preset " + quote + name + quote + " could not be deleted.");
              }));
}
