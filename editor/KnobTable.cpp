#include "KnobTable.h"

#include "SafeNumbers.h"

#include <cmath>

namespace KnobTable
{
namespace
{
/** Fixed-point text, halves rounded away from zero; a value that rounds to zero shows no sign. */
juce::String fixed (double v, int decimals)
{
    const double scale = std::pow (10.0, decimals);
    const double rounded = std::round (v * scale) / scale;
    return juce::String (rounded == 0.0 ? 0.0 : rounded, decimals);
}

// The shortest form of a double, as a label shows whole and fractional values alike.
juce::String defaultForm (double v)
{
    return juce::String (v, 0);
}

std::optional<double> leadingNumber (const juce::String& text)
{
    const auto trimmed = text.trimStart();
    auto t = trimmed.getCharPointer();

    if (*t == '+' || *t == '-')
        ++t;

    if (*t == '.')
        ++t;

    if (! juce::CharacterFunctions::isDigit (*t))
        return std::nullopt;

    const auto v = SafeNumbers::toDouble (trimmed);
    return v.has_value() && std::isfinite (*v) ? v : std::nullopt;
}
} // namespace

Spec specFor (Kind kind)
{
    switch (kind)
    {
        case Kind::frequency:
            return { 20.0, 20000.0, 1000.0 };
        case Kind::width:
            return { 0.25, 10.0, 0.0 };
        case Kind::threshold:
            return { -60.0, 0.0, 0.0 };
        case Kind::ratio:
            return { 1.0, 20.0, 4.0 };
        case Kind::attack:
            return { 0.1, 250.0, 15.0 };
        case Kind::release:
            return { 5.0, 2000.0, 140.0 };
        case Kind::makeup:
            return { -12.0, 12.0, 0.0 };
        case Kind::mix:
            return { 0.0, 100.0, 0.0 };
        case Kind::output:
            return { -18.0, 18.0, 0.0 };
    }

    return { 0.0, 1.0, 0.0 };
}

juce::String valueToText (Kind kind, double v)
{
    switch (kind)
    {
        case Kind::frequency:
            return v >= 1000.0 ? fixed (v / 1000.0, 2) + " kHz" : defaultForm (v) + " Hz";
        case Kind::width:
            return (float) v >= 9.95f ? juce::String ("FULL") : fixed (v, 2) + " oct";
        case Kind::threshold:
        case Kind::makeup:
        case Kind::output:
            return fixed (v, 1) + " dB";
        case Kind::ratio:
            return v >= 19.95 ? juce::String ("20:1") : fixed (v, 2) + ":1";
        case Kind::attack:
            return fixed (v, v < 10.0 ? 2 : 1) + " ms";
        case Kind::release:
            return (v < 100.0 ? fixed (v, 1) : defaultForm (v)) + " ms";
        case Kind::mix:
            return defaultForm (v) + "%";
    }

    return {};
}

std::optional<double> textToValue (Kind kind, const juce::String& text)
{
    if (kind == Kind::width && text.containsIgnoreCase ("full"))
        return 10.0;

    const auto number = leadingNumber (text);

    if (kind == Kind::frequency && number.has_value() && text.containsIgnoreCase ("k"))
        return *number * 1000.0;

    return number;
}

int fieldIndexFor (Kind kind)
{
    switch (kind)
    {
        case Kind::frequency:
            return 3;
        case Kind::width:
            return 4;
        case Kind::threshold:
            return 5;
        case Kind::ratio:
            return 6;
        case Kind::attack:
            return 7;
        case Kind::release:
            return 8;
        case Kind::makeup:
            return 9;
        case Kind::mix:
        case Kind::output:
            break;
    }

    return 3;
}
} // namespace KnobTable
