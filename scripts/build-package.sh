#!/usr/bin/env bash
# Builds the Debian package from the Release build in build/ (reusing it when it is there) and
# prints its path.
#   scripts/build-package.sh           build the package
#   scripts/build-package.sh --check   then install it with dpkg, check what it installed and
#                                      remove it again (as CI does)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

case "${1:-}" in
    "" | --check) ;;
    *)
        echo "usage: $0 [--check]" >&2
        exit 2
        ;;
esac

"$repo_root/scripts/install-deps.sh"

build_dir="$repo_root/build"
configure_build "$build_dir" Release >/dev/null
cmake --build "$build_dir" -j "$jobs" --target Corvane_VST3 Corvane_LV2 Corvane_Standalone Corvane_VST3_Presets \
    corvane-render $(cmake --build "$build_dir" --target help | grep -o '^corvane-snapshot' || true)

rm -f "$build_dir"/corvane_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
package="$(ls "$build_dir"/corvane_*.deb)"
echo "Package: $package"

if [ "${1:-}" != "--check" ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

if dpkg-query -W -f='${Status}' corvane 2>/dev/null | grep -q "install ok installed"; then
    echo "A corvane package is installed already; not replacing it with the one under test." >&2
    exit 1
fi

remove_package() { "${sudo_cmd[@]}" dpkg -r corvane >/dev/null; }
trap remove_package EXIT
"${sudo_cmd[@]}" dpkg -i "$package"

fail() { echo "package check: $*" >&2; exit 1; }

uri="https://tamblewood.invalid/plugins/corvane"
# Only the system folder, so a copy in ~/.lv2 cannot stand in for the installed one.
info="$(LV2_PATH=/usr/lib/lv2 lv2info "$uri")" || fail "lv2info does not find $uri in /usr/lib/lv2"
grep -q "Bundle: *file:///usr/lib/lv2/Corvane.lv2/" <<<"$info" || fail "lv2info finds $uri elsewhere than /usr/lib/lv2"
help="$(/usr/bin/corvane-render --help)" || fail "the installed corvane-render --help fails"
grep -q "Usage:" <<<"$help" || fail "the installed corvane-render --help prints no usage"

for path in /usr/lib/vst3/Corvane.vst3/Contents/x86_64-linux/Corvane.so /usr/bin/Corvane \
    "/usr/share/vst3/presets/Tamblewood/Corvane/Vocal Smooth.vstpreset" \
    /usr/share/applications/corvane.desktop /usr/share/icons/hicolor/scalable/apps/corvane.svg; do
    [ -e "$path" ] || fail "$path is not installed"
done

if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate /usr/share/applications/corvane.desktop || fail "the desktop entry is not valid"
fi

echo "Package check passed: installed, found by lv2info, corvane-render runs; removing it again."
