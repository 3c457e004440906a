/*
 * Support for tests that drive the plug-in through the plain LV2 C API. These are: finding the
 * bundle, reading dsp.ttl's port list by text search, a small host that offers URID map, bounded
 * block length and a maximum block length option, and loading the library's descriptor. The host's
 * features point into its own members, so a host object must outlive any instance created with
 * them.
 */
#include "MinimalLv2Host.h"

#include "HostTestOptions.h"

#include <lv2/atom/atom.h>

#include <dlfcn.h>

#include <fstream>
#include <sstream>

namespace lv2host
{
namespace
{
// Returns the text between the key and the next " ;", or an empty string when the key is absent.
std::string valueAfter (const std::string& text, const std::string& key)
{
    const auto start = text.find (key);

    if (start == std::string::npos)
        return {};

    const auto end = text.find (" ;", start);
    return text.substr (start + key.size(), end - start - key.size());
}
} // namespace

std::filesystem::path bundlePath()
{
    return std::filesystem::path (getHostTestOptions().lv2Folder) / "Corvane.lv2";
}

std::string readFile (const std::filesystem::path& path)
{
    std::ifstream stream (path);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

std::vector<DeclaredPort> readDeclaredPorts()
{
    const auto ttl = readFile (bundlePath() / "dsp.ttl");
    // Only the first lv2:port list is read, up to the "\t] ;" that closes it.
    const auto begin = ttl.find ("lv2:port [");
    const auto end = ttl.find ("\t] ;", begin);

    if (begin == std::string::npos || end == std::string::npos)
        return {};

    std::vector<DeclaredPort> ports;
    const std::string separator = "] , [";

    for (auto position = begin; position < end;)
    {
        // Each port runs up to the next separator. The last port runs up to the end of the list.
        const auto next = std::min (ttl.find (separator, position), end);
        DeclaredPort port;
        port.text = ttl.substr (position, next - position);
        port.index = (uint32_t) std::stoul (valueAfter (port.text, "lv2:index "));
        port.symbol = valueAfter (port.text, "lv2:symbol ");
        port.input = port.has ("lv2:InputPort");
        ports.push_back (port);
        position = next + separator.size();
    }

    return ports;
}

MinimalLv2Host::MinimalLv2Host()
{
    // The option points at maxBlockValue. The all-zero second entry ends the list.
    options[0] = { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (LV2_ATOM__Int),
                   &maxBlockValue };
    options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
}

LV2_URID MinimalLv2Host::map (const char* uri)
{
    const auto found = uris.find (uri);

    if (found != uris.end())
        return found->second;

    // Numbers start at 1 and grow with each new URI, so a URI keeps the number it first got.
    const auto urid = (LV2_URID) uris.size() + 1;
    uris.emplace (uri, urid);
    return urid;
}

// A linear search over the table, returning an empty string for an unknown URID.
std::string MinimalLv2Host::unmap (LV2_URID urid) const
{
    for (const auto& [uri, mapped] : uris)
        if (mapped == urid)
            return uri;

    return {};
}

LV2_URID MinimalLv2Host::mapCallback (LV2_URID_Map_Handle handle, const char* uri)
{
    return static_cast<MinimalLv2Host*> (handle)->map (uri);
}

void* openPluginLibrary()
{
    // As a function-local static, the library is opened on the first call only and the same handle
    // is returned afterwards.
    static void* const handle = dlopen ((bundlePath() / "libCorvane.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle;
}

const LV2_Descriptor* pluginDescriptor()
{
    auto* library = openPluginLibrary();

    if (library == nullptr)
        return nullptr;

    const auto getDescriptor = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor"));
    return getDescriptor != nullptr ? getDescriptor (0) : nullptr;
}
} // namespace lv2host
