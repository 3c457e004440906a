// A/B compare: two complete settings, of which the live one is the parameters themselves and the
// other a snapshot kept here. Automation and the audio thread only ever see the parameters, so a
// switch reaches them as ordinary parameter changes.
#include "CorvaneAudioProcessor.h"

#include "SafeNumbers.h"

#include <cmath>

namespace
{
const juce::Identifier storedSlotType{ "OTHER_SLOT" };
const juce::Identifier liveSlotProperty{ "uiLiveSlot" };
const juce::Identifier liveSlotOnlyProperty{ "uiLiveSlotOnly" };
const juce::Identifier parameterId{ "id" };
const juce::Identifier parameterValue{ "value" };

/** What a slot keeps of a captured state: the parameters and the preset's name and flags. The
    window size belongs to the editor, not to either slot.
*/
juce::ValueTree slotOf (juce::ValueTree state)
{
    for (const auto* name : { "uiSavedWindowWidth", "uiSavedWindowHeight", "uiSavedWindowSizeSet" })
        state.removeProperty (name, nullptr);

    return state;
}
} // namespace

/** Switching between the slots: its own inverse. */
class SwapSlotsAction : public juce::UndoableAction
{
public:
    explicit SwapSlotsAction (CorvaneAudioProcessor& owner)
        : processor (owner)
    {
    }

    bool perform() override
    {
        processor.swapSlots();
        return true;
    }

    bool undo() override { return perform(); }
    int getSizeInUnits() override { return 1; }

private:
    CorvaneAudioProcessor& processor;
};

/** Copying the live slot over the stored one, which keeps what it replaced. */
class StoreSlotAction : public juce::UndoableAction
{
public:
    StoreSlotAction (CorvaneAudioProcessor& owner, juce::ValueTree replaced, juce::ValueTree copied)
        : processor (owner)
        , before (std::move (replaced))
        , after (std::move (copied))
    {
    }

    bool perform() override
    {
        processor.setStoredSlot (after);
        return true;
    }

    bool undo() override
    {
        processor.setStoredSlot (before);
        return true;
    }

    int getSizeInUnits() override { return 1; }

private:
    CorvaneAudioProcessor& processor;
    juce::ValueTree before, after;
};

//==============================================================================
juce::String CorvaneAudioProcessor::getSlotName (int slot)
{
    return slot == slotB ? "B" : "A";
}

void CorvaneAudioProcessor::selectSlot (int slot)
{
    if ((slot != slotA && slot != slotB) || slot == getLiveSlot() || undoRedoBusy.load())
        return;

    // A gesture still open ends with what it did so far: the switch is a step of its own.
    commitTransaction();

    undoManager.beginNewTransaction ("Switch to " + getSlotName (slot));
    newestHistoryStepSize = sizeof (SwapSlotsAction);
    undoManager.perform (new SwapSlotsAction (*this));
}

void CorvaneAudioProcessor::copyLiveSlotToOther()
{
    if (undoRedoBusy.load())
        return;

    commitTransaction();

    auto copied = slotOf (captureState());
    auto replaced = getStoredSlot();

    if (copied.isEquivalentTo (replaced))
        return;

    const int live = getLiveSlot();
    undoManager.beginNewTransaction ("Copy " + getSlotName (live) + " to " + getSlotName (1 - live));
    newestHistoryStepSize = sizeof (StoreSlotAction);
    undoManager.perform (new StoreSlotAction (*this, std::move (replaced), std::move (copied)));
}

juce::ValueTree CorvaneAudioProcessor::getStoredSlot() const
{
    const juce::ScopedLock lock (slotLock);
    return storedSlot.createCopy();
}

void CorvaneAudioProcessor::setStoredSlot (const juce::ValueTree& slot)
{
    const juce::ScopedLock lock (slotLock);
    storedSlot = slot.createCopy();
}

void CorvaneAudioProcessor::swapSlots()
{
    // Held throughout, so a host saving its state meanwhile sees either slot in its place.
    const juce::ScopedLock lock (slotLock);

    // As automation would change the parameters: no lock the audio thread waits on.
    auto leaving = slotOf (captureState());
    applyKeepingPowerAndWindow (storedSlot.createCopy(), true);
    storedSlot = std::move (leaving);
    liveSlot.store (1 - liveSlot.load());
}

//==============================================================================
juce::ValueTree CorvaneAudioProcessor::captureHostState() const
{
    const juce::ScopedLock lock (slotLock);
    auto state = captureState();
    state.setProperty (liveSlotProperty, liveSlot.load(), nullptr);

    juce::ValueTree stored (storedSlotType);
    stored.copyPropertiesAndChildrenFrom (storedSlot, nullptr);
    state.appendChild (stored, nullptr);
    return state;
}

void CorvaneAudioProcessor::getPresetStateInformation (juce::MemoryBlock& destination)
{
    auto state = captureState();
    state.setProperty (liveSlotOnlyProperty, true, nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destination);
}

void CorvaneAudioProcessor::applyHostState (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;

    // A preset from the host's browser: like one chosen in the menu, it loads into the live slot.
    if (SafeNumbers::toBool (tree.getProperty (liveSlotOnlyProperty), false))
    {
        applyState (tree, true);
        return;
    }

    // Applied before the slot lock is taken: applying takes the callback lock, which a host may
    // hold while it asks for the state.
    applyState (tree, true);
    auto stored = readStoredSlot (tree.getChildWithName (storedSlotType));
    const auto slot = SafeNumbers::toDouble (tree.getProperty (liveSlotProperty));

    const juce::ScopedLock lock (slotLock);
    liveSlot.store (slot.has_value() && *slot == (double) slotB ? slotB : slotA);
    storedSlot = std::move (stored);
}

juce::ValueTree CorvaneAudioProcessor::withoutSlotData (juce::ValueTree state)
{
    state.removeProperty (liveSlotProperty, nullptr);
    state.removeProperty (liveSlotOnlyProperty, nullptr);

    for (int i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).hasType (storedSlotType))
            state.removeChild (i, nullptr);

    return state;
}

juce::ValueTree CorvaneAudioProcessor::readStoredSlot (const juce::ValueTree& fromHost) const
{
    // The live slot as just restored, overwritten by what the host's copy holds that can be trusted:
    // a state saved before there were two slots (no stored one) has both slots alike.
    auto slot = slotOf (captureState());

    if (! fromHost.isValid())
        return slot;

    for (const auto& id : corvane::getAllParameterIds())
    {
        const auto source = fromHost.getChildWithProperty (parameterId, id);
        const auto number = SafeNumbers::toDouble (source.getProperty (parameterValue));
        auto* parameter = parameters.getParameter (id);

        if (parameter == nullptr || ! number.has_value() || ! std::isfinite (*number))
            continue;

        // Clamped only, so a value saved from here reads back bit for bit; the parameter snaps it
        // to its steps when the slot goes live.
        const auto& range = parameter->getNormalisableRange();
        const auto legal = juce::jlimit (range.start, range.end, (float) *number);
        slot.getChildWithProperty (parameterId, id).setProperty (parameterValue, legal, nullptr);
    }

    static const juce::Identifier presetName{ "uiCurrentPresetName" };
    static const juce::Identifier presetIsUser{ "uiCurrentPresetIsUser" };
    static const juce::Identifier presetModified{ "uiCurrentPresetModified" };

    slot.setProperty (presetName, fromHost.getProperty (presetName).toString(), nullptr);
    slot.setProperty (presetIsUser, SafeNumbers::toBool (fromHost.getProperty (presetIsUser), false), nullptr);
    slot.setProperty (presetModified, SafeNumbers::toBool (fromHost.getProperty (presetModified), false), nullptr);
    return slot;
}
