#pragma once

#include "BandEngine.h"
#include "GainSchedule.h"
#include "ParameterLayout.h"

#include <array>
#include <cstdint>

namespace corvane
{
/** Runs the control chunks of all ten bands with their detectors side by side.

    The detectors read only the dry input and the sidechain, never the output, so they do not
    depend on each other: each band is one lane of a set of arrays that the compiler turns into
    vector instructions (four bands per SSE register, eight per AVX2 register where the CPU has
    it), with every lane doing exactly the scalar filter and envelope arithmetic of
    BandEngine::runDetector, so results are bit for bit the same.
    The bells then run band after band on the output, as they must.

    A segment's detectors run chunk by chunk, each chunk's control work first, or, where no band
    switches anything in the segment, in one run across it: as they are when no setting moves
    (held), or taking each chunk's coefficients from control worked out ahead (planned).

    The bank holds no state between calls: it takes the bands' detector memories into its lanes
    at the start of a chunk or segment and hands them back at the end. It is plain data, cheap to
    keep on the stack, and never allocates.
*/
class BandBank
{
public:
    /** Enough lanes for ten bands in registers of up to eight floats. Running bands fill the
        lowest lanes; the rest of the last register in use idles on zeros.
    */
    static constexpr int maxRegisterWidth = 8;
    static constexpr int numLanes = (numBands + maxRegisterWidth - 1) / maxRegisterWidth * maxRegisterWidth;

    using Lanes = std::array<float, numLanes>;
    using Flags = std::array<std::int32_t, numLanes>;

    /** One array per quantity, one entry per band, so that a loop over the lanes is a vector loop. */
    struct LaneData
    {
        alignas (32) Lanes b0 {}, b1 {}, b2 {}, a1 {}, a2 {};
        alignas (32) Lanes mainLeft1 {}, mainLeft2 {}, mainRight1 {}, mainRight2 {};
        alignas (32) Lanes sideLeft1 {}, sideLeft2 {}, sideRight1 {}, sideRight2 {};
        alignas (32) Lanes envelope {}, attack {}, release {};
        alignas (32) Flags filtered {}, listensToMain {}, listensToSide {};
    };

    /** One chunk's detector coefficients and time constants, lane by lane. */
    struct DetectorRow
    {
        alignas (32) Lanes b0{}, b1{}, b2{}, a1{}, a2{}, attack{}, release{};
    };

    /** What the lanes do between chunks when they run across a segment: record each lane's
        envelope after every chunk, and take each chunk's coefficients before it (where either is
        given).
    */
    struct ChunkBoundaries
    {
        Lanes* envelopesAfterChunk = nullptr;
        const DetectorRow* rowsOfChunk = nullptr;
    };

    /** Starts with the widest registers this CPU has (4 or 8 floats; chosen once, when the
        library is loaded), so the audio thread never asks which CPU it runs on.
    */
    BandBank() noexcept;

    /** For tests: runs the detectors in registers of the given width (1 is plain scalar code), if
        this CPU can; every width computes the same bits.
    */
    bool useRegisterWidth (int width) noexcept;
    static bool isRegisterWidthSupported (int width) noexcept;

    /** Notes, once per block, which slots are dormant (BandEngine::isDormant): processChunk skips
        them, since an inactive chunk would leave them as they are. Without it no slot is skipped.
    */
    void beginBlock (const std::array<BandEngine, numBands>& bands,
                     const std::array<BandSettings, numBands>& settings) noexcept;

    bool isDormant (int slot) const noexcept { return dormant[(size_t) slot]; }

    /** Does for every slot what BandEngine::processActiveChunk or processInactiveChunk would do,
        in the same order per band; ran() tells which slots ran. With decisions, the gain stages are
        only decided, one step per slot, and the output is left alone.
    */
    void processChunk (std::array<BandEngine, numBands>& bands, const std::array<BandSettings, numBands>& settings,
                       const ChunkSignals& signals, double sampleRate,
                       const GainSchedule::ChunkDecisions* decisions = nullptr) noexcept;

    /** What processSegment needs besides the bank: the schedule of gain stages, and the bands and
        output as they were before the segment, to do it again chunk by chunk. Large: the processor
        owns one.
    */
    struct SegmentScratch
    {
        GainSchedule schedule;
        std::array<BandEngine, numBands> bandsBefore;
        std::array<float, GainSchedule::maxLength> leftBefore, rightBefore;
        std::array<Lanes, GainSchedule::maxChunks> envelopesAfterChunk; // of detectors run across the segment

        // What the control worked out ahead for each chunk and slot, and each chunk's detector row.
        std::array<std::array<BandEngine::ChunkPlan, numBands>, GainSchedule::maxChunks> plannedChunks;
        std::array<std::array<BandEngine::ChunkLevels, numBands>, GainSchedule::maxChunks> plannedLevels;
        std::array<DetectorRow, GainSchedule::maxChunks> detectorRows;
        int idleRowLanesFrom = numLanes; // every row holds zeros from this lane up
    };

    enum class SegmentPath
    {
        wavefront, // all bells in one sweep
        serial,    // band after band per chunk: the steps changed within the segment, or few bands run
        redone     // chunk by chunk again, because a bell memory went non-finite
    };

    enum class DetectorPath
    {
        chunkByChunk, // with the control work of each band before each chunk
        held,         // every band held its detector steady (BandEngine::holdsDetectorSteady): one run
        planned       // every band's control worked out ahead (BandEngine::planChunk), then one run
    };

    struct SegmentPaths
    {
        SegmentPath gains;
        DetectorPath detectors;
    };

    /** processChunk for every chunk of a segment of up to GainSchedule::maxLength samples, with
        the same result: the detectors and decisions run chunk by chunk, or, where every band holds
        its detector steady, the detectors across the segment and the decisions after them; then
        the gain stages of the whole segment (see GainSchedule). Says which ways were taken.
    */
    SegmentPaths processSegment (std::array<BandEngine, numBands>& bands,
                                 const std::array<BandSettings, numBands>& settings, const ChunkSignals& segment,
                                 double sampleRate, SegmentScratch& scratch) noexcept;

    /** Whether the slot ran in the last chunk; only then does its band have a meter reading. */
    bool ran (int slot) const noexcept { return slotRan[(size_t) slot]; }

private:
    void loadLane (int lane, const BandEngine& band, int source, bool filtered) noexcept;
    void idleLane (int lane) noexcept;
    void storeLane (int lane, BandEngine& band, bool filtered) const noexcept;
    void runLanes (const ChunkSignals& signals, int lanesToRun, int listening,
                   const ChunkBoundaries& boundaries) noexcept;

    /** Gives the slot's band the next lane, with plans[slot] already saying whether it filters. */
    void takeLane (size_t slot, const BandEngine& band, int source, int& lanesInUse, int& listening) noexcept;
    void runLanesInUse (const ChunkSignals& signals, int lanesInUse, int listening,
                        const ChunkBoundaries& boundaries) noexcept;

    /** How a segment's detectors can run: held or planned where every slot that is not dormant
        allows it (see BandEngine::holdsDetectorSteady and canPlanAhead), else chunk by chunk.
    */
    DetectorPath pathAcrossSegment (const std::array<BandEngine, numBands>& bands,
                                    const std::array<BandSettings, numBands>& settings,
                                    double sampleRate) const noexcept;

    /** The detectors of a segment in one run, then the gain stages decided chunk by chunk from
        their recorded envelopes. Planned, the control of every chunk is worked out first; false,
        with the bands as they were before the segment, where a chunk would switch something.
    */
    bool runAcrossSegment (DetectorPath path, std::array<BandEngine, numBands>& bands,
                           const std::array<BandSettings, numBands>& settings, const ChunkSignals& segment,
                           double sampleRate, SegmentScratch& scratch) noexcept;

    bool planSegment (std::array<BandEngine, numBands>& bands, const std::array<BandSettings, numBands>& settings,
                      int segmentLength, int lanesInUse, double sampleRate, SegmentScratch& scratch) noexcept;

    LaneData lanes;
    int registerWidth = 1;
    int lanesWithData = 0; // every lane from here on idles on zeros

    std::array<BandEngine::ChunkPlan, numBands> plans {};
    std::array<int, numBands> laneOfSlot {};
    std::array<bool, numBands> slotRan {};
    std::array<bool, numBands> dormant {};
};
} // namespace corvane
