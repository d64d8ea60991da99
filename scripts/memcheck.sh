#!/usr/bin/env bash
# Plays about 2,000 headless frames of a solo game under valgrind's memcheck
# with an ordinary build of the game. Fails on any memory error or on memory
# definitely lost; blocks still reachable at exit (SDL's and the drivers'
# caches, the media kept for the whole run) are not counted.
#
#   scripts/memcheck.sh
#
# Environment: PLODIX_MEMCHECK_BUILD (build folder, default build-valgrind),
# PLODIX_MEMCHECK_JOBS (build jobs, default 2).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PLODIX_MEMCHECK_BUILD:-$root/build-valgrind}"
jobs="${PLODIX_MEMCHECK_JOBS:-2}"

cmake -S "$root" -B "$build" -G Ninja -DPLODIX_TESTS=OFF -DPLODIX_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs" --target plodix plodix_media

work="$(mktemp -d "${TMPDIR:-/tmp}/plodix-memcheck.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config"
start=$(date +%s)
status=0
(cd "$work" && XDG_CONFIG_HOME="$work/config" APPDATA="" \
  valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite \
    --errors-for-leak-kinds=definite --num-callers=30 --error-exitcode=99 \
    --log-file="$work/memcheck.log" \
    "$build/plodix" --headless --fast --seed 1 --script "$root/scripts/valgrind_game.script") \
  || status=$?
grep -E 'ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|still reachable' \
  "$work/memcheck.log" || true
echo "memcheck.sh: $(($(date +%s) - start)) s, exit $status"
if [ "$status" -ne 0 ]; then
  cat "$work/memcheck.log" >&2
  exit 1
fi
