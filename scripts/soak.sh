#!/usr/bin/env bash
# Endurance run of the whole game: random input on a virtual 60 Hz clock for
# FRAMES frames (default 216000, one hour of game time), as fast as the
# machine allows, through solo and versus games and the menus around them.
# Fails when the game stops early or its memory grows by more than 1 MiB after
# the warm-up.
#
#   scripts/soak.sh [FRAMES] [soak options: --seed N, --sdl for SDL's software
#                   renderer instead of the recording one]
#
# Builds the soak program in $PLODIX_BUILD_DIR (default build/) first.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PLODIX_BUILD_DIR:-$root/build}"
frames="${1:-216000}"
[[ $# -gt 0 ]] && shift
if [[ ! -f "$build/build.ninja" && ! -f "$build/Makefile" ]]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" --target soak plodix_media -j "${PLODIX_JOBS:-2}" >/dev/null
cd "$build"
if [[ -x /usr/bin/time ]]; then
  exec /usr/bin/time -f "soak: %e s elapsed, %U s user, %M KiB peak resident" \
    ./bench/soak "$frames" "$@"
fi
exec ./bench/soak "$frames" "$@"
