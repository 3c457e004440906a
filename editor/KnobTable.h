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

/** A typed text read for a knob: the value, clamped to the knob's range, or why there is none. */
struct TypedValue
{
    std::optional<double> value;
    juce::String problem; // short enough for the value label; empty when there is a value
};

/** Reads a typed text as textToValue does and clamps what it finds to the knob's range. */
TypedValue readTypedValue (Kind, const juce::String& text);

/** Where an arrow key moves a value of the selected band, steps presses up (negative: down): the
    frequency by a twelfth of an octave a press (fine: a 120th), the threshold by 1 dB (fine:
    0.1 dB), other values by a hundredth of their range (fine: a thousandth); clamped to the range.
*/
double nudged (Kind, double value, int steps, bool fine);

/** The knob's tooltip: what it sets, its range and the mouse and keyboard shortcuts it takes. */
juce::String tooltipFor (Kind);

/** The field index of a band knob's parameter; 3 (frequency) for mix, output and anything else. */
int fieldIndexFor (Kind);
} // namespace KnobTable
