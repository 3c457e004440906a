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

/** The value a typed text stands for (not yet clamped to the range): a number, with '.' or ',' as
    its decimal mark, and optionally the knob's unit or a larger one ("2.5k" or "2,5 kHz" is 2500 Hz
    for the frequency, "2s" 2000 ms for attack and release; "Hz", "oct", "dB", ":1", "ms" and "%"
    as the labels show them; "full" anywhere is 10 octaves for the width). Nothing when the text
    does not start with a number or names a unit the knob does not read.
*/
std::optional<double> textToValue (Kind, const juce::String& text);

/** The field index of a band knob's parameter; 3 (frequency) for mix, output and anything else. */
int fieldIndexFor (Kind);
} // namespace KnobTable
