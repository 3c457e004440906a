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
    applyWindowSize();
}

CorvaneAudioProcessorEditor::~CorvaneAudioProcessorEditor() = default;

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

    if (! applyingSize && w >= minimumWidth && h >= minimumHeight)
        corvaneProcessor.setSavedWindowSize ((float) w, (float) h);
}

void CorvaneAudioProcessorEditor::chooseDisplaySize (int preset)
{
    displaySizePreset = preset;
    corvaneProcessor.clearSavedWindowSize();
    applyWindowSize();
    resized();
    repaint();
}

juce::Rectangle<int> CorvaneAudioProcessorEditor::getScreenArea() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();

    if (const auto* display = displays.getDisplayForRect (getScreenBounds()))
        return display->userArea;

    if (const auto* primary = displays.getPrimaryDisplay())
        return primary->userArea;

    // No display at all (a headless render): behave as on a common 1920 x 1040 work area.
    return { 0, 0, 1920, 1040 };
}

void CorvaneAudioProcessorEditor::applyWindowSize()
{
    const juce::ScopedValueSetter<bool> applying (applyingSize, true);

    const auto area = getScreenArea();
    const auto defaultSize =
        EditorSizing::defaultWindowSize (productInfo, area.getWidth(), area.getHeight(), displaySizePreset);
    const auto limits = EditorSizing::resizeLimits (productInfo, area.getWidth(), area.getHeight());

    setResizable (true, true);
    setResizeLimits (limits.minWidth, limits.minHeight, limits.maxWidth, limits.maxHeight);

    if (auto* sizeConstrainer = getConstrainer())
        sizeConstrainer->setFixedAspectRatio (productInfo.aspectRatio);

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
