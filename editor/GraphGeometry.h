#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>

/** Geometry of the frequency graph, free of components: the plot mappings, where each band is drawn
    and grabbed, and the maths of moving, resizing and wheeling a band. Painting and mouse handling
    both use these, so what is drawn is exactly what the mouse finds.
*/
namespace GraphGeometry
{
constexpr float minFrequency = 20.0f;
constexpr float maxFrequency = 20000.0f;
constexpr float bottomLevelDb = -84.0f;
constexpr float topLevelDb = 6.0f;
constexpr int numSpectrumPoints = 320;
constexpr int numBands = 10;

/** The inner drawing area of a graph of width x height pixels. Below it there is always room for
    the frequency labels over the hint line, however small the graph.
*/
juce::Rectangle<float> plotArea (float width, float height);

/** Heights of the texts under the plot in a graph of that height. */
float axisLabelHeight (float graphHeight);
float hintHeight (float graphHeight);

float frequencyToX (juce::Rectangle<float> plot, float hz);
float xToFrequency (juce::Rectangle<float> plot, float x);
float levelToY (juce::Rectangle<float> plot, float db);

/** x of spectrum point i, which shows 20 * 1000^(i / 319) Hz. */
float spectrumPointX (juce::Rectangle<float> plot, int index);

/** Half-open in both directions: the plot's right and bottom edges are outside. */
bool isInsidePlot (juce::Rectangle<float> plot, juce::Point<float> point);

//==============================================================================
// Grid
constexpr std::array<float, 10> gridFrequencies{ 20.0f,   50.0f,   100.0f,  200.0f,   500.0f,
                                                 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f };
constexpr std::array<float, 5> gridLevels{ -72.0f, -54.0f, -36.0f, -18.0f, 0.0f };

/** "20" .. "500" below 1 kHz, "1.0k" .. "5.0k" below 10 kHz, then "10k", "20k". */
juce::String frequencyLabel (float hz);

/** The decades 100 Hz, 1 kHz and 10 kHz are drawn a little stronger. */
bool isMajorFrequencyLine (float hz);

/** Where a frequency label is drawn: centred under its line, just below the plot. */
juce::Rectangle<int> frequencyLabelBox (juce::Rectangle<float> plot, float scale, float hz, float graphHeight);

/** The one line under the plot that tells what the mouse does. */
inline juce::String hintText()
{
    return "Double-click: add band   |   Drag: move/resize   |   Wheel: width   |   Right-click: band menu";
}

/** The strip at the bottom of the graph that holds the hint line, vertically centred. */
juce::Rectangle<int> hintArea (int width, int height);

//==============================================================================
// Bands
/** What the graph needs to know of one slot. */
struct BandView
{
    bool active = false;
    float frequency = 1000.0f;
    float width = 2.0f;
};

using BandViews = std::array<BandView, numBands>;

/** Where one band is drawn. */
struct BandShape
{
    bool full = false;
    float left = 0.0f, right = 0.0f, centre = 0.0f; // x of the edges and the centre line
    float handleY = 0.0f;
    float handleRadius = 0.0f;
    float haloRadius = 0.0f; // the dark ring drawn around the handle, part of what covers the bands below
    juce::Rectangle<float> region;
    juce::Rectangle<float> lowerGrip, upperGrip;
    juce::Rectangle<int> numberBox;
};

float handleRadius (float scale, bool selected);
BandShape bandShape (juce::Rectangle<float> plot, float scale, float frequency, float width, bool selected);

/** The selected band's read-out box, kept inside the plot horizontally; it grows wider than usual
    where its text needs more room.
*/
juce::Rectangle<float> readoutBox (juce::Rectangle<float> plot, float scale, float centreX, float handleY,
                                   float textWidth = 0.0f);
/** The selected band's read-out: "110 Hz   2.00 oct   GR 2.9 dB". */
juce::String readoutText (float frequency, float width, float gainReductionDb);

/** Whether a point lies on a band's drawn handle (its disc and the dark ring around it). */
bool isOnHandle (juce::Rectangle<float> plot, float scale, float frequency, float width, bool selected,
                 juce::Point<float> point);

/** What hovering a handle shows: "Band 3   110 Hz   2.00 oct   GR 2.9 dB". */
juce::String handleHoverText (int slot, float frequency, float width, float gainReductionDb);

//==============================================================================
// Band gain curves
/** The band gain scale: 0 dB on the handles' line, +-gainRangeDb at the plot's top and bottom.
    Make-up spans +-12 dB and the reduction arcs read up to 24 dB, so a band cutting as far as its
    arc shows still stays on the plot.
*/
constexpr float gainRangeDb = 24.0f;

float gainToY (juce::Rectangle<float> plot, float db);

/** The band gain scale's levels labelled at the plot's right edge; the level labels at the left
    belong to the spectra.
*/
constexpr std::array<float, 3> gainGridLevels{ 12.0f, 0.0f, -12.0f };

/** "+12 dB", "0 dB", "-12 dB". */
juce::String gainLabel (float db);

/** Where a band gain label is drawn: right-aligned inside the plot's right edge, clear of a full
    band's grip there, just above its level.
*/
juce::Rectangle<int> gainLabelBox (juce::Rectangle<float> plot, float scale, float db, float graphHeight);

/** How many points a curve across the plot has: one every pointSpacing pixels, both ends included. */
int curvePointCount (juce::Rectangle<float> plot, float pointSpacing = 2.0f);

/** x of curve point i of count, from the plot's left edge to its right. */
float curvePointX (juce::Rectangle<float> plot, int index, int count);

//==============================================================================
// Gain reduction on the handles
/** The arc drawn around a handle for a band's gain reduction, in radians clockwise from twelve
    o'clock as juce::Path::addCentredArc takes them: from 0 to three quarters of a turn at
    arcFullScaleDb. Empty (end == start) for less than a twentieth of a dB or a value that is not
    a number.
*/
constexpr float arcFullScaleDb = 24.0f;

struct ArcAngles
{
    float start = 0.0f, end = 0.0f;

    bool isEmpty() const noexcept { return end <= start; }
};

ArcAngles reductionArc (float gainReductionDb);

//==============================================================================
// Monitoring
/** The banner over the plot while a band is soloed or listened to: "SOLO · BAND 3",
    "LISTEN · BAND 3"; empty for a slot outside 0 to 9.
*/
juce::String monitorBannerText (bool listen, int slot);

/** The banner's box: centred at the top of the plot, wide enough for its text. */
juce::Rectangle<float> monitorBannerBox (juce::Rectangle<float> plot, float scale, float textWidth);

//==============================================================================
// Read-outs of the spectra
/** A frequency in whole hertz below 1 kHz, else in kilohertz: "110 Hz", "1.25 kHz". */
juce::String frequencyText (float hz);

/** A spectrum level to a tenth of a dB; at or below the plot's floor (or not a number) "< -84 dB". */
juce::String levelText (float db);

/** A spectrum's level at a frequency, read between its two nearest points (in log frequency);
    frequencies outside the range take the end points.
*/
float spectrumLevelAt (const std::array<float, numSpectrumPoints>& levels, float hz);

/** What hovering empty plot shows: "1.25 kHz   In -32.1 dB   Out -35.0 dB". */
juce::String hoverText (float hz, float inputDb, float outputDb);

/** The hover read-out's box: above and right of the point, on its other side where the plot's
    edge is too near, always inside the plot as long as the plot can hold it.
*/
juce::Rectangle<float> hoverBox (juce::Rectangle<float> plot, float scale, juce::Point<float> point, float textWidth);

/** The label of a level line: "0 dB", "-18 dB". */
juce::String levelLabel (float db);

/** Where a level line's label is drawn: at the plot's left edge, just above its line. */
juce::Rectangle<int> levelLabelBox (juce::Rectangle<float> plot, float scale, float db, float graphHeight);

//==============================================================================
// Stacking
/** The active slots from the bottom of the drawing to the top. */
struct BandOrder
{
    std::array<int, numBands> slots{};
    int count = 0;

    const int* begin() const noexcept { return slots.data(); }
    const int* end() const noexcept { return slots.data() + count; }
};

/** The order in which the bands are painted: by slot, the selected band last, so its handle and its
    read-out lie over every other band. The hit test searches the same order from the top down, so
    the band a click finds is always the one drawn there.
*/
BandOrder stackingOrder (const BandViews& bands, int selectedSlot);

//==============================================================================
// Hit test
enum DragMode : int
{
    none = 0,
    move = 1,
    lowerEdge = 2,
    upperEdge = 3
};

struct Hit
{
    int slot = -1;
    int mode = none;

    bool operator== (const Hit& other) const { return slot == other.slot && mode == other.mode; }
};

/** Which band and which part of it lies under a point. Handles beat edges and edges beat bodies.
    Among handles the one drawn on top where the point is wins; in the slack just outside the drawn
    handles, the nearest. Among edges and bodies the band higher in the stacking order wins.
*/
Hit hitTest (juce::Rectangle<float> plot, float scale, const BandViews& bands, int selectedSlot,
             juce::Point<float> point);

//==============================================================================
// Placing new bands
/** The least distance between two handles' centres at which both are seen and grabbed whole: the
    reach of two selected handles side by side.
*/
float handleSpacing (float scale);

/** Where a band added without a position of its own goes: on 1 kHz unless a handle is near it,
    otherwise in the middle of the widest stretch of the plot between two handles, or between a
    handle and an end of the plot.
*/
float freeBandFrequency (juce::Rectangle<float> plot, float scale, const BandViews& bands);

/** Where the copy of the band in a slot goes: one handle spacing beside it, on the right unless
    that is taken or off the plot, then on the left, then further out. Where there is no room
    beside it, the band goes where freeBandFrequency puts it.
*/
float besideBandFrequency (juce::Rectangle<float> plot, float scale, const BandViews& bands, int slot);

//==============================================================================
// Gestures
struct FrequencyAndWidth
{
    float frequency = 1000.0f;
    float width = 2.0f;
};

/** The frequency of a band whose handle was grabbed grabDistance pixels right of the mouse. */
float movedFrequency (juce::Rectangle<float> plot, float mouseX, float grabDistance);

/** A band resized by dragging one edge to mouseX while the other stays where it was at mouse-down.
    The edges never come closer than a quarter octave, and the band only becomes full when both
    edges reach the ends of the range.
*/
FrequencyAndWidth resizedBand (juce::Rectangle<float> plot, float mouseX, int mode, float lowerEdgeHz,
                               float upperEdgeHz);

/** The width after one wheel event, or nothing when the event is too small to count. */
std::optional<float> wheeledWidth (float width, float deltaY, bool fineSteps);

//==============================================================================
// Band menu
enum MenuCode : int
{
    deleteBandItem = 1,
    duplicateBandItem = 2,
    fullWidthItem = 3,
    bypassBandItem = 4,
    addBandItem = 10,
    addFullBandItem = 11,
    deleteSelectedItem = 12
};

struct MenuItem
{
    int code = 0; // 0 = separator
    juce::String text;
    bool enabled = true;

    bool operator== (const MenuItem& other) const
    {
        return code == other.code && text == other.text && enabled == other.enabled;
    }
};

/** The band menu's items for a right-click on hitSlot (-1 = empty plot), whose band may be bypassed. */
std::vector<MenuItem> bandMenuItems (int hitSlot, bool selectedBandUsable, int activeBandCount,
                                     bool hitBandBypassed = false);
} // namespace GraphGeometry
