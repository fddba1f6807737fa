#!/usr/bin/env bash
# The run command: installs dependencies, builds Release, installs the three formats and the tools for
# this user, loads the installed VST3 in a host to process a built-in test signal, then renders the demo
# signal through a handful of factory presets with kelvane-render and prints their analysis.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_dependencies
echo "== Building (Release) in build/"
cmake -S "$REPO_ROOT" -B "$REPO_ROOT/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$REPO_ROOT/build" -j"$JOBS" --target Kelvane_VST3 Kelvane_LV2 Kelvane_Standalone kelvane-hostcheck \
    kelvane-render

artefacts="$REPO_ROOT/build/src/Kelvane_artefacts/Release"
echo "== Installing"
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.local/bin"
rm -rf "$HOME/.vst3/Kelvane.vst3" "$HOME/.lv2/Kelvane.lv2"
cp -R "$artefacts/VST3/Kelvane.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/Kelvane.lv2" "$HOME/.lv2/"
install -m 755 "$artefacts/Standalone/Kelvane" "$HOME/.local/bin/Kelvane"
install -m 755 "$REPO_ROOT/build/tools/kelvane-hostcheck" "$HOME/.local/bin/kelvane-hostcheck"
install -m 755 "$REPO_ROOT/build/tools/kelvane-render" "$HOME/.local/bin/kelvane-render"
echo "   VST3 bundle:     $HOME/.vst3/Kelvane.vst3"
echo "   LV2 bundle:      $HOME/.lv2/Kelvane.lv2"
echo "   Standalone app:  $HOME/.local/bin/Kelvane"
echo "   Host check tool: $HOME/.local/bin/kelvane-hostcheck"
echo "   Offline render:  $HOME/.local/bin/kelvane-render"

echo "== Loading the installed VST3 in a host"
"$HOME/.local/bin/kelvane-hostcheck" "$HOME/.vst3/Kelvane.vst3"

render="$HOME/.local/bin/kelvane-render"
demo="${KELVANE_DEMO_DIR:-$HOME/Kelvane-demo}"
presets="$REPO_ROOT/resources/presets"
if ! find "$presets" -name '*.aup' -print -quit 2>/dev/null | grep -q .; then
    # No factory presets in this checkout yet: a few settings of different algorithms, saved as presets
    # by the tool itself, take their place.
    presets="$(mktemp -d)"
    trap 'rm -rf "$presets"' EXIT
    mkdir -p "$presets/Rooms" "$presets/Halls" "$presets/Plates" "$presets/Special"
    "$render" --algorithm Room --set "Time=0.9 s" --set "Param 1=100%" --set "Diffuse=60%" \
        --set "Pre Delay=8 ms" --set "Mix=30%" --save-preset "$presets/Rooms/Small Room.aup" >/dev/null
    "$render" --algorithm Hall --set "Time=2.8 s" --set "Diffuse=80%" --set "Pre Delay=25 ms" \
        --set "Tone=9 kHz" --set "Mix=30%" --save-preset "$presets/Halls/Concert Hall.aup" >/dev/null
    "$render" --algorithm "Plate 2" --set "Time=1.8 s" --set "Tone=12 kHz" --set "Pre Delay=15 ms" \
        --set "Mix=25%" --save-preset "$presets/Plates/Vocal Plate.aup" >/dev/null
    "$render" --algorithm Glass --set "Time=4 s" --set "Mod=40%" --set "Mix=40%" \
        --save-preset "$presets/Special/Glass Cloud.aup" >/dev/null
    "$render" --algorithm Shimmer --set "Param 1=12 st" --set "Time=3 s" --set "Mix=35%" \
        --save-preset "$presets/Special/Octave Shimmer.aup" >/dev/null
    echo "   (no factory presets in resources/presets yet: using five built-in settings)"
fi

echo "== Rendering the demo signal through factory presets into $demo"
mkdir -p "$demo"
"$render" --demo --preset-folder "$presets" --one-per-algorithm --limit 6 --out-dir "$demo" \
    --analyse --plots --report "$demo/analysis.json"
