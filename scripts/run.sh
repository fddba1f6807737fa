#!/usr/bin/env bash
# The run command: installs dependencies, builds Release, installs the three formats for this user and
# loads the installed VST3 in a host to process a built-in test signal.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_dependencies
echo "== Building (Release) in build/"
cmake -S "$REPO_ROOT" -B "$REPO_ROOT/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$REPO_ROOT/build" -j"$JOBS" --target Kelvane_VST3 Kelvane_LV2 Kelvane_Standalone kelvane-hostcheck

artefacts="$REPO_ROOT/build/src/Kelvane_artefacts/Release"
echo "== Installing"
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.local/bin"
rm -rf "$HOME/.vst3/Kelvane.vst3" "$HOME/.lv2/Kelvane.lv2"
cp -R "$artefacts/VST3/Kelvane.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/Kelvane.lv2" "$HOME/.lv2/"
install -m 755 "$artefacts/Standalone/Kelvane" "$HOME/.local/bin/Kelvane"
install -m 755 "$REPO_ROOT/build/tools/kelvane-hostcheck" "$HOME/.local/bin/kelvane-hostcheck"
echo "   VST3 bundle:     $HOME/.vst3/Kelvane.vst3"
echo "   LV2 bundle:      $HOME/.lv2/Kelvane.lv2"
echo "   Standalone app:  $HOME/.local/bin/Kelvane"
echo "   Host check tool: $HOME/.local/bin/kelvane-hostcheck"

echo "== Loading the installed VST3 in a host"
"$HOME/.local/bin/kelvane-hostcheck" "$HOME/.vst3/Kelvane.vst3"
