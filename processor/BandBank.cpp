#include "BandBank.h"

#include "GainComputer.h"
#include "LaneVectors.h"
#include "SampleSanitiser.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace corvane
{
namespace
{
using dynamics::finitePowerOrZero;

/** BiquadState::process, operation for operation, on one lane (float) or a register of lanes. */
template <typename Value>
CORVANE_ALWAYS_INLINE inline Value processSection (Value x, Value& s1, Value& s2, Value b0, Value b1, Value b2,
                                                   Value a1, Value a2) noexcept
{
    const Value y = b0 * x + s1;
    s1 = b1 * x - a1 * y + s2;
    s2 = b2 * x - a2 * y;
    return y;
}

/** How the lanes of a chunk listen: each as its flags say, or every lane filtered and on one source
    (0 main, 1 sidechain, 2 both), which needs neither the flags nor the unfiltered powers.
*/
constexpr int byFlags = -1;

int chunksIn (int segmentLength) noexcept
{
    return (segmentLength + BandEngine::maxChunkLength - 1) / BandEngine::maxChunkLength;
}

int chunkLengthIn (int segmentLength, int chunk) noexcept
{
    return std::min (BandEngine::maxChunkLength, segmentLength - chunk * BandEngine::maxChunkLength);
}

#if CORVANE_LANE_VECTORS
using lanes::Register;

/** The inputs of one sample, shared by every lane. */
struct SampleInputs
{
    float mainLeft, mainRight, sideLeft, sideRight;
    float rawMain, rawSide; // what an unfiltered detector hears: the same for every band

    CORVANE_ALWAYS_INLINE static SampleInputs at (const ChunkSignals& s, int j) noexcept
    {
        const float ml = s.dryLeft[j], mr = s.dryRight[j], sl = s.sideLeft[j], sr = s.sideRight[j];
        return { ml, mr, sl, sr, (ml * ml + mr * mr) * 0.5f, (sl * sl + sr * sr) * 0.5f };
    }
};

/** The power a lane's envelope follows, from the filtered powers of main and sidechain. Adding +0
    leaves a power (never -0) unchanged, so "main" alone is main + 0, as with the flags.
*/
template <int listening, typename Float, typename Mask>
CORVANE_ALWAYS_INLINE inline Float heardPower (Float main, Float side, Mask onMain, Mask onSide) noexcept
{
    if constexpr (listening == 0)
        return main;
    else if constexpr (listening == 1)
        return side;
    else if constexpr (listening == 2)
        return main + side;
    else
        return (onMain ? main : Float{}) + (onSide ? side : Float{});
}

/** The envelope step of a register of lanes, as the scalar one: (1 - c) * x + c * envelope with c
    the attack coefficient where x is above the envelope and the release coefficient elsewhere.
    Both candidates are worked out before the choice, so that the envelope's own recursion waits
    on a multiply and an add, not also on the comparison, the choice and a subtraction.
*/
template <typename R>
CORVANE_ALWAYS_INLINE inline typename R::Float envelopeStep (typename R::Float x, typename R::Float envelope,
                                                             typename R::Float rise, typename R::Float fall) noexcept
{
    const auto one = R::broadcast (1.0f);
    const auto attacked = (one - rise) * x + rise * envelope;
    const auto released = (one - fall) * x + fall * envelope;
    return R::finitePowerOrZero (x > envelope ? attacked : released);
}

/** Width bands from lane g on, one register per quantity, held in registers for a chunk. */
template <int Width>
struct LaneGroup
{
    using R = Register<Width>;
    using Float = typename R::Float;
    using Mask = typename R::Mask;

    CORVANE_ALWAYS_INLINE LaneGroup (const BandBank::LaneData& d, size_t g) noexcept
        : c0 (R::load (&d.b0[g]))
        , c1 (R::load (&d.b1[g]))
        , c2 (R::load (&d.b2[g]))
        , d1 (R::load (&d.a1[g]))
        , d2 (R::load (&d.a2[g]))
        , rise (R::load (&d.attack[g]))
        , fall (R::load (&d.release[g]))
        , filter (R::loadFlags (&d.filtered[g]))
        , onMain (R::loadFlags (&d.listensToMain[g]))
        , onSide (R::loadFlags (&d.listensToSide[g]))
        , ml1 (R::load (&d.mainLeft1[g]))
        , ml2 (R::load (&d.mainLeft2[g]))
        , mr1 (R::load (&d.mainRight1[g]))
        , mr2 (R::load (&d.mainRight2[g]))
        , sl1 (R::load (&d.sideLeft1[g]))
        , sl2 (R::load (&d.sideLeft2[g]))
        , sr1 (R::load (&d.sideRight1[g]))
        , sr2 (R::load (&d.sideRight2[g]))
        , env (R::load (&d.envelope[g]))
    {
    }

    template <int listening>
    CORVANE_ALWAYS_INLINE void step (const SampleInputs& in) noexcept
    {
        const Float half = R::broadcast (0.5f);
        const Float yml = processSection (R::broadcast (in.mainLeft), ml1, ml2, c0, c1, c2, d1, d2);
        const Float ymr = processSection (R::broadcast (in.mainRight), mr1, mr2, c0, c1, c2, d1, d2);
        const Float ysl = processSection (R::broadcast (in.sideLeft), sl1, sl2, c0, c1, c2, d1, d2);
        const Float ysr = processSection (R::broadcast (in.sideRight), sr1, sr2, c0, c1, c2, d1, d2);

        Float main = (yml * yml + ymr * ymr) * half;
        Float side = (ysl * ysl + ysr * ysr) * half;

        if constexpr (listening == byFlags)
        {
            main = filter ? main : R::broadcast (in.rawMain);
            side = filter ? side : R::broadcast (in.rawSide);
        }

        const Float x = R::finitePowerOrZero (heardPower<listening> (main, side, onMain, onSide));
        env = envelopeStep<R> (x, env, rise, fall);
    }

    CORVANE_ALWAYS_INLINE void recordEnvelope (BandBank::Lanes& row, size_t g) const noexcept
    {
        R::store (&row[g], env);
    }

    CORVANE_ALWAYS_INLINE void store (BandBank::LaneData& d, size_t g) const noexcept
    {
        R::store (&d.mainLeft1[g], ml1);
        R::store (&d.mainLeft2[g], ml2);
        R::store (&d.mainRight1[g], mr1);
        R::store (&d.mainRight2[g], mr2);
        R::store (&d.sideLeft1[g], sl1);
        R::store (&d.sideLeft2[g], sl2);
        R::store (&d.sideRight1[g], sr1);
        R::store (&d.sideRight2[g], sr2);
        R::store (&d.envelope[g], env);
    }

    CORVANE_ALWAYS_INLINE void takeCoefficients (const BandBank::DetectorRow& r, size_t g) noexcept
    {
        c0 = R::load (&r.b0[g]);
        c1 = R::load (&r.b1[g]);
        c2 = R::load (&r.b2[g]);
        d1 = R::load (&r.a1[g]);
        d2 = R::load (&r.a2[g]);
        rise = R::load (&r.attack[g]);
        fall = R::load (&r.release[g]);
    }

    Float c0, c1, c2, d1, d2, rise, fall;
    const Mask filter, onMain, onSide;
    Float ml1, ml2, mr1, mr2, sl1, sl2, sr1, sr2, env;
};

/** Lanes 8 and 9 of one quantity, repeated for the four filters of LastTwoLanes. */
CORVANE_ALWAYS_INLINE inline Register<8>::Float spread (const BandBank::Lanes& v) noexcept
{
    return Register<8>::Float{ v[8], v[9], v[8], v[9], v[8], v[9], v[8], v[9] };
}

CORVANE_ALWAYS_INLINE inline Register<8>::Mask spreadFlags (const BandBank::Flags& v) noexcept
{
    return Register<8>::Mask{ v[8], v[9], v[8], v[9], v[8], v[9], v[8], v[9] } != Register<8>::Mask{};
}

/** Lanes 8 and 9 (the ninth and tenth running bands) in one register of eight, laid out by filter:
    main left, main right, side left, side right, two bands each. A second register of eight bands
    would be three quarters idle; this one does the same operations per band, lane for lane.
*/
struct LastTwoLanes
{
    using R = Register<8>;
    using Float = R::Float;
    using Mask = R::Mask;
    static constexpr size_t a = 8, b = 9;

    CORVANE_ALWAYS_INLINE explicit LastTwoLanes (const BandBank::LaneData& d) noexcept
        : c0 (spread (d.b0))
        , c1 (spread (d.b1))
        , c2 (spread (d.b2))
        , d1 (spread (d.a1))
        , d2 (spread (d.a2))
        , rise (spread (d.attack))
        , fall (spread (d.release))
        , filter (spreadFlags (d.filtered))
        , onMain (spreadFlags (d.listensToMain))
        , onSide (spreadFlags (d.listensToSide))
        , s1{ d.mainLeft1[a], d.mainLeft1[b], d.mainRight1[a], d.mainRight1[b],
              d.sideLeft1[a], d.sideLeft1[b], d.sideRight1[a], d.sideRight1[b] }
        , s2{ d.mainLeft2[a], d.mainLeft2[b], d.mainRight2[a], d.mainRight2[b],
              d.sideLeft2[a], d.sideLeft2[b], d.sideRight2[a], d.sideRight2[b] }
        , env (spread (d.envelope))
    {
    }

    template <int listening>
    CORVANE_ALWAYS_INLINE void step (const SampleInputs& in) noexcept
    {
        const Float input{ in.mainLeft, in.mainLeft, in.mainRight, in.mainRight,
                           in.sideLeft, in.sideLeft, in.sideRight, in.sideRight };
        const Float y = processSection (input, s1, s2, c0, c1, c2, d1, d2);
        const Float squares = y * y;

        // Left squares plus right squares: main of both bands in lanes 0-1, side in lanes 2-3 (the
        // upper half repeats them), as the per-band (l * l + r * r) * 0.5.
        const Float left = __builtin_shufflevector (squares, squares, 0, 1, 4, 5, 0, 1, 4, 5);
        const Float right = __builtin_shufflevector (squares, squares, 2, 3, 6, 7, 2, 3, 6, 7);
        Float heard = (left + right) * R::broadcast (0.5f);

        if constexpr (listening == byFlags)
        {
            const Float raw{ in.rawMain, in.rawMain, in.rawSide, in.rawSide,
                             in.rawMain, in.rawMain, in.rawSide, in.rawSide };
            heard = filter ? heard : raw;
        }

        const Float side = __builtin_shufflevector (heard, heard, 2, 3, 0, 1, 6, 7, 4, 5);
        const Float x = R::finitePowerOrZero (heardPower<listening> (heard, side, onMain, onSide));
        env = envelopeStep<R> (x, env, rise, fall);
    }

    CORVANE_ALWAYS_INLINE void recordEnvelope (BandBank::Lanes& row) const noexcept
    {
        row[a] = env[0];
        row[b] = env[1];
    }

    CORVANE_ALWAYS_INLINE void store (BandBank::LaneData& d) const noexcept
    {
        BandBank::Lanes* const firstMemories[] = { &d.mainLeft1, &d.mainRight1, &d.sideLeft1, &d.sideRight1 };
        BandBank::Lanes* const secondMemories[] = { &d.mainLeft2, &d.mainRight2, &d.sideLeft2, &d.sideRight2 };

        for (int k = 0; k < 4; ++k)
        {
            (*firstMemories[k])[a] = s1[2 * k];
            (*firstMemories[k])[b] = s1[2 * k + 1];
            (*secondMemories[k])[a] = s2[2 * k];
            (*secondMemories[k])[b] = s2[2 * k + 1];
        }

        d.envelope[a] = env[0];
        d.envelope[b] = env[1];
    }

    CORVANE_ALWAYS_INLINE void takeCoefficients (const BandBank::DetectorRow& r) noexcept
    {
        c0 = spread (r.b0);
        c1 = spread (r.b1);
        c2 = spread (r.b2);
        d1 = spread (r.a1);
        d2 = spread (r.a2);
        rise = spread (r.attack);
        fall = spread (r.release);
    }

    Float c0, c1, c2, d1, d2, rise, fall;
    const Mask filter, onMain, onSide;
    Float s1, s2, env;
};

/** Runs step (sample index) over the signals chunk by chunk, calling before (chunk) and after
    (chunk) around each chunk.
*/
template <typename Before, typename Step, typename After>
CORVANE_ALWAYS_INLINE inline void forEachChunk (int length, Before&& before, Step&& step, After&& after) noexcept
{
    for (int start = 0, chunk = 0; start < length; start += BandEngine::maxChunkLength, ++chunk)
    {
        const int end = std::min (start + BandEngine::maxChunkLength, length);
        before (chunk);

        for (int j = start; j < end; ++j)
            step (j);

        after (chunk);
    }
}

/** The detectors of lanesToRun lanes, Width at a time, each register group's memories held in
    registers for the whole of the signals, with what the boundaries ask for between chunks.
*/
template <int Width, int listening>
CORVANE_ALWAYS_INLINE inline void runLaneGroupsAs (const ChunkSignals& s, int lanesToRun, BandBank::LaneData& d,
                                                   const BandBank::ChunkBoundaries& boundaries) noexcept
{
    const auto* rows = boundaries.rowsOfChunk;
    auto* envelopes = boundaries.envelopesAfterChunk;

    if constexpr (Width == 8)
    {
        // Ten bands fill lanes 0 to 9: the first eight in a group, the last two in a register of
        // their own, both in one loop so that their envelope recursions overlap.
        static_assert (numBands <= 10 && BandBank::numLanes == 16);

        if (lanesToRun == 16)
        {
            LaneGroup<8> first (d, 0);
            LastTwoLanes rest (d);

            forEachChunk (
                s.length,
                [&] (int chunk)
                {
                    if (rows != nullptr)
                    {
                        first.takeCoefficients (rows[chunk], 0);
                        rest.takeCoefficients (rows[chunk]);
                    }
                },
                [&] (int j)
                {
                    const auto in = SampleInputs::at (s, j);
                    first.template step<listening> (in);
                    rest.template step<listening> (in);
                },
                [&] (int chunk)
                {
                    if (envelopes != nullptr)
                    {
                        first.recordEnvelope (envelopes[chunk], 0);
                        rest.recordEnvelope (envelopes[chunk]);
                    }
                });

            first.store (d, 0);
            rest.store (d);
            return;
        }
    }

    for (size_t g = 0; g < (size_t) lanesToRun; g += (size_t) Width)
    {
        LaneGroup<Width> group (d, g);

        forEachChunk (
            s.length,
            [&] (int chunk)
            {
                if (rows != nullptr)
                    group.takeCoefficients (rows[chunk], g);
            },
            [&] (int j) { group.template step<listening> (SampleInputs::at (s, j)); },
            [&] (int chunk)
            {
                if (envelopes != nullptr)
                    group.recordEnvelope (envelopes[chunk], g);
            });

        group.store (d, g);
    }
}

template <int Width>
CORVANE_ALWAYS_INLINE inline void runLaneGroups (const ChunkSignals& s, int lanes, BandBank::LaneData& d, int listening,
                                                 const BandBank::ChunkBoundaries& record) noexcept
{
    switch (listening)
    {
        case 0:
            return runLaneGroupsAs<Width, 0> (s, lanes, d, record);
        case 1:
            return runLaneGroupsAs<Width, 1> (s, lanes, d, record);
        case 2:
            return runLaneGroupsAs<Width, 2> (s, lanes, d, record);
        default:
            return runLaneGroupsAs<Width, byFlags> (s, lanes, d, record);
    }
}

void runLanes4 (const ChunkSignals& s, int lanes, BandBank::LaneData& d, int listening,
                const BandBank::ChunkBoundaries& record) noexcept
{
    runLaneGroups<4> (s, lanes, d, listening, record);
}

// The same loop in wider registers. The targets name no fused multiply-add, so none can appear.
__attribute__ ((target ("avx2"))) void runLanes8 (const ChunkSignals& s, int lanes, BandBank::LaneData& d,
                                                  int listening, const BandBank::ChunkBoundaries& record) noexcept
{
    runLaneGroups<8> (s, lanes, d, listening, record);
}

bool cpuSupports (int width) noexcept
{
    return width == 1 || width == 4 || (width == 8 && lanes::cpuHasAvx2());
}
#else
bool cpuSupports (int width) noexcept { return width == 1; }
#endif

int widestSupportedWidth() noexcept
{
    // GCC 12 turns the 16-lane comparisons into scalar code, so AVX-512 would be slower than AVX2.
    for (const int width : { 8, 4, 1 })
        if (cpuSupports (width))
            return width;

    return 1;
}

// Asked once, when the library is loaded, never on the audio thread.
const int defaultRegisterWidth = widestSupportedWidth();
} // namespace

bool BandBank::isRegisterWidthSupported (int width) noexcept { return cpuSupports (width); }

bool BandBank::useRegisterWidth (int width) noexcept
{
    if (! cpuSupports (width))
        return false;

    registerWidth = width;
    return true;
}

BandBank::BandBank() noexcept
    : registerWidth (defaultRegisterWidth)
{
    for (int lane = 0; lane < numLanes; ++lane)
        idleLane (lane);
}

void BandBank::idleLane (int lane) noexcept
{
    // Zero coefficients, memories and times: the lane computes zeros and nothing else.
    const auto l = (size_t) lane;

    for (auto* values : { &lanes.b0, &lanes.b1, &lanes.b2, &lanes.a1, &lanes.a2, &lanes.mainLeft1, &lanes.mainLeft2, &lanes.mainRight1, &lanes.mainRight2, &lanes.sideLeft1,
                          &lanes.sideLeft2, &lanes.sideRight1, &lanes.sideRight2, &lanes.envelope, &lanes.attack, &lanes.release })
        (*values)[l] = 0.0f;

    lanes.filtered[l] = lanes.listensToMain[l] = lanes.listensToSide[l] = 0;
}

void BandBank::loadLane (int lane, const BandEngine& band, int source, bool filter) noexcept
{
    const auto l = (size_t) lane;

    // An unknown source listens to nothing and, like the per-band path, leaves the filters alone.
    const bool known = source >= 0 && source <= 2;
    filter = filter && known;

    if (filter)
    {
        const auto& c = band.detectorCoefficients;
        lanes.b0[l] = c.b0;
        lanes.b1[l] = c.b1;
        lanes.b2[l] = c.b2;
        lanes.a1[l] = c.a1;
        lanes.a2[l] = c.a2;
        lanes.mainLeft1[l] = band.mainLeft.s1;
        lanes.mainLeft2[l] = band.mainLeft.s2;
        lanes.mainRight1[l] = band.mainRight.s1;
        lanes.mainRight2[l] = band.mainRight.s2;
        lanes.sideLeft1[l] = band.sideLeft.s1;
        lanes.sideLeft2[l] = band.sideLeft.s2;
        lanes.sideRight1[l] = band.sideRight.s1;
        lanes.sideRight2[l] = band.sideRight.s2;
    }
    else
    {
        for (auto* values : { &lanes.b0, &lanes.b1, &lanes.b2, &lanes.a1, &lanes.a2, &lanes.mainLeft1, &lanes.mainLeft2, &lanes.mainRight1, &lanes.mainRight2, &lanes.sideLeft1,
                              &lanes.sideLeft2, &lanes.sideRight1, &lanes.sideRight2 })
            (*values)[l] = 0.0f;
    }

    lanes.envelope[l] = band.envelope;
    lanes.attack[l] = band.attackCoefficient;
    lanes.release[l] = band.releaseCoefficient;
    lanes.filtered[l] = filter ? 1 : 0;
    lanes.listensToMain[l] = source == 0 || source == 2 ? 1 : 0;
    lanes.listensToSide[l] = source == 1 || source == 2 ? 1 : 0;
}

void BandBank::storeLane (int lane, BandEngine& band, bool filter) const noexcept
{
    const auto l = (size_t) lane;

    if (filter && lanes.filtered[l] != 0)
    {
        band.mainLeft = { lanes.mainLeft1[l], lanes.mainLeft2[l] };
        band.mainRight = { lanes.mainRight1[l], lanes.mainRight2[l] };
        band.sideLeft = { lanes.sideLeft1[l], lanes.sideLeft2[l] };
        band.sideRight = { lanes.sideRight1[l], lanes.sideRight2[l] };
    }

    band.envelope = lanes.envelope[l];
}

void BandBank::runLanes (const ChunkSignals& s, int lanesToRun, int listening,
                         const ChunkBoundaries& boundaries) noexcept
{
#if CORVANE_LANE_VECTORS
    switch (registerWidth)
    {
        case 8:
            runLanes8 (s, lanesToRun, lanes, listening, boundaries);
            return;
        case 4:
            runLanes4 (s, lanesToRun, lanes, listening, boundaries);
            return;
        default:
            break;
    }
#else
    juce::ignoreUnused (listening);
#endif

    auto* const envelopes = boundaries.envelopesAfterChunk;

    for (int j = 0; j < s.length; ++j)
    {
        if (j % BandEngine::maxChunkLength == 0)
        {
            const int chunk = j / BandEngine::maxChunkLength;

            if (envelopes != nullptr && chunk > 0)
                envelopes[chunk - 1] = lanes.envelope;

            if (const auto* row = boundaries.rowsOfChunk; row != nullptr)
            {
                row += chunk;
                lanes.b0 = row->b0;
                lanes.b1 = row->b1;
                lanes.b2 = row->b2;
                lanes.a1 = row->a1;
                lanes.a2 = row->a2;
                lanes.attack = row->attack;
                lanes.release = row->release;
            }
        }

        const float ml = s.dryLeft[j], mr = s.dryRight[j], sl = s.sideLeft[j], sr = s.sideRight[j];

        // What an unfiltered detector hears is the same for every band.
        const float rawMain = (ml * ml + mr * mr) * 0.5f;
        const float rawSide = (sl * sl + sr * sr) * 0.5f;

        // Each lane repeats BiquadState::process and the envelope step operation for operation.
        for (size_t l = 0; l < (size_t) lanesToRun; ++l)
        {
            const float yml = processSection (ml, lanes.mainLeft1[l], lanes.mainLeft2[l], lanes.b0[l], lanes.b1[l], lanes.b2[l], lanes.a1[l], lanes.a2[l]);
            const float ymr = processSection (mr, lanes.mainRight1[l], lanes.mainRight2[l], lanes.b0[l], lanes.b1[l], lanes.b2[l], lanes.a1[l], lanes.a2[l]);
            const float ysl = processSection (sl, lanes.sideLeft1[l], lanes.sideLeft2[l], lanes.b0[l], lanes.b1[l], lanes.b2[l], lanes.a1[l], lanes.a2[l]);
            const float ysr = processSection (sr, lanes.sideRight1[l], lanes.sideRight2[l], lanes.b0[l], lanes.b1[l], lanes.b2[l], lanes.a1[l], lanes.a2[l]);

            const float main = lanes.filtered[l] != 0 ? (yml * yml + ymr * ymr) * 0.5f : rawMain;
            const float side = lanes.filtered[l] != 0 ? (ysl * ysl + ysr * ysr) * 0.5f : rawSide;

            // Adding +0 leaves a power (never −0) unchanged, so "main" alone is main + 0.
            const float x = finitePowerOrZero ((lanes.listensToMain[l] != 0 ? main : 0.0f)
                                               + (lanes.listensToSide[l] != 0 ? side : 0.0f));
            const float e = lanes.envelope[l], rise = lanes.attack[l], fall = lanes.release[l];
            const float c = x > e ? rise : fall;
            lanes.envelope[l] = finitePowerOrZero ((1.0f - c) * x + c * e);
        }
    }

    if (envelopes != nullptr && s.length > 0)
        envelopes[(s.length - 1) / BandEngine::maxChunkLength] = lanes.envelope;
}

void BandBank::beginBlock (const std::array<BandEngine, numBands>& bands,
                           const std::array<BandSettings, numBands>& settings) noexcept
{
    for (size_t slot = 0; slot < (size_t) numBands; ++slot)
    {
        dormant[slot] = bands[slot].isDormant (settings[slot].active);
        slotRan[slot] = false;
    }
}

void BandBank::takeLane (size_t slot, const BandEngine& band, int source, int& lanesInUse, int& listening) noexcept
{
    laneOfSlot[slot] = lanesInUse;
    loadLane (lanesInUse, band, source, plans[slot].filteredDetector);
    lanesWithData = std::max (lanesWithData, lanesInUse + 1);

    // One source for every lane, all filtered, lets the lanes run without their flags.
    const bool filtered = plans[slot].filteredDetector && source >= 0 && source <= 2;
    const int heard = filtered ? source : byFlags;
    listening = lanesInUse == 0 || listening == heard ? heard : byFlags;
    ++lanesInUse;
}

void BandBank::runLanesInUse (const ChunkSignals& signals, int lanesInUse, int listening,
                              const ChunkBoundaries& boundaries) noexcept
{
    const int lanesToRun = (lanesInUse + registerWidth - 1) / registerWidth * registerWidth;

    // Lanes above the running bands must idle on zeros. Those no band has used since they were last
    // idled still do (running on zeros keeps them zero), so only the ones left over are cleared.
    for (int lane = lanesInUse; lane < lanesWithData; ++lane)
        idleLane (lane);

    lanesWithData = lanesInUse;
    runLanes (signals, lanesToRun, listening, boundaries);
}

BandBank::DetectorPath BandBank::pathAcrossSegment (const std::array<BandEngine, numBands>& bands,
                                                    const std::array<BandSettings, numBands>& settings,
                                                    double sampleRate) const noexcept
{
    // Every slot that is not dormant must run on without switching anything, or stay off with its
    // chunks only moving its smoothers; held, every one runs with its detector as it is.
    bool held = true, anyRuns = false;

    for (size_t slot = 0; slot < (size_t) numBands; ++slot)
    {
        if (dormant[slot])
            continue;

        const auto& band = bands[slot];
        const auto& s = settings[slot];

        if (band.shouldRun (s.active))
        {
            if (! band.canPlanAhead (s.active))
                return DetectorPath::chunkByChunk;

            held = held && band.holdsDetectorSteady (s.active, s.detect, sampleRate);
            anyRuns = true;
        }
        else if (band.staysOffThrough (s.active))
        {
            held = false;
        }
        else
        {
            return DetectorPath::chunkByChunk;
        }
    }

    return held && anyRuns ? DetectorPath::held : DetectorPath::planned;
}

bool BandBank::runAcrossSegment (DetectorPath path, std::array<BandEngine, numBands>& bands,
                                 const std::array<BandSettings, numBands>& settings, const ChunkSignals& segment,
                                 double sampleRate, SegmentScratch& scratch) noexcept
{
    const bool held = path == DetectorPath::held;
    int lanesInUse = 0;
    int listening = byFlags;

    // The lanes take the detectors as they stand.
    for (size_t slot = 0; slot < (size_t) numBands; ++slot)
    {
        auto& band = bands[slot];
        slotRan[slot] = ! dormant[slot] && band.shouldRun (settings[slot].active);

        if (slotRan[slot])
        {
            // Planned, a band-pass detector without a valid design gets one at its first chunk, or
            // the segment runs chunk by chunk.
            if (held)
                plans[slot] = band.heldPlan (sampleRate);
            else
                plans[slot].filteredDetector = band.usesBandPassDetection();

            takeLane (slot, band, settings[slot].source, lanesInUse, listening);
        }
    }

    // Planned, the control work of every chunk is done first, band by band, leaving each chunk's
    // detector coefficients and time constants in its row.
    if (! held && ! planSegment (bands, settings, segment.length, lanesInUse, sampleRate, scratch))
        return false;

    auto& envelopes = scratch.envelopesAfterChunk;
    runLanesInUse (segment, lanesInUse, listening, { envelopes.data(), held ? nullptr : scratch.detectorRows.data() });

    for (size_t slot = 0; slot < (size_t) numBands; ++slot)
        if (slotRan[slot])
            storeLane (laneOfSlot[slot], bands[slot], plans[slot].filteredDetector);

    // The bands decide independently of each other, so each goes through the segment on its own.
    const int chunks = chunksIn (segment.length);

    for (size_t slot = 0; slot < (size_t) numBands; ++slot)
    {
        if (dormant[slot])
            continue;

        auto& band = bands[slot];
        const auto lane = (size_t) laneOfSlot[slot];

        for (int chunk = 0; chunk < chunks; ++chunk)
        {
            const auto c = (size_t) chunk;
            auto& step = scratch.schedule.decisionsOfChunk (chunk).steps[slot];

            if (! slotRan[slot])
                step = {};
            else if (held)
                band.decideHeldGainStep (plans[slot], chunkLengthIn (segment.length, chunk), envelopes[c][lane], step);
            else
                band.decidePlannedGainStep (scratch.plannedChunks[c][slot], scratch.plannedLevels[c][slot],
                                            envelopes[c][lane], step);

            step.clearsBellMemory = band.takeBellMemoryCleared();
        }
    }

    return true;
}

bool BandBank::planSegment (std::array<BandEngine, numBands>& bands, const std::array<BandSettings, numBands>& settings,
                            int segmentLength, int lanesInUse, double sampleRate, SegmentScratch& scratch) noexcept
{
    auto& rows = scratch.detectorRows;
    const int chunks = chunksIn (segmentLength);
    const auto chunkLength = [segmentLength] (int chunk) { return chunkLengthIn (segmentLength, chunk); };

    for (size_t slot = 0; slot < (size_t) numBands; ++slot)
    {
        auto& band = bands[slot];

        if (! slotRan[slot])
        {
            if (! dormant[slot])
                for (int chunk = 0; chunk < chunks; ++chunk)
                    band.processInactiveChunk (chunkLength (chunk));

            continue;
        }

        const auto lane = (size_t) laneOfSlot[slot];
        const bool filtered = lanes.filtered[lane] != 0;

        for (int chunk = 0; chunk < chunks; ++chunk)
        {
            const auto c = (size_t) chunk;

            if (! band.planChunk (settings[slot].detect, sampleRate, chunkLength (chunk),
                                  scratch.plannedChunks[c][slot], scratch.plannedLevels[c][slot]))
            {
                for (size_t other = 0; other < (size_t) numBands; ++other)
                    if (! dormant[other])
                        bands[other] = scratch.bandsBefore[other];

                return false;
            }

            // An unfiltered lane keeps its zero coefficients, as loadLane gave them.
            const auto& d = band.detectorCoefficients;
            auto& row = rows[c];
            row.b0[lane] = filtered ? d.b0 : 0.0f;
            row.b1[lane] = filtered ? d.b1 : 0.0f;
            row.b2[lane] = filtered ? d.b2 : 0.0f;
            row.a1[lane] = filtered ? d.a1 : 0.0f;
            row.a2[lane] = filtered ? d.a2 : 0.0f;
            row.attack[lane] = band.attackCoefficient;
            row.release[lane] = band.releaseCoefficient;
        }
    }

    // Lanes above the bands idle on zeros in every row. Only the lanes of bands are written above,
    // so the zeros stay until more bands have run.
    if (lanesInUse < scratch.idleRowLanesFrom)
    {
        for (auto& row : rows)
            for (auto* values : { &row.b0, &row.b1, &row.b2, &row.a1, &row.a2, &row.attack, &row.release })
                std::fill (values->begin() + lanesInUse, values->begin() + scratch.idleRowLanesFrom, 0.0f);
    }

    scratch.idleRowLanesFrom = lanesInUse;
    return true;
}

void BandBank::processChunk (std::array<BandEngine, numBands>& bands,
                             const std::array<BandSettings, numBands>& settings, const ChunkSignals& signals,
                             double sampleRate, const GainSchedule::ChunkDecisions* decisions) noexcept
{
    // Running bands take the lowest lanes in slot order, so that only the registers in use work.
    int lanesInUse = 0;
    int listening = byFlags;

    for (size_t slot = 0; slot < (size_t) numBands; ++slot)
    {
        auto& band = bands[slot];
        const auto& s = settings[slot];
        if (dormant[slot])
            continue;

        slotRan[slot] = band.shouldRun (s.active);

        if (slotRan[slot])
        {
            band.beginActiveChunk (s.detect, sampleRate, plans[slot]);
            takeLane (slot, band, s.source, lanesInUse, listening);
        }
        else
        {
            band.processInactiveChunk (signals.length);

            if (decisions != nullptr)
            {
                auto& step = decisions->steps[slot];
                step = {};
                step.clearsBellMemory = band.takeBellMemoryCleared();
            }
        }
    }

    if (lanesInUse == 0)
        return;

    runLanesInUse (signals, lanesInUse, listening, {});

    // The bells act in series on the output, slot 0 first.
    for (size_t slot = 0; slot < (size_t) numBands; ++slot)
    {
        if (! slotRan[slot])
            continue;

        auto& band = bands[slot];
        storeLane (laneOfSlot[slot], band, plans[slot].filteredDetector);

        if (decisions == nullptr)
        {
            band.finishActiveChunk (signals, plans[slot]);
        }
        else
        {
            auto& step = decisions->steps[slot];
            band.decideGainStep (plans[slot], signals.length, step, decisions->fades[slot]);
            step.clearsBellMemory = band.takeBellMemoryCleared();
        }
    }
}

BandBank::SegmentPaths BandBank::processSegment (std::array<BandEngine, numBands>& bands,
                                                 const std::array<BandSettings, numBands>& settings,
                                                 const ChunkSignals& segment, double sampleRate,
                                                 SegmentScratch& scratch) noexcept
{
    jassert (segment.length <= GainSchedule::maxLength);
    const auto chunkAt = [&segment] (int start) { return segment.part (start, BandEngine::maxChunkLength); };

    const auto n = (size_t) segment.length;
    std::array<bool, numBands> inUse;

    for (auto& band : bands)
        band.takeBellMemoryCleared();

    // Dormant slots stay as they are through the block: nothing needs keeping or redoing for them.
    for (size_t slot = 0; slot < (size_t) numBands; ++slot)
    {
        inUse[slot] = ! dormant[slot];

        if (inUse[slot])
            scratch.bandsBefore[slot] = bands[slot];
    }

    std::copy (segment.outLeft, segment.outLeft + n, scratch.leftBefore.begin());

    if (segment.outRight != nullptr)
        std::copy (segment.outRight, segment.outRight + n, scratch.rightBefore.begin());

    auto& schedule = scratch.schedule;
    schedule.begin (bands, inUse);

    auto detectors = pathAcrossSegment (bands, settings, sampleRate);

    if (detectors == DetectorPath::chunkByChunk
        || ! runAcrossSegment (detectors, bands, settings, segment, sampleRate, scratch))
    {
        detectors = DetectorPath::chunkByChunk;

        for (int start = 0, chunk = 0; start < segment.length; start += BandEngine::maxChunkLength, ++chunk)
        {
            const auto decisions = schedule.decisionsOfChunk (chunk);
            processChunk (bands, settings, chunkAt (start), sampleRate, &decisions);
        }
    }

    const bool swept = schedule.apply (segment, registerWidth);

    // Detectors run across the segment were not checked between chunks; a non-finite filter memory
    // stays non-finite, so checking after the segment finds it.
    const auto detectorsFinite = [&]
    {
        for (size_t slot = 0; slot < (size_t) numBands; ++slot)
            if (detectors != DetectorPath::chunkByChunk && slotRan[slot] && ! bands[slot].hasFiniteFilterMemory())
                return false;

        return true;
    };

    if (schedule.hasFiniteBellMemories() && ! containsNonFinite (segment.outLeft, segment.length)
        && (segment.outRight == nullptr || ! containsNonFinite (segment.outRight, segment.length)) && detectorsFinite())
    {
        schedule.storeBellMemories (bands);
        return { swept ? SegmentPath::wavefront : SegmentPath::serial, detectors };
    }

    // A bell or detector memory went non-finite, which only hostile input can make happen: run
    // chunk by chunk from the start of the segment again, so that the band starts again from
    // silence at its next chunk, as the schedule could not foresee.
    for (size_t slot = 0; slot < (size_t) numBands; ++slot)
        if (inUse[slot])
            bands[slot] = scratch.bandsBefore[slot];

    std::copy (scratch.leftBefore.begin(), scratch.leftBefore.begin() + (std::ptrdiff_t) n, segment.outLeft);

    if (segment.outRight != nullptr)
        std::copy (scratch.rightBefore.begin(), scratch.rightBefore.begin() + (std::ptrdiff_t) n, segment.outRight);

    for (int start = 0; start < segment.length; start += BandEngine::maxChunkLength)
        processChunk (bands, settings, chunkAt (start), sampleRate);

    return { SegmentPath::redone, detectors };
}
} // namespace corvane
