#include "GainSchedule.h"

#include "LaneVectors.h"

#include <algorithm>
#include <cmath>

namespace corvane
{
namespace
{
using Kind = BandEngine::GainStep::Kind;

/** What a sweep needs besides the rows and memories. */
struct SweepSignals
{
    float* left;
    float* right; // null for a mono output
    int length;
};

#if CORVANE_LANE_VECTORS
using lanes::Register;

/** Lanes 0 to p of a register choose the row of the chunk a step has reached, the others the row
    before it: lane j of a register is one sample behind lane j - 1.
*/
alignas (32) constexpr std::int32_t reachedLanes[8][8] = {
    { 1, 0, 0, 0, 0, 0, 0, 0 }, { 1, 1, 0, 0, 0, 0, 0, 0 }, { 1, 1, 1, 0, 0, 0, 0, 0 }, { 1, 1, 1, 1, 0, 0, 0, 0 },
    { 1, 1, 1, 1, 1, 0, 0, 0 }, { 1, 1, 1, 1, 1, 1, 0, 0 }, { 1, 1, 1, 1, 1, 1, 1, 0 }, { 1, 1, 1, 1, 1, 1, 1, 1 },
};

/** The wavefront over Registers registers of Width lanes. Lane k of the whole works on sample
    t - k at step t; a lane's input is the output of the lane before it one step earlier, and lane
    0 reads the segment. The per-lane operations are BiquadState::process and the fade mix of a
    whole fade ((y - x) * 1 + x is (y - x) + x), or the broadband multiply. Without broadband
    lanes nothing multiplies: the lanes that pass the signal hand it on as it is, which the bells
    after them read as they would read it multiplied by 1 (a subnormal, flushed to zero by the
    multiply, reads as zero either way).
*/
template <int Width, int Registers, bool stereo, bool multiplies>
struct Sweep
{
    using R = Register<Width>;
    using Float = typename R::Float;
    using Mask = typename R::Mask;
    static constexpr int lanesInAll = Width * Registers;

    const GainSchedule::LaneRows& rows;
    GainSchedule::LaneMemories& memories;
    const SweepSignals signals;

    using Floats = std::array<Float, (size_t) Registers>;
    Floats left1, left2, right1, right2, leftOut{}, rightOut{};
    std::array<Mask, (size_t) Registers> broadband;

    CORVANE_ALWAYS_INLINE Sweep (const GainSchedule::LaneRows& r, GainSchedule::LaneMemories& m,
                                 SweepSignals s) noexcept
        : rows (r)
        , memories (m)
        , signals (s)
    {
        for (int g = 0; g < Registers; ++g)
        {
            left1[(size_t) g] = R::load (&m.left1[(size_t) (g * Width)]);
            left2[(size_t) g] = R::load (&m.left2[(size_t) (g * Width)]);
            right1[(size_t) g] = R::load (&m.right1[(size_t) (g * Width)]);
            right2[(size_t) g] = R::load (&m.right2[(size_t) (g * Width)]);
            broadband[(size_t) g] = R::loadFlags (&m.broadband[(size_t) (g * Width)]);
        }
    }

    CORVANE_ALWAYS_INLINE void store() noexcept
    {
        for (int g = 0; g < Registers; ++g)
        {
            R::store (&memories.left1[(size_t) (g * Width)], left1[(size_t) g]);
            R::store (&memories.left2[(size_t) (g * Width)], left2[(size_t) g]);
            R::store (&memories.right1[(size_t) (g * Width)], right1[(size_t) g]);
            R::store (&memories.right2[(size_t) (g * Width)], right2[(size_t) g]);
        }
    }

    /** Lane 0 takes the last lane of below, every other lane the lane before it. */
    CORVANE_ALWAYS_INLINE static Float shiftIn (Float current, Float below) noexcept
    {
        if constexpr (Width == 8)
            return __builtin_shufflevector (current, below, 15, 0, 1, 2, 3, 4, 5, 6);
        else
            return __builtin_shufflevector (current, below, 7, 0, 1, 2);
    }

    CORVANE_ALWAYS_INLINE static Float
    rowValue (const std::array<GainSchedule::LaneRows::Row, GainSchedule::rowCount>& table, Mask reached, int row,
              int lane) noexcept
    {
        return reached ? R::load (&table[(size_t) row][(size_t) lane])
                       : R::load (&table[(size_t) (row - 1)][(size_t) lane]);
    }

    CORVANE_ALWAYS_INLINE static void section (Float x, Float& s1, Float& s2, Float& out, Float b0, Float b1, Float b2,
                                               Float a1, Float a2, Float multiplier, Mask passes, Mask valid,
                                               bool masked) noexcept
    {
        const Float y = b0 * x + s1;
        const Float n1 = b1 * x - a1 * y + s2;
        const Float n2 = b2 * x - a2 * y;
        if constexpr (multiplies)
            out = passes ? x * multiplier : (y - x) + x;
        else
            out = passes ? x : (y - x) + x;

        if (masked)
        {
            s1 = valid ? n1 : s1;
            s2 = valid ? n2 : s2;
        }
        else
        {
            s1 = n1;
            s2 = n2;
        }
    }

    template <bool masked>
    CORVANE_ALWAYS_INLINE void step (int t) noexcept
    {
        const int length = signals.length;
        const bool reading = ! masked || t < length;
        const float inLeft = reading ? signals.left[t] : 0.0f;
        const float inRight = stereo && reading ? signals.right[t] : 0.0f;

        Floats xLeft, xRight;
        xLeft[0] = shiftIn (leftOut[0], R::broadcast (inLeft));
        if constexpr (stereo)
            xRight[0] = shiftIn (rightOut[0], R::broadcast (inRight));

        for (int g = 1; g < Registers; ++g)
        {
            xLeft[(size_t) g] = shiftIn (leftOut[(size_t) g], leftOut[(size_t) (g - 1)]);
            if constexpr (stereo)
                xRight[(size_t) g] = shiftIn (rightOut[(size_t) g], rightOut[(size_t) (g - 1)]);
        }

        for (int g = 0; g < Registers; ++g)
        {
            const int u = t - g * Width;
            const int row = (u >> 3) + GainSchedule::rowsBefore;
            const int lane = g * Width;
            const Mask reached = R::loadFlags (reachedLanes[u & 7]);

            Mask valid{};
            if constexpr (masked)
            {
                Mask sample{};
                for (int j = 0; j < Width; ++j)
                    sample[j] = u - j;
                valid = (sample >= Mask{}) & (sample < Mask{} + length);
            }

            const Float b0 = rowValue (rows.b0, reached, row, lane), b1 = rowValue (rows.b1, reached, row, lane);
            const Float b2 = rowValue (rows.b2, reached, row, lane), a1 = rowValue (rows.a1, reached, row, lane);
            const Float a2 = rowValue (rows.a2, reached, row, lane);
            const Float multiplier = multiplies ? rowValue (rows.multiplier, reached, row, lane) : Float{};

            section (xLeft[(size_t) g], left1[(size_t) g], left2[(size_t) g], leftOut[(size_t) g], b0, b1, b2, a1, a2,
                     multiplier, broadband[(size_t) g], valid, masked);
            if constexpr (stereo)
                section (xRight[(size_t) g], right1[(size_t) g], right2[(size_t) g], rightOut[(size_t) g], b0, b1, b2,
                         a1, a2, multiplier, broadband[(size_t) g], valid, masked);
        }

        const int finished = t - (lanesInAll - 1);

        if (! masked || (finished >= 0 && finished < length))
        {
            signals.left[finished] = leftOut[(size_t) (Registers - 1)][Width - 1];
            if constexpr (stereo)
                signals.right[finished] = rightOut[(size_t) (Registers - 1)][Width - 1];
        }
    }

    CORVANE_ALWAYS_INLINE void run() noexcept
    {
        const int length = signals.length;
        const int steps = length + lanesInAll - 1;
        const int full = lanesInAll - 1; // from here on every lane has a sample of the segment
        int t = 0;

        for (; t < std::min (full, steps); ++t)
            step<true> (t);

        for (; t < length; ++t)
            step<false> (t);

        for (; t < steps; ++t)
            step<true> (t);

        store();
    }
};

template <int Width, int Registers>
CORVANE_ALWAYS_INLINE inline void sweepWith (const GainSchedule::LaneRows& rows, GainSchedule::LaneMemories& memories,
                                             SweepSignals s, bool multiplies) noexcept
{
    if (s.right != nullptr && multiplies)
        Sweep<Width, Registers, true, true> (rows, memories, s).run();
    else if (s.right != nullptr)
        Sweep<Width, Registers, true, false> (rows, memories, s).run();
    else if (multiplies)
        Sweep<Width, Registers, false, true> (rows, memories, s).run();
    else
        Sweep<Width, Registers, false, false> (rows, memories, s).run();
}

void sweep4 (const GainSchedule::LaneRows& rows, GainSchedule::LaneMemories& memories, SweepSignals s, int registers,
             bool multiplies) noexcept
{
    switch (registers)
    {
        case 1:
            return sweepWith<4, 1> (rows, memories, s, multiplies);
        case 2:
            return sweepWith<4, 2> (rows, memories, s, multiplies);
        default:
            return sweepWith<4, 3> (rows, memories, s, multiplies);
    }
}

// The targets name no fused multiply-add, so none can appear.
__attribute__ ((target ("avx2"))) void sweep8 (const GainSchedule::LaneRows& rows, GainSchedule::LaneMemories& memories,
                                               SweepSignals s, int registers, bool multiplies) noexcept
{
    if (registers == 1)
        sweepWith<8, 1> (rows, memories, s, multiplies);
    else
        sweepWith<8, 2> (rows, memories, s, multiplies);
}
#endif

bool isFinite (const BiquadState& s) noexcept
{
    return std::isfinite (s.s1) && std::isfinite (s.s2);
}
} // namespace

GainSchedule::GainSchedule() noexcept
{
    // Rows no chunk has filled pass the signal; only lanes outside the segment read them.
    for (auto& row : rows.multiplier)
        row.fill (1.0f);
}

void GainSchedule::begin (const std::array<BandEngine, numBands>& bands,
                          const std::array<bool, numBands>& slotsInUse) noexcept
{
    inUse = slotsInUse;

    for (size_t slot = 0; slot < (size_t) numBands; ++slot)
    {
        bellLeft[slot] = bands[slot].peakLeft;
        bellRight[slot] = bands[slot].peakRight;
    }
}

bool GainSchedule::hasFiniteBellMemories() const noexcept
{
    for (size_t slot = 0; slot < (size_t) numBands; ++slot)
        if (inUse[slot] && (! isFinite (bellLeft[slot]) || ! isFinite (bellRight[slot])))
            return false;

    return true;
}

void GainSchedule::storeBellMemories (std::array<BandEngine, numBands>& bands) const noexcept
{
    for (size_t slot = 0; slot < (size_t) numBands; ++slot)
    {
        bands[slot].peakLeft = bellLeft[slot];
        bands[slot].peakRight = bellRight[slot];
    }
}

bool GainSchedule::apply (const ChunkSignals& segment, int registerWidth) noexcept
{
    if (applyAsWavefront (segment, registerWidth))
        return true;

    applySerially (segment);
    return false;
}

void GainSchedule::applySerially (const ChunkSignals& segment) noexcept
{
    for (int start = 0, chunk = 0; start < segment.length; start += BandEngine::maxChunkLength, ++chunk)
    {
        const ChunkSignals s = segment.part (start, BandEngine::maxChunkLength);

        for (size_t slot = 0; slot < (size_t) numBands; ++slot)
            if (inUse[slot])
                BandEngine::applyGainStep (steps[(size_t) chunk][slot], fades[(size_t) chunk][slot], bellLeft[slot],
                                           bellRight[slot], s);
    }
}

bool GainSchedule::applyAsWavefront (const ChunkSignals& segment, int registerWidth) noexcept
{
#if CORVANE_LANE_VECTORS
    if (registerWidth != 4 && registerWidth != 8)
        return false;

    const int chunks = (segment.length + BandEngine::maxChunkLength - 1) / BandEngine::maxChunkLength;

    const auto& first = steps[0];
    std::array<size_t, numBands> slotOfBand{};
    int bands = 0;
    bool anyBroadband = false;

    for (size_t slot = 0; slot < (size_t) numBands; ++slot)
    {
        if (inUse[slot] && first[slot].kind != Kind::none)
        {
            slotOfBand[(size_t) bands++] = slot;
            anyBroadband = anyBroadband || first[slot].kind == Kind::broadband;
        }
    }

    if (bands > 0 && bands < fewestBandsForWavefront)
        return false;

    const int registers = std::max (1, (bands + registerWidth - 1) / registerWidth);
    const int lanesInAll = registers * registerWidth;
    const int firstBandLane = lanesInAll - bands; // the lanes before it pass the signal on
    const auto slotOfLane = [&] (int lane) { return slotOfBand[(size_t) (lane - firstBandLane)]; };

    std::array<int, numBands> laneOfSlot{};

    for (int band = 0; band < bands; ++band)
        laneOfSlot[slotOfBand[(size_t) band]] = firstBandLane + band;

    const auto setRow = [this] (size_t row, size_t lane, const BiquadCoefficients& c, float multiplier)
    {
        rows.b0[row][lane] = c.b0;
        rows.b1[row][lane] = c.b1;
        rows.b2[row][lane] = c.b2;
        rows.a1[row][lane] = c.a1;
        rows.a2[row][lane] = c.a2;
        rows.multiplier[row][lane] = multiplier;
    };

    constexpr BiquadCoefficients none{ 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };

    // A lane that passes the signal reads the same rows in every segment: they are written once,
    // for every chunk, and again only after a band's lane has been there.
    if (bands > 0)
    {
        for (auto row = (size_t) rowsBefore; row < (size_t) (rowsBefore + maxChunks); ++row)
            for (auto lane = (size_t) passingLanesReady; lane < (size_t) firstBandLane; ++lane)
                setRow (row, lane, none, 1.0f);

        passingLanesReady = firstBandLane;
    }

    // Every band must keep one kind of stage, at full fade, through the segment; a bell's memory
    // may only be cleared before its first chunk. Where no bell runs, clearing is all that happens
    // to a memory, whenever in the segment. Each band's rows are written on the way: the bands are
    // left alone until every chunk has passed.
    bool anyCleared = false;

    for (int chunk = 0; chunk < chunks; ++chunk)
    {
        const auto& chunkSteps = steps[(size_t) chunk];
        const auto row = (size_t) (chunk + rowsBefore);

        for (size_t slot = 0; slot < (size_t) numBands; ++slot)
        {
            if (! inUse[slot])
                continue;

            const auto& step = chunkSteps[slot];
            const Kind kind = first[slot].kind;

            if (step.kind != kind || (kind != Kind::none && ! step.fadeIsWhole)
                || (kind == Kind::bell && chunk > 0 && step.clearsBellMemory))
                return false;

            anyCleared = anyCleared || step.clearsBellMemory;

            if (kind == Kind::bell)
            {
                setRow (row, (size_t) laneOfSlot[slot], step.coefficients, 1.0f);
            }
            else if (kind == Kind::broadband)
            {
                // The broadband stage's 1 + gain * fade at a fade of 1.
                const float fade = 1.0f;
                setRow (row, (size_t) laneOfSlot[slot], none,
                        1.0f + BandEngine::broadbandGainAboveUnity (step.gainDb) * fade);
            }
        }
    }

    if (anyCleared)
    {
        for (int chunk = 0; chunk < chunks; ++chunk)
        {
            for (size_t slot = 0; slot < (size_t) numBands; ++slot)
            {
                if (inUse[slot] && steps[(size_t) chunk][slot].clearsBellMemory)
                {
                    bellLeft[slot].reset();
                    bellRight[slot].reset();
                }
            }
        }
    }

    if (bands == 0)
        return true;

    for (int lane = 0; lane < lanesInAll; ++lane)
    {
        const auto l = (size_t) lane;
        const bool isBand = lane >= firstBandLane;
        const size_t slot = isBand ? slotOfLane (lane) : 0;
        const bool isBell = isBand && first[slot].kind == Kind::bell;

        memories.broadband[l] = isBell ? 0 : 1;
        memories.left1[l] = isBell ? bellLeft[slot].s1 : 0.0f;
        memories.left2[l] = isBell ? bellLeft[slot].s2 : 0.0f;
        memories.right1[l] = isBell ? bellRight[slot].s1 : 0.0f;
        memories.right2[l] = isBell ? bellRight[slot].s2 : 0.0f;
    }

    const SweepSignals s{ segment.outLeft, segment.outRight, segment.length };

    if (registerWidth == 8)
        sweep8 (rows, memories, s, registers, anyBroadband);
    else
        sweep4 (rows, memories, s, registers, anyBroadband);

    for (int lane = firstBandLane; lane < lanesInAll; ++lane)
    {
        const auto l = (size_t) lane;
        const size_t slot = slotOfLane (lane);

        if (memories.broadband[l] == 0)
        {
            bellLeft[slot] = { memories.left1[l], memories.left2[l] };

            // A mono output leaves the right memory as it was.
            if (segment.outRight != nullptr)
                bellRight[slot] = { memories.right1[l], memories.right2[l] };
        }
    }

    return true;
#else
    (void) segment;
    (void) registerWidth;
    return false;
#endif
}
} // namespace corvane
