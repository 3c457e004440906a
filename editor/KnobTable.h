#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Ranges, skews, value texts and typed-value parsing of the nine knobs of the main GUI. */
namespace KnobTable
{
enum class Kind
{
    frequency,
    width,
    threshold,
    ratio,
    attack,
    release,
    makeup,
    mix,
    output
};

struct Spec
{
    double start, end;
    double skewMidPoint; // 0 when the range is linear
};

Spec specFor (Kind);

/** The text a value label shows for value v. */
juce::String valueToText (Kind, double v);

/** The value a typed text stands for (not yet clamped to the range): the number at its start
    ("2.5k" is 2500 Hz for the frequency, "full" 10 octaves for the width), or nothing when the
    text does not start with a number.
*/
std::optional<double> textToValue (Kind, const juce::String& text);

/** The field index of a band knob's parameter; 3 (frequency) for mix, output and anything else. */
int fieldIndexFor (Kind);
} // namespace KnobTable
