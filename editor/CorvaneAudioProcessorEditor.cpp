#include "CorvaneAudioProcessorEditor.h"

#include "EditorSizing.h"

CorvaneAudioProcessorEditor::CorvaneAudioProcessorEditor (CorvaneAudioProcessor& p)
    : juce::AudioProcessorEditor (p)
    , corvaneProcessor (p)
    , gui (p)
{
    // Opaque: the window need not clear an area before painting it.
    setOpaque (true);
    setResizable (true, true);

    // The settings file lives beside the user presets, wherever those are kept.
    menuBar.getSettingsFile().setBaseFolder (p.getPresetLibrary().getBaseFolder());
    menuBar.setPresetInterface (&p);
    menuBar.setProductInfo (productInfo);
    menuBar.enableSettings();
    displaySizePreset = menuBar.readDefaultGuiScalePreset();
    menuBar.setGuiScalePreset (displaySizePreset);
    menuBar.setGuiScaleCallback (
        [this] (MenuBar::GuiScalePreset preset)
        {
            menuBar.setGuiScalePreset (preset);
            chooseDisplaySize (preset);
        });

    addAndMakeVisible (gui);
    addAndMakeVisible (menuBar);
    menuBar.addMouseListener (this, true);
    applyWindowSize();
}

CorvaneAudioProcessorEditor::~CorvaneAudioProcessorEditor()
{
    menuBar.removeMouseListener (this);
}

void CorvaneAudioProcessorEditor::mouseDown (const juce::MouseEvent&)
{
    gui.closeEditBursts();
}

// The strip behind the menu bar shows the GUI's background colour.
void CorvaneAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0a0c10));
}

void CorvaneAudioProcessorEditor::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int minimumWidth = (int) productInfo.minimumWidth;
    const int minimumHeight = juce::roundToInt (productInfo.minimumWidth / productInfo.aspectRatio);
    const int menuBarHeight = juce::roundToInt ((float) h * productInfo.menuBarFraction);

    menuBar.setBounds (0, 0, w, menuBarHeight);
    gui.setBounds (0, menuBarHeight, w, h - menuBarHeight);
    tooltipWindow.setScale (gui.getGuiScale());

    if (! applyingSize && w >= minimumWidth && h >= minimumHeight)
        corvaneProcessor.setSavedWindowSize ((float) w, (float) h);

    // The menu ticks the size really shown: none after a drag to a size no preset gives.
    const auto area = getScreenArea();
    menuBar.setGuiScalePresetInUse (
        EditorSizing::presetForSize (productInfo, area.getWidth(), area.getHeight(), { w, h }, displaySizePreset));
}

void CorvaneAudioProcessorEditor::parentHierarchyChanged()
{
    // Whether and where the editor now sits in a window is settled only once the window has
    // finished laying itself out.
    triggerAsyncUpdate();
}

// Keys pressed while nothing inside the GUI has the focus (after a click on the menu bar, say) are
// still the GUI's shortcuts.
bool CorvaneAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    return gui.keyPressed (key);
}

void CorvaneAudioProcessorEditor::chooseDisplaySize (int preset)
{
    displaySizePreset = preset;
    corvaneProcessor.clearSavedWindowSize();
    applyWindowSize();
    keepWindowOnScreen();
    resized();
    repaint();
}

juce::Rectangle<int> CorvaneAudioProcessorEditor::getScreenArea() const
{
    std::vector<EditorSizing::Display> displays;
    const auto& desktopDisplays = juce::Desktop::getInstance().getDisplays();

    for (const auto& display : desktopDisplays.displays)
        displays.push_back ({ display.totalArea, display.userArea, display.isMain });

    // Before the editor is on the screen it has no position of its own: the main display decides.
    std::optional<juce::Rectangle<int>> windowBounds;

    if (auto* top = getTopLevelComponent(); top->isOnDesktop())
        windowBounds = top->getScreenBounds();

    return windowFrame.subtractedFrom (EditorSizing::chooseUserArea (displays, windowBounds));
}

juce::BorderSize<int> CorvaneAudioProcessorEditor::measureWindowFrame() const
{
    auto* top = getTopLevelComponent();

    if (! top->isOnDesktop())
        return {};

    // What the enclosing window adds around the editor: a stand-alone window's title bar and
    // borders, say. In a plug-in host the editor fills the window it is given.
    const auto editorInTop = top->getLocalArea (this, getLocalBounds());
    juce::BorderSize<int> frame (juce::jmax (0, editorInTop.getY()), juce::jmax (0, editorInTop.getX()),
                                 juce::jmax (0, top->getHeight() - editorInTop.getBottom()),
                                 juce::jmax (0, top->getWidth() - editorInTop.getRight()));

    if (auto* peer = top->getPeer())
        if (const auto nativeFrame = peer->getFrameSizeIfPresent())
            frame = { frame.getTop() + nativeFrame->getTop(), frame.getLeft() + nativeFrame->getLeft(),
                      frame.getBottom() + nativeFrame->getBottom(), frame.getRight() + nativeFrame->getRight() };

    return frame;
}

void CorvaneAudioProcessorEditor::setSizeLimits (const EditorSizing::Limits& limits)
{
    setResizable (true, true);
    setResizeLimits (limits.minWidth, limits.minHeight, limits.maxWidth, limits.maxHeight);

    if (auto* sizeConstrainer = getConstrainer())
        sizeConstrainer->setFixedAspectRatio (productInfo.aspectRatio);
}

void CorvaneAudioProcessorEditor::applyWindowSize()
{
    const juce::ScopedValueSetter<bool> applying (applyingSize, true);

    const auto area = getScreenArea();
    const auto defaultSize =
        EditorSizing::defaultWindowSize (productInfo, area.getWidth(), area.getHeight(), displaySizePreset);
    const auto limits = EditorSizing::resizeLimits (productInfo, area.getWidth(), area.getHeight());

    setSizeLimits (limits);

    if (corvaneProcessor.isSavedWindowSizeSet())
    {
        const int width =
            juce::jlimit (limits.minWidth, limits.maxWidth, juce::roundToInt (corvaneProcessor.getSavedWindowWidth()));
        const int height = juce::jlimit (limits.minHeight, limits.maxHeight,
                                         juce::roundToInt (corvaneProcessor.getSavedWindowHeight()));
        setSize (width, height);
    }
    else
    {
        corvaneProcessor.setSavedWindowSize ((float) defaultSize.width, (float) defaultSize.height);
        setSize (defaultSize.width, defaultSize.height);
    }
}

void CorvaneAudioProcessorEditor::fitToWindow()
{
    windowFrame = measureWindowFrame();

    // The size saved in the state stays as the user left it, for a larger screen next time.
    const juce::ScopedValueSetter<bool> applying (applyingSize, true);

    const auto area = getScreenArea();
    const auto limits = EditorSizing::resizeLimits (productInfo, area.getWidth(), area.getHeight());
    const EditorSizing::Size before{ getWidth(), getHeight() };
    const auto* current = getConstrainer();

    // Setting limits also constrains the current bounds to the fixed shape, so only new ones are set.
    if (current == nullptr || current->getMinimumWidth() != limits.minWidth
        || current->getMinimumHeight() != limits.minHeight || current->getMaximumWidth() != limits.maxWidth
        || current->getMaximumHeight() != limits.maxHeight)
        setSizeLimits (limits);

    const auto fitted = EditorSizing::fitWithin (before, limits);

    if (! (fitted == EditorSizing::Size{ getWidth(), getHeight() }))
        setSize (fitted.width, fitted.height);

    keepWindowOnScreen();
    resized();
}

void CorvaneAudioProcessorEditor::keepWindowOnScreen()
{
    // The stand-alone window keeps its top left corner as the editor's size changes: after a larger
    // display size, or once shrunk from a first size too large, it may stand partly off the
    // screen. A plug-in's window belongs to the host, which places it.
    if (corvaneProcessor.wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        return;

    if (auto* top = getTopLevelComponent(); top != this && top->isOnDesktop())
    {
        const auto userArea = windowFrame.addedTo (getScreenArea());
        const auto window = windowFrame.addedTo (getScreenBounds());

        if (! userArea.contains (window))
            top->setTopLeftPosition (top->getPosition() + window.constrainedWithin (userArea).getPosition()
                                     - window.getPosition());
    }
}
