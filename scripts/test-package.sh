#!/usr/bin/env bash
# The package test: makes the Debian package from the Release build (scripts/package.sh), checks its file
# list, control fields, lintian, desktop entry and AppStream data, unpacks it and loads the unpacked VST3
# and LV2 with the unpacked host check, renders an unpacked preset with the unpacked renderer. Run as
# root it also installs the package with apt, loads the installed plug-ins and removes the package again,
# checking that nothing of it is left. Ends with "N passed, N failed".
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$REPO_ROOT/scripts/package.sh"
version="$(sed -n 's/^project(Kelvane VERSION \([0-9.]*\).*/\1/p' "$REPO_ROOT/CMakeLists.txt")"
arch="$(dpkg --print-architecture)"
deb="$REPO_ROOT/build/kelvane_${version}_${arch}.deb"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/kelvane-package-test.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
passed=0
failed=0
check() { # description, command...
    local what="$1"; shift
    if "$@" >"$scratch/last.log" 2>&1; then
        passed=$((passed + 1)); echo "   ok    $what"
    else
        failed=$((failed + 1)); echo "   FAIL  $what"; sed 's/^/         /' "$scratch/last.log"
    fi
}
# The plug-ins keep settings and presets in the user's folders: every load runs in a home of its own.
hosted() { # home, command...
    local home="$1"; shift
    mkdir -p "$home"
    HOME="$home" xvfb-run -a -s "-screen 0 1280x800x24" "$@"
}

echo "== Checking $deb"
dpkg-deb -c "$deb" | awk '{ $1=$2=$3=$4=$5=""; sub(/^ +/, ""); print }' | sed 's/ -> .*//' >"$scratch/files"
has() { grep -qxF "./$1" "$scratch/files" || { echo "missing: /$1"; return 1; }; }
expected=(
    usr/lib/vst3/Kelvane.vst3/Contents/x86_64-linux/Kelvane.so
    usr/lib/lv2/Kelvane.lv2/libKelvane.so usr/lib/lv2/Kelvane.lv2/manifest.ttl
    usr/bin/kelvane usr/bin/kelvane-render usr/bin/kelvane-hostcheck
    usr/share/man/man1/kelvane.1.gz usr/share/man/man1/kelvane-render.1.gz usr/share/man/man1/kelvane-hostcheck.1.gz
    usr/share/applications/example.tessmark.kelvane.desktop usr/share/metainfo/example.tessmark.kelvane.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/kelvane.svg usr/share/icons/hicolor/256x256/apps/kelvane.png
    "usr/share/kelvane/presets/00 Init/00 - INIT.aup"
    usr/share/doc/kelvane/copyright usr/share/doc/kelvane/changelog.gz
)
every_file_listed() { local f ok=0; for f in "${expected[@]}"; do has "$f" || ok=1; done; return $ok; }
check "file list holds the plug-ins, programs, manual pages, desktop data, icons and copyright" every_file_listed
bank_count="$(find "$REPO_ROOT/resources/presets" -name '*.aup' | wc -l)"
check "all $bank_count factory presets under /usr/share/kelvane/presets" \
    test "$(grep -c '^\./usr/share/kelvane/presets/.*\.aup$' "$scratch/files")" -eq "$bank_count"
only_usr() { ! grep -v '^\./\(usr/.*\)\?$' "$scratch/files"; }
check "nothing outside /usr" only_usr

field() { dpkg-deb -f "$deb" "$1"; }
check "control: Package kelvane, Version $version, Architecture $arch, Section sound" \
    test "$(field Package) $(field Version) $(field Architecture) $(field Section)" = "kelvane $version $arch sound"
described() { [ -n "$(field Maintainer)" ] && field Description | grep -q reverb; }
check "control: Maintainer and Description" described
depends_from_binaries() { # dpkg-shlibdeps names the libraries the binaries link, with versions
    local depends; depends="$(field Depends)"; echo "Depends: $depends"
    [[ "$depends" == *"libc6 (>="* && "$depends" == *libfreetype6* && "$depends" == *libcurl* ]]
}
check "control: Depends computed from the binaries (libc6, libfreetype6, libcurl)" depends_from_binaries

echo "== lintian"
lintian --fail-on error --tag-display-limit 0 "$deb" | tee "$scratch/lintian.txt" || true
no_lintian_error() { ! grep '^E:' "$scratch/lintian.txt"; }
check "lintian reports no error" no_lintian_error

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
check "desktop-file-validate accepts the desktop entry" \
    desktop-file-validate "$root/usr/share/applications/example.tessmark.kelvane.desktop"
check "appstreamcli validate accepts the metainfo" \
    appstreamcli validate --no-net "$root/usr/share/metainfo/example.tessmark.kelvane.metainfo.xml"

echo "== The unpacked package"
loads() { # home, host check program, bundle: it loads, names Kelvane and its output is finite
    hosted "$1" "$2" "$3" >"$scratch/hostcheck.txt" 2>&1 || { cat "$scratch/hostcheck.txt"; return 1; }
    cat "$scratch/hostcheck.txt"
    local plugin="^Plug-in:    Kelvane by Tessmark"
    case "$3" in *.vst3) plugin="$plugin, version $version" ;; esac # an LV2 manifest carries no version
    grep -q "$plugin" "$scratch/hostcheck.txt" && grep -q "all samples finite" "$scratch/hostcheck.txt"
}
for bundle in "$root/usr/lib/vst3/Kelvane.vst3" "$root/usr/lib/lv2/Kelvane.lv2"; do
    check "unpacked kelvane-hostcheck loads the unpacked $(basename "$bundle")" \
        loads "$scratch/home-unpacked" "$root/usr/bin/kelvane-hostcheck" "$bundle"
done
renders_hall() { # the unpacked renderer, an unpacked preset: a hall's decay time
    HOME="$scratch/home-unpacked" "$root/usr/bin/kelvane-render" --demo \
        --preset "$root/usr/share/kelvane/presets/Halls/Concert Hall.aup" -o "$scratch/hall.wav" --analyse --json \
        >"$scratch/hall.json" && test -s "$scratch/hall.wav" &&
        python3 -c 'import json, sys; t = json.load(open(sys.argv[1]))[0]["broadband"]["t30"]; print("T30", t)
sys.exit(0 if 1.5 < float(t) < 5.0 else 1)' "$scratch/hall.json"
}
check "unpacked kelvane-render renders the unpacked Concert Hall with a hall's decay" renders_hall

if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    if dpkg-query -W -f='${Status}' kelvane 2>/dev/null | grep -q 'install ok installed'; then
        echo "== kelvane is installed on this machine already: the install and removal are left out"
    else
        echo "== Installing with apt, loading, removing"
        check "apt-get install ./$(basename "$deb")" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb"
        home="$scratch/home-installed"
        check "installed kelvane-hostcheck loads /usr/lib/vst3/Kelvane.vst3" \
            loads "$home" /usr/bin/kelvane-hostcheck /usr/lib/vst3/Kelvane.vst3
        got_factory_bank() {
            local presets="$home/Documents/Tessmark/Presets/Kelvane"
            test -f "$presets/00 Init/00 - INIT.aup" && test "$(find "$presets" -name '*.aup' | wc -l)" -eq "$bank_count"
        }
        check "that instance gave the empty presets folder the factory bank with \"00 - INIT\"" got_factory_bank
        check "installed kelvane-hostcheck loads /usr/lib/lv2/Kelvane.lv2" \
            loads "$home" /usr/bin/kelvane-hostcheck /usr/lib/lv2/Kelvane.lv2
        check "apt-get remove --purge kelvane" env DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -q kelvane
        left_behind() {
            local path missing=0
            while IFS= read -r path; do
                path="/${path#./}"
                if [ "$path" != / ] && [ -e "$path" ] && ! [ -d "$path" ]; then echo "left: $path"; missing=1; fi
            done <"$scratch/files"
            for path in /usr/lib/vst3/Kelvane.vst3 /usr/lib/lv2/Kelvane.lv2 /usr/share/kelvane /usr/share/doc/kelvane; do
                if [ -e "$path" ]; then echo "left: $path"; missing=1; fi
            done
            if dpkg-query -W kelvane >/dev/null 2>&1; then echo "dpkg still knows kelvane"; missing=1; fi
            return $missing
        }
        check "nothing of the package is left" left_behind
    fi
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
