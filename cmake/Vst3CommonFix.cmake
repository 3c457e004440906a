# JUCE 7.0.5's VST3 wrapper copies a bus-mapping object, with the vector inside it, for every bus
# on every audio block: two heap allocations per block on the host's audio thread. JUCE 7.0.6
# fixed it by taking the mapping by reference. The wrapper includes the header through the module
# search path, so a patched copy in a folder searched first takes its place for the VST3 target
# only. As with the LV2 fix, the copy is made at configure time from the installed JUCE, and
# configuring stops if the line ever changes.

function (corvane_use_allocation_free_vst3_common)
    get_target_property (moduleRoot juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
    set (original "${moduleRoot}/juce_audio_processors/format_types/juce_VST3Common.h")
    set (overrideRoot "${CMAKE_BINARY_DIR}/vst3-common")
    set (patched "${overrideRoot}/juce_audio_processors/format_types/juce_VST3Common.h")

    set (copyingLine "            const auto mapping = map[busIndex];")
    set (referenceLine "            const auto& mapping = map[busIndex];")
    corvane_patched_copy ("${original}" "${copyingLine}" "${referenceLine}" "${patched}" cmake/Vst3CommonFix.cmake)

    target_include_directories (Corvane_VST3 BEFORE PRIVATE "${overrideRoot}")
endfunction ()

corvane_use_allocation_free_vst3_common ()
