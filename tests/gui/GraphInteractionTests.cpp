// The graph and the band meter under real mouse events: the events enter through the editor
// window's peer, as the windowing system's would, and JUCE routes them to the component under the
// mouse.
#include "BandColours.h"
#include "BandMeterGeometry.h"
#include "CorvaneAudioProcessor.h"
#include "CorvaneAudioProcessorEditor.h"
#include "CorvaneGUI.h"
#include "GestureCounter.h"
#include "GraphComponent.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <map>

using namespace GraphGeometry;

namespace juce
{
// JUCE's own step of the message loop on Linux; its public loop runners need modal loops.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// Each test gets a fresh processor with no active band, its editor shown on the desktop and a
// GestureCounter listening; events go in through the editor's peer on a fake clock, and TearDown
// checks that no host gesture or undo transaction was left open.
class GraphInteraction : public ::testing::Test
{
protected:
    // The order matters: the listener is attached before the editor exists, so gestures the editor
    // begins are counted, and the plot is painted once before any test maps frequencies to pixels.
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__)
        // JUCE 7.0.5 decodes X11's dragging-hand cursor from a GIF with an out-of-bounds index, which
        // UBSan stops at; these gestures run in the release suite (and were checked with valgrind).
        GTEST_SKIP() << "JUCE's X11 cursor loader trips UBSan";
#endif
        processor = std::make_unique<CorvaneAudioProcessor>();
        processor->setSavedWindowSize (1223.0f, 728.0f);
        // Every test starts with no active band, which the band counts, menu texts and empty band
        // meter the tests expect rely on.
        processor->deactivateAllBands();
        processor->addListener (&gestures);

        editor.reset (dynamic_cast<CorvaneAudioProcessorEditor*> (processor->createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        // A desktop window gives the editor a peer, the only way in for the synthetic mouse and
        // key events below.
        editor->addToDesktop (0);
        editor->setVisible (true);
        peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);

        gui = &editor->getGui();
        graph = &gui->getGraph();
        paintOnce();
        // An empty plot would make every frequency-to-x mapping meaningless, so the test stops
        // here instead of clicking at wrong places.
        ASSERT_FALSE (graph->getPlotArea().isEmpty());
    }

    // Under the sanitizer SetUp skips before the processor is made, so a null processor returns at
    // once.
    void TearDown() override
    {
        if (processor == nullptr)
            return;

        // Menus are dismissed and the queue pumped while the editor still exists, so a pending
        // menu callback runs before teardown and not after it.
        juce::PopupMenu::dismissAllActiveMenus();
        pump();

        if (editor != nullptr)
        {
            // The same pair the tests use to close the editor; closed this way, a drag or held
            // solo is ended, as those tests check.
            processor->editorBeingDeleted (editor.get());
            editor.reset();
        }

        // currentModifiers is a process-wide static that send and wheel overwrite; clearing it
        // keeps one test's held buttons out of the next.
        juce::ModifierKeys::currentModifiers = {};
        processor->removeListener (&gestures);
        EXPECT_EQ (gestures.open(), 0) << "a change gesture was left open";
        EXPECT_FALSE (processor->isTransactionOpen());
    }

    /** Paints the GUI as a frame would, which also lays out the plot the mouse works on. */
    void paintOnce()
    {
        gui->renderToImage();
    }

    /** Delivers the pending messages for a while: asynchronous menu results, repaints. */
    static void pump (int ms = 30)
    {
        // Deadline in milliseconds; when no message is waiting the dispatcher returns false and
        // the loop sleeps 1 ms instead of spinning.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;

        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

    // Adds an active band, then clears the history so later undo counts only see what the test
    // does, and ticks and paints so the graph shows and hit-tests the new band. Returns the slot
    // the processor chose.
    int addBand (float hz, float width = 2.0f)
    {
        corvane::BandSettings s;
        s.active = true;
        s.frequency = hz;
        s.width = width;
        const int slot = processor->addBand (s);
        processor->getUndoManager().clearUndoHistory();
        gui->runTimerTick();
        paintOnce();
        return slot;
    }

    // Point in graph coordinates on the plot's vertical centre at the given frequency; positive dy
    // goes down. onGraph (1000.0f) is that band's handle, and 100 px below lies its body, as the
    // cursor test shows.
    juce::Point<float> onGraph (float hz, float dy = 0.0f) const
    {
        const auto plot = graph->getPlotArea();
        return { frequencyToX (plot, hz), plot.getCentreY() + dy };
    }

    // The editor is the peer's component, so its coordinates are the ones handleMouseEvent
    // expects.
    juce::Point<float> inPeer (juce::Component& c, juce::Point<float> p) const
    {
        return editor->getLocalPoint (&c, p);
    }

    // Each event moves the fake clock 20 ms on, so no two events share a time and a press, release
    // and press fall within double-click time. The static modifier state is set too, so code
    // reading it agrees with the event; points are in the graph's coordinates unless another
    // component is given.
    void send (juce::Point<float> graphPoint, juce::ModifierKeys mods, juce::Component* c = nullptr)
    {
        time += 20;
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                inPeer (c != nullptr ? *c : *graph, graphPoint), mods,
                                juce::MouseInputSource::defaultPressure, 0.0f, time);
    }

    // A move with no button comes first so the mouse is over the target before the button goes
    // down; the down event then carries the left button plus any extra modifiers.
    void press (juce::Point<float> p, juce::Component* c = nullptr, juce::ModifierKeys extra = {})
    {
        send (p, {}, c);
        send (p, extra.withFlags (juce::ModifierKeys::leftButtonModifier), c);
    }

    // With the left button held this arrives as a drag of the component that took the press.
    void moveTo (juce::Point<float> p, juce::Component* c = nullptr, juce::ModifierKeys extra = {})
    {
        send (p, extra.withFlags (juce::ModifierKeys::leftButtonModifier), c);
    }

    // An event with no button held is the mouse-up.
    void release (juce::Point<float> p, juce::Component* c = nullptr)
    {
        send (p, {}, c);
        time += 1000; // never part of a double-click with the next press
    }

    // Press, five equal steps, release at the target: from x 100 to x 220 the moves land at 124,
    // 148, 172, 196 and 220, so the release happens where the last move was.
    void drag (juce::Point<float> from, juce::Point<float> to, juce::Component* c = nullptr)
    {
        press (from, c);

        for (int i = 1; i <= 5; ++i)
            moveTo (from + (to - from) * ((float) i / 5.0f), c);

        release (to, c);
    }

    // Move, right-button down, up, all on the graph; the 1000 ms gap afterwards keeps the next
    // click from counting as a double-click.
    void rightClick (juce::Point<float> p)
    {
        send (p, {});
        send (p, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
        send (p, {});
        time += 1000;
    }

    // handleMouseWheel takes no modifiers, so shift reaches the graph only through the static
    // modifier state, set for this one event and cleared after it.
    void wheel (juce::Point<float> p, float deltaY, bool shift = false)
    {
        time += 20;
        juce::ModifierKeys::currentModifiers =
            shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();
        juce::MouseWheelDetails details{};
        details.deltaY = deltaY;
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, inPeer (*graph, p), time, details);
        time += 1000;
        juce::ModifierKeys::currentModifiers = {};
    }

    /** The pop-up menu window on the desktop, if one is showing. */
    static juce::Component* findMenuWindow (juce::Component* exclude)
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* c = desktop.getComponent (i); c != exclude && c->isShowing())
                return c;

        return nullptr;
    }

    /** Picks the n-th enabled item of the open menu with the keyboard. */
    void chooseMenuItem (int enabledItemIndex)
    {
        auto* menu = findMenuWindow (editor.get());
        ASSERT_NE (menu, nullptr);

        for (int i = 0; i <= enabledItemIndex; ++i)
            menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));

        menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pump (60);
        gui->runTimerTick();
        paintOnce();
    }

    // Counts the steps by undoing all of them and redoing as many, which leaves history and state
    // as they were but runs every step both ways on the processor.
    int undoSteps() const
    {
        int n = 0;
        auto& um = processor->getUndoManager();

        while (um.canUndo())
        {
            um.undo();
            ++n;
        }

        for (int i = 0; i < n; ++i)
            um.redo();

        return n;
    }

    // The name of the most recent step, the one undo would take back next.
    juce::String undoName() const
    {
        return processor->getUndoManager().getUndoDescription();
    }

    /** A click with real mouse events in the middle of a component of the editor. */
    void clickOn (juce::Component& c)
    {
        // Centre of the component in its own coordinates, passed on with the component as the
        // target.
        const auto centre = c.getLocalBounds().getCentre().toFloat();
        press (centre, &c);
        release (centre, &c);
    }

    /** Switches the power with the POWER button and lets the fade run its course. */
    void switchPower (bool on)
    {
        gui->runTimerTick(); // the switch shows the power as the timer last saw it, as for a user

        // Clicks only when the state differs, so asking for the current state just ticks and
        // paints.
        if (processor->isPowerOn() != on)
            clickOn (gui->getButton (CorvaneGUI::powerButton));

        ASSERT_EQ (processor->isPowerOn(), on);

        // Ten ticks are what the tests here give the fade to reach its end; the threshold test
        // asserts a fade level of 0 after them.
        for (int i = 0; i < 10; ++i)
            gui->runTimerTick();

        paintOnce();
    }

    /** Puts a band into a given slot without an undo step. */
    void placeBand (int slot, float hz, float width = 2.0f)
    {
        corvane::BandSettings s;
        s.active = true;
        s.frequency = hz;
        s.width = width;
        // Unlike addBand the caller picks the slot, so a test can put bands in chosen slots such
        // as 4 and 6.
        processor->setBandSettings (slot, s, false);
        gui->runTimerTick();
        paintOnce();
    }

    float handleX (int slot) const
    {
        // Read from the band's stored frequency, so it follows whatever a gesture did.
        return frequencyToX (graph->getPlotArea(), processor->readBandSettings (slot).frequency);
    }

    std::unique_ptr<CorvaneAudioProcessor> processor;
    // Owned here; every reset is preceded by editorBeingDeleted.
    std::unique_ptr<CorvaneAudioProcessorEditor> editor;
    // Refreshed whenever the editor is rebuilt, since a new editor gets a new peer.
    juce::ComponentPeer* peer = nullptr;
    CorvaneGUI* gui = nullptr;
    CorvaneGUI::GraphComponent* graph = nullptr;
    GestureCounter gestures;
    // Fake event time in ms; only the gaps matter, the helpers adding 20 per event and 1000 after
    // a release, right-click or wheel.
    juce::int64 time = 100000;
};
} // namespace

//==============================================================================
TEST_F (GraphInteraction, ClickSelectsWithoutAnUndoStep)
{
    // Slot 0 is selected first so the check after the click proves the click moved the selection.
    addBand (200.0f);
    const int second = addBand (3000.0f);
    gui->selectBand (0);

    // 2 px below the handle's centre still grabs it; the press alone opens a gesture and a
    // transaction, and a release without movement closes them with no undo step, though the host
    // saw the gesture begin.
    press (onGraph (3000.0f, 2.0f));
    EXPECT_TRUE (graph->isGestureInProgress());
    EXPECT_TRUE (processor->isTransactionOpen());
    release (onGraph (3000.0f, 2.0f));

    EXPECT_EQ (gui->getSelectedBand(), second);
    EXPECT_FALSE (graph->isGestureInProgress());
    EXPECT_FALSE (processor->canUndo());
    EXPECT_GT (gestures.begun.size(), 0u);

    // Empty plot: the selection stays.
    press (onGraph (40.0f, 100.0f));
    release (onGraph (40.0f, 100.0f));
    EXPECT_EQ (gui->getSelectedBand(), second);
    EXPECT_FALSE (processor->canUndo());
}

TEST_F (GraphInteraction, HandleDragIsOneMoveStepThatUndoPutsBack)
{
    const int slot = addBand (1000.0f);
    const auto plot = graph->getPlotArea();

    // Grabbed 4 px right of its centre: the band keeps that offset to the mouse.
    const auto from = onGraph (1000.0f) + juce::Point<float> (4.0f, 3.0f);
    // The 40 px vertical part of the drag must leave the width alone, as checked below.
    const auto to = from + juce::Point<float> (120.0f, 40.0f);
    drag (from, to);

    const auto moved = processor->readBandSettings (slot);
    // Expected: the frequency under the final x less the 4 px grab offset, within 0.2 % of it.
    EXPECT_NEAR (moved.frequency, xToFrequency (plot, to.x - 4.0f), moved.frequency * 2.0e-3f);
    EXPECT_FLOAT_EQ (moved.width, 2.0f);
    // All the drag's move events together make a single undo step.
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_EQ (undoName(), "Move Compressor Band");

    processor->undo();
    EXPECT_NEAR (processor->readBandSettings (slot).frequency, 1000.0f, 0.5f);
}

TEST_F (GraphInteraction, HandleDraggedPastTheEndsStopsAt20HzAnd20kHz)
{
    const int slot = addBand (1000.0f);
    // 3000 px right is far past the plot, so the frequency must be held at the top of the range.
    drag (onGraph (1000.0f), onGraph (1000.0f) + juce::Point<float> (3000.0f, 0.0f));
    EXPECT_NEAR (processor->readBandSettings (slot).frequency, 20000.0f, 1.0f);

    // The handle now sits on the plot's right edge, which is outside the plot: grab it just left of it.
    paintOnce();
    const auto atEnd = onGraph (20000.0f) - juce::Point<float> (3.0f, 0.0f);
    // 5000 px left runs past the low end in the same way.
    drag (atEnd, atEnd - juce::Point<float> (5000.0f, 0.0f));
    EXPECT_NEAR (processor->readBandSettings (slot).frequency, 20.0f, 0.01f);
    // Two drags give two steps, addBand having cleared the history.
    EXPECT_EQ (undoSteps(), 2);
}

TEST_F (GraphInteraction, EdgeDragIsOneWidthStep)
{
    const int slot = addBand (1000.0f, 2.0f);

    // The upper edge, well away from the handle.
    drag (onGraph (2000.0f, 120.0f), onGraph (8000.0f, 90.0f));

    // Worked from the expectations: the upper edge grabbed at 2000 Hz goes to 8000 Hz while the
    // lower edge stays at 500 Hz, so the band spans four octaves instead of two and the width goes
    // from 2 to 4.
    const auto s = processor->readBandSettings (slot);
    EXPECT_NEAR (s.width, 4.0f, 0.02f);
    EXPECT_NEAR (corvane::lowerEdge (s.frequency, s.width), 500.0f, 2.0f);
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_EQ (undoName(), "Change Compressor Width");

    // The lower edge dragged all the way up stops a quarter octave below the upper one.
    paintOnce();
    // Pulled to 15 kHz the lower edge would pass the upper one; the width stops at its minimum of
    // 0.25 instead.
    drag (onGraph (500.0f, 120.0f), onGraph (15000.0f, 120.0f));
    EXPECT_NEAR (processor->readBandSettings (slot).width, 0.25f, 1.0e-3f);
    EXPECT_EQ (undoSteps(), 2);
}

TEST_F (GraphInteraction, LowerEdgeToTheEndMakesABandFull)
{
    // The upper edge lies beyond 20 kHz and is drawn on the plot's end.
    const int slot = addBand (3000.0f, 5.7f);
    // The lower edge, grabbed 100 px above the centre, is pulled 50 px beyond the 20 Hz end; the
    // width then becomes exactly 10, which the tests treat as a full band.
    const float lower = corvane::lowerEdge (3000.0f, 5.7f);
    drag (onGraph (lower, -100.0f), onGraph (20.0f, -100.0f) - juce::Point<float> (50.0f, 0.0f));
    EXPECT_EQ (processor->readBandSettings (slot).width, 10.0f);

    // A full band is grabbed within 12 s of the plot's ends and shrinks from there.
    paintOnce();
    // Grab distances scale with the GUI, so 11 s stays inside the 12 s zone at any scale.
    const float s = gui->getGuiScale();
    drag (onGraph (20.0f, 100.0f) + juce::Point<float> (11.0f * s, 0.0f), onGraph (1000.0f, 100.0f));
    const auto shrunk = processor->readBandSettings (slot);
    // Dragging from the low end to 1000 Hz leaves the upper edge at 20 kHz, so the full band
    // shrinks from the low side only.
    EXPECT_NEAR (corvane::lowerEdge (shrunk.frequency, shrunk.width), 1000.0f, 5.0f);
    EXPECT_NEAR (corvane::upperEdge (shrunk.frequency, shrunk.width), 20000.0f, 20.0f);
}

TEST_F (GraphInteraction, EachWheelEventIsOneStep)
{
    const int slot = addBand (1000.0f, 2.0f);
    const int other = addBand (100.0f, 1.0f);
    // Selecting the other band first shows the wheel moving the selection to the band under the
    // mouse.
    gui->selectBand (other);

    // From the expected numbers: a 0.1 step adds 0.2 to the width (2 to 2.2), with shift only 0.07
    // (2.2 to 2.27), and a -5 step lowers it by just 0.65, to 1.62.
    wheel (onGraph (1000.0f, 100.0f), 0.1f);
    EXPECT_EQ (gui->getSelectedBand(), slot) << "the wheel selects the band under the mouse";
    EXPECT_NEAR (processor->readBandSettings (slot).width, 2.2f, 0.011f);

    wheel (onGraph (1000.0f, 100.0f), 0.1f, true);
    EXPECT_NEAR (processor->readBandSettings (slot).width, 2.27f, 0.011f);

    wheel (onGraph (1000.0f, 100.0f), -5.0f);
    EXPECT_NEAR (processor->readBandSettings (slot).width, 1.62f, 0.011f);

    // Over empty plot the selected band takes it.
    wheel (onGraph (20000.0f, 100.0f) - juce::Point<float> (30.0f, 0.0f), 0.1f);
    // 30 px inside the right end is empty plot, so the selected band, which the first wheel made
    // slot, takes the step: 1.62 plus 0.2 gives 1.82, while the other band stays at 1.
    EXPECT_NEAR (processor->readBandSettings (slot).width, 1.82f, 0.011f);
    EXPECT_EQ (processor->readBandSettings (other).width, 1.0f);

    // Each of the four wheel events, shifted or not, is its own step.
    EXPECT_EQ (undoSteps(), 4);
    EXPECT_EQ (undoName(), "Adjust Compressor Width");
}

TEST_F (GraphInteraction, DoubleClickOnEmptyPlotAddsABandThere)
{
    addBand (100.0f, 1.0f);
    // 50 px below the centre at 3000 Hz is empty; the new band's frequency is whatever x maps to
    // there, within 0.1 %.
    const auto at = onGraph (3000.0f, 50.0f);
    const float expected = xToFrequency (graph->getPlotArea(), at.x);

    // Move, down, up, move, down, up, 20 ms apart: the second press is a double-click.
    press (at);
    send (at, {});
    press (at);
    release (at);

    const int slot = gui->getSelectedBand();
    // The selection must have moved off slot 0 to the new band.
    ASSERT_NE (slot, 0);
    ASSERT_TRUE (processor->isBandActive (slot));
    EXPECT_NEAR (processor->readBandSettings (slot).frequency, expected, expected * 1.0e-3f);
    EXPECT_EQ (processor->getActiveBandCount(), 2);
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_EQ (undoName(), "Add Band");

    // On a band nothing is added.
    paintOnce();
    // The same spot now lies on the new band's body, so the same double-click adds nothing.
    press (at);
    send (at, {});
    press (at);
    release (at);
    EXPECT_EQ (processor->getActiveBandCount(), 2);
}

//==============================================================================
namespace
{
// Renders a menu as one string: items joined with |, a code of 0 shown as - for a separator, and a
// disabled item followed by (off), as in Add Band Here (off).
juce::String describe (const std::vector<MenuItem>& items)
{
    juce::StringArray s;

    for (const auto& i : items)
        s.add (i.code == 0 ? "-" : i.text + (i.enabled ? "" : " (off)"));

    return s.joinIntoString ("|");
}
} // namespace

TEST_F (GraphInteraction, BandMenuItemsFollowTheClick)
{
    addBand (100.0f, 1.0f);
    const int slot = addBand (2000.0f, 1.0f);
    gui->selectBand (0);

    // The menu names the band by slot plus one; the band's items come first, then a separator and
    // the items that add at the mouse's frequency.
    rightClick (onGraph (2000.0f, 100.0f));
    EXPECT_EQ (gui->getSelectedBand(), slot);
    EXPECT_NE (findMenuWindow (editor.get()), nullptr);
    EXPECT_EQ (describe (graph->getLastMenuItems()),
               "Delete Band 2|Duplicate Band 2|Set Band to Full Width|Bypass Band 2|-|Add Band Here|"
               "Add Full-Width Band Here");
    juce::PopupMenu::dismissAllActiveMenus();
    pump();

    // 20 px inside the right end hits no band: only the add items and, after a separator, deletion
    // of the selected band.
    rightClick (onGraph (20000.0f, 100.0f) - juce::Point<float> (20.0f, 0.0f));
    EXPECT_EQ (describe (graph->getLastMenuItems()), "Add Band Here|Add Full-Width Band Here|-|Delete Selected Band");
    juce::PopupMenu::dismissAllActiveMenus();
    pump();

    // Adds bands at 40, 76, 144.4 Hz and so on until ten are active; at ten, the items that would
    // add a band are offered disabled.
    for (float hz = 40.0f; processor->getActiveBandCount() < 10; hz *= 1.9f)
        addBand (hz, 0.5f);

    rightClick (onGraph (40.0f, 100.0f));
    EXPECT_EQ (describe (graph->getLastMenuItems()), "Delete Band 3|Duplicate Band 3 (off)|Set Band to Full Width|"
                                                     "Bypass Band 3|-|"
                                                     "Add Band Here (off)|Add Full-Width Band Here (off)");
    // Opening menus and choosing nothing leaves no transaction open and no step.
    EXPECT_FALSE (processor->isTransactionOpen());
    EXPECT_FALSE (processor->canUndo()) << "a right-click changes nothing";
}

TEST_F (GraphInteraction, BandMenuResults)
{
    const int slot = addBand (2000.0f, 1.0f);

    // Set Band to Full Width: the third enabled item for a hit band.
    rightClick (onGraph (2000.0f, 100.0f));
    // Indices count enabled items only: 0 Delete, 1 Duplicate, 2 Full Width, 3 Bypass; the
    // separator is skipped.
    chooseMenuItem (2);
    EXPECT_EQ (processor->readBandSettings (slot).width, 10.0f);
    EXPECT_EQ (undoName(), "Edit Band");

    // Bypass, then bring back: one step each, the item saying which it does.
    rightClick (onGraph (2000.0f, 0.0f));
    chooseMenuItem (3);
    EXPECT_TRUE (processor->isBandBypassed (slot));
    EXPECT_EQ (undoName(), "Bypass Band");
    rightClick (onGraph (2000.0f, 0.0f));
    // Once bypassed, the fourth item changes its text to bring the band back, and choosing it is a
    // step of its own.
    EXPECT_EQ (graph->getLastMenuItems()[3].text, "Bring Back Band " + juce::String (slot + 1));
    chooseMenuItem (3);
    EXPECT_FALSE (processor->isBandBypassed (slot));
    EXPECT_EQ (undoName(), "Band Back In");

    // Duplicate: a copy of the band beside it in a new slot, which is selected.
    rightClick (onGraph (2000.0f, 0.0f));
    chooseMenuItem (1);
    const int copy = gui->getSelectedBand();
    ASSERT_NE (copy, slot);
    // The copy sits one handle spacing right of the original in x, within 0.01 px, and keeps the
    // original's full width.
    EXPECT_NEAR (frequencyToX (graph->getPlotArea(), processor->readBandSettings (copy).frequency),
                 frequencyToX (graph->getPlotArea(), 2000.0f) + handleSpacing (gui->getGuiScale()), 0.01f);
    EXPECT_EQ (processor->readBandSettings (copy).width, 10.0f);
    EXPECT_EQ (undoName(), "Add Band");

    // Add Full-Width Band Here on empty space: two steps, the new band full.
    processor->deleteBand (copy);
    processor->setBandParameter (slot, corvane::widthField, 1.0f);
    processor->getUndoManager().clearUndoHistory();
    paintOnce();
    rightClick (onGraph (100.0f, 100.0f));
    // On empty plot the enabled items start with Add Band Here, so index 1 is Add Full-Width Band
    // Here.
    chooseMenuItem (1);
    const int added = gui->getSelectedBand();
    ASSERT_NE (added, slot);
    EXPECT_NEAR (processor->readBandSettings (added).frequency, 100.0f, 0.5f);
    EXPECT_EQ (processor->readBandSettings (added).width, 10.0f);
    EXPECT_EQ (processor->readBandSettings (slot).width, 1.0f);
    // The full-width add leaves two steps; the existing band keeps width 1.
    EXPECT_EQ (undoSteps(), 2);

    // Delete Band on a hit band.
    paintOnce();
    rightClick (onGraph (2000.0f, 100.0f));
    // Delete is the first item of a hit band's menu.
    chooseMenuItem (0);
    EXPECT_FALSE (processor->isBandActive (slot));
    EXPECT_EQ (undoName(), "Delete Band");
}

TEST_F (GraphInteraction, MenuResultAfterTheEditorClosedIsDropped)
{
    const int slot = addBand (2000.0f, 1.0f);
    // The menu stays open on the desktop after the editor and its graph are destroyed.
    rightClick (onGraph (2000.0f, 100.0f));
    auto* menu = findMenuWindow (editor.get());
    ASSERT_NE (menu, nullptr);

    processor->editorBeingDeleted (editor.get());
    editor.reset();

    // "Delete Band 1", chosen after the graph has gone.
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pump (60);

    // The choice arrives with nothing left to apply it, so the band stays and no step is recorded.
    EXPECT_TRUE (processor->isBandActive (slot));
    EXPECT_FALSE (processor->canUndo());
}

TEST_F (GraphInteraction, UndoInTheMiddleOfADragRecordsNothingUntilMouseUp)
{
    const int slot = addBand (1000.0f);
    // A first 60 px drag gives one step for the Ctrl+Z below to take back.
    drag (onGraph (1000.0f), onGraph (1000.0f) + juce::Point<float> (60.0f, 0.0f));
    ASSERT_EQ (undoSteps(), 1);
    paintOnce();

    const auto from = onGraph (processor->readBandSettings (slot).frequency);
    press (from);
    moveTo (from + juce::Point<float> (30.0f, 0.0f));
    // Ctrl+Z through the peer while the button is still held undoes the previous drag at once; the
    // drag in progress must record nothing from then on.
    peer->handleKeyPress (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_NEAR (processor->readBandSettings (slot).frequency, 1000.0f, 0.5f) << "the first drag is undone";

    for (int i = 1; i <= 4; ++i)
        moveTo (from + juce::Point<float> (30.0f + 10.0f * (float) i, 0.0f));

    release (from + juce::Point<float> (70.0f, 0.0f));
    // After the release no step and no step description remain, so the interrupted drag's changes
    // went unrecorded.
    EXPECT_FALSE (processor->canUndo());
    EXPECT_TRUE (processor->getUndoManager().getUndoDescriptions().isEmpty());
    EXPECT_FALSE (processor->isTransactionOpen());

    // The next drag records its step again.
    paintOnce();
    // The handle moved back with the undo, so its position is read afresh.
    const auto next = onGraph (processor->readBandSettings (slot).frequency);
    drag (next, next - juce::Point<float> (50.0f, 0.0f));
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_EQ (undoName(), "Move Compressor Band");
}

//==============================================================================
TEST_F (GraphInteraction, HostAutomationDuringADragIsNotOverwritten)
{
    const int slot = addBand (1000.0f);
    const auto from = onGraph (1000.0f);
    press (from);
    moveTo (from + juce::Point<float> (20.0f, 0.0f));

    // The host moves the threshold of the same band meanwhile.
    auto* threshold = processor->getBandParameter (slot, corvane::thresholdField);
    threshold->setValueNotifyingHost (threshold->convertTo0to1 (-41.0f));
    moveTo (from + juce::Point<float> (40.0f, 0.0f));
    release (from + juce::Point<float> (40.0f, 0.0f));

    EXPECT_NEAR (processor->readBandSettings (slot).threshold, -41.0f, 0.01f);
    EXPECT_FALSE (processor->isTransactionOpen());
    EXPECT_EQ (undoSteps(), 1);
}

TEST_F (GraphInteraction, BandSwitchedOffDuringADragEndsCleanly)
{
    const int slot = addBand (1000.0f);
    const auto from = onGraph (1000.0f);
    press (from);
    moveTo (from + juce::Point<float> (20.0f, 0.0f));

    // The band is switched off through its parameter between two drag events.
    processor->setBandParameter (slot, corvane::activeField, 0.0f);
    moveTo (from + juce::Point<float> (60.0f, 0.0f));
    EXPECT_FALSE (processor->isBandActive (slot)) << "a drag does not bring a band back";
    release (from + juce::Point<float> (60.0f, 0.0f));

    // The release must still end the gesture and close the transaction though the band is off.
    EXPECT_FALSE (graph->isGestureInProgress());
    EXPECT_FALSE (processor->isTransactionOpen());
}

TEST_F (GraphInteraction, EditorClosedDuringADragClosesTheStep)
{
    addBand (1000.0f);
    const auto from = onGraph (1000.0f);
    press (from);
    moveTo (from + juce::Point<float> (30.0f, 0.0f));
    ASSERT_TRUE (processor->isTransactionOpen());

    // Closing the editor mid-drag closes the transaction and keeps what was done as one step.
    processor->editorBeingDeleted (editor.get());
    editor.reset();

    EXPECT_FALSE (processor->isTransactionOpen());
    EXPECT_EQ (undoSteps(), 1);
}

//==============================================================================
TEST_F (GraphInteraction, ThresholdDragBelowTheScaleGivesMinus60AndTheKnobFollows)
{
    const int slot = addBand (1000.0f);
    const float s = gui->getGuiScale();
    // The handle sits at the bar's centre x and at the y of -24 dB, where the new band's threshold
    // starts, as the undo at the end shows.
    const auto l = BandMeterGeometry::layout (gui->getBandMeterArea(), s);
    const juce::Point<float> handle{ l.barArea.getCentreX(), BandMeterGeometry::levelToY (l, -24.0f) };

    // The right button does nothing.
    send (handle, {}, gui);
    // A right-button down and up on the handle, sent to the GUI component in its own coordinates,
    // must not open a transaction.
    send (handle, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), gui);
    send (handle, {}, gui);
    EXPECT_FALSE (processor->isTransactionOpen());

    press (handle, gui);
    // A left press opens the transaction before any move.
    EXPECT_TRUE (processor->isTransactionOpen());
    // Moving 40 px up changes the threshold, and the knob shows the same value within 1e-4.
    moveTo (handle + juce::Point<float> (0.0f, -40.0f), gui);
    EXPECT_NEAR (gui->getKnob (CorvaneGUI::thresholdKnob).getValue(), processor->readBandSettings (slot).threshold,
                 1.0e-4);
    // 80 px below the scale's bottom is past its range; the threshold stops at -60 and knob, label
    // and processor agree.
    moveTo ({ handle.x, l.scale.getBottom() + 80.0f }, gui);
    release ({ handle.x, l.scale.getBottom() + 80.0f }, gui);

    EXPECT_EQ (processor->readBandSettings (slot).threshold, -60.0f);
    EXPECT_EQ (gui->getKnob (CorvaneGUI::thresholdKnob).getValue(), -60.0);
    EXPECT_EQ (gui->getValueLabel (CorvaneGUI::thresholdKnob).getText(), "-60.0 dB");
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_EQ (undoName(), "Adjust Threshold");

    processor->undo();
    EXPECT_NEAR (processor->readBandSettings (slot).threshold, -24.0f, 1.0e-3f);
}

TEST_F (GraphInteraction, EditorClosedDuringAThresholdDragClosesTheStep)
{
    const int slot = addBand (1000.0f);
    const auto l = BandMeterGeometry::layout (gui->getBandMeterArea(), gui->getGuiScale());
    const juce::Point<float> handle{ l.barArea.getCentreX(), BandMeterGeometry::levelToY (l, -24.0f) };
    press (handle, gui);
    // 30 px down lowers the threshold before the editor closes.
    moveTo (handle + juce::Point<float> (0.0f, 30.0f), gui);
    ASSERT_TRUE (processor->isTransactionOpen());

    processor->editorBeingDeleted (editor.get());
    editor.reset();

    EXPECT_FALSE (processor->isTransactionOpen());
    // The lowered value stays and is recorded as one step under the threshold's name.
    EXPECT_LT (processor->readBandSettings (slot).threshold, -24.0f);
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_EQ (undoName(), "Adjust Threshold");
}

TEST_F (GraphInteraction, ThresholdHandleIsNotGrabbedWithoutABandOrWithPowerOff)
{
    const auto l = BandMeterGeometry::layout (gui->getBandMeterArea(), gui->getGuiScale());
    const juce::Point<float> handle{ l.barArea.getCentreX(), BandMeterGeometry::levelToY (l, -24.0f) };

    // With no band there is nothing to adjust: press and release record nothing.
    press (handle, gui);
    release (handle, gui);
    EXPECT_FALSE (processor->canUndo());

    const int slot = addBand (1000.0f);
    auto* power = processor->getParameterTree().getParameter ("power");
    // The power goes off through its parameter as a host would, and the ticks let the fade reach
    // 0.
    power->setValueNotifyingHost (0.0f);

    for (int i = 0; i < 10; ++i)
        gui->runTimerTick();

    ASSERT_EQ (gui->getPowerFadeLevel(), 0.0f);
    press (handle, gui);
    moveTo (handle + juce::Point<float> (0.0f, 50.0f), gui);
    release (handle + juce::Point<float> (0.0f, 50.0f), gui);
    // The threshold stays at -24 dB and no step appears.
    EXPECT_EQ (processor->readBandSettings (slot).threshold, -24.0f);
    EXPECT_FALSE (processor->canUndo());
}

//==============================================================================
TEST_F (GraphInteraction, HandlesAreDrawnWhereTheMouseFindsThem)
{
    // Slot a is narrow and selected, slot b full width; the full band's faint region covers a's
    // handle.
    const int a = addBand (150.0f, 1.0f);
    const int b = addBand (5000.0f, 10.0f);
    gui->selectBand (a);
    const auto image = gui->renderToImage();

    for (const int slot : { a, b })
    {
        const auto s = processor->readBandSettings (slot);
        const auto shape = bandShape (graph->getPlotArea(), gui->getGuiScale(), s.frequency, s.width, slot == a);
        // A point 0.7 handle radii above the handle's centre, inside the disc; adding the graph's
        // position turns graph coordinates into image pixels.
        const auto inDisc = graph->getBoundsInParent().getPosition().toFloat()
                            + juce::Point<float> (shape.centre, shape.handleY - 0.7f * shape.handleRadius);
        const auto pixel = image.getPixelAt (juce::roundToInt (inDisc.x), juce::roundToInt (inDisc.y));
        const auto colour = BandColours::forSlot (slot);

        // The full band's faint region lies over the lower slot's handle.
        const int tolerance = slot == b ? 0 : 12;
        EXPECT_NEAR (pixel.getRed(), colour.getRed(), tolerance) << "slot " << slot;
        EXPECT_NEAR (pixel.getGreen(), colour.getGreen(), tolerance) << "slot " << slot;
        EXPECT_NEAR (pixel.getBlue(), colour.getBlue(), tolerance) << "slot " << slot;
        // The hit test at the same graph point must find the band whose colour was drawn there.
        EXPECT_EQ (graph->hitTestAt ({ shape.centre, shape.handleY - 0.7f * shape.handleRadius }).slot, slot);
    }

    // On a display of twice the pixel density the handle sits at twice the coordinates.
    const auto doubled = gui->renderToImage (2.0f);
    const auto s = processor->readBandSettings (b);
    const auto shape = bandShape (graph->getPlotArea(), gui->getGuiScale(), s.frequency, s.width, false);
    // At density 2 the doubled point must show b's colour exactly, with no tolerance.
    const auto inDisc = (graph->getBoundsInParent().getPosition().toFloat()
                         + juce::Point<float> (shape.centre, shape.handleY - 0.7f * shape.handleRadius))
                        * 2.0f;
    EXPECT_EQ (doubled.getPixelAt (juce::roundToInt (inDisc.x), juce::roundToInt (inDisc.y)).getARGB(),
               BandColours::forSlot (b).getARGB());

    // With the power off only the dark panel remains in the plot.
    processor->getParameterTree().getParameter ("power")->setValueNotifyingHost (0.0f);

    for (int i = 0; i < 10; ++i)
        gui->runTimerTick();

    const auto off = gui->renderToImage();
    // The plot's centre in GUI pixels, compared with one fixed ARGB value.
    const auto centre = graph->getBoundsInParent().getPosition() + graph->getPlotArea().getCentre().roundToInt();
    EXPECT_EQ (off.getPixelAt (centre.x, centre.y).getARGB(), 0xFF030508u);
}

TEST_F (GraphInteraction, NeedsRepaintOnlyWhenWhatItShowsChanged)
{
    // addBand has already painted, so nothing is pending to start with.
    const int slot = addBand (1000.0f);
    EXPECT_FALSE (graph->needsRepaint());

    // Applies a change, expects the graph to ask for a repaint, then paints and expects the
    // request cleared; the label names the failing case.
    const auto changes = [&] (const char* what, auto&& change)
    {
        change();
        EXPECT_TRUE (graph->needsRepaint()) << what;
        paintOnce();
        EXPECT_FALSE (graph->needsRepaint()) << what;
    };

    changes ("frequency", [&] { processor->setBandParameter (slot, corvane::frequencyField, 1500.0f); });
    changes ("width", [&] { processor->setBandParameter (slot, corvane::widthField, 3.0f); });
    changes ("gain reduction", [&] { processor->setBandMeters (slot, -20.0f, 4.5f); });
    changes ("make-up", [&] { processor->setBandParameter (slot, corvane::makeupField, 6.0f); });
    // Slot 5 is switched on through its parameter, adding a band without addBand.
    changes ("a band added", [&] { processor->setBandParameter (5, corvane::activeField, 1.0f); });
    changes ("selection", [&] { gui->selectBand (5); });

    // Every band's reduction shows on its handle and in the curve, selected or not.
    changes ("gain reduction of a band without a read-out", [&] { processor->setBandMeters (slot, -20.0f, 7.5f); });
    changes ("solo", [&] { processor->setMonitor ({ CorvaneAudioProcessor::MonitorMode::solo, slot }); });
    changes ("listen", [&] { processor->setMonitor ({ CorvaneAudioProcessor::MonitorMode::listen, slot }); });
    changes ("monitoring off", [&] { processor->setMonitor ({}); });

    // Neither a threshold nor a detector level is shown.
    processor->setBandParameter (slot, corvane::thresholdField, -40.0f);
    // Only the second meter value changes; the reduction stays at the 7.5 just set, so the graph
    // has nothing new to show.
    processor->setBandMeters (slot, -30.0f, 7.5f);
    EXPECT_FALSE (graph->needsRepaint());

    changes ("spectra",
             [&]
             {
                 // Eight stereo blocks of noise from a fixed seed, values from -0.5 to 0.5, give
                 // the spectra something to show, the same on every run.
                 processor->prepareToPlay (48000.0, 512);
                 juce::AudioBuffer<float> buffer (2, 512);
                 juce::MidiBuffer midi;
                 juce::Random random (7);

                 for (int block = 0; block < 8; ++block)
                 {
                     for (int ch = 0; ch < 2; ++ch)
                         for (int i = 0; i < 512; ++i)
                             buffer.setSample (ch, i, random.nextFloat() - 0.5f);

                     processor->processBlock (buffer, midi);
                 }
             });
}

TEST_F (GraphInteraction, CursorsFollowWhatIsUnderTheMouse)
{
    addBand (1000.0f, 2.0f);
    // Moves the mouse over the component with no button and reads the cursor it then shows.
    const auto cursorAt = [&] (juce::Component& c, juce::Point<float> p)
    {
        send (p, {}, &c);
        return c.getMouseCursor();
    };

    // For a band at 1000 Hz and width 2: the handle, the upper edge at 2000 Hz, the body at 700
    // Hz, empty plot at 5000 Hz and the graph's corner.
    EXPECT_EQ (cursorAt (*graph, onGraph (1000.0f)), juce::MouseCursor::DraggingHandCursor);
    EXPECT_EQ (cursorAt (*graph, onGraph (2000.0f, 100.0f)), juce::MouseCursor::LeftRightResizeCursor);
    EXPECT_EQ (cursorAt (*graph, onGraph (700.0f, 100.0f)), juce::MouseCursor::DraggingHandCursor);
    EXPECT_EQ (cursorAt (*graph, onGraph (5000.0f, 100.0f)), juce::MouseCursor::NormalCursor);
    EXPECT_EQ (cursorAt (*graph, { 2.0f, 2.0f }), juce::MouseCursor::NormalCursor);

    const auto l = BandMeterGeometry::layout (gui->getBandMeterArea(), gui->getGuiScale());
    const juce::Point<float> handle{ l.barArea.getCentreX(), BandMeterGeometry::levelToY (l, -24.0f) };
    // The threshold handle gets an up-down cursor; 40 px below it, none.
    EXPECT_EQ (cursorAt (*gui, handle), juce::MouseCursor::UpDownResizeCursor);
    EXPECT_EQ (cursorAt (*gui, handle + juce::Point<float> (0.0f, 40.0f)), juce::MouseCursor::NormalCursor);
}

TEST_F (GraphInteraction, BandMeterShowsBarsOnlyForAUsableBandWithPowerOn)
{
    const auto l = BandMeterGeometry::layout (gui->getBandMeterArea(), gui->getGuiScale());

    // Just under the top of the input bar's trough, above any level it shows.
    const auto inTrough = l.inputBar.getTopLeft().toInt() + juce::Point<int> (l.inputBar.getWidth() / 2, 6);
    const auto pixelAt = [&] (juce::Point<int> p) { return gui->renderToImage().getPixelAt (p.x, p.y).getARGB(); };

    // Checked against fixed ARGB values: the trough colour shows only with a band and the power
    // on, and another colour with the power off.
    EXPECT_NE (pixelAt (inTrough), 0xFF070B10u) << "no bars without a band";

    addBand (1000.0f);
    EXPECT_EQ (pixelAt (inTrough), 0xFF070B10u);

    processor->getParameterTree().getParameter ("power")->setValueNotifyingHost (0.0f);

    for (int i = 0; i < 10; ++i)
        gui->runTimerTick();

    EXPECT_EQ (pixelAt (inTrough), 0xFF020406u) << "the dark box of a meter with the power off";
}

//==============================================================================
TEST_F (GraphInteraction, TheHandleDrawnOnTopIsTheOneAClickFinds)
{
    // Bands 5 and 7 with their handles half over each other: whichever is selected lies on top, and
    // wherever a pixel shows one of them, a click there finds that one.
    const float s = gui->getGuiScale();
    // Slot 6 goes 12 s px right of slot 4's handle, close enough for the handles to overlap.
    const auto plot = graph->getPlotArea();
    placeBand (4, 1000.0f);
    placeBand (6, xToFrequency (plot, frequencyToX (plot, 1000.0f) + 12.0f * s));
    const auto origin = graph->getBoundsInParent().getPosition().toFloat();

    for (const int selected : { 4, 6 })
    {
        gui->selectBand (selected);
        const auto image = gui->renderToImage();
        std::map<int, int> seen;

        // Scans pixel by pixel from 16 s left of one handle to 16 s right of the other, in two
        // rows at 0.7 times 9 s above and below the centre.
        for (float x = handleX (4) - 16.0f * s; x <= handleX (6) + 16.0f * s; x += 1.0f)
        {
            for (const float dy : { -0.7f, 0.7f })
            {
                const juce::Point<float> p{ x, plot.getCentreY() + dy * 9.0f * s };
                const auto at = (origin + p).roundToInt();
                const auto pixel = image.getPixelAt (at.x, at.y);

                for (const int slot : { 4, 6 })
                {
                    const auto colour = BandColours::forSlot (slot);

                    // The regions of the bands drawn later tint a handle a little.
                    if (std::abs (pixel.getRed() - colour.getRed()) <= 14
                        && std::abs (pixel.getGreen() - colour.getGreen()) <= 14
                        && std::abs (pixel.getBlue() - colour.getBlue()) <= 14)
                    {
                        // A pixel within 14 per channel of a band's colour counts as showing it,
                        // and the hit test at that pixel's centre must name that band.
                        ++seen[slot];
                        // Adding half a pixel and subtracting the graph's origin turns the image
                        // pixel back into graph coordinates at its centre.
                        const auto pixelCentre = at.toFloat() + juce::Point<float> (0.5f, 0.5f) - origin;
                        EXPECT_EQ (graph->hitTestAt (pixelCentre).slot, slot) << "selected " << selected << ", x " << x;
                    }
                }
            }
        }

        // More than four matching pixels each: both handles stay partly visible whichever is
        // selected.
        EXPECT_GT (seen[4], 4) << "selected " << selected;
        EXPECT_GT (seen[6], 4) << "selected " << selected;

        // Between the two centres the selected handle is drawn, and the band menu names it.
        rightClick ({ 0.5f * (handleX (4) + handleX (6)), plot.getCentreY() });
        EXPECT_EQ (graph->getLastMenuItems().front().text, "Delete Band " + juce::String (selected + 1));
        EXPECT_EQ (gui->getSelectedBand(), selected);
        juce::PopupMenu::dismissAllActiveMenus();
        pump();
    }
}

TEST_F (GraphInteraction, NewBandsAndCopiesLandWhereTheyCanBeSeenAndGrabbed)
{
    auto& add = gui->getButton (CorvaneGUI::addButton);

    // Three clicks on the add button add three bands, a step each; the first lands at 1000 Hz.
    for (int i = 0; i < 3; ++i)
        clickOn (add);

    ASSERT_EQ (processor->getActiveBandCount(), 3);
    EXPECT_FLOAT_EQ (processor->readBandSettings (0).frequency, 1000.0f);
    paintOnce();

    // A copy of the first band, from its menu.
    rightClick (onGraph (1000.0f));
    // Index 1 on a hit band is Duplicate.
    chooseMenuItem (1);
    ASSERT_EQ (processor->getActiveBandCount(), 4);
    const int copy = gui->getSelectedBand();
    EXPECT_EQ (processor->readBandSettings (copy).width, processor->readBandSettings (0).width);

    const float spacing = handleSpacing (gui->getGuiScale());

    // Every pair of handles is at least 0.99 handle spacings apart, so none hides another.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_GE (std::abs (handleX (a) - handleX (b)), 0.99f * spacing) << a << " and " << b;

    // Every one of them is grabbed where its handle is drawn.
    for (const int slot : { 2, 0, 3, 1 })
    {
        // Clicked in a mixed order, each handle's centre must select its own band.
        const juce::Point<float> handle{ handleX (slot), graph->getPlotArea().getCentreY() };
        press (handle);
        release (handle);
        EXPECT_EQ (gui->getSelectedBand(), slot);
        paintOnce();
    }

    // Only the four adds are in the history; the selecting clicks recorded nothing.
    EXPECT_EQ (processor->getUndoManager().getUndoDescriptions(),
               juce::StringArray ({ "Add Band", "Add Band", "Add Band", "Add Band" }));
}

TEST_F (GraphInteraction, WithThePowerOffNothingThatIsHiddenTakesEdits)
{
    const int slot = addBand (1000.0f);
    addBand (100.0f, 1.0f);
    wheel (onGraph (1000.0f, 100.0f), 0.2f); // one step to undo
    gui->selectBand (slot);
    // Keyboard focus on the GUI lets the Delete and Ctrl+Z keys below reach it.
    gui->grabKeyboardFocus();
    switchPower (false);
    // The state with the power off, compared after every attempt below.
    const auto before = processor->captureState();

    // The graph: drag, wheel, double-click, a click on another band, the band menu.
    drag (onGraph (1000.0f), onGraph (1000.0f) + juce::Point<float> (80.0f, 0.0f));
    wheel (onGraph (1000.0f, 100.0f), 0.5f);
    const auto empty = onGraph (5000.0f, 50.0f);
    // Double-click on empty plot, which adds a band with the power on.
    press (empty);
    send (empty, {});
    press (empty);
    release (empty);
    // A click on the 100 Hz band must not select it.
    press (onGraph (100.0f));
    release (onGraph (100.0f));
    EXPECT_EQ (gui->getSelectedBand(), slot);
    rightClick (onGraph (1000.0f));
    EXPECT_EQ (findMenuWindow (editor.get()), nullptr);
    send (onGraph (1000.0f), {});
    EXPECT_EQ (graph->getMouseCursor(), juce::MouseCursor::NormalCursor);

    // The header's band buttons and the control panel.
    for (const auto b : { CorvaneGUI::addButton, CorvaneGUI::deleteButton, CorvaneGUI::mainButton,
                          CorvaneGUI::sidechainButton, CorvaneGUI::fullButton })
    {
        // Each header button is disabled yet clicked anyway, to show the click does nothing.
        EXPECT_FALSE (gui->getButton (b).isEnabled()) << b;
        clickOn (gui->getButton (b));
    }

    // Every knob, Mix and Output too: they fade out with the rest.
    for (int k = 0; k < CorvaneGUI::numKnobs; ++k)
    {
        auto& knob = gui->getKnob ((CorvaneGUI::Knob) k);
        EXPECT_FALSE (knob.isEnabled()) << k;
        EXPECT_FALSE (gui->getValueLabel ((CorvaneGUI::Knob) k).isEnabled()) << k;
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        // Dragging each knob 60 px up would change its value if it took edits.
        drag (centre, centre - juce::Point<float> (0.0f, 60.0f), &knob);
    }

    // The keys and the menu bar's Undo and Redo.
    EXPECT_TRUE (gui->hasKeyboardFocus (true));
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::deleteKey));
    peer->handleKeyPress (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));
    auto& menuBar = editor->getMenuBar();
    // The menu bar reads the undo state when refreshed; with the power off Undo stays disabled.
    menuBar.refresh();
    EXPECT_FALSE (menuBar.getUndoButton().isEnabled());
    clickOn (menuBar.getUndoButton());

    gui->runTimerTick();
    // After a tick the state must equal the captured one, and the wheel's step must still be the
    // only one.
    EXPECT_TRUE (processor->captureState().isEquivalentTo (before)) << "something changed unseen";
    EXPECT_EQ (undoSteps(), 1);

    // What works with the power off: the switch itself, the presets and the display size.
    EXPECT_TRUE (gui->getButton (CorvaneGUI::powerButton).isEnabled());
    EXPECT_TRUE (menuBar.getPresetButton().isEnabled());
    EXPECT_TRUE (menuBar.getSettingsButton().isEnabled());

    // With the power on again, all of it takes edits again.
    switchPower (true);
    menuBar.refresh();
    EXPECT_TRUE (menuBar.getUndoButton().isEnabled());
    EXPECT_TRUE (gui->getKnob (CorvaneGUI::ratioKnob).isEnabled());
    drag (onGraph (1000.0f), onGraph (1000.0f) + juce::Point<float> (80.0f, 0.0f));
    // 80 px right of 1000 Hz now moves the band above 1200 Hz, a second step after the wheel's.
    EXPECT_GT (processor->readBandSettings (slot).frequency, 1200.0f);
    EXPECT_EQ (undoSteps(), 2);
}

TEST_F (GraphInteraction, AMenuItemChosenAfterThePowerWentOffDoesNothing)
{
    const int slot = addBand (2000.0f, 1.0f);
    rightClick (onGraph (2000.0f, 100.0f));

    // The host switches the power off while the menu is open; then "Delete Band 1" is chosen.
    processor->getParameterTree().getParameter ("power")->setValueNotifyingHost (0.0f);
    chooseMenuItem (0);

    EXPECT_TRUE (processor->isBandActive (slot));
    EXPECT_EQ (undoSteps(), 0);
}

TEST_F (GraphInteraction, UndoAndRedoLeaveThePowerAsTheUserSetIt)
{
    TestFolder temp;
    // Presets are saved into a temporary folder the test owns.
    processor->getPresetLibrary().setBaseFolder (temp.folder);
    auto& add = gui->getButton (CorvaneGUI::addButton);
    auto& menuBar = editor->getMenuBar();

    switchPower (false);
    // The add button does nothing with the power off, so the preset saved next holds no band and
    // the power off.
    clickOn (add);
    EXPECT_EQ (processor->getActiveBandCount(), 0) << "no band added unseen";
    ASSERT_TRUE (processor->saveUserPreset ("Bypassed"));

    // A band, then the preset saved with the power off: loading it switches the power off.
    switchPower (true);
    clickOn (add);
    ASSERT_EQ (processor->getActiveBandCount(), 1);
    // Loading that preset removes the band and switches the power off; switching it on again adds
    // no step, so the load stays the latest step.
    ASSERT_TRUE (processor->loadUserPreset ("Bypassed"));
    ASSERT_FALSE (processor->isPowerOn());
    switchPower (true);

    // Undo takes the load back and redo does it again; the power stays on through both.
    menuBar.refresh();
    // Undo takes the load back, the band returns, and the power stays on.
    clickOn (menuBar.getUndoButton());
    EXPECT_EQ (processor->getActiveBandCount(), 1);
    EXPECT_TRUE (processor->isPowerOn());

    gui->grabKeyboardFocus();
    // Ctrl+Shift+Z through the peer redoes the load, and the power still stays on.
    peer->handleKeyPress (
        juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (processor->getActiveBandCount(), 0);
    EXPECT_TRUE (processor->isPowerOn());

    // Power off, power on, undo: the load is taken back and the power stays on.
    switchPower (false);
    switchPower (true);
    // Toggling the power in between added no step, so Ctrl+Z takes back the load again.
    peer->handleKeyPress (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_EQ (processor->getActiveBandCount(), 1);
    EXPECT_TRUE (processor->isPowerOn());
}

//==============================================================================
namespace
{
// Counts pixels that differ exactly; -1 for pictures of different size, 0 when they match.
int differentPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return -1;

    int count = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++count;

    return count;
}
} // namespace

TEST_F (GraphInteraction, HoveringEmptySpaceShowsTheReadoutThereButNotOverABand)
{
    addBand (1000.0f, 1.0f);
    const auto plain = gui->renderToImage();

    // Empty space: the next frame has something new to show, and shows it.
    send (onGraph (100.0f, 40.0f), {});
    // A move over empty plot requests a frame, the frame clears the request, and more than 500
    // pixels differ from the plain picture.
    EXPECT_TRUE (graph->needsRepaint());
    const auto hovering = gui->renderToImage();
    EXPECT_FALSE (graph->needsRepaint());
    EXPECT_GT (differentPixels (plain, hovering), 500);

    // Over the band's handle the band's own read-out is enough.
    send (onGraph (1000.0f), {});
    EXPECT_EQ (differentPixels (plain, gui->renderToImage()), 0);

    // Back over empty space, then off the graph: gone again.
    send (onGraph (5000.0f, -40.0f), {});
    EXPECT_GT (differentPixels (plain, gui->renderToImage()), 500);
    // Moving over the menu bar takes the mouse off the graph, and the picture is the plain one
    // again.
    send ({ 5.0f, 5.0f }, {}, &editor->getMenuBar());
    EXPECT_EQ (differentPixels (plain, gui->renderToImage()), 0);
}

namespace
{
/** The smallest rectangle holding every pixel in which two pictures of one size differ. */
juce::Rectangle<int> differenceBounds (const juce::Image& a, const juce::Image& b)
{
    // Starts empty and grows by each differing pixel's 1 by 1 rectangle; stays empty for identical
    // pictures.
    juce::Rectangle<int> bounds;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                          : bounds.getUnion (juce::Rectangle<int> (x, y, 1, 1));

    return bounds;
}
} // namespace

TEST_F (GraphInteraction, HoveringAnotherBandsHandleShowsItsReadout)
{
    const int low = addBand (200.0f, 1.0f);
    const int high = addBand (3000.0f, 1.0f);
    gui->selectBand (high);
    // The low band, not selected, gets meter values so its read-out has a reduction to show.
    processor->setBandMeters (low, -20.0f, 3.0f);
    paintOnce();
    const auto plain = gui->renderToImage();

    // The handle of a band without a read-out: its frequency, width and reduction.
    send (onGraph (200.0f, 4.0f), {});
    // 4 px below the low band's handle centre still counts as over the handle.
    EXPECT_TRUE (graph->needsRepaint());
    EXPECT_GT (differentPixels (plain, gui->renderToImage()), 500);

    // Its body away from the handle: nothing.
    send (onGraph (200.0f, 100.0f), {});
    // 100 px below, on the body, the picture stays as it was.
    EXPECT_EQ (differentPixels (plain, gui->renderToImage()), 0);
}

TEST_F (GraphInteraction, BannerShowsWhichBandIsSoloedOrListenedTo)
{
    const int slot = addBand (1000.0f);
    const auto plain = gui->renderToImage();
    const auto plot = graph->getPlotArea();
    // The top 40 px of the plot, moved into GUI coordinates by the graph's position.
    const auto bannerArea = plot.withHeight (40.0f) + gui->getLocalPoint (graph, juce::Point<float>());

    for (const auto mode : { CorvaneAudioProcessor::MonitorMode::solo, CorvaneAudioProcessor::MonitorMode::listen })
    {
        processor->setMonitor ({ mode, slot });
        const auto shown = gui->renderToImage();
        const auto changed = differenceBounds (plain, shown);
        // Solo and listen each change pixels over more than 60 px of width, all inside that strip.
        EXPECT_GT (changed.getWidth(), 60) << (int) mode;
        EXPECT_TRUE (bannerArea.contains (changed.toFloat())) << changed.toString();
    }

    processor->setMonitor ({});
    EXPECT_EQ (differentPixels (plain, gui->renderToImage()), 0);
}

TEST_F (GraphInteraction, MiddleButtonHeldOnABandSolosItUntilReleased)
{
    using Mode = CorvaneAudioProcessor::MonitorMode;
    const int low = addBand (200.0f);
    const int high = addBand (3000.0f);
    gui->selectBand (low);
    const juce::ModifierKeys middle (juce::ModifierKeys::middleButtonModifier);
    // A copy of the begun counts, compared at the end to show no gesture began.
    const auto gesturesBefore = gestures.begun;

    // On the handle: soloed while held, selected, and nothing moves however the mouse goes.
    send (onGraph (3000.0f), {});
    // Middle button down after a move onto the high band's handle.
    send (onGraph (3000.0f), middle);
    EXPECT_EQ (processor->getMonitor(), (CorvaneAudioProcessor::Monitor{ Mode::solo, high }));
    EXPECT_EQ (gui->getSelectedBand(), high);
    EXPECT_TRUE (graph->isSoloHeld());
    EXPECT_FALSE (graph->isGestureInProgress());
    EXPECT_FALSE (processor->isTransactionOpen());

    // Moving with the middle button held must not move the band.
    send (onGraph (5000.0f, 30.0f), middle);
    EXPECT_FLOAT_EQ (processor->readBandSettings (high).frequency, 3000.0f);
    // release sends an event without buttons, which ends the solo.
    release (onGraph (5000.0f, 30.0f));
    EXPECT_EQ (processor->getMonitor(), CorvaneAudioProcessor::Monitor{});
    EXPECT_FALSE (graph->isSoloHeld());

    // Alt and the left button on a body do the same, and monitoring goes back to what it was.
    processor->setMonitor ({ Mode::listen, high });
    // Alt with the left button, 80 px below the low band's centre on its body, solos that band
    // instead of dragging; the listen on the high band returns on release.
    press (onGraph (200.0f, 80.0f), nullptr, juce::ModifierKeys (juce::ModifierKeys::altModifier));
    EXPECT_EQ (processor->getMonitor(), (CorvaneAudioProcessor::Monitor{ Mode::solo, low }));
    EXPECT_FALSE (graph->isGestureInProgress());
    release (onGraph (200.0f, 80.0f));
    EXPECT_EQ (processor->getMonitor(), (CorvaneAudioProcessor::Monitor{ Mode::listen, high }));

    // Empty plot: nothing is soloed.
    processor->setMonitor ({});
    send (onGraph (40.0f, 100.0f), {});
    // Over empty plot the middle button solos nothing.
    send (onGraph (40.0f, 100.0f), middle);
    EXPECT_EQ (processor->getMonitor(), CorvaneAudioProcessor::Monitor{});
    release (onGraph (40.0f, 100.0f));

    EXPECT_FALSE (processor->canUndo());
    EXPECT_EQ (processor->getActiveBandCount(), 2);
    EXPECT_EQ (gestures.begun, gesturesBefore) << "no parameter was touched";
}

TEST_F (GraphInteraction, EditorClosedWhileASoloIsHeldEndsIt)
{
    const int slot = addBand (1000.0f);
    send (onGraph (1000.0f), {});
    // A middle press holds a solo on the band.
    send (onGraph (1000.0f), juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier));
    EXPECT_EQ (processor->getMonitor().band, slot);

    processor->editorBeingDeleted (editor.get());
    editor.reset();
    EXPECT_EQ (processor->getMonitor(), CorvaneAudioProcessor::Monitor{});
}

TEST_F (GraphInteraction, CachedBandRegionsFollowEveryChangeOfTheBands)
{
    const int low = addBand (300.0f);
    const int high = addBand (3000.0f, 1.0f);

    // A frame of this editor, whose band regions come from its cache, against the first frame of a
    // new editor, which draws them anew.
    const auto matchesANewEditor = [&] (const char* what)
    {
        // Renders this editor after a tick, from its cache, and remembers the selection a new
        // editor would not have.
        gui->runTimerTick();
        const auto cached = gui->renderToImage();
        const int selected = gui->getSelectedBand();

        // Rebuilds the editor as SetUp does, refreshing peer, gui and graph, which pointed into
        // the old one.
        processor->editorBeingDeleted (editor.get());
        editor.reset (dynamic_cast<CorvaneAudioProcessorEditor*> (processor->createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
        peer = editor->getPeer();
        gui = &editor->getGui();
        graph = &gui->getGraph();
        // Restores the selection so only the cache can account for a difference.
        gui->selectBand (selected);
        gui->runTimerTick();
        paintOnce();

        // The new editor's first frame must match the cached one pixel for pixel.
        EXPECT_EQ (differentPixels (cached, gui->renderToImage()), 0) << what;
    };

    matchesANewEditor ("at first");
    processor->setBandParameter (low, corvane::frequencyField, 500.0f);
    matchesANewEditor ("moved");
    processor->setBandParameter (high, corvane::widthField, 3.0f);
    matchesANewEditor ("resized");
    gui->selectBand (low);
    matchesANewEditor ("selected");
    // Switching slot 6 on and the high band off through their parameters adds and removes a band
    // without addBand.
    processor->setBandParameter (6, corvane::activeField, 1.0f);
    matchesANewEditor ("added");
    processor->setBandParameter (high, corvane::activeField, 0.0f);
    matchesANewEditor ("removed");
}
