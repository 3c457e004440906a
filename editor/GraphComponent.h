#pragma once

#include "BandResponse.h"
#include "CorvaneGUI.h"
#include "GraphGeometry.h"
#include "OwnedMenus.h"

#include <array>
#include <memory>
#include <optional>

/** The frequency graph: the live input and output spectra, every active band as a coloured region
    with a handle ringed by its gain reduction, the bands' combined gain curve (live and at rest)
    and the selected band's read-out. Bands are moved by their handle or body, resized by their
    edges or the wheel, added by a double-click and edited from a right-click menu; the middle
    button (or Alt and the left one) held on a band solos it.
*/
class CorvaneGUI::GraphComponent : public juce::Component
{
public:
    explicit GraphComponent (CorvaneGUI& ownerToUse);
    ~GraphComponent() override;

    void paint (juce::Graphics&) override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    /** Whether anything the graph shows (spectra, bands, gain reductions, selection, power fade,
        scale) has changed since the last paint. The 33 ms refresh repaints only then, which spares
        the frames in which the host is stopped or the analyser has not published yet.
    */
    bool needsRepaint() const;
    void repaintIfChanged();

    /** The plot area of the last paint; empty before the first one. */
    juce::Rectangle<float> getPlotArea() const noexcept { return plot; }

    /** Where "+ ADD BAND" puts a band: clear of the handles already shown. */
    float freeBandFrequency() const;

    /** The band and the part of it under a point of this component. */
    GraphGeometry::Hit hitTestAt (juce::Point<float> position) const;

    bool isGestureInProgress() const noexcept { return gesture != nullptr; }

    /** Whether a band is soloed for as long as the mouse button is held on it. */
    bool isSoloHeld() const noexcept { return heldSolo != nullptr; }

    /** Ends the drag in progress as though it had never begun: the band goes back to where it was
        and no step is left. False when there is none.
    */
    bool cancelGesture();

    /** The band menu most recently opened, as it was shown. */
    const std::vector<GraphGeometry::MenuItem>& getLastMenuItems() const noexcept { return lastMenuItems; }

    /** The band menu's windows still open: none once the graph is gone. */
    juce::Array<juce::Component*> getOpenBandMenus() const { return bandMenus.getOpenWindows(); }

private:
    class BandGesture;
    class HeldSolo;

    /** The gesture in progress; the edges are those at mouse-down, which a resize keeps fixed. */
    struct DragState
    {
        int band = -1;
        int mode = GraphGeometry::none;
        float lowerEdge = GraphGeometry::minFrequency;
        float upperEdge = GraphGeometry::maxFrequency;
        float grabDistance = 0.0f;
    };

    GraphGeometry::BandViews readBandViews() const;
    void updateCursor (juce::Point<float> position);
    void endGesture();

    void showBandMenu (juce::Point<float> position);
    void handleMenuResult (int code, int slot, float frequency);
    void setBandToFullWidth (int slot);

    void updateCachedResources (float scale, float pixelScale);
    void renderGrid (float scale, float pixelScale);
    void paintPanel (juce::Graphics&, float scale) const;
    void paintSpectra (juce::Graphics&);
    uint64_t computeBackdropDigest() const;
    void updateBackdrop (const GraphGeometry::BandOrder&, float scale);
    void paintBandRegion (juce::Graphics&, int slot, float scale);
    void paintBandHandle (juce::Graphics&, int slot, float scale);
    void updateCurveGrid();
    void paintCurves (juce::Graphics&, float scale);
    void paintMonitorBanner (juce::Graphics&, float scale);
    void paintHoverReadout (juce::Graphics&, float scale);

    /** A cheap digest of everything a frame shows, to skip repaints that would change nothing. */
    uint64_t computeFrameDigest() const;

    CorvaneGUI& owner;
    juce::Rectangle<float> plot;
    DragState drag;
    std::optional<juce::Point<float>> hoverPoint; // over the plot, while no button is down
    std::unique_ptr<BandGesture> gesture;
    std::unique_ptr<HeldSolo> heldSolo;
    std::vector<GraphGeometry::MenuItem> lastMenuItems;

    // JUCE leaves a menu open when its target is deleted; the graph closes its own as it goes.
    OwnedMenus bandMenus;

    // Drawing resources kept between frames: the grid is an image redrawn only when the size or the
    // scale changes, the paths keep their storage.
    juce::Image gridImage, backdropImage; // the grid; the grid with the band regions over it
    uint64_t backdropDigest = 0;
    bool backdropStale = true;
    juce::Rectangle<int> gridImageBounds, gridArea;
    float gridImageScale = 0.0f, gridImagePixelScale = 0.0f;
    juce::ColourGradient spectrumGradient;
    juce::Font hintFont, readoutFont, bannerFont;
    std::array<juce::Font, 2> numberFonts; // unselected, selected
    std::array<float, GraphGeometry::numSpectrumPoints> inputLevels{}, outputLevels{};
    juce::Path inputPath, outputPath, outputFillPath;

    // The gain curves: the cosines of their points' frequencies are worked out again only when the
    // plot or the sample rate changes; the products of the bands' squared magnitudes are per frame.
    corvane::ResponseGrid responseGrid;
    juce::Rectangle<float> curvePlot;
    double curveRate = 0.0;
    std::vector<float> curveX, liveDb, restDb, selectedDb;
    std::vector<double> liveSquared, restSquared, selectedSquared;
    juce::Path livePath, restPath, workPath, selectedPath, arcPath;
    uint64_t lastPaintedDigest = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphComponent)
};
