// The band meter: painted by the GUI into its band meter area; its threshold handle is dragged
// through the GUI's own mouse callbacks.
#include "BandColours.h"
#include "BandMeterGeometry.h"
#include "CorvaneGUI.h"
#include "GuiFonts.h"
#include "GuiPaint.h"
#include "TextColours.h"

using namespace BandMeterGeometry;
using GuiPaint::withAlpha;

namespace
{
// Fade level at or below which the meter counts as powered off and shows only an empty dark well
// in place of its bars and readouts.
constexpr float powerOffLevel = 0.002f;

// Fills one bar's lit part with a vertical gradient of the band colour, lighter at the top and
// darker at the bottom; s is the GUI scale, so the corner radius grows with the display.
void fillLevel (juce::Graphics& g, juce::Rectangle<float> fill, juce::Colour k, float s)
{
    // A zero or negative width or height draws nothing.
    if (fill.getHeight() <= 0.0f || fill.getWidth() <= 0.0f)
        return;

    g.setGradientFill (GuiPaint::vertical (k.brighter (0.18f).withAlpha ((juce::uint8) 0xEB),
                                           k.darker (0.1f).withAlpha ((juce::uint8) 0xC2), fill));
    g.fillRoundedRectangle (fill, 2.0f * s);
}

/** Moves the threshold of the dragged band to where the mouse is, and the threshold knob with it. */
void setThresholdFromMouse (CorvaneGUI& gui, int band, float mouseY)
{
    auto& processor = gui.getProcessor();

    // A band that is no longer active is left alone: nothing is written and the knob is not moved.
    if (! processor.isBandActive (band))
        return;

    // The layout is rebuilt on each call from the current meter area and scale, so the mouse maps
    // to a level on the meter as it is drawn now.
    const auto l = BandMeterGeometry::layout (gui.getBandMeterArea(), gui.getGuiScale(), (float) gui.getHeight());
    const float threshold = thresholdFromY (l, mouseY);
    // Reads the whole band, changes only its threshold and writes it back, so its other values
    // stay as they were.
    auto settings = processor.readBandSettings (band);
    settings.threshold = threshold;
    processor.editBand (band, settings);

    // dontSendNotification moves the knob to match without running its listeners; the band was
    // already written through editBand.
    gui.getKnob (CorvaneGUI::thresholdKnob).setValue (threshold, juce::dontSendNotification);
    gui.updateValueLabels();
    gui.repaint (gui.getBandMeterArea().getSmallestIntegerContainer());
}

bool isOverHandle (CorvaneGUI& gui, juce::Point<float> position)
{
    const float s = gui.getGuiScale();
    // The handle counts only while a usable band is selected and power is on; otherwise the band
    // is not read at all and 0 is passed with usable false.
    const bool usable = gui.isSelectedBandUsable() && gui.acceptsBandEdits();
    const float threshold = usable ? gui.getProcessor().readBandSettings (gui.getSelectedBand()).threshold : 0.0f;
    return isOverThresholdHandle (BandMeterGeometry::layout (gui.getBandMeterArea(), s, (float) gui.getHeight()), s,
                                  usable, gui.getPowerFadeLevel(), threshold, position);
}
} // namespace

//==============================================================================
void CorvaneGUI::paintBandMeter (juce::Graphics& g)
{
    // Draws one of three states: with no usable band a "SELECT A BAND" prompt, at power off an
    // empty well, else the full meter; the panel and title appear in all three.
    const auto area = getBandMeterArea();

    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    const float s = getGuiScale();
    const float p = powerFadeLevel;
    // dim runs from 0.3 at power off to 1 at full power: p = 0.5 gives 0.65, so the title and
    // prompt never vanish entirely.
    const float dim = 0.7f * p + 0.3f;
    const auto l = BandMeterGeometry::layout (area, s, (float) getHeight());
    const auto& text = l.text;
    const auto oneLine = [&g] (const juce::String& t, juce::Rectangle<float> box, juce::Justification j)
    { g.drawFittedText (t, box.toNearestInt(), j, 1, GuiFonts::minimumHorizontalScale); };

    // Panel
    g.setColour (juce::Colours::black.withAlpha (0.3f));
    g.fillRoundedRectangle (l.panel.translated (0.0f, 1.8f * s), 7.0f * s);
    g.setGradientFill (GuiPaint::vertical (juce::Colour (0xFF1F262F), juce::Colour (0xFF0E1217), l.panel));
    g.fillRoundedRectangle (l.panel, 7.0f * s);
    g.setColour (juce::Colour (0x4C8194A9));
    g.drawRoundedRectangle (l.panel, 7.0f * s, s);
    g.setColour (juce::Colours::white.withAlpha (0.04f));
    g.drawRoundedRectangle (l.panel.reduced (1.3f * s), 6.0f * s, 0.8f * s);

    g.setColour (juce::Colour (0xFFCADCE9).withMultipliedAlpha (0.82f * dim));
    g.setFont (GuiFonts::bold (text.title));
    oneLine ("BAND METER", l.titleRow, juce::Justification::centred);

    if (! isSelectedBandUsable())
    {
        g.setColour (withAlpha (TextColours::meterPromptRgb, TextColours::meterPromptAlpha * dim));
        g.setFont (GuiFonts::regular (text.prompt));
        g.drawFittedText ("SELECT\nA BAND", l.body.toNearestInt(), juce::Justification::centred, 2);
        return;
    }

    if (p <= powerOffLevel)
    {
        const auto box =
            l.body.withTrimmedLeft (2.0f * s).withTrimmedRight (2.0f * s).withTrimmedTop (3.0f * s).withTrimmedBottom (
                3.0f * s);
        g.setColour (juce::Colour (0xFF020406));
        g.fillRoundedRectangle (box, 4.0f * s);
        g.setColour (withAlpha (0x788FA5, 24.0f / 255.0f));
        g.drawRoundedRectangle (box, 4.0f * s, 0.8f * s);
        return;
    }

    const int band = selectedBand;
    const auto settings = processor.readBandSettings (band);
    // Level and reduction are read live on each paint, for the selected band only.
    const float level = processor.getDetectorLevelDb (band);
    const float reduction = processor.getGainReductionDb (band);
    const auto c = BandColours::forSlot (band);

    // A layer is only needed while the meter fades; at full power it would change nothing.
    const bool fading = p < 1.0f;

    // The layer fades everything drawn below as one image, so overlapping pieces, like the
    // threshold line over the bars, do not show through each other.
    if (fading)
        g.beginTransparencyLayer (p);

    g.setColour (juce::Colour (TextColours::meterRatio));
    g.setFont (GuiFonts::regular (text.ratio));
    oneLine (ratioText (settings.ratio), l.ratioRow, juce::Justification::centred);

    const auto& b = l.barArea;
    const auto tickFont = GuiFonts::regular (text.tick);

    for (const float v : tickLevels)
    {
        const float y = levelToY (l, v);
        // The 0 dB line is drawn a little stronger than the other tick lines.
        g.setColour (withAlpha (0x8EA6BC, (v == 0.0f ? 0x34 : 0x22) / 255.0f));
        g.fillRect (juce::Rectangle<float> (b.getX(), y - 0.325f * s, b.getWidth(), 0.65f * s));

        g.setColour (juce::Colour (TextColours::meterTickLabel));
        g.setFont (tickFont);
        oneLine (juce::String ((int) v), tickLabelBox (l, s, v), juce::Justification::centredRight);
    }

    g.setColour (juce::Colour (TextColours::meterUnit));
    g.setFont (GuiFonts::bold (text.unit));
    oneLine ("dB", l.unitBox, juce::Justification::centredRight);

    for (const auto& bar : { l.inputBar, l.compressedBar })
    {
        g.setColour (juce::Colour (0xFF070B10));
        g.fillRoundedRectangle (bar, 3.0f * s);
        g.setColour (juce::Colour (0x2A879DB2));
        g.drawRoundedRectangle (bar, 3.0f * s, 0.8f * s);
    }

    fillLevel (g, levelFill (l, l.inputBar, s, level), c, s);
    // The compressed bar is the level less the reduction, with negative reduction ignored: -12 dB
    // with 4 dB of reduction fills it to -16 dB; a reduction of -2 dB leaves it at -12 dB, never
    // above the input bar.
    fillLevel (g, levelFill (l, l.compressedBar, s, level - juce::jmax (0.0f, reduction)), mutedColour (c), s);

    // The line is thicker and brighter while dragged, or while the mouse is over the handle on
    // this component itself rather than over a child.
    const bool hot = thresholdDragging || (isMouseOver (false) && isOverHandle (*this, getMouseXYRelative().toFloat()));
    const auto tag = thresholdTag (l, s, settings.threshold);
    const float thickness = (hot ? 2.25f : 1.5f) * s;
    g.setColour (c.brighter (hot ? 0.28f : 0.1f).withAlpha ((juce::uint8) 0xF2));
    // The line is clamped into the scale so an out-of-range threshold sits at the bar's edge,
    // while the tag is given the unclamped value.
    const float lineY = levelToY (l, juce::jlimit (bottomLevelDb, topLevelDb, settings.threshold));
    g.fillRect (juce::Rectangle<float> (b.getX(), lineY - 0.5f * thickness, b.getWidth(), thickness));

    g.setColour (juce::Colour (0x9603060A));
    g.fillRoundedRectangle (tag, 3.0f * s);
    g.setColour (c.brighter (0.38f).withAlpha (c.getAlpha()));
    g.setFont (GuiFonts::semiBold (text.tag));
    oneLine (thresholdTagText (l, s, settings.threshold), tag.reduced (2.0f * s, 0.0f), juce::Justification::centred);

    g.setColour (juce::Colour (TextColours::meterCaption));
    g.setFont (GuiFonts::bold (text.caption));
    oneLine ("IN", l.inputCaption, juce::Justification::centred);
    oneLine ("COMP", l.compressedCaption, juce::Justification::centred);

    // The readout takes the band colour only while the band is compressing.
    g.setColour (isCompressing (reduction) ? c : juce::Colour (TextColours::meterIdleReadout));
    g.setFont (GuiFonts::bold (text.readout));
    g.drawFittedText (BandMeterGeometry::readoutText (l, level, reduction), l.readoutRow.toNearestInt(),
                      juce::Justification::centred, l.readoutOnTwoLines ? 2 : 1, GuiFonts::minimumHorizontalScale);

    // Pairs with beginTransparencyLayer; every early return above comes before the layer opens.
    if (fading)
        g.endTransparencyLayer();
}

//==============================================================================
void CorvaneGUI::mouseMove (const juce::MouseEvent& e)
{
    // During a drag the resize cursor stays even off the handle; the cursor is set and the meter
    // repainted only when the cursor changes, not on every move.
    const auto wanted = thresholdDragging || isOverHandle (*this, e.position) ? juce::MouseCursor::UpDownResizeCursor
                                                                              : juce::MouseCursor::NormalCursor;

    // The threshold line is drawn thicker while the mouse is over it.
    if (getMouseCursor() != juce::MouseCursor (wanted))
    {
        setMouseCursor (wanted);
        repaint (getBandMeterArea().getSmallestIntegerContainer());
    }
}

juce::String CorvaneGUI::getTooltip()
{
    // Where JUCE last saw the mouse, which is where the tooltip window asks about.
    const auto mouse = getLocalPoint (nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition());

    // Only the meter area has a tooltip; elsewhere an empty string shows none.
    if (! getBandMeterArea().contains (mouse))
        return {};

    return "Band meter: the selected band's detector level (IN) and its level after compression (COMP).\n"
           "Drag the threshold line: -60 dB to 0 dB; Up/Down arrows (Shift: fine); Esc cancels a drag.";
}

void CorvaneGUI::mouseExit (const juce::MouseEvent&)
{
    // While dragging, the resize cursor is kept even though the mouse has left, since the drag
    // goes on.
    if (! thresholdDragging && getMouseCursor() != juce::MouseCursor::NormalCursor)
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
        repaint (getBandMeterArea().getSmallestIntegerContainer());
    }
}

void CorvaneGUI::mouseDown (const juce::MouseEvent& e)
{
    // Only a left-button press on the handle starts a drag, and a second press during a drag is
    // ignored.
    if (e.mods.isRightButtonDown() || thresholdDragging || ! isOverHandle (*this, e.position))
        return;

    // Open wheel or key bursts are closed first, so their undo step ends before this drag's own
    // begins.
    closeEditBursts();
    thresholdDragging = true;
    // The band is fixed at the press, so the drag keeps writing the band it started on even if the
    // selection changes.
    thresholdDragBand = selectedBand;
    // The host gesture opens before the undo transaction; mouseUp closes them in the same order,
    // gesture then transaction.
    processor.beginBandGesture (thresholdDragBand, corvane::thresholdField);
    processor.beginTransaction ("Adjust Threshold");
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    // The press itself moves the threshold straight to the mouse's height.
    setThresholdFromMouse (*this, thresholdDragBand, e.position.y);
}

void CorvaneGUI::mouseDrag (const juce::MouseEvent& e)
{
    if (! thresholdDragging)
        return;

    setThresholdFromMouse (*this, thresholdDragBand, e.position.y);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

void CorvaneGUI::mouseUp (const juce::MouseEvent& e)
{
    if (! thresholdDragging)
        return;

    // The release position is written once more, so the final value is where the mouse let go,
    // before the gesture and transaction close.
    setThresholdFromMouse (*this, thresholdDragBand, e.position.y);
    thresholdDragging = false;

    // endBandGesture is called only for a band index of 0 or more.
    if (thresholdDragBand >= 0)
        processor.endBandGesture (thresholdDragBand, corvane::thresholdField);

    thresholdDragBand = -1;
    // The whole drag, press to release, becomes one "Adjust Threshold" undo step.
    processor.commitTransaction();
    // After release the cursor shows what is under the mouse now, not the drag's resize cursor.
    setMouseCursor (isOverHandle (*this, e.position) ? juce::MouseCursor::UpDownResizeCursor
                                                     : juce::MouseCursor::NormalCursor);
    repaint (getBandMeterArea().getSmallestIntegerContainer());
}
