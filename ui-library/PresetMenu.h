#pragma once

#include "PopupPresenter.h"
#include "PresettableProcessor.h"

#include <optional>

/** Names of user presets as the save and rename dialogs see them. */
namespace PresetNames
{
/** name is taken when a user preset has it (ignoring case), unless that preset is excluded (also
    ignoring case); an empty exclusion excludes nothing.
*/
bool isTaken (const PresettableProcessor& processor, const juce::String& name, const juce::String& excluded);

/** The trimmed base (or "MyPreset"), else base1, base2 ... base9999, else base + "_New". */
juce::String uniqueName (const PresettableProcessor* processor, const juce::String& base, const juce::String& excluded);

/** The current user preset's name, else a unique name from "MyPreset". */
juce::String proposedName (const PresettableProcessor* processor);

bool userPresetExists (const PresettableProcessor& processor, const juce::String& name);

/** Why no preset file can take this name, in words for the user; empty when it can. */
juce::String describeProblem (const juce::String& name);

/** A word for the user when the file name had to change what they typed (beyond the letter case
    of an existing preset); empty when it kept the typed name.
*/
juce::String describeStoredName (const juce::String& typed, const juce::String& stored);
} // namespace PresetNames

/** The order the previous and next arrows go through: the factory presets, then the user presets,
    round again.
*/
namespace PresetStepping
{
struct Preset
{
    juce::String name;
    bool isUser = false;

    bool operator== (const Preset& other) const { return name == other.name && isUser == other.isUser; }
};

/** The preset direction (+1 next, -1 previous) steps away from the current one; user names are
    matched the way the library finds files. From a preset not in the lists (none chosen, or one
    deleted since), next gives the first preset and previous the last. Nothing when both lists
    are empty.
*/
std::optional<Preset> step (const juce::StringArray& factoryNames, const juce::StringArray& userNames,
                            const Preset& current, int direction);
} // namespace PresetStepping

/** The dialogs of the preset menu with their exact texts. */
namespace PresetDialogs
{
DialogRequest save (const juce::String& proposedName);
DialogRequest rename (const juce::String& oldName);
DialogRequest confirmDelete (const juce::String& name);
DialogRequest confirmOverwrite (const juce::String& name);
/** Closes itself after successCloseMilliseconds unless it carries a note. */
DialogRequest success (const juce::String& message, const juce::String& note = {});
DialogRequest problem (const juce::String& title, const juce::String& message);

juce::String savedMessage (const juce::String& name);
juce::String renamedMessage (const juce::String& oldName, const juce::String& newName);
juce::String deletedMessage (const juce::String& name);

constexpr int successCloseMilliseconds = 3000;
} // namespace PresetDialogs

/** The preset menu and the save, rename and delete flows behind it.

    Every answer comes back asynchronously through the presenter; an answer that arrives after
    this object is gone, or while there is no processor, is dropped.
*/
class PresetFlows
{
public:
    enum Codes
    {
        factoryBase = 1000,
        loadBase = 2000,
        renameBase = 5000,
        deleteBase = 8000
    };

    /** presetChanged runs after every successful preset operation (the label shows the new name). */
    explicit PresetFlows (std::function<void()> presetChanged);

    /** Not owned; nothing is shown while there is none. */
    void setPresenter (PopupPresenter* newPresenter) noexcept { presenter = newPresenter; }

    void setProcessor (PresettableProcessor* newProcessor) noexcept { processor = newProcessor; }
    PresettableProcessor* getProcessor() const noexcept { return processor; }

    /** Factory header and items, then (only with user presets) a separator, the user header and
        one sub-menu per user preset with Load, Rename and Delete. The current preset is ticked.
    */
    static juce::PopupMenu buildMenu (const PresettableProcessor& processor);

    /** Loads the preset before (-1) or after (+1) the current one; true when one was loaded. */
    bool stepPreset (int direction);

    void showMenu (const juce::PopupMenu::Options& options);
    void handleMenuResult (int code);

    void openSaveDialog();
    void openSaveDialog (const juce::String& text);
    void save (const juce::String& name);
    void openRenameDialog (const juce::String& oldName);
    void openRenameDialog (const juce::String& oldName, const juce::String& text);
    void rename (const juce::String& oldName, const juce::String& newName);
    void openDeleteConfirmation (const juce::String& name);

private:
    /** Shows why the name cannot be used and then runs askAgain; true when it can be used. */
    bool checkName (const juce::String& name, std::function<void()> askAgain);
    void saveNow (const juce::String& name);
    void show (const DialogRequest& request, std::function<void (int, const juce::String&)> onResult);
    void finish (bool succeeded, const juce::String& successMessage, const juce::String& failureMessage,
                 const juce::String& note = {});

    /** Wraps a handler so that it runs only while this object and its processor exist. */
    template <typename Handler>
    auto guarded (Handler handler);

    PopupPresenter* presenter = nullptr;
    std::function<void()> presetChanged;
    PresettableProcessor* processor = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetFlows)
    JUCE_DECLARE_NON_COPYABLE (PresetFlows)
};
