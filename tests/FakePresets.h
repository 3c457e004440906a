/*
 * PresettableProcessor kept in memory, and a popup presenter that holds menus and dialogs until a
 * test answers them. FakePresets stores user presets in a map keyed by stored name, finds them
 * with PresetLibrary::namesReferToSameFile so differing spellings reach one entry, and builds new
 * keys with sanitisePresetName. Each action override appends a line to calls, so a test can check
 * the order of what the menu bar asked for. AnsweringPresenter queues each shown menu and dialog
 * with its callback and replays answers oldest first.
 */
#pragma once

#include "PopupPresenter.h"
#include "PresetLibrary.h"
#include "PresettableProcessor.h"

#include <deque>
#include <map>

/** Presets in memory, matched by name the way the library matches files, with a record of the
    calls the menu bar made.
*/
class FakePresets : public PresettableProcessor
{
public:
    // Returned unchanged by getFactoryPresetNames, in this order.
    juce::StringArray factory{ "Vocal", "Drums", "Mastering" };
    std::map<juce::String, juce::String> user; // stored name -> contents
    juce::String currentName{ "Presets" };
    bool currentIsUser = false;
    bool modified = false;
    // Written into the user map by saveUserPreset and replaced by loadUserPreset, so a test can
    // see which contents were saved or loaded last.
    juce::String liveContents{ "live" };
    // Plain counters: undo and redo move one step between them without bounds checks, and canUndo
    // and canRedo only test for a positive count.
    int undoSteps = 0, redoSteps = 0;
    int liveSlot = 0;
    juce::StringArray calls;

    // Writes straight into the map without logging, sanitising or matching, so two spellings of
    // one file can end up as separate entries.
    void addUser (const juce::String& name, const juce::String& contents = {}) { user[name] = contents; }

    juce::StringArray getFactoryPresetNames() const override { return factory; }

    // Sorted ignoring case, unlike the map's own case-sensitive key order.
    juce::StringArray getUserPresetNames() const override
    {
        juce::StringArray names;

        for (const auto& entry : user)
            names.add (entry.first);

        names.sort (true);
        return names;
    }

    void loadFactoryPreset (const juce::String& name) override
    {
        calls.add ("loadFactory " + name);
        setCurrent (name, false);
    }

    // Saving under a name that matches an existing entry keeps that entry's stored spelling;
    // otherwise the sanitised name becomes the key. It always succeeds and clears modified.
    bool saveUserPreset (const juce::String& name) override
    {
        calls.add ("save " + name);
        const auto stored = find (name).isNotEmpty() ? find (name) : PresetLibrary::sanitisePresetName (name);
        user[stored] = liveContents;
        setCurrent (stored, true);
        return true;
    }

    // With no matching entry it returns false and leaves the current preset, contents and modified
    // flag untouched.
    bool loadUserPreset (const juce::String& name) override
    {
        calls.add ("load " + name);
        const auto stored = find (name);

        if (stored.isEmpty())
            return false;

        liveContents = user[stored];
        setCurrent (stored, true);
        return true;
    }

    // Deleting the current user preset drops back to "Presets" as a non-user preset, the value
    // currentName starts with.
    bool deleteUserPreset (const juce::String& name) override
    {
        calls.add ("delete " + name);
        const auto stored = find (name);

        if (stored.isEmpty())
            return false;

        user.erase (stored);

        if (currentIsUser && PresetLibrary::namesReferToSameFile (currentName, stored))
            setCurrent ("Presets", false);

        return true;
    }

    // Fails when the old name matches nothing, the new name already matches an entry, or the new
    // name is blank after trimming; a rename to another spelling of the same file therefore fails,
    // since find(newName) finds the old entry.
    bool renameUserPreset (const juce::String& oldName, const juce::String& newName) override
    {
        calls.add ("rename " + oldName + " -> " + newName);
        const auto stored = find (oldName);

        if (stored.isEmpty() || find (newName).isNotEmpty() || newName.trim().isEmpty())
            return false;

        const auto contents = user[stored];
        user.erase (stored);
        const auto target = PresetLibrary::sanitisePresetName (newName);
        user[target] = contents;

        if (currentIsUser && PresetLibrary::namesReferToSameFile (currentName, stored))
            currentName = target;

        return true;
    }

    juce::String getCurrentPresetName() const override { return currentName; }
    // A trailing " *" marks modified presets.
    juce::String getCurrentPresetDisplayName() const override { return modified ? currentName + " *" : currentName; }
    bool isCurrentPresetUser() const override { return currentIsUser; }
    bool canUndo() const override { return undoSteps > 0; }
    bool canRedo() const override { return redoSteps > 0; }

    void undo() override
    {
        calls.add ("undo");
        --undoSteps;
        ++redoSteps;
    }

    void redo() override
    {
        calls.add ("redo");
        --redoSteps;
        ++undoSteps;
    }

    int getLiveSlot() const override { return liveSlot; }

    void selectSlot (int slot) override
    {
        // Slot 1 is logged as B and any other slot as A.
        calls.add (juce::String ("select ") + (slot == 1 ? "B" : "A"));
        liveSlot = slot;
    }

    void copyLiveSlotToOther() override { calls.add ("copy"); }

private:
    // Returns the stored key of the first matching entry in map order, or an empty string, which
    // the callers treat as not found.
    juce::String find (const juce::String& name) const
    {
        for (const auto& entry : user)
            if (PresetLibrary::namesReferToSameFile (entry.first, name))
                return entry.first;

        return {};
    }

    // Each load and save passes through here, so each one clears modified.
    void setCurrent (const juce::String& name, bool isUser)
    {
        currentName = name;
        currentIsUser = isUser;
        modified = false;
    }
};

/** Keeps what the menu bar shows and lets a test answer it as the user would. */
class AnsweringPresenter : public PopupPresenter
{
public:
    struct ShownMenu
    {
        juce::PopupMenu menu;
        juce::PopupMenu::Options options;
        std::function<void (int)> onResult;
    };

    struct ShownDialog
    {
        DialogRequest request;
        std::function<void (int, const juce::String&)> onResult;
    };

    std::deque<ShownMenu> menus;
    std::deque<ShownDialog> dialogs;

    void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                   std::function<void (int)> onResult) override
    {
        menus.push_back ({ menu, options, std::move (onResult) });
    }

    void showDialog (const DialogRequest& request, std::function<void (int, const juce::String&)> onResult) override
    {
        dialogs.push_back ({ request, std::move (onResult) });
    }

    /** Answers the oldest open dialog; returns its request. */
    DialogRequest answerDialog (int result, const juce::String& text = {})
    {
        // The dialog queue must not be empty. The entry is moved out and popped before its
        // callback runs, so a callback that opens another dialog appends behind it instead of
        // being consumed.
        auto shown = std::move (dialogs.front());
        dialogs.pop_front();
        shown.onResult (result, text);
        return shown.request;
    }

    void chooseMenuItem (int code)
    {
        // Same order as answerDialog: the menu queue must not be empty, and the entry leaves the
        // queue before its callback runs.
        auto shown = std::move (menus.front());
        menus.pop_front();
        shown.onResult (code);
    }
};
