// The shortcuts for quick work, as a user makes them: mouse events enter through the editor window's
// peer as the windowing system's would, keys go through the X server (RealKeys). The bursts of wheel
// notches and key presses are timed with a clock the tests move by hand.
#include "BandMeterGeometry.h"
#include "GestureCounter.h"
#include "GraphComponent.h"
#include "GraphGeometry.h"
#include "GuiTestRig.h"
#include "KnobTable.h"
#include "MessagePump.h"
#include "RealKeys.h"

#include <cmath>

namespace
{
using K = CorvaneGUI;
using Key = RealKeys::Key;

// The fixture counts gestures and key presses and gives the GUI a clock that only wait moves, so a
// burst closes exactly when a test says enough time has passed.
class WorkingFast : public GuiTest
{
public:
    WorkingFast()
    {
        // gestures is what expectNoGestureLeftOpen asks for open() == 0; the listener is removed
        // again in the destructor.
        processor.addListener (&gestures);
        gui().addKeyListener (&keysSeen);
        // The GUI reads time only through this lambda, so burst timeouts depend on clockMs, which
        // starts at 5000, and not on wall time.
        gui().setClock ([this] { return clockMs; });
        gui().renderToImage(); // lays out the graph's plot
    }

    ~WorkingFast() override
    {
        gui().removeKeyListener (&keysSeen);
        closeEditor();
        // currentModifiers is static JUCE state. Clearing it keeps a Shift or Ctrl from one test's
        // mouse events from leaking into the next test.
        juce::ModifierKeys::currentModifiers = {};
        processor.removeListener (&gestures);
    }

    /** Real keys need the window to have the X input focus, and the GUI JUCE's keyboard focus. */
    bool keysReachTheGui()
    {
        if (! keys.isAvailable())
            return false;

        // The lambda is polled while messages are pumped, for up to 3000 ms. It first wins the X
        // input focus for the peer, then JUCE's keyboard focus for the GUI, and is true only when
        // the GUI holds that focus.
        return pumpMessagesUntil (
            [this]
            {
                if (! editor->getPeer()->isFocused())
                    return keys.focus (*editor) && false;

                if (! gui().hasKeyboardFocus (false))
                    gui().grabKeyboardFocus();

                return gui().hasKeyboardFocus (false);
            },
            3000);
    }

    /** Presses a key and lets the message loop deliver it. */
    void pressKey (Key key, bool shift = false, bool ctrl = false)
    {
        // Waiting for the count to rise shows the X event went through JUCE's key dispatch before
        // the test looks at its effect.
        const int before = keysSeen.presses;
        keys.press (key, shift, ctrl);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return keysSeen.presses > before; }, 3000)) << "the key never came";
    }

    /** Counts the key presses that reach the GUI, before the GUI handles them. */
    struct KeysSeen : public juce::KeyListener
    {
        // Returning false leaves the key unconsumed, so the GUI's own handling still runs after
        // the count.
        bool keyPressed (const juce::KeyPress&, juce::Component*) override
        {
            ++presses;
            return false;
        }

        int presses = 0;
    };

    void click (juce::Component& c)
    {
        press (c, centre (c));
        release (c, centre (c));
    }

    /** A drag straight up by dy pixels in a few moves, released there. */
    void dragUp (juce::Component& c, float dy, juce::ModifierKeys extra = {})
    {
        const auto from = centre (c);
        press (c, from, extra);

        // Four moves at quarter steps: for dy = 60 the pointer goes 15, 30, 45 and 60 pixels up.
        for (int i = 1; i <= 4; ++i)
            moveTo (c, from - juce::Point<float> (0.0f, dy * (float) i / 4.0f), extra);

        release (c, from - juce::Point<float> (0.0f, dy));
    }

    void wheel (juce::Component& c, float deltaY)
    {
        // The 20 ms rise per notch gives each wheel event a later timestamp than the one before.
        time += 20;
        juce::MouseWheelDetails details{};
        details.deltaY = deltaY;
        // The event is sent to the peer at the component's centre converted into editor
        // coordinates, as the windowing system would deliver it.
        editor->getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse,
                                             editor->getLocalPoint (&c, centre (c)), time, details);
    }

    /** Moves the clock on and lets the GUI's timer see it. */
    void wait (juce::uint32 ms)
    {
        // No real time passes here. The clock jumps and the GUI gets exactly one timer tick to
        // notice it.
        clockMs += ms;
        gui().runTimerTick();
    }

    float defaultOf (int band, int field)
    {
        auto* parameter = processor.getBandParameter (band, field);
        // The default is stored normalised, so it is converted to the parameter's own units to
        // compare with settings read in those units.
        return parameter->convertFrom0to1 (parameter->getDefaultValue());
    }

    void expectNoGestureLeftOpen()
    {
        // Three separate checks: no processor transaction, no GUI edit burst, and no gesture begun
        // without an end.
        EXPECT_FALSE (processor.isTransactionOpen());
        EXPECT_FALSE (gui().isEditBurstOpen());
        EXPECT_EQ (gestures.open(), 0);
    }

    GestureCounter gestures;
    KeysSeen keysSeen;
    RealKeys keys;
    juce::uint32 clockMs = 5000;
};
} // namespace

//==============================================================================
TEST_F (WorkingFast, DoubleClickingAKnobPutsBackItsParametersDefaultAsOneStep)
{
    // Each case pairs a knob with a reader of its current value, a reader of its default, and the
    // single undo step name the reset must leave.
    struct Case
    {
        K::Knob knob;
        std::function<float (WorkingFast&)> value, expected;
        const char* step;
    };

    const Case cases[] = {
        { K::thresholdKnob, [] (WorkingFast& t) { return t.processor.readBandSettings (1).threshold; },
          [] (WorkingFast& t) { return t.defaultOf (1, corvane::thresholdField); }, "Edit Compressor Band" },
        { K::frequencyKnob, [] (WorkingFast& t) { return t.processor.readBandSettings (1).frequency; },
          [] (WorkingFast& t) { return t.defaultOf (1, corvane::frequencyField); }, "Edit Compressor Band" },
        { K::outputKnob,
          [] (WorkingFast& t) { return t.processor.getParameterTree().getRawParameterValue ("output")->load(); },
          [] (WorkingFast& t)
          {
              auto* output = t.processor.getParameterTree().getParameter ("output");
              return output->convertFrom0to1 (output->getDefaultValue());
          },
          "Global Control" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.step);
        // Each case starts from an empty history, so the one expected step is the reset alone.
        processor.getUndoManager().clearUndoHistory();
        corvane::BandSettings s;
        s.active = true;
        s.frequency = 300.0f;
        s.threshold = -41.0f;
        processor.setBandSettings (1, s, false);
        processor.getParameterTree().getParameter ("output")->setValueNotifyingHost (0.8f);
        gui().selectBand (1);
        gui().runTimerTick();
        // This guards the test: if the setup already held the default, the reset would prove
        // nothing.
        ASSERT_NE (c.value (*this), c.expected (*this));

        auto& k = knob (c.knob);
        // Press, a plain event, then press and release, all at the knob's centre, make the
        // double-click.
        press (k, centre (k));
        send (k, centre (k), {});
        press (k, centre (k));
        release (k, centre (k));

        EXPECT_FLOAT_EQ (c.value (*this), c.expected (*this));
        EXPECT_EQ (undoSteps(), juce::StringArray (c.step));
        expectNoGestureLeftOpen();
    }
}

// The knob's value follows the mouse at a tenth of the speed while Shift is held, and the label
// shows the value all through the drag.
TEST_F (WorkingFast, ShiftDragMovesAKnobATenthAsFarAndTheLabelShowsTheValueMeanwhile)
{
    activateBand (0, 1000.0f);
    gui().selectBand (0);
    auto& threshold = knob (K::thresholdKnob);

    // Drags 20 then 50 pixels up with the given modifiers. It checks the label shows the live
    // value at each point and returns how far the threshold moved.
    const auto moved = [&] (juce::ModifierKeys mods)
    {
        const float before = processor.readBandSettings (0).threshold;
        const auto from = centre (threshold);
        press (threshold, from, mods);
        moveTo (threshold, from - juce::Point<float> (0.0f, 20.0f), mods);
        EXPECT_EQ (label (K::thresholdKnob).getText(),
                   KnobTable::valueToText (KnobTable::Kind::threshold, processor.readBandSettings (0).threshold));
        moveTo (threshold, from - juce::Point<float> (0.0f, 50.0f), mods);
        EXPECT_EQ (label (K::thresholdKnob).getText(),
                   KnobTable::valueToText (KnobTable::Kind::threshold, processor.readBandSettings (0).threshold));
        release (threshold, from - juce::Point<float> (0.0f, 50.0f));
        return processor.readBandSettings (0).threshold - before;
    };

    const float normal = moved ({});
    // The Shift drag starts from wherever the plain drag left the threshold, so the result
    // compares distances, not end values.
    const float fine = moved (juce::ModifierKeys::shiftModifier);

    // The plain drag must move more than 1 dB, so a tenth of it is larger than the 0.02 tolerance.
    ASSERT_GT (normal, 1.0f);
    EXPECT_NEAR (fine, normal / 10.0f, 0.02f);
    // Two drags make two steps; the Shift drag is not merged into the first.
    EXPECT_EQ (undoSteps().size(), 2);
    expectNoGestureLeftOpen();
}

TEST_F (WorkingFast, AWheelBurstIsOneStepAndTheNextBurstAnother)
{
    struct Case
    {
        K::Knob knob;
        const char* step;
    };

    // A band knob and a global knob are tried, since their bursts are recorded under different
    // step names.
    for (const auto& c : { Case{ K::thresholdKnob, "Edit Compressor Band" }, Case{ K::mixKnob, "Global Control" } })
    {
        SCOPED_TRACE (c.step);
        processor.getUndoManager().clearUndoHistory();
        activateBand (0, 1000.0f);
        gui().selectBand (0);
        auto& k = knob (c.knob);
        const double start = k.getValue();

        // Notches closer together than half a second are one burst, however many there are.
        for (int notch = 0; notch < 4; ++notch)
        {
            wheel (k, -0.2f);
            // Four notches 300 ms apart span 1.2 s, but no gap reaches half a second, so all four
            // stay in one burst.
            wait (300);
        }

        // The last notch was only 300 ms ago, so the burst is still open.
        EXPECT_TRUE (processor.isTransactionOpen());
        EXPECT_LT (k.getValue(), start);
        // 300 + 250 = 550 ms since the last notch, past half a second, so the burst closes into
        // one step.
        wait (250);
        EXPECT_EQ (undoSteps(), juce::StringArray (c.step));
        expectNoGestureLeftOpen();

        const double afterFirst = k.getValue();
        // Two notches with no wait between them, then 600 ms of quiet, make the second step.
        wheel (k, 0.2f);
        wheel (k, 0.2f);
        wait (600);
        EXPECT_GT (k.getValue(), afterFirst);
        EXPECT_EQ (undoSteps(), juce::StringArray ({ c.step, c.step }));
        expectNoGestureLeftOpen();

        // Undo takes back only the second burst. The tick lets the knob pick up the restored value
        // before it is read.
        processor.undo();
        gui().runTimerTick();
        EXPECT_NEAR (k.getValue(), afterFirst, 1.0e-4);
    }
}

// A click on Undo while the wheel is still turning takes back the whole burst, as its own step.
TEST_F (WorkingFast, UndoClickedRightAfterAWheelBurstTakesBackTheBurst)
{
    gui().addBandAtFrequency (1000.0f); // a step before, so Undo is enabled
    const float start = processor.readBandSettings (0).threshold;

    // No wait follows these notches, so the burst is still open when Undo is clicked.
    wheel (knob (K::thresholdKnob), -0.2f);
    wheel (knob (K::thresholdKnob), -0.2f);
    ASSERT_LT (processor.readBandSettings (0).threshold, start);
    // The refresh brings the Undo button's enabled state up to date with the history.
    editor->getMenuBar().refresh();

    click (editor->getMenuBar().getUndoButton());
    EXPECT_FLOAT_EQ (processor.readBandSettings (0).threshold, start);
    EXPECT_TRUE (processor.isBandActive (0));
    // Only the band addition is left, and the burst's values sit on the redo side.
    EXPECT_EQ (undoSteps(), juce::StringArray ("Add Band"));
    EXPECT_TRUE (processor.canRedo());
    expectNoGestureLeftOpen();
}

// Escape puts back what the drag changed and leaves no step, whatever is being dragged; the rest
// of the drag moves nothing.
TEST_F (WorkingFast, EscapeInTheMiddleOfADragPutsTheValueBackAndLeavesNoStep)
{
    CORVANE_SKIP_GRAPH_PRESSES_IN_SANITIZED_BUILDS();
    if (! keysReachTheGui())
        GTEST_SKIP() << "no X server with the test extension, or the window takes no focus";

    struct Case
    {
        const char* what;
        std::function<juce::Component&(WorkingFast&)> component;
        std::function<juce::Point<float> (WorkingFast&)> grab;
        juce::Point<float> by;
        std::function<float (WorkingFast&)> value;
    };

    // Each reader returns the value a case's drag should change, in the value's own units.
    const auto threshold = [] (WorkingFast& t) { return t.processor.readBandSettings (0).threshold; };
    const auto frequency = [] (WorkingFast& t) { return t.processor.readBandSettings (0).frequency; };
    // Builds a grab function for one knob, pointing at that knob's centre.
    const auto knobCentre = [] (K::Knob k) { return [k] (WorkingFast& t) { return centre (t.knob (k)); }; };

    const Case cases[] = {
        { "a band knob",
          [] (WorkingFast& t) -> juce::Component& { return t.knob (K::thresholdKnob); },
          knobCentre (K::thresholdKnob),
          { 0.0f, -60.0f },
          threshold },
        { "a global knob",
          [] (WorkingFast& t) -> juce::Component& { return t.knob (K::mixKnob); },
          knobCentre (K::mixKnob),
          { 0.0f, 60.0f },
          [] (WorkingFast& t) { return t.processor.getParameterTree().getRawParameterValue ("mix")->load(); } },
        { "a band on the graph",
          [] (WorkingFast& t) -> juce::Component& { return t.gui().getGraph(); },
          [] (WorkingFast& t)
          {
              const auto plot = t.gui().getGraph().getPlotArea();
              // The grab point is on the band's frequency, 1000 Hz, just off the plot's vertical
              // centre.
              return juce::Point<float> (GraphGeometry::frequencyToX (plot, 1000.0f), plot.getCentreY() + 2.0f);
          },
          { 120.0f, 0.0f },
          frequency },
        { "the meter's threshold",
          [] (WorkingFast& t) -> juce::Component& { return t.gui(); },
          [] (WorkingFast& t)
          {
              const auto l = BandMeterGeometry::layout (t.gui().getBandMeterArea(), t.gui().getGuiScale());
              // The grab point sits on the bar where the current threshold is drawn, so the press
              // lands on the threshold marker.
              return juce::Point<float> (l.barArea.getCentreX(),
                                         BandMeterGeometry::levelToY (l, t.processor.readBandSettings (0).threshold));
          },
          { 0.0f, -40.0f },
          threshold },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every case starts from one band at 1000 Hz, selected and with no history. It is laid out
        // afresh so the geometry readers see current bounds.
        processor.deactivateAllBands();
        processor.getUndoManager().clearUndoHistory();
        activateBand (0, 1000.0f);
        gui().selectBand (0);
        gui().renderToImage();
        // Focus is checked again for each case before Escape is needed.
        ASSERT_TRUE (keysReachTheGui());

        auto& target = c.component (*this);
        const auto from = c.grab (*this);
        const float before = c.value (*this);
        const bool modifiedBefore = processor.isPresetModified();
        press (target, from);
        // Two moves, to half and then all of the offset, make a real drag before Escape.
        moveTo (target, from + c.by * 0.5f);
        moveTo (target, from + c.by);
        // This guard makes sure the drag changed something for Escape to put back.
        ASSERT_NE (c.value (*this), before);

        pressKey (Key::escape);
        EXPECT_FLOAT_EQ (c.value (*this), before);

        // After Escape the drag goes on to 1.5 times the offset. Those moves must change nothing,
        // and neither may the release.
        moveTo (target, from + c.by * 1.5f);
        release (target, from + c.by * 1.5f);
        gui().runTimerTick();

        EXPECT_FLOAT_EQ (c.value (*this), before);
        EXPECT_TRUE (undoSteps().isEmpty());
        // The preset-modified flag must be back to whatever it was before the drag.
        EXPECT_EQ (processor.isPresetModified(), modifiedBefore);
        expectNoGestureLeftOpen();
    }
}

TEST_F (WorkingFast, TabAndShiftTabSelectTheNextAndPreviousActiveBandAndWrap)
{
    if (! keysReachTheGui())
        GTEST_SKIP() << "no X server with the test extension, or the window takes no focus";

    activateBand (1, 100.0f);
    activateBand (4, 1000.0f);
    activateBand (8, 8000.0f);
    gui().selectBand (4);

    struct Step
    {
        bool shift;
        int selected;
    };

    // Bands 1, 4 and 8 are active and 4 is selected. Tab gives 8, wraps to 1, then 4; Shift+Tab
    // from 4 gives 1, then wraps to 8.
    for (const auto& step : { Step{ false, 8 }, Step{ false, 1 }, Step{ false, 4 }, Step{ true, 1 }, Step{ true, 8 } })
    {
        pressKey (Key::tab, step.shift);
        EXPECT_EQ (gui().getSelectedBand(), step.selected) << (step.shift ? "Shift+Tab" : "Tab");
    }

    // Changing the selection leaves no undo step.
    EXPECT_TRUE (undoSteps().isEmpty());
}

TEST_F (WorkingFast, ArrowKeyBurstsMoveTheSelectedBandAsOneStepEach)
{
    if (! keysReachTheGui())
        GTEST_SKIP() << "no X server with the test extension, or the window takes no focus";

    activateBand (3, 1000.0f);
    gui().selectBand (3);
    const float threshold = processor.readBandSettings (3).threshold;

    for (int i = 0; i < 3; ++i)
        pressKey (Key::right);

    // Waiting 300 ms stays inside the burst, so the Shift+Left joins the three Right presses in
    // one step.
    wait (300);
    pressKey (Key::left, true);
    EXPECT_TRUE (processor.isTransactionOpen());
    // 600 ms of quiet closes the burst.
    wait (600);

    // Expected frequency: 1000 Hz × 2^(2.9/12) ≈ 1182.4 Hz, within 0.05 Hz.
    EXPECT_NEAR (processor.readBandSettings (3).frequency, 1000.0 * std::pow (2.0, 2.9 / 12.0), 0.05);
    EXPECT_EQ (undoSteps(), juce::StringArray ("Nudge Compressor Band"));
    // The label must already show the nudged frequency.
    EXPECT_EQ (label (K::frequencyKnob).getText(),
               KnobTable::valueToText (KnobTable::Kind::frequency, processor.readBandSettings (3).frequency));
    expectNoGestureLeftOpen();

    pressKey (Key::up);
    pressKey (Key::up);
    pressKey (Key::down, true);
    wait (600);
    // The second burst, of two Up presses and one Shift+Down, leaves the threshold 1.9 dB above
    // its start, in one more step.
    EXPECT_NEAR (processor.readBandSettings (3).threshold, threshold + 1.9f, 1.0e-4);
    EXPECT_EQ (undoSteps(), juce::StringArray ({ "Nudge Compressor Band", "Nudge Compressor Band" }));
    expectNoGestureLeftOpen();

    // With the power off the band takes no edits.
    const float frequency = processor.readBandSettings (3).frequency;
    // Power is switched through the parameter. The tick lets the GUI see the change before the
    // keys arrive.
    processor.getParameterTree().getParameter ("power")->setValueNotifyingHost (0.0f);
    gui().runTimerTick();
    pressKey (Key::right);
    pressKey (Key::up);
    wait (600);
    EXPECT_FLOAT_EQ (processor.readBandSettings (3).frequency, frequency);
    EXPECT_NEAR (processor.readBandSettings (3).threshold, threshold + 1.9f, 1.0e-4);
    // Refused nudges add no step, so the history still holds two.
    EXPECT_EQ (undoSteps().size(), 2);
}

TEST_F (WorkingFast, CtrlYAndCtrlShiftZRedo)
{
    if (! keysReachTheGui())
        GTEST_SKIP() << "no X server with the test extension, or the window takes no focus";

    gui().addBandAtFrequency (500.0f);
    ASSERT_EQ (processor.getActiveBandCount(), 1);

    // Each round removes the band with Ctrl+Z and brings it back with one redo shortcut. The count
    // returns to 1, so the next round starts the same way.
    for (const bool shiftZ : { false, true })
    {
        pressKey (Key::z, false, true);
        EXPECT_EQ (processor.getActiveBandCount(), 0);

        if (shiftZ)
            pressKey (Key::z, true, true);
        else
            pressKey (Key::y, false, true);

        EXPECT_EQ (processor.getActiveBandCount(), 1) << (shiftZ ? "Ctrl+Shift+Z" : "Ctrl+Y");
    }
}

// A click on a button leaves the keyboard focus with the GUI: Return does not click it again, and
// the shortcuts keep working.
TEST_F (WorkingFast, AfterAClickOnAButtonReturnClicksNothingAndTheShortcutsWork)
{
    if (! keysReachTheGui())
        GTEST_SKIP() << "no X server with the test extension, or the window takes no focus";

    struct Case
    {
        const char* what;
        std::function<juce::Button&(WorkingFast&)> button;
        int bandsAfterClick, stepsAfterClick;
    };

    // Five bands, the last two added as steps: a click on DELETE deletes one, on SC makes one more
    // step, on Undo takes one back. Return, were the button still focused, would click it again.
    const Case cases[] = {
        { "DELETE", [] (WorkingFast& t) -> juce::Button& { return t.button (K::deleteButton); }, 4, 3 },
        { "SC", [] (WorkingFast& t) -> juce::Button& { return t.button (K::sidechainButton); }, 5, 3 },
        { "Undo", [] (WorkingFast& t) -> juce::Button& { return t.editor->getMenuBar().getUndoButton(); }, 4, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.deactivateAllBands();
        processor.getUndoManager().clearUndoHistory();

        // Three bands at 100, 800 and 6400 Hz (100 × 8^slot), set directly so they leave no steps.
        for (int slot = 0; slot < 3; ++slot)
            activateBand (slot, 100.0f * std::pow (8.0f, (float) slot));

        // Two additions made through the GUI are the only two undo steps.
        gui().addBandAtFrequency (3000.0f);
        gui().addBandAtFrequency (6000.0f);
        ASSERT_EQ (undoSteps().size(), 2);
        gui().selectBand (1);
        gui().runTimerTick();
        editor->getMenuBar().refresh();

        click (c.button (*this));
        // Queued messages get 30 ms to run, so any focus change after the click has settled before
        // it is checked.
        pumpMessagesFor (30);
        EXPECT_EQ (processor.getActiveBandCount(), c.bandsAfterClick);
        EXPECT_EQ (undoSteps().size(), c.stepsAfterClick);
        // If the button kept the keyboard focus, the Return below would go to it.
        EXPECT_FALSE (c.button (*this).hasKeyboardFocus (false));

        // Return reaches the GUI, which takes no action on it; were the button focused, the button
        // would take it instead.
        const int before = keysSeen.presses;
        keys.pressReturn();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return keysSeen.presses > before; }, 3000));
        EXPECT_EQ (processor.getActiveBandCount(), c.bandsAfterClick);
        EXPECT_EQ (undoSteps().size(), c.stepsAfterClick);

        const int selected = gui().getSelectedBand();
        // Tab must still reach the GUI and change the selection.
        pressKey (Key::tab);
        EXPECT_NE (gui().getSelectedBand(), selected);
    }
}

//==============================================================================
TEST_F (WorkingFast, ATypedTextThatIsNoValueLeavesTheSettingAndTheLabelSaysWhyForAMoment)
{
    activateBand (0, 1000.0f);
    gui().selectBand (0);
    const float before = processor.readBandSettings (0).threshold;

    // "loud" cannot be read as a number, so the setting stays put and no step is added.
    type (K::thresholdKnob, "loud");
    EXPECT_EQ (label (K::thresholdKnob).getText(), "Not a number");
    EXPECT_FLOAT_EQ (processor.readBandSettings (0).threshold, before);
    EXPECT_TRUE (undoSteps().isEmpty());

    // 500 ms later the message is still showing; after a further K::labelMessageMs the label shows
    // the value again.
    wait (500);
    EXPECT_EQ (label (K::thresholdKnob).getText(), "Not a number");
    wait (K::labelMessageMs);
    EXPECT_EQ (label (K::thresholdKnob).getText(), KnobTable::valueToText (KnobTable::Kind::threshold, before));

    // Out of range: the nearest end, which the label shows.
    type (K::thresholdKnob, "-95 dB");
    EXPECT_FLOAT_EQ (processor.readBandSettings (0).threshold, -60.0f);
    EXPECT_EQ (label (K::thresholdKnob).getText(), "-60.0 dB");
    // The clamped entry is recorded as one step under this name.
    EXPECT_EQ (undoSteps(), juce::StringArray ("Edit Compressor Band Value"));
}

//==============================================================================
// Every control says what it is, its range and its shortcut, and the tooltip window shows inside
// the editor at every display size.
TEST_F (WorkingFast, EveryControlHasATooltipNamingItsRangeOrShortcut)
{
    struct Case
    {
        const char* what;
        std::function<juce::Component&(WorkingFast&)> control;
        std::vector<const char*> mentions;
    };

    // Each lookup is wrapped so every case can fetch its control from the fixture with the same
    // call.
    const auto buttonOf = [] (K::ButtonId b)
    {
        return [b] (WorkingFast& t) -> juce::Component& { return t.button (b); };
    };
    const auto knobOf = [] (K::Knob k)
    {
        return [k] (WorkingFast& t) -> juce::Component& { return t.knob (k); };
    };
    auto& bar = editor->getMenuBar();

    const Case cases[] = {
        { "Undo", [&bar] (WorkingFast&) -> juce::Component& { return bar.getUndoButton(); }, { "Ctrl+Z" } },
        { "Redo",
          [&bar] (WorkingFast&) -> juce::Component& { return bar.getRedoButton(); },
          { "Ctrl+Y", "Ctrl+Shift+Z" } },
        { "the cog",
          [&bar] (WorkingFast&) -> juce::Component& { return bar.getSettingsButton(); },
          { "50 %", "150 %" } },
        { "presets", [&bar] (WorkingFast&) -> juce::Component& { return bar.getPresetButton(); }, { "preset" } },
        { "save", [&bar] (WorkingFast&) -> juce::Component& { return bar.getSaveButton(); }, { "preset" } },
        { "power", buttonOf (K::powerButton), { "Power", "on or off" } },
        { "add", buttonOf (K::addButton), { "10", "double-click" } },
        { "delete", buttonOf (K::deleteButton), { "Delete", "Backspace", "Tab" } },
        { "MAIN", buttonOf (K::mainButton), { "SOURCE", "main" } },
        { "SC", buttonOf (K::sidechainButton), { "SOURCE", "sidechain" } },
        { "BOTH", buttonOf (K::bothButton), { "SOURCE", "together" } },
        { "BAND", buttonOf (K::bandButton), { "DETECT", "band" } },
        { "FULL", buttonOf (K::fullButton), { "DETECT", "full" } },
        { "frequency", knobOf (K::frequencyKnob), { "20 Hz to 20.00 kHz", "Shift-drag", "Left/Right" } },
        { "width", knobOf (K::widthKnob), { "0.25 oct to FULL", "double-click" } },
        { "threshold", knobOf (K::thresholdKnob), { "-60.0 dB to 0.0 dB", "Up/Down" } },
        { "ratio", knobOf (K::ratioKnob), { "1.00:1 to 20:1" } },
        { "attack", knobOf (K::attackKnob), { "0.10 ms to 250.0 ms" } },
        { "release", knobOf (K::releaseKnob), { "5.0 ms to 2000 ms" } },
        { "makeup", knobOf (K::makeupKnob), { "-12.0 dB to 12.0 dB" } },
        { "mix", knobOf (K::mixKnob), { "0% to 100%", "wheel" } },
        { "output", knobOf (K::outputKnob), { "-18.0 dB to 18.0 dB", "Esc" } },
        { "a value label", [] (WorkingFast& t) -> juce::Component& { return t.label (K::ratioKnob); }, { "type" } },
    };

    auto& tooltips = editor->getTooltipWindow();

    // The band meter is painted by the GUI itself: its tip is where the real pointer is over it, and
    // only there.
    if (keys.isAvailable())
    {
        const auto pointerBefore = juce::Desktop::getMousePosition();
        // The centre of the meter area is converted to screen coordinates and rounded, since the
        // pointer moves in whole pixels.
        keys.movePointer (gui().localPointToGlobal (gui().getBandMeterArea().getCentre()).roundToInt());
        EXPECT_TRUE (pumpMessagesUntil ([&] { return tooltips.getTipFor (gui()).contains ("-60 dB to 0 dB"); }, 3000))
            << tooltips.getTipFor (gui());
        EXPECT_TRUE (tooltips.getTipFor (gui()).contains ("Esc"));

        keys.movePointer (gui().localPointToGlobal (gui().getLayout().title.getCentre()).roundToInt());
        // Over the title the GUI must give no tip, which shows the meter tip depends on the
        // pointer's position.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return tooltips.getTipFor (gui()).isEmpty(); }, 3000));
        keys.movePointer (pointerBefore); // where the other tests found it
    }

    for (const auto& c : cases)
    {
        // What the editor's tooltip window finds for the control, as it does under the mouse.
        const auto tip = tooltips.getTipFor (c.control (*this));
        EXPECT_TRUE (tip.isNotEmpty()) << c.what;

        for (const auto* mention : c.mentions)
            EXPECT_TRUE (tip.containsIgnoreCase (mention)) << c.what << ": " << tip;
    }

    // The window is the editor's child, so it shows inside the plug-in's window, whole, at every
    // size; its text grows with the display size, so the tip at 150 % takes well over twice the
    // area it takes at 50 %.
    std::vector<int> areas;

    // Presets 0 through 4 are each shown. The first and last areas are compared after the loop.
    for (int preset = 0; preset <= 4; ++preset)
    {
        editor->chooseDisplaySize (preset);
        auto& corner = knob (K::outputKnob); // at the bottom right, where a tip has least room
        // The tip is shown at the output knob's screen centre, with the text that knob's tooltip
        // uses.
        tooltips.displayTip (corner.getScreenBounds().getCentre(), KnobTable::tooltipFor (KnobTable::Kind::output));

        // The window must be the editor's child, visible, and wholly within the editor's bounds at
        // every size.
        EXPECT_EQ (tooltips.getParentComponent(), editor.get()) << preset;
        EXPECT_TRUE (tooltips.isVisible()) << preset;
        EXPECT_TRUE (editor->getLocalBounds().contains (tooltips.getBounds()))
            << preset << ": " << tooltips.getBounds().toString() << " in " << editor->getLocalBounds().toString();
        areas.push_back (tooltips.getWidth() * tooltips.getHeight());
        tooltips.hideTip();
    }

    // The tip at the last preset must take more than twice the area it takes at the first.
    EXPECT_GT (areas.back(), 2 * areas.front());
}
