# Writes a configure-time patched copy of a JUCE file through a temporary file, so that an
# unchanged copy keeps its time stamp and does not rebuild what includes it.
function (corvane_write_if_different path text)
    file (WRITE "${path}.new" "${text}")
    file (COPY_FILE "${path}.new" "${path}" ONLY_IF_DIFFERENT)
    file (REMOVE "${path}.new")
endfunction ()

# Writes a copy of a JUCE file with one exact text replaced. Configuring stops when the file no
# longer holds the text, so that a changed JUCE gets the fix revisited rather than silently lost.
function (corvane_patched_copy original oldText newText copy fixFile)
    file (READ "${original}" text)
    string (FIND "${text}" "${oldText}" position)

    if (position EQUAL -1)
        message (FATAL_ERROR "${original} no longer holds the text ${fixFile} replaces: "
                             "check whether this JUCE still needs the fix.")
    endif ()

    string (REPLACE "${oldText}" "${newText}" text "${text}")
    corvane_write_if_different ("${copy}" "${text}")
    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")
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
