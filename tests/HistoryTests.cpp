/*
 * Tests the undo history of CorvaneAudioProcessor. A transaction opened by beginTransaction
 * gathers every change until commitTransaction or revertTransaction into one named step. A commit
 * that ends where the transaction began leaves no step, nested begins are ignored, and undo during
 * an open transaction closes it. The power switch and the saved window size are kept out of what
 * undo, redo and revert bring back. Band edits outside a transaction become their own steps, and
 * the history has a size cap per step and a count cap on steps. Each case starts from the
 * fixture's state with no band active.
 */
#include "CorvaneAudioProcessor.h"
#include "ProcessorValues.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace ProcessorValues;

namespace
{
// Counts undo steps through the undo descriptions, which list one entry per step, newest first.
int undoSteps (CorvaneAudioProcessor& processor)
{
    return processor.getUndoManager().getUndoDescriptions().size();
}

// Only active and frequency are set; every other field keeps the default of BandSettings.
BandSettings bandAt (float frequency)
{
    BandSettings s;
    s.active = true;
    s.frequency = frequency;
    return s;
}

struct History : public ::testing::Test
{
    // A fresh instance has band 1 active; these cases start from no band at all.
    History()
    {
        // The tests rely on this setup leaving no undo step; DeletingAnInactiveBandRecordsNothing
        // expects canUndo to be false straight after it.
        processor.deactivateAllBands();
        processor.setCurrentPreset ({}, false, false);
    }

    CorvaneAudioProcessor processor;
};
} // namespace

TEST_F (History, ATransactionThatChangesNothingLeavesNoStep)
{
    // A transaction with no change at all leaves nothing.
    processor.beginTransaction ("Move Compressor Band");
    processor.commitTransaction();

    processor.beginTransaction ("Move Compressor Band");
    // mix goes 100 → 50 → 100, so at commit it matches its value at begin, and the step is
    // dropped.
    setParameter (processor, "mix", 50.0f);
    setParameter (processor, "mix", 100.0f);
    processor.setCurrentPreset ("Presets", false, false);
    processor.commitTransaction();

    EXPECT_FALSE (processor.canUndo());
}

TEST_F (History, AChangeOfPresetNameAloneIsAStep)
{
    processor.beginTransaction ("Rename");
    processor.setCurrentPreset ("Other", false, false);
    processor.commitTransaction();

    EXPECT_TRUE (processor.canUndo());
}

TEST_F (History, ADragIsOneStepAndUndoReturnsToWhereItStarted)
{
    processor.addBand (bandAt (500.0f));
    processor.beginTransaction ("Move Compressor Band");

    // Twenty-four edits, from 600 to 2900 in steps of 100, all inside one transaction, so they
    // land in a single step above the "Add Band" step that addBand recorded.
    for (float f = 600.0f; f < 3000.0f; f += 100.0f)
        processor.editBand (0, bandAt (f));

    processor.commitTransaction();

    EXPECT_EQ (processor.getUndoManager().getUndoDescriptions(),
               juce::StringArray ({ "Move Compressor Band", "Add Band" }));
    processor.undo();
    EXPECT_NEAR (processor.readBandSettings (0).frequency, 500.0f, 0.1f);
}

TEST_F (History, TransactionsDoNotNest)
{
    processor.beginTransaction ("Outer");
    setParameter (processor, "mix", 40.0f);
    // A second begin while one is open is ignored; the "Inner" name never appears and every later
    // change belongs to "Outer".
    processor.beginTransaction ("Inner");
    processor.addBand (bandAt (300.0f));
    processor.deleteBand (0);
    processor.editBand (1, bandAt (900.0f));
    EXPECT_TRUE (processor.isTransactionOpen());
    processor.commitTransaction();

    EXPECT_EQ (processor.getUndoManager().getUndoDescriptions(), juce::StringArray ({ "Outer" }));

    // One undo takes back the mix change and every band change together, back to the state at the
    // outer begin.
    processor.undo();
    EXPECT_EQ (valueOf (processor, "mix"), 100.0f);
    EXPECT_EQ (processor.getActiveBandCount(), 0);
}

TEST_F (History, UndoDuringAnOpenTransactionCancelsIt)
{
    processor.addBand (bandAt (500.0f));
    processor.beginTransaction ("Move Compressor Band");
    processor.editBand (0, bandAt (800.0f));

    // The open transaction is closed without a step, and the undo takes back the previous step,
    // which is the add.
    processor.undo(); // takes back the add, not the drag

    EXPECT_FALSE (processor.isTransactionOpen());
    EXPECT_FALSE (processor.isBandActive (0));

    // The rest of the drag is applied but recorded nowhere, and the redo history survives it.
    processor.editBand (0, bandAt (1200.0f));
    processor.editBand (0, bandAt (1300.0f));
    EXPECT_NEAR (processor.readBandSettings (0).frequency, 1300.0f, 0.1f);
    // A commit after the cancel has nothing open to close, so it records nothing.
    processor.commitTransaction(); // mouse-up

    EXPECT_EQ (undoSteps (processor), 0);
    EXPECT_TRUE (processor.canRedo());

    // After the gesture has ended, edits are steps again.
    processor.editBand (0, bandAt (1500.0f));
    // editBand outside a transaction records its own step named "Edit Band".
    EXPECT_EQ (processor.getUndoManager().getUndoDescriptions(), juce::StringArray ({ "Edit Band" }));
}

// A cancelled gesture: everything it changed goes back, the modified flag with it, and no step is
// left; the power switch and the window size stay as they are now, as with undo.
TEST_F (History, RevertingATransactionPutsBackItsStartAndLeavesNoStep)
{
    // Slot 2 is used directly rather than through addBand.
    processor.setBandSettings (2, bandAt (500.0f), false);
    processor.setSavedWindowSize (1100.0f, 650.0f);
    processor.setCurrentPreset ("Clean", false, false);

    processor.beginTransaction ("Move Compressor Band");
    processor.editBand (2, bandAt (4000.0f));
    setParameter (processor, "mix", 30.0f);
    setParameter (processor, "power", 0.0f);
    processor.setSavedWindowSize (900.0f, 540.0f);
    // Guards the later isPresetModified check: the flag must really have been set inside the
    // transaction for its reset to mean anything.
    ASSERT_TRUE (processor.isPresetModified());
    processor.revertTransaction();

    EXPECT_FALSE (processor.isTransactionOpen());
    EXPECT_FLOAT_EQ (processor.readBandSettings (2).frequency, 500.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "mix"), 100.0f);
    EXPECT_FALSE (processor.isPresetModified());
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), "Clean");
    // Power stays off and the window size stays at 900: revert, like undo, leaves both as they are
    // now.
    EXPECT_FALSE (processor.isPowerOn());
    EXPECT_FLOAT_EQ (processor.getSavedWindowWidth(), 900.0f);
    EXPECT_EQ (undoSteps (processor), 0);

    // Without an open transaction there is nothing to put back.
    processor.editBand (2, bandAt (3000.0f));
    processor.revertTransaction();
    EXPECT_FLOAT_EQ (processor.readBandSettings (2).frequency, 3000.0f);
}

TEST_F (History, UndoAndRedoLeaveTheSavedWindowSizeAsItIs)
{
    processor.setSavedWindowSize (1223.0f, 728.0f);
    processor.addBand (bandAt (500.0f));
    processor.setSavedWindowSize (1500.0f, 893.0f); // the user resized the open editor

    // Undo removes the band but keeps the 1500 × 893 size set after the add.
    processor.undo();
    EXPECT_FALSE (processor.isBandActive (0));
    EXPECT_TRUE (processor.isSavedWindowSizeSet());
    EXPECT_EQ (processor.getSavedWindowWidth(), 1500.0f);
    EXPECT_EQ (processor.getSavedWindowHeight(), 893.0f);

    processor.clearSavedWindowSize();
    // Redo likewise does not bring back the cleared window size.
    processor.redo();
    EXPECT_TRUE (processor.isBandActive (0));
    EXPECT_FALSE (processor.isSavedWindowSizeSet());
    EXPECT_EQ (processor.getSavedWindowWidth(), 1500.0f);
}

TEST_F (History, UndoAndRedoLeaveThePowerAsItIs)
{
    // The power at the time of the edit and at the time of the undo: a snapshot holds the power of
    // its moment, which undo and redo must not bring back. While the power is off they are refused.
    struct Case
    {
        bool onDuringEdit, onAtUndo;
    };

    // Each pair is the power during the edit and the power at the undo, covering all four
    // combinations.
    for (const auto c : { Case{ false, true }, Case{ true, true }, Case{ true, false }, Case{ false, false } })
    {
        SCOPED_TRACE (juce::String ("power during the edit ") + (c.onDuringEdit ? "on" : "off") + ", at the undo "
                      + (c.onAtUndo ? "on" : "off"));
        processor.deactivateAllBands();
        // Each iteration resets the bands and clears the history, so each case starts with one
        // step.
        processor.getUndoManager().clearUndoHistory();

        setParameter (processor, "power", c.onDuringEdit ? 1.0f : 0.0f);
        processor.addBand (bandAt (500.0f)); // a host's automation or a preset, say
        setParameter (processor, "power", c.onAtUndo ? 1.0f : 0.0f);

        // With the power off, undo and redo are refused, so the band stays active; with it on,
        // undo removes the band and redo restores it. Either way the power keeps the value it had
        // at the undo.
        EXPECT_EQ (processor.canUndo(), c.onAtUndo);
        processor.undo();
        EXPECT_EQ (processor.isPowerOn(), c.onAtUndo);
        EXPECT_EQ (processor.isBandActive (0), ! c.onAtUndo) << "undone only with the power on";

        EXPECT_EQ (processor.canRedo(), c.onAtUndo);
        processor.redo();
        EXPECT_EQ (processor.isPowerOn(), c.onAtUndo);
        EXPECT_TRUE (processor.isBandActive (0));
    }
}

TEST_F (History, SwitchingThePowerIsNoStep)
{
    processor.beginTransaction ("Global Control");
    // Power alone leaves no step even inside a transaction.
    setParameter (processor, "power", 0.0f);
    processor.commitTransaction();
    EXPECT_TRUE (processor.getUndoManager().getUndoDescriptions().isEmpty());

    // In a gesture that also changed something else, only the other change is taken back and done
    // again: the power stays where the user has put it since.
    setParameter (processor, "power", 1.0f);
    processor.beginTransaction ("Global Control");
    setParameter (processor, "mix", 30.0f);
    setParameter (processor, "power", 0.0f);
    processor.commitTransaction();
    ASSERT_EQ (undoSteps (processor), 1);

    // The power is turned back on before the undo; undo and redo then move mix between 100 and 30
    // and leave the power on.
    setParameter (processor, "power", 1.0f);
    processor.undo();
    EXPECT_EQ (valueOf (processor, "mix"), 100.0f);
    EXPECT_TRUE (processor.isPowerOn());

    processor.redo();
    EXPECT_EQ (valueOf (processor, "mix"), 30.0f);
    EXPECT_TRUE (processor.isPowerOn());
}

TEST_F (History, AddBandTakesTheLowestFreeSlot)
{
    // addBand returns the slot it filled, taking free slots lowest first.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (processor.addBand (bandAt (100.0f * (float) (i + 1))), i);

    EXPECT_EQ (processor.addBand (bandAt (5000.0f)), 4);
    EXPECT_TRUE (processor.deleteBand (1));
    // After slot 1 is deleted, the next add fills slot 1 again rather than slot 5.
    EXPECT_EQ (processor.addBand (bandAt (7000.0f)), 1);
    EXPECT_NEAR (processor.readBandSettings (1).frequency, 7000.0f, 1.0f);
}

TEST_F (History, AddBandWithEveryBandActiveRecordsNothing)
{
    for (int i = 0; i < numBands; ++i)
        ASSERT_EQ (processor.addBand (bandAt (100.0f * (float) (i + 1))), i);

    const int steps = undoSteps (processor);
    // With every slot taken, addBand returns −1 and the number of steps does not change.
    EXPECT_EQ (processor.addBand (bandAt (50.0f)), -1);
    EXPECT_EQ (undoSteps (processor), steps);
}

TEST_F (History, DeletingAnInactiveBandRecordsNothing)
{
    // deleteBand returns false, and records nothing, for slot 3 with no active band and for slot
    // 12.
    EXPECT_FALSE (processor.deleteBand (3));
    EXPECT_FALSE (processor.deleteBand (12));
    EXPECT_FALSE (processor.canUndo());
}

TEST_F (History, UndoAfterDeleteRestoresTheBandAndTheModifiedFlag)
{
    BandSettings band = bandAt (2500.0f);
    band.threshold = -33.0f;
    band.ratio = 6.0f;
    processor.addBand (band);
    processor.setCurrentPreset ("Clean", false, false);

    EXPECT_TRUE (processor.deleteBand (0));
    EXPECT_TRUE (processor.isPresetModified());
    // Deleting marks the preset modified, and the display name gains " *".
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), "Clean *");

    // The step's snapshot holds the band's full settings and the modified flag, so undo brings
    // back threshold, ratio and the unmarked name.
    processor.undo();
    const auto restored = processor.readBandSettings (0);
    EXPECT_TRUE (restored.active);
    EXPECT_NEAR (restored.frequency, 2500.0f, 0.5f);
    EXPECT_NEAR (restored.threshold, -33.0f, 1.0e-4f);
    EXPECT_NEAR (restored.ratio, 6.0f, 1.0e-4f);
    EXPECT_FALSE (processor.isPresetModified());
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), "Clean");
}

TEST_F (History, UndoAndRedoDoNotMarkThePresetModified)
{
    processor.setCurrentPreset ("A", false, false);
    processor.beginTransaction ("Global Control");
    setParameter (processor, "output", -4.0f);
    // Setting the same preset again inside the transaction leaves it unmodified, so the snapshot
    // at commit carries the flag as false.
    processor.setCurrentPreset ("A", false, false);
    processor.commitTransaction();

    processor.undo();
    EXPECT_EQ (valueOf (processor, "output"), 0.0f);
    EXPECT_FALSE (processor.isPresetModified());
    processor.redo();
    EXPECT_EQ (valueOf (processor, "output"), -4.0f);
    EXPECT_FALSE (processor.isPresetModified());
}

TEST_F (History, EditBandReportsWhetherAnythingChanged)
{
    processor.addBand (bandAt (440.0f));
    // Unchanged settings and slot 10, which addBand has not made active, both return false and
    // record nothing, so there are only two steps: the add and the edit to 880.
    EXPECT_FALSE (processor.editBand (0, bandAt (440.0f)));
    EXPECT_FALSE (processor.editBand (10, bandAt (880.0f)));
    EXPECT_TRUE (processor.editBand (0, bandAt (880.0f)));
    EXPECT_EQ (undoSteps (processor), 2);
}

TEST_F (History, OneStepIsStoredInAtMostEightKibibytes)
{
    // A factory preset fills the band set, so the step below is measured with real content.
    processor.loadFactoryPreset ("Mastering Gentle");
    processor.editBand (1, bandAt (1234.5f));

    EXPECT_GT (processor.getNewestHistoryStepSize(), 0u);
    EXPECT_LE (processor.getNewestHistoryStepSize(), 8u * 1024u);
}

TEST_F (History, KeepsTheNewest30000Steps)
{
    // 30001 commits alternate mix between 10 and 20; since mix starts at 100, each commit changes
    // it and leaves a step.
    for (int step = 0; step <= 30000; ++step)
    {
        processor.beginTransaction ("Step " + juce::String (step));
        setParameter (processor, "mix", (float) (step % 2 == 0 ? 10 : 20));
        processor.commitTransaction();
    }

    const auto descriptions = processor.getUndoManager().getUndoDescriptions();
    // The oldest step, "Step 0", has been dropped; index 0 is the newest.
    ASSERT_EQ (descriptions.size(), 30000);
    EXPECT_EQ (descriptions[0], "Step 30000");
    EXPECT_EQ (descriptions[29999], "Step 1");
}
