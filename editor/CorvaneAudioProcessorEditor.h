#pragma once

#include "CorvaneAudioProcessor.h"
#include "CorvaneGUI.h"
#include "EditorSizing.h"
#include "EditorTooltipWindow.h"
#include "MenuBar.h"
#include "ProductInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in window: a strip across the top for the menu bar and the main GUI below it. It owns
    the window-size policy: the first size comes from the screen the window is on, the aspect ratio
    is fixed, and the size the user drags to is kept in the processor's state so a reopened editor
    comes back at that size.
*/
class CorvaneAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::AsyncUpdater
{
public:
    explicit CorvaneAudioProcessorEditor (CorvaneAudioProcessor& p);
    ~CorvaneAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;
    bool keyPressed (const juce::KeyPress&) override;

    /** A press anywhere on the menu bar (Undo, say) first ends the GUI's wheel or key burst, so the
        burst is a step of its own before the button acts.
    */
    void mouseDown (const juce::MouseEvent&) override;

    /** Sizes the window from the saved size, or from the screen and display-size preset. */
    void applyWindowSize();

    int getDisplaySizePreset() const noexcept { return displaySizePreset; }

    /** A display size chosen by the user (0 = 50 % .. 4 = 150 %): forgets the saved size and takes,
        and saves, the new preset's default size.
    */
    void chooseDisplaySize (int preset);

    CorvaneGUI& getGui() noexcept { return gui; }

    /** The strip across the top that the menu bar fills. */
    juce::Rectangle<int> getTopStripBounds() const noexcept { return menuBar.getBounds(); }

    MenuBar& getMenuBar() noexcept { return menuBar; }
    EditorTooltipWindow& getTooltipWindow() noexcept { return tooltipWindow; }

    /** The screen area the size and its limits come from: the usable area of the editor's display,
        less what the window around the editor takes of it (title bar, borders).
    */
    juce::Rectangle<int> getScreenArea() const;

    /** Takes the limits of the screen the window is on now, less the window's frame, and shrinks
        the editor if it no longer fits. Runs by itself once the editor has been put in a window.
    */
    void fitToWindow();

private:
    void handleAsyncUpdate() override { fitToWindow(); }
    void setSizeLimits (const EditorSizing::Limits& limits);
    juce::BorderSize<int> measureWindowFrame() const;
    void keepWindowOnScreen();

    CorvaneAudioProcessor& corvaneProcessor;
    const ProductInfo productInfo;
    CorvaneGUI gui;
    MenuBar menuBar;
    EditorTooltipWindow tooltipWindow{ *this };
    int displaySizePreset = 2;
    bool applyingSize = false;
    juce::BorderSize<int> windowFrame; // around the editor, in screen pixels; none until it is in a window

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaneAudioProcessorEditor)
};
