#include "HostTestOptions.h"
#include "HostedPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstring>

// A host hands back whatever its project file holds. The plug-in wrappers unpack that before the
// processor sees it, so a damaged project must be refused there without harm: no crash, no huge
// allocation, and the instance keeps what it had.

using namespace hosted;

namespace
{
constexpr const char* markerName = "Band 3 Active";

float markerValue (juce::AudioPluginInstance& instance)
{
    return findParameter (instance, markerName)->getValue();
}

void setMarker (juce::AudioPluginInstance& instance, float value)
{
    findParameter (instance, markerName)->setValueNotifyingHost (value);
    processSilence (instance);
}

//==============================================================================
// JUCE's VST3 host keeps the component's state as text in its own XML; the wrapper appends a
// private section (its bypass switch) to the plug-in's data: [data][0][section][section size][magic].
struct Vst3ComponentState
{
    static constexpr const char* magic = "JUCEPrivateData";

    explicit Vst3ComponentState (const juce::MemoryBlock& hostState)
        : xml (juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
    {
        if (xml != nullptr)
            if (auto* component = xml->getChildByName ("IComponent"))
                bytes.fromBase64Encoding (component->getAllSubText());
    }

    bool valid() const
    {
        return bytes.getSize() > tailSize() && bytes.getSize() > privateSize() + tailSize() + sizeof (juce::int64)
               && std::memcmp (static_cast<const char*> (bytes.getData()) + bytes.getSize() - std::strlen (magic),
                               magic, std::strlen (magic))
                      == 0;
    }

    size_t tailSize() const { return std::strlen (magic) + sizeof (juce::int64); }

    juce::uint64 privateSize() const
    {
        return (juce::uint64) juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (bytes.getData())
                                                                   + bytes.getSize() - tailSize());
    }

    /** The plug-in's own data, without the wrapper's section. */
    juce::MemoryBlock pluginData() const
    {
        return { bytes.getData(), bytes.getSize() - tailSize() - (size_t) privateSize() - sizeof (juce::int64) };
    }

    /** The plug-in's data with the given private section, framed as the wrapper frames it. */
    juce::MemoryBlock withSection (const juce::MemoryBlock& section, juce::uint64 claimedSize) const
    {
        juce::MemoryOutputStream out;
        out << pluginData();
        out.writeInt64 (0);
        out << section;
        out.writeInt64 ((juce::int64) claimedSize);
        out << magic;
        return out.getMemoryBlock();
    }

    /** A host state holding the given component bytes in place of the original ones. */
    juce::MemoryBlock hostStateWith (const juce::MemoryBlock& componentBytes) const
    {
        juce::XmlElement copy (*xml);
        auto* component = copy.getChildByName ("IComponent");
        component->deleteAllChildElements();
        component->addTextElement (componentBytes.toBase64Encoding());

        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (copy, state);
        return state;
    }

    std::unique_ptr<juce::XmlElement> xml;
    juce::MemoryBlock bytes;
};

juce::MemoryBlock bypassSection (bool bypassed)
{
    juce::ValueTree section (Vst3ComponentState::magic);
    section.setProperty ("Bypass", bypassed, nullptr);
    juce::MemoryOutputStream out;
    section.writeToStream (out);
    return out.getMemoryBlock();
}

/** Binary tree data nested as deep as the levels: JUCE's reader recurses once a level. */
juce::MemoryBlock deeplyNestedSection (int levels)
{
    juce::MemoryOutputStream out;

    for (int i = 0; i < levels; ++i)
    {
        out.writeString ("a");
        out.writeCompressedInt (0); // properties
        out.writeCompressedInt (1); // children
    }

    out.writeString ("a");
    out.writeCompressedInt (0);
    out.writeCompressedInt (0);
    return out.getMemoryBlock();
}

/** The wrapper's tail with nothing in front of it. */
juce::MemoryBlock tailOnly()
{
    juce::MemoryOutputStream out;
    out.writeInt64 (0);
    out << Vst3ComponentState::magic;
    return out.getMemoryBlock();
}

/** A section claiming a property of nearly two gigabytes, holding a few bytes. */
juce::MemoryBlock hugeBinarySection()
{
    juce::MemoryOutputStream out;
    out.writeString (Vst3ComponentState::magic);
    out.writeCompressedInt (1);
    out.writeString ("Bypass");
    out.writeCompressedInt (0x7ffffff0);
    out.writeByte (8); // a binary value
    out.writeInt (0);
    out.writeCompressedInt (0);
    return out.getMemoryBlock();
}
} // namespace

TEST (WrapperState, Vst3RefusesADamagedPrivateSectionAndReadsItsOwn)
{
    auto plugin = loadPlugin (Format::vst3);
    ASSERT_NE (plugin.instance, nullptr);
    auto& instance = *plugin.instance;
    auto* bypass = instance.getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    processSilence (instance);
    setMarker (instance, 1.0f);
    juce::MemoryBlock saved;
    instance.getStateInformation (saved);

    const Vst3ComponentState component (saved);
    ASSERT_TRUE (component.valid());

    const struct
    {
        const char* name;
        juce::MemoryBlock componentBytes;
        bool applied, bypassed;
    } cases[] = {
        { "Intact", component.bytes, true, false },
        { "OwnBypassSection", component.withSection (bypassSection (true), bypassSection (true).getSize()), true,
          true },
        { "SectionSizeBeyondTheData", component.withSection (bypassSection (true), 1ull << 40), false, false },
        { "SectionSizeWrappingAround", component.withSection (bypassSection (true), ~(juce::uint64) 0 - 20), false,
          false },
        // Framed correctly, but not a section this wrapper writes: the data applies, the switch stays off.
        { "DeeplyNestedSection", component.withSection (deeplyNestedSection (400000), deeplyNestedSection (400000).getSize()),
          true, false },
        { "SectionClaimingGigabytes", component.withSection (hugeBinarySection(), hugeBinarySection().getSize()), true,
          false },
        { "NothingButTheTail", tailOnly(), false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setMarker (instance, 0.0f);
        bypass->setValueNotifyingHost (0.0f);
        processSilence (instance);

        const auto state = component.hostStateWith (c.componentBytes);
        instance.setStateInformation (state.getData(), (int) state.getSize());
        processSilence (instance);

        EXPECT_EQ (markerValue (instance), c.applied ? 1.0f : 0.0f);
        EXPECT_EQ (bypass->getValue() >= 0.5f, c.bypassed);
    }
}

TEST (WrapperState, Lv2RefusesAStateWhoseSizeTheTextCannotHold)
{
    // Saved by 1.0.1 with band 3 switched on; the state is "<size>.<characters>".
    juce::String intact;
    {
        juce::MemoryBlock fixture;
        const auto file = juce::File (getHostTestOptions().fixtures).getChildFile ("state-1.0.1-lv2.ttl");
        ASSERT_TRUE (file.loadFileAsData (fixture)) << file.getFullPathName();
        intact = fixture.toString();
    }
    ASSERT_TRUE (intact.contains ("\"4272."));

    auto plugin = loadPlugin (Format::lv2);
    ASSERT_NE (plugin.instance, nullptr);
    auto& instance = *plugin.instance;
    processSilence (instance);

    const struct
    {
        const char* name;
        const char* size;
        bool applied;
    } cases[] = {
        { "Intact", "4272", true },
        { "Negative", "-1", false },
        { "LargerThanTheText", "2147483647", false },
        { "BeyondAnyInteger", "99999999999999999999", false },
        { "Missing", "", false },
        { "NotANumber", "12x4", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setMarker (instance, 0.0f);

        const auto text = intact.replace ("\"4272.", "\"" + juce::String (c.size) + ".");
        instance.setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
        processSilence (instance);

        EXPECT_EQ (markerValue (instance), c.applied ? 1.0f : 0.0f);
    }
}
