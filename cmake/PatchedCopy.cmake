# Writes a configure-time patched copy of a JUCE file through a temporary file, so that an
# unchanged copy keeps its time stamp and does not rebuild what includes it.
function (corvane_write_if_different path text)
    file (WRITE "${path}.new" "${text}")
    file (COPY_FILE "${path}.new" "${path}" ONLY_IF_DIFFERENT)
    file (REMOVE "${path}.new")
endfunction ()
