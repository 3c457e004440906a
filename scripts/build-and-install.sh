#!/usr/bin/env bash
# Installs what is missing, builds the Release plug-ins, installs the VST3 bundle to ~/.vst3, the
# LV2 bundle to ~/.lv2 and the Standalone app to ~/.local/bin, then starts the app when there is
# a display to show it on.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$repo_root/scripts/install-deps.sh"

build_dir="$repo_root/build"
configure_build "$build_dir" Release
cmake --build "$build_dir" -j "$jobs" --target Corvane_VST3 Corvane_LV2 Corvane_Standalone

artefacts="$build_dir/Corvane_artefacts/Release"
vst3_dir="$HOME/.vst3"
lv2_dir="$HOME/.lv2"
bin_dir="$HOME/.local/bin"
mkdir -p "$vst3_dir" "$lv2_dir" "$bin_dir"

rm -rf "$vst3_dir/Corvane.vst3" "$lv2_dir/Corvane.lv2"
cp -R "$artefacts/VST3/Corvane.vst3" "$vst3_dir/"
cp -R "$artefacts/LV2/Corvane.lv2" "$lv2_dir/"
install -m 755 "$artefacts/Standalone/Corvane" "$bin_dir/Corvane"

echo "VST3 plug-in:   $vst3_dir/Corvane.vst3"
echo "LV2 plug-in:    $lv2_dir/Corvane.lv2"
echo "Standalone app: $bin_dir/Corvane"

if [ -n "${DISPLAY:-}" ]; then
    echo "Starting the Standalone app..."
    nohup "$bin_dir/Corvane" >/dev/null 2>&1 &
else
    echo "No display: not starting the Standalone app."
fi
