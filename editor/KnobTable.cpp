#include "KnobTable.h"

#include "SafeNumbers.h"

#include <cmath>
#include <string>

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

/** A typed text split into the number it starts with and the unit written after it. */
struct TypedNumber
{
    double value;
    juce::String unit; // lower case, without surrounding white space
};

/** Reads a sign, digits with one decimal mark ('.' or ',', as either is typed) and an exponent, then
    takes the rest of the text as the unit. Nothing when the text does not start with a number.
*/
std::optional<TypedNumber> splitNumberAndUnit (const juce::String& text)
{
    const auto trimmed = text.trim();
    const int length = trimmed.length();
    int end = 0;
    std::string number; // only ASCII is taken into it

    const auto at = [&] (int i) { return i < length ? trimmed[i] : (juce::juce_wchar) 0; };
    const auto take = [&] { number += (char) at (end++); };
    const auto takeDigits = [&]
    {
        const int start = end;

        while (juce::CharacterFunctions::isDigit (at (end)))
            take();

        return end > start;
    };

    if (at (end) == '+' || at (end) == '-')
        take();

    bool hasDigits = takeDigits();

    if (at (end) == '.' || at (end) == ',')
    {
        ++end;
        number += '.';
        hasDigits = takeDigits() || hasDigits;
    }

    if (! hasDigits)
        return std::nullopt;

    // An exponent only when digits follow it; otherwise the 'e' starts the unit.
    if ((at (end) == 'e' || at (end) == 'E')
        && (juce::CharacterFunctions::isDigit (at (end + 1))
            || ((at (end + 1) == '+' || at (end + 1) == '-') && juce::CharacterFunctions::isDigit (at (end + 2)))))
    {
        take();

        if (! juce::CharacterFunctions::isDigit (at (end)))
            take(); // the exponent's sign

        takeDigits();
    }

    const auto v = SafeNumbers::toDouble (juce::String (number));

    if (! v.has_value() || ! std::isfinite (*v))
        return std::nullopt;

    return TypedNumber{ *v, trimmed.substring (end).trim().toLowerCase() };
}

/** The factor a unit stands for on a knob: 1 for no unit or the unit the knob shows, 1000 for the
    larger one it reads (kHz, s), nothing for a unit the knob has no use for.
*/
std::optional<double> unitFactor (Kind kind, const juce::String& unit)
{
    if (unit.isEmpty())
        return 1.0;

    const auto isOneOf = [&unit] (std::initializer_list<const char*> units)
    {
        for (const auto* u : units)
            if (unit == u)
                return true;

        return false;
    };

    switch (kind)
    {
        case Kind::frequency:
            if (isOneOf ({ "hz" }))
                return 1.0;
            if (isOneOf ({ "k", "khz" }))
                return 1000.0;
            break;
        case Kind::width:
            if (isOneOf ({ "oct", "octave", "octaves" }))
                return 1.0;
            break;
        case Kind::threshold:
        case Kind::makeup:
        case Kind::output:
            if (isOneOf ({ "db" }))
                return 1.0;
            break;
        case Kind::ratio:
            if (isOneOf ({ ":1" }))
                return 1.0;
            break;
        case Kind::attack:
        case Kind::release:
            if (isOneOf ({ "ms" }))
                return 1.0;
            if (isOneOf ({ "s", "sec" }))
                return 1000.0;
            break;
        case Kind::mix:
            if (isOneOf ({ "%" }))
                return 1.0;
            break;
    }

    return std::nullopt;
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

    const auto typed = splitNumberAndUnit (text);

    if (! typed.has_value())
        return std::nullopt;

    const auto factor = unitFactor (kind, typed->unit);

    if (! factor.has_value())
        return std::nullopt;

    return typed->value * *factor;
}

TypedValue readTypedValue (Kind kind, const juce::String& text)
{
    if (auto value = textToValue (kind, text))
    {
        const auto spec = specFor (kind);
        return { juce::jlimit (spec.start, spec.end, *value), {} };
    }

    // The number alone, without its unit, tells which of the two went wrong.
    if (! splitNumberAndUnit (text).has_value())
        return { std::nullopt, "Not a number" };

    return { std::nullopt, "Unknown unit" };
}

double nudged (Kind kind, double value, int steps, bool fine)
{
    const auto spec = specFor (kind);
    const double presses = (double) steps * (fine ? 0.1 : 1.0);
    double moved = 0.0;

    if (kind == Kind::frequency)
        moved = value * std::pow (2.0, presses / 12.0);
    else if (kind == Kind::threshold)
        moved = value + presses;
    else
        moved = value + presses * (spec.end - spec.start) / 100.0;

    return juce::jlimit (spec.start, spec.end, moved);
}

juce::String tooltipFor (Kind kind)
{
    struct Entry
    {
        const char* name;
        const char* keys; // the keys that move the selected band's value, if any
    };

    static constexpr Entry entries[] = { { "Frequency", "Left/Right arrows (Shift: fine)" },
                                         { "Width", "" },
                                         { "Threshold", "Up/Down arrows (Shift: fine)" },
                                         { "Ratio", "" },
                                         { "Attack", "" },
                                         { "Release", "" },
                                         { "Makeup gain", "" },
                                         { "Mix (dry to wet)", "" },
                                         { "Output gain", "" } };

    const auto& entry = entries[(size_t) kind];
    const auto spec = specFor (kind);
    auto text = juce::String (entry.name) + ": " + valueToText (kind, spec.start) + " to "
                + valueToText (kind, spec.end) + ".\nDrag or turn the wheel; Shift-drag: fine."
                + "\nDouble-click: default; Esc cancels a drag.";

    if (*entry.keys != 0)
        text << "\nKeys: " << entry.keys << ".";

    return text;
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
