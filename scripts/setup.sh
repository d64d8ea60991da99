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
# openssl for the repeatable garbage of the damaged-media runs, and gpg to
# sign the made-up archive of the checked-download test.
plodix_test_packages=(xvfb xauth xdotool openssl gpg)
# Only the release packages and their checks need these: the Windows
# cross-compiler, the tools that build Debian's library sources for it (and
# fetch and check the one taken from the archive directly), Wine to run the
# Windows build, and the zip and .deb makers.
plodix_release_packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
  dpkg-dev make curl gpgv xz-utils debian-archive-keyring zip unzip wine wine64 fakeroot
)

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

# Adds Debian's source index (deb-src) for the machine's own suite when the
# apt sources have none, so `apt-get source` can fetch the libraries that the
# Windows build compiles; the index is signed by the same archive key as the
# binary packages. Does nothing when a deb-src entry is there already.
plodix_add_deb_src() {
  if grep -rqsE '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' \
      /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 0
  fi
  local suite sudo=()
  suite="$(. /etc/os-release && echo "$VERSION_CODENAME")"
  if [ -z "$suite" ]; then
    echo "setup: unknown Debian suite; add a deb-src line yourself" >&2
    return 1
  fi
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  echo "setup: adding the deb-src index of $suite"
  "${sudo[@]}" tee /etc/apt/sources.list.d/plodix-deb-src.sources >/dev/null <<EOT
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $suite-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOT
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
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
