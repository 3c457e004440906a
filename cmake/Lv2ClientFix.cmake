# JUCE 7.0.5's LV2 wrapper copies every audio input port into its buffer without checking that
# the host connected it. Our sidechain bus is enabled by default, so the bundle declares its ports
# as required and well-behaved hosts connect them; but a host that leaves them unconnected anyway
# (or connects them to null when a route goes away) would make the plug-in read through a null
# pointer inside run(), before processBlock is reached, where the processor cannot guard it.
#
# Wrapping the exported descriptor is not an option: JUCE's LV2 UI and state interface cast the
# instance handle straight to JUCE's own instance class. Instead, the LV2 wrapper is compiled from
# a copy of JUCE's client source in which that one copy treats an unconnected input as silence.
# The copy is made at configure time from the installed JUCE, so JUCE's (and Debian's) other
# changes still arrive; if the line ever changes, configuring stops here so that the fix is
# revisited rather than silently lost.

function (corvane_use_null_safe_lv2_client)
    get_target_property (moduleRoot juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set (original "${moduleRoot}/juce_audio_plugin_client/LV2/juce_LV2_Client.cpp")
    set (wrapperSource "${moduleRoot}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp")
    set (patched "${CMAKE_BINARY_DIR}/lv2-client/juce_LV2_Client.cpp")

    set (unsafeCopy
        "            audio.copyFrom (i, 0, ports.getBufferForAudioInput (i), audio.getNumSamples());")
    set (safeCopy "        {
            if (const auto* source = ports.getBufferForAudioInput (i))
                audio.copyFrom (i, 0, source, audio.getNumSamples());
            else
                audio.clear (i, 0, audio.getNumSamples());
        }")

    corvane_patched_copy ("${original}" "${unsafeCopy}" "${safeCopy}" "${patched}" cmake/Lv2ClientFix.cmake)

    # The wrapper library's only source includes the original; swap it for the patched copy.
    corvane_swap_interface_source (juce_audio_plugin_client_LV2 "${wrapperSource}" "${patched}")
endfunction ()

corvane_use_null_safe_lv2_client ()
