# Shared settings of the build scripts: sourced, not run.
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${CORVANE_JOBS:-$(nproc)}"

# ccache makes rebuilds in fresh folders cheap; JUCE's __DATE__ use would otherwise defeat it.
export CCACHE_BASEDIR="$(dirname "$repo_root")"
export CCACHE_SLOPPINESS="time_macros"
# Debug objects carry the build folder in their debug info; without this they would never be shared
# between folders (CI builds in a fresh clone each time).
export CCACHE_NOHASHDIR=true
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/corvane-ccache}"

configure_build() # folder, build type, extra cmake arguments...
{
    local dir="$1" type="$2"
    shift 2
    cmake -S "$repo_root" -B "$dir" -G Ninja \
        -DCMAKE_BUILD_TYPE="$type" \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        "$@"
}

# Tests that open real windows need a display; without one, run them in a virtual one whose
# window-manager atoms exist, since JUCE 7 exits on the X error it gets for a missing atom.
run_with_display() # command...
{
    if [ -n "${DISPLAY:-}" ]; then
        "$@"
        return
    fi

    local atoms="WM_STATE WM_PROTOCOLS WM_DELETE_WINDOW WM_TAKE_FOCUS WM_CHANGE_STATE _NET_WM_STATE
        _NET_WM_STATE_HIDDEN _NET_WM_STATE_FULLSCREEN _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL
        _NET_WM_WINDOW_TYPE_COMBO _NET_WM_PING _NET_WM_PID _NET_WM_USER_TIME _NET_ACTIVE_WINDOW
        _NET_FRAME_EXTENTS _NET_WORKAREA _NET_WM_ALLOWED_ACTIONS _MOTIF_WM_HINTS _WIN_HINTS
        KWM_WIN_DECORATION _KDE_NET_WM_WINDOW_TYPE_OVERRIDE _XEMBED _XEMBED_INFO"
    xvfb-run -a -s "-noreset -screen 0 1920x1080x24" \
        bash -c 'for a in $0; do xprop -root -f "$a" 32a -set "$a" "$a"; done; exec "$@"' "$atoms" "$@"
}
