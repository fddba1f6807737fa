#!/usr/bin/env bash
# The run command: installs dependencies, builds Release, installs the three formats and the tools for
# this user, installs the factory presets without touching the user's own files, loads the installed VST3
# in a host to process a built-in test signal, then renders the demo signal through a handful of factory
# presets with kelvane-render and prints their analysis.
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
# The Debian package (scripts/package.sh) installs the same plug-ins for everyone. Hosts then see one
# plug-in twice; an LV2 host sees one URI twice and loads only the first copy it finds (~/.lv2 first).
if dpkg-query -W -f='${Status}' kelvane 2>/dev/null | grep -q 'install ok installed'; then
    echo "   Note: the kelvane package is installed too (/usr/lib/vst3/Kelvane.vst3, /usr/lib/lv2/Kelvane.lv2),"
    echo "   so hosts find the plug-in twice and an LV2 host sees its URI twice. Keep one: remove the package"
    echo "   (sudo apt-get remove --purge kelvane), or these per-user copies"
    echo "   (rm -rf ~/.vst3/Kelvane.vst3 ~/.lv2/Kelvane.lv2) and use the package."
fi

# The presets folder the plug-in reads: a writable /opt/Tessmark wins, as in PluginSettings::getDefaultRoot,
# otherwise the user's documents folder (XDG_DOCUMENTS_DIR when it names a folder, as JUCE resolves it);
# a presets path chosen in the settings window, kept in the settings file, overrides the default.
presets_folder() {
    local root="$HOME/Documents" line dir
    if [ -d /opt/Tessmark ] && [ -w /opt/Tessmark ]; then
        root=/opt
    elif [ -f "$HOME/.config/user-dirs.dirs" ]; then
        line="$(grep -E '^[[:space:]]*XDG_DOCUMENTS_DIR=' "$HOME/.config/user-dirs.dirs" | head -n 1 || true)"
        dir="${line#*=}"; dir="${dir%\"}"; dir="${dir#\"}"; dir="${dir//\$HOME/$HOME}"
        if [ -n "$line" ] && [ -d "$dir" ]; then root="$dir"; fi
    fi
    local settings="$root/Tessmark/Settings/Kelvane.aus" custom=""
    if [ -f "$settings" ]; then
        custom="$(grep -o 'presetsPath="[^"]*"' "$settings" | head -n 1 | sed -e 's/^presetsPath="//' -e 's/"$//' \
            -e 's/&quot;/"/g' -e "s/&apos;/'/g" -e 's/&lt;/</g' -e 's/&gt;/>/g' -e 's/&amp;/\&/g' || true)"
    fi
    if [ -n "$custom" ]; then printf '%s\n' "${custom%/}"; else printf '%s\n' "$root/Tessmark/Presets/Kelvane"; fi
}

echo "== Installing the factory presets"
bank="$REPO_ROOT/resources/presets"
user_presets="$(presets_folder)"
installed=0
kept=0
while IFS= read -r -d '' preset; do
    target="$user_presets/${preset#"$bank/"}"
    if [ -e "$target" ]; then
        kept=$((kept + 1)) # never replace a file that is already there: it may be the user's own edit
        continue
    fi
    mkdir -p "$(dirname "$target")"
    cp --no-clobber "$preset" "$target"
    installed=$((installed + 1))
done < <(find "$bank" -type f -name '*.aup' -print0 2>/dev/null)
echo "   Presets folder:  $user_presets ($installed installed, $kept already there and kept)"

echo "== Loading the installed VST3 in a host"
"$HOME/.local/bin/kelvane-hostcheck" "$HOME/.vst3/Kelvane.vst3"

render="$HOME/.local/bin/kelvane-render"
demo="${KELVANE_DEMO_DIR:-$HOME/Kelvane-demo}"
presets="$bank"

# A tour of the bank, one preset per category and each on another algorithm.
selection=()
for name in "Rooms/Small Drum Room" "Halls/Concert Hall" "Plates/Vocal Plate" "Springs/Spring Tank" \
            "Ambient/Cathedral" "Shimmer/Octave Shimmer" "Special FX/Barber Pole"; do
    selection+=(--preset "$presets/$name.aup")
done

echo "== Rendering the demo signal through factory presets into $demo"
mkdir -p "$demo"
"$render" --demo "${selection[@]}" --out-dir "$demo" --analyse --plots --report "$demo/analysis.json"
