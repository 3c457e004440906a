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
#
# The same copy checks the saved state the host hands back from its session: JUCE's decoder sizes
# its block from the number in front of the text without checking it, so a damaged session with a
# negative or huge number there crashed the host. A number the text cannot hold is refused.

# JUCE's wrapper tells the host a parameter's value (patch:Set on its notify port) only when the
# plug-in itself changed it, and answers no patch:Get: a host never learns the values the plug-in
# starts with, nor those a restored state or a loaded preset brought, and an automation lane it
# starts from what it believes (0) pulls the plug-in there. The copy publishes every value after
# instantiation, after every state restore and in answer to patch:Get (all of them, or the one
# asked for). Values stay atom:Float, also for the switches and lists the bundle declares as
# atom:Bool and atom:Int: Ardour 7 takes only floats (and paths) from a plug-in's patch:Set.
function (corvane_publish_lv2_parameter_values textVariable original)
    set (text "${${textVariable}}")
    set (fixFile cmake/Lv2ClientFix.cmake)

    corvane_replace_exactly (text
        "    struct Options
    {
        bool parameterValue, gestureBegin, gestureEnd;
    };"
        "    /*  Marks parameters to be sent to the host with their current values on the next run. */
    void publishAll() noexcept
    {
        for (size_t index = 0; index < indexToUridMap.size(); ++index)
            publishIndex (index);
    }

    void publish (LV2_URID urid) noexcept
    {
        const auto it = uridToIndexMap.find (urid);

        if (it != uridToIndexMap.end())
            publishIndex (it->second);
    }

    struct Options
    {
        bool parameterValue, gestureBegin, gestureEnd;
    };"
        "${original}" ${fixFile})
    corvane_replace_exactly (text
        "    void audioProcessorParameterChanged (AudioProcessor*, int parameterIndex, float value) override
    {"
        "    void publishIndex (size_t index) noexcept
    {
        if (auto* param = legacyParameters.getParamForIndex ((int) index))
            stateCache.setValueAndBits (index, param->getValue(), newClientValue);
    }

    void audioProcessorParameterChanged (AudioProcessor*, int parameterIndex, float value) override
    {"
        "${original}" ${fixFile})
    corvane_replace_exactly (text
        "        processor->setPlayHead (&playHead);
        prepare (sampleRate, (int) maxBlockSize);
    }"
        "        processor->setPlayHead (&playHead);
        prepare (sampleRate, (int) maxBlockSize);
        parameters.publishAll();
    }"
        "${original}" ${fixFile})
    corvane_replace_exactly (text
        "            patchSetHelper.processPatchSet (event, Callback { *this });
"
        "            patchSetHelper.processPatchSet (event, Callback { *this });
            answerPatchGet (event);
"
        "${original}" ${fixFile})
    corvane_replace_exactly (text
        "    void deactivate() {}
"
        "    void deactivate() {}

    /*  A patch:Get for the plug-in asks for the values of all its parameters, or of the one named. */
    void answerPatchGet (const LV2_Atom_Event* event) noexcept
    {
        if (event->body.type != mLV2_ATOM__Object && event->body.type != mLV2_ATOM__Blank)
            return;

        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

        if (object->body.otype != mLV2_PATCH__Get)
            return;

        const LV2_Atom* subject = nullptr;
        const LV2_Atom* property = nullptr;
        LV2_Atom_Object_Query query[] { { patchSetHelper.mLV2_PATCH__subject, &subject },
                                        { patchSetHelper.mLV2_PATCH__property, &property },
                                        LV2_ATOM_OBJECT_QUERY_END };
        lv2_atom_object_query (object, query);

        if (! patchSetHelper.isPlugin (subject))
            return;

        if (property == nullptr)
            parameters.publishAll();
        else if (property->type == mLV2_ATOM__URID)
            parameters.publish (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
    }
"
        "${original}" ${fixFile})
    corvane_replace_exactly (text
        "            processor->setCurrentProgram (programIndex);
            return LV2_STATE_SUCCESS;"
        "            processor->setCurrentProgram (programIndex);
            parameters.publishAll();
            return LV2_STATE_SUCCESS;"
        "${original}" ${fixFile})
    corvane_replace_exactly (text
        "        processor->setStateInformation (block.getData(), (int) block.getSize());

        return LV2_STATE_SUCCESS;"
        "        processor->setStateInformation (block.getData(), (int) block.getSize());
        parameters.publishAll();

        return LV2_STATE_SUCCESS;"
        "${original}" ${fixFile})
    corvane_replace_exactly (text
        "    X (LV2_PATCH__Set)
    X (LV2_STATE__StateChanged)"
        "    X (LV2_PATCH__Set)
    X (LV2_PATCH__Get)
    X (LV2_ATOM__Object)
    X (LV2_ATOM__Blank)
    X (LV2_ATOM__URID)
    X (LV2_STATE__StateChanged)"
        "${original}" ${fixFile})

    set (${textVariable} "${text}" PARENT_SCOPE)
endfunction ()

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

    set (uncheckedDecode "        MemoryBlock block;
        block.fromBase64Encoding (text);")
    set (checkedDecode "        // The block's size, in front of the dot, can be no more than the characters after it hold.
        const auto dot = text.indexOfChar ('.');
        const auto declaredSize = text.substring (0, dot);

        if (dot <= 0 || dot > 10 || ! declaredSize.containsOnly (\"0123456789\")
            || declaredSize.getLargeIntValue() > (int64) (text.length() - dot - 1) * 6 / 8)
            return LV2_STATE_ERR_UNKNOWN;

        MemoryBlock block;
        block.fromBase64Encoding (text);")

    file (READ "${original}" text)
    corvane_replace_exactly (text "${unsafeCopy}" "${safeCopy}" "${original}" cmake/Lv2ClientFix.cmake)
    corvane_replace_exactly (text "${uncheckedDecode}" "${checkedDecode}" "${original}" cmake/Lv2ClientFix.cmake)
    corvane_publish_lv2_parameter_values (text "${original}")

    # --- The UI window's size hints ------------------------------------------------------------
    # JUCE tells the host a new size through ui:resize but leaves the embedded window's size hints
    # as its own setBounds writes them: a position and a size, no limits. Suil's X11 wrapper (jalv
    # and other GTK hosts) then takes the largest size ever asked for as the widget's minimum and
    # lays the window out at the host's allocation again, so a smaller editor size never took
    # hold. After every size change the window now states its size as its limits and natural
    # size: the host keeps the editor at the size the editor chose (centred when the host's window
    # is larger) and may shrink its window to it.
    set (resizeRequested "        setSize (bounds.getWidth(), bounds.getHeight());
        repaint();
    }
")
    set (resizeRequestedWithHints "        setSize (bounds.getWidth(), bounds.getHeight());
        publishSizeHints();
        repaint();
    }

    void publishSizeHints()
    {
       #if JUCE_LINUX || JUCE_BSD
        auto* peer = getPeer();

        if (peer == nullptr)
            return;

        auto* x11 = X11Symbols::getInstance();
        XWindowSystemUtilities::ScopedXLock xLock;

        if (auto* hints = x11->xAllocSizeHints())
        {
            hints->flags = USSize | PMinSize | PMaxSize | PBaseSize;
            hints->width = hints->min_width = hints->max_width = hints->base_width = getWidth();
            hints->height = hints->min_height = hints->max_height = hints->base_height = getHeight();
            x11->xSetWMNormalHints (XWindowSystem::getInstance()->getDisplay(), (::Window) peer->getNativeHandle(),
                                    hints);
            x11->xFree (hints);
        }
       #endif
    }
")
    set (hostResized "            editor->setBoundsConstrained ({ localArea.getWidth(), localArea.getHeight() });
        }
    }
")
    set (hostResizedWithHints "            editor->setBoundsConstrained ({ localArea.getWidth(), localArea.getHeight() });
        }

        publishSizeHints();
    }
")
    # JUCE's first paint into a new window image (after opening, and after every few seconds
    # without a paint) places the window again, which writes its hints anew without the limits:
    # they are stated again after each paint.
    set (blackPaint "    void paint (Graphics& g) override { g.fillAll (Colours::black); }
")
    set (blackPaintWithHints "    void paint (Graphics& g) override { g.fillAll (Colours::black); }
    void paintOverChildren (Graphics&) override { publishSizeHints(); }
")
    corvane_replace_exactly (text "${resizeRequested}" "${resizeRequestedWithHints}" "${original}"
                             cmake/Lv2ClientFix.cmake)
    corvane_replace_exactly (text "${blackPaint}" "${blackPaintWithHints}" "${original}" cmake/Lv2ClientFix.cmake)
    corvane_replace_exactly (text "${hostResized}" "${hostResizedWithHints}" "${original}" cmake/Lv2ClientFix.cmake)
    # --- end of the size hints ----------------------------------------------------------------
    corvane_write_if_different ("${patched}" "${text}")
    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")

    # The wrapper library's only source includes the original; swap it for the patched copy.
    corvane_swap_interface_source (juce_audio_plugin_client_LV2 "${wrapperSource}" "${patched}")
endfunction ()

corvane_use_null_safe_lv2_client ()
