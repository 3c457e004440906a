# JUCE 7.0.5's AudioProcessorValueTreeState starts its flush timer before it has added its
# parameters and made its tree. A plug-in wrapper that creates the processor on the host's thread
# while JUCE's own message thread runs (the LV2 wrapper on Linux always does) can then have the
# timer walk the parameter table while the other thread fills it (a map read while it is written)
# and flush values into trees that do not exist yet (saved states then lack those values). Seen as a
# burst of JUCE assertions in a hosted LV2 test on a loaded machine.
#
# The patched copy starts the timer once the state object is complete. Configuring stops if the
# constructor ever changes.

function (corvane_use_complete_value_tree_state)
    get_target_property (moduleRoot juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
    set (original "${moduleRoot}/juce_audio_processors/utilities/juce_AudioProcessorValueTreeState.cpp")
    set (patchRoot "${CMAKE_BINARY_DIR}/value-tree-state-fix")
    set (patched "${patchRoot}/juce_AudioProcessorValueTreeState.cpp")

    file (READ "${original}" text)
    corvane_replace_exactly (text
        "    : AudioProcessorValueTreeState (processorToConnectTo, undoManagerToUse)
{
"
        "    : processor (processorToConnectTo), undoManager (undoManagerToUse)
{
    state.addListener (this);
"
        "${original}" cmake/ValueTreeStateFix.cmake)
    corvane_replace_exactly (text
        "    state = ValueTree (valueTreeType);
}"
        "    state = ValueTree (valueTreeType);
    startTimerHz (10);
}"
        "${original}" cmake/ValueTreeStateFix.cmake)
    corvane_write_if_different ("${patched}" "${text}")
    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")

    corvane_swap_module_file (juce_audio_processors utilities/juce_AudioProcessorValueTreeState.cpp "${patched}"
                              "${patchRoot}")
endfunction ()

corvane_use_complete_value_tree_state ()
