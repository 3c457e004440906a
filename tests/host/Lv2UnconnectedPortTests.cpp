// Drives the built LV2 binary through the plain LV2 C interface, the way a minimal host does,
// to cover what JUCE's LV2 host never does: leaving audio ports unconnected.

#include "HostTestOptions.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::filesystem::path bundlePath() { return std::filesystem::path (getHostTestOptions().lv2Folder) / "Corvane.lv2"; }

std::string readFile (const std::filesystem::path& path)
{
    std::ifstream stream (path);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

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

std::string valueAfter (const std::string& text, const std::string& key)
{
    const auto start = text.find (key);

    if (start == std::string::npos)
        return {};

    const auto end = text.find (" ;", start);
    return text.substr (start + key.size(), end - start - key.size());
}

std::vector<DeclaredPort> readDeclaredPorts()
{
    const auto ttl = readFile (bundlePath() / "dsp.ttl");
    const auto begin = ttl.find ("lv2:port [");
    const auto end = ttl.find ("\t] ;", begin);

    if (begin == std::string::npos || end == std::string::npos)
        return {};

    std::vector<DeclaredPort> ports;
    const std::string separator = "] , [";

    for (auto position = begin; position < end;)
    {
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

//==============================================================================
/** The least an LV2 host must offer a JUCE plug-in: URID mapping, bounded blocks and a maximum block length. */
class MinimalLv2Host
{
public:
    static constexpr uint32_t maxBlock = 512;

    MinimalLv2Host()
    {
        options[0] = { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
                       map (LV2_ATOM__Int), &maxBlockValue };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
    }

    const LV2_Feature* const* getFeatures() const { return features; }

    LV2_URID map (const char* uri)
    {
        const auto found = uris.find (uri);

        if (found != uris.end())
            return found->second;

        const auto urid = (LV2_URID) uris.size() + 1;
        uris.emplace (uri, urid);
        return urid;
    }

private:
    static LV2_URID mapCallback (LV2_URID_Map_Handle handle, const char* uri)
    {
        return static_cast<MinimalLv2Host*> (handle)->map (uri);
    }

    std::map<std::string, LV2_URID> uris;
    int32_t maxBlockValue = (int32_t) maxBlock;
    LV2_Options_Option options[2] {};
    LV2_URID_Map mapData { this, mapCallback };
    LV2_Feature mapFeature { LV2_URID__map, &mapData };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    const LV2_Feature* features[4] { &mapFeature, &boundedFeature, &optionsFeature, nullptr };
};

/** The plug-in library, opened once and never closed: unloading a JUCE plug-in while this process
    still runs JUCE code of its own is not something the tests need to exercise.
*/
void* openPluginLibrary()
{
    static void* const handle = dlopen ((bundlePath() / "libCorvane.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle;
}

constexpr double twoPi = 6.283185307179586;

enum class Sidechain
{
    connected,
    neverConnected,
    disconnected // connected, then connected to null, as a host does when a connection goes away
};

const char* nameOf (Sidechain s)
{
    switch (s)
    {
        case Sidechain::connected:
            return "Connected";
        case Sidechain::neverConnected:
            return "NeverConnected";
        case Sidechain::disconnected:
            break;
    }

    return "Disconnected";
}

void PrintTo (Sidechain s, std::ostream* os) { *os << nameOf (s); }

class Lv2UnconnectedPorts : public ::testing::TestWithParam<Sidechain>
{
protected:
    void SetUp() override
    {
        ports = readDeclaredPorts();
        ASSERT_FALSE (ports.empty()) << "no ports in " << (bundlePath() / "dsp.ttl");

        auto* library = openPluginLibrary();
        ASSERT_NE (library, nullptr) << dlerror();

        const auto getDescriptor = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor"));
        ASSERT_NE (getDescriptor, nullptr);
        descriptor = getDescriptor (0);
        ASSERT_NE (descriptor, nullptr);
        ASSERT_EQ (std::string (descriptor->URI), getHostTestOptions().lv2Uri);
    }

    std::vector<DeclaredPort> ports;
    const LV2_Descriptor* descriptor = nullptr;
};
} // namespace

TEST (Lv2Bundle, DeclaresEveryAudioPortAsRequired)
{
    // A required sidechain keeps hosts from leaving it unconnected in the first place.
    const auto ports = readDeclaredPorts();
    int audioPorts = 0, sidechainPorts = 0;

    for (const auto& port : ports)
    {
        if (! port.isAudio())
            continue;

        ++audioPorts;
        sidechainPorts += port.isSidechain() ? 1 : 0;
        EXPECT_FALSE (port.has ("connectionOptional")) << port.symbol;
    }

    EXPECT_EQ (audioPorts, 6);
    EXPECT_EQ (sidechainPorts, 2);
}

TEST (Lv2Bundle, MarksOnlyTheSidechainPortsAsSidechain)
{
    // Without the mark a host takes them for ordinary inputs and never routes a sidechain to them.
    int marked = 0;

    for (const auto& port : readDeclaredPorts())
    {
        EXPECT_EQ (port.has ("lv2:isSideChain"), port.isSidechain()) << port.symbol;
        marked += port.has ("lv2:isSideChain") ? 1 : 0;
    }

    EXPECT_EQ (marked, 2);
}

TEST (Lv2Bundle, DeclaresItsVersion)
{
    // JUCE's LV2 host does not read it, so check what other hosts and package tools see.
    EXPECT_NE (readFile (bundlePath() / "dsp.ttl").find ("doap:revision \"1.0.1\""), std::string::npos);
}

TEST_P (Lv2UnconnectedPorts, RunsAndOutputsFiniteAudio)
{
    MinimalLv2Host host;
    const auto handle = descriptor->instantiate (descriptor, 48000.0, bundlePath().c_str(), host.getFeatures());
    ASSERT_NE (handle, nullptr);

    constexpr auto block = MinimalLv2Host::maxBlock;
    std::vector<std::vector<float>> audio;
    std::vector<float> enabled { 1.0f };

    // An empty input sequence, and room for the plug-in to report all its parameters.
    std::vector<uint64_t> inputAtoms (16, 0), outputAtoms (8192, 0);
    auto* inputSequence = reinterpret_cast<LV2_Atom_Sequence*> (inputAtoms.data());
    auto* outputSequence = reinterpret_cast<LV2_Atom_Sequence*> (outputAtoms.data());

    std::vector<std::pair<DeclaredPort, float*>> audioOutputs;

    for (const auto& port : ports)
    {
        if (port.isAudio())
        {
            audio.emplace_back (block, 0.0f);
            auto* data = audio.back().data();

            if (! port.input)
                audioOutputs.emplace_back (port, data);

            if (port.isSidechain() && GetParam() == Sidechain::neverConnected)
                continue;

            descriptor->connect_port (handle, port.index, data);

            if (port.isSidechain() && GetParam() == Sidechain::disconnected)
                descriptor->connect_port (handle, port.index, nullptr);
        }
        else if (port.isAtom())
        {
            descriptor->connect_port (handle, port.index, port.input ? inputAtoms.data() : outputAtoms.data());
        }
        else if (port.symbol == "\"enabled\"")
        {
            descriptor->connect_port (handle, port.index, enabled.data());
        }
    }

    ASSERT_EQ (audioOutputs.size(), 2u);

    if (descriptor->activate != nullptr)
        descriptor->activate (handle);

    size_t audioIndex = 0;
    double phase = 0.0;

    for (int run = 0; run < 20; ++run)
    {
        inputSequence->atom.type = host.map (LV2_ATOM__Sequence);
        inputSequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
        outputSequence->atom.type = host.map (LV2_ATOM__Chunk);
        outputSequence->atom.size = (uint32_t) (outputAtoms.size() * sizeof (uint64_t) - sizeof (LV2_Atom));

        // A 440 Hz tone at -12 dBFS on every connected input.
        audioIndex = 0;

        for (const auto& port : ports)
        {
            if (! port.isAudio())
                continue;

            auto& samples = audio[audioIndex++];

            if (port.input)
                for (uint32_t i = 0; i < block; ++i)
                    samples[i] = 0.25f * (float) std::sin (phase + twoPi * 440.0 * i / 48000.0);
            else
                std::fill (samples.begin(), samples.end(), std::nanf (""));
        }

        phase += twoPi * 440.0 * block / 48000.0;
        descriptor->run (handle, block);
    }

    for (const auto& [port, data] : audioOutputs)
    {
        double energy = 0.0;

        for (uint32_t i = 0; i < block; ++i)
        {
            ASSERT_TRUE (std::isfinite (data[i])) << port.symbol << " sample " << i;
            energy += (double) data[i] * data[i];
        }

        EXPECT_GT (energy, 0.0) << port.symbol << ": the tone did not come through";
    }

    if (descriptor->deactivate != nullptr)
        descriptor->deactivate (handle);

    descriptor->cleanup (handle);
}

INSTANTIATE_TEST_SUITE_P (Sidechain, Lv2UnconnectedPorts,
                          ::testing::Values (Sidechain::connected, Sidechain::neverConnected, Sidechain::disconnected),
                          [] (const auto& testInfo) { return std::string (nameOf (testInfo.param)); });
