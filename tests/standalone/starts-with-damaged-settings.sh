#!/usr/bin/env bash
# The stand-alone app starts and quits cleanly with a settings file that JUCE's own application
# would crash on, and sets that file aside.
#   starts-with-damaged-settings.sh <stand-alone executable>
set -euo pipefail

app="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

settings="$home/.config/Corvane.settings"
mkdir -p "$home/.config"

declare -A cases=(
    [state-size-negative]='<?xml version="1.0"?><PROPERTIES><VALUE name="filterState" val="-1.AAAA"/></PROPERTIES>'
    [element-after-text]='<PROPERTIES><VALUE name="audioSetup"><A>t<B><C/></B></A></VALUE></PROPERTIES>'
)

for name in "${!cases[@]}"; do
    rm -f "$settings" "$settings.damaged"
    printf '%s' "${cases[$name]}" > "$settings"

    HOME="$home" "$app" > "$home/output.txt" 2>&1 &
    pid=$!

    # JUCE quits on SIGINT once its message loop is set up; a crash on start ends the process first.
    sleep 5
    kill -INT "$pid" 2> /dev/null || true
    status=0
    wait "$pid" || status=$?

    if [ "$status" -ne 0 ]; then
        echo "$name: the app ended with status $status"
        cat "$home/output.txt"
        exit 1
    fi

    if grep -qE "JUCE Assertion failure|Leaked objects detected" "$home/output.txt"; then
        echo "$name: the app reported a fault"
        cat "$home/output.txt"
        exit 1
    fi

    if [ "$(cat "$settings.damaged")" != "${cases[$name]}" ]; then
        echo "$name: the damaged file was not set aside whole"
        exit 1
    fi

    echo "$name: started, quit cleanly, file set aside"
done
