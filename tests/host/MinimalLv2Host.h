#pragma once

// Driving the built LV2 binary through the plain LV2 C interface, the way a minimal host does.

#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace lv2host
{
std::filesystem::path bundlePath();

std::string readFile (const std::filesystem::path& path);

/** One port as the bundle's dsp.ttl declares it. */
struct DeclaredPort
{
    uint32_t index = 0;
    std::string symbol, text;
    bool input = false;

    bool has (const std::string& fragment) const { return text.find (fragment) != std::string::npos; }
    bool isAudio() const { return has ("lv2:AudioPort"); }
    bool isAtom() const { return has ("atom:AtomPort"); }
    bool isSidechain() const { return isAudio() && input && has ("plug:input_group_2 "); }
};

std::vector<DeclaredPort> readDeclaredPorts();

/** The least an LV2 host must offer a JUCE plug-in: URID mapping, bounded blocks and a maximum block length. */
class MinimalLv2Host
{
public:
    static constexpr uint32_t maxBlock = 512;

    MinimalLv2Host();

    const LV2_Feature* const* getFeatures() const { return features; }
    LV2_URID_Map* getMap() { return &mapData; }

    LV2_URID map (const char* uri);
    std::string unmap (LV2_URID urid) const;

private:
    static LV2_URID mapCallback (LV2_URID_Map_Handle handle, const char* uri);

    std::map<std::string, LV2_URID> uris;
    int32_t maxBlockValue = (int32_t) maxBlock;
    LV2_Options_Option options[2]{};
    LV2_URID_Map mapData{ this, mapCallback };
    LV2_Feature mapFeature{ LV2_URID__map, &mapData };
    LV2_Feature boundedFeature{ LV2_BUF_SIZE__boundedBlockLength, nullptr };
    LV2_Feature optionsFeature{ LV2_OPTIONS__options, options };
    const LV2_Feature* features[4]{ &mapFeature, &boundedFeature, &optionsFeature, nullptr };
};

/** The plug-in library, opened once and never closed: unloading a JUCE plug-in while this process
    still runs JUCE code of its own is not something the tests need to exercise.
*/
void* openPluginLibrary();

/** The bundle's plug-in descriptor, or null. */
const LV2_Descriptor* pluginDescriptor();
} // namespace lv2host
