#pragma once

#include "FactoryPresets.h"

#include <juce_core/juce_core.h>

#include <map>

namespace hosted
{
/** Plain values of all parameters by name, as loading the preset into a fresh plug-in leaves them. */
std::map<juce::String, float> valuesAfterLoading (const corvane::FactoryPreset& preset);
} // namespace hosted
