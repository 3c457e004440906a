/*
 * Drives the editor's control panel through the GuiTest rig with clicks, drags, typed text and key
 * presses, then checks three things: the processor's band settings, the names in the undo history,
 * and what the knobs' labels and buttons show. The panel's timer is driven by hand with
 * runTimerTick. That tick is where the panel pulls state from the processor, so a test calls it
 * wherever the panel must catch up with a change made outside it. HearingTest starts with two
 * active bands, at 500 Hz and 4 kHz. Its show helper selects a slot and ticks, and the bypass,
 * solo and listen checks use it.
 */
#include "GuiTestRig.h"

using namespace GuiGestures;
using K = CorvaneGUI;

TEST_F (GuiTest, WithNoActiveBandThePanelShowsTheDefaultsAndBandControlsAreDisabled)
{
    // One tick with no band active loads the panel. The selection stays at -1 because there is no
    // active band for the tick to pick.
    gui().runTimerTick();

    EXPECT_EQ (gui().getSelectedBand(), -1);
    // The loop reads expected[k] for each knob index from 0 to numBandKnobs - 1, so this list must
    // follow the order of the band knobs in K::Knob.
    const juce::StringArray expected{ "1.00 kHz", "2.00 oct", "-24.0 dB", "3.00:1", "15.0 ms", "140 ms", "0.0 dB" };

    for (int k = 0; k < K::numBandKnobs; ++k)
    {
        EXPECT_EQ (label ((K::Knob) k).getText(), expected[k]);
        EXPECT_FALSE (knob ((K::Knob) k).isEnabled());
        EXPECT_FALSE (label ((K::Knob) k).isEnabled());
    }

    // With no band selected, MAIN and BAND still show as chosen, though every detector button is
    // disabled.
    EXPECT_TRUE (button (K::mainButton).getToggleState());
    EXPECT_TRUE (button (K::bandButton).getToggleState());
    EXPECT_FALSE (button (K::sidechainButton).getToggleState() || button (K::bothButton).getToggleState()
                  || button (K::fullButton).getToggleState());

    for (auto b : { K::deleteButton, K::mainButton, K::sidechainButton, K::bothButton, K::bandButton, K::fullButton })
        EXPECT_FALSE (button (b).isEnabled());

    EXPECT_TRUE (button (K::addButton).isEnabled());
    EXPECT_EQ (label (K::mixKnob).getText(), "100%");
    EXPECT_EQ (label (K::outputKnob).getText(), "0.0 dB");
}

TEST_F (GuiTest, AddingABandSelectsItAndEnablesItsControls)
{
    // A band added by the button gets defaults that match the disabled panel's text: 1000 Hz shows
    // as "1.00 kHz", ratio 3 as "3.00:1" and release 140 as "140 ms".
    click (button (K::addButton));

    ASSERT_EQ (gui().getSelectedBand(), 0);
    EXPECT_TRUE (processor.isBandActive (0));
    EXPECT_EQ (undoSteps(), juce::StringArray ({ "Add Band" }));
    const auto s = processor.readBandSettings (0);
    EXPECT_FLOAT_EQ (s.frequency, 1000.0f);
    EXPECT_FLOAT_EQ (s.ratio, 3.0f);
    EXPECT_FLOAT_EQ (s.release, 140.0f);
    EXPECT_TRUE (button (K::deleteButton).isEnabled());
    EXPECT_TRUE (knob (K::ratioKnob).isEnabled());

    // A call asking for 50 kHz lands in the next slot, 1, at 20 kHz. The label then switches to
    // two decimals in kHz.
    gui().addBandAtFrequency (50000.0f); // clamped to the top of the range
    EXPECT_EQ (gui().getSelectedBand(), 1);
    EXPECT_FLOAT_EQ (processor.readBandSettings (1).frequency, 20000.0f);
    EXPECT_EQ (label (K::frequencyKnob).getText(), "20.00 kHz");
}

TEST_F (GuiTest, AddIsDisabledWithTenBandsAndDoesNothing)
{
    // Fills slots 0 to 9 at 100, 200, up to 1000 Hz.
    for (int slot = 0; slot < 10; ++slot)
        activateBand (slot, 100.0f * (float) (slot + 1));

    // The add button's enabled state only follows the band count after a tick.
    gui().runTimerTick();
    EXPECT_FALSE (button (K::addButton).isEnabled());

    // The direct call is refused too, not only the disabled button: the undo history stays empty.
    gui().addBandAtFrequency (500.0f);
    EXPECT_TRUE (undoSteps().isEmpty());
}

TEST_F (GuiTest, DeletingSelectsTheNearestNeighbourLowerFirst)
{
    // With bands in slots 2, 4 and 6, deleting 4 has a neighbour on each side. The lower one, 2,
    // wins.
    for (int slot : { 2, 4, 6 })
        activateBand (slot);

    gui().selectBand (4);
    ASSERT_EQ (gui().getSelectedBand(), 4);

    EXPECT_TRUE (gui().keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_FALSE (processor.isBandActive (4));
    EXPECT_EQ (gui().getSelectedBand(), 2);
    EXPECT_EQ (undoSteps(), juce::StringArray ({ "Delete Band" }));

    // Backspace acts as Delete. Slot 2 goes, and 6 is the only band left to select.
    EXPECT_TRUE (gui().keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (gui().getSelectedBand(), 6);

    // With a modifier held the key is not ours.
    EXPECT_FALSE (gui().keyPressed (juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::shiftModifier, 0)));
    // keyPressed returned false for Shift+Delete, and band 6 survives it.
    EXPECT_TRUE (processor.isBandActive (6));

    // Deleting the last band leaves nothing to select, so the selection falls back to -1.
    click (button (K::deleteButton));
    EXPECT_EQ (gui().getSelectedBand(), -1);
    EXPECT_EQ (processor.getActiveBandCount(), 0);
    EXPECT_FALSE (button (K::deleteButton).isEnabled());
}

TEST_F (GuiTest, SelectingAnInactiveOrMissingBandIsRefused)
{
    activateBand (3, 250.0f);
    gui().selectBand (3);
    // Slot 5 is inactive and 12 is past the last slot. Neither call moves the selection off 3.
    gui().selectBand (5);
    gui().selectBand (12);
    EXPECT_EQ (gui().getSelectedBand(), 3);
    // Below 1 kHz the frequency shows in whole hertz.
    EXPECT_EQ (label (K::frequencyKnob).getText(), "250 Hz");
}

TEST_F (GuiTest, AKnobDragIsOneStepAndUndoRestoresTheBand)
{
    activateBand (0, 1000.0f);
    gui().selectBand (0);

    {
        // The drag lasts until this block's closing brace, and that is where the gesture's single
        // undo step is expected to close.
        Drag drag (knob (K::frequencyKnob));

        // Offsets grow by 4 px per move, up to 80 px upward, which raises the frequency.
        for (int i = 1; i <= 20; ++i)
            drag.move (0.0f, -4.0f * (float) i);

        // While the knob is held, the timer does not reload it.
        gui().runTimerTick();
    }

    const float moved = processor.readBandSettings (0).frequency;
    EXPECT_GT (moved, 2000.0f);
    // Twenty moves make one undo step, not twenty.
    EXPECT_EQ (undoSteps(), juce::StringArray ({ "Edit Compressor Band" }));
    // The label text comes from the knob's own formatting of the stored value.
    EXPECT_EQ (label (K::frequencyKnob).getText(), knob (K::frequencyKnob).getTextFromValue (moved));

    EXPECT_TRUE (gui().keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_NEAR (processor.readBandSettings (0).frequency, 1000.0f, 0.01f);
    // The undo changes the processor at once, but the label only catches up on the next tick.
    gui().runTimerTick();
    EXPECT_EQ (label (K::frequencyKnob).getText(), "1.00 kHz");

    // Ctrl+Shift+Z redoes the drag exactly, back to the value the drag left.
    EXPECT_TRUE (gui().keyPressed (
        juce::KeyPress ('Z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FLOAT_EQ (processor.readBandSettings (0).frequency, moved);
}

TEST_F (GuiTest, UndoDuringAKnobDragRecordsNothingUntilMouseUp)
{
    activateBand (0, 1000.0f);
    gui().selectBand (0);
    // A band made with activateBand has ratio 4, unlike the ratio of 3 from the add button, so
    // typing 6 is a real change.
    type (K::ratioKnob, "6");
    ASSERT_EQ (undoSteps(), juce::StringArray ({ "Edit Compressor Band Value" }));

    {
        Drag drag (knob (K::frequencyKnob));
        drag.move (0.0f, -20.0f);

        // The undo comes while the mouse is still down, so the open drag has nothing of its own
        // recorded yet.
        processor.undo(); // takes back the typed ratio; the drag's own transaction is dropped
        EXPECT_FLOAT_EQ (processor.readBandSettings (0).ratio, 4.0f);

        for (int i = 2; i <= 10; ++i)
            drag.move (0.0f, -20.0f * (float) i);

        EXPECT_GT (processor.readBandSettings (0).frequency, 2000.0f); // the drag still edits the band
        // Moves after the undo still change the band but add no step. After the mouse-up the
        // history stays empty as well.
        EXPECT_TRUE (undoSteps().isEmpty());
    }

    EXPECT_TRUE (undoSteps().isEmpty());
    // The typed ratio is still on the redo side. The dropped drag did not clear it.
    EXPECT_TRUE (processor.canRedo());

    // The next gesture is recorded again.
    type (K::makeupKnob, "3");
    EXPECT_EQ (undoSteps(), juce::StringArray ({ "Edit Compressor Band Value" }));
}

TEST_F (GuiTest, TypedValuesAreOneStepEachAndRepeatsOrGarbageChangeNothing)
{
    // The panel's clock is replaced so that the time-out of a label message can be stepped by
    // hand.
    juce::uint32 clock = 1000;
    gui().setClock ([&clock] { return clock; });
    activateBand (0, 1000.0f);
    gui().selectBand (0);

    // "2.5k" is read as 2500 Hz.
    type (K::frequencyKnob, "2.5k");
    EXPECT_FLOAT_EQ (processor.readBandSettings (0).frequency, 2500.0f);
    EXPECT_EQ (label (K::frequencyKnob).getText(), "2.50 kHz");
    EXPECT_EQ (undoSteps(), juce::StringArray ({ "Edit Compressor Band Value" }));

    // Retyping the current value, text with no number, and an empty entry each leave the history
    // at its single step.
    type (K::frequencyKnob, "2500 Hz"); // the value it already has
    type (K::frequencyKnob, "no number here");
    type (K::ratioKnob, "");
    EXPECT_EQ (undoSteps().size(), 1);
    EXPECT_FLOAT_EQ (processor.readBandSettings (0).frequency, 2500.0f);

    // Garbage leaves the label saying why for a moment, then the value again.
    EXPECT_EQ (label (K::frequencyKnob).getText(), "Not a number");
    EXPECT_EQ (label (K::ratioKnob).getText(), "Not a number");
    // Once labelMessageMs has passed, the next tick puts the values back in place of the error
    // text.
    clock += K::labelMessageMs;
    gui().runTimerTick();
    EXPECT_EQ (label (K::frequencyKnob).getText(), "2.50 kHz");
    EXPECT_EQ (label (K::ratioKnob).getText(), "4.00:1");

    // "FULL" sets the width to 10, and a width of 10 shows as "FULL".
    type (K::widthKnob, "FULL");
    EXPECT_FLOAT_EQ (processor.readBandSettings (0).width, 10.0f);
    EXPECT_EQ (label (K::widthKnob).getText(), "FULL");

    // 9000 ms is past the attack range and is stored as 250.
    type (K::attackKnob, "9000"); // clamped to the range
    EXPECT_FLOAT_EQ (processor.readBandSettings (0).attack, 250.0f);

    // Mix is a global parameter. The raw value is the percentage itself, and the step has its own
    // name.
    type (K::mixKnob, "40");
    EXPECT_NEAR (processor.getParameterTree().getRawParameterValue ("mix")->load(), 40.0f, 1.0e-4f);
    EXPECT_EQ (label (K::mixKnob).getText(), "40%");
    // Steps are listed newest first. The four are frequency, width, attack and mix.
    EXPECT_EQ (undoSteps()[0], "Edit Global Value");
    EXPECT_EQ (undoSteps().size(), 4);
}

TEST_F (GuiTest, GlobalKnobDragIsOneGlobalControlStep)
{
    {
        // Ten moves, up to 50 px upward, raise the output above 1 dB as one "Global Control" step.
        Drag drag (knob (K::outputKnob));

        for (int i = 1; i <= 10; ++i)
            drag.move (0.0f, -5.0f * (float) i);
    }

    EXPECT_GT (processor.getParameterTree().getRawParameterValue ("output")->load(), 1.0f);
    EXPECT_EQ (undoSteps(), juce::StringArray ({ "Global Control" }));
}

TEST_F (GuiTest, DetectorButtonsWriteTheBandAsNamedSteps)
{
    activateBand (1);
    gui().selectBand (1);

    // SIDECHAIN sets source 1 and FULL sets detect 1. Each lights its own button and darkens the
    // other of its pair.
    click (button (K::sidechainButton));
    EXPECT_EQ (processor.readBandSettings (1).source, 1);
    EXPECT_TRUE (button (K::sidechainButton).getToggleState());
    EXPECT_FALSE (button (K::mainButton).getToggleState());

    click (button (K::fullButton));
    EXPECT_EQ (processor.readBandSettings (1).detect, 1);
    EXPECT_TRUE (button (K::fullButton).getToggleState());
    EXPECT_FALSE (button (K::bandButton).getToggleState());

    // Newest first: the spectrum click came after the source click.
    EXPECT_EQ (undoSteps(), juce::StringArray ({ "Change Detector Spectrum", "Change Detector Source" }));
}

TEST_F (GuiTest, TheTimerFollowsTheProcessor)
{
    activateBand (5, 300.0f);
    // With nothing selected, a tick selects the first active band it finds.
    gui().runTimerTick(); // no band was selected: the first active one is taken
    EXPECT_EQ (gui().getSelectedBand(), 5);

    // A change made straight on the processor only reaches the label on a tick.
    processor.setBandParameter (5, corvane::thresholdField, -40.0f); // as host automation would
    gui().runTimerTick();
    EXPECT_EQ (label (K::thresholdKnob).getText(), "-40.0 dB");

    // The band is deactivated under the selection. The selection is kept but no longer usable, and
    // the knobs turn off.
    processor.setBandParameter (5, corvane::activeField, 0.0f);
    gui().runTimerTick();
    EXPECT_FALSE (gui().isSelectedBandUsable());
    EXPECT_FALSE (knob (K::thresholdKnob).isEnabled());
}

TEST_F (GuiTest, PowerOffFadesOutOverEightTicksAndDimsTheEmblem)
{
    ASSERT_FLOAT_EQ (gui().getPowerFadeLevel(), 1.0f);
    click (button (K::powerButton));
    ASSERT_FALSE (processor.isPowerOn());

    // The fade level stays above zero for seven ticks and reaches zero on exactly the eighth.
    for (int tick = 1; tick <= 7; ++tick)
    {
        gui().runTimerTick();
        EXPECT_GT (gui().getPowerFadeLevel(), 0.0f) << "tick " << tick;
    }

    gui().runTimerTick();
    EXPECT_FLOAT_EQ (gui().getPowerFadeLevel(), 0.0f);
    // The emblem sits at 0.46 when off and 0.84 when on. The tolerance of one step in 255 allows
    // for the 8-bit opacity.
    EXPECT_NEAR (gui().getEmblemOpacity(), 0.46f, 1.0f / 255.0f); // a component keeps its opacity in 8 bits
    // Fully faded labels draw their text with zero alpha.
    EXPECT_EQ (label (K::mixKnob).findColour (juce::Label::textColourId).getAlpha(), 0);

    click (button (K::powerButton));
    for (int tick = 1; tick <= 8; ++tick)
        gui().runTimerTick();

    EXPECT_FLOAT_EQ (gui().getPowerFadeLevel(), 1.0f);
    EXPECT_NEAR (gui().getEmblemOpacity(), 0.84f, 1.0f / 255.0f);
}

TEST_F (GuiTest, TheEditorLaysOutTheTopStripAndTheGui)
{
    EXPECT_EQ (editor->getWidth(), 1223);
    EXPECT_EQ (editor->getHeight(), 728);
    EXPECT_EQ (editor->getTopStripBounds(), juce::Rectangle<int> (0, 0, 1223, 66));
    // The panel takes all the height below the 66 px top strip: 728 - 66 = 662.
    EXPECT_EQ (gui().getBounds(), juce::Rectangle<int> (0, 66, 1223, 662));
}

TEST_F (GuiTest, OpeningAndClosingTheEditorTwentyTimesLeavesNothingBehind)
{
    // The fixture's own editor is closed first, so the baseline count leaves it out.
    closeEditor();
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();

    for (int i = 0; i < 20; ++i)
    {
        openEditor();
        // Each new editor is the one the processor reports as active, and after closing the
        // processor reports none.
        EXPECT_EQ (processor.getActiveEditor(), editor.get());
        gui().runTimerTick();
        closeEditor();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }

    // Leaked GUI objects would also be reported by JUCE's leak detector when the program ends.
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
}

TEST_F (GuiTest, ADisplaySizeChoiceTakesAndSavesThePresetsDefaultSize)
{
    // The user area of the display holding the editor is what the expected sizes are computed
    // from.
    const auto area =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect (editor->getScreenBounds())->userArea;

    // Presets 0, 4 and 2 are taken out of order, so the editor both grows and shrinks.
    for (int preset : { 0, 4, 2 })
    {
        editor->chooseDisplaySize (preset);
        const auto expected =
            EditorSizing::defaultWindowSize (ProductInfo{}, area.getWidth(), area.getHeight(), preset);
        EXPECT_EQ (editor->getWidth(), expected.width) << preset;
        EXPECT_EQ (editor->getHeight(), expected.height) << preset;
        EXPECT_TRUE (processor.isSavedWindowSizeSet());
        EXPECT_EQ (processor.getSavedWindowWidth(), (float) expected.width);
        // The strip takes 9% of the height, rounded. For 728: 728 * 0.09 = 65.52, rounded to 66,
        // leaving 662 for the panel, as in the layout test.
        EXPECT_EQ (gui().getHeight(), expected.height - juce::roundToInt ((float) expected.height * 0.09f));
    }
}

TEST_F (GuiTest, AnEditorOpenedWithThePowerOffStartsFadedOut)
{
    closeEditor();
    // Power is switched off while no editor exists, so the new editor must start faded out rather
    // than fade.
    processor.getParameterTree().getParameter ("power")->setValueNotifyingHost (0.0f);
    openEditor();

    EXPECT_FLOAT_EQ (gui().getPowerFadeLevel(), 0.0f);
    EXPECT_NEAR (gui().getEmblemOpacity(), 0.46f, 1.0f / 255.0f);
    EXPECT_FALSE (button (K::powerButton).getToggleState());
    EXPECT_EQ (label (K::outputKnob).findColour (juce::Label::textColourId).getAlpha(), 0);
}

TEST_F (GuiTest, AValueEditorOpensWithItsTextSelectedAndACancelChangesNothing)
{
    activateBand (0);
    gui().selectBand (0);
    auto& ratio = label (K::ratioKnob);

    ratio.showEditor();
    auto* textEditor = ratio.getCurrentTextEditor();
    ASSERT_NE (textEditor, nullptr);
    // Opening the editor selects all of the shown text, so typing replaces the value.
    EXPECT_EQ (textEditor->getHighlightedText(), "4.00:1"); // typing replaces the value
    EXPECT_FLOAT_EQ (textEditor->getFont().getHeight(), ratio.getFont().getHeight());

    // A tick while the text editor is open must not close it or overwrite it.
    gui().runTimerTick(); // the timer leaves an open editor alone
    EXPECT_NE (ratio.getCurrentTextEditor(), nullptr);

    textEditor->setText ("12", false);
    // hideEditor(true) discards the typed text, as Escape does.
    ratio.hideEditor (true); // Escape
    EXPECT_EQ (ratio.getText(), "4.00:1");
    EXPECT_FLOAT_EQ (processor.readBandSettings (0).ratio, 4.0f);
    EXPECT_TRUE (undoSteps().isEmpty());
}

//==============================================================================
// How the selected band is heard: bypassed, alone, or through its detector's ears.
namespace
{
/** Two bands, a low one in slot 0 and a high one in slot 1. */
struct HearingTest : public GuiTest
{
    // Two active bands, at 500 Hz and 4 kHz, give a low band and a high band to switch between.
    HearingTest()
    {
        activateBand (0, 500.0f);
        activateBand (1, 4000.0f);
    }

    /** Selects the band and lets the panel follow, as the timer does. */
    void show (int slot)
    {
        // The tick is needed because the buttons only follow the new selection when the panel
        // refreshes.
        gui().selectBand (slot);
        gui().runTimerTick();
    }
};

using Monitor = CorvaneAudioProcessor::Monitor;
using Mode = CorvaneAudioProcessor::MonitorMode;
} // namespace

TEST_F (HearingTest, BypassIsOneStepOfTheSelectedBandAndFollowsTheHost)
{
    show (1);
    EXPECT_TRUE (button (K::bypassButton).isEnabled());
    EXPECT_FALSE (button (K::bypassButton).getToggleState());

    // The bypass click changes band 1 alone and records one "Bypass Band" step.
    click (button (K::bypassButton));
    EXPECT_TRUE (processor.isBandBypassed (1));
    EXPECT_FALSE (processor.isBandBypassed (0));
    EXPECT_EQ (undoSteps(), juce::StringArray ({ "Bypass Band" }));

    // Selecting the other band shows its own switch; the host's change shows at the next tick.
    show (0);
    EXPECT_FALSE (button (K::bypassButton).getToggleState());
    // The host's change to band 0 only shows on the button at the next tick.
    processor.getBandBypassParameter (0)->setValueNotifyingHost (1.0f);
    gui().runTimerTick();
    EXPECT_TRUE (button (K::bypassButton).getToggleState());

    // The undo takes back the bypass click on band 1.
    processor.undo();
    show (1);
    EXPECT_FALSE (processor.isBandBypassed (1));
    EXPECT_FALSE (button (K::bypassButton).getToggleState());
}

TEST_F (HearingTest, SoloAndListenHearOneBandAtATimeAndRecordNothing)
{
    show (0);
    // A preset is loaded first so that the final check can show solo and listen leave it
    // unmodified.
    processor.setCurrentPreset ("Vocal Smooth", false, false);

    click (button (K::soloButton));
    // Monitor pairs a mode with a slot. A default Monitor means nothing is being monitored.
    EXPECT_EQ (processor.getMonitor(), (Monitor{ Mode::solo, 0 }));

    // Listen takes over from solo: the two are one choice.
    click (button (K::listenButton));
    // A tick brings the button toggles in line with the new monitor.
    gui().runTimerTick();
    EXPECT_EQ (processor.getMonitor(), (Monitor{ Mode::listen, 0 }));
    EXPECT_FALSE (button (K::soloButton).getToggleState());
    EXPECT_TRUE (button (K::listenButton).getToggleState());

    // Another band selected lights neither; its SOLO moves the solo to it.
    show (1);
    EXPECT_FALSE (button (K::soloButton).getToggleState() || button (K::listenButton).getToggleState());
    click (button (K::soloButton));
    EXPECT_EQ (processor.getMonitor(), (Monitor{ Mode::solo, 1 }));
    click (button (K::soloButton));
    // A second SOLO click on the same band clears the monitor.
    EXPECT_EQ (processor.getMonitor(), Monitor{});

    EXPECT_TRUE (undoSteps().isEmpty());
    EXPECT_FALSE (processor.isPresetModified());
}

TEST_F (HearingTest, SoloEndsWithTheEditorTheBandOrThePower)
{
    show (1);

    click (button (K::soloButton));
    ASSERT_EQ (processor.getMonitor().mode, Mode::solo);
    // Closing the editor alone is enough to clear solo.
    closeEditor();
    EXPECT_EQ (processor.getMonitor(), Monitor{});

    openEditor();
    show (1);
    click (button (K::listenButton));
    // Deleting the listened band clears the monitor on the next tick.
    processor.deleteBand (1);
    gui().runTimerTick();
    EXPECT_EQ (processor.getMonitor(), Monitor{});

    show (0);
    click (button (K::soloButton));
    // Power off also clears the monitor on the next tick.
    processor.getParameterTree().getParameter ("power")->setValueNotifyingHost (0.0f);
    gui().runTimerTick();
    EXPECT_EQ (processor.getMonitor(), Monitor{});
}
