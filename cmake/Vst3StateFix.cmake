# JUCE 7.0.5's VST3 wrapper trusts the host's saved state in two places. It cuts its own private
# section off the end of the state by a size read from the state, unchecked, so a damaged state
# sends it reading far outside the data. And it reads that section, which holds only its bypass
# switch, with JUCE's binary tree reader, which believes every size and count in its input (a
# gigabyte allocation from a few bytes, recursion as deep as the data nests). A damaged project file
# must not take the host down: the patched copy refuses a section that does not fit, and reads the
# bypass switch by comparing the section with the two this wrapper writes.
#
# The same copy tells the host about the values a restored state brought from a later message-thread
# callback instead of from inside setComponentState: hosts may hold a lock around setComponentState
# that their restartComponent takes as well (Debian's Ardour 7.3 does, and hung on every preset it
# loaded). The values themselves are in place before setComponentState returns, as before.
#
# And it marks every discrete parameter with named values as a list, so hosts offer its choices
# instead of a continuous range between them.
#
# The wrapper's source includes its neighbours relative to itself; the copy includes them from the
# installed JUCE. Configuring stops if any of these texts ever changes.

function (corvane_use_checked_vst3_state)
    get_target_property (moduleRoot juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set (moduleDir "${moduleRoot}/juce_audio_plugin_client")
    set (original "${moduleDir}/VST3/juce_VST3_Wrapper.cpp")
    set (wrapperSource "${moduleDir}/juce_audio_plugin_client_VST3.cpp")
    set (patched "${CMAKE_BINARY_DIR}/vst3-state-fix/juce_VST3_Wrapper.cpp")

    file (READ "${original}" text)
    corvane_replace_exactly (text
        "                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);"
        "                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

                // The size comes from the data: a section that does not fit inside it is damage.
                if (size < jucePrivDataIdentifierSize + 2 * sizeof (uint64)
                    || privateDataSize > size - jucePrivDataIdentifierSize - 2 * sizeof (uint64))
                    return;

                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);"
        "${original}" cmake/Vst3StateFix.cmake)
    corvane_replace_exactly (text
        "                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
                setBypassed (static_cast<bool> (privateData.getProperty (\"Bypass\", var (false))));"
        "                // Only the sections written below are read: the binary tree reader believes
                // every size and count in the data.
                const auto section = [] (bool bypassed)
                {
                    MemoryOutputStream out;
                    ValueTree privateData (kJucePrivateDataIdentifier);
                    privateData.setProperty (\"Bypass\", var (bypassed), nullptr);
                    privateData.writeToStream (out);
                    return out.getMemoryBlock();
                };

                setBypassed (MemoryBlock (data, static_cast<size_t> (sizeInBytes)) == section (true));"
        "${original}" cmake/Vst3StateFix.cmake)
    corvane_replace_exactly (text
        "        if (auto* handler = getComponentHandler())
            handler->restartComponent (Vst::kParamValuesChanged);

        return Vst::EditController::setComponentState (stream);"
        "        componentRestarter.restartLater (Vst::kParamValuesChanged);

        return Vst::EditController::setComponentState (stream);"
        "${original}" cmake/Vst3StateFix.cmake)
    corvane_replace_exactly (text
        "                info.stepCount = (Steinberg::int32) (numSteps > 0 && numSteps < 0x7fffffff ? numSteps - 1 : 0);
            }"
        "                info.stepCount = (Steinberg::int32) (numSteps > 0 && numSteps < 0x7fffffff ? numSteps - 1 : 0);
            }

            const auto isList = param.isDiscrete() && ! param.isBoolean() && ! param.getAllValueStrings().isEmpty();"
        "${original}" cmake/Vst3StateFix.cmake)
    corvane_replace_exactly (text
        "                info.flags = param.isAutomatable() ? Vst::ParameterInfo::kCanAutomate : 0;
"
        "                info.flags = param.isAutomatable() ? Vst::ParameterInfo::kCanAutomate : 0;

            if (isList)
                info.flags |= Vst::ParameterInfo::kIsList;
"
        "${original}" cmake/Vst3StateFix.cmake)
    corvane_replace_exactly (text "#include \"../utility/" "#include \"${moduleDir}/utility/"
                             "${original}" cmake/Vst3StateFix.cmake)
    corvane_write_if_different ("${patched}" "${text}")
    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")

    # The wrapper library's only source includes the original; swap it for the patched copy.
    corvane_swap_interface_source (juce_audio_plugin_client_VST3 "${wrapperSource}" "${patched}")
endfunction ()

corvane_use_checked_vst3_state ()
