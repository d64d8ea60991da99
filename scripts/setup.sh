#!/usr/bin/env bash
# Shared set-up of ./run and ./test: installs the Debian packages that are
# missing (nothing, and no network, when all are there), then configures and
# builds the game out of source.
#
#   source scripts/setup.sh
#   plodix_install_packages [extra packages...]
#   plodix_build [targets...]          (all targets when none are given)
#
# Environment: PLODIX_BUILD_DIR (default build), PLODIX_JOBS (default: cores),
# PLODIX_WERROR (1: warnings are errors, as continuous integration builds;
# unset or 0, as for players, they are not).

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
  # Set on every configure, so a build folder that CI used builds a player's
  # game with warnings as warnings again.
  local werror=OFF
  if [ -n "${PLODIX_WERROR:-}" ] && [ "$PLODIX_WERROR" != 0 ]; then werror=ON; fi
  cmake -S "$plodix_root" -B "$plodix_build_dir" -G Ninja -DPLODIX_WERROR="$werror" || return 1
  if [ $# -eq 0 ]; then
    cmake --build "$plodix_build_dir" -j "$jobs"
  else
    local t args=()
    for t in "$@"; do args+=(--target "$t"); done
    cmake --build "$plodix_build_dir" -j "$jobs" "${args[@]}"
  fi
}

# The browser build's toolchain, Debian's Emscripten, and the Chromium that
# checks the page (driven through python3-websocket).
plodix_web_packages=(emscripten chromium python3-websocket)

# Points Debian's Emscripten at a cache of its own under
# ${PLODIX_CACHE:-~/.cache/plodix}/emscripten/cache/ (the package's own
# cache is frozen: nothing may be built into it). The cache starts as a copy
# of the system libraries (libc, libc++ ...) the package ships prebuilt;
# any the build needs beyond those is built there on first use and kept.
# (Building them all from their sources instead takes long: libc alone took
# 12 minutes on one busy core.)
plodix_emscripten_env() {
  local dir="${PLODIX_CACHE:-$HOME/.cache/plodix}/emscripten"
  local shipped=/usr/share/emscripten/cache
  mkdir -p "$dir" || return 1
  if [ ! -e "$dir/cache/.seeded" ]; then
    rm -rf "$dir/cache" "$dir/cache.new"
    echo "setup: copying Emscripten's prebuilt system libraries into $dir/cache" >&2
    cp -a "$shipped" "$dir/cache.new" && rm -f "$dir/cache.new/cache.lock" &&
      touch "$dir/cache.new/.seeded" && mv "$dir/cache.new" "$dir/cache" || return 1
  fi
  cat >"$dir/config.new" <<EOT
EMSCRIPTEN_ROOT = '/usr/share/emscripten'
LLVM_ROOT = '/usr/bin'
BINARYEN_ROOT = '/usr'
NODE_JS = '/usr/bin/node'
LLVM_ADD_VERSION = '14'
CLANG_ADD_VERSION = '14'
FROZEN_CACHE = False
CACHE = '$dir/cache'
EOT
  if ! cmp -s "$dir/config.new" "$dir/config"; then mv "$dir/config.new" "$dir/config"; else rm -f "$dir/config.new"; fi
  export EM_CONFIG="$dir/config"
  # Debian's Python runs the compiler driver directly (a Python version
  # manager's shim in front of it costs time on every compiler run).
  if [ -x /usr/bin/python3 ]; then export EMSDK_PYTHON=/usr/bin/python3; fi
  # Emscripten's JavaScript tools need Debian's node modules (acorn), which
  # a Node.js that is not Debian's own does not look for.
  export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
  # The tools are checked once here, not again on each of the many compiler
  # runs of a build.
  if ! emcc --check >"$dir/check.log" 2>&1; then
    cat "$dir/check.log" >&2
    return 1
  fi
  export EMCC_SKIP_SANITY_CHECK=1
  unset EM_CACHE EM_FROZEN_CACHE
}
