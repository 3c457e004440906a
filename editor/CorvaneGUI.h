#pragma once

#include "ControlGesture.h"
#include "CorvaneAudioProcessor.h"
#include "EditBurst.h"
#include "GuiLayout.h"
#include "KnobSlider.h"
#include "ValueLabel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class BrandLogoSimple;

/** The control surface below the menu bar: header with emblem, title and band buttons, the
    frequency graph, the band meter, the global column and the row of band knobs.

    The seven band knobs are not attached to parameters: they show the selected band and write it
    back through the processor's band operations, so every gesture is one named undo step. Mix,
    output and power write their parameters directly; like the band knobs, they follow the
    parameters from the timer, so a host automating them costs its audio thread nothing here (a
    parameter listener would answer each change there with a posted message).
*/
class CorvaneGUI : public juce::Component, public juce::TooltipClient, private juce::Timer
{
public:
    explicit CorvaneGUI (CorvaneAudioProcessor&);
    ~CorvaneGUI() override;

    class GraphComponent;
    class RotaryLookAndFeel;
    class ButtonLookAndFeel;
    class ValueLabelLookAndFeel;
    class PopupMenuLookAndFeel;

    /** The nine knobs and their value labels, in this order. */
    enum Knob : int
    {
        frequencyKnob = 0,
        widthKnob,
        thresholdKnob,
        ratioKnob,
        attackKnob,
        releaseKnob,
        makeupKnob,
        mixKnob,
        outputKnob,
        numKnobs
    };

    static constexpr int numBandKnobs = 7;

    /** The eleven buttons, in this order. */
    enum ButtonId : int
    {
        powerButton = 0,
        addButton,
        deleteButton,
        mainButton,
        sidechainButton,
        bothButton,
        bandButton,
        fullButton,
        bypassButton,
        soloButton,
        listenButton,
        numButtons
    };

    //==============================================================================
    // Operations the graph and the band meter call
    void selectBand (int slot);
    void addBandAtFrequency (float hz);
    void deleteSelectedBand();
    void refreshControlPanel();

    /** "+ ADD BAND": a band where the graph has room for its handle (see GraphGeometry). */
    void addBandInFreeSpace();

    /** False while the power is off. The graph, the band values and the meter are faded out then,
        so the controls that show them take no edits either: nothing changes that nobody can see.
        The power switch, the global knobs, the presets and the display size keep working.
    */
    bool acceptsBandEdits() const noexcept { return processor.isPowerOn(); }

    /** max(0.1, min(H / 620, W / 1040)); 1 while the GUI has no size. */
    float getGuiScale() const noexcept;
    int getSelectedBand() const noexcept { return selectedBand; }
    bool isSelectedBandUsable() const;
    float getPowerFadeLevel() const noexcept { return powerFadeLevel; }
    CorvaneAudioProcessor& getProcessor() noexcept { return processor; }
    juce::Rectangle<float> getBandMeterArea() const noexcept { return layout.bandMeter; }
    GraphComponent& getGraph() noexcept { return *graph; }
    PopupMenuLookAndFeel& getPopupMenuLookAndFeel() noexcept { return *popupMenuLookAndFeel; }
    std::shared_ptr<PopupMenuLookAndFeel> getSharedPopupMenuLookAndFeel() const { return popupMenuLookAndFeel; }

    /** Escape: ends the drag in progress (a knob, a band on the graph, the meter's threshold) as
        though it had never begun, with no step left. False when nothing was being dragged.
    */
    bool cancelDrag();

    /** Ends the wheel and key bursts at once, as each does by itself once idle for half a second. */
    void closeEditBursts();
    bool isEditBurstOpen() const noexcept { return wheelBurst.has_value() || keyBurst.has_value(); }

    /** The milliseconds the bursts and the label messages are timed with; tests set their own. */
    void setClock (std::function<juce::uint32()> newClock) { clock = std::move (newClock); }

    /** How long a value label shows why a typed text was not taken. */
    static constexpr juce::uint32 labelMessageMs = 1800;

    /** The selected band's bypass switch: one undo step. */
    void setSelectedBandBypass (bool bypassed);

    /** Solo or listen to the selected band, or end it: a monitoring state, never a setting. */
    void setSelectedBandMonitor (CorvaneAudioProcessor::MonitorMode mode, bool on);

    void setDetectorSource (int mode);
    void setDetectorSpectrum (int mode);
    void updateValueLabels();
    void updateEnablement();

    //==============================================================================
    // Read by tests and the snapshot tool
    juce::Slider& getKnob (Knob k) noexcept { return knobs[(size_t) k]; }
    juce::Label& getValueLabel (Knob k) noexcept { return valueLabels[(size_t) k]; }
    juce::TextButton& getButton (ButtonId b) noexcept { return buttons[(size_t) b]; }
    const GuiLayout::Rectangles& getLayout() const noexcept { return layout; }
    float getEmblemOpacity() const noexcept;

    /** Paints the whole GUI, its children included, into an image of its size (software renderer). */
    juce::Image renderToImage (float scale = 1.0f);

    /** Forgets the image of the static layer, so the next paint draws it anew. */
    void dropCachedLayers() { staticLayer = {}; }

    /** Runs one timer tick now, as the 33 ms timer does while the editor is showing. */
    void runTimerTick();

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    /** Over the band meter, what its threshold line takes; elsewhere on the panels, nothing. */
    juce::String getTooltip() override;

    // The band meter's threshold handle
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    /** One detector button: the source (field 1) or the spectrum (field 2) of the selected band. */
    void setDetectorChoice (int field, int mode, const juce::String& transactionName);
    void timerCallback() override;

    void setUpBandKnob (Knob k);
    void setUpGlobalKnob (Knob k);
    void setUpValueLabel (Knob k);
    void commitLabelText (Knob k);
    void showLabelMessage (Knob k, const juce::String& message);
    void turnKnobByWheel (Knob k, const juce::MouseEvent&, const juce::MouseWheelDetails&);
    void nudgeSelectedBand (Knob k, int steps, bool fine);
    void selectNeighbourBand (int step);
    void closeIdleBursts();
    bool isDragInProgress() const;
    juce::uint32 now() const { return clock(); }
    void commitBandValue (Knob k, int band, double value);
    void commitGlobalValue (Knob k, double value);
    void writeKnobsToBand();
    void writeGlobalKnob (Knob k);
    void followGlobalParameters();
    void endKnobDrag();
    juce::RangedAudioParameter* globalParameterFor (Knob k) const noexcept;
    void setValueLabelColours();
    void selectFirstActiveBand();
    void repaintLiveViews();

    /** Background, frame and panels: drawn once into an image and reused until the size or the
        display scale changes.
    */
    void paintStaticLayer (juce::Graphics&) const;
    void paintBackgroundAndFrame (juce::Graphics&) const;
    void paintSectionPanel (juce::Graphics&, juce::Rectangle<float>, bool variantA) const;
    void paintInsetPanel (juce::Graphics&, juce::Rectangle<float>, bool variantA) const;
    void paintTitleAndCaptions (juce::Graphics&) const;
    void paintBandMeter (juce::Graphics&); // the last step of paint()

    CorvaneAudioProcessor& processor;
    std::unique_ptr<GraphComponent> graph;
    std::unique_ptr<RotaryLookAndFeel> rotaryLookAndFeel;
    std::unique_ptr<ButtonLookAndFeel> buttonLookAndFeel;
    std::unique_ptr<ValueLabelLookAndFeel> valueLabelLookAndFeel;
    // Shared with open menu windows, which JUCE may tear down after the GUI is gone.
    std::shared_ptr<PopupMenuLookAndFeel> popupMenuLookAndFeel;

    std::array<juce::TextButton, numButtons> buttons;
    std::array<KnobSlider, numKnobs> knobs;
    std::array<ValueLabel, numKnobs> valueLabels;

    /** The band each band value label's editor was opened for: its typed value goes there. */
    std::array<int, numKnobs> labelBands{};

    /** When each label's message (why a typed text was not taken) goes; 0 while it shows none. */
    std::array<juce::uint32, numKnobs> labelMessageUntil{};

    std::function<juce::uint32()> clock = [] { return juce::Time::getMillisecondCounter(); };

    /** Wheel notches on one knob for one band, and arrow key presses on one band: one step each. */
    std::optional<EditBurst> wheelBurst, keyBurst;
    int wheelBurstKnob = -1, wheelBurstBand = -1, keyBurstBand = -1;

    // Looked up once: the timer reads the values every frame.
    juce::RangedAudioParameter* powerParameter = nullptr;
    juce::RangedAudioParameter* mixParameter = nullptr;
    juce::RangedAudioParameter* outputParameter = nullptr;
    std::atomic<float>* mixValue = nullptr;
    std::atomic<float>* outputValue = nullptr;

    std::unique_ptr<BrandLogoSimple> emblem;

    /** The drag of a band knob, which writes only into the band it started on; and of mix or output. */
    std::optional<ControlGesture> knobDrag, globalDrag;

    int selectedBand = -1;
    bool refreshing = false;
    bool labelsUpdating = false;
    bool thresholdDragging = false;
    int thresholdDragBand = -1;
    int knobGestureBand = -1;
    bool bandKnobDragging = false; // from a band knob's drag start to its end, with or without a band
    float powerFadeLevel = 1.0f;

    GuiLayout::Rectangles layout;

    juce::Image staticLayer;
    float staticLayerScale = 0.0f;

    /** What the band meter showed when last painted; it is repainted only when this changes. */
    struct MeterState
    {
        int band = -2;
        float level = 0.0f, reduction = 0.0f, threshold = 0.0f, ratio = 0.0f, fade = -1.0f;
        bool operator== (const MeterState& o) const;
    };

    MeterState currentMeterState() const;
    MeterState shownMeterState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaneGUI)
};
