#!/usr/bin/env bash
# Builds the game and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test, then plays one headless
# scripted game with the real binary. Any sanitizer report, and any compiler
# warning, fails the run.
#
#   scripts/sanitize.sh
#
# Environment: PLODIX_ASAN_BUILD (build folder, default build-asan),
# PLODIX_ASAN_JOBS (build and test jobs, default 2).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PLODIX_ASAN_BUILD:-$root/build-asan}"
jobs="${PLODIX_ASAN_JOBS:-2}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"

cmake -S "$root" -B "$build" -G Ninja -DPLODIX_SANITIZE=ON -DPLODIX_BENCH=OFF -DPLODIX_WERROR=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"
# The tests that open a real X window (on Xvfb) run the game binary with
# SDL's X11 and GL libraries, which SDL unloads at exit: the blocks those
# libraries keep cannot be traced to a library any more, so leak checking is
# off for them only. Memory errors and undefined behaviour still fail them,
# and the headless game below is checked for leaks.
ctest --test-dir "$build" --output-on-failure -j "$jobs" -E '^RealWindow'
ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" \
  ctest --test-dir "$build" --output-on-failure -R '^RealWindow'

# The headless game runs in a scratch folder with its own settings folder, so
# the user's Settings.ini is never touched.
work="$(mktemp -d "${TMPDIR:-/tmp}/plodix-sanitize.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config"
log="$work/game.log"
status=0
(cd "$work" && XDG_CONFIG_HOME="$work/config" APPDATA="" \
  "$build/plodix" --headless --fast --seed 1 --script "$root/scripts/headless_game.script") \
  >"$log" 2>&1 || status=$?
cat "$log"
if [ "$status" -ne 0 ] || grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$log"; then
  echo "sanitize.sh: the headless game failed (exit $status)" >&2
  exit 1
fi
for out in state.json frame.png; do
  if [ ! -s "$work/$out" ]; then
    echo "sanitize.sh: the headless game did not write $out" >&2
    exit 1
  fi
done
echo "sanitize.sh: tests and the headless game ran clean"
