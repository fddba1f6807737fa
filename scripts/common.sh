# Shared by the set-up scripts: dependencies and cache settings.
set -euo pipefail

REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-$(nproc)}"

# ccache keys on paths relative to the checkout, so a fresh clone elsewhere reuses earlier objects.
export CCACHE_BASEDIR="$REPO_ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

APT_PACKAGES=(
    build-essential cmake pkg-config ccache git
    juce-modules-source juce-tools
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
    libcurl4-openssl-dev libflac-dev libvorbis-dev libogg-dev zlib1g-dev libjpeg-dev libpng-dev lv2-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth libxtst6 python3 openssl
    fonts-inter fonts-dseg fonts-font-awesome
)

# What making the package (dpkg-shlibdeps) and checking it need besides the build.
PACKAGING_APT_PACKAGES=(dpkg-dev file lintian desktop-file-utils appstream)

install_dependencies() { # extra packages...
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    echo "== Installing build dependencies (apt)"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${APT_PACKAGES[@]}" "$@" >/dev/null
}

configure_and_build() { # build-dir, extra cmake args...
    local dir="$1"; shift
    cmake -S "$REPO_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
    cmake --build "$dir" -j"$JOBS"
}
