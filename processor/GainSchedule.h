#pragma once

#include "BandEngine.h"
#include "ParameterLayout.h"

#include <array>

namespace corvane
{
/** The gain stages of all bands over a segment of chunks, decided chunk by chunk while the
    detectors run (nothing there reads the output), then done to the output in one go.

    Done band after band for each chunk, the steps are exactly what the bands would have done
    chunk by chunk. Where every band keeps one kind of stage at full fade through the segment,
    the bands run as one wavefront instead: one lane per band, band k on sample t - k while band
    k - 1 is on sample t - k + 1, so that the bands' filter recursions overlap rather than wait on
    one another. Every lane does the scalar operations of the band-after-band path, so the bits
    are the same.

    It holds the bell memories of the segment apart from the bands, whose own copies only see the
    clearing the decisions make; tens of kilobytes, so the processor owns one rather than the
    audio thread's stack.
*/
class GainSchedule
{
public:
    static constexpr int maxChunks = 64;
    static constexpr int maxLength = maxChunks * BandEngine::maxChunkLength;

    GainSchedule() noexcept;

    /** Starts a segment from the bands' bell memories. Slots not in use (dormant through the
        block) have no steps and are left alone.
    */
    void begin (const std::array<BandEngine, numBands>& bands, const std::array<bool, numBands>& slotsInUse) noexcept;

    /** Where the decisions of one chunk of the segment go, one step and fade per slot. */
    struct ChunkDecisions
    {
        std::array<BandEngine::GainStep, numBands>& steps;
        std::array<BandEngine::Fade, numBands>& fades;
    };

    ChunkDecisions decisionsOfChunk (int chunk) noexcept { return { steps[(size_t) chunk], fades[(size_t) chunk] }; }

    /** Does the decided steps to the segment's output (its length says how many chunks there are),
        as a wavefront in registers of the given width (4 or 8) where the steps allow it, band after
        band otherwise. True for the wavefront.
    */
    bool apply (const ChunkSignals& segment, int registerWidth) noexcept;

    /** False if a bell memory went non-finite, which the bands, run chunk by chunk, would have
        cleared at the start of their next chunk.
    */
    bool hasFiniteBellMemories() const noexcept;

    void storeBellMemories (std::array<BandEngine, numBands>& bands) const noexcept;

    /** With fewer bands than this, the bells run band after band: a wavefront's steps then cost
        more than the overlap they buy.
    */
    static constexpr int fewestBandsForWavefront = 3;

    /** Per-chunk values of each lane of the wavefront; rows before and after the segment's chunks
        serve the lanes that have not reached it yet or have left it.
    */
    static constexpr int maxLanes = 16;
    static constexpr int rowsBefore = 3;
    static constexpr int rowCount = rowsBefore + maxChunks + 3;

    struct LaneRows
    {
        using Row = std::array<float, maxLanes>;
        alignas (32) std::array<Row, rowCount> b0{}, b1{}, b2{}, a1{}, a2{}, multiplier{};
    };

    /** The wavefront's lanes: pass-through lanes first, then one per band that runs, in slot order. */
    struct LaneMemories
    {
        alignas (32) std::array<float, maxLanes> left1{}, left2{}, right1{}, right2{};
        alignas (32) std::array<std::int32_t, maxLanes> broadband{};
    };

private:
    void applySerially (const ChunkSignals& segment) noexcept;
    bool applyAsWavefront (const ChunkSignals& segment, int registerWidth) noexcept;

    std::array<std::array<BandEngine::GainStep, numBands>, maxChunks> steps;
    std::array<std::array<BandEngine::Fade, numBands>, maxChunks> fades; // only where a fade is not whole
    std::array<BiquadState, numBands> bellLeft, bellRight;
    std::array<bool, numBands> inUse{};
    LaneRows rows;
    int passingLanesReady = maxLanes; // lanes from 0 whose rows pass the signal in every chunk
    LaneMemories memories;
};
} // namespace corvane
