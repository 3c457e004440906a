// The editor's window: its size within the screen in a framed window, the display-size menu's tick,
// and an editor that is not showing doing no work. Needs a display.

// gtest before X11's headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

// The minimised state is a window manager's property on the window; the tests set it as one would.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "GuiTestRig.h"
#include "MessagePump.h"
#include "TestFolder.h"

using namespace GuiGestures;
using K = CorvaneGUI;

namespace
{
juce::ResizableCornerComponent* findCorner (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* corner = dynamic_cast<juce::ResizableCornerComponent*> (child))
            return corner;

    return nullptr;
}

juce::Rectangle<int> mainUserArea()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}

/** Makes the next processor built one of the stand-alone app's. */
struct ScopedStandalone
{
    ScopedStandalone() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone); }
    ~ScopedStandalone() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
};

/** An editor inside a window like the stand-alone app's: JUCE's own title bar and resizable border. */
struct FramedEditor : public ::testing::Test
{
    FramedEditor() { processor.getPresetLibrary().setBaseFolder (temp.folder); }

    /** Opens the window centred on the screen for the editor's first size, as the app does. */
    void open()
    {
        editor.reset (dynamic_cast<CorvaneAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        window.setUsingNativeTitleBar (false);
        window.setResizable (true, false);
        window.setContentNonOwned (editor.get(), true);
        const auto area = mainUserArea();
        window.setTopLeftPosition (area.getCentreX() - window.getWidth() / 2,
                                   area.getCentreY() - window.getHeight() / 2);
        window.setVisible (true);
        pumpMessagesFor (100);
    }

    ~FramedEditor() override
    {
        window.clearContentComponent();
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        pumpMessagesFor (50);
    }

    /** The window's size fits the screen's usable area; placed by the editor, so does the window. */
    void expectWindowFitsTheScreen (const juce::String& when, bool placed = true)
    {
        const auto area = mainUserArea();
        EXPECT_LE (window.getWidth(), area.getWidth()) << when;
        EXPECT_LE (window.getHeight(), area.getHeight()) << when;
        EXPECT_TRUE (! placed || area.contains (window.getBounds())) << when << ": " << window.getBounds().toString();

        const auto limits = EditorSizing::resizeLimits (ProductInfo{}, editor->getScreenArea().getWidth(),
                                                        editor->getScreenArea().getHeight());
        EXPECT_LE (editor->getWidth(), limits.maxWidth) << when;
        EXPECT_LE (editor->getHeight(), limits.maxHeight) << when;
    }

    ScopedStandalone standalone;
    TestFolder temp;
    CorvaneAudioProcessor processor;
    std::unique_ptr<CorvaneAudioProcessorEditor> editor;
    juce::DocumentWindow window{ "Corvane", juce::Colours::black,
                                 juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton };
};
} // namespace

TEST_F (FramedEditor, TheWholeWindowStaysWithinTheScreenAtEverySizeAndCornerDrag)
{
    open();

    // The window's title bar and borders come off the area the editor may take.
    const auto frameHeight = window.getHeight() - editor->getHeight();
    ASSERT_GT (frameHeight, 0);
    EXPECT_EQ (editor->getScreenArea().getHeight(), mainUserArea().getHeight() - frameHeight);

    for (int preset : { 4, 3, 0, 4 })
    {
        editor->chooseDisplaySize (preset);
        pumpMessagesFor (50);
        expectWindowFitsTheScreen ("preset " + juce::String (preset));
    }

    // 150 % takes the largest size there is room for.
    const auto area = editor->getScreenArea();
    const auto limits = EditorSizing::resizeLimits (ProductInfo{}, area.getWidth(), area.getHeight());
    EXPECT_EQ (editor->getWidth(), limits.maxWidth);
    EXPECT_EQ (editor->getHeight(), limits.maxHeight);

    // A drag of the corner far past the screen's edge stops at the largest size.
    editor->chooseDisplaySize (2);
    auto* corner = findCorner (*editor);
    ASSERT_NE (corner, nullptr);
    {
        Drag drag (*corner);
        drag.move (3000.0f, 3000.0f);
    }
    pumpMessagesFor (50);
    expectWindowFitsTheScreen ("after the corner drag", false); // where is the user's business
    EXPECT_EQ (editor->getWidth(), limits.maxWidth);
}

TEST_F (FramedEditor, AWindowOpenedTooLargeShrinksOntoTheScreen)
{
    // The largest size the bare screen allows: with the window's frame it is too tall.
    const auto area = mainUserArea();
    const auto limits = EditorSizing::resizeLimits (ProductInfo{}, area.getWidth(), area.getHeight());
    processor.setSavedWindowSize ((float) limits.maxWidth, (float) limits.maxHeight);
    open();

    ASSERT_TRUE (pumpMessagesUntil ([&] { return editor->getHeight() < limits.maxHeight; }, 3000));
    expectWindowFitsTheScreen ("after opening");

    // The size the user left stays in the state, for a larger screen next time.
    EXPECT_EQ (processor.getSavedWindowHeight(), (float) limits.maxHeight);
}

TEST_F (GuiTest, TheMenuTicksTheSizeReallyShown)
{
    const auto ticked = [&]
    {
        const auto menu = MenuBar::buildDisplaySizeMenu (editor->getMenuBar().getGuiScalePresetInUse(), false);
        juce::StringArray texts;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().isTicked)
                texts.add (it.getItem().text);

        return texts.joinIntoString (" ");
    };

    editor->chooseDisplaySize (3);
    EXPECT_EQ (ticked(), "125%");

    // A drag of the corner to a size no preset gives leaves no size ticked.
    auto* corner = findCorner (*editor);
    ASSERT_NE (corner, nullptr);
    {
        Drag drag (*corner);
        drag.move (-137.0f, -80.0f);
    }
    EXPECT_NE (editor->getWidth(), EditorSizing::defaultWindowSize (ProductInfo{}, editor->getScreenArea().getWidth(),
                                                                    editor->getScreenArea().getHeight(), 3)
                                       .width);
    EXPECT_EQ (ticked(), "");

    // Reopened at 125 % while the default display size is 100 %: 125 % is ticked.
    editor->chooseDisplaySize (3);
    TestFolder temp; // no settings file: the default is 100 %
    processor.getPresetLibrary().setBaseFolder (temp.folder);
    closeEditor();
    openEditor();
    pumpMessagesFor (50);
    EXPECT_EQ (editor->getDisplaySizePreset(), 2);
    EXPECT_EQ (ticked(), "125%");
}

namespace
{
/** Counts the paints of the window: laid over the whole editor, it is painted whenever any part is. */
struct PaintCounter : public juce::Component
{
    PaintCounter() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

/** Does to a window what a window manager does when it minimises it (iconic) or shows it again. */
void setMinimisedByWindowManager (juce::Component& window, bool minimised)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    const auto handle = (::Window) window.getPeer()->getNativeHandle();
    const auto wmState = juce::XWindowSystemUtilities::Atoms::getCreating (display, "WM_STATE");
    const long data[] = { minimised ? IconicState : NormalState, 0 };

    juce::XWindowSystemUtilities::ScopedXLock lock;
    x11->xChangeProperty (display, handle, wmState, wmState, 32, PropModeReplace,
                          reinterpret_cast<const unsigned char*> (data), 2);

    if (minimised)
        x11->xUnmapWindow (display, handle);
    else
        x11->xMapWindow (display, handle);

    x11->xSync (display, False);
}
} // namespace

TEST_F (GuiTest, AnEditorNotShowingPaintsAndRefreshesNothingUntilItShowsAgain)
{
    // A host's window holding the editor's window as its child, as plug-in hosts do.
    juce::Component hostWindow;
    hostWindow.setBounds (editor->getBounds());

    struct HideCase
    {
        const char* name;
        std::function<void()> setUp, hide, show;
    };

    const HideCase cases[] = {
        { "hidden", [] {}, [&] { editor->setVisible (false); }, [&] { editor->setVisible (true); } },
        { "minimised", [] {}, [&] { setMinimisedByWindowManager (*editor, true); },
          [&] { setMinimisedByWindowManager (*editor, false); } },
        { "in a host window that is minimised",
          [&]
          {
              hostWindow.addToDesktop (0);
              hostWindow.setVisible (true);
              editor->addToDesktop (0, hostWindow.getWindowHandle());
              editor->setTopLeftPosition (0, 0);
              pumpMessagesFor (100);
          },
          [&] { setMinimisedByWindowManager (hostWindow, true); },
          [&] { setMinimisedByWindowManager (hostWindow, false); } },
    };

    activateBand (0);
    gui().selectBand (0);
    PaintCounter counter;
    editor->addAndMakeVisible (counter);
    counter.setBounds (editor->getLocalBounds());
    float ratio = 4.0f;

    for (const auto& c : cases)
    {
        c.setUp();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return counter.paints > 0; }, 3000)) << c.name;

        c.hide();
        pumpMessagesFor (100);
        counter.paints = 0;

        // What the editor shows changes while it is away.
        const auto before = label (K::ratioKnob).getText();
        auto settings = processor.readBandSettings (0);
        settings.ratio = ratio += 2.0f;
        processor.setBandSettings (0, settings, false);
        pumpMessagesFor (300);

        EXPECT_EQ (counter.paints, 0) << c.name;
        EXPECT_EQ (label (K::ratioKnob).getText(), before) << c.name;

        // Shown again, it catches up.
        c.show();
        EXPECT_TRUE (
            pumpMessagesUntil ([&] { return label (K::ratioKnob).getText() != before && counter.paints > 0; }, 3000))
            << c.name;
    }

    // The editor's window goes before the host's that holds it.
    counter.setVisible (false);
    closeEditor();
}
