#include "SafeNumbers.h"

#include <charconv>
#include <string>

namespace SafeNumbers
{
namespace
{
/** The text after leading white space, as UTF-8 bytes. */
std::string trimmedStart (const juce::String& text)
{
    return text.trimStart().toStdString();
}
} // namespace

std::optional<double> toDouble (const juce::String& text)
{
    const auto utf8 = trimmedStart (text);
    const char* begin = utf8.data();
    const char* const end = begin + utf8.size();

    // from_chars takes a '-' but not a '+'.
    if (begin != end && *begin == '+')
        ++begin;

    double result = 0.0;
    const auto [next, error] = std::from_chars (begin, end, result, std::chars_format::general);

    if (error != std::errc() || next == begin)
        return std::nullopt;

    return result;
}

std::optional<double> toDouble (const juce::var& value)
{
    if (value.isVoid())
        return std::nullopt;

    if (value.isString())
        return toDouble (value.toString());

    return (double) value;
}

bool hasOverlongExponent (const juce::String& text)
{
    for (auto t = text.getCharPointer(); ! t.isEmpty(); ++t)
    {
        if (*t != 'e' && *t != 'E')
            continue;

        auto digits = t + 1;

        if (*digits == '+' || *digits == '-')
            ++digits;

        while (*digits == '0')
            ++digits;

        int count = 0;

        for (; juce::CharacterFunctions::isDigit (*digits); ++digits)
            if (++count > 5)
                return true;
    }

    return false;
}

bool toBool (const juce::var& value, bool fallback)
{
    if (value.isVoid())
        return fallback;

    if (! value.isString())
        return (bool) value;

    const auto text = value.toString().trim();

    if (text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes"))
        return true;

    // A non-zero integer at the start: an optional sign, then any digit other than '0' before the
    // first character that is not a digit.
    auto t = text.getCharPointer();

    if (*t == '+' || *t == '-')
        ++t;

    for (; juce::CharacterFunctions::isDigit (*t); ++t)
        if (*t != '0')
            return true;

    return false;
}

bool juceBase64SizeFits (const juce::String& text)
{
    const auto dot = text.indexOfChar ('.');

    // Ten digits hold any size JUCE writes (an int); more could overflow the reading below.
    if (dot <= 0 || dot > 10)
        return false;

    const auto declared = text.substring (0, dot);

    if (! declared.containsOnly ("0123456789"))
        return false;

    // Each character carries six bits.
    return declared.getLargeIntValue() <= (juce::int64) (text.length() - dot - 1) * 6 / 8;
}
} // namespace SafeNumbers
