// What a host learns of the parameter values, through the plain plug-in interfaces: the LV2 notify
// port after instantiation, after a restored state and in answer to patch:Get; and the VST3
// controller's notification after a preset is loaded, under a host lock like Ardour's.

#include "FactoryPresetValues.h"
#include "HostTestOptions.h"
#include "HostedPlugin.h"
#include "MinimalLv2Host.h"

// The SDK's definitions are compiled into JUCE's hosting code already.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

using namespace hosted;

namespace
{
//==============================================================================
/** One instance of the LV2 plug-in with its ports connected, run block by block with silence. */
class Lv2Instance
{
public:
    /** A value the plug-in announced with patch:Set, with the atom type it came as. */
    struct Announced
    {
        float value = 0.0f;
        std::string type;
    };

    // Any step that fails leaves handle null, so valid() reports false and the destructor does
    // nothing; every port is connected before activate is called.
    Lv2Instance()
    {
        // A null descriptor means the plug-in could not be found, and the instance stays unusable.
        descriptor = lv2host::pluginDescriptor();

        if (descriptor == nullptr)
            return;

        handle = descriptor->instantiate (descriptor, sampleRate, lv2host::bundlePath().c_str(), host.getFeatures());

        if (handle == nullptr)
            return;

        // Each audio port gets its own zeroed buffer of blockSize floats kept alive in audio, and
        // moving the inner vectors as the outer one grows keeps each buffer's address. Atom ports
        // share inputAtoms or outputAtoms by direction, the control port whose symbol matches
        // "enabled" with its quotes gets enabled, and every other control port shares
        // otherControl.
        for (const auto& port : lv2host::readDeclaredPorts())
        {
            if (port.isAudio())
                descriptor->connect_port (handle, port.index, audio.emplace_back (blockSize, 0.0f).data());
            else if (port.isAtom())
                descriptor->connect_port (handle, port.index, port.input ? inputAtoms.data() : outputAtoms.data());
            else if (port.symbol == "\"enabled\"")
                descriptor->connect_port (handle, port.index, &enabled);
            else
                descriptor->connect_port (handle, port.index, &otherControl);
        }

        // activate is optional in an LV2 descriptor, so it is called only when present.
        if (descriptor->activate != nullptr)
            descriptor->activate (handle);
    }

    ~Lv2Instance()
    {
        // Nothing was instantiated, so there is nothing to deactivate or clean up.
        if (handle == nullptr)
            return;

        // Deactivate, like activate, is optional and must come before cleanup.
        if (descriptor->deactivate != nullptr)
            descriptor->deactivate (handle);

        descriptor->cleanup (handle);
    }

    bool valid() const { return handle != nullptr; }

    /** Runs one block, sending patch:Get for the property given (all when empty) if asked to, and
        returns the values announced on the notify port by parameter identifier.
    */
    std::map<std::string, Announced> run (std::optional<std::string> patchGetProperty = std::nullopt)
    {
        // The forge rewrites inputAtoms from its start on every run, so a block's events never
        // carry over into the next block.
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, host.getMap());
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (inputAtoms.data()),
                                   inputAtoms.size() * sizeof (uint64_t));
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);

        // With nullopt the input sequence stays empty; with an empty string it carries a patch:Get
        // without a property; otherwise the property is the URID of lv2Uri + ":" + the identifier,
        // so "mix" asks for "<lv2Uri>:mix".
        if (patchGetProperty.has_value())
        {
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, host.map (LV2_PATCH__Get));

            if (! patchGetProperty->empty())
            {
                lv2_atom_forge_key (&forge, host.map (LV2_PATCH__property));
                lv2_atom_forge_urid (&forge,
                                     host.map ((getHostTestOptions().lv2Uri + ":" + *patchGetProperty).c_str()));
            }

            lv2_atom_forge_pop (&forge, &object);
        }

        lv2_atom_forge_pop (&forge, &sequence);

        // Before each run the output port is marked as a Chunk whose size is the space the plug-in
        // may fill: 8192 words of 8 bytes, 65536 bytes, less the 8-byte atom header, 65528 bytes.
        auto* output = reinterpret_cast<LV2_Atom_Sequence*> (outputAtoms.data());
        output->atom.type = host.map (LV2_ATOM__Chunk);
        output->atom.size = (uint32_t) (outputAtoms.size() * sizeof (uint64_t) - sizeof (LV2_Atom));

        // The plug-in replaces the Chunk with its own sequence during run, and that sequence is
        // what gets parsed.
        descriptor->run (handle, blockSize);
        return announcedValues (*output);
    }

    /** Restores a state as a host loading an LV2 preset does: the wrapper's string under its key. */
    bool restore (const std::string& stateString)
    {
        // A plug-in without the state extension cannot be restored, and restore returns false.
        const auto* state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));

        if (state == nullptr)
            return false;

        // The retrieve callback has no captures so that it converts to the plain function pointer
        // the state interface takes; the host, needed for URID mapping, and the text reach it
        // through this struct passed as the handle.
        struct Retrieval
        {
            Lv2Instance& self;
            const std::string& text;
        } retrieval{ *this, stateString };

        const auto retrieve = [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type,
                                  uint32_t* flags) -> const void*
        {
            auto& r = *static_cast<Retrieval*> (h);

            // Only the key lv2Uri + ":StateString" is answered; any other key gets nullptr,
            // meaning no value stored.
            if (key != r.self.host.map ((getHostTestOptions().lv2Uri + ":StateString").c_str()))
                return nullptr;

            *size = r.text.size() + 1;
            *type = r.self.host.map (LV2_ATOM__String);
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            // The size set above counts the terminating null, as LV2 strings include it.
            return r.text.c_str();
        };

        // Restore is called with no flags and no features, and only LV2_STATE_SUCCESS counts as
        // restored.
        return state->restore (handle, retrieve, &retrieval, 0, nullptr) == LV2_STATE_SUCCESS;
    }

private:
    // Only patch:Set objects are read; other events are skipped, and a second Set for the same
    // identifier in one block replaces the first.
    std::map<std::string, Announced> announcedValues (const LV2_Atom_Sequence& sequence)
    {
        std::map<std::string, Announced> values;
        const auto prefix = getHostTestOptions().lv2Uri + ":";

        LV2_ATOM_SEQUENCE_FOREACH (&sequence, event)
        {
            if (event->body.type != host.map (LV2_ATOM__Object))
                continue;

            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

            if (object->body.otype != host.map (LV2_PATCH__Set))
                continue;

            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, host.map (LV2_PATCH__property), &property, host.map (LV2_PATCH__value), &value,
                                 0);

            // A patch:Set whose property is missing or not a URID is reported as a test failure
            // and left out of the result.
            if (property == nullptr || value == nullptr || property->type != host.map (LV2_ATOM__URID))
            {
                ADD_FAILURE() << "a patch:Set without property or value";
                continue;
            }

            const auto uri = host.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
            const auto type = host.unmap (value->type);
            Announced announced{ 0.0f, type };

            // Float, Int and Bool bodies are converted to float; any other type fails the test and
            // keeps the value 0 with its type recorded.
            if (value->type == host.map (LV2_ATOM__Float))
                announced.value = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
            else if (value->type == host.map (LV2_ATOM__Int))
                announced.value = (float) reinterpret_cast<const LV2_Atom_Int*> (value)->body;
            else if (value->type == host.map (LV2_ATOM__Bool))
                announced.value = (float) reinterpret_cast<const LV2_Atom_Bool*> (value)->body;
            else
                ADD_FAILURE() << uri << " came as " << type;

            // The property URI must begin with the plug-in's URI and a colon, and the identifier
            // is what follows it, so "<lv2Uri>:mix" is stored under "mix".
            EXPECT_EQ (uri.rfind (prefix, 0), 0u) << uri;
            values[uri.substr (prefix.size())] = announced;
        }

        return values;
    }

    lv2host::MinimalLv2Host host;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    std::vector<std::vector<float>> audio;
    // The buffers are held as uint64_t so that atoms start on 8-byte boundaries; the input holds
    // 4096 bytes and the output 65536.
    std::vector<uint64_t> inputAtoms = std::vector<uint64_t> (512, 0), outputAtoms = std::vector<uint64_t> (8192, 0);
    // enabled starts at 1, and every unnamed control port reads the shared otherControl value of
    // 0.
    float enabled = 1.0f, otherControl = 0.0f;
};

/** The state string the bundle's presets.ttl stores for a preset, found by its label. */
std::string lv2PresetState (const std::string& presetName)
{
    // The file is searched as text rather than parsed: the first StateString after the preset's
    // label is taken, and if the label is not found the second search also yields npos and an
    // empty string is returned.
    const auto ttl = lv2host::readFile (lv2host::bundlePath() / "presets.ttl");
    const auto label = ttl.find ("rdfs:label \"" + presetName + "\"");
    const auto key = ttl.find (":StateString> \"", label);

    if (label == std::string::npos || key == std::string::npos)
        return {};

    // The value runs from just after the opening quote up to the next quote.
    const auto start = ttl.find ('"', key) + 1;
    return ttl.substr (start, ttl.find ('"', start) - start);
}

void expectAnnounced (const std::map<std::string, Lv2Instance::Announced>& announced,
                      const std::map<juce::String, float>& expected)
{
    // Exactly one announcement per parameter is required, no more and no fewer.
    EXPECT_EQ (announced.size(), expectedParameters().size());

    for (const auto& p : expectedParameters())
    {
        // Announcements are keyed by parameter identifier while expected values are keyed by
        // parameter name, and expected.at throws if a name is absent.
        const auto found = announced.find (p.id.toStdString());

        if (found == announced.end())
        {
            ADD_FAILURE() << p.id << " was not announced";
            continue;
        }

        EXPECT_NEAR (found->second.value, expected.at (p.name), 1.0e-3f) << p.id;
        // Floats for every kind: Ardour 7 ignores other types in a plug-in's patch:Set.
        EXPECT_EQ (found->second.type, LV2_ATOM__Float) << p.id;
    }
}
} // namespace

// The first block after instantiation must report every default value, and the block after it must
// report nothing.
TEST (Lv2ValueReports, EveryValueIsAnnouncedAfterInstantiation)
{
    Lv2Instance instance;
    ASSERT_TRUE (instance.valid());

    std::map<juce::String, float> defaults;

    for (const auto& p : expectedParameters())
        defaults[p.name] = p.defaultValue;

    expectAnnounced (instance.run(), defaults);

    // Told once; a block without changes says nothing.
    EXPECT_TRUE (instance.run().empty());
}

TEST (Lv2ValueReports, EveryValueIsAnnouncedAfterEachFactoryPresetLoads)
{
    Lv2Instance instance;
    ASSERT_TRUE (instance.valid());
    // This first block takes up the announcements made after instantiation, so the runs below show
    // only what each restore causes.
    instance.run();

    for (const auto& preset : corvane::getFactoryPresets())
    {
        SCOPED_TRACE (preset.name);
        // Each factory preset's state is looked up in presets.ttl by its label, the preset's name.
        const auto state = lv2PresetState (preset.name);
        ASSERT_FALSE (state.empty()) << "presets.ttl has no state for " << preset.name;
        ASSERT_TRUE (instance.restore (state));

        // Unchanged values too (Mix stays at 100 %): the host may have believed anything before.
        expectAnnounced (instance.run(), valuesAfterLoading (preset));
    }
}

TEST (Lv2ValueReports, PatchGetIsAnsweredForAllOrTheOneAskedFor)
{
    Lv2Instance instance;
    ASSERT_TRUE (instance.valid());
    // The instantiation announcements are drained first, so the next answers come from patch:Get
    // alone.
    instance.run();

    std::map<juce::String, float> defaults;

    for (const auto& p : expectedParameters())
        defaults[p.name] = p.defaultValue;

    // A patch:Get without a property must be answered with every parameter's value.
    expectAnnounced (instance.run (std::string()), defaults);

    // A patch:Get naming mix must be answered with that one value only, its default of 100.
    const auto mixOnly = instance.run (std::string ("mix"));
    ASSERT_EQ (mixOnly.size(), 1u);
    ASSERT_EQ (mixOnly.count ("mix"), 1u);
    EXPECT_FLOAT_EQ (mixOnly.at ("mix").value, 100.0f);

    // A property the plug-in does not have gets no answer at all.
    EXPECT_TRUE (instance.run (std::string ("no_such_parameter")).empty());
}

//==============================================================================
namespace
{
using namespace Steinberg;

/** A component handler that, like Ardour's, takes a non-recursive lock in restartComponent which the
    host also holds while it hands a preset to the plug-in. A call from the thread holding the lock
    would hang a real host; here it is counted instead.
*/
class LockingComponentHandler : public Vst::IComponentHandler
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        // Only IComponentHandler and FUnknown are offered; any other interface is refused with a
        // null pointer.
        if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler::iid)
            || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = this;
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    // Reference counting is a no-op: the handler lives on the test's stack and is never deleted
    // through release.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    // Edits from the controller are accepted and ignored; only restartComponent matters here.
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        // If the calling thread is the one inside underHostLock, locking the non-recursive
        // std::mutex again would not return, so the call is counted instead and its flags are
        // dropped.
        if (holder.load() == std::this_thread::get_id())
        {
            ++callsThatWouldHang;
            return kResultOk;
        }

        // A call from another thread, such as the plug-in's message loop, waits for the lock
        // before recording its flags.
        const std::lock_guard<std::mutex> lock (hostLock);
        // Flags are combined with OR, so several calls between resets keep every bit any of them
        // set.
        restartFlags |= flags;
        return kResultOk;
    }

    /** Holds the host's lock for the duration of a call, as Ardour does around loading a preset. */
    template <typename Function>
    void underHostLock (Function&& function)
    {
        const std::lock_guard<std::mutex> lock (hostLock);
        // holder is set only after the lock is taken and cleared before it is released, so
        // restartComponent sees it set exactly while the lock is held by that thread.
        holder = std::this_thread::get_id();
        function();
        holder = std::thread::id();
    }

    // Both counters are atomic because restartComponent may run on another thread while the test
    // reads them.
    std::atomic<int> callsThatWouldHang{ 0 };
    std::atomic<int32> restartFlags{ 0 };

private:
    std::mutex hostLock;
    // A default thread id stands for no thread holding the lock.
    std::atomic<std::thread::id> holder;
};

/** The VST3 module's component and controller, created, initialised and connected as a host does. */
class Vst3Pair
{
public:
    Vst3Pair()
    {
        const auto binary = juce::File (getHostTestOptions().vst3Bundle)
                                .getChildFile ("Contents/x86_64-linux/Corvane.so")
                                .getFullPathName();
        // The binary is opened at the fixed Linux x86_64 path inside the bundle; any failure from
        // here on leaves later pointers null and valid() false.
        library = dlopen (binary.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

        if (library == nullptr)
            return;

        using EntryFunction = bool (*) (void*);
        using FactoryFunction = IPluginFactory* (*) ();

        // ModuleEntry is optional and, when exported, is given the library handle before the
        // factory is asked for.
        if (auto entry = reinterpret_cast<EntryFunction> (dlsym (library, "ModuleEntry")))
            entry (library);

        auto getFactory = reinterpret_cast<FactoryFunction> (dlsym (library, "GetPluginFactory"));
        factory = getFactory != nullptr ? getFactory() : nullptr;

        if (factory == nullptr)
            return;

        // Classes are picked by category; if more than one has a category, the last one listed
        // wins.
        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info;
            factory->getClassInfo (i, &info);

            if (std::strcmp (info.category, kVstAudioEffectClass) == 0)
            {
                // The component's class ID is kept because loadPreset matches it against the class
                // ID stored in the preset file.
                componentClass = FUID::fromTUID (info.cid);
                factory->createInstance (info.cid, Vst::IComponent::iid, (void**) &component);
            }
            else if (std::strcmp (info.category, kVstComponentControllerClass) == 0)
            {
                factory->createInstance (info.cid, Vst::IEditController::iid, (void**) &controller);
            }
        }

        if (component == nullptr || controller == nullptr)
            return;

        // Both parts are initialised without a host context.
        component->initialize (nullptr);
        controller->initialize (nullptr);

        // The connection points carry messages between component and controller, and each must be
        // connected to the other.
        component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint);
        controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint);

        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }
    }

    ~Vst3Pair()
    {
        // Teardown runs in reverse: disconnect, release the connection points, detach the handler
        // before terminating the controller, then the component, then the factory.
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }

        for (FUnknown* object : { (FUnknown*) componentPoint, (FUnknown*) controllerPoint })
            if (object != nullptr)
                object->release();

        if (controller != nullptr)
        {
            controller->setComponentHandler (nullptr);
            controller->terminate();
            controller->release();
        }

        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }

        if (factory != nullptr)
            factory->release();
    }

    // Connection points can only exist once component and controller were both created and
    // initialised, so checking them covers the whole setup.
    bool valid() const { return componentPoint != nullptr && controllerPoint != nullptr; }

    /** What the controller says of each of the plug-in's parameters, by name; the wrapper's own
        bypass switch is left out.
    */
    std::map<juce::String, Vst::ParameterInfo> parameterInfos() const
    {
        std::map<juce::String, Vst::ParameterInfo> infos;

        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info{};
            controller->getParameterInfo (i, info);

            // The parameter marked as bypass is left out; the rest are keyed by title converted
            // from UTF-16, and a repeated title would replace the earlier entry.
            if ((info.flags & Vst::ParameterInfo::kIsBypass) != 0)
                continue;
            infos[juce::String (juce::CharPointer_UTF16 (
                reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title)))] = info;
        }

        return infos;
    }

    void* library = nullptr; // never closed, as for the other tests that open the plug-in
    IPluginFactory* factory = nullptr;
    FUID componentClass;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
};

template <typename Predicate>
bool waitFor (Predicate&& predicate)
{
    // Polls every 5 ms for up to 10 s; after the deadline it returns false without checking the
    // predicate again.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    while (! predicate())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    return true;
}
} // namespace

TEST (Vst3ValueReports, APresetLoadedUnderTheHostsLockNotifiesTheHostAfterwards)
{
    Vst3Pair plugin;
    ASSERT_TRUE (plugin.valid());

    LockingComponentHandler handler;
    // The handler must be in place before any preset is loaded, or the controller has no one to
    // notify.
    ASSERT_EQ (plugin.controller->setComponentHandler (&handler), kResultOk);

    const auto infos = plugin.parameterInfos();
    // One entry per expected parameter must exist, or infos.at below would throw.
    ASSERT_EQ (infos.size(), expectedParameters().size());
    const auto presetFolder = juce::File (getHostTestOptions().vst3Presets);

    for (const auto& preset : corvane::getFactoryPresets())
    {
        SCOPED_TRACE (preset.name);
        juce::MemoryBlock file;
        ASSERT_TRUE (presetFolder.getChildFile (juce::String (preset.name) + ".vstpreset").loadFileAsData (file));

        // Flags are cleared for each preset so that a notification left over from the previous
        // load cannot pass the check.
        handler.restartFlags = 0;
        bool loaded = false;

        // What Ardour's load_preset does: the preset file's state to the component, then to the
        // controller, all while holding the lock its restartComponent takes.
        handler.underHostLock (
            [&]
            {
                // The stream is created with one reference and released once loadPreset returns.
                auto* stream = new MemoryStream (file.getData(), (TSize) file.getSize());
                loaded =
                    Vst::PresetFile::loadPreset (stream, plugin.componentClass, plugin.component, plugin.controller);
                stream->release();
            });

        ASSERT_TRUE (loaded);
        // A restartComponent call made while the lock was held would hang such a host.
        EXPECT_EQ (handler.callsThatWouldHang.load(), 0) << "restartComponent was called under the host's lock";

        // The notification arrives once the plug-in's message loop runs.
        EXPECT_TRUE (waitFor ([&] { return (handler.restartFlags.load() & Vst::kParamValuesChanged) != 0; }));

        const auto expectedValues = valuesAfterLoading (preset);

        // Each parameter's normalised value on the controller must match what the preset sets,
        // converted to VST3's normalised range, within 1e-4.
        for (const auto& p : expectedParameters())
            EXPECT_NEAR (plugin.controller->getParamNormalized (infos.at (p.name).id),
                         expectedNormalised (Format::vst3, p, expectedValues.at (p.name)), 1.0e-4)
                << p.name;
    }
}

TEST (Vst3ValueReports, ChoicesAreListsAndSwitchesHaveOneStep)
{
    Vst3Pair plugin;
    ASSERT_TRUE (plugin.valid());
    ASSERT_EQ (plugin.parameterInfos().size(), expectedParameters().size());

    for (const auto& [name, info] : plugin.parameterInfos())
    {
        SCOPED_TRACE (name);
        // Parameter kinds are told apart by their names: a name ending in " Source" has three
        // choices and one in " Detect" two, both shown as lists, with stepCount one less than the
        // number of choices.
        const auto isList = (info.flags & Vst::ParameterInfo::kIsList) != 0;

        if (name.endsWith (" Source"))
        {
            EXPECT_EQ (info.stepCount, 2);
            EXPECT_TRUE (isList);
        }
        else if (name.endsWith (" Detect"))
        {
            EXPECT_EQ (info.stepCount, 1);
            EXPECT_TRUE (isList);
        }
        else if (name == "Power" || name.endsWith (" Active") || name.endsWith (" Bypass"))
        {
            EXPECT_EQ (info.stepCount, 1);
            EXPECT_FALSE (isList);
        }
        else
        {
            // Every other parameter is continuous, with stepCount 0.
            EXPECT_EQ (info.stepCount, 0);
            EXPECT_FALSE (isList);
        }

        // Every parameter, of any kind, must be automatable.
        EXPECT_NE (info.flags & Vst::ParameterInfo::kCanAutomate, 0);
    }
}
