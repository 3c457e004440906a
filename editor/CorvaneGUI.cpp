/*
 * Builds and runs the editor's main surface: the graph, the band knobs, the mix and output knobs
 * with their typed-value labels, the buttons and the emblem, all kept in step with the processor.
 * Edits go through readBandSettings and editBand, or through the parameters. Each is wrapped in a
 * ControlGesture, a knob drag or a wheel or key burst, so that one user action makes one host
 * gesture and one undo step. A timer polls the processor: it closes idle bursts, reloads the panel
 * unless a knob drag holds it, and fades everything with the power. Paint keeps the panels in an
 * opaque cached image and draws the captions and meter over it.
 */
#include "CorvaneGUI.h"

#include "BandSelection.h"
#include "BrandLogoSimple.h"
#include "CorvaneGUILookAndFeels.h"
#include "GraphComponent.h"
#include "GuiFonts.h"
#include "GuiPaint.h"
#include "KnobTable.h"
#include "WindowVisibility.h"

using namespace corvane;

namespace
{
using GuiPaint::vertical;
using GuiPaint::withAlpha;
// The timer runs about thirty ticks a second. Idle bursts and label messages are timed with now(),
// not by counting ticks.
constexpr int timerIntervalMs = 33;
// At 33 ms a tick, eight ticks make a fade of about a quarter of a second.
constexpr float fadeStepPerTick = 2.0f / 15.0f; // a full fade takes 8 ticks
// This holds only until updateEnablement runs at the end of the constructor. That sets the opacity
// to 0.46 + 0.38 times the fade level: 0.84 with the power on, 0.46 with it off.
constexpr float emblemStartOpacity = 0.82f;

// The array is indexed by button number, so its order must match the button enum, as
// buttonTooltips' order does.
const char* const buttonTexts[] = { "POWER", "+ ADD BAND", "DELETE", "MAIN",  "SC",
                                    "BOTH",  "BAND",       "FULL",   "BYPASS", "SOLO", "LISTEN" };
// The captions are indexed by band knob, in the same order as bandKnobFields and idleKnobValues.
const char* const bandCaptions[] = { "FREQUENCY", "WIDTH", "THRESHOLD", "RATIO", "ATTACK", "RELEASE", "MAKEUP" };

const char* const buttonTooltips[] = {
    "Power: on or off. Off, the bands and their controls take no edits.",
    "Add a band (up to 10) where the graph has room; or double-click empty space in the graph.",
    "Delete the selected band (Delete or Backspace key). Tab / Shift+Tab select the next / previous band.",
    "SOURCE: the band's detector listens to the main input.",
    "SOURCE: the band's detector listens to the sidechain input.",
    "SOURCE: the band's detector listens to the main input and the sidechain together.",
    "DETECT: the detector hears only the band's part of the spectrum.",
    "DETECT: the detector hears the full spectrum of its source.",
    "Bypass: the band stops shaping the sound; its settings stay and its meter keeps showing what it would do.",
    "Solo: hear only the band's part of the spectrum (or hold the middle mouse button on its handle).",
    "Listen: hear what the band's detector hears, to check its source and sidechain.",
};

const char* const valueLabelTooltip = "Click to type a value; units such as Hz, kHz, dB, ms, s or % are read.";

// The cast relies on Knob and KnobTable::Kind being numbered alike.
KnobTable::Kind kindOf (int knob)
{
    return static_cast<KnobTable::Kind> (knob);
}

/** The whole pixels that an opaque rounded rectangle r with corner k covers for certain. */
juce::Rectangle<int> coveredInterior (juce::Rectangle<float> r, float k)
{
    // Example: r = (10, 10, 100, 50) with k = 10 is reduced by 4 to (14, 14, 92, 42). Ceil and
    // floor then keep only the whole pixels inside that.
    const auto inner = r.reduced (0.3f * k + 1.0f); // its corners lie on the rounded corners' arcs
    return juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (inner.getX()), (int) std::ceil (inner.getY()),
                                                     (int) std::floor (inner.getRight()),
                                                     (int) std::floor (inner.getBottom()));
}

/** Fills what lies under an opaque panel only where it can show: around the panel's interior.
    Only on an unscaled context, where the excluded pixels are exactly those of the interior.
*/
template <typename Fill>
void fillAround (juce::Graphics& g, juce::Rectangle<int> interior, Fill&& fill)
{
    // The saved state drops the excluded region again once the fill is done, so anything painted
    // inside the interior afterwards, such as the rows below, is not clipped away.
    const juce::Graphics::ScopedSaveState saved (g);

    // An empty interior excludes nothing, so the fill covers the whole shape.
    if (g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f && ! interior.isEmpty())
        g.excludeClipRegion (interior);

    fill();
}

/** Fills a rounded rectangle with a vertical gradient. The opaque interior is filled one row of one
    colour at a time, which the software renderer copies instead of blending pixel by pixel; only the
    rim goes through the gradient filler.
*/
void fillVerticalGradient (juce::Graphics& g, juce::Rectangle<float> r, float k, const juce::ColourGradient& gradient)
{
    const bool unscaled = g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;
    // When the context is scaled or the gradient has any transparency, the interior is empty. The
    // gradient fill then covers the whole shape and the row loop below runs zero times.
    const auto interior = unscaled && gradient.isOpaque() ? coveredInterior (r, k) : juce::Rectangle<int>();

    fillAround (g, interior,
                [&]
                {
                    g.setGradientFill (gradient);
                    g.fillRoundedRectangle (r, k);
                });

    // The rows are sampled against the gradient's own vertical span, not against r.
    const float top = (float) gradient.point1.y, height = (float) (gradient.point2.y - gradient.point1.y);

    for (int y = interior.getY(); y < interior.getBottom(); ++y)
    {
        // Each row takes the colour at its centre. Example: a gradient from y = 100 to y = 200
        // gives row 149 the position (149.5 - 100) / 100 = 0.495. A zero-height gradient takes its
        // first colour.
        const float position = height > 0.0f ? ((float) y + 0.5f - top) / height : 0.0f;
        // The position is clamped, so a row outside the gradient's span takes the nearest end
        // colour.
        g.setColour (gradient.getColourAtPosition (juce::jlimit (0.0, 1.0, (double) position)));
        g.fillRect (interior.getX(), y, interior.getWidth(), 1);
    }
}

/** The settings a band added from the GUI starts with. */
BandSettings newBandSettings (float hz)
{
    BandSettings s;
    s.active = true;
    s.source = 0;
    s.detect = 0;
    // A frequency outside the audible range is clamped to its nearest end: 25000 Hz becomes 20000
    // Hz, and 5 Hz becomes 20 Hz.
    s.frequency = juce::jlimit (20.0f, 20000.0f, hz);
    s.width = 2.0f;
    s.threshold = -24.0f;
    s.ratio = 3.0f;
    s.attack = 15.0f;
    s.release = 140.0f;
    s.makeup = 0.0f;
    return s;
}

/** The band setting each band knob edits, in the knobs' order. */
constexpr std::array<float BandSettings::*, 7> bandKnobFields{ &BandSettings::frequency, &BandSettings::width,
                                                               &BandSettings::threshold, &BandSettings::ratio,
                                                               &BandSettings::attack,    &BandSettings::release,
                                                               &BandSettings::makeup };

/** Whether a typed value is a change: more than a quarter of the knob's step away. */
bool differs (const juce::Slider& knob, double current, double typed)
{
    // Example: with an interval of 0.01 the limit is 0.0025, so typing 1.002 over a stored 1.0 is
    // no change. The floor of 1e-9 keeps a knob with no interval from treating float noise as an
    // edit.
    return std::abs (typed - current) > juce::jmax (knob.getInterval() / 4.0, 1.0e-9);
}

/** Sets a parameter to a plain value, as JUCE's attachments did: only when that changes it. */
void setParameterValue (juce::RangedAudioParameter& parameter, float plainValue)
{
    // The comparison is on normalised values, so no host notification or automation point is sent
    // when the value already matches.
    const float normalised = parameter.convertTo0to1 (plainValue);

    if (parameter.getValue() != normalised)
        parameter.setValueNotifyingHost (normalised);
}

/** What the band knobs show while no band is selected. */
constexpr std::array<double, 7> idleKnobValues{ 1000.0, 2.0, -24.0, 3.0, 15.0, 140.0, 0.0 };
} // namespace

//==============================================================================
CorvaneGUI::CorvaneGUI (CorvaneAudioProcessor& p)
    : processor (p)
    , graph (std::make_unique<GraphComponent> (*this))
    , rotaryLookAndFeel (std::make_unique<RotaryLookAndFeel> (*this))
    , buttonLookAndFeel (std::make_unique<ButtonLookAndFeel> (*this))
    , valueLabelLookAndFeel (std::make_unique<ValueLabelLookAndFeel>())
    , popupMenuLookAndFeel (std::make_shared<PopupMenuLookAndFeel>())
    , emblem (std::make_unique<BrandLogoSimple>())
{
    emblem->setAlpha (emblemStartOpacity);
    // Keyboard focus lets the arrows, Tab, Delete and the undo keys reach keyPressed.
    setWantsKeyboardFocus (true);

    // Every pixel is painted with an opaque colour, so nothing behind the GUI needs painting first.
    setOpaque (true);

    // The band knobs are the knobs numbered below numBandKnobs, in the order of bandKnobFields.
    // The mix and output knobs come after them.
    for (int k = 0; k < numBandKnobs; ++k)
        setUpBandKnob (static_cast<Knob> (k));

    // The parameters are fetched before the global knobs are set up, because setUpGlobalKnob reads
    // globalParameterFor to find the double-click default.
    auto& tree = processor.getParameterTree();
    powerParameter = tree.getParameter (ParamIds::power);
    mixParameter = tree.getParameter (ParamIds::mix);
    outputParameter = tree.getParameter (ParamIds::output);
    mixValue = tree.getRawParameterValue (ParamIds::mix);
    outputValue = tree.getRawParameterValue (ParamIds::output);

    setUpGlobalKnob (mixKnob);
    setUpGlobalKnob (outputKnob);

    // Every knob gets a label, band and global alike, at the same index.
    for (int k = 0; k < numKnobs; ++k)
        setUpValueLabel (static_cast<Knob> (k));

    for (int b = 0; b < numButtons; ++b)
    {
        auto& button = buttons[(size_t) b];
        button.setButtonText (buttonTexts[b]);
        button.setLookAndFeel (buttonLookAndFeel.get());
        // Only the power switch and the buttons from mainButton on toggle themselves when clicked.
        // Add and delete act once. The source and detect buttons are then set to a single lit
        // choice by refreshControlPanel.
        button.setClickingTogglesState (b == powerButton || b >= mainButton);
        button.setTooltip (buttonTooltips[b]);

        // A click leaves the keyboard focus with the GUI: Return must not click the button again,
        // and the shortcuts keep working.
        button.setWantsKeyboardFocus (false);
        addAndMakeVisible (button);
    }

    // m is the source mode written into the band: 0 for MAIN, 1 for SC, 2 for BOTH.
    for (int m = 0; m < 3; ++m)
        buttons[(size_t) (mainButton + m)].onClick = [this, m] { setDetectorSource (m); };

    // m is the detect mode: 0 hears the band's part of the spectrum, 1 the full spectrum.
    for (int m = 0; m < 2; ++m)
        buttons[(size_t) (bandButton + m)].onClick = [this, m] { setDetectorSpectrum (m); };

    buttons[powerButton].onClick = [this]
    {
        // One click is a whole host gesture, and no undo step.
        if (powerParameter != nullptr)
        {
            const ControlGesture gesture (processor, powerParameter, {});
            // The button has already flipped its toggle state when onClick runs, so the state read
            // here is the new one.
            setParameterValue (*powerParameter, buttons[powerButton].getToggleState() ? 1.0f : 0.0f);
        }
    };

    buttons[bypassButton].onClick = [this] { setSelectedBandBypass (buttons[bypassButton].getToggleState()); };
    buttons[soloButton].onClick = [this]
    { setSelectedBandMonitor (CorvaneAudioProcessor::MonitorMode::solo, buttons[soloButton].getToggleState()); };
    buttons[listenButton].onClick = [this]
    { setSelectedBandMonitor (CorvaneAudioProcessor::MonitorMode::listen, buttons[listenButton].getToggleState()); };

    buttons[addButton].onClick = [this] { addBandInFreeSpace(); };
    buttons[deleteButton].onClick = [this] { deleteSelectedBand(); };

    addAndMakeVisible (*graph);
    // Sent to the back, the graph never hides the buttons, knobs or emblem that overlap its
    // bounds.
    graph->toBack();
    addAndMakeVisible (*emblem);

    followGlobalParameters();
    // selectFirstActiveBand reloads the panel only when some band is active; otherwise the next
    // line loads the idle values.
    selectFirstActiveBand();

    if (selectedBand < 0)
        refreshControlPanel();

    updateValueLabels();

    // The fade level starts at its end value, so the editor opens without a fade.
    powerFadeLevel = processor.isPowerOn() ? 1.0f : 0.0f;
    setValueLabelColours();
    updateEnablement(); // the emblem's opacity follows the level just set

    // The timer starts last, so its first tick sees a fully built GUI.
    startTimer (timerIntervalMs);
}

CorvaneGUI::~CorvaneGUI()
{
    // The timer stops first, so no tick runs while the GUI is being taken apart.
    stopTimer();

    // Hearing one band alone is for while the editor shows it: a project can never be rendered
    // soloed by accident.
    processor.setMonitor ({});

    // A knob drag cut short by the editor closing ends its host gesture and its step; a burst of
    // wheel notches or key presses is closed as its own step.
    wheelBurst.reset();
    // Resetting these optionals destroys their gesture objects, which ends their host gestures and
    // commits the steps they opened.
    keyBurst.reset();
    knobDrag.reset();
    globalDrag.reset();

    // A threshold drag cut short by the editor closing still ends its gesture and its step.
    if (thresholdDragging && thresholdDragBand >= 0)
    {
        // The threshold drag holds no ControlGesture, so its gesture and step are ended here by
        // hand.
        processor.endBandGesture (thresholdDragBand, corvane::thresholdField);
        processor.commitTransaction();
    }

    // JUCE expects a look-and-feel to be detached from every component that uses it before it is
    // deleted.
    for (auto& knob : knobs)
        knob.setLookAndFeel (nullptr);

    for (auto& button : buttons)
        button.setLookAndFeel (nullptr);

    for (auto& label : valueLabels)
        label.setLookAndFeel (nullptr);
}

//==============================================================================
void CorvaneGUI::setUpBandKnob (Knob k)
{
    auto& knob = knobs[(size_t) k];
    const auto spec = KnobTable::specFor (kindOf (k));

    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Every knob snaps to steps of 0.01 in its own units.
    knob.setRange (spec.start, spec.end, 0.01);

    // A mid point of zero or less leaves the knob linear.
    if (spec.skewMidPoint > 0.0)
        knob.setSkewFactorFromMidPoint (spec.skewMidPoint);

    knob.textFromValueFunction = [k] (double v) { return KnobTable::valueToText (kindOf (k), v); };
    // Text that reads as no value gives 0 here. The labels do not use this path; they go through
    // commitLabelText.
    knob.valueFromTextFunction = [k] (const juce::String& t)
    { return KnobTable::textToValue (kindOf (k), t).value_or (0.0); };
    knob.setLookAndFeel (rotaryLookAndFeel.get());
    knob.setTooltip (KnobTable::tooltipFor (kindOf (k)));
    // The wheel goes through turnKnobByWheel, so that notches in a row join one burst and one undo
    // step.
    knob.onWheel = [this, k] (const auto& e, const auto& wheel) { turnKnobByWheel (k, e, wheel); };
    addAndMakeVisible (knob);

    knob.onDragStart = [this, k]
    {
        // Closing the bursts first makes a pending wheel or key burst its own step before the
        // drag's.
        closeEditBursts();
        // The flag is set even when the band is not usable. writeKnobsToBand then ignores this
        // drag, which has no gesture to write under.
        bandKnobDragging = true;

        if (! isSelectedBandUsable())
            return;

        // The band is recorded, so a selection change during the drag cannot redirect its writes.
        knobGestureBand = selectedBand;
        knobDrag.emplace (processor, processor.getBandParameter (selectedBand, KnobTable::fieldIndexFor (kindOf (k))),
                          "Edit Compressor Band");
    };

    knob.onValueChange = [this, k]
    {
        // A zero clears any message the label shows, so updateValueLabels writes the value back
        // into it.
        labelMessageUntil[(size_t) k] = 0;
        // writeKnobsToBand writes all seven band knobs into the band, not only this one.
        writeKnobsToBand();
        updateValueLabels();
    };

    knob.onDragEnd = [this]
    {
        // The flag is cleared before the gesture ends, so isDragInProgress is false once the
        // gesture is committed.
        bandKnobDragging = false;
        endKnobDrag();
    };
}

void CorvaneGUI::setUpGlobalKnob (Knob k)
{
    auto& knob = knobs[(size_t) k];
    const auto spec = KnobTable::specFor (kindOf (k));

    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setRange (spec.start, spec.end, 0.01);
    knob.textFromValueFunction = [k] (double v) { return KnobTable::valueToText (kindOf (k), v); };
    knob.valueFromTextFunction = [k] (const juce::String& t)
    { return KnobTable::textToValue (kindOf (k), t).value_or (0.0); };
    knob.setLookAndFeel (rotaryLookAndFeel.get());
    knob.setTooltip (KnobTable::tooltipFor (kindOf (k)));
    knob.onWheel = [this, k] (const auto& e, const auto& wheel) { turnKnobByWheel (k, e, wheel); };
    addAndMakeVisible (knob);

    // A double-click puts the parameter's default back.
    if (auto* parameter = globalParameterFor (k))
        knob.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));

    knob.onDragStart = [this, k]
    {
        closeEditBursts();
        // The step is named once here; every value change until the drag ends joins it.
        globalDrag.emplace (processor, globalParameterFor (k), "Global Control");
    };
    knob.onValueChange = [this, k]
    {
        labelMessageUntil[(size_t) k] = 0;
        // writeGlobalKnob skips the write while refreshing, so values loaded from the parameters
        // are not written back.
        writeGlobalKnob (k);
        updateValueLabels();
    };
    knob.onDragEnd = [this] { globalDrag.reset(); };
}

void CorvaneGUI::setUpValueLabel (Knob k)
{
    auto& label = valueLabels[(size_t) k];

    label.setJustificationType (juce::Justification::centred);
    // Arguments: a single click or a double-click opens the editor, and losing focus keeps the
    // typed text instead of discarding it.
    label.setEditable (true, true, false);
    label.setLookAndFeel (valueLabelLookAndFeel.get());
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    label.setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));
    label.setColour (juce::Label::textColourId, juce::Colour (0xffe1ecf3));
    label.setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xffeef5fa));
    label.setTooltip (valueLabelTooltip);

    // The label is an element of the valueLabels member, so this reference stays valid for as long
    // as the GUI lives.
    label.onEditorShow = [&label, this, k]
    {
        auto* editor = label.getCurrentTextEditor();

        if (editor == nullptr)
            return;

        // The inner margin is 8 % of the label's height. Example: a label 25 pixels high gets a
        // margin of 2.
        const int d = juce::roundToInt (0.08f * juce::jmax (1.0f, (float) label.getHeight()));
        editor->setLookAndFeel (valueLabelLookAndFeel.get());
        editor->setBorder (juce::BorderSize<int> (d));
        editor->setIndents (d, d);
        editor->applyFontToAllText (label.getFont());
        editor->setJustification (juce::Justification::centred);
        editor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff080b0f));
        editor->setColour (juce::TextEditor::textColourId, juce::Colour (0xffeef5fa));
        editor->setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff1b768c));
        editor->setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xffffffff));
        editor->setColour (juce::TextEditor::outlineColourId, juce::Colour (0x9658c7cc));
        editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xe158c7cc));
        // Everything is selected, so the first key typed replaces the shown value.
        editor->selectAll();
        // The band is recorded when editing starts. commitLabelText writes to that band even if
        // the selection has moved by the time the text comes back.
        labelBands[(size_t) k] = selectedBand;
    };

    // Called once the closed editor's text is in the label (never for a cancelled edit, which
    // leaves the label as it was).
    label.onTextChange = [this, k] { commitLabelText (k); };

    addAndMakeVisible (label);
}

void CorvaneGUI::commitLabelText (Knob k)
{
    // Text set by the GUI itself while labelsUpdating holds is not user input.
    if (labelsUpdating)
        return;

    auto& knob = knobs[(size_t) k];
    auto& label = valueLabels[(size_t) k];

    // The bursts are closed first, so a typed value is a step of its own.
    closeEditBursts();

    // A value out of range is taken as the nearest end of it, which the label then shows. A text
    // that is no value changes nothing, and the label says why for a moment.
    const auto typed = KnobTable::readTypedValue (kindOf (k), label.getText());

    if (typed.value.has_value())
    {
        // The value is clamped to the knob's range and rounded to its interval. Example: with a
        // range of 0 to 100 in steps of 0.01, 123.456 becomes 100 and 12.3456 becomes 12.35.
        const double v = juce::NormalisableRange<double> (knob.getMinimum(), knob.getMaximum(), knob.getInterval())
                             .snapToLegalValue (*typed.value);

        if (k == mixKnob || k == outputKnob)
            commitGlobalValue (k, v);
        else
            commitBandValue (k, labelBands[(size_t) k], v);
    }

    // A reading can carry both a value and a problem. The value has already been committed above,
    // and the message still replaces the text.
    if (typed.problem.isNotEmpty())
    {
        showLabelMessage (k, typed.problem);
        return;
    }

    labelMessageUntil[(size_t) k] = 0;
    const juce::ScopedValueSetter<bool> updating (labelsUpdating, true);
    // The label is rewritten from the knob, so it shows the snapped value, or the unchanged value
    // when the typed one was no change.
    label.setText (knob.getTextFromValue (knob.getValue()), juce::dontSendNotification);
    setValueLabelColours();
}

void CorvaneGUI::showLabelMessage (Knob k, const juce::String& message)
{
    // Zero means that no message is shown, so a deadline that wraps to exactly 0 is moved to 1.
    labelMessageUntil[(size_t) k] = juce::jmax ((juce::uint32) 1, now() + labelMessageMs);

    const juce::ScopedValueSetter<bool> updating (labelsUpdating, true);
    valueLabels[(size_t) k].setText (message, juce::dontSendNotification);
    setValueLabelColours();
}

void CorvaneGUI::turnKnobByWheel (Knob k, const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto& knob = knobs[(size_t) k];
    const bool bandKnob = k < numBandKnobs;

    // The wheel does nothing while a mouse button is down or any drag runs, so wheel edits never
    // mix into a drag's step.
    if (! knob.isEnabled() || e.mods.isAnyMouseButtonDown() || isDragInProgress()
        || (bandKnob && (! isSelectedBandUsable() || ! acceptsBandEdits())))
        return;

    // As JUCE's slider turns: a proportion of the travel per notch, at least one step; Shift: fine.
    const float notches = (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY)
                          * (wheel.isReversed ? -1.0f : 1.0f);
    // Example: a wheel deltaY of 0.5 moves 7.5 % of the knob's travel, or 0.75 % with Shift. A
    // horizontal wheel counts only when it moves more than the vertical one.
    const double proportion = (double) notches * (e.mods.isShiftDown() ? 0.015 : 0.15);

    if (proportion == 0.0)
        return;

    const double value = knob.getValue();
    // Working in proportion of length makes a skewed knob move evenly along its drawn travel.
    double next =
        knob.proportionOfLengthToValue (juce::jlimit (0.0, 1.0, knob.valueToProportionOfLength (value) + proportion));

    // Any move smaller than one interval becomes exactly one interval in the wheel's direction,
    // clamped to the range, so a slow notch still changes the value.
    if (std::abs (next - value) < knob.getInterval())
        next = juce::jlimit (knob.getMinimum(), knob.getMaximum(),
                             value + (proportion > 0.0 ? knob.getInterval() : -knob.getInterval()));

    if (next == value)
        return;

    const int band = bandKnob ? selectedBand : -1;
    const auto t = now();
    // A wheel notch ends any key burst, so keys and wheel never share a step.
    keyBurst.reset();

    // The burst is split when the knob or the band changes, so each wheel step covers one knob of
    // one band.
    if (wheelBurst.has_value() && (wheelBurstKnob != k || wheelBurstBand != band))
        wheelBurst.reset();

    if (! wheelBurst.has_value())
    {
        // The burst's time stamps let closeIdleBursts end it once the wheel has rested.
        wheelBurst.emplace (processor, bandKnob ? "Edit Compressor Band" : "Global Control", t);
        wheelBurstKnob = k;
        wheelBurstBand = band;
    }

    wheelBurst->touch (bandKnob ? processor.getBandParameter (band, KnobTable::fieldIndexFor (kindOf (k)))
                                : globalParameterFor (k),
                       t);
    knob.setValue (next, juce::sendNotificationSync); // written to the band or parameter as a drag is
}

void CorvaneGUI::nudgeSelectedBand (Knob k, int steps, bool fine)
{
    if (! isSelectedBandUsable() || ! acceptsBandEdits() || isDragInProgress())
        return;

    const auto t = now();
    // A key after the wheel starts its own step.
    wheelBurst.reset();

    // Only a change of band splits a key burst. Frequency and threshold nudges pressed in a row on
    // one band join a single step.
    if (keyBurst.has_value() && keyBurstBand != selectedBand)
        keyBurst.reset();

    if (! keyBurst.has_value())
    {
        keyBurst.emplace (processor, "Nudge Compressor Band", t);
        keyBurstBand = selectedBand;
    }

    keyBurst->touch (processor.getBandParameter (selectedBand, KnobTable::fieldIndexFor (kindOf (k))), t);

    // The nudge edits the band's settings directly. The knobs catch up through refreshControlPanel
    // below.
    auto s = processor.readBandSettings (selectedBand);
    float& field = s.*bandKnobFields[(size_t) k];
    field = (float) KnobTable::nudged (kindOf (k), field, steps, fine);
    processor.editBand (selectedBand, s);

    labelMessageUntil[(size_t) k] = 0;
    refreshControlPanel();
    graph->repaint();
    // The meter is repainted because it shows the threshold a nudge may have changed.
    repaint (layout.bandMeter.getSmallestIntegerContainer());
}

void CorvaneGUI::selectNeighbourBand (int step)
{
    if (! acceptsBandEdits())
        return;

    BandSelection::ActiveFlags active{};

    for (int slot = 0; slot < numBands; ++slot)
        active[(size_t) slot] = processor.isBandActive (slot);

    // With no band selected, stepActive returns the first active slot.
    const int next = BandSelection::stepActive (active, selectedBand, step);

    // Example: with slots 1, 4 and 7 active and slot 7 selected, Tab wraps around to slot 1, and
    // Shift+Tab gives slot 4.
    if (next >= 0 && next != selectedBand)
        selectBand (next);
}

void CorvaneGUI::closeEditBursts()
{
    wheelBurst.reset();
    keyBurst.reset();
}

void CorvaneGUI::closeIdleBursts()
{
    const auto t = now();

    if (wheelBurst.has_value() && wheelBurst->isIdle (t))
        wheelBurst.reset();

    if (keyBurst.has_value() && keyBurst->isIdle (t))
        keyBurst.reset();

    bool messageEnded = false;

    for (auto& until : labelMessageUntil)
    {
        // The signed difference compares times correctly across the wrap of the 32-bit millisecond
        // counter. Example: a deadline of 0xFFFFFF00 has passed at 0x00000010, since the
        // difference is +0x110.
        if (until != 0 && (juce::int32) (t - until) >= 0)
        {
            until = 0;
            messageEnded = true;
        }
    }

    if (messageEnded)
    {
        // The labels whose message ended show their knob's value again, in the normal colour.
        updateValueLabels();
        setValueLabelColours();
    }
}

bool CorvaneGUI::isDragInProgress() const
{
    // Graph gestures count too, so the wheel and the arrow keys stay idle while a band handle is
    // dragged.
    return bandKnobDragging || knobDrag.has_value() || globalDrag.has_value() || thresholdDragging
           || graph->isGestureInProgress();
}

// Checks knob drags first, then graph gestures, then a threshold drag. It returns whether Escape
// found anything to cancel, and keyPressed passes that result on.
bool CorvaneGUI::cancelDrag()
{
    // What the drag changed goes back with its step; the rest of the drag, up to the mouse's
    // release, moves nothing.
    if (bandKnobDragging || knobDrag.has_value() || globalDrag.has_value())
    {
        // revert undoes the drag only when the drag's gesture opened its own step. Destroying the
        // gesture afterwards still ends the host gesture but commits nothing.
        if (knobDrag.has_value())
            knobDrag->revert();

        if (globalDrag.has_value())
            globalDrag->revert();

        endKnobDrag();
        globalDrag.reset();

        for (auto& knob : knobs)
            knob.cancelDrag();

        refreshControlPanel();
        followGlobalParameters();
        updateValueLabels();
        graph->repaint();
        return true;
    }

    if (graph->cancelGesture())
    {
        refreshControlPanel();
        return true;
    }

    if (thresholdDragging)
    {
        // The transaction is reverted before the band's gesture ends, so the host sees the gesture
        // close on the restored value.
        processor.revertTransaction();

        if (thresholdDragBand >= 0)
            processor.endBandGesture (thresholdDragBand, corvane::thresholdField);

        thresholdDragging = false;
        thresholdDragBand = -1;
        refreshControlPanel();
        graph->repaint();
        repaint (layout.bandMeter.getSmallestIntegerContainer());
        return true;
    }

    return false;
}

void CorvaneGUI::commitBandValue (Knob k, int band, double v)
{
    // The band the value was typed for, though the selection may have moved on since.
    if (! juce::isPositiveAndBelow (band, numBands) || ! processor.isBandActive (band))
        return;

    auto s = processor.readBandSettings (band);
    float& field = s.*bandKnobFields[(size_t) k];

    // The comparison is with the band's stored value, so retyping the shown value makes no undo
    // step.
    if (! differs (knobs[(size_t) k], field, v))
        return;

    {
        // The inner block ends the gesture, which commits its step, before the panel is reloaded.
        const ControlGesture gesture (processor,
                                      processor.getBandParameter (band, KnobTable::fieldIndexFor (kindOf (k))),
                                      "Edit Compressor Band Value");
        field = (float) v;
        processor.editBand (band, s);
    }

    // While a knob drag runs the panel is left alone, just as the timer leaves it alone.
    if (band == selectedBand && ! knobDrag.has_value())
        refreshControlPanel();

    graph->repaint();
}

void CorvaneGUI::commitGlobalValue (Knob k, double v)
{
    auto* parameter = globalParameterFor (k);

    // The comparison is in plain units, since differs works with the knob's interval.
    if (parameter == nullptr || ! differs (knobs[(size_t) k], parameter->convertFrom0to1 (parameter->getValue()), v))
        return;

    {
        const ControlGesture gesture (processor, parameter, "Edit Global Value");
        setParameterValue (*parameter, (float) v);
    }

    followGlobalParameters();
}

juce::RangedAudioParameter* CorvaneGUI::globalParameterFor (Knob k) const noexcept
{
    return k == mixKnob ? mixParameter : k == outputKnob ? outputParameter : nullptr;
}

void CorvaneGUI::writeGlobalKnob (Knob k)
{
    // Nothing is written while the GUI is loading knob values from the processor.
    if (auto* parameter = globalParameterFor (k); parameter != nullptr && ! refreshing)
        setParameterValue (*parameter, (float) knobs[(size_t) k].getValue());
}

void CorvaneGUI::followGlobalParameters()
{
    // The knobs take the raw atomic values, which are plain values in the knob's own units.
    const juce::ScopedValueSetter<bool> loading (refreshing, true);

    // A knob being dragged shows what the mouse makes of it, as the band knobs do.
    if (! globalDrag.has_value())
        for (auto [k, value] :
             { std::pair<Knob, std::atomic<float>*>{ mixKnob, mixValue }, { outputKnob, outputValue } })
            if (value != nullptr)
                knobs[(size_t) k].setValue (value->load(), juce::dontSendNotification);

    buttons[powerButton].setToggleState (processor.isPowerOn(), juce::dontSendNotification);
}

//==============================================================================
float CorvaneGUI::getGuiScale() const noexcept
{
    return GuiLayout::guiScale ((float) getWidth(), (float) getHeight());
}

bool CorvaneGUI::isSelectedBandUsable() const
{
    return juce::isPositiveAndBelow (selectedBand, numBands) && processor.isBandActive (selectedBand);
}

float CorvaneGUI::getEmblemOpacity() const noexcept
{
    return emblem->getAlpha();
}

void CorvaneGUI::selectBand (int slot)
{
    // A slot that is out of range or inactive is ignored, and the selection stays as it was.
    if (! juce::isPositiveAndBelow (slot, numBands) || ! processor.isBandActive (slot))
        return;

    selectedBand = slot;
    refreshControlPanel();
    updateEnablement();
    graph->repaint();
}

void CorvaneGUI::selectFirstActiveBand()
{
    BandSelection::ActiveFlags active{};

    for (int slot = 0; slot < numBands; ++slot)
        active[(size_t) slot] = processor.isBandActive (slot);

    const int first = BandSelection::firstActive (active);

    // With no active band, selectedBand keeps whatever it held.
    if (first >= 0)
        selectBand (first);
}

void CorvaneGUI::addBandAtFrequency (float hz)
{
    closeEditBursts();

    // The bursts are closed first, so a pending edit is not merged with the new band.
    if (processor.getActiveBandCount() >= numBands || ! acceptsBandEdits())
        return;

    const int slot = processor.addBand (newBandSettings (hz));

    // A negative slot from addBand means no band was added, and the selection stays.
    if (slot >= 0)
        selectBand (slot);
}

void CorvaneGUI::addBandInFreeSpace()
{
    addBandAtFrequency (graph->freeBandFrequency());
}

void CorvaneGUI::deleteSelectedBand()
{
    closeEditBursts();

    if (! isSelectedBandUsable() || ! acceptsBandEdits())
        return;

    // The slot is kept before the band goes, so the next selection can be searched outward from
    // it.
    const int deleted = selectedBand;

    // A drag of this band's knob ends as its own step before the band goes.
    if (knobDrag.has_value() && knobGestureBand == deleted)
        endKnobDrag();

    // When the processor refuses the delete, nothing else changes.
    if (! processor.deleteBand (deleted))
        return;

    BandSelection::ActiveFlags active{};

    for (int slot = 0; slot < numBands; ++slot)
        active[(size_t) slot] = processor.isBandActive (slot);

    // Example: deleting slot 3 with slots 1 and 5 active selects 1, the lower neighbour at equal
    // distance. With none active left, the result is -1 and the panel shows its idle values.
    selectedBand = BandSelection::afterDelete (active, deleted);
    refreshControlPanel();
    updateEnablement();
    graph->repaint();
}

void CorvaneGUI::refreshControlPanel()
{
    {
        // Refreshing keeps the button and knob callbacks from writing the loaded values back into
        // the band.
        const juce::ScopedValueSetter<bool> loading (refreshing, true);
        int source = 0, detect = 0;
        bool bypassed = false;
        // These values are shown, with every mode button on its first choice, when no band is
        // selected.
        std::array<double, 7> values = idleKnobValues;

        if (isSelectedBandUsable())
        {
            const auto s = processor.readBandSettings (selectedBand);
            source = s.source;
            detect = s.detect;
            bypassed = s.bypass;
            values = { s.frequency, s.width, s.threshold, s.ratio, s.attack, s.release, s.makeup };
        }

        for (int m = 0; m < 3; ++m)
            buttons[(size_t) (mainButton + m)].setToggleState (source == m, juce::dontSendNotification);

        for (int m = 0; m < 2; ++m)
            buttons[(size_t) (bandButton + m)].setToggleState (detect == m, juce::dontSendNotification);

        // Solo and listen show the selected band's: another band heard alone lights neither.
        const auto monitor = processor.getMonitor();
        const bool monitored = isSelectedBandUsable() && monitor.band == selectedBand;
        buttons[bypassButton].setToggleState (bypassed, juce::dontSendNotification);
        buttons[soloButton].setToggleState (monitored && monitor.mode == CorvaneAudioProcessor::MonitorMode::solo,
                                            juce::dontSendNotification);
        buttons[listenButton].setToggleState (monitored && monitor.mode == CorvaneAudioProcessor::MonitorMode::listen,
                                              juce::dontSendNotification);

        for (size_t k = 0; k < values.size(); ++k)
            knobs[k].setValue (values[k], juce::dontSendNotification);

        // A double-click puts back the default of the parameter the knob edits in this band.
        for (int k = 0; k < numBandKnobs; ++k)
        {
            // Without a usable band the knobs get no double-click default.
            auto* parameter = isSelectedBandUsable()
                                  ? processor.getBandParameter (selectedBand, KnobTable::fieldIndexFor (kindOf (k)))
                                  : nullptr;
            knobs[(size_t) k].setDoubleClickReturnValue (
                parameter != nullptr,
                parameter != nullptr ? parameter->convertFrom0to1 (parameter->getDefaultValue()) : 0.0);
        }
    }

    updateEnablement();
    updateValueLabels();
}

void CorvaneGUI::writeKnobsToBand()
{
    if (refreshing)
        return;

    // A drag writes only into the band it started on, and ends when that band is switched off
    // (by the host, an undo or the Delete key): it never moves on to the band selected next.
    if (bandKnobDragging && ! knobDrag.has_value())
        return;

    const int band = knobDrag.has_value() ? knobGestureBand : selectedBand;

    // The band was switched off during the drag. The drag ends here, and its remaining moves write
    // nothing.
    if (! juce::isPositiveAndBelow (band, numBands) || ! processor.isBandActive (band))
    {
        endKnobDrag();
        return;
    }

    // The settings are read first, so the fields with no knob (source, detect, bypass) keep their
    // values.
    auto s = processor.readBandSettings (band);
    s.frequency = (float) knobs[frequencyKnob].getValue();
    s.width = (float) knobs[widthKnob].getValue();
    s.threshold = (float) knobs[thresholdKnob].getValue();
    s.ratio = (float) knobs[ratioKnob].getValue();
    s.attack = (float) knobs[attackKnob].getValue();
    s.release = (float) knobs[releaseKnob].getValue();
    s.makeup = (float) knobs[makeupKnob].getValue();
    s.active = true;
    processor.editBand (band, s);
    graph->repaint();
    // The detector column is repainted as well as the graph.
    repaint (layout.detectorColumn.getSmallestIntegerContainer());
}

void CorvaneGUI::endKnobDrag()
{
    knobDrag.reset();
    knobGestureBand = -1;
}

void CorvaneGUI::setDetectorSource (int mode)
{
    setDetectorChoice (sourceField, mode, "Change Detector Source");
}

void CorvaneGUI::setDetectorSpectrum (int mode)
{
    setDetectorChoice (detectField, mode, "Change Detector Spectrum");
}

void CorvaneGUI::setSelectedBandBypass (bool bypassed)
{
    if (refreshing || ! isSelectedBandUsable())
        return;

    closeEditBursts();
    processor.setBandBypass (selectedBand, bypassed);
    refreshControlPanel();
    graph->repaint();
}

void CorvaneGUI::setSelectedBandMonitor (CorvaneAudioProcessor::MonitorMode mode, bool on)
{
    if (refreshing || ! isSelectedBandUsable())
        return;

    processor.setMonitor (on ? CorvaneAudioProcessor::Monitor { mode, selectedBand } : CorvaneAudioProcessor::Monitor {});
    refreshControlPanel();
    graph->repaint();
}

void CorvaneGUI::setDetectorChoice (int field, int mode, const juce::String& transactionName)
{
    if (refreshing || ! isSelectedBandUsable())
        return;

    closeEditBursts();
    // Each click on a source or detect button is one undo step with one host gesture around the
    // single field it changes.
    processor.beginTransaction (transactionName);
    processor.beginBandGesture (selectedBand, field);
    auto s = processor.readBandSettings (selectedBand);
    (field == sourceField ? s.source : s.detect) = mode;
    processor.editBand (selectedBand, s);
    processor.endBandGesture (selectedBand, field);
    processor.commitTransaction();
    refreshControlPanel();
    repaint (layout.detectorColumn.getSmallestIntegerContainer());
}

void CorvaneGUI::updateValueLabels()
{
    if (labelsUpdating)
        return;

    const juce::ScopedValueSetter<bool> updating (labelsUpdating, true);

    // A label being typed into, or showing a message, keeps its text.
    for (size_t k = 0; k < valueLabels.size(); ++k)
        if (! valueLabels[k].isBeingEdited() && labelMessageUntil[k] == 0)
            valueLabels[k].setText (knobs[k].getTextFromValue (knobs[k].getValue()), juce::dontSendNotification);
}

void CorvaneGUI::updateEnablement()
{
    const bool editable = acceptsBandEdits();
    const bool usable = isSelectedBandUsable() && editable;
    buttons[deleteButton].setEnabled (usable);
    // The add button also needs room for another band: fewer than numBands active.
    buttons[addButton].setEnabled (editable && processor.getActiveBandCount() < numBands);

    // The global knobs fade out with the power like everything else but the switch itself.
    for (int k = 0; k < numKnobs; ++k)
    {
        knobs[(size_t) k].setEnabled (k < numBandKnobs ? usable : editable);
        valueLabels[(size_t) k].setEnabled (k < numBandKnobs ? usable : editable);
    }

    // The loop runs from mainButton through listenButton, which covers the source, detect and hear
    // buttons in enum order.
    for (int b = mainButton; b <= listenButton; ++b)
        buttons[(size_t) b].setEnabled (usable);

    // Example: halfway through a fade, at level 0.5, the emblem's opacity is 0.65.
    emblem->setAlpha (0.46f + 0.38f * powerFadeLevel);
}

void CorvaneGUI::setValueLabelColours()
{
    // The label text fades with the power; a label showing a message uses the warning colour
    // instead.
    const auto colour = withAlpha (0xe5eef6, powerFadeLevel);
    const auto messageColour = withAlpha (0xffb36b, powerFadeLevel);

    for (size_t k = 0; k < valueLabels.size(); ++k)
        valueLabels[k].setColour (juce::Label::textColourId, labelMessageUntil[k] != 0 ? messageColour : colour);
}

void CorvaneGUI::repaintLiveViews()
{
    // The graph decides for itself whether anything it shows has changed.
    graph->repaintIfChanged();

    // The meter is repainted only when what it shows has changed: an idle editor costs nothing.
    if (! (currentMeterState() == shownMeterState))
        repaint (layout.bandMeter.getSmallestIntegerContainer());
}

void CorvaneGUI::timerCallback()
{
    // A burst ends when its keys or wheel rest, shown or not.
    closeIdleBursts();

    // Hidden or minimised, the editor does nothing: what changed meanwhile is drawn when it shows.
    if (WindowVisibility::isOnScreen (*this))
        runTimerTick();
}

void CorvaneGUI::runTimerTick()
{
    // The selection, panel, monitoring and fade are reconciled with the processor in this order,
    // each step using the one before it.
    closeIdleBursts();

    // A drag whose band went off is ended before the panel reload below, so that reload is not
    // skipped.
    if (knobDrag.has_value() && ! processor.isBandActive (knobGestureBand))
        endKnobDrag();

    // When the selected band was deleted or switched off elsewhere, the first active band is
    // selected instead.
    if (! isSelectedBandUsable())
        selectFirstActiveBand();

    // While the user drags a band knob the panel is not reloaded; a drag that lost its band no
    // longer holds it.
    if (! knobDrag.has_value())
        refreshControlPanel();

    followGlobalParameters();

    // A band heard alone that went away, or the power going off, ends the monitoring.
    if (const auto monitor = processor.getMonitor();
        monitor.mode != CorvaneAudioProcessor::MonitorMode::off
        && (! processor.isPowerOn() || ! processor.isBandActive (monitor.band)))
        processor.setMonitor ({});

    const float target = processor.isPowerOn() ? 1.0f : 0.0f;
    const float before = powerFadeLevel;
    // The level moves at most one step toward its target. Example: powering off goes 1, 0.867,
    // 0.733 and so on, and the last step lands exactly on 0 because the remaining gap is smaller
    // than a step.
    powerFadeLevel += juce::jlimit (-fadeStepPerTick, fadeStepPerTick, target - powerFadeLevel);

    updateEnablement();
    updateValueLabels();
    setValueLabelColours();

    // Everything is repainted only while the fade moves. The tolerance keeps float noise from
    // repainting an idle editor.
    if (std::abs (powerFadeLevel - before) > 0.0005f)
    {
        for (auto& knob : knobs)
            knob.repaint();

        for (auto& button : buttons)
            button.repaint();

        repaint();
    }

    repaintLiveViews();
}

bool CorvaneGUI::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    // A key is plain when no Ctrl, Alt or Command is held; Shift is still allowed.
    const bool plain = ! mods.isCtrlDown() && ! mods.isAltDown() && ! mods.isCommandDown();

    // An Escape with nothing to cancel returns false, so the key goes on to the parent.
    if (code == juce::KeyPress::escapeKey && plain)
        return cancelDrag();

    // Arrows: the selected band's frequency (left, right) and threshold (up, down); Shift: fine.
    // Presses in a row are one step.
    if (plain
        && (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey || code == juce::KeyPress::upKey
            || code == juce::KeyPress::downKey))
    {
        const bool horizontal = code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey;
        const int steps = code == juce::KeyPress::rightKey || code == juce::KeyPress::upKey ? 1 : -1;
        nudgeSelectedBand (horizontal ? frequencyKnob : thresholdKnob, steps, mods.isShiftDown());
        return true;
    }

    // Any other key ends the bursts before it acts, so an undo right after arrow presses undoes
    // them as one step.
    closeEditBursts();

    if (code == juce::KeyPress::tabKey && plain)
    {
        selectNeighbourBand (mods.isShiftDown() ? -1 : 1);
        return true;
    }

    if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) && ! mods.isShiftDown()
        && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        deleteSelectedBand();
        return true;
    }

    // The key code is lowered, so Z and z both match. Ctrl+Z undoes, and Ctrl+Shift+Z redoes.
    if (mods.isCtrlDown() && juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code) == 'z')
    {
        if (mods.isShiftDown())
            processor.redo();
        else
            processor.undo();

        return true;
    }

    if (mods.isCtrlDown() && ! mods.isShiftDown()
        && juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code) == 'y')
    {
        processor.redo();
        return true;
    }

    // Returning false passes an unused key on to the parent component.
    return false;
}

//==============================================================================
void CorvaneGUI::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    layout = GuiLayout::compute (W, H);
    // Clearing the static layer makes the next paint rebuild it at the new size.
    staticLayer = {};

    graph->setBounds (GuiLayout::toPixels (layout.graph));
    emblem->setBounds (GuiLayout::toPixels (layout.emblem));
    buttons[powerButton].setBounds (GuiLayout::toPixels (layout.powerButton));
    buttons[addButton].setBounds (GuiLayout::toPixels (layout.addButton));
    buttons[deleteButton].setBounds (GuiLayout::toPixels (layout.deleteButton));

    for (int m = 0; m < 3; ++m)
        buttons[(size_t) (mainButton + m)].setBounds (GuiLayout::toPixels (layout.sourceButtons[(size_t) m]));

    for (int m = 0; m < 2; ++m)
        buttons[(size_t) (bandButton + m)].setBounds (GuiLayout::toPixels (layout.detectButtons[(size_t) m]));

    for (int m = 0; m < 3; ++m)
        buttons[(size_t) (bypassButton + m)].setBounds (GuiLayout::toPixels (layout.hearButtons[(size_t) m]));

    for (size_t k = 0; k < (size_t) numBandKnobs; ++k)
    {
        knobs[k].setBounds (GuiLayout::toPixels (layout.bandKnobs[k].knob));
        valueLabels[k].setBounds (GuiLayout::toPixels (layout.bandKnobs[k].label));
        // The label font is 2.35 % of the GUI's height: 14.6 pixels in a GUI 620 pixels high.
        valueLabels[k].setFont (GuiFonts::bold (0.0235f * H));
    }

    for (auto [k, cell] :
         { std::pair<Knob, const GuiLayout::KnobCell*>{ mixKnob, &layout.mix }, { outputKnob, &layout.output } })
    {
        knobs[(size_t) k].setBounds (GuiLayout::toPixels (cell->knob));
        valueLabels[(size_t) k].setBounds (GuiLayout::toPixels (cell->label));
        valueLabels[(size_t) k].setFont (GuiFonts::bold (0.022f * H));
    }
}

void CorvaneGUI::paint (juce::Graphics& g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The image is sized in physical pixels. Example: a GUI 1000 pixels wide at scale 2 needs an
    // image 2000 pixels wide.
    const int w = juce::roundToInt ((float) getWidth() * scale), h = juce::roundToInt ((float) getHeight() * scale);

    if (w > 0 && h > 0)
    {
        // The image is rebuilt only when it is missing, or when its pixel size or scale no longer
        // matches.
        if (! staticLayer.isValid() || staticLayer.getWidth() != w || staticLayer.getHeight() != h
            || staticLayerScale != scale)
        {
            // Opaque like the GUI: drawn without an alpha channel, every frame copies it instead of
            // blending it, which costs about a third less.
            staticLayer = juce::Image (juce::Image::RGB, w, h, true);
            juce::Graphics layer (staticLayer);
            layer.addTransform (juce::AffineTransform::scale (scale));
            paintStaticLayer (layer);
            staticLayerScale = scale;
        }

        // At scale 1 the image is copied pixel for pixel. Otherwise it is shrunk back by the
        // inverse scale.
        if (scale == 1.0f)
            g.drawImageAt (staticLayer, 0, 0);
        else
            g.drawImageTransformed (staticLayer, juce::AffineTransform::scale (1.0f / scale));
    }

    // The captions fade with the power, so they are drawn on top rather than kept in the image.
    paintTitleAndCaptions (g);
    paintBandMeter (g);

    // The shown state is recorded only when the meter was really painted, so repaintLiveViews
    // compares against what is on the screen.
    if (g.clipRegionIntersects (layout.bandMeter.getSmallestIntegerContainer()))
        shownMeterState = currentMeterState();
}

void CorvaneGUI::paintStaticLayer (juce::Graphics& g) const
{
    // Painted back to front: the background, then the three sections, then the inset panels on top
    // of them.
    paintBackgroundAndFrame (g);

    paintSectionPanel (g, layout.graphSection, true);
    paintSectionPanel (g, layout.rightSection, false);
    paintSectionPanel (g, layout.bottomSection, false);

    paintInsetPanel (g, layout.detectorColumn, true);

    for (const auto& cell : layout.bandKnobs)
        paintInsetPanel (g, cell.cell, false);

    paintInsetPanel (g, layout.mix.cell, false);
    paintInsetPanel (g, layout.output.cell, false);
}

bool CorvaneGUI::MeterState::operator== (const MeterState& o) const
{
    // The floats are compared exactly, so any change in level or reduction repaints the meter.
    return band == o.band && level == o.level && reduction == o.reduction && threshold == o.threshold
           && ratio == o.ratio && fade == o.fade;
}

CorvaneGUI::MeterState CorvaneGUI::currentMeterState() const
{
    MeterState m;
    m.fade = powerFadeLevel;

    // Without a usable band, only the fade level goes into the state, and the band fields keep
    // their defaults.
    if (! isSelectedBandUsable())
        return m;

    const auto s = processor.readBandSettings (selectedBand);
    m.band = selectedBand;
    m.level = processor.getDetectorLevelDb (selectedBand);
    m.reduction = processor.getGainReductionDb (selectedBand);
    m.threshold = s.threshold;
    m.ratio = s.ratio;
    return m;
}

void CorvaneGUI::paintBackgroundAndFrame (juce::Graphics& g) const
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float s = getGuiScale();
    const auto bounds = getLocalBounds().toFloat();

    // The frame is inset by 1.4 % of the width, with corners of 1.6 %. Example: W = 1000 gives an
    // inset of 14 and corners of 16.
    const float i = 0.014f * W, k = 0.016f * W;
    const juce::Rectangle<float> F (i, i, juce::jmax (0.0f, W - 2.0f * i), juce::jmax (0.0f, H - 2.0f * i));

    // The frame's body is opaque: the background and its shadow are filled only where they show.
    fillAround (g, coveredInterior (F, k),
                [&]
                {
                    g.setGradientFill (vertical (juce::Colour (0xff0a0c10), juce::Colour (0xff05070a), bounds));
                    g.fillAll();
                    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x61));
                    // The shadow is the frame's shape, offset 2.5 units down and grown by 1 unit
                    // on each side. It shows only around the frame.
                    g.fillRoundedRectangle (
                        { F.getX() - s, F.getY() + 2.5f * s, F.getWidth() + 2.0f * s, F.getHeight() + 2.0f * s }, k);
                });

    auto body = vertical (juce::Colour (0xff4f5763), juce::Colour (0xff262c35), F);
    // A third colour stop near the middle makes the body a two-part gradient.
    body.addColour (0.46, juce::Colour (0xff3d4551));
    fillVerticalGradient (g, F, k, body);

    g.setColour (juce::Colour (0x7696a4b7));
    g.drawRoundedRectangle (F, k, 1.1f * s);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1c));
    g.drawRoundedRectangle (F.reduced (1.8f * s), juce::jmax (0.0f, k - 1.8f * s), 0.9f * s);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x24));
    g.drawRoundedRectangle (F.reduced (3.6f * s), juce::jmax (0.0f, k - 3.6f * s), s);

    const auto sheen = F.withHeight (0.2f * F.getHeight());
    g.setGradientFill (
        vertical (juce::Colours::white.withAlpha ((juce::uint8) 0x0e), juce::Colours::white.withAlpha (0.0f), sheen));
    g.fillRoundedRectangle (sheen, k);
}

void CorvaneGUI::paintSectionPanel (juce::Graphics& g, juce::Rectangle<float> r, bool variantA) const
{
    const float s = getGuiScale();
    // The section corners are 1 % of the GUI's width. variantA, the graph section, has a stronger
    // shadow, fill and rim.
    const float k = 0.01f * (float) getWidth();

    fillAround (g, coveredInterior (r, k),
                [&]
                {
                    g.setColour (juce::Colours::black.withAlpha (variantA ? 0.34f : 0.28f));
                    g.fillRoundedRectangle ({ r.getX() - 0.8f * s, r.getY() + 3.0f * s - 0.8f * s,
                                              r.getWidth() + 1.6f * s, r.getHeight() + 1.6f * s },
                                            k);
                });
    fillVerticalGradient (g, r, k,
                          variantA ? vertical (juce::Colour (0xff2b333e), juce::Colour (0xff13181f), r)
                                   : vertical (juce::Colour (0xff313944), juce::Colour (0xff191e25), r));
    g.setColour (juce::Colour (variantA ? 0x69738497 : 0x52738497));
    g.drawRoundedRectangle (r, k, s);
    g.setColour (juce::Colours::white.withAlpha (variantA ? 0.065f : 0.05f));
    g.drawRoundedRectangle (r.reduced (1.6f * s), juce::jmax (0.0f, k - 1.3f * s), 0.85f * s);
}

void CorvaneGUI::paintInsetPanel (juce::Graphics& g, juce::Rectangle<float> r, bool variantA) const
{
    // An empty cell is skipped before any fill is set up.
    if (r.isEmpty())
        return;

    const float s = getGuiScale();
    const float k = 8.0f * s;

    fillAround (g, coveredInterior (r, k),
                [&]
                {
                    g.setColour (juce::Colours::black.withAlpha (variantA ? 0.16f : 0.24f));
                    g.fillRoundedRectangle (r.translated (0.0f, 1.8f * s), k);
                });
    fillVerticalGradient (g, r, k,
                          variantA ? vertical (juce::Colour (0xff1c222a), juce::Colour (0xff12171d), r)
                                   : vertical (juce::Colour (0xff2d343e), juce::Colour (0xff1b2128), r));
    g.setColour (juce::Colour (variantA ? 0x368294a9 : 0x448294a9));
    g.drawRoundedRectangle (r, k, 0.85f * s);
    g.setColour (juce::Colours::white.withAlpha (variantA ? 0.03f : 0.045f));
    g.drawRoundedRectangle (r.reduced (1.2f * s), juce::jmax (0.0f, k - s), 0.7f * s);
}

void CorvaneGUI::paintTitleAndCaptions (juce::Graphics& g) const
{
    const float H = (float) getHeight();
    // q runs from 0.42 with the power off to 1 with it on. Example: the band captions' alpha is
    // 0.88 × 0.42 ≈ 0.37 when off.
    const float q = 0.58f * powerFadeLevel + 0.42f;

    g.setColour (juce::Colour (0xffe8f0f8));
    g.setFont (GuiFonts::bold (0.0315f * H));
    g.drawText ("CORVANE", GuiLayout::toPixels (layout.title), juce::Justification::centredLeft, false);

    g.setFont (GuiFonts::bold (0.0203f * H));
    const auto caption = [&g] (const char* text, juce::Rectangle<float> r, juce::Colour colour)
    {
        g.setColour (colour);
        g.drawText (text, r, juce::Justification::centred, false);
    };

    for (size_t k = 0; k < layout.bandKnobs.size(); ++k)
        caption (bandCaptions[k], layout.bandKnobs[k].caption, withAlpha (0xcfdeea, 0.88f * q));

    caption ("SOURCE", layout.sourceCaption, withAlpha (0xd6e4ef, 0.92f * q));
    caption ("DETECT", layout.detectCaption, withAlpha (0xd6e4ef, 0.92f * q));
    caption ("HEAR", layout.hearCaption, withAlpha (0xd6e4ef, 0.92f * q));
    caption ("GLOBAL", layout.globalCaption, withAlpha (0xc8dae8, 0.86f * q));
    caption ("MIX", layout.mix.caption, withAlpha (0xc8dae8, 0.86f * q));
    caption ("OUTPUT", layout.output.caption, withAlpha (0xc8dae8, 0.86f * q));
}

juce::Image CorvaneGUI::renderToImage (float scale)
{
    // The snapshot includes the child components and is rendered at the given scale.
    return createComponentSnapshot (getLocalBounds(), true, scale);
}
