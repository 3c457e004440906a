# JUCE 7.0.5's XEmbedComponent, which JUCE-based hosts use to show a plug-in's editor on Linux,
# posts a call to itself for every ConfigureNotify of the embedded window without checking, when
# the call runs, that it still exists: an editor closed just after the plug-in's window was
# configured makes the host read freed memory. Our host tests, which open and close editors while
# the message loop runs, are such a host. Only hosting code runs it; the plug-in never embeds a
# window.
#
# The module's source includes the file relative to itself, so no include path can replace it.
# Instead the module's source is swapped for a configure-time copy that includes everything from
# the installed JUCE by absolute path, apart from that one file, which comes from a patched copy
# where the posted call first checks that its component is still there. Configuring stops if the
# line ever changes.

function (corvane_use_safe_xembed_component)
    get_target_property (moduleRoot juce::juce_gui_extra INTERFACE_JUCE_MODULE_PATH)
    set (moduleDir "${moduleRoot}/juce_gui_extra")
    set (moduleSource "${moduleDir}/juce_gui_extra.cpp")
    set (original "${moduleDir}/native/juce_linux_XEmbedComponent.cpp")
    set (patchRoot "${CMAKE_BINARY_DIR}/xembed-fix")

    set (unsafeCall "MessageManager::callAsync ([this] {componentMovedOrResized (owner, true, true);});")
    set (safeCall "MessageManager::callAsync ([this, safeOwner = Component::SafePointer<Component> (&owner)]
                        {
                            if (safeOwner != nullptr)
                                componentMovedOrResized (owner, true, true);
                        });")
    corvane_patched_copy ("${original}" "${unsafeCall}" "${safeCall}" "${patchRoot}/juce_linux_XEmbedComponent.cpp"
                          cmake/XEmbedFix.cmake)

    file (READ "${moduleSource}" moduleText)
    string (REPLACE "#include \"native/juce_linux_XEmbedComponent.cpp\""
                    "#include \"${patchRoot}/juce_linux_XEmbedComponent.cpp\"" moduleText "${moduleText}")
    # Every other file of the module still comes from the installed JUCE.
    string (REGEX REPLACE "#include \"([a-z_]+/[A-Za-z0-9_.]+|juce_gui_extra\\.h)\"" "#include \"${moduleDir}/\\1\""
                          moduleText "${moduleText}")
    corvane_write_if_different ("${patchRoot}/juce_gui_extra.cpp" "${moduleText}")
    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${moduleSource}")

    corvane_swap_interface_source (juce_gui_extra "${moduleSource}" "${patchRoot}/juce_gui_extra.cpp")
endfunction ()

corvane_use_safe_xembed_component ()
