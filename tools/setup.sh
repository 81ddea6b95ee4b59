#!/usr/bin/env bash
# Installs what the build needs (Debian 12) and builds into build/.
# Sourced by tools/run and tools/test.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ZORN_BUILD_DIR:-$ROOT/build}"

PACKAGES=(cmake g++ ninja-build pkg-config python3 ccache
  qt6-base-dev libxkbcommon-dev qt6-translations-l10n locales-all qt6-image-formats-plugins libqt6svg6
  libgtest-dev libgmock-dev libbenchmark-dev libhwy-dev libtbb-dev libopencv-dev
  xvfb xdotool imagemagick x11-utils
  clang-14 libclang-rt-14-dev clang-format-14 clang-tidy-14
  slurm-wlm munge time
  python3-dev pybind11-dev python3-pytest python3-numpy python3-pil
  dpkg-dev file help2man lintian appstream desktop-file-utils libimage-exiftool-perl)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Устанавливаю: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${missing[@]}"
}

# Earlier compilations are reused through ccache, in every clone and
# worktree alike (paths below the tree's root are hashed relative to it).
# CMAKE_CXX_COMPILER_LAUNCHER= (empty) in the environment builds without it.
export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER-ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"

# configure PRESET DIR [CMAKE ARGUMENTS...]: configures DIR with a preset of
# CMakePresets.json.
configure() {
  local preset="$1" dir="$2"
  shift 2
  (cd "$ROOT" && cmake --preset "$preset" -B "$dir" "$@") > "$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; return 1; }
}

# build PRESET DIR [CMAKE ARGUMENTS...]: configures DIR and builds all of it.
build() {
  configure "$@"
  cmake --build "$2" -j"$(nproc)"
}
