/*
 * Draws the band graph and turns mouse input on it into band edits on the processor. It draws the
 * spectra, the bands' regions and handles with their gain-reduction arcs, the combined response
 * curves, and the read-outs. A drag lives in a BandGesture that owns its host gestures and any
 * undo step it opened, and a held solo lives in a HeldSolo that puts monitoring back, so
 * destroying either closes what it opened. computeFrameDigest hashes what a frame shows, and
 * repaintIfChanged repaints only when that hash differs from the one taken at the last paint. The
 * grid and the band regions are cached in images rebuilt when bounds, scale or the bands change.
 * paint recomputes plot, which the mouse handlers and hit tests then read.
 */
#include "GraphComponent.h"

#include "BandColours.h"
#include "CorvaneGUILookAndFeels.h"
#include "GuiFonts.h"
#include "GuiPaint.h"
#include "TextColours.h"

#include <algorithm>
#include <cstring>

using namespace GraphGeometry;
using GuiPaint::withAlpha;

namespace
{
// Below this power-fade level paint draws only the empty panel and the hint, skipping the spectra,
// curves and bands.
constexpr float powerVisibleLevel = 0.002f;

// The line is a filled rectangle centred on x: with x 100 and thickness 1.5 it covers 99.25 to
// 100.75.
void fillVerticalLine (juce::Graphics& g, float x, float top, float bottom, float thickness)
{
    g.fillRect (juce::Rectangle<float> (x - 0.5f * thickness, top, thickness, bottom - top));
}

void fillHorizontalLine (juce::Graphics& g, float y, float left, float right, float thickness)
{
    g.fillRect (juce::Rectangle<float> (left, y - 0.5f * thickness, right - left, thickness));
}

/** FNV-1a over the raw bits of floats, and of other digests. */
struct Digest
{
    uint64_t value = 1469598103934665603ull;

    // The float's bit pattern is copied rather than its value converted, so 0.0f and -0.0f, or two
    // NaNs with different bits, hash differently.
    void mix (float v) noexcept
    {
        uint32_t bits = 0;
        std::memcpy (&bits, &v, sizeof (bits));
        mixBits (bits);
    }

    // A 64-bit digest is folded in as two 32-bit words, low then high, so a nested digest
    // contributes all its bits.
    void mix (uint64_t v) noexcept
    {
        mixBits ((uint32_t) v);
        mixBits ((uint32_t) (v >> 32));
    }

    // Each word is xored in and then multiplied, wrapping modulo 2^64 as unsigned arithmetic does.
    void mixBits (uint32_t bits) noexcept { value = (value ^ bits) * 1099511628211ull; }
};

const juce::String& bandNumberText (int slot)
{
    // The strings are built once, so drawing a handle's number allocates nothing per frame; the
    // slot is clamped, so an out-of-range slot shows the nearest end's number.
    static const std::array<juce::String, numBands> numbers{ "1", "2", "3", "4", "5", "6", "7", "8", "9", "10" };
    return numbers[(size_t) juce::jlimit (0, numBands - 1, slot)];
}
} // namespace

//==============================================================================
/** The host change gestures and the undo transaction of one mouse gesture on a band. The gestures
    end and the transaction is committed when it goes, so no path out of a drag (mouse-up, the
    editor closing) can leave either open.
*/
class CorvaneGUI::GraphComponent::BandGesture
{
public:
    // The frequency gesture always begins; the width gesture only for a resize. An empty
    // transactionName opens no undo step.
    BandGesture (CorvaneAudioProcessor& p, int slot, bool touchesWidth, const juce::String& transactionName)
        : processor (p)
        , band (slot)
        , width (touchesWidth)
    {
        processor.beginBandGesture (band, corvane::frequencyField);

        if (width)
            processor.beginBandGesture (band, corvane::widthField);

        // A transaction someone else opened is theirs to close.
        ownsTransaction = transactionName.isNotEmpty() && ! processor.isTransactionOpen();

        if (ownsTransaction)
            processor.beginTransaction (transactionName);
    }

    /** Puts back what the gesture changed, with no step, when the step is its own. */
    void revert()
    {
        // After a revert the step is gone, so ownsTransaction is cleared to keep the destructor
        // from committing a second time; the host gestures still end in the destructor.
        if (ownsTransaction)
            processor.revertTransaction();

        ownsTransaction = false;
    }

    ~BandGesture()
    {
        // Ends the same fields the constructor began, then commits only a step this gesture
        // opened.
        processor.endBandGesture (band, corvane::frequencyField);

        if (width)
            processor.endBandGesture (band, corvane::widthField);

        if (ownsTransaction)
            processor.commitTransaction();
    }

private:
    CorvaneAudioProcessor& processor;
    int band;
    bool width;
    bool ownsTransaction = false;

    JUCE_DECLARE_NON_COPYABLE (BandGesture)
};

/** A band soloed while the mouse button is held on it: monitoring goes back to what it was when the
    button is released, or when the graph goes with the button still down.
*/
class CorvaneGUI::GraphComponent::HeldSolo
{
public:
    HeldSolo (CorvaneAudioProcessor& p, int slot)
        : processor (p)
        , before (p.getMonitor())
    {
        processor.setMonitor ({ CorvaneAudioProcessor::MonitorMode::solo, slot });
    }

    ~HeldSolo() { processor.setMonitor (before); }

private:
    CorvaneAudioProcessor& processor;
    const CorvaneAudioProcessor::Monitor before;

    JUCE_DECLARE_NON_COPYABLE (HeldSolo)
};

namespace
{
/** A change gesture on one band's width alone, for the one-shot edits of the wheel and the menu. */
struct ScopedWidthGesture
{
    ScopedWidthGesture (CorvaneAudioProcessor& p, int slot)
        : processor (p)
        , band (slot)
    {
        // Begins only the width gesture and opens no undo step; the caller decides whether the
        // edit needs its own transaction.
        processor.beginBandGesture (band, corvane::widthField);
    }

    ~ScopedWidthGesture() { processor.endBandGesture (band, corvane::widthField); }

    CorvaneAudioProcessor& processor;
    int band;
};
} // namespace

//==============================================================================
CorvaneGUI::GraphComponent::GraphComponent (CorvaneGUI& ownerToUse)
    : owner (ownerToUse)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);

    // Three coordinates per point, and the closing of the fill.
    for (auto* path : { &inputPath, &outputPath, &outputFillPath })
        path->preallocateSpace (3 * numSpectrumPoints + 16);

    arcPath.preallocateSpace (64);

    // Room for ten entries, so rebuilding the menu items in showBandMenu can reuse the storage.
    lastMenuItems.reserve (10);
}

// A band menu still open closes by itself once its target is gone, and its result is dropped.
CorvaneGUI::GraphComponent::~GraphComponent()
{
    // Reset explicitly in this order: the drag's host gestures end and its step commits before
    // monitoring goes back to what it was before a held solo.
    gesture.reset();
    heldSolo.reset();
}

//==============================================================================
BandViews CorvaneGUI::GraphComponent::readBandViews() const
{
    auto& processor = owner.getProcessor();
    // Value-initialised, so an inactive band reports zero frequency and width; settings are read
    // only for active bands.
    BandViews views{};

    for (int slot = 0; slot < numBands; ++slot)
    {
        auto& v = views[(size_t) slot];
        v.active = processor.isBandActive (slot);

        if (v.active)
        {
            const auto s = processor.readBandSettings (slot);
            v.frequency = s.frequency;
            v.width = s.width;
        }
    }

    return views;
}

Hit CorvaneGUI::GraphComponent::hitTestAt (juce::Point<float> position) const
{
    // Uses plot as last computed in paint, together with the current scale, bands and selection.
    return GraphGeometry::hitTest (plot, owner.getGuiScale(), readBandViews(), owner.getSelectedBand(), position);
}

float CorvaneGUI::GraphComponent::freeBandFrequency() const
{
    // Builds the plot area from the current size rather than the stored plot, so the result
    // matches the component even before the next paint.
    return GraphGeometry::freeBandFrequency (plotArea ((float) getWidth(), (float) getHeight()), owner.getGuiScale(),
                                             readBandViews());
}

void CorvaneGUI::GraphComponent::updateCursor (juce::Point<float> position)
{
    // With the power off the bands are not shown, so there is nothing to grab.
    const auto mode = owner.acceptsBandEdits() ? hitTestAt (position).mode : none;

    // Edges get the resize cursor and the band body the hand; anything else, including the power
    // being off, gets the normal cursor.
    if (mode == lowerEdge || mode == upperEdge)
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    else if (mode == move)
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

//==============================================================================
void CorvaneGUI::GraphComponent::mouseMove (const juce::MouseEvent& e)
{
    updateCursor (e.position);

    // The frame timer repaints once the hover point is part of what a frame shows; with the power
    // off there are no spectra to read.
    hoverPoint =
        owner.acceptsBandEdits() && isInsidePlot (plot, e.position) ? std::optional (e.position) : std::nullopt;
}

void CorvaneGUI::GraphComponent::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
    hoverPoint.reset();
}

void CorvaneGUI::GraphComponent::mouseDown (const juce::MouseEvent& e)
{
    // The read-out is dropped on a press so it does not cover the band being grabbed.
    hoverPoint.reset();

    if (! isInsidePlot (plot, e.position) || ! owner.acceptsBandEdits())
        return;

    // Focus is taken so the editor's keys work after a click on the graph, and any open edit burst
    // is closed so its step ends before this gesture's begins.
    owner.grabKeyboardFocus();
    owner.closeEditBursts();

    // This test comes before the guard below, so a right-click shows the menu even while a drag is
    // held.
    if (e.mods.isPopupMenu())
    {
        showBandMenu (e.position);
        return;
    }

    // A second button pressed during a drag does not start another gesture.
    if (gesture != nullptr || heldSolo != nullptr)
        return;

    const auto hit = hitTestAt (e.position);
    // Cleared so a press that grabs no band leaves no band or mode from an earlier drag behind.
    drag = {};

    // The middle button, or Alt with the left one, solos the band under it while it is held: a way
    // of listening, not an edit, so it starts no drag and leaves no step.
    if (e.mods.isMiddleButtonDown() || (e.mods.isLeftButtonDown() && e.mods.isAltDown()))
    {
        // Pressed on empty space the solo modifiers do nothing, and return without starting a drag
        // either.
        if (hit.slot >= 0)
        {
            owner.selectBand (hit.slot);
            heldSolo = std::make_unique<HeldSolo> (owner.getProcessor(), hit.slot);
            repaint();
        }

        return;
    }

    if (hit.slot >= 0)
    {
        auto& processor = owner.getProcessor();
        owner.selectBand (hit.slot);

        // The band is read as it was at the press, so a resize measures from these edges rather
        // than from values the drag itself keeps changing. A full-width band takes the graph's
        // whole frequency range as its edges.
        const auto atDown = processor.getBandSnapshot (hit.slot).settings;
        const bool wasFull = corvane::isFullBand (atDown.width);
        drag.band = hit.slot;
        drag.mode = hit.mode;
        drag.lowerEdge = wasFull ? minFrequency : corvane::lowerEdge (atDown.frequency, atDown.width);
        drag.upperEdge = wasFull ? maxFrequency : corvane::upperEdge (atDown.frequency, atDown.width);
        // The offset between the handle's centre and the mouse, handed to movedFrequency on each
        // drag. A handle at x 300 pressed at x 296 gives 4; edge grabs keep 0.
        drag.grabDistance = hit.mode == move ? frequencyToX (plot, atDown.frequency) - e.position.x : 0.0f;

        const bool resizing = hit.mode != move;
        // A resize also opens the width gesture; the two kinds get different undo step names.
        gesture = std::make_unique<BandGesture> (processor, hit.slot, resizing,
                                                 resizing ? "Change Compressor Width" : "Move Compressor Band");
        repaint();
    }

    updateCursor (e.position);
}

void CorvaneGUI::GraphComponent::mouseDrag (const juce::MouseEvent& e)
{
    auto& processor = owner.getProcessor();

    // A band deleted, or the power turned off, during the drag stops the edits, but the gesture
    // stays open until the mouse is released.
    if (gesture == nullptr || ! processor.isBandActive (drag.band) || ! owner.acceptsBandEdits())
        return;

    // Only the fields this gesture moves are written; the others keep whatever the host or the
    // control panel gives them meanwhile.
    auto settings = processor.readBandSettings (drag.band);
    // Forced on so the write never switches the band off, whatever the host sent.
    settings.active = true;

    if (drag.mode == move)
    {
        settings.frequency = movedFrequency (plot, e.position.x, drag.grabDistance);
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    }
    else
    {
        // The edges recorded at mouse-down, not the band's current ones, are passed to
        // resizedBand.
        const auto resized = resizedBand (plot, e.position.x, drag.mode, drag.lowerEdge, drag.upperEdge);
        settings.frequency = resized.frequency;
        settings.width = resized.width;
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    }

    // The edit goes to the processor first; the control panel then reads it back so its knobs show
    // the new values.
    processor.editBand (drag.band, settings);
    owner.refreshControlPanel();
    repaint();
}

void CorvaneGUI::GraphComponent::mouseUp (const juce::MouseEvent& e)
{
    // Both are reset whatever button is released; resetting an empty pointer does nothing.
    heldSolo.reset();
    endGesture();
    updateCursor (e.position);
}

bool CorvaneGUI::GraphComponent::cancelGesture()
{
    // Returns false when no drag is open, so nothing is reverted; otherwise the drag's changes are
    // put back before its gestures end.
    if (gesture == nullptr)
        return false;

    gesture->revert();
    endGesture();
    repaint();
    return true;
}

void CorvaneGUI::GraphComponent::endGesture()
{
    // Destroying the gesture ends its host gestures and commits its step if it still owns one.
    gesture.reset();
    drag = {};
}

void CorvaneGUI::GraphComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The presses that open the menu or solo a band are excluded, so only a plain double click on
    // empty plot adds a band.
    if (! isInsidePlot (plot, e.position) || e.mods.isPopupMenu() || e.mods.isMiddleButtonDown() || e.mods.isAltDown()
        || ! owner.acceptsBandEdits())
        return;

    if (hitTestAt (e.position).slot >= 0)
        return;

    // The new band goes at the frequency under the mouse.
    owner.addBandAtFrequency (xToFrequency (plot, e.position.x));
    repaint();
    updateCursor (e.position);
}

void CorvaneGUI::GraphComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A wheel turned during a drag would close the drag's transaction early.
    if (! isInsidePlot (plot, e.position) || gesture != nullptr || ! owner.acceptsBandEdits())
        return;

    // Any open burst is closed so this wheel notch is its own undo step.
    owner.closeEditBursts();
    auto& processor = owner.getProcessor();
    const auto hit = hitTestAt (e.position);

    // A band under the mouse wins over the selected one and becomes the selection.
    if (hit.slot >= 0 && hit.slot != owner.getSelectedBand())
        owner.selectBand (hit.slot);

    const int band = hit.slot >= 0 ? hit.slot : owner.getSelectedBand();

    if (! processor.isBandActive (band))
        return;

    auto settings = processor.readBandSettings (band);
    // An empty result means the wheel gives no new width, and the band and the undo history are
    // left untouched.
    const auto width = wheeledWidth (settings.width, wheel.deltaY, e.mods.isShiftDown());

    if (! width)
        return;

    {
        // The block makes the width gesture end at its closing brace, after the step is committed.
        // As with BandGesture, a step is opened only when none is open and committed only when
        // opened here.
        const ScopedWidthGesture widthGesture (processor, band);
        const bool ownsTransaction = ! processor.isTransactionOpen();

        if (ownsTransaction)
            processor.beginTransaction ("Adjust Compressor Width");

        settings.width = *width;
        // Forced on so this write never switches the band off.
        settings.active = true;
        processor.editBand (band, settings);

        if (ownsTransaction)
            processor.commitTransaction();
    }

    owner.refreshControlPanel();
    repaint();
    updateCursor (e.position);
}

//==============================================================================
void CorvaneGUI::GraphComponent::showBandMenu (juce::Point<float> position)
{
    auto& processor = owner.getProcessor();
    const auto hit = hitTestAt (position);
    const float frequency = xToFrequency (plot, position.x);

    if (hit.slot >= 0)
        owner.selectBand (hit.slot);

    // The scale is floored at 0.1 so the menu's sizes stay positive.
    const float s = juce::jmax (0.1f, owner.getGuiScale());
    auto& menuLookAndFeel = owner.getPopupMenuLookAndFeel();
    menuLookAndFeel.setMenuScale (s);

    // Built from the band under the mouse (-1 when none), whether the selection can be acted on,
    // the band count and that band's bypass state.
    lastMenuItems = bandMenuItems (hit.slot, owner.isSelectedBandUsable(), processor.getActiveBandCount(),
                                   hit.slot >= 0 && processor.isBandBypassed (hit.slot));

    juce::PopupMenu menu;

    for (const auto& item : lastMenuItems)
    {
        // Code 0 marks a separator; every other code is a real item.
        if (item.code == 0)
            menu.addSeparator();
        else
            menu.addItem (item.code, item.text, item.enabled);
    }

    // The menu opens at a small square on the click point, growing with the scale and never under
    // one pixel.
    const int side = juce::jmax (1, juce::roundToInt (s));
    const auto screenPoint = localPointToGlobal (position).roundToInt();
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withTargetScreenArea ({ screenPoint.x, screenPoint.y, side, side })
                             .withStandardItemHeight (juce::jmax (1, juce::roundToInt (28.0f * s)));

    // The slot and frequency are captured when the menu opens, so the result acts on the band and
    // point clicked, whatever the selection is by then. A dismissed menu reports 0 and is ignored.
    const int slot = hit.slot;
    bandMenus.show (menu, owner.getSharedPopupMenuLookAndFeel(), options,
                    [safeThis = juce::Component::SafePointer<GraphComponent> (this), slot, frequency] (int code)
                    {
                        if (safeThis != nullptr && code != 0)
                            safeThis->handleMenuResult (code, slot, frequency);
                    });
}

void CorvaneGUI::GraphComponent::handleMenuResult (int code, int slot, float frequency)
{
    auto& processor = owner.getProcessor();

    // The power went off while the menu was open: the bands it names are no longer shown.
    if (! owner.acceptsBandEdits())
        return;

    switch (code)
    {
        // Each band item checks the band again, as it may have been removed while the menu was
        // open.
        case deleteBandItem:
            if (processor.isBandActive (slot))
            {
                // Selected first because deletion works on the selection.
                owner.selectBand (slot);
                owner.deleteSelectedBand();
            }
            break;

        case deleteSelectedItem:
            owner.deleteSelectedBand();
            break;

        case duplicateBandItem:
            // Only when a slot is free for the copy.
            if (processor.isBandActive (slot) && processor.getActiveBandCount() < numBands)
            {
                // Beside the original, where both can be seen and grabbed.
                auto copy = processor.getBandSnapshot (slot).settings;
                copy.active = true;
                // The copy's frequency comes from the plot area at the current size and every
                // band's place.
                copy.frequency = besideBandFrequency (plotArea ((float) getWidth(), (float) getHeight()),
                                                      owner.getGuiScale(), readBandViews(), slot);
                const int added = processor.addBand (copy);

                // A negative index means no band was added, and the selection stays as it was.
                if (added >= 0)
                    owner.selectBand (added);
            }
            break;

        case fullWidthItem:
            if (processor.isBandActive (slot))
            {
                setBandToFullWidth (slot);
                owner.selectBand (slot);
            }
            break;

        case bypassBandItem:
            if (processor.isBandActive (slot))
            {
                owner.selectBand (slot);
                // Toggles the bypass the band has now, not the state shown when the menu opened.
                processor.setBandBypass (slot, ! processor.isBandBypassed (slot));
                owner.refreshControlPanel();
                repaint();
            }
            break;

        case addBandItem:
            owner.addBandAtFrequency (frequency);
            break;

        case addFullBandItem:
            // The count before adding tells whether addBandAtFrequency really added a band; when
            // it did not, the selection still names an older band, which is left alone.
            if (const int before = processor.getActiveBandCount(); before < numBands)
            {
                owner.addBandAtFrequency (frequency);

                // Only the band just added becomes full, never the one selected before.
                if (processor.getActiveBandCount() > before && owner.isSelectedBandUsable())
                {
                    setBandToFullWidth (owner.getSelectedBand());
                    owner.refreshControlPanel();
                }
            }
            break;

        default:
            break;
    }

    repaint();
}

void CorvaneGUI::GraphComponent::setBandToFullWidth (int slot)
{
    auto& processor = owner.getProcessor();
    auto settings = processor.readBandSettings (slot);
    // Opens only the width gesture; no undo step is opened here.
    settings.width = corvane::BandLimits::maxWidth;
    settings.active = true;

    const ScopedWidthGesture widthGesture (processor, slot);
    processor.editBand (slot, settings);
}

//==============================================================================
uint64_t CorvaneGUI::GraphComponent::computeFrameDigest() const
{
    // Over the raw bits of every value a frame shows.
    Digest digest;
    const auto mix = [&digest] (float value) { digest.mix (value); };

    auto& processor = owner.getProcessor();

    // Every spectrum point goes in, so any change in either spectrum calls for a repaint.
    for (int i = 0; i < numSpectrumPoints; ++i)
    {
        mix (processor.getInputSpectrumDb (i));
        mix (processor.getOutputSpectrumDb (i));
    }

    // Where every band and its handle are, and which is selected, as the backdrop is drawn from
    // them; then what the curves and reduction arcs show of each band.
    digest.mix (computeBackdropDigest());

    for (int slot = 0; slot < numBands; ++slot)
    {
        if (processor.isBandActive (slot))
        {
            // Makeup and reduction move the curves and arcs; position, width and bypass already
            // come through the backdrop digest.
            mix (processor.readBandSettings (slot).makeup);
            mix (processor.getGainReductionDb (slot));
        }
    }

    const auto monitor = processor.getMonitor();
    // Monitor mode and band steer the banner, and the sample rate the curves.
    mix ((float) monitor.mode);
    mix ((float) monitor.band);
    mix ((float) processor.getSampleRate());

    // -1 marks the absence of a hover point.
    mix (hoverPoint.has_value() ? hoverPoint->x : -1.0f);
    mix (hoverPoint.has_value() ? hoverPoint->y : -1.0f);
    // The power fade changes the hint's alpha and what is drawn at all; the scale changes every
    // size.
    mix (owner.getPowerFadeLevel());
    mix (owner.getGuiScale());
    return digest.value;
}

bool CorvaneGUI::GraphComponent::needsRepaint() const
{
    // Compares against the digest taken at the start of the last paint.
    return computeFrameDigest() != lastPaintedDigest;
}

void CorvaneGUI::GraphComponent::repaintIfChanged()
{
    if (needsRepaint())
        repaint();
}

//==============================================================================
void CorvaneGUI::GraphComponent::updateCachedResources (float s, float pixelScale)
{
    const auto bounds = getLocalBounds();

    // Nothing is rebuilt while bounds, GUI scale and pixel scale are exactly as before; any change
    // in one rebuilds fonts, gradient and grid.
    if (bounds == gridImageBounds && s == gridImageScale && pixelScale == gridImagePixelScale)
        return;

    gridImageBounds = bounds;
    gridImageScale = s;
    gridImagePixelScale = pixelScale;

    const float h = (float) getHeight();
    // The fonts are made here, not in paint, so frames reuse them.
    hintFont = GuiFonts::regular (hintHeight (h));
    readoutFont = GuiFonts::regular (11.0f * s);
    bannerFont = GuiFonts::bold (12.0f * s);
    // Index 0 is the unselected handle's font and 1 the selected one's, matching the lookup in
    // paintBandHandle.
    numberFonts[0] = GuiFonts::bold (1.05f * handleRadius (s, false));
    numberFonts[1] = GuiFonts::bold (1.05f * handleRadius (s, true));
    spectrumGradient = juce::ColourGradient (juce::Colour (0x2A3774F5), plot.getX(), plot.getY(),
                                             juce::Colour (0x03102A68), plot.getX(), plot.getBottom(), false);
    // Runs after the fonts and gradient, from the plot computed earlier in paint.
    renderGrid (s, pixelScale);
}

void CorvaneGUI::GraphComponent::paintPanel (juce::Graphics& g, float s) const
{
    const float corner = 7.0f * s;
    g.setColour (juce::Colour (0xFF030508));
    g.fillRoundedRectangle (plot, corner);
    g.setColour (juce::Colour (0x2A8299B0));
    g.drawRoundedRectangle (plot, corner, s);
}

void CorvaneGUI::GraphComponent::renderGrid (float s, float pixelScale)
{
    // Only the plot with its outline and the labels under it, so the frame blends no more than that.
    auto area = plot.expanded (s);

    // The label boxes are joined in so the labels beneath the plot fall inside the image.
    for (const auto hz : gridFrequencies)
        area = area.getUnion (frequencyLabelBox (plot, s, hz, (float) getHeight()).toFloat());

    // Whole pixels, clipped to the component, so the image covers no area outside it.
    gridArea = area.getSmallestIntegerContainer().getIntersection (getLocalBounds());
    // The image has physical pixels: a 400 x 200 area at pixel scale 2 gives an 800 x 400 image,
    // drawn back at half size in paint.
    const int w = juce::roundToInt ((float) gridArea.getWidth() * pixelScale);
    const int h = juce::roundToInt ((float) gridArea.getHeight() * pixelScale);

    // With no area to draw there is no image, and paint then draws only the panel.
    if (w <= 0 || h <= 0)
    {
        gridImage = {};
        return;
    }

    gridImage = juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    // Marked stale so updateBackdrop rebuilds from the new grid even if the bands have not
    // changed.
    backdropStale = true;
    juce::Graphics g (gridImage);
    // Maps component coordinates onto image pixels, so the drawing below uses the same coordinates
    // as paint.
    g.addTransform (
        juce::AffineTransform::translation ((float) -gridArea.getX(), (float) -gridArea.getY()).scaled (pixelScale));

    paintPanel (g, s);

    const float corner = 7.0f * s;
    g.setColour (juce::Colour (0xFF080D14));
    // A lighter fill over the panel's dark one forms the grid's ground.
    g.fillRoundedRectangle (plot, corner);

    for (const auto hz : gridFrequencies)
    {
        // Major frequency lines get a higher alpha than the others.
        g.setColour (juce::Colour (isMajorFrequencyLine (hz) ? 0x1D96BECFu : 0x1096BECFu));
        fillVerticalLine (g, frequencyToX (plot, hz), plot.getY(), plot.getBottom(), 0.75f * s);
    }

    g.setColour (juce::Colour (TextColours::graphAxisLabel));
    g.setFont (GuiFonts::regular (axisLabelHeight ((float) getHeight())));

    for (const auto hz : gridFrequencies)
        g.drawFittedText (frequencyLabel (hz), frequencyLabelBox (plot, s, hz, (float) getHeight()),
                          juce::Justification::centred, 1, GuiFonts::minimumHorizontalScale);

    for (const auto db : gridLevels)
    {
        // The -18 dB line is drawn a little brighter than the other level lines.
        g.setColour (juce::Colour (db == -18.0f ? 0x1C96BECFu : 0x0F96BECFu));
        fillHorizontalLine (g, levelToY (plot, db), plot.getX(), plot.getRight(), 0.75f * s);
    }

    g.setColour (juce::Colour (TextColours::graphAxisLabel).withMultipliedAlpha (0.8f));

    for (const auto db : gridLevels)
        g.drawFittedText (levelLabel (db), levelLabelBox (plot, s, db, (float) getHeight()),
                          juce::Justification::centredLeft, 1, GuiFonts::minimumHorizontalScale);

    // The scale of the band gain curves, in their colour.
    g.setColour (juce::Colour (0x9EE8F0F4));

    for (const auto db : gainGridLevels)
        g.drawFittedText (gainLabel (db), gainLabelBox (plot, s, db, (float) getHeight()),
                          juce::Justification::centredRight, 1, GuiFonts::minimumHorizontalScale);

    g.setColour (juce::Colour (0x18FFFFFF));
    // The outline goes last so grid lines do not cross it.
    g.drawRoundedRectangle (plot, corner, s);
}

//==============================================================================
void CorvaneGUI::GraphComponent::paint (juce::Graphics& g)
{
    // Taken before drawing, so a change while painting shows as a difference at the next check.
    lastPaintedDigest = computeFrameDigest();

    // Recomputed on every paint; the hit tests and mouse handlers read this stored value.
    plot = plotArea ((float) getWidth(), (float) getHeight());
    const float s = owner.getGuiScale();
    const float powerFade = owner.getPowerFadeLevel();

    // The context's physical pixel scale makes the cached images match the display's density.
    updateCachedResources (s, g.getInternalContext().getPhysicalPixelScaleFactor());

    // With the power faded out, or no grid image, only the panel is drawn.
    if (powerFade > powerVisibleLevel && gridImage.isValid())
    {
        juce::Graphics::ScopedSaveState saved (g);

        // The cached backdrop holds the dark panel and its outline under the grid and the band
        // regions, as drawn in turn.
        const auto order = stackingOrder (readBandViews(), owner.getSelectedBand());
        updateBackdrop (order, s);
        g.setOpacity (1.0f);
        // Scaled by the inverse pixel scale back to component units and moved to the grid area's
        // origin.
        g.drawImageTransformed (backdropImage, juce::AffineTransform::scale (1.0f / gridImagePixelScale)
                                                   .translated ((float) gridArea.getX(), (float) gridArea.getY()));
        // Later layers cover earlier ones: spectra, curves, handles, then the banner and the
        // read-out on top.
        paintSpectra (g);
        paintCurves (g, s);

        for (const int slot : order)
            paintBandHandle (g, slot, s);

        paintMonitorBanner (g, s);
        paintHoverReadout (g, s);
    }
    else
    {
        paintPanel (g, s);
    }

    using namespace TextColours;
    // The hint's alpha runs from its off value at fade 0 to its on value at fade 1; at 0.5 it lies
    // halfway.
    g.setColour (withAlpha (graphHintRgb, graphHintAlphaOff + (graphHintAlphaOn - graphHintAlphaOff) * powerFade));
    g.setFont (hintFont);
    g.drawFittedText (hintText(), hintArea (getWidth(), getHeight()), juce::Justification::centredLeft, 1,
                      GuiFonts::minimumHorizontalScale);
}

void CorvaneGUI::GraphComponent::paintSpectra (juce::Graphics& g)
{
    auto& processor = owner.getProcessor();
    // The levels are copied into members so the hover read-out later in this paint reads the same
    // values the curves show.
    processor.copySpectra (inputLevels, outputLevels);

    inputPath.clear();
    outputPath.clear();
    outputFillPath.clear();

    for (int i = 0; i < numSpectrumPoints; ++i)
    {
        const float x = spectrumPointX (plot, i);
        const float yIn = levelToY (plot, inputLevels[(size_t) i]);
        const float yOut = levelToY (plot, outputLevels[(size_t) i]);

        if (i == 0)
        {
            // The first point starts each subpath; the rest extend it.
            inputPath.startNewSubPath (x, yIn);
            outputPath.startNewSubPath (x, yOut);
            outputFillPath.startNewSubPath (x, yOut);
        }
        else
        {
            inputPath.lineTo (x, yIn);
            outputPath.lineTo (x, yOut);
            outputFillPath.lineTo (x, yOut);
        }
    }

    // The fill runs down to the plot's bottom corners and closes, so the area under the output
    // spectrum is shaded.
    outputFillPath.lineTo (plot.getRight(), plot.getBottom());
    outputFillPath.lineTo (plot.getX(), plot.getBottom());
    outputFillPath.closeSubPath();

    g.setGradientFill (spectrumGradient);
    g.fillPath (outputFillPath);

    // Bevelled joints: at these widths they look the same as rounded ones, and a rounded joint at
    // each of the 320 points made the strokes cost more than twice as much.
    const float s = owner.getGuiScale();
    g.setColour (juce::Colour (0x529BB1BC));
    g.strokePath (inputPath, juce::PathStrokeType (s, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded));
    g.setColour (juce::Colour (0xD7699EFF));
    g.strokePath (outputPath,
                  juce::PathStrokeType (1.55f * s, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded));
}

namespace
{
/** A bypassed band is drawn faded: it is there to be edited, but it does nothing. */
float bypassFade (const corvane::BandSettings& settings)
{
    // Bypassed bands are drawn at 35 % of their alpha.
    return settings.bypass ? 0.35f : 1.0f;
}

constexpr juce::uint32 reductionColour = 0xFFFFE3B8;
} // namespace

uint64_t CorvaneGUI::GraphComponent::computeBackdropDigest() const
{
    Digest digest;
    const auto mix = [&digest] (float value) { digest.mix (value); };

    auto& processor = owner.getProcessor();

    for (int slot = 0; slot < numBands; ++slot)
    {
        const bool active = processor.isBandActive (slot);
        // The active flag of every slot goes in, so a band appearing or disappearing changes the
        // digest even when the remaining values match.
        mix (active ? 1.0f : 0.0f);

        if (active)
        {
            const auto settings = processor.readBandSettings (slot);
            mix (settings.frequency);
            mix (settings.width);
            mix (settings.bypass ? 1.0f : 0.0f);
        }
    }

    // The selection goes in because a selected band's region is drawn stronger.
    mix ((float) owner.getSelectedBand());
    return digest.value;
}

void CorvaneGUI::GraphComponent::updateBackdrop (const BandOrder& order, float s)
{
    // The band regions change only when a band is moved, resized, added, removed, bypassed or
    // selected: the rest of the time the frame draws the grid and them as one image.
    const auto digest = computeBackdropDigest();

    // Rebuilt when the grid was redrawn, when a band or the selection changed, or when there is no
    // image yet.
    if (! backdropStale && digest == backdropDigest && backdropImage.isValid())
        return;

    backdropStale = false;
    backdropDigest = digest;

    // A new image only when the grid's size changed; otherwise the old one is reused, which is why
    // it is cleared to transparent next.
    if (! backdropImage.isValid() || backdropImage.getBounds() != gridImage.getBounds())
        backdropImage = juce::Image (juce::Image::ARGB, gridImage.getWidth(), gridImage.getHeight(), false,
                                     juce::SoftwareImageType());

    backdropImage.clear (backdropImage.getBounds());
    juce::Graphics g (backdropImage);
    // The grid is copied at pixel origin before the transform is added, as both images have the
    // same pixel size.
    g.drawImageAt (gridImage, 0, 0);
    g.addTransform (juce::AffineTransform::translation ((float) -gridArea.getX(), (float) -gridArea.getY())
                        .scaled (gridImagePixelScale));

    // In stacking order, so later bands' regions lie over earlier ones.
    for (const int slot : order)
        paintBandRegion (g, slot, s);
}

void CorvaneGUI::GraphComponent::paintBandRegion (juce::Graphics& g, int slot, float s)
{
    auto& processor = owner.getProcessor();

    if (! processor.isBandActive (slot))
        return;

    const auto settings = processor.readBandSettings (slot);
    const bool selected = slot == owner.getSelectedBand();
    const auto shape = bandShape (plot, s, settings.frequency, settings.width, selected);
    const auto colour = BandColours::forSlot (slot);
    const float top = plot.getY(), bottom = plot.getBottom();
    const float fade = bypassFade (settings);

    // Alpha depends on selection and bypass: an unselected bypassed band fills at 0.038 x 0.35,
    // about 0.013.
    g.setColour (colour.withAlpha ((selected ? 0.115f : 0.038f) * fade));
    g.fillRect (shape.region);

    g.setColour (colour.withAlpha ((selected ? 0.82f : 0.34f) * fade));
    const float edgeThickness = (selected ? 1.15f : 0.85f) * s;
    fillVerticalLine (g, shape.left, top, bottom, edgeThickness);
    fillVerticalLine (g, shape.right, top, bottom, edgeThickness);

    g.setColour (colour.withAlpha ((selected ? 0.72f : 0.28f) * fade));
    fillVerticalLine (g, shape.centre, top, bottom, (selected ? 1.0f : 0.7f) * s);

    g.setColour (colour.withAlpha ((selected ? 0.92f : 0.38f) * fade));
    g.fillRoundedRectangle (shape.lowerGrip, 2.5f * s);
    g.fillRoundedRectangle (shape.upperGrip, 2.5f * s);
}

void CorvaneGUI::GraphComponent::paintBandHandle (juce::Graphics& g, int slot, float s)
{
    auto& processor = owner.getProcessor();

    if (! processor.isBandActive (slot))
        return;

    const auto snapshot = processor.getBandSnapshot (slot);
    const auto& settings = snapshot.settings;
    const bool selected = slot == owner.getSelectedBand();
    const auto shape = bandShape (plot, s, settings.frequency, settings.width, selected);
    const float fade = bypassFade (settings);
    // A bypassed band's disc is desaturated and darkened instead of made transparent, so it still
    // hides what lies under it.
    const auto colour =
        settings.bypass ? BandColours::forSlot (slot).withMultipliedSaturation (0.35f).withMultipliedBrightness (0.6f)
                        : BandColours::forSlot (slot);

    const float r = shape.handleRadius;
    const juce::Point<float> centre{ shape.centre, shape.handleY };
    // A dark halo behind the disc parts it from the curves and regions beneath.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xA6));
    g.fillEllipse (juce::Rectangle<float> (2.0f * shape.haloRadius, 2.0f * shape.haloRadius).withCentre (centre));
    const auto disc = juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre);
    g.setColour (colour);
    g.fillEllipse (disc);
    g.setColour (juce::Colours::white.withAlpha ((selected ? 0.9f : 0.55f) * fade));
    g.drawEllipse (disc, (selected ? 1.7f : 1.0f) * s);

    g.setColour (juce::Colour (0xFF040B0F));
    g.setFont (numberFonts[selected ? 1 : 0]);
    g.drawText (bandNumberText (slot), shape.numberBox, juce::Justification::centred, false);

    // Every band's gain reduction, clockwise from the top, just outside the dark ring.
    if (const auto arc = reductionArc (snapshot.gainReductionDb); ! arc.isEmpty())
    {
        // The arc sits 1.2 scaled units outside the halo; an empty arc, as for no reduction, draws
        // nothing.
        const float arcRadius = shape.haloRadius + 1.2f * s;
        arcPath.clear();
        arcPath.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, arc.start, arc.end, true);
        g.setColour (juce::Colour (reductionColour).withMultipliedAlpha (fade));
        g.strokePath (arcPath, juce::PathStrokeType ((selected ? 2.8f : 2.4f) * s, juce::PathStrokeType::curved,
                                                     juce::PathStrokeType::butt));
    }

    // Only the selected band gets the read-out box.
    if (! selected)
        return;

    const auto text = readoutText (settings.frequency, settings.width, snapshot.gainReductionDb);
    const auto box = readoutBox (plot, s, shape.centre, shape.handleY, readoutFont.getStringWidthFloat (text));
    g.setColour (juce::Colour (0xE1040A0E));
    g.fillRoundedRectangle (box, 5.0f * s);
    g.setColour (colour.withAlpha ((juce::uint8) 0xE0));
    g.drawRoundedRectangle (box, 5.0f * s, s);

    // The text is inset 4 scaled units on each side, and its width never drops below zero.
    const juce::Rectangle<int> textBox{ juce::roundToInt (box.getX() + 4.0f * s), juce::roundToInt (box.getY()),
                                        juce::roundToInt (juce::jmax (box.getWidth() - 8.0f * s, 0.0f)),
                                        juce::roundToInt (box.getHeight()) };
    g.setColour (juce::Colour (0xFFDDEFF6));
    g.setFont (readoutFont);
    g.drawText (text, textBox, juce::Justification::centred, false);
}

void CorvaneGUI::GraphComponent::updateCurveGrid()
{
    // The grid is cached by sample rate and plot; a change in either rebuilds it.
    const double rate = corvane::safeSampleRate (owner.getProcessor().getSampleRate());

    if (rate == curveRate && plot == curvePlot)
        return;

    curveRate = rate;
    curvePlot = plot;

    // One curve point per x position from curvePointCount, each mapped to its frequency so the
    // curve is sampled where it is drawn.
    const int count = curvePointCount (plot);
    std::vector<float> frequencies ((size_t) count);
    curveX.resize ((size_t) count);

    for (int i = 0; i < count; ++i)
    {
        curveX[(size_t) i] = curvePointX (plot, i, count);
        frequencies[(size_t) i] = xToFrequency (plot, curveX[(size_t) i]);
    }

    responseGrid.setFrequencies (rate, frequencies);

    // The buffers and paths are sized here, so paintCurves fills them without allocating.
    for (auto* squared : { &liveSquared, &restSquared, &selectedSquared })
        squared->resize ((size_t) count);

    for (auto* path : { &livePath, &restPath, &selectedPath })
        path->preallocateSpace (3 * count + 8);

    workPath.preallocateSpace (6 * count + 8);
}

void CorvaneGUI::GraphComponent::paintCurves (juce::Graphics& g, float s)
{
    auto& processor = owner.getProcessor();
    updateCurveGrid();

    // Bands in series: their gains in dB add, so their squared magnitudes multiply.
    std::fill (liveSquared.begin(), liveSquared.end(), 1.0);
    std::fill (restSquared.begin(), restSquared.end(), 1.0);
    const int selected = owner.getSelectedBand();
    bool selectedShown = false;

    for (int slot = 0; slot < numBands; ++slot)
    {
        if (! processor.isBandActive (slot))
            continue;

        const auto snapshot = processor.getBandSnapshot (slot);

        // A bypassed band adds nothing to any curve.
        if (snapshot.settings.bypass)
            continue;

        const auto settings = corvane::sanitise (snapshot.settings);
        // A non-finite reduction counts as none.
        const float reduction = std::isfinite (snapshot.gainReductionDb) ? snapshot.gainReductionDb : 0.0f;
        // The live curve applies makeup minus the current reduction, the rest curve makeup alone:
        // makeup 4 and reduction 6 give -2 dB live against +4 at rest.
        const corvane::BandResponse live (curveRate, settings.frequency, settings.width, settings.makeup - reduction);
        responseGrid.multiplySquared (live, liveSquared);
        responseGrid.multiplySquared ({ curveRate, settings.frequency, settings.width, settings.makeup }, restSquared);

        if (slot == selected)
        {
            // The selected curve holds that band's live response alone.
            std::fill (selectedSquared.begin(), selectedSquared.end(), 1.0);
            responseGrid.multiplySquared (live, selectedSquared);
            selectedShown = true;
        }
    }

    corvane::ResponseGrid::toDecibels (liveSquared, liveDb);
    corvane::ResponseGrid::toDecibels (restSquared, restDb);

    const auto fillPath = [this] (juce::Path& path, const std::vector<float>& db)
    {
        path.clear();

        for (size_t i = 0; i < curveX.size(); ++i)
        {
            const float y = gainToY (plot, db[i]);

            if (i == 0)
                path.startNewSubPath (curveX[i], y);
            else
                path.lineTo (curveX[i], y);
        }
    };

    const auto stroke = [s] (float thickness)
    { return juce::PathStrokeType (thickness * s, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded); };

    fillPath (livePath, liveDb);

    // Between the curve at rest and the live one: how hard the bands work. While no band reduces,
    // the curve at rest lies under the live one and neither it nor the area is drawn.
    const bool working = ! std::equal (liveDb.begin(), liveDb.end(), restDb.begin(),
                                       [] (float live, float rest) { return std::abs (live - rest) < 0.02f; });

    if (working)
    {
        fillPath (restPath, restDb);
        // The live curve forward, then back along the rest curve, closes the area between the two.
        fillPath (workPath, liveDb);

        // The loop runs from the last point down to the first, and not at all on an empty grid.
        for (size_t i = curveX.size(); i-- > 0;)
            workPath.lineTo (curveX[i], gainToY (plot, restDb[i]));

        workPath.closeSubPath();
        g.setColour (juce::Colour (reductionColour).withAlpha (0.16f));
        g.fillPath (workPath);

        g.setColour (juce::Colour (0x70E8F0F4));
        g.strokePath (restPath, stroke (0.9f));
    }

    g.setColour (juce::Colour (0xF0F4F8FA));
    g.strokePath (livePath, stroke (1.7f));

    if (selectedShown)
    {
        corvane::ResponseGrid::toDecibels (selectedSquared, selectedDb);
        fillPath (selectedPath, selectedDb);
        g.setColour (BandColours::forSlot (selected).withAlpha (0.95f));
        g.strokePath (selectedPath, stroke (1.3f));
    }
}

void CorvaneGUI::GraphComponent::paintMonitorBanner (juce::Graphics& g, float s)
{
    const auto monitor = owner.getProcessor().getMonitor();

    if (monitor.mode == CorvaneAudioProcessor::MonitorMode::off)
        return;

    // The banner tells listen from solo; an empty text draws nothing.
    const auto text = monitorBannerText (monitor.mode == CorvaneAudioProcessor::MonitorMode::listen, monitor.band);

    if (text.isEmpty())
        return;

    const auto colour = BandColours::forSlot (monitor.band);
    const auto box = monitorBannerBox (plot, s, bannerFont.getStringWidthFloat (text));
    g.setColour (juce::Colour (0xEB040A0E));
    g.fillRoundedRectangle (box, 5.0f * s);
    g.setColour (colour);
    g.drawRoundedRectangle (box, 5.0f * s, 1.4f * s);
    g.setFont (bannerFont);
    g.drawText (text, box, juce::Justification::centred, false);
}

void CorvaneGUI::GraphComponent::paintHoverReadout (juce::Graphics& g, float s)
{
    if (! hoverPoint.has_value() || ! isInsidePlot (plot, *hoverPoint))
        return;

    // Over a band the band's own read-out and cursor tell what a click does; the handle of a band
    // without a read-out (not the selected one) tells its frequency, width and reduction.
    if (const auto hit = hitTestAt (*hoverPoint); hit.slot >= 0)
    {
        // Over an edge, or over the selected band, which has its own read-out, nothing is drawn.
        if (hit.mode != move || hit.slot == owner.getSelectedBand())
            return;

        const auto snapshot = owner.getProcessor().getBandSnapshot (hit.slot);
        const auto& settings = snapshot.settings;

        // The band is not the selected one, so its handle is tested at the unselected size.
        if (! isOnHandle (plot, s, settings.frequency, settings.width, false, *hoverPoint))
            return;

        const auto text = handleHoverText (hit.slot, settings.frequency, settings.width, snapshot.gainReductionDb);
        const auto box = hoverBox (plot, s, *hoverPoint, readoutFont.getStringWidthFloat (text));
        g.setColour (juce::Colour (0xE1040A0E));
        g.fillRoundedRectangle (box, 5.0f * s);
        g.setColour (BandColours::forSlot (hit.slot).withAlpha ((juce::uint8) 0xE0));
        g.drawRoundedRectangle (box, 5.0f * s, s);
        g.setColour (juce::Colour (0xFFDDEFF6));
        g.setFont (readoutFont);
        g.drawText (text, box, juce::Justification::centred, false);
        return;
    }

    // Off the bands, the read-out gives frequency and both spectrum levels from the values
    // paintSpectra copied earlier in this paint.
    const float hz = xToFrequency (plot, hoverPoint->x);
    const auto text = hoverText (hz, spectrumLevelAt (inputLevels, hz), spectrumLevelAt (outputLevels, hz));
    const auto box = hoverBox (plot, s, *hoverPoint, readoutFont.getStringWidthFloat (text));

    g.setColour (juce::Colour (0x5ADDEFF6));
    fillVerticalLine (g, hoverPoint->x, plot.getY(), plot.getBottom(), 0.75f * s);

    g.setColour (juce::Colour (0xE1040A0E));
    g.fillRoundedRectangle (box, 5.0f * s);
    g.setColour (juce::Colour (0x808299B0));
    g.drawRoundedRectangle (box, 5.0f * s, s);
    g.setColour (juce::Colour (0xFFDDEFF6));
    g.setFont (readoutFont);
    g.drawText (text, box, juce::Justification::centred, false);
}
