# JUCE 7.0.5's XEmbedComponent, which JUCE-based hosts use to show a plug-in's editor on Linux,
# posts a call to itself for every ConfigureNotify of the embedded window without checking, when
# the call runs, that it still exists: an editor closed just after the plug-in's window was
# configured makes the host read freed memory. Our host tests, which open and close editors while
# the message loop runs, are such a host. Only hosting code runs it; the plug-in never embeds a
# window.
#
# The module's source is swapped for one that includes a patched copy of that file, where the
# posted call first checks that its component is still there. Configuring stops if the line ever
# changes.

function (corvane_use_safe_xembed_component)
    get_target_property (moduleRoot juce::juce_gui_extra INTERFACE_JUCE_MODULE_PATH)
    set (original "${moduleRoot}/juce_gui_extra/native/juce_linux_XEmbedComponent.cpp")
    set (patchRoot "${CMAKE_BINARY_DIR}/xembed-fix")

    set (unsafeCall "MessageManager::callAsync ([this] {componentMovedOrResized (owner, true, true);});")
    set (safeCall "MessageManager::callAsync ([this, safeOwner = Component::SafePointer<Component> (&owner)]
                        {
                            if (safeOwner != nullptr)
                                componentMovedOrResized (owner, true, true);
                        });")
    corvane_patched_copy ("${original}" "${unsafeCall}" "${safeCall}" "${patchRoot}/juce_linux_XEmbedComponent.cpp"
                          cmake/XEmbedFix.cmake)

    corvane_swap_module_file (juce_gui_extra native/juce_linux_XEmbedComponent.cpp
                              "${patchRoot}/juce_linux_XEmbedComponent.cpp" "${patchRoot}")
endfunction ()

corvane_use_safe_xembed_component ()
