#pragma once

#include <juce_core/juce_core.h>

/** What the menu bar and the preset dialogs need of a processor: factory and user presets, the
    current preset's name, undo/redo and the A/B compare slots. They hold a pointer to this
    interface only.
*/
class PresettableProcessor
{
public:
    virtual ~PresettableProcessor() = default;

    virtual juce::StringArray getFactoryPresetNames() const = 0;
    virtual juce::StringArray getUserPresetNames() const = 0;
    virtual void loadFactoryPreset (const juce::String& name) = 0;
    virtual bool saveUserPreset (const juce::String& name) = 0;
    virtual bool loadUserPreset (const juce::String& name) = 0;
    virtual bool deleteUserPreset (const juce::String& name) = 0;
    virtual bool renameUserPreset (const juce::String& oldName, const juce::String& newName) = 0;
    virtual juce::String getCurrentPresetName() const = 0;
    virtual juce::String getCurrentPresetDisplayName() const = 0;
    virtual bool isCurrentPresetUser() const = 0;
    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;

    /** A/B compare: two complete settings, of which one is live (0 = A, 1 = B). Switching and
        copying the live slot over the other are one undo step each.
    */
    virtual int getLiveSlot() const = 0;
    virtual void selectSlot (int slot) = 0;
    virtual void copyLiveSlotToOther() = 0;
};
