#pragma once

#include "BandModel.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace corvane
{
/** The seven numeric values of one band a factory preset adds; it is added active, with source Main
    and detect Band.
*/
struct FactoryBand
{
    float frequency, width, threshold, ratio, attack, release, makeup;

    BandSettings toSettings() const;
};

struct FactoryPreset
{
    const char* name;
    std::vector<FactoryBand> bands; // in the order they are added, so row k lands in the k-th free slot
};

/** The ten factory presets in menu order. */
const std::array<FactoryPreset, 10>& getFactoryPresets();

/** The entry whose name matches exactly (case-sensitive), or nullptr. */
const FactoryPreset* findFactoryPreset (const juce::String& name);

/** Added when a load leaves no band active, which only happens for a name that is not in the list. */
FactoryBand getFallbackFactoryBand();

/** Every factory preset sets the globals to these. */
namespace FactoryGlobals
{
constexpr float power = 1.0f;
constexpr float mix = 100.0f;
constexpr float output = 0.0f;
} // namespace FactoryGlobals
} // namespace corvane
