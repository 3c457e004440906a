#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Numbers and switches read from outside text (host state, presets, the settings file, typed
    values) without JUCE's number readers: those accumulate an integer or an exponent in an int with
    no overflow check, so a long digit run such as "1E699999928474426" is undefined behaviour.
*/
namespace SafeNumbers
{
/** The number at the start of the text, read as JUCE reads it (leading white space and a '+' are
    skipped, anything after the number is ignored) but correctly rounded and without overflow;
    std::nullopt when no number starts the text or it lies beyond the range of a double (either way).
    "inf" and "nan" read as themselves.
*/
std::optional<double> toDouble (const juce::String& text);

/** The same for a property: a value that is not text needs no parsing and passes through; a void
    value (a missing property) is std::nullopt.
*/
std::optional<double> toDouble (const juce::var& value);

/** True when the text holds an exponent of more than five digits (leading zeros aside), such as
    "0e99555555555555": a number that is finite, even zero, can still carry one, and JUCE's reader
    overflows on it. Text read from outside is rewritten before JUCE reads it.
*/
bool hasOverlongExponent (const juce::String& text);

/** A switch as JUCE reads it: "true", "yes" (any case) or text starting with a non-zero integer;
    a value that is not text converts directly. The fallback stands for a void value.
*/
bool toBool (const juce::var& value, bool fallback);

/** True when JUCE's base64 text (MemoryBlock::toBase64Encoding: the size in bytes, a dot, the
    characters) declares a size its characters can hold. JUCE's decoder sizes its block from that
    number unchecked: a negative one crashes it, a huge one asks for gigabytes.
*/
bool juceBase64SizeFits (const juce::String& text);
} // namespace SafeNumbers
