/*
 * Blends one monitored band's signal into the block's output through a linear 20 ms crossfade.
 * Each block, process compares the request with the current one: a new target first fades the
 * amount to zero, and only at zero does start swap in the new request and clear both filter
 * memories. A request for the same target takes the new settings and fades in. Filter coefficients
 * are redesigned only when the frequency or width changes. prepare must run first to set the rate
 * and the ramp length.
 */
#include "MonitorStage.h"

#include <cmath>

namespace corvane
{
void MonitorStage::prepare (double sampleRate)
{
    rate = safeSampleRate (sampleRate);
    // Ramp length in samples: at 48000 Hz, floor (0.02 × 48000) = 960.
    amount.reset ((int) std::floor (0.02 * rate));
    reset();
}

void MonitorStage::reset() noexcept
{
    current = {};
    amount.setCurrentAndTargetValue (0.0f);
    left.reset();
    right.reset();
}

float MonitorStage::sourceSample (const Request& request, float out, float dry, float side) noexcept
{
    if (request.kind == Kind::solo)
        return out;

    switch (request.settings.source)
    {
        // Source 1 is the sidechain alone, 2 is main and sidechain summed, and any other value is
        // the main input.
        case 1:
            return side;
        case 2:
            return dry + side;
        default:
            return dry;
    }
}

bool MonitorStage::isFiltered (const Request& request) noexcept
{
    if (isFullBand (request.settings.width))
        return false;

    // A full-band width is never filtered; listen filters only when detect is 0.
    return request.kind == Kind::solo || request.settings.detect == 0;
}

BiquadDesign MonitorStage::filterDesign (const Request& request, double sampleRate)
{
    const double r = safeSampleRate (sampleRate);
    return makeBandPassDesign (r, designFrequency (r, request.settings.frequency), widthToQ (request.settings.width));
}

void MonitorStage::start (const Request& request) noexcept
{
    current = request;
    left.reset();
    right.reset();
    // Clearing these forces the next filtered block to redesign, unless its frequency and width
    // are both zero.
    designedFrequency = designedWidth = 0.0f;
}

void MonitorStage::process (const Request& request, const Signals& s) noexcept
{
    // A new band or kind is reached through the plain output: fade out, switch, fade in.
    if (! request.sameTarget (current))
    {
        // Already silent, the switch happens now; otherwise current stays until the fade reaches
        // zero.
        if (amount.getCurrentValue() == 0.0f)
            start (request);
        else
            amount.setTargetValue (0.0f);
    }

    if (current.kind != Kind::off && request.sameTarget (current))
    {
        current.settings = request.settings;
        amount.setTargetValue (1.0f);
    }

    // Off and settled: the output is left untouched.
    if (current.kind == Kind::off && ! amount.isSmoothing())
        return;

    const bool filtered = isFiltered (current);

    // Redesigned only when the band's filter moved, which a glide does a block at a time.
    if (filtered && (current.settings.frequency != designedFrequency || current.settings.width != designedWidth))
    {
        // A rejected design falls back to default coefficients, and the designed values are still
        // recorded, so the same design is not retried every block.
        if (! coefficients.install (filterDesign (current, rate)))
            coefficients = {};

        designedFrequency = current.settings.frequency;
        designedWidth = current.settings.width;
    }

    for (int j = 0; j < s.length; ++j)
    {
        const float a = amount.getNextValue();
        const float inLeft = sourceSample (current, s.outLeft[j], s.dryLeft[j], s.sideLeft[j]);
        const float heardLeft = filtered ? left.process (coefficients, inLeft) : inLeft;
        // With a = 1 the output becomes the heard signal; with a = 0.5 it sits halfway between.
        s.outLeft[j] += (heardLeft - s.outLeft[j]) * a;

        if (s.outRight != nullptr)
        {
            const float inRight = sourceSample (current, s.outRight[j], s.dryRight[j], s.sideRight[j]);
            const float heardRight = filtered ? right.process (coefficients, inRight) : inRight;
            s.outRight[j] += (heardRight - s.outRight[j]) * a;
        }
    }

    // Inputs are cleaned before they get here; a memory that went non-finite anyway starts again.
    if (! std::isfinite (left.s1 + left.s2 + right.s1 + right.s2))
    {
        left.reset();
        right.reset();
    }

    // Faded out while switching: the next block starts the new request.
    if (! amount.isSmoothing() && amount.getCurrentValue() == 0.0f && ! request.sameTarget (current))
        start (request);
}
} // namespace corvane
