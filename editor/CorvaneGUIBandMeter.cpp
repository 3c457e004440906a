// The band meter: painted by the GUI into its band meter area; its threshold handle is dragged
// through the GUI's own mouse callbacks.
#include "BandColours.h"
#include "BandMeterGeometry.h"
#include "CorvaneGUI.h"
#include "GuiFonts.h"
#include "GuiPaint.h"

using namespace BandMeterGeometry;
using GuiPaint::withAlpha;

namespace
{
constexpr float powerOffLevel = 0.002f;

void fillLevel (juce::Graphics& g, juce::Rectangle<float> fill, juce::Colour k, float s)
{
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

    if (! processor.isBandActive (band))
        return;

    const auto l = BandMeterGeometry::layout (gui.getBandMeterArea(), gui.getGuiScale());
    const float threshold = thresholdFromY (l, mouseY);
    auto settings = processor.readBandSettings (band);
    settings.threshold = threshold;
    processor.editBand (band, settings);

    gui.getKnob (CorvaneGUI::thresholdKnob).setValue (threshold, juce::dontSendNotification);
    gui.updateValueLabels();
    gui.repaint (gui.getBandMeterArea().getSmallestIntegerContainer());
}

bool isOverHandle (CorvaneGUI& gui, juce::Point<float> position)
{
    const float s = gui.getGuiScale();
    const bool usable = gui.isSelectedBandUsable() && gui.acceptsBandEdits();
    const float threshold = usable ? gui.getProcessor().readBandSettings (gui.getSelectedBand()).threshold : 0.0f;
    return isOverThresholdHandle (BandMeterGeometry::layout (gui.getBandMeterArea(), s), s, usable,
                                  gui.getPowerFadeLevel(), threshold, position);
}
} // namespace

//==============================================================================
void CorvaneGUI::paintBandMeter (juce::Graphics& g)
{
    const auto area = getBandMeterArea();

    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    const float s = getGuiScale();
    const float h = (float) getHeight();
    const float p = powerFadeLevel;
    const float dim = 0.7f * p + 0.3f;
    const auto l = BandMeterGeometry::layout (area, s);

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
    g.setFont (GuiFonts::bold (0.0154f * h));
    g.drawText ("BAND METER", l.titleRow, juce::Justification::centred, false);

    if (! isSelectedBandUsable())
    {
        g.setColour (withAlpha (0xB1CAD3, 0.34f * dim));
        g.setFont (GuiFonts::regular (0.014f * h));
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
    const float level = processor.getDetectorLevelDb (band);
    const float reduction = processor.getGainReductionDb (band);
    const auto c = BandColours::forSlot (band);

    // A layer is only needed while the meter fades; at full power it would change nothing.
    const bool fading = p < 1.0f;

    if (fading)
        g.beginTransparencyLayer (p);

    g.setColour (juce::Colour (0x94C0D3E1));
    g.setFont (GuiFonts::regular (0.0132f * h));
    g.drawText (ratioText (settings.ratio), l.ratioRow, juce::Justification::centred, false);

    const auto& z = l.scale;
    const auto& b = l.barArea;
    const auto tickFont = GuiFonts::regular (0.0108f * h);

    for (const float v : { -60.0f, -40.0f, -20.0f, 0.0f })
    {
        const float y = levelToY (l, v);
        g.setColour (withAlpha (0x8EA6BC, (v == 0.0f ? 0x34 : 0x22) / 255.0f));
        g.fillRect (juce::Rectangle<float> (b.getX(), y - 0.325f * s, b.getWidth(), 0.65f * s));

        g.setColour (juce::Colour (0x7DAAC0D1));
        g.setFont (tickFont);
        g.drawText (juce::String ((int) v),
                    juce::Rectangle<float> (z.getX(), y - 6.0f * s, l.labelColumnWidth - s, 12.0f * s),
                    juce::Justification::centredRight, false);
    }

    g.setColour (juce::Colour (0x69A4BACC));
    g.setFont (GuiFonts::bold (0.0095f * h));
    g.drawText ("dB", juce::Rectangle<float> (z.getX(), z.getY(), l.labelColumnWidth, 11.0f * s),
                juce::Justification::centredRight, false);

    for (const auto& bar : { l.inputBar, l.compressedBar })
    {
        g.setColour (juce::Colour (0xFF070B10));
        g.fillRoundedRectangle (bar, 3.0f * s);
        g.setColour (juce::Colour (0x2A879DB2));
        g.drawRoundedRectangle (bar, 3.0f * s, 0.8f * s);
    }

    fillLevel (g, levelFill (l, l.inputBar, s, level), c, s);
    fillLevel (g, levelFill (l, l.compressedBar, s, level - juce::jmax (0.0f, reduction)), mutedColour (c), s);

    const bool hot = thresholdDragging || (isMouseOver (false) && isOverHandle (*this, getMouseXYRelative().toFloat()));
    const auto tag = thresholdTag (l, s, settings.threshold);
    const float thickness = (hot ? 2.25f : 1.5f) * s;
    g.setColour (c.brighter (hot ? 0.28f : 0.1f).withAlpha ((juce::uint8) 0xF2));
    g.fillRect (juce::Rectangle<float> (b.getX(), tag.getCentreY() - 0.5f * thickness, b.getWidth(), thickness));

    g.setColour (juce::Colour (0x9603060A));
    g.fillRoundedRectangle (tag, 3.0f * s);
    g.setColour (c.brighter (0.38f).withAlpha (c.getAlpha()));
    g.setFont (GuiFonts::semiBold (0.0124f * h));
    g.drawFittedText (thresholdText (settings.threshold), tag.reduced (2.0f * s, 0.0f).toNearestInt(),
                      juce::Justification::centred, 1);

    const float w = l.inputBar.getWidth();
    const float captionTop = l.inputBar.getBottom() - 16.0f * s;
    g.setColour (juce::Colour (0x96BED4E5));
    g.setFont (GuiFonts::bold (0.0108f * h));
    g.drawText ("IN", juce::Rectangle<float> (l.inputBar.getX() - 2.0f * s, captionTop, w + 4.0f * s, 14.0f * s),
                juce::Justification::centred, false);
    g.drawText ("COMP", juce::Rectangle<float> (l.compressedBar.getX() - 4.0f * s, captionTop, w + 8.0f * s, 14.0f * s),
                juce::Justification::centred, false);

    g.setColour (isCompressing (reduction) ? c : juce::Colour (0x78B8D1DA));
    g.setFont (GuiFonts::bold (0.0128f * h));
    g.drawFittedText (BandMeterGeometry::readoutText (level, reduction), l.readoutRow.toNearestInt(),
                      juce::Justification::centred, 1);

    if (fading)
        g.endTransparencyLayer();
}

//==============================================================================
void CorvaneGUI::mouseMove (const juce::MouseEvent& e)
{
    const auto wanted = thresholdDragging || isOverHandle (*this, e.position) ? juce::MouseCursor::UpDownResizeCursor
                                                                              : juce::MouseCursor::NormalCursor;

    // The threshold line is drawn thicker while the mouse is over it.
    if (getMouseCursor() != juce::MouseCursor (wanted))
    {
        setMouseCursor (wanted);
        repaint (getBandMeterArea().getSmallestIntegerContainer());
    }
}

void CorvaneGUI::mouseExit (const juce::MouseEvent&)
{
    if (! thresholdDragging && getMouseCursor() != juce::MouseCursor::NormalCursor)
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
        repaint (getBandMeterArea().getSmallestIntegerContainer());
    }
}

void CorvaneGUI::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || thresholdDragging || ! isOverHandle (*this, e.position))
        return;

    thresholdDragging = true;
    thresholdDragBand = selectedBand;
    processor.beginBandGesture (thresholdDragBand, corvane::thresholdField);
    processor.beginTransaction ("Adjust Threshold");
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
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

    setThresholdFromMouse (*this, thresholdDragBand, e.position.y);
    thresholdDragging = false;

    if (thresholdDragBand >= 0)
        processor.endBandGesture (thresholdDragBand, corvane::thresholdField);

    thresholdDragBand = -1;
    processor.commitTransaction();
    setMouseCursor (isOverHandle (*this, e.position) ? juce::MouseCursor::UpDownResizeCursor
                                                     : juce::MouseCursor::NormalCursor);
    repaint (getBandMeterArea().getSmallestIntegerContainer());
}
