#!/usr/bin/env bash
# Regenerates the factory preset bank in resources/presets/ from the table below, writing every file
# with kelvane-render --save-preset so that each one is exactly what the plug-in itself saves.
#
#   bash scripts/make-factory-presets.sh [path/to/kelvane-render]
#
# The renderer defaults to $KELVANE_RENDER, then build/tools/kelvane-render. Every .aup file in the
# bank is removed first, so a preset dropped from the table disappears from the bank too.
set -euo pipefail

REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
render="${1:-${KELVANE_RENDER:-$REPO_ROOT/build/tools/kelvane-render}}"
bank="$REPO_ROOT/resources/presets"
[ -x "$render" ] || { echo "kelvane-render not found at $render (build the target kelvane-render)" >&2; exit 1; }

# Values are what the plug-in's value fields take, in the display units; "-" keeps the default.
# Time is the decay the Time readout shows. Param 1 / Param 2 by algorithm:
#   Room, Room B: size % / input high-pass Hz      Hall, Plate 1, Plate 2, Glass: 1.5 kHz EQ dB / high-pass Hz
#   Springy: dispersion % / high-pass Hz           Flow: smear blend % / high-pass Hz
#   Shimmer: interval st / interval st             Bode: shift Hz / sideband balance % (50 % = ring mod)
#   Formant: vowel % (0 A, 25 E, 50 I, 75 O, 100 U) / band Q %
# Tone does nothing in Room and Room B. INIT is the parameter defaults; the other presets outside
# "Sends" are inserts (Mix 20-40 %); everything in "Sends" is fully wet, for an effect send.
# Folder          | Name               | Algorithm | PreDly | Diff | Time  | Mod | Tone  | Param 1 | Param 2 | Mix
PRESETS=$(cat <<'TABLE'
00 Init           | 00 - INIT          | Room      | -      | -    | -     | -   | -     | -       | -       | -
Rooms             | Small Drum Room    | Room      | 2ms    | 40%  | 0.9s  | 10% | -     | 30%     | 80Hz    | 25%
Rooms             | Vocal Booth        | Room B    | 0ms    | 60%  | 0.5s  | 0%  | -     | 0%      | 150Hz   | 20%
Rooms             | Live Room          | Room      | 8ms    | 50%  | 1.3s  | 15% | -     | 70%     | 60Hz    | 25%
Rooms             | Wooden Room        | Room B    | 5ms    | 70%  | 1.1s  | 20% | -     | 50%     | 100Hz   | 25%
Rooms             | Tight Ambience     | Room      | 0ms    | 80%  | 0.6s  | 5%  | -     | 10%     | 120Hz   | 20%
Rooms             | Tiled Bathroom     | Room B    | 3ms    | 30%  | 1.2s  | 0%  | -     | 40%     | 200Hz   | 25%
Rooms             | Snare Chamber      | Room      | 10ms   | 60%  | 1.2s  | 20% | -     | 100%    | 180Hz   | 30%
Halls             | Concert Hall       | Hall      | 25ms   | 80%  | 2.6s  | 30% | 9000  | 0dB     | 60Hz    | 30%
Halls             | Chamber Hall       | Hall      | 15ms   | 70%  | 1.8s  | 20% | 11000 | 1dB     | 80Hz    | 25%
Halls             | Dark Hall          | Hall      | 30ms   | 85%  | 3.2s  | 35% | 4500  | -3dB    | 50Hz    | 30%
Halls             | Bright Hall        | Hall      | 20ms   | 75%  | 2.2s  | 25% | 14000 | 4dB     | 120Hz   | 25%
Halls             | Glass Hall         | Glass     | 20ms   | 70%  | 2.3s  | 30% | 10000 | 2dB     | 80Hz    | 30%
Halls             | Scoring Stage      | Glass     | 12ms   | 60%  | 1.9s  | 20% | 12000 | 0dB     | 60Hz    | 25%
Halls             | Opera House        | Glass     | 35ms   | 80%  | 2.8s  | 25% | 7000  | -1dB    | 50Hz    | 30%
Plates            | Vocal Plate        | Plate 2   | 20ms   | 50%  | 1.5s  | 20% | 9000  | 2dB     | 150Hz   | 25%
Plates            | Bright Plate       | Plate 1   | 10ms   | 40%  | 1.5s  | 15% | 14000 | 4dB     | 100Hz   | 22%
Plates            | Drum Plate         | Plate 1   | 0ms    | 30%  | 1.2s  | 10% | 10000 | 1dB     | 200Hz   | 25%
Plates            | Dark Plate         | Plate 2   | 15ms   | 60%  | 1.9s  | 30% | 3500  | -2dB    | 80Hz    | 28%
Plates            | Long Plate         | Plate 2   | 30ms   | 50%  | 2.0s  | 25% | 8000  | 0dB     | 100Hz   | 25%
Plates            | Snare Plate        | Plate 1   | 5ms    | 20%  | 1.0s  | 0%  | 12000 | 3dB     | 250Hz   | 30%
Springs           | Spring Tank        | Springy   | 0ms    | 0%   | 2.2s  | 0%  | 6000  | 60%     | 120Hz   | 30%
Springs           | Surf Spring        | Springy   | 0ms    | 0%   | 2.8s  | 0%  | 5000  | 90%     | 150Hz   | 35%
Springs           | Short Spring       | Springy   | 0ms    | 20%  | 1.3s  | 0%  | 7000  | 40%     | 100Hz   | 25%
Springs           | Dub Spring         | Springy   | 10ms   | 0%   | 3.2s  | 0%  | 3000  | 80%     | 250Hz   | 35%
Springs           | Amp Spring         | Springy   | 0ms    | 0%   | 1.8s  | 0%  | 4500  | 70%     | 180Hz   | 30%
Ambient           | Cathedral          | Glass     | 40ms   | 90%  | 7s    | 30% | 6000  | -1dB    | 50Hz    | 35%
Ambient           | Endless Cloud      | Flow      | 20ms   | 80%  | 9s    | 60% | 7000  | 80%     | 80Hz    | 40%
Ambient           | Slow Smear         | Flow      | 10ms   | 50%  | 5s    | 40% | 9000  | 100%    | 100Hz   | 35%
Ambient           | Deep Space         | Glass     | 60ms   | 100% | 14s   | 60% | 3500  | -3dB    | 60Hz    | 40%
Ambient           | Night Sky          | Hall      | 50ms   | 90%  | 6s    | 50% | 5000  | 0dB     | 80Hz    | 35%
Ambient           | Drifting Haze      | Flow      | 30ms   | 60%  | 5s    | 80% | 5000  | 50%     | 150Hz   | 35%
Shimmer           | Octave Shimmer     | Shimmer   | 20ms   | 40%  | 4s    | 0%  | 8000  | 12st    | 0st     | 35%
Shimmer           | Frozen Shimmer     | Shimmer   | 30ms   | 60%  | 12s   | 20% | 7000  | 12st    | 19st    | 40%
Shimmer           | Fifth Shimmer      | Shimmer   | 20ms   | 50%  | 5s    | 10% | 8000  | 7st     | 12st    | 35%
Shimmer           | Sub Shimmer        | Shimmer   | 15ms   | 40%  | 4s    | 0%  | 5000  | -12st   | 0st     | 35%
Shimmer           | Angel Choir        | Shimmer   | 40ms   | 70%  | 8s    | 30% | 10000 | 12st    | 24st    | 40%
Shimmer           | Dark Shimmer       | Shimmer   | 25ms   | 50%  | 6s    | 15% | 3000  | -12st   | 12st    | 35%
Special FX        | Barber Pole        | Bode      | 10ms   | 60%  | 5s    | 20% | 8000  | 4Hz     | 0%      | 35%
Special FX        | Ring Mod Hall      | Bode      | 0ms    | 50%  | 2.5s  | 10% | 9000  | 150Hz   | 50%     | 30%
Special FX        | Metal Shift        | Bode      | 5ms    | 40%  | 3s    | 0%  | 12000 | 700Hz   | 25%     | 30%
Special FX        | Vowel A Hall       | Formant   | 10ms   | 60%  | 6s    | 20% | 8000  | 0%      | 40%     | 35%
Special FX        | Whispering Choir   | Formant   | 20ms   | 80%  | 8s    | 60% | 7000  | 50%     | 70%     | 40%
Special FX        | Talking Walls      | Formant   | 0ms    | 50%  | 6s    | 80% | 9000  | 75%     | 100%    | 35%
Sends             | Send Room          | Room B    | 0ms    | 60%  | 1.0s  | 10% | -     | 50%     | 100Hz   | 100%
Sends             | Send Hall          | Hall      | 20ms   | 80%  | 2.4s  | 25% | 9000  | 0dB     | 80Hz    | 100%
Sends             | Send Plate         | Plate 2   | 15ms   | 50%  | 1.6s  | 20% | 9000  | 1dB     | 150Hz   | 100%
Sends             | Send Spring        | Springy   | 0ms    | 0%   | 2s    | 0%  | 6000  | 60%     | 150Hz   | 100%
Sends             | Send Shimmer       | Shimmer   | 30ms   | 60%  | 5s    | 15% | 8000  | 12st    | 0st     | 100%
TABLE
)

scratch_home="$(mktemp -d)" # the tool is the plug-in's processor; keep its settings file out of $HOME
trap 'rm -rf "$scratch_home"' EXIT

find "$bank" -name '*.aup' -delete 2>/dev/null || true
count=0
while IFS='|' read -r folder name algorithm predelay diffuse time mod tone param1 param2 mix; do
    trim() { local v="$1"; v="${v#"${v%%[![:space:]]*}"}"; printf '%s' "${v%"${v##*[![:space:]]}"}"; }
    folder="$(trim "$folder")"; name="$(trim "$name")"; algorithm="$(trim "$algorithm")"
    args=(--algorithm "$algorithm")
    # Param 1 and Param 2 come after the algorithm, so their units are the algorithm's.
    for pair in "Pre Delay=$predelay" "Diffuse=$diffuse" "Time=$time" "Mod=$mod" "Tone=$tone" \
                "Param 1=$param1" "Param 2=$param2" "Mix=$mix"; do
        value="$(trim "${pair#*=}")"
        [ "$value" = "-" ] || args+=(--set "${pair%%=*}=$value")
    done
    mkdir -p "$bank/$folder"
    HOME="$scratch_home" "$render" "${args[@]}" --save-preset "$bank/$folder/$name.aup" >/dev/null
    count=$((count + 1))
done <<< "$PRESETS"
echo "Wrote $count presets to $bank"
