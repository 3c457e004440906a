#include "BandBank.h"

#include "GainComputer.h"

#include <cfloat>
#include <cstring>

namespace corvane
{
namespace
{
using dynamics::finitePowerOrZero;

/** BiquadState::process, operation for operation, on one lane (float) or four (Float4). */
template <typename Value>
inline Value processSection (Value x, Value& s1, Value& s2, Value b0, Value b1, Value b2, Value a1, Value a2) noexcept
{
    const Value y = b0 * x + s1;
    s1 = b1 * x - a1 * y + s2;
    s2 = b2 * x - a2 * y;
    return y;
}

#if defined(__GNUC__)
/** Four lanes in one register. GCC and Clang lower these to SSE or NEON, or to scalar code on
    targets without either; elementwise, every operation is the scalar one.
*/
using Float4 = float __attribute__ ((vector_size (16)));
using Mask4 = std::int32_t __attribute__ ((vector_size (16)));

inline Float4 load4 (const float* p) noexcept
{
    Float4 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline void store4 (float* p, Float4 v) noexcept { std::memcpy (p, &v, sizeof (v)); }

inline Mask4 loadFlags4 (const std::int32_t* p) noexcept
{
    Mask4 v;
    std::memcpy (&v, p, sizeof (v));
    return v != Mask4 {};
}

inline Float4 broadcast (float x) noexcept { return Float4 { x, x, x, x }; }

inline Float4 finitePowerOrZero (Float4 x) noexcept
{
    return ((x >= Float4 {}) & (x <= broadcast (FLT_MAX))) ? x : Float4 {};
}
#endif
} // namespace

BandBank::BandBank() noexcept
{
    for (int lane = 0; lane < numLanes; ++lane)
        idleLane (lane);
}

void BandBank::idleLane (int lane) noexcept
{
    // Zero coefficients, memories and times: the lane computes zeros and nothing else.
    const auto l = (size_t) lane;

    for (auto* values : { &b0, &b1, &b2, &a1, &a2, &mainLeft1, &mainLeft2, &mainRight1, &mainRight2, &sideLeft1,
                          &sideLeft2, &sideRight1, &sideRight2, &envelope, &attack, &release })
        (*values)[l] = 0.0f;

    filtered[l] = listensToMain[l] = listensToSide[l] = 0;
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
        b0[l] = c.b0;
        b1[l] = c.b1;
        b2[l] = c.b2;
        a1[l] = c.a1;
        a2[l] = c.a2;
        mainLeft1[l] = band.mainLeft.s1;
        mainLeft2[l] = band.mainLeft.s2;
        mainRight1[l] = band.mainRight.s1;
        mainRight2[l] = band.mainRight.s2;
        sideLeft1[l] = band.sideLeft.s1;
        sideLeft2[l] = band.sideLeft.s2;
        sideRight1[l] = band.sideRight.s1;
        sideRight2[l] = band.sideRight.s2;
    }
    else
    {
        for (auto* values : { &b0, &b1, &b2, &a1, &a2, &mainLeft1, &mainLeft2, &mainRight1, &mainRight2, &sideLeft1,
                              &sideLeft2, &sideRight1, &sideRight2 })
            (*values)[l] = 0.0f;
    }

    envelope[l] = band.envelope;
    attack[l] = band.attackCoefficient;
    release[l] = band.releaseCoefficient;
    filtered[l] = filter ? 1 : 0;
    listensToMain[l] = source == 0 || source == 2 ? 1 : 0;
    listensToSide[l] = source == 1 || source == 2 ? 1 : 0;
}

void BandBank::storeLane (int lane, BandEngine& band, bool filter) const noexcept
{
    const auto l = (size_t) lane;

    if (filter && filtered[l] != 0)
    {
        band.mainLeft = { mainLeft1[l], mainLeft2[l] };
        band.mainRight = { mainRight1[l], mainRight2[l] };
        band.sideLeft = { sideLeft1[l], sideLeft2[l] };
        band.sideRight = { sideRight1[l], sideRight2[l] };
    }

    band.envelope = envelope[l];
}

void BandBank::runLanes (const ChunkSignals& s, int lanesToRun) noexcept
{
#if defined(__GNUC__)
    // One register of four bands at a time, its memories held in registers for the whole chunk.
    for (size_t g = 0; g < (size_t) lanesToRun; g += (size_t) registerWidth)
    {
        const Float4 c0 = load4 (&b0[g]), c1 = load4 (&b1[g]), c2 = load4 (&b2[g]);
        const Float4 d1 = load4 (&a1[g]), d2 = load4 (&a2[g]);
        const Float4 rise = load4 (&attack[g]), fall = load4 (&release[g]);
        const Mask4 filter = loadFlags4 (&filtered[g]), onMain = loadFlags4 (&listensToMain[g]),
                    onSide = loadFlags4 (&listensToSide[g]);
        Float4 ml1 = load4 (&mainLeft1[g]), ml2 = load4 (&mainLeft2[g]);
        Float4 mr1 = load4 (&mainRight1[g]), mr2 = load4 (&mainRight2[g]);
        Float4 sl1 = load4 (&sideLeft1[g]), sl2 = load4 (&sideLeft2[g]);
        Float4 sr1 = load4 (&sideRight1[g]), sr2 = load4 (&sideRight2[g]);
        Float4 env = load4 (&envelope[g]);
        const Float4 one = broadcast (1.0f), half = broadcast (0.5f);

        for (int j = 0; j < s.length; ++j)
        {
            const float mlx = s.dryLeft[j], mrx = s.dryRight[j], slx = s.sideLeft[j], srx = s.sideRight[j];

            // What an unfiltered detector hears is the same for every band.
            const Float4 rawMain = broadcast ((mlx * mlx + mrx * mrx) * 0.5f);
            const Float4 rawSide = broadcast ((slx * slx + srx * srx) * 0.5f);
            const Float4 ml = broadcast (mlx), mr = broadcast (mrx), sl = broadcast (slx), sr = broadcast (srx);

            const Float4 yml = processSection (ml, ml1, ml2, c0, c1, c2, d1, d2);
            const Float4 ymr = processSection (mr, mr1, mr2, c0, c1, c2, d1, d2);
            const Float4 ysl = processSection (sl, sl1, sl2, c0, c1, c2, d1, d2);
            const Float4 ysr = processSection (sr, sr1, sr2, c0, c1, c2, d1, d2);

            const Float4 main = filter ? (yml * yml + ymr * ymr) * half : rawMain;
            const Float4 side = filter ? (ysl * ysl + ysr * ysr) * half : rawSide;

            // Adding +0 leaves a power (never −0) unchanged, so "main" alone is main + 0.
            const Float4 x = finitePowerOrZero ((onMain ? main : Float4 {}) + (onSide ? side : Float4 {}));
            const Float4 c = x > env ? rise : fall;
            env = finitePowerOrZero ((one - c) * x + c * env);
        }

        store4 (&mainLeft1[g], ml1);
        store4 (&mainLeft2[g], ml2);
        store4 (&mainRight1[g], mr1);
        store4 (&mainRight2[g], mr2);
        store4 (&sideLeft1[g], sl1);
        store4 (&sideLeft2[g], sl2);
        store4 (&sideRight1[g], sr1);
        store4 (&sideRight2[g], sr2);
        store4 (&envelope[g], env);
    }
#else
    for (int j = 0; j < s.length; ++j)
    {
        const float ml = s.dryLeft[j], mr = s.dryRight[j], sl = s.sideLeft[j], sr = s.sideRight[j];

        // What an unfiltered detector hears is the same for every band.
        const float rawMain = (ml * ml + mr * mr) * 0.5f;
        const float rawSide = (sl * sl + sr * sr) * 0.5f;

        // Each lane repeats BiquadState::process and the envelope step operation for operation.
        for (size_t l = 0; l < (size_t) lanesToRun; ++l)
        {
            const float yml = processSection (ml, mainLeft1[l], mainLeft2[l], b0[l], b1[l], b2[l], a1[l], a2[l]);
            const float ymr = processSection (mr, mainRight1[l], mainRight2[l], b0[l], b1[l], b2[l], a1[l], a2[l]);
            const float ysl = processSection (sl, sideLeft1[l], sideLeft2[l], b0[l], b1[l], b2[l], a1[l], a2[l]);
            const float ysr = processSection (sr, sideRight1[l], sideRight2[l], b0[l], b1[l], b2[l], a1[l], a2[l]);

            const float main = filtered[l] != 0 ? (yml * yml + ymr * ymr) * 0.5f : rawMain;
            const float side = filtered[l] != 0 ? (ysl * ysl + ysr * ysr) * 0.5f : rawSide;

            // Adding +0 leaves a power (never −0) unchanged, so "main" alone is main + 0.
            const float x = finitePowerOrZero ((listensToMain[l] != 0 ? main : 0.0f)
                                               + (listensToSide[l] != 0 ? side : 0.0f));
            const float e = envelope[l], rise = attack[l], fall = release[l];
            const float c = x > e ? rise : fall;
            envelope[l] = finitePowerOrZero ((1.0f - c) * x + c * e);
        }
    }
#endif
}

void BandBank::beginBlock (const std::array<BandEngine, numBands>& bands,
                           const std::array<BandSettings, numBands>& settings) noexcept
{
    for (size_t slot = 0; slot < (size_t) numBands; ++slot)
    {
        dormant[slot] = bands[slot].isDormant (settings[slot].active);
        results[slot] = {};
    }
}

void BandBank::processChunk (std::array<BandEngine, numBands>& bands, const std::array<BandSettings, numBands>& settings,
                             const ChunkSignals& signals, double sampleRate) noexcept
{
    // Running bands take the lowest lanes in slot order, so that only the registers in use work.
    int lanesInUse = 0;

    for (size_t slot = 0; slot < (size_t) numBands; ++slot)
    {
        auto& band = bands[slot];
        const auto& s = settings[slot];
        auto& result = results[slot];

        if (dormant[slot])
            continue;

        result.ran = band.shouldRun (s.active);

        if (result.ran)
        {
            plans[slot] = band.beginActiveChunk (s.detect, sampleRate);
            laneOfSlot[slot] = lanesInUse;
            loadLane (lanesInUse++, band, s.source, plans[slot].filteredDetector);
        }
        else
        {
            band.processInactiveChunk (signals.length);
            result.reading = { BandLimits::inactiveLevelDb, 0.0f };
        }
    }

    if (lanesInUse == 0)
        return;

    const int lanesToRun = (lanesInUse + registerWidth - 1) / registerWidth * registerWidth;

    for (int lane = lanesInUse; lane < lanesToRun; ++lane)
        idleLane (lane);

    runLanes (signals, lanesToRun);

    // The bells act in series on the output, slot 0 first.
    for (size_t slot = 0; slot < (size_t) numBands; ++slot)
    {
        auto& result = results[slot];

        if (! result.ran)
            continue;

        storeLane (laneOfSlot[slot], bands[slot], plans[slot].filteredDetector);
        result.reading = bands[slot].finishActiveChunk (signals, plans[slot]);
    }
}
} // namespace corvane
