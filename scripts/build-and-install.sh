#!/usr/bin/env bash
# Installs what is missing, builds the Release plug-ins, installs the VST3 bundle to ~/.vst3 (its
# factory presets to ~/.vst3/presets), the LV2 bundle to ~/.lv2 and the Standalone app to
# ~/.local/bin with a desktop entry, then starts the app when there is a display to show it on.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$repo_root/scripts/install-deps.sh"

build_dir="$repo_root/build"
configure_build "$build_dir" Release
cmake --build "$build_dir" -j "$jobs" --target Corvane_VST3 Corvane_LV2 Corvane_Standalone Corvane_VST3_Presets \
    corvane-render corvane-snapshot

artefacts="$build_dir/Corvane_artefacts/Release"
vst3_dir="$HOME/.vst3"
lv2_dir="$HOME/.lv2"
bin_dir="$HOME/.local/bin"
presets_dir="$vst3_dir/presets/Tamblewood/Corvane"
data_dir="${XDG_DATA_HOME:-$HOME/.local/share}"
applications_dir="$data_dir/applications"
icons_dir="$data_dir/icons/hicolor/scalable/apps"
mkdir -p "$vst3_dir" "$lv2_dir" "$bin_dir" "$presets_dir" "$applications_dir" "$icons_dir"

rm -rf "$vst3_dir/Corvane.vst3" "$lv2_dir/Corvane.lv2"
cp -R "$artefacts/VST3/Corvane.vst3" "$vst3_dir/"
cp -R "$artefacts/LV2/Corvane.lv2" "$lv2_dir/"
install -m 755 "$artefacts/Standalone/Corvane" "$bin_dir/Corvane"
install -m 755 "$build_dir/tools/corvane-render" "$bin_dir/corvane-render"
install -m 755 "$build_dir/tools/corvane-snapshot" "$bin_dir/corvane-snapshot"
rm -f "$presets_dir"/*.vstpreset
cp "$build_dir"/vst3-presets/*.vstpreset "$presets_dir/"

# The desktop's menu: ~/.local/bin is not on every session's PATH, so the entry names the app in full.
install -m 644 "$repo_root/packaging/corvane.svg" "$icons_dir/corvane.svg"
sed "s|@CORVANE_DESKTOP_EXEC@|\"$bin_dir/Corvane\"|" "$repo_root/packaging/corvane.desktop.in" \
    >"$applications_dir/corvane.desktop"
if command -v update-desktop-database >/dev/null; then
    update-desktop-database "$applications_dir" >/dev/null 2>&1 || true
fi

echo "VST3 plug-in:   $vst3_dir/Corvane.vst3"
echo "LV2 plug-in:    $lv2_dir/Corvane.lv2"
echo "VST3 presets:   $presets_dir"
echo "Standalone app: $bin_dir/Corvane (menu entry $applications_dir/corvane.desktop)"
echo "Renderer:       $bin_dir/corvane-render"
echo "Snapshots:      $bin_dir/corvane-snapshot"

if [ -n "${DISPLAY:-}" ]; then
    echo "Starting the Standalone app..."
    nohup "$bin_dir/Corvane" >/dev/null 2>&1 &
else
    echo "No display: not starting the Standalone app."
fi

# A first render: a generated vocal-like demo through the factory preset "Vocal Smooth".
demo_dir="$build_dir/demo"
mkdir -p "$demo_dir"
"$bin_dir/corvane-render" --quiet --force --generate-demo "$demo_dir/demo-vocal.wav" --seconds 8
echo
echo "Rendering $demo_dir/demo-vocal.wav through \"Vocal Smooth\":"
"$bin_dir/corvane-render" --quiet --force --preset "Vocal Smooth" --report \
    "$demo_dir/demo-vocal.wav" "$demo_dir/demo-vocal-smooth.wav"
