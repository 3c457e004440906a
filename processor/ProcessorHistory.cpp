// Transactions and the undo history: every user gesture is one step holding the whole state before
// and after it.
#include "CompactTree.h"
#include "CorvaneAudioProcessor.h"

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
    /** The window size is not an edit: the open editor keeps its size, so the saved one stays too. */
    void apply (const CompactTree& state)
    {
        const bool sizeSet = processor->isSavedWindowSizeSet();
        const float width = processor->getSavedWindowWidth();
        const float height = processor->getSavedWindowHeight();

        const bool wasSuppressed = processor->suppressModified.exchange (true);
        processor->applyState (state.toValueTree(), true);
        processor->suppressModified.store (wasSuppressed);

        processor->savedWindowWidth.store (width);
        processor->savedWindowHeight.store (height);
        processor->savedWindowSizeSet.store (sizeSet);
    }

    CorvaneAudioProcessor* processor;
    CompactTree before, after;
    juce::ValueTree liveAfterState; // held only until the first perform
    bool skipFirstPerform = true;
};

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

    const auto before = std::exchange (pendingBeforeState, {});
    transactionOpen = false;

    if (! before.isValid())
        return;

    const auto after = captureState();

    if (before.isEquivalentTo (after))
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

bool CorvaneAudioProcessor::canUndo() const
{
    return undoManager.canUndo();
}
bool CorvaneAudioProcessor::canRedo() const
{
    return undoManager.canRedo();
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
