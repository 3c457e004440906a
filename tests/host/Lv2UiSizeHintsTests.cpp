// Opens the built LV2 UI the way suil's X11 wrapper does for GTK hosts such as jalv: inside a
// window of the host's, with the ui:resize feature. Such a host takes the UI window's size hints as
// the widget's limits, so they must follow every size change, or a smaller size never takes hold.

#include "HostTestOptions.h"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

namespace
{
// The bundle folder comes from the test options; the plug-in library and the UI are both loaded
// from it.
std::filesystem::path bundle()
{
    return std::filesystem::path (getHostTestOptions().lv2Folder) / "Corvane.lv2";
}

// URID map handed to the plug-in and the UI: a new URI gets the next integer, starting at 1, and a
// URI seen before keeps its first number.
struct UriMap
{
    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& uris = static_cast<UriMap*> (handle)->uris;
        // The new number is computed before the insert, and emplace leaves an existing key alone.
        // So the first URI gets 1 and the second gets 2. Mapping the first again finds its key and
        // returns 1.
        return uris.emplace (uri, (LV2_URID) uris.size() + 1).first->second;
    }

    std::map<std::string, LV2_URID> uris;
    // The handle points at this object, so the map's callback reaches this instance's table, not a
    // copy's.
    LV2_URID_Map data{ this, map };
};

/** What the host learnt through ui:resize. */
struct ResizeRequests
{
    // The UI calls this through ui:resize. It keeps only the latest size, counts the calls and
    // returns 0 to accept the size.
    static int resize (LV2UI_Feature_Handle handle, int width, int height)
    {
        auto& self = *static_cast<ResizeRequests*> (handle);
        self.width = width;
        self.height = height;
        ++self.count;
        return 0;
    }

    int width = 0, height = 0, count = 0;
};

// The WM_NORMAL_HINTS fields the test checks. The flags say which of them the UI actually set.
struct Hints
{
    long flags = 0;
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0, baseWidth = 0, baseHeight = 0;
};

class Lv2UiSizeHints : public ::testing::Test
{
protected:
    // The order matters. The parent window is mapped and synced before the UI is created in it,
    // and the plug-in instance exists before the UI, which reaches it through instance-access.
    // Without a display GTEST_SKIP leaves SetUp early, and TearDown copes with the null members.
    void SetUp() override
    {
        display = XOpenDisplay (nullptr);

        if (display == nullptr)
            GTEST_SKIP() << "no display";

        // The parent is larger than any size the test later sets on the UI.
        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1900, 1060, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);

        library = dlopen ((bundle() / "libCorvane.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (library, nullptr) << dlerror();

        // Index 0 picks the library's first plug-in, and the later call with 0 picks its first UI.
        const auto pluginDescriptor = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor")) (0);
        const auto uiDescriptorFunction =
            reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor"));
        ASSERT_NE (pluginDescriptor, nullptr);
        ASSERT_NE (uiDescriptorFunction, nullptr);
        uiDescriptor = uiDescriptorFunction (0);
        ASSERT_NE (uiDescriptor, nullptr);

        // The least a JUCE plug-in needs: bounded blocks of a known maximum length.
        const LV2_Options_Option options[] = { { LV2_OPTIONS_INSTANCE, 0,
                                                 UriMap::map (&uriMap, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
                                                 UriMap::map (&uriMap, LV2_ATOM__Int), &maxBlock },
                                               { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        const LV2_Feature optionsFeature{ LV2_OPTIONS__options, (void*) options };
        const LV2_Feature boundedFeature{ LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* pluginFeatures[] = { &mapFeature, &optionsFeature, &boundedFeature, nullptr };
        // The instance runs at 48 kHz and gets only URID map, the maximum block length option and
        // bounded blocks.
        plugin = pluginDescriptor->instantiate (pluginDescriptor, 48000.0, bundle().c_str(), pluginFeatures);
        ASSERT_NE (plugin, nullptr);

        const LV2_Feature instanceFeature{ LV2_INSTANCE_ACCESS_URI, plugin };
        const LV2_Feature parentFeature{ LV2_UI__parent, (void*) parent };
        // The feature points at the fixture's resize member, whose handle is requests, so every
        // size the UI asks for is recorded there.
        const LV2_Feature resizeFeature{ LV2_UI__resize, &resize };
        const LV2_Feature* uiFeatures[] = { &mapFeature, &instanceFeature, &parentFeature, &resizeFeature, nullptr };

        // The write callback drops every message the UI sends to the plug-in. The widget
        // out-parameter receives the UI's X window, which readHints queries.
        ui = uiDescriptor->instantiate (
            uiDescriptor, getHostTestOptions().lv2Uri.c_str(), bundle().c_str(),
            [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}, nullptr, &widget, uiFeatures);
        ASSERT_NE (ui, nullptr);
        ASSERT_NE (widget, nullptr);

        // The idle interface runs the UI's queued work. The UI's own resize interface lets the
        // test resize it the way a host does.
        idle = static_cast<const LV2UI_Idle_Interface*> (uiDescriptor->extension_data (LV2_UI__idleInterface));
        hostResize = static_cast<const LV2UI_Resize*> (uiDescriptor->extension_data (LV2_UI__resize));
        ASSERT_NE (idle, nullptr);
        ASSERT_NE (hostResize, nullptr);
        // The first idle rounds let the UI settle on its opening size and report it through
        // ui:resize, which the test requires before anything else.
        runIdle();
    }

    // The UI is cleaned up before the plug-in it holds, and the X windows last. The plug-in
    // descriptor is looked up again because SetUp kept it only in a local.
    void TearDown() override
    {
        if (ui != nullptr)
            uiDescriptor->cleanup (ui);

        if (plugin != nullptr)
            reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor")) (0)->cleanup (plugin);

        if (display != nullptr)
        {
            XDestroyWindow (display, parent);
            XCloseDisplay (display);
        }
    }

    /** The host's idle calls, which run the UI's messages. */
    void runIdle()
    {
        // Twenty rounds 5 ms apart, about 100 ms in all, give the UI's messages time to run
        // between idle calls.
        for (int i = 0; i < 20; ++i)
        {
            idle->idle (ui);
            usleep (5000);
        }
    }

    // XSync flushes this connection and waits for the server before the hints are read. The widget
    // pointer carries the X window id.
    Hints readHints()
    {
        XSizeHints hints{};
        long supplied = 0;
        XSync (display, False);
        XGetWMNormalHints (display, (Window) widget, &hints, &supplied);
        return { hints.flags,      hints.min_width,  hints.min_height, hints.max_width,
                 hints.max_height, hints.base_width, hints.base_height };
    }

    void expectHintsState (int width, int height, const char* when)
    {
        const auto hints = readHints();
        // All three flags must be set. Min, max and base must all equal the given size, so the
        // window manager cannot give the widget any other size.
        const long wanted = PMinSize | PMaxSize | PBaseSize;
        EXPECT_EQ (hints.flags & wanted, wanted) << when;
        EXPECT_EQ (hints.minWidth, width) << when;
        EXPECT_EQ (hints.minHeight, height) << when;
        EXPECT_EQ (hints.maxWidth, width) << when;
        EXPECT_EQ (hints.maxHeight, height) << when;
        EXPECT_EQ (hints.baseWidth, width) << when;
        EXPECT_EQ (hints.baseHeight, height) << when;
    }

    UriMap uriMap;
    LV2_Feature mapFeature{ LV2_URID__map, &uriMap.data };
    const int32_t maxBlock = 512;
    ResizeRequests requests;
    // Members initialise in declaration order, so uriMap and requests exist before the features
    // that point at them.
    LV2UI_Resize resize{ &requests, ResizeRequests::resize };

    Display* display = nullptr;
    Window parent = 0;
    void* library = nullptr; // never closed: JUCE code must not be unloaded while this process runs
    LV2_Handle plugin = nullptr;
    const LV2UI_Descriptor* uiDescriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    LV2UI_Widget widget = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    const LV2UI_Resize* hostResize = nullptr;
};
} // namespace

// The first size is whatever the UI itself requested on opening. The later sizes come from the
// host side through ui_resize.
TEST_F (Lv2UiSizeHints, TheWindowStatesEachNewSizeAsItsLimits)
{
    ASSERT_GT (requests.count, 0);
    expectHintsState (requests.width, requests.height, "when opened");

    // A smaller size, then a larger one: the limits follow both ways.
    for (const auto& [width, height] : { std::pair{ 840, 500 }, std::pair{ 1344, 800 } })
    {
        // The UI applies the new size on idle, so the hints are read only after runIdle.
        hostResize->ui_resize (ui, width, height);
        runIdle();
        expectHintsState (width, height, (std::to_string (width) + " x " + std::to_string (height)).c_str());
    }
}
