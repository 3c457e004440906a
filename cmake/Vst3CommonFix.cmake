# JUCE 7.0.5's VST3 wrapper copies a bus-mapping object, with the vector inside it, for every bus
# on every audio block: two heap allocations per block on the host's audio thread. JUCE 7.0.6
# fixed it by taking the mapping by reference. The wrapper includes the header through the module
# search path, so a patched copy in a folder searched first takes its place for the VST3 target
# only. As with the LV2 fix, the copy is made at configure time from the installed JUCE, and
# configuring stops if a replaced text ever changes.

function (corvane_use_allocation_free_vst3_common)
    get_target_property (moduleRoot juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
    set (original "${moduleRoot}/juce_audio_processors/format_types/juce_VST3Common.h")
    set (overrideRoot "${CMAKE_BINARY_DIR}/vst3-common")
    set (patched "${overrideRoot}/juce_audio_processors/format_types/juce_VST3Common.h")

    file (READ "${original}" text)
    corvane_replace_exactly (text "            const auto mapping = map[busIndex];"
                             "            const auto& mapping = map[busIndex];" "${original}" cmake/Vst3CommonFix.cmake)

    # The wrapper's restarter tells the host on the message thread at once when called there; a host
    # holding a lock around the call would take it again. restartLater always waits for the next
    # message-thread callback.
    corvane_replace_exactly (text
        "    void restart (int32 newFlags)
    {"
        "    void restartLater (int32 newFlags)
    {
        if (newFlags == 0)
            return;

        flags.fetch_or (newFlags);
        triggerAsyncUpdate();
    }

    void restart (int32 newFlags)
    {"
        "${original}" cmake/Vst3CommonFix.cmake)
    corvane_write_if_different ("${patched}" "${text}")
    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")

    target_include_directories (Corvane_VST3 BEFORE PRIVATE "${overrideRoot}")
endfunction ()

corvane_use_allocation_free_vst3_common ()
