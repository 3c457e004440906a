// Drives the built LV2 binary through the plain LV2 C interface, the way a minimal host does,
// to cover what JUCE's LV2 host never does: leaving audio ports unconnected.

#include "HostTestOptions.h"
#include "MinimalLv2Host.h"

#include <lv2/atom/atom.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace lv2host;

namespace
{
// Used for the phase of the 440 Hz test tone.
constexpr double twoPi = 6.283185307179586;

// The three ways the parameterised test treats the sidechain inputs.
enum class Sidechain
{
    connected,
    neverConnected,
    disconnected // connected, then connected to null, as a host does when a connection goes away
};

// Gives the names used both as GoogleTest parameter suffixes and in printed values. The
// disconnected case breaks out to the final return.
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

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter
// in failure messages.
void PrintTo (Sidechain s, std::ostream* os)
{
    *os << nameOf (s);
}

class Lv2UnconnectedPorts : public ::testing::TestWithParam<Sidechain>
{
protected:
    // Each test starts from the ports parsed out of dsp.ttl and from the library's descriptor.
    // Checking the URI ensures the descriptor belongs to the configured plug-in.
    void SetUp() override
    {
        ports = readDeclaredPorts();
        ASSERT_FALSE (ports.empty()) << "no ports in " << (bundlePath() / "dsp.ttl");

        descriptor = pluginDescriptor();
        ASSERT_NE (descriptor, nullptr) << "no LV2 descriptor in " << (bundlePath() / "libCorvane.so");
        ASSERT_EQ (std::string (descriptor->URI), getHostTestOptions().lv2Uri);
    }

    std::vector<DeclaredPort> ports;
    const LV2_Descriptor* descriptor = nullptr;
};
} // namespace

// Expects six audio ports in all, two of them sidechain inputs, and none marked
// connectionOptional.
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
        // For every port the explicit mark and isSidechain, which goes by input_group_2, must
        // agree.
        EXPECT_EQ (port.has ("lv2:isSideChain"), port.isSidechain()) << port.symbol;
        marked += port.has ("lv2:isSideChain") ? 1 : 0;
    }

    EXPECT_EQ (marked, 2);
}

// A plain text search for the exact revision statement in dsp.ttl.
TEST (Lv2Bundle, DeclaresItsVersion)
{
    // JUCE's LV2 host does not read it, so check what other hosts and package tools see.
    EXPECT_NE (readFile (bundlePath() / "dsp.ttl").find ("doap:revision \"1.0.1\""), std::string::npos);
}

TEST (Lv2Bundle, DescribesSwitchesAndListsByTheirRangeWithNamedValues)
{
    // Hosts tell a parameter's kind by its range, and show the scale points' labels for its values.
    const auto ttl = readFile (bundlePath() / "dsp.ttl");

    // Returns a parameter's statement from its subject up to the " .\n" that closes it, or an
    // empty string if the subject is absent. The search relies on the exact layout: a newline and
    // a tab before "a lv2:Parameter ;".
    const auto statementOf = [&] (const std::string& id)
    {
        const auto start = ttl.find ("plug:" + id + "\n\ta lv2:Parameter ;");
        return start == std::string::npos ? std::string() : ttl.substr (start, ttl.find (" .\n", start) - start);
    };

    struct Case
    {
        const char* id;
        const char* range;
        std::vector<std::string> scalePoints;
    };

    const Case cases[]{
        { "power", "atom:Bool", { "\"Off\" ;\n\t\trdf:value 0 ;", "\"On\" ;\n\t\trdf:value 1 ;" } },
        { "band4_active", "atom:Bool", { "\"Off\" ;\n\t\trdf:value 0 ;", "\"On\" ;\n\t\trdf:value 1 ;" } },
        { "band4_source",
          "atom:Int",
          { "\"Main\" ;\n\t\trdf:value 0 ;", "\"Sidechain\" ;\n\t\trdf:value 1 ;", "\"Both\" ;\n\t\trdf:value 2 ;" } },
        { "band4_detect", "atom:Int", { "\"Band\" ;\n\t\trdf:value 0 ;", "\"Full\" ;\n\t\trdf:value 1 ;" } },
        { "band4_ratio", "atom:Float", {} }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto statement = statementOf (c.id);
        ASSERT_FALSE (statement.empty());
        EXPECT_NE (statement.find (std::string ("\trdfs:range ") + c.range + " ;"), std::string::npos) << statement;
        // Parameter statements must carry no port properties.
        EXPECT_EQ (statement.find ("lv2:portProperty"), std::string::npos) << statement;

        for (const auto& point : c.scalePoints)
            EXPECT_NE (statement.find ("rdfs:label " + point), std::string::npos) << point;

        // A parameter has scale points exactly when its case lists some, so band4_ratio must have
        // none.
        EXPECT_EQ (c.scalePoints.empty(), statement.find ("lv2:scalePoint") == std::string::npos);
    }
}

TEST_P (Lv2UnconnectedPorts, RunsAndOutputsFiniteAudio)
{
    MinimalLv2Host host;
    const auto handle = descriptor->instantiate (descriptor, 48000.0, bundlePath().c_str(), host.getFeatures());
    ASSERT_NE (handle, nullptr);

    constexpr auto block = MinimalLv2Host::maxBlock;
    std::vector<std::vector<float>> audio;
    // The enabled control is held at 1, so the plug-in processes.
    std::vector<float> enabled{ 1.0f };

    // An empty input sequence, and room for the plug-in to report all its parameters.
    std::vector<uint64_t> inputAtoms (16, 0), outputAtoms (8192, 0);
    auto* inputSequence = reinterpret_cast<LV2_Atom_Sequence*> (inputAtoms.data());
    auto* outputSequence = reinterpret_cast<LV2_Atom_Sequence*> (outputAtoms.data());

    std::vector<std::pair<DeclaredPort, float*>> audioOutputs;

    for (const auto& port : ports)
    {
        if (port.isAudio())
        {
            // One buffer per audio port, in port order. The run loop's audioIndex walks the ports
            // in the same order to find each buffer.
            audio.emplace_back (block, 0.0f);
            auto* data = audio.back().data();

            // Outputs are recorded before the sidechain skip below, so both outputs are checked in
            // every case.
            if (! port.input)
                audioOutputs.emplace_back (port, data);

            if (port.isSidechain() && GetParam() == Sidechain::neverConnected)
                continue;

            descriptor->connect_port (handle, port.index, data);

            // Connecting to null after a real buffer is what the disconnected case tests.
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
        // Both headers are reset before each run, since the plug-in writes into the output port.
        // The input becomes an empty sequence, with its size covering only the body. The output
        // becomes a Chunk whose size gives the capacity: 65536 − 8 = 65528 bytes.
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

            // An amplitude of 0.25 is about −12 dBFS. Outputs are filled with NaN, so any sample
            // the plug-in leaves unwritten fails the isfinite check.
            if (port.input)
                for (uint32_t i = 0; i < block; ++i)
                    samples[i] = 0.25f * (float) std::sin (phase + twoPi * 440.0 * i / 48000.0);
            else
                std::fill (samples.begin(), samples.end(), std::nanf (""));
        }

        // Carrying the phase forward by 2π·440·512/48000 keeps the tone continuous across blocks.
        phase += twoPi * 440.0 * block / 48000.0;
        descriptor->run (handle, block);
    }

    // Only the last block is checked. Every sample must be finite and the total energy above zero.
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

// Runs the test once per Sidechain value, named by nameOf.
INSTANTIATE_TEST_SUITE_P (Sidechain, Lv2UnconnectedPorts,
                          ::testing::Values (Sidechain::connected, Sidechain::neverConnected, Sidechain::disconnected),
                          [] (const auto& testInfo) { return std::string (nameOf (testInfo.param)); });
