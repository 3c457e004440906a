/*
 * Checks the SafeNumbers readers against tables of inputs and expected results. They cover reading
 * a leading number from text, refusing out-of-range values and overlong exponents, and matching
 * juce::String::getDoubleValue bit for bit on the texts JUCE writes. They also cover passing
 * non-text vars through, reading switches as booleans, and accepting a JUCE base64 text only when
 * its stated size fits its characters.
 */
#include "SafeNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// Compares bit patterns, so 0.0 and -0.0 count as different where == would call them equal.
bool sameBits (double a, double b)
{
    return std::memcmp (&a, &b, sizeof (double)) == 0;
}

struct NumberCase
{
    const char* text;
    // An empty expectation means the text must be refused.
    std::optional<double> expected;
};

TEST (SafeNumbers, ReadsTheNumberAtTheStartOfTheText)
{
    const NumberCase cases[] = {
        { "1.5", 1.5 },
        { "  +2.5e3xyz", 2500.0 },
        { "-0.25", -0.25 },
        { ".5", 0.5 },
        { "0x10", 0.0 }, // the number ends at the x
        { "1e-320", 1e-320 },
        { "", std::nullopt },
        { "abc", std::nullopt },
        { "+", std::nullopt },
        { "1e999", std::nullopt },
        { "1E699999928474426", std::nullopt },
        { "-1e-4294967299", std::nullopt },
        { "99999999999999999999999999999999999999", 1e38 },
    };

    for (const auto& c : cases)
    {
        const auto result = SafeNumbers::toDouble (juce::String (c.text));
        // ASSERT ends the loop at the first mismatch, so an empty result is never dereferenced
        // below.
        ASSERT_EQ (result.has_value(), c.expected.has_value()) << c.text;

        if (c.expected.has_value())
        {
            EXPECT_DOUBLE_EQ (*result, *c.expected) << c.text;
        }
    }

    EXPECT_TRUE (std::isinf (*SafeNumbers::toDouble (juce::String ("inf"))));
    EXPECT_TRUE (std::isnan (*SafeNumbers::toDouble (juce::String ("nan"))));
}

// What our own files hold must read exactly as JUCE reads it, so stored states do not change.
TEST (SafeNumbers, AgreesBitForBitWithJuceOnTheNumbersOurFilesHold)
{
    juce::Random random (3);

    for (int i = 0; i < 20000; ++i)
    {
        // The exponent runs from -8 to 8 and the factor lies in [-0.5, 0.5), so the values span
        // tiny fractions up to about 5e7 of either sign.
        const double v = (random.nextDouble() - 0.5) * std::pow (10.0, random.nextInt ({ -8, 9 }));

        // Four ways JUCE writes a number: the default form, 6 decimal places, as a float, and 17
        // decimal places.
        for (const auto& text :
             { juce::String (v), juce::String (v, 6), juce::String ((float) v), juce::String (v, 17) })
            ASSERT_TRUE (sameBits (*SafeNumbers::toDouble (text), text.getDoubleValue())) << text;
    }
}

TEST (SafeNumbers, FindsExponentsTooLongForJuce)
{
    // By these cases a five-digit exponent passes and a six-digit one is flagged, leading zeros do
    // not count, and the exponent is found even without a number before it.
    const std::pair<const char*, bool> cases[] = {
        { "1.5", false },
        { "1e5", false },
        { "2.5E-38", false },
        { "1e99999", false },
        { "1e-000000099999", false },
        { "0e999999", true },
        { "1E699999928474426", true },
        { "x e+1234567", true },
        { "", false },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (SafeNumbers::hasOverlongExponent (text), expected) << text;
}

TEST (SafeNumbers, PropertiesThatAreNotTextPassThrough)
{
    EXPECT_EQ (SafeNumbers::toDouble (juce::var (2.75)), 2.75);
    EXPECT_EQ (SafeNumbers::toDouble (juce::var (7)), 7.0);
    EXPECT_EQ (SafeNumbers::toDouble (juce::var (true)), 1.0);
    EXPECT_FALSE (SafeNumbers::toDouble (juce::var()).has_value());
}

TEST (SafeNumbers, ReadsSwitchesAsJuceDoesWithoutItsIntegerReader)
{
    // As the cases show, text that is neither a word nor zero reads true, and a fraction counts by
    // its whole part: 0.5 is false and 2.5 is true.
    const std::pair<const char*, bool> cases[] = {
        { "true", true },
        { " YES ", true },
        { "1", true },
        { "-3", true },
        { "0", false },
        { "00", false },
        { "false", false },
        { "", false },
        { "abc", false },
        { "0.5", false },
        { "2.5", true },
        { "4294967296", true }, // an int reader wraps this to 0
        { "000000000000000000000000000000000000001", true },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (SafeNumbers::toBool (juce::var (text), false), expected) << text;

    // The second argument is used only when the var is void.
    EXPECT_TRUE (SafeNumbers::toBool (juce::var(), true));
    EXPECT_FALSE (SafeNumbers::toBool (juce::var(), false));
    EXPECT_TRUE (SafeNumbers::toBool (juce::var (1), false));
    EXPECT_FALSE (SafeNumbers::toBool (juce::var (0.0), true));
}
} // namespace

TEST (SafeNumbers, AcceptsJuceBase64OnlyWhenItsSizeFitsItsCharacters)
{
    for (const auto size : { 0, 1, 2, 3, 4, 5, 47, 4272 })
    {
        juce::MemoryBlock block;
        block.setSize ((size_t) size);

        for (size_t i = 0; i < block.getSize(); ++i)
            block[i] = (char) 0xa5;
        // JUCE writes "<size>.<characters>", which is why the text is split at the first dot
        // below.
        const auto text = block.toBase64Encoding();
        EXPECT_TRUE (SafeNumbers::juceBase64SizeFits (text)) << text;

        // One byte more than its characters hold.
        const auto characters = text.fromFirstOccurrenceOf (".", false, false);
        // The characters can carry at most length * 6 / 8 bytes; with 4 characters that is 3, so a
        // claimed 4 must be refused.
        EXPECT_FALSE (
            SafeNumbers::juceBase64SizeFits (juce::String (characters.length() * 6 / 8 + 1) + "." + characters))
            << text;
    }

    // Signs, spaces, exponents and sizes beyond 32 bits are refused; 18446744073709551617 would
    // wrap to 1 in 64 bits, which would otherwise fit "AAAA".
    for (const auto* text : { "", ".", "abc", "-1.AAAA", "+1.AAAA", " 1.AAAA", "1e3.AAAA", "99999999999.AAAA",
                              "2147483647.AAAA", "18446744073709551617.AAAA" })
        EXPECT_FALSE (SafeNumbers::juceBase64SizeFits (text)) << text;
}
