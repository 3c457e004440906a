#pragma once

#include "CorvaneAudioProcessor.h"
#include "CorvaneAudioProcessorEditor.h"
#include "CorvaneGUI.h"
#include "EditorSizing.h"

#include <gtest/gtest.h>

// JUCE 7.0.5 decodes X11's dragging-hand cursor from a GIF with an out-of-bounds index, which UBSan
// stops at: a test that presses on the graph (which shows that cursor) runs in the release suite only
// (the gestures were checked with valgrind).
#if defined(__SANITIZE_ADDRESS__)
    #define CORVANE_SKIP_GRAPH_PRESSES_IN_SANITIZED_BUILDS() GTEST_SKIP() << "JUCE's X11 cursor loader trips UBSan"
#else
    #define CORVANE_SKIP_GRAPH_PRESSES_IN_SANITIZED_BUILDS() (void) 0
#endif

/** Mouse events made by hand, delivered straight to a component as the desktop would deliver them. */
namespace GuiGestures
{
inline juce::MouseEvent event (juce::Component& c, juce::Point<float> position, juce::Point<float> downPosition,
                               juce::ModifierKeys mods, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, downPosition,
                             now, 1, dragged);
}

/** A left-button press and release in the middle of the component. */
inline void click (juce::Component& c)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    c.mouseDown (event (c, centre, centre, juce::ModifierKeys::leftButtonModifier, false));
    c.mouseUp (event (c, centre, centre, juce::ModifierKeys(), false));
}

/** A drag that starts in the middle of the component; call move() for each step, then release(). */
class Drag
{
public:
    explicit Drag (juce::Component& c)
        : component (c)
        , start (c.getLocalBounds().getCentre().toFloat())
    {
        component.mouseDown (event (component, start, start, juce::ModifierKeys::leftButtonModifier, false));
    }

    ~Drag() { release(); }

    void move (float dx, float dy)
    {
        current = start + juce::Point<float> (dx, dy);
        component.mouseDrag (event (component, current, start, juce::ModifierKeys::leftButtonModifier, true));
    }

    void release()
    {
        if (released)
            return;

        released = true;
        component.mouseUp (event (component, current, start, juce::ModifierKeys(), true));
    }

private:
    juce::Component& component;
    juce::Point<float> start, current{ start };
    bool released = false;
};
} // namespace GuiGestures

/** A processor with no band and no history, and its editor in a real window. */
struct GuiTest : public ::testing::Test
{
    GuiTest()
    {
        processor.deactivateAllBands();
        processor.getUndoManager().clearUndoHistory();
        processor.setSavedWindowSize (1223.0f, 728.0f);
        openEditor();
    }

    ~GuiTest() override { closeEditor(); }

    void openEditor()
    {
        editor.reset (dynamic_cast<CorvaneAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
    }

    void closeEditor()
    {
        if (editor == nullptr)
            return;

        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    CorvaneGUI& gui() { return editor->getGui(); }
    juce::Slider& knob (CorvaneGUI::Knob k) { return gui().getKnob (k); }
    juce::Label& label (CorvaneGUI::Knob k) { return gui().getValueLabel (k); }
    juce::TextButton& button (CorvaneGUI::ButtonId b) { return gui().getButton (b); }

    juce::StringArray undoSteps() { return processor.getUndoManager().getUndoDescriptions(); }

    /** Switches a band on without recording a step. */
    void activateBand (int slot, float frequency = 1000.0f)
    {
        corvane::BandSettings s;
        s.active = true;
        s.frequency = frequency;
        processor.setBandSettings (slot, s, false);
    }

    /** Opens the label's editor, types the text and closes it with Return. */
    void type (CorvaneGUI::Knob k, const juce::String& text)
    {
        auto& l = label (k);
        l.showEditor();
        auto* textEditor = l.getCurrentTextEditor();
        ASSERT_NE (textEditor, nullptr);
        textEditor->setText (text, false);
        l.hideEditor (false);
    }

    /** Mouse events enter through the editor window's peer, as the windowing system's would. */
    void send (juce::Component& c, juce::Point<float> local, juce::ModifierKeys mods)
    {
        time += 20;
        juce::ModifierKeys::currentModifiers = mods;
        editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                             editor->getLocalPoint (&c, local), mods,
                                             juce::MouseInputSource::defaultPressure, 0.0f, time);
    }

    void press (juce::Component& c, juce::Point<float> at, juce::ModifierKeys extra = {})
    {
        send (c, at, extra);
        send (c, at, extra.withFlags (juce::ModifierKeys::leftButtonModifier));
    }

    void moveTo (juce::Component& c, juce::Point<float> at, juce::ModifierKeys extra = {})
    {
        send (c, at, extra.withFlags (juce::ModifierKeys::leftButtonModifier));
    }

    void release (juce::Component& c, juce::Point<float> at)
    {
        send (c, at, {});
        time += 1000; // never part of a double-click with the next press
    }

    static juce::Point<float> centre (juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); }

    CorvaneAudioProcessor processor;
    std::unique_ptr<CorvaneAudioProcessorEditor> editor;
    juce::int64 time = 100000; // of the mouse events sent
};
