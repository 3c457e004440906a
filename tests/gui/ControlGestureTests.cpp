// Gestures on the control panel that meet something else on the way: a typed value whose editor
// loses the focus to the next click, a knob drag whose band is switched off, the editor closed in
// the middle of a drag, the host moving the global parameters. Mouse events enter through the
// editor window's peer, as the windowing system's would.
#include "GestureCounter.h"
#include "GraphComponent.h"
#include "GraphGeometry.h"
#include "GuiTestRig.h"

#include <map>

namespace juce
{
// JUCE's own step of the message loop on Linux; its public loop runners need modal loops.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using K = CorvaneGUI;

class ControlGestures : public GuiTest
{
protected:
    ControlGestures()
    {
        processor.addListener (&gestures);
        gui().renderToImage(); // lays out the graph's plot
    }

    ~ControlGestures() override
    {
        closeEditor();
        juce::ModifierKeys::currentModifiers = {};
        processor.removeListener (&gestures);
    }

    /** Delivers the pending messages for a while. */
    static void pump (int ms = 30)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;

        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

    /** Where a click on the graph finds the band at this frequency. */
    juce::Point<float> onGraph (float hz)
    {
        const auto plot = gui().getGraph().getPlotArea();
        return { GraphGeometry::frequencyToX (plot, hz), plot.getCentreY() + 2.0f };
    }

    /** Opens a value label's editor and types into it, leaving it open. */
    juce::TextEditor& startTyping (K::Knob k, const juce::String& text)
    {
        label (k).showEditor();
        auto* textEditor = label (k).getCurrentTextEditor();
        EXPECT_NE (textEditor, nullptr);
        textEditor->setText (text, false);
        return *textEditor;
    }

    int parameterIndex (const juce::String& id)
    {
        return processor.getParameterTree().getParameter (id)->getParameterIndex();
    }

    GestureCounter gestures;
};
} // namespace

//==============================================================================
TEST_F (ControlGestures, ClickingAnotherBandWhileTypingCommitsTheValueToTheBandItWasTypedFor)
{
    CORVANE_SKIP_GRAPH_PRESSES_IN_SANITIZED_BUILDS();
    activateBand (0, 200.0f);
    activateBand (1, 5000.0f);
    gui().selectBand (0);

    startTyping (K::thresholdKnob, "-30");
    press (gui().getGraph(), onGraph (5000.0f));
    release (gui().getGraph(), onGraph (5000.0f));
    pump();

    EXPECT_EQ (gui().getSelectedBand(), 1);
    EXPECT_FLOAT_EQ (processor.readBandSettings (0).threshold, -30.0f);
    EXPECT_FLOAT_EQ (processor.readBandSettings (1).threshold, -24.0f);
    EXPECT_EQ (label (K::thresholdKnob).getText(), "-24.0 dB");
    EXPECT_EQ (undoSteps(), juce::StringArray ({ "Edit Compressor Band Value" }));
    EXPECT_FALSE (processor.isTransactionOpen());
}

// JUCE's label hears of its editor losing the focus through a posted message: when the focus moves
// to what was clicked, the click (selecting another band, starting a drag) is handled before that
// message. The typed value must be in its band as the focus moves, and be its own step.
TEST_F (ControlGestures, ATypedValueIsCommittedAsTheFocusMovesToTheNextClick)
{
    struct Case
    {
        K::Knob next;
        const char* step;
    };

    for (const auto& c : { Case{ K::thresholdKnob, "Edit Compressor Band" }, Case{ K::mixKnob, "Global Control" },
                           Case{ K::outputKnob, "Global Control" } })
    {
        SCOPED_TRACE (c.next);
        processor.getUndoManager().clearUndoHistory();
        activateBand (0, 200.0f);
        activateBand (1, 5000.0f);
        gui().selectBand (0);

        auto& textEditor = startTyping (K::ratioKnob, "6");
        ASSERT_TRUE (textEditor.hasKeyboardFocus (false)) << "the test needs a focused window";

        // What a click does first: the clicked component takes the focus.
        gui().grabKeyboardFocus();
        EXPECT_FALSE (label (K::ratioKnob).isBeingEdited());
        EXPECT_FLOAT_EQ (processor.readBandSettings (0).ratio, 6.0f);

        // Then it selects the other band and drags a knob, while the message loop has not run yet.
        gui().selectBand (1);
        auto& next = knob (c.next);
        press (next, centre (next));
        moveTo (next, centre (next) + juce::Point<float> (0.0f, 20.0f));
        pump();

        for (int i = 2; i <= 5; ++i)
            moveTo (next, centre (next) + juce::Point<float> (0.0f, 20.0f * (float) i));

        release (next, centre (next) + juce::Point<float> (0.0f, 100.0f));

        EXPECT_FLOAT_EQ (processor.readBandSettings (1).ratio, 4.0f);
        EXPECT_EQ (undoSteps(), juce::StringArray ({ c.step, "Edit Compressor Band Value" }));
        EXPECT_FALSE (processor.isTransactionOpen());
        EXPECT_EQ (gestures.open(), 0);

        processor.undo();
        processor.undo();
        EXPECT_FLOAT_EQ (processor.readBandSettings (0).ratio, 4.0f);
    }
}

// However late a commit comes, it goes to the band the editor was opened for, and it joins a
// gesture under way rather than closing that gesture's step.
TEST_F (ControlGestures, ALateCommitGoesToItsBandAndLeavesTheStepOfTheGestureUnderWay)
{
    using namespace GuiGestures;
    activateBand (0, 200.0f);
    activateBand (1, 5000.0f);
    gui().selectBand (0);
    startTyping (K::ratioKnob, "6");

    gui().selectBand (1);
    {
        Drag drag (knob (K::thresholdKnob));
        drag.move (0.0f, -10.0f);

        label (K::ratioKnob).hideEditor (false); // the late commit
        EXPECT_TRUE (processor.isTransactionOpen());

        for (int i = 2; i <= 6; ++i)
            drag.move (0.0f, -10.0f * (float) i);
    }

    EXPECT_FLOAT_EQ (processor.readBandSettings (0).ratio, 6.0f);
    EXPECT_FLOAT_EQ (processor.readBandSettings (1).ratio, 4.0f);
    EXPECT_GT (processor.readBandSettings (1).threshold, -24.0f);
    EXPECT_EQ (undoSteps(), juce::StringArray ({ "Edit Compressor Band" }));
    EXPECT_FALSE (processor.isTransactionOpen());
    EXPECT_EQ (label (K::ratioKnob).getText(), "4.00:1"); // the selected band's
}

//==============================================================================
// A knob drag stays with its band: when that band is switched off in the middle of the drag, the
// drag ends there and the rest of it moves nothing, though another band is selected meanwhile.
TEST_F (ControlGestures, AKnobDragEndsWhenItsBandIsSwitchedOff)
{
    struct Case
    {
        const char* by;
        std::function<void (ControlGestures&)> switchOff;
        juce::StringArray steps; // newest first
    };

    const Case cases[] = {
        { "host automation",
          [] (ControlGestures& t) { t.processor.setBandParameter (0, corvane::activeField, 0.0f); },
          { "Edit Compressor Band", "Add Band" } },
        { "the Delete key",
          [] (ControlGestures& t) { t.gui().keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)); },
          { "Delete Band", "Edit Compressor Band", "Add Band" } },
        { "undo of its adding",
          [] (ControlGestures& t) { t.gui().keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)); },
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.by);
        processor.deactivateAllBands();
        processor.getUndoManager().clearUndoHistory();
        activateBand (1, 5000.0f);
        gui().addBandAtFrequency (1000.0f);
        ASSERT_EQ (gui().getSelectedBand(), 0);

        auto& frequency = knob (K::frequencyKnob);
        const auto from = centre (frequency);
        press (frequency, from);
        moveTo (frequency, from - juce::Point<float> (0.0f, 30.0f));
        ASSERT_GT (processor.readBandSettings (0).frequency, 1000.0f);

        c.switchOff (*this);
        gui().runTimerTick();
        EXPECT_EQ (gui().getSelectedBand(), 1);

        for (int i = 2; i <= 6; ++i)
            moveTo (frequency, from - juce::Point<float> (0.0f, 30.0f * (float) i));

        gui().runTimerTick();
        release (frequency, from - juce::Point<float> (0.0f, 180.0f));

        EXPECT_FLOAT_EQ (processor.readBandSettings (1).frequency, 5000.0f);
        EXPECT_FALSE (processor.isBandActive (0));
        EXPECT_EQ (undoSteps(), c.steps);
        EXPECT_FALSE (processor.isTransactionOpen());
        EXPECT_EQ (gestures.open(), 0);

        gui().runTimerTick();
        EXPECT_EQ (label (K::frequencyKnob).getText(), "5.00 kHz");
    }
}

//==============================================================================
TEST_F (ControlGestures, ClosingTheEditorInTheMiddleOfAKnobDragEndsItsGestureAndItsStep)
{
    struct Case
    {
        K::Knob knob;
        const char* step;
    };

    for (const auto& c : { Case{ K::mixKnob, "Global Control" }, Case{ K::outputKnob, "Global Control" },
                           Case{ K::frequencyKnob, "Edit Compressor Band" } })
    {
        SCOPED_TRACE (c.knob);
        processor.getUndoManager().clearUndoHistory();
        activateBand (0, 1000.0f);
        gui().selectBand (0);

        auto& held = knob (c.knob);
        press (held, centre (held));
        moveTo (held, centre (held) + juce::Point<float> (0.0f, 40.0f));
        ASSERT_GT (gestures.open(), 0);

        closeEditor();
        EXPECT_EQ (gestures.open(), 0);
        EXPECT_FALSE (processor.isTransactionOpen());
        EXPECT_EQ (undoSteps(), juce::StringArray ({ c.step }));

        juce::ModifierKeys::currentModifiers = {};
        openEditor();
        processor.undo();
    }
}

//==============================================================================
// The global controls do not listen to their parameters: the timer shows what the host set.
TEST_F (ControlGestures, TheGlobalControlsFollowTheParametersFromTheTimer)
{
    auto& tree = processor.getParameterTree();
    tree.getParameter ("mix")->setValueNotifyingHost (0.25f);
    tree.getParameter ("output")->setValueNotifyingHost (0.75f);
    tree.getParameter ("power")->setValueNotifyingHost (0.0f);

    gui().runTimerTick();
    EXPECT_DOUBLE_EQ (knob (K::mixKnob).getValue(), 25.0);
    EXPECT_EQ (label (K::mixKnob).getText(), "25%");
    EXPECT_EQ (label (K::outputKnob).getText(), "9.0 dB");
    EXPECT_FALSE (button (K::powerButton).getToggleState());

    // Following the host is no edit: nothing goes back to the parameters or into the history.
    EXPECT_TRUE (gestures.begun.empty());
    EXPECT_TRUE (undoSteps().isEmpty());
}

TEST_F (ControlGestures, GlobalControlsAreHostGesturesWithTheirSteps)
{
    auto& mix = knob (K::mixKnob);
    press (mix, centre (mix));
    moveTo (mix, centre (mix) + juce::Point<float> (0.0f, 50.0f));
    release (mix, centre (mix) + juce::Point<float> (0.0f, 50.0f));
    const float dragged = processor.getParameterTree().getRawParameterValue ("mix")->load();
    EXPECT_LT (dragged, 100.0f);

    // A double-click puts the default back, as one more step.
    for (int click = 0; click < 2; ++click)
    {
        press (mix, centre (mix));
        send (mix, centre (mix), {});
    }

    EXPECT_FLOAT_EQ (processor.getParameterTree().getRawParameterValue ("mix")->load(), 100.0f);

    press (button (K::powerButton), centre (button (K::powerButton)));
    release (button (K::powerButton), centre (button (K::powerButton)));
    EXPECT_FALSE (processor.isPowerOn());

    EXPECT_EQ (undoSteps(), juce::StringArray ({ "Global Control", "Global Control" }));
    EXPECT_GE (gestures.begun[parameterIndex ("mix")], 2);
    EXPECT_EQ (gestures.begun[parameterIndex ("power")], 1);
    EXPECT_EQ (gestures.open(), 0);
}
