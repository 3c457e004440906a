# Writes a configure-time patched copy of a JUCE file through a temporary file, so that an
# unchanged copy keeps its time stamp and does not rebuild what includes it.
function (corvane_write_if_different path text)
    file (WRITE "${path}.new" "${text}")
    file (COPY_FILE "${path}.new" "${path}" ONLY_IF_DIFFERENT)
    file (REMOVE "${path}.new")
endfunction ()

# Replaces one exact text in the JUCE text held by textVariable. Configuring stops when the text is
# not there, so that a changed JUCE gets the fix revisited rather than silently lost.
function (corvane_replace_exactly textVariable oldText newText original fixFile)
    set (text "${${textVariable}}")
    string (FIND "${text}" "${oldText}" position)

    if (position EQUAL -1)
        message (FATAL_ERROR "${original} no longer holds the text ${fixFile} replaces: "
                             "check whether this JUCE still needs the fix.")
    endif ()

    string (REPLACE "${oldText}" "${newText}" text "${text}")
    set (${textVariable} "${text}" PARENT_SCOPE)
endfunction ()

# Writes a copy of a JUCE file with one exact text replaced.
function (corvane_patched_copy original oldText newText copy fixFile)
    file (READ "${original}" text)
    corvane_replace_exactly (text "${oldText}" "${newText}" "${original}" ${fixFile})
    corvane_write_if_different ("${copy}" "${text}")
    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")
endfunction ()

# A module's source includes its files relative to itself, so no include path can replace one of
# them. Instead every target compiles a configure-time copy of the module's source that includes
# everything from the installed JUCE by absolute path, apart from the one file, which comes from
# the patched copy.
function (corvane_swap_module_file module file patchedCopy copyRoot)
    get_target_property (moduleRoot juce::${module} INTERFACE_JUCE_MODULE_PATH)
    set (moduleDir "${moduleRoot}/${module}")
    set (moduleSource "${moduleDir}/${module}.cpp")

    file (READ "${moduleSource}" moduleText)
    corvane_replace_exactly (moduleText "#include \"${file}\"" "#include \"${patchedCopy}\""
                             "${moduleSource}" cmake/PatchedCopy.cmake)
    string (REGEX REPLACE "#include \"([a-z_]+/[A-Za-z0-9_./]+|${module}\\.h)\"" "#include \"${moduleDir}/\\1\""
                          moduleText "${moduleText}")
    corvane_write_if_different ("${copyRoot}/${module}.cpp" "${moduleText}")
    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${moduleSource}")

    corvane_swap_interface_source (${module} "${moduleSource}" "${copyRoot}/${module}.cpp")
endfunction ()

# Every target using the interface library compiles replacement instead of original.
function (corvane_swap_interface_source library original replacement)
    get_target_property (sources ${library} INTERFACE_SOURCES)
    list (FIND sources "${original}" index)

    if (index EQUAL -1)
        message (FATAL_ERROR "${library} does not compile ${original} any more.")
    endif ()

    list (REMOVE_AT sources ${index})
    list (APPEND sources "${replacement}")
    set_property (TARGET ${library} PROPERTY INTERFACE_SOURCES "${sources}")
endfunction ()
