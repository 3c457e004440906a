#include "MixStage.h"
#include "SampleSanitiser.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace corvane;

namespace
{
/** Samples from quiet to beyond what any sum can hold, with NaN and infinities among them. */
std::vector<float> hostileSamples (juce::Random& random, int length)
{
    const float specials[] = { std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               3.0e38f,
                               -0.0f,
                               1.0e-40f };
    std::vector<float> samples ((size_t) length);

    for (auto& s : samples)
        s = random.nextInt (8) == 0 ? specials[random.nextInt ((int) std::size (specials))]
                                    : (random.nextFloat() * 2.0f - 1.0f) * (random.nextBool() ? 1.0f : 1.0e3f);

    return samples;
}

/** A ramp's values: mostly between 0 and the top, some exactly 0 (power off) or exactly 1. */
std::vector<float> rampValues (juce::Random& random, int length, float top)
{
    std::vector<float> values ((size_t) length);

    for (auto& v : values)
    {
        const int pick = random.nextInt (5);
        v = pick == 0 ? 0.0f : pick == 1 ? 1.0f : random.nextFloat() * top;
    }

    return values;
}

/** The signals a mix reads, one float in from the start of each vector, as a host's buffer may be
    off any alignment: dry and raw input and the wet signal to be mixed in place.
*/
struct MixSignals
{
    explicit MixSignals (juce::Random& random, int length)
        : dryLeft (hostileSamples (random, length + 1))
        , dryRight (hostileSamples (random, length + 1))
        , rawLeft (hostileSamples (random, length + 1))
        , rawRight (hostileSamples (random, length + 1))
        , wetLeft (hostileSamples (random, length + 1))
        , wetRight (hostileSamples (random, length + 1))
    {
    }

    MixInputs inputs (const float* mix, const float* gain, const float* power, bool steady = false) const
    {
        return {
            dryLeft.data() + 1, dryRight.data() + 1, rawLeft.data() + 1, rawRight.data() + 1, mix, gain, power, steady
        };
    }

    std::vector<float> dryLeft, dryRight, rawLeft, rawRight, wetLeft, wetRight;
};

struct MixRun
{
    std::vector<float> left, right, inputMono, outputMono;
};

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

/** Mixes a copy of the signals' wet samples in place. */
MixRun runMix (const MixInputs& in, const MixSignals& signals, bool stereo, int length, bool widest)
{
    MixRun run{ signals.wetLeft, signals.wetRight, std::vector<float> ((size_t) length + 1),
                std::vector<float> ((size_t) length + 1) };

    if (stereo)
        mixStereo (in, run.left.data() + 1, run.right.data() + 1, run.inputMono.data() + 1, run.outputMono.data() + 1,
                   length, widest);
    else
        mixMono (in, run.left.data() + 1, run.inputMono.data() + 1, run.outputMono.data() + 1, length, widest);

    return run;
}

void expectSameBits (const MixRun& a, const MixRun& b, const std::string& context)
{
    EXPECT_TRUE (sameBits (a.left, b.left)) << context;
    EXPECT_TRUE (sameBits (a.right, b.right)) << context;
    EXPECT_TRUE (sameBits (a.inputMono, b.inputMono)) << context;
    EXPECT_TRUE (sameBits (a.outputMono, b.outputMono)) << context;
}
} // namespace

// The mix in eight-float registers must give exactly the bits of the four-float one, for every
// length (vector bodies and their scalar tails) and for input that overflows or is not finite.
TEST (MixStageWidths, EightFloatRegistersGiveTheBitsOfFour)
{
    if (! mixCanUseWideRegisters())
        GTEST_SKIP() << "this CPU has no AVX2";

    juce::Random random (23);

    for (const bool stereo : { true, false })
    {
        for (int length = 1; length <= 70; ++length)
        {
            const MixSignals signals (random, length);
            const auto mix = rampValues (random, length + 1, 1.0f), gain = rampValues (random, length + 1, 4.0f);
            const auto power = rampValues (random, length + 1, 1.0f);
            const auto in = signals.inputs (mix.data() + 1, gain.data() + 1, power.data() + 1);

            const auto context = std::string (stereo ? "stereo" : "mono") + ", length " + std::to_string (length);
            expectSameBits (runMix (in, signals, stereo, length, false), runMix (in, signals, stereo, length, true),
                            context);
        }
    }
}

// Mix, gain and power at rest are read once: the same bits as ramps repeating the values, in both
// widths, with the unread rest of each ramp NaN.
TEST (MixStageWidths, SteadyValuesGiveTheBitsOfRepeatingRamps)
{
    juce::Random random (31);

    for (const bool stereo : { true, false })
    {
        for (int length = 1; length <= 70; ++length)
        {
            const MixSignals signals (random, length);
            const float values[] = { rampValues (random, 1, 1.0f)[0], rampValues (random, 1, 4.0f)[0],
                                     rampValues (random, 1, 1.0f)[0] };

            std::vector<float> repeated[3], once[3];

            for (size_t k = 0; k < 3; ++k)
            {
                repeated[k].assign ((size_t) length + 1, values[k]);
                once[k].assign ((size_t) length + 1, std::numeric_limits<float>::quiet_NaN());
                once[k][1] = values[k];
            }

            const auto ramps = signals.inputs (repeated[0].data() + 1, repeated[1].data() + 1, repeated[2].data() + 1);
            const auto steady = signals.inputs (once[0].data() + 1, once[1].data() + 1, once[2].data() + 1, true);

            const auto context = std::string (stereo ? "stereo" : "mono") + ", length " + std::to_string (length)
                                 + ", power " + std::to_string (values[2]);
            const auto expected = runMix (ramps, signals, stereo, length, false);

            for (const bool widest : { false, true })
                expectSameBits (runMix (steady, signals, stereo, length, widest), expected, context);
        }
    }
}

// The input copy in eight-float registers: the same bits copied, and the same answer, for every
// length and for a non-finite sample at every position (in the vector body or the scalar tail).
TEST (InputCopyWidths, EightFloatRegistersCopyAndFindWhatFourDo)
{
    if (! mixCanUseWideRegisters())
        GTEST_SKIP() << "this CPU has no AVX2";

    juce::Random random (29);
    const float nonFinite[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity() };

    for (int length = 1; length <= 70; ++length)
    {
        for (int position = -1; position < length; ++position)
        {
            // Finite samples of every size, subnormals and signed zeros included; one non-finite
            // sample at the position, none for -1. Off by one float from any alignment.
            std::vector<float> source ((size_t) length + 1);

            for (auto& s : source)
                s = random.nextBool() ? (random.nextFloat() - 0.5f) * 3.0e38f
                                      : (random.nextBool() ? -0.0f : 1.0e-40f * random.nextFloat());

            if (position >= 0)
                source[(size_t) position + 1] = nonFinite[random.nextInt ((int) std::size (nonFinite))];

            std::vector<float> copies[2];
            bool found[2];

            for (const bool widest : { false, true })
            {
                auto& copy = copies[widest ? 1 : 0];
                copy.assign ((size_t) length + 1, 7.0f);
                found[widest ? 1 : 0] = copyAndFindNonFiniteWidest (copy.data() + 1, source.data() + 1, length, widest);
            }

            const auto context = "length " + std::to_string (length) + ", non-finite at " + std::to_string (position);
            EXPECT_EQ (found[0], position >= 0) << context;
            EXPECT_EQ (found[1], position >= 0) << context;

            for (const auto& copy : copies)
            {
                EXPECT_EQ (copy[0], 7.0f) << context;
                EXPECT_EQ (std::memcmp (copy.data() + 1, source.data() + 1, (size_t) length * sizeof (float)), 0)
                    << context;
            }
        }
    }
}
