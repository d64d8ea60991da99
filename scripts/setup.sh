#!/usr/bin/env bash
# Shared set-up of ./run and ./test: installs the Debian packages that are
# missing (nothing, and no network, when all are there), then configures and
# builds the game out of source.
#
#   source scripts/setup.sh
#   plodix_install_packages [extra packages...]
#   plodix_build [targets...]          (all targets when none are given)
#
# Environment: PLODIX_BUILD_DIR (default build), PLODIX_JOBS (default: cores).

plodix_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
plodix_build_dir="${PLODIX_BUILD_DIR:-$plodix_root/build}"
case "$plodix_build_dir" in /*) ;; *) plodix_build_dir="$plodix_root/$plodix_build_dir" ;; esac

# What building, playing and testing the game needs; espeak-ng speaks one of
# the sounds.
plodix_packages=(
  build-essential cmake ninja-build pkg-config ccache
  libsdl2-dev libsdl2-mixer-dev libpng-dev zlib1g-dev libarchive-dev liblzma-dev libenet-dev
  nlohmann-json3-dev libfreetype-dev fonts-liberation2 fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev espeak-ng clang libclang-rt-14-dev
)
# Wanted, not required: npm fetches the display typeface at configure time
# (a Debian font stands in without it), so failing to install it only warns.
plodix_optional_packages=(npm)
# Only the tests need these: a virtual X server to open real windows in,
# and openssl for the repeatable garbage of the damaged-media runs.
plodix_test_packages=(xvfb xauth xdotool openssl)

# Prints the packages of the arguments that are not installed.
plodix_missing_packages() {
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      echo "$p"
    fi
  done
}

plodix_apt_install() {
  echo "setup: installing $*"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "setup: no sudo to install $*" >&2
      return 1
    fi
    sudo=(sudo)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q &&
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
      --no-install-recommends "$@"
}

# Installs the missing required packages (and those named as arguments),
# then tries the optional ones.
plodix_install_packages() {
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "setup: not a Debian system; install the packages listed in scripts/setup.sh yourself" >&2
    return 0
  fi
  local missing optional
  missing=$(plodix_missing_packages "${plodix_packages[@]}" "$@")
  if [ -n "$missing" ]; then
    # shellcheck disable=SC2086
    plodix_apt_install $missing || return 1
  fi
  # Optional packages are tried once per build folder, so a machine without
  # network is not asked again on every run.
  local tried="$plodix_build_dir/.optional-packages-tried"
  # npm from another source (a Node.js install) serves as well.
  optional=$(command -v npm >/dev/null 2>&1 || plodix_missing_packages "${plodix_optional_packages[@]}")
  if [ -n "$optional" ] && [ ! -e "$tried" ]; then
    mkdir -p "$plodix_build_dir" && touch "$tried"
    # shellcheck disable=SC2086
    plodix_apt_install $optional ||
      echo "setup: could not install $optional; going on without" >&2
  fi
  return 0
}

plodix_build() {
  local jobs="${PLODIX_JOBS:-$(nproc 2>/dev/null || echo 2)}"
  cmake -S "$plodix_root" -B "$plodix_build_dir" -G Ninja || return 1
  if [ $# -eq 0 ]; then
    cmake --build "$plodix_build_dir" -j "$jobs"
  else
    local t args=()
    for t in "$@"; do args+=(--target "$t"); done
    cmake --build "$plodix_build_dir" -j "$jobs" "${args[@]}"
  fi
}
