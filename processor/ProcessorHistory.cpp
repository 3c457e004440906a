// Transactions and the undo history: every user gesture is one step holding the whole state before
// and after it.
#include "CompactTree.h"
#include "CorvaneAudioProcessor.h"

namespace
{
const juce::Identifier parameterValue{ "value" };

/** The power switch's entry in a state tree; invalid when the tree has none. */
juce::ValueTree powerEntry (const juce::ValueTree& state)
{
    static const juce::Identifier parameterId{ "id" };
    return state.getChildWithProperty (parameterId, corvane::ParamIds::power);
}

juce::var powerOf (const juce::ValueTree& state)
{
    return powerEntry (state).getProperty (parameterValue);
}

/** The power switch is a bypass, not an edit: a snapshot is compared and applied with the switch
    set as it stands, so undo and redo leave it where the user put it last.
*/
void setPower (juce::ValueTree& state, const juce::var& value)
{
    if (auto entry = powerEntry (state); entry.isValid())
        entry.setProperty (parameterValue, value, nullptr);
}

/** Whether two states differ in the preset's modified flag alone, which switching the power sets. */
bool differOnlyInModifiedFlag (const juce::ValueTree& a, const juce::ValueTree& b)
{
    static const juce::Identifier modified{ "uiCurrentPresetModified" };
    auto copy = a.createCopy();
    copy.setProperty (modified, b.getProperty (modified), nullptr);
    return copy.isEquivalentTo (b);
}
} // namespace

/** One undo step: the state before and after a transaction, packed. */
class FullStateUndoAction : public juce::UndoableAction
{
public:
    FullStateUndoAction (CorvaneAudioProcessor& owner, const juce::ValueTree& beforeState,
                         const juce::ValueTree& afterState)
        : processor (&owner)
        , before (owner.snapshotPacker.pack (beforeState))
        , after (owner.snapshotPacker.pack (afterState))
        , liveAfterState (afterState)
    {
    }

    bool perform() override
    {
        if (skipFirstPerform)
        {
            skipFirstPerform = false;
            const auto justCommitted = std::exchange (liveAfterState, {});

            // The call UndoManager::perform makes at commit time, when the after state is already live.
            if (after.isValid() && processor->captureState().isEquivalentTo (justCommitted))
                return true;
        }

        if (! after.isValid())
            return false;

        apply (after);
        return true;
    }

    bool undo() override
    {
        if (! before.isValid())
            return false;

        apply (before);
        return true;
    }

    int getSizeInUnits() override { return 1; }

    /** What this step keeps in memory for as long as it stays in the history. */
    size_t getStoredSize() const noexcept { return sizeof (*this) + before.getPackedSize() + after.getPackedSize(); }

private:
    /** Neither the window size nor the power switch is an edit: the open editor keeps its size, so
        the saved one stays too, and the plug-in stays switched as it is.
    */
    void apply (const CompactTree& state) { processor->applyKeepingPowerAndWindow (state.toValueTree()); }

    CorvaneAudioProcessor* processor;
    CompactTree before, after;
    juce::ValueTree liveAfterState; // held only until the first perform
    bool skipFirstPerform = true;
};

//==============================================================================
void CorvaneAudioProcessor::applyKeepingPowerAndWindow (juce::ValueTree tree, bool glide)
{
    const bool sizeSet = isSavedWindowSizeSet();
    const float width = getSavedWindowWidth();
    const float height = getSavedWindowHeight();

    // Set in the tree rather than afterwards, so the host never sees the switch flip and back.
    setPower (tree, isPowerOn() ? 1.0f : 0.0f);

    const bool wasSuppressed = suppressModified.exchange (true);

    if (glide)
        applyStateGliding (tree, true);
    else
        applyState (tree, true);

    suppressModified.store (wasSuppressed);

    savedWindowWidth.store (width);
    savedWindowHeight.store (height);
    savedWindowSizeSet.store (sizeSet);
}

//==============================================================================
void CorvaneAudioProcessor::beginTransaction (const juce::String& name)
{
    if (undoRedoBusy.load() || transactionOpen)
        return;

    recordingSuspended = false;

    undoManager.beginNewTransaction (name);
    pendingBeforeState = captureState();
    transactionOpen = true;
}

void CorvaneAudioProcessor::commitTransaction()
{
    // The end of a gesture whose transaction an undo or redo cancelled: nothing to record.
    recordingSuspended = false;

    if (! transactionOpen)
        return;

    auto before = std::exchange (pendingBeforeState, {});
    transactionOpen = false;

    if (! before.isValid())
        return;

    const auto after = captureState();

    // A gesture that only switched the power (or during which the host did) is no step, even
    // though the switch marked the preset modified.
    const bool powerSwitched = powerOf (before) != powerOf (after);
    setPower (before, powerOf (after));

    if (before.isEquivalentTo (after) || (powerSwitched && differOnlyInModifiedFlag (before, after)))
        return;

    auto action = std::make_unique<FullStateUndoAction> (*this, before, after);
    newestHistoryStepSize = action->getStoredSize();
    undoManager.perform (action.release());
}

void CorvaneAudioProcessor::cancelTransaction()
{
    pendingBeforeState = {};
    transactionOpen = false;
}

void CorvaneAudioProcessor::revertTransaction()
{
    if (! transactionOpen)
        return;

    auto before = std::exchange (pendingBeforeState, {});
    transactionOpen = false;

    // The preset's modified flag comes back with the rest: a cancelled gesture changed nothing. The
    // values glide back, as the drag moved them, rather than resetting the engines.
    if (before.isValid())
        applyKeepingPowerAndWindow (std::move (before), true);
}

// With the power off the editor shows neither the bands nor their values, so a step taken back
// or done again then would change what nobody can see.
bool CorvaneAudioProcessor::canUndo() const
{
    return isPowerOn() && undoManager.canUndo();
}
bool CorvaneAudioProcessor::canRedo() const
{
    return isPowerOn() && undoManager.canRedo();
}

void CorvaneAudioProcessor::undo()
{
    if (! canUndo() || undoRedoBusy.exchange (true))
        return;

    // A gesture still in progress must not record its later changes as steps of their own.
    if (transactionOpen)
        recordingSuspended = true;

    cancelTransaction();
    suppressModified.store (true);
    undoManager.undo();
    suppressModified.store (false);
    undoRedoBusy.store (false);
}

void CorvaneAudioProcessor::redo()
{
    if (! canRedo() || undoRedoBusy.exchange (true))
        return;

    // A gesture still in progress must not record its later changes as steps of their own.
    if (transactionOpen)
        recordingSuspended = true;

    cancelTransaction();
    suppressModified.store (true);
    undoManager.redo();
    suppressModified.store (false);
    undoRedoBusy.store (false);
}
