#!/usr/bin/env bash
# The package command: builds Release in build/ (reusing what is built there) and makes the Debian
# package build/kelvane_<version>_<arch>.deb with CPack. See cmake/Packaging.cmake for what goes where.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_dependencies "${PACKAGING_APT_PACKAGES[@]}"
echo "== Building (Release) in build/"
cmake -S "$REPO_ROOT" -B "$REPO_ROOT/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$REPO_ROOT/build" -j"$JOBS" --target Kelvane_VST3 Kelvane_LV2 Kelvane_Standalone kelvane-render \
    kelvane-hostcheck kelvane_packaging_files

version="$(sed -n 's/^project(Kelvane VERSION \([0-9.]*\).*/\1/p' "$REPO_ROOT/CMakeLists.txt")"
deb="$REPO_ROOT/build/kelvane_${version}_$(dpkg --print-architecture).deb"
echo "== Packaging"
rm -f "$deb"
log="$REPO_ROOT/build/cpack.log"
if ! (cd "$REPO_ROOT/build" && cpack -G DEB >"$log" 2>&1); then
    cat "$log" >&2
    exit 1
fi
[ -f "$deb" ] || { cat "$log" >&2; echo "package.sh: CPack wrote no $deb" >&2; exit 1; }
echo "   $deb"
