#include "PackedRealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

using namespace corvane;

namespace
{
enum class Signal
{
    silence,
    noise,
    sineOnBin,
    sineBetweenBins,
    impulse
};

const char* getName (Signal signal)
{
    switch (signal)
    {
        case Signal::silence:
            return "Silence";
        case Signal::noise:
            return "Noise";
        case Signal::sineOnBin:
            return "SineOnBin";
        case Signal::sineBetweenBins:
            return "SineBetweenBins";
        case Signal::impulse:
            return "Impulse";
    }

    return "?";
}

std::vector<float> makeSignal (Signal signal, int size, int seed)
{
    std::vector<float> v ((size_t) size, 0.0f);
    juce::Random random (seed);
    const double step = 2.0 * juce::MathConstants<double>::pi / size;

    for (int i = 0; i < size; ++i)
    {
        auto& x = v[(size_t) i];

        switch (signal)
        {
            case Signal::silence:
                break;
            case Signal::noise:
                x = random.nextFloat() * 2.0f - 1.0f;
                break;
            case Signal::sineOnBin:
                x = (float) std::sin (step * (size / 8) * i + 0.3);
                break;
            case Signal::sineBetweenBins:
                x = 0.5f * (float) std::cos (step * (size / 5 + 0.37) * i);
                break;
            case Signal::impulse:
                x = i == 3 ? 1.0f : 0.0f;
                break;
        }
    }

    return v;
}

/** Bins 0 to size / 2 of the framework's frequency-only transform. */
std::vector<float> frameworkMagnitudes (const std::vector<float>& signal, int order)
{
    const juce::dsp::FFT fft (order);
    std::vector<float> work (signal.size() * 2, 0.0f);
    std::copy (signal.begin(), signal.end(), work.begin());
    fft.performFrequencyOnlyForwardTransform (work.data(), true);
    work.resize (signal.size() / 2 + 1);
    return work;
}

struct PackedCase
{
    int order;
    Signal first, second;
};

void PrintTo (const PackedCase& c, std::ostream* os)
{
    *os << "order " << c.order << ", " << getName (c.first) << " + " << getName (c.second);
}

class PackedRealFftMatchesFramework : public ::testing::TestWithParam<PackedCase>
{
};

// Both transforms work in single precision; their rounding errors grow with log2 of the size and
// the signal's total energy, to a few 1e-6 of the largest magnitude. 1e-4 of the pair's peak is far
// above that, yet a wrong twiddle, a misplaced output or leakage of one signal into the other gives
// errors of the order of the peak itself. The pair's peak, not each signal's, bounds the error:
// the two spectra are separated by sums and differences of the packed transform.
TEST_P (PackedRealFftMatchesFramework, BothSignalsGiveTheFrameworksMagnitudes)
{
    const auto& c = GetParam();
    PackedRealFft fft (c.order);
    const int size = 1 << c.order;
    ASSERT_EQ (fft.getSize(), size);

    const auto first = makeSignal (c.first, size, 1);
    const auto second = makeSignal (c.second, size, 2);
    const auto expectedFirst = frameworkMagnitudes (first, c.order);
    const auto expectedSecond = frameworkMagnitudes (second, c.order);

    const float peak = std::max (*std::max_element (expectedFirst.begin(), expectedFirst.end()),
                                 *std::max_element (expectedSecond.begin(), expectedSecond.end()));
    ASSERT_GT (peak, 0.0f);
    const float tolerance = 1.0e-4f * peak;

    // Twice, so that a second perform() sees no leftovers of the first.
    for (int run = 0; run < 2; ++run)
    {
        std::copy (first.begin(), first.end(), fft.getFirstSignal());
        std::copy (second.begin(), second.end(), fft.getSecondSignal());
        fft.perform();

        for (int bin = 0; bin <= size / 2; ++bin)
        {
            const auto m = fft.getMagnitudes (bin);
            ASSERT_NEAR (m.first, expectedFirst[(size_t) bin], tolerance)
                << "first signal, bin " << bin << ", run " << run;
            ASSERT_NEAR (m.second, expectedSecond[(size_t) bin], tolerance)
                << "second signal, bin " << bin << ", run " << run;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (
    Cases, PackedRealFftMatchesFramework,
    ::testing::Values (PackedCase { 12, Signal::noise, Signal::noise },
                       PackedCase { 12, Signal::sineOnBin, Signal::sineBetweenBins },
                       PackedCase { 12, Signal::sineBetweenBins, Signal::noise },
                       // One silent signal: the other must not leak into it, in either slot.
                       PackedCase { 12, Signal::noise, Signal::silence },
                       PackedCase { 12, Signal::silence, Signal::noise },
                       PackedCase { 12, Signal::sineOnBin, Signal::silence },
                       PackedCase { 12, Signal::silence, Signal::sineOnBin },
                       PackedCase { 12, Signal::impulse, Signal::silence },
                       // Odd orders end in a radix-2 pass; order 4 is the smallest size.
                       PackedCase { 11, Signal::noise, Signal::sineBetweenBins },
                       PackedCase { 11, Signal::silence, Signal::sineOnBin },
                       PackedCase { 5, Signal::noise, Signal::impulse },
                       PackedCase { 4, Signal::sineOnBin, Signal::noise }),
    [] (const ::testing::TestParamInfo<PackedCase>& caseInfo)
    {
        return "Order" + std::to_string (caseInfo.param.order) + "_" + getName (caseInfo.param.first) + "_"
               + getName (caseInfo.param.second);
    });

} // namespace

// The passes in registers of eight floats must give exactly the bits of the four-float ones, at
// every order (odd orders end in a radix-2 pass; small ones have strides too short for eight).
TEST (PackedRealFftWidths, EightFloatRegistersGiveTheBitsOfFour)
{
    if (! PackedRealFft::canUseWideRegisters())
        GTEST_SKIP() << "this CPU has no AVX2";

    for (int order = PackedRealFft::minimumOrder; order <= 14; ++order)
    {
        PackedRealFft narrow (order), wide (order);
        ASSERT_TRUE (narrow.useWideRegisters (false));
        ASSERT_TRUE (wide.useWideRegisters (true));
        const int size = 1 << order;
        const auto first = makeSignal (Signal::noise, size, 3);
        const auto second = makeSignal (Signal::sineBetweenBins, size, 4);

        for (auto* fft : { &narrow, &wide })
        {
            std::copy (first.begin(), first.end(), fft->getFirstSignal());
            std::copy (second.begin(), second.end(), fft->getSecondSignal());
            fft->perform();
        }

        for (int bin = 0; bin <= size / 2; ++bin)
        {
            const auto a = narrow.getMagnitudes (bin), b = wide.getMagnitudes (bin);
            ASSERT_EQ (std::memcmp (&a.first, &b.first, sizeof (float)), 0) << "order " << order << ", bin " << bin;
            ASSERT_EQ (std::memcmp (&a.second, &b.second, sizeof (float)), 0) << "order " << order << ", bin " << bin;
        }
    }
}
