// What hosts see of the presets and programs: the factory presets as files in the hosts' preset
// browsers, one named program, and states saved by earlier releases.

#include "FactoryPresetValues.h"
#include "FactoryPresets.h"
#include "HostTestOptions.h"
#include "HostedPlugin.h"
#include "MessagePump.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <map>

using namespace hosted;

namespace
{
/** The plug-in's own state tree inside the state a JUCE host saves for it. */
juce::ValueTree pluginState (Format format, juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    juce::MemoryBlock blob;

    if (format == Format::vst3)
    {
        // JUCE's VST3 host keeps the component's state as base64 inside its own XML.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

        if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
            return {};

        blob.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
    }
    else
    {
        // JUCE's LV2 host saves the turtle of a preset whose state holds the wrapper's string.
        const auto key = juce::String (getHostTestOptions().lv2Uri) + ":StateString> \"";
        const auto text = hostState.toString();
        const auto start = text.indexOf (key);

        if (start < 0)
            return {};

        blob.fromBase64Encoding (text.substring (start + key.length()).upToFirstOccurrenceOf ("\"", false, false));
    }

    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

/** Moves the plug-in away from every factory preset, so that a load has something to undo. */
void changeEverythingAPresetSets (juce::AudioPluginInstance& instance)
{
    for (const auto& [name, value] : { std::pair<const char*, float>{ "Power", 0.0f },
                                       { "Mix", 0.3f },
                                       { "Output", 0.8f },
                                       { "Band 1 Active", 0.0f },
                                       { "Band 2 Source", 1.0f },
                                       { "Band 3 Threshold", 0.9f },
                                       { "Band 9 Active", 1.0f } })
        if (auto* p = findParameter (instance, name))
            p->setValueNotifyingHost (value);

    processSilence (instance);
}

/** Every program of every program list the VST3 component publishes, as Steinberg's validator
    reads them (JUCE's host shows program lists only behind a program-change parameter).
*/
juce::StringArray vst3ProgramNames (juce::AudioPluginInstance& instance)
{
    struct ComponentOf : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;

    instance.getExtensions (visitor);
    Steinberg::Vst::IUnitInfo* units = nullptr;

    if (visitor.component == nullptr
        || visitor.component->queryInterface (Steinberg::Vst::IUnitInfo::iid, (void**) &units) != Steinberg::kResultOk
        || units == nullptr)
    {
        ADD_FAILURE() << "the component offers no IUnitInfo";
        return {};
    }

    juce::StringArray names;

    for (Steinberg::int32 list = 0; list < units->getProgramListCount(); ++list)
    {
        Steinberg::Vst::ProgramListInfo info{};
        EXPECT_EQ (units->getProgramListInfo (list, info), Steinberg::kResultOk);

        for (Steinberg::int32 program = 0; program < info.programCount; ++program)
        {
            Steinberg::Vst::String128 name{};
            EXPECT_EQ (units->getProgramName (info.id, program, name), Steinberg::kResultOk);
            names.add (juce::String (
                juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))));
        }
    }

    units->release();
    return names;
}

class HostedPresets : public ::testing::TestWithParam<Format>
{
};

std::string formatName (const ::testing::TestParamInfo<Format>& testInfo)
{
    return nameOf (testInfo.param);
}
} // namespace

TEST_P (HostedPresets, EachFactoryPresetLoadsFromTheHostsPresetBrowserAsChosenInThePlugIn)
{
    auto plugin = loadPlugin (GetParam());
    ASSERT_NE (plugin.instance, nullptr);
    auto& instance = *plugin.instance;
    const auto presetFolder = juce::File (getHostTestOptions().vst3Presets);

    if (GetParam() == Format::vst3)
    {
        // The plug-in's program list holds only "Default"; the presets are files.
        EXPECT_EQ (presetFolder.getNumberOfChildFiles (juce::File::findFiles, "*.vstpreset"),
                   (int) corvane::getFactoryPresets().size());
    }
    else
    {
        // JUCE's LV2 host offers the bundle's presets as programs.
        ASSERT_EQ (instance.getNumPrograms(), (int) corvane::getFactoryPresets().size());
    }

    for (const auto& preset : corvane::getFactoryPresets())
    {
        SCOPED_TRACE (preset.name);
        changeEverythingAPresetSets (instance);

        if (GetParam() == Format::vst3)
        {
            juce::MemoryBlock file;
            ASSERT_TRUE (presetFolder.getChildFile (juce::String (preset.name) + ".vstpreset").loadFileAsData (file));
            ASSERT_TRUE (juce::VST3PluginFormat::setStateFromVSTPresetFile (&instance, file));
        }
        else
        {
            int program = -1;

            for (int i = 0; i < instance.getNumPrograms(); ++i)
                if (instance.getProgramName (i) == preset.name)
                    program = i;

            ASSERT_GE (program, 0) << "no LV2 preset named " << preset.name;
            instance.setCurrentProgram (program);
        }

        processSilence (instance);

        const auto expectedValues = valuesAfterLoading (preset);

        // The VST3 controller tells the host of the new values from its message thread once the
        // load has returned (a host may hold a lock around the load that its notification takes).
        const auto hostSeesThePreset = [&]
        {
            for (const auto& p : expectedParameters())
                if (std::abs (findParameter (instance, p.name)->getValue()
                              - expectedNormalised (GetParam(), p, expectedValues.at (p.name)))
                    > 1.0e-4f)
                    return false;

            return true;
        };

        EXPECT_TRUE (pumpMessagesUntil (hostSeesThePreset, 10000));

        for (const auto& p : expectedParameters())
        {
            auto* hostedParameter = findParameter (instance, p.name);
            ASSERT_NE (hostedParameter, nullptr);
            EXPECT_NEAR (hostedParameter->getValue(), expectedNormalised (GetParam(), p, expectedValues.at (p.name)),
                         1.0e-4f)
                << p.name;
        }

        // The plug-in's menu names the preset, unmodified, as after choosing it there.
        const auto state = pluginState (GetParam(), instance);
        EXPECT_EQ (state.getProperty ("uiCurrentPresetName").toString(), preset.name);
        EXPECT_FALSE ((bool) state.getProperty ("uiCurrentPresetIsUser", true));
        EXPECT_FALSE ((bool) state.getProperty ("uiCurrentPresetModified", true));
    }
}

TEST_P (HostedPresets, NoProgramIsUnnamed)
{
    auto plugin = loadPlugin (GetParam());
    ASSERT_NE (plugin.instance, nullptr);
    auto& instance = *plugin.instance;

    if (GetParam() == Format::vst3)
    {
        // Exactly the processor's one program, named.
        EXPECT_EQ (vst3ProgramNames (instance), juce::StringArray ("Default"));
        return;
    }

    // JUCE's LV2 host lists the bundle's presets as programs.
    ASSERT_GT (instance.getNumPrograms(), 0);

    for (int i = 0; i < instance.getNumPrograms(); ++i)
        EXPECT_TRUE (instance.getProgramName (i).trim().isNotEmpty()) << "program " << i;
}

TEST_P (HostedPresets, LoadsAHostStateSavedByTheReleaseWithTheUnnamedProgram)
{
    // Saved through this host from the 1.0.1 build whose program had no name, after setting Mix to
    // 25 %, switching band 3 on and its threshold to -30 dB.
    const auto fixture =
        juce::File (getHostTestOptions().fixtures)
            .getChildFile (GetParam() == Format::vst3 ? "state-1.0.1-vst3.bin" : "state-1.0.1-lv2.ttl");
    juce::MemoryBlock saved;
    ASSERT_TRUE (fixture.loadFileAsData (saved)) << fixture.getFullPathName();

    auto plugin = loadPlugin (GetParam());
    ASSERT_NE (plugin.instance, nullptr);
    auto& instance = *plugin.instance;
    processSilence (instance);
    instance.setStateInformation (saved.getData(), (int) saved.getSize());
    processSilence (instance);

    std::map<juce::String, float> changed{ { "Mix", 25.0f },
                                           { "Band 3 Active", 1.0f },
                                           { "Band 3 Threshold", -30.0f } };

    for (const auto& p : expectedParameters())
    {
        const auto found = changed.find (p.name);
        const auto value = found != changed.end() ? found->second : p.defaultValue;
        auto* hostedParameter = findParameter (instance, p.name);
        ASSERT_NE (hostedParameter, nullptr);
        EXPECT_NEAR (hostedParameter->getValue(), expectedNormalised (GetParam(), p, value), 1.0e-4f) << p.name;
    }
}

TEST_P (HostedPresets, NamesEveryChoiceOfTheSwitchesAndLists)
{
    auto plugin = loadPlugin (GetParam());
    ASSERT_NE (plugin.instance, nullptr);
    auto& instance = *plugin.instance;

    const std::pair<const char*, juce::StringArray> cases[]{ { "Power", { "Off", "On" } },
                                                             { "Band 4 Active", { "Off", "On" } },
                                                             { "Band 4 Source", { "Main", "Sidechain", "Both" } },
                                                             { "Band 4 Detect", { "Band", "Full" } } };

    // LV2 describes a parameter's kind by its range (atom:Bool, atom:Int) and names its values
    // with scale points; JUCE 7.0.5's LV2 host reads the names only from port properties, which
    // LV2 gives ports alone, so through it the LV2 choices are numbers (the bundle tests read the
    // names from the bundle itself).
    const auto hostShowsNames = GetParam() == Format::vst3;

    for (const auto& [name, choices] : cases)
    {
        SCOPED_TRACE (name);
        auto* p = findParameter (instance, name);
        ASSERT_NE (p, nullptr);
        EXPECT_TRUE (p->isDiscrete());
        EXPECT_EQ (p->getNumSteps(), choices.size());

        if (GetParam() == Format::lv2) // VST3 knows no switches, only one-step parameters
            EXPECT_EQ (p->isBoolean(), choices[0] == "Off");

        for (int i = 0; i < choices.size(); ++i)
        {
            const auto normalised = (float) i / (float) (choices.size() - 1);

            if (hostShowsNames)
                EXPECT_EQ (p->getText (normalised, 100), choices[i]);

            // Chosen by name (or by its place in the list), the choice reaches the plug-in and comes back.
            p->setValueNotifyingHost (hostShowsNames ? p->getValueForText (choices[i]) : normalised);
            processSilence (instance);
            EXPECT_NEAR (p->getValue(), normalised, 1.0e-6f);

            if (hostShowsNames)
                EXPECT_EQ (p->getText (p->getValue(), 100), choices[i]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPresets, ::testing::Values (Format::vst3, Format::lv2), formatName);
