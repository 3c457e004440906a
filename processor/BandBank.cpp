#include "BandBank.h"

#include <cfloat>

namespace corvane
{
namespace
{
/** 0 for anything that is not a finite, non-negative power (NaN fails both comparisons). Both
    comparisons are always made, so the compiler can turn the choice into a mask in a vector loop.
*/
inline float finitePowerOrZero (float x) noexcept { return ((x >= 0.0f) & (x <= FLT_MAX)) ? x : 0.0f; }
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
    for (int j = 0; j < s.length; ++j)
    {
        const float ml = s.dryLeft[j], mr = s.dryRight[j], sl = s.sideLeft[j], sr = s.sideRight[j];

        // What an unfiltered detector hears is the same for every band.
        const float rawMain = (ml * ml + mr * mr) * 0.5f;
        const float rawSide = (sl * sl + sr * sr) * 0.5f;

        // Each lane repeats BiquadState::process and the envelope step operation for operation.
        for (size_t l = 0; l < (size_t) lanesToRun; ++l)
        {
            const float yml = b0[l] * ml + mainLeft1[l];
            mainLeft1[l] = b1[l] * ml - a1[l] * yml + mainLeft2[l];
            mainLeft2[l] = b2[l] * ml - a2[l] * yml;

            const float ymr = b0[l] * mr + mainRight1[l];
            mainRight1[l] = b1[l] * mr - a1[l] * ymr + mainRight2[l];
            mainRight2[l] = b2[l] * mr - a2[l] * ymr;

            const float ysl = b0[l] * sl + sideLeft1[l];
            sideLeft1[l] = b1[l] * sl - a1[l] * ysl + sideLeft2[l];
            sideLeft2[l] = b2[l] * sl - a2[l] * ysl;

            const float ysr = b0[l] * sr + sideRight1[l];
            sideRight1[l] = b1[l] * sr - a1[l] * ysr + sideRight2[l];
            sideRight2[l] = b2[l] * sr - a2[l] * ysr;

            const float filteredMain = (yml * yml + ymr * ymr) * 0.5f;
            const float filteredSide = (ysl * ysl + ysr * ysr) * 0.5f;
            const float main = filtered[l] != 0 ? filteredMain : rawMain;
            const float side = filtered[l] != 0 ? filteredSide : rawSide;

            // Adding +0 leaves a power (never −0) unchanged, so "main" alone is main + 0.
            const float x = finitePowerOrZero ((listensToMain[l] != 0 ? main : 0.0f)
                                               + (listensToSide[l] != 0 ? side : 0.0f));
            const float e = envelope[l], rise = attack[l], fall = release[l];
            const float c = x > e ? rise : fall;
            envelope[l] = finitePowerOrZero ((1.0f - c) * x + c * e);
        }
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
