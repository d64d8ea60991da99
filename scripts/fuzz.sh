#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number
# of seconds (default 60), starting from a copy of its seed corpus so the
# corpus in the repository never grows. Fails when a target finds a crash,
# a leak, a sanitizer report, a timeout or a memory blow-up (more than
# 512 MB resident, or one allocation of 128 MB or more: every loader bounds
# its input far below that); the input that did it is kept in the artifacts
# folder printed at the end.
#
#   scripts/fuzz.sh [seconds] [target ...]     targets: font_pack settings markup script png sound records replay net_message
#
# Environment: PLODIX_FUZZ_BUILD (build folder, default build-fuzz),
# PLODIX_FUZZ_JOBS (build jobs, default 2), PLODIX_FUZZ_ARTIFACTS (where
# crashing inputs and logs go, default a new temporary folder).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(font_pack settings markup script png sound records replay net_message)
build="${PLODIX_FUZZ_BUILD:-$root/build-fuzz}"
jobs="${PLODIX_FUZZ_JOBS:-2}"
artifacts="${PLODIX_FUZZ_ARTIFACTS:-$(mktemp -d "${TMPDIR:-/tmp}/plodix-fuzz.XXXXXX")}"
mkdir -p "$artifacts"

case "$seconds" in
  '' | *[!0-9]*) echo "fuzz.sh: seconds must be a whole number, not '$seconds'" >&2; exit 2 ;;
esac

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DPLODIX_FUZZ=ON -DPLODIX_TESTS=OFF \
  -DPLODIX_BENCH=OFF -DPLODIX_FETCH_FONTS=OFF -DPLODIX_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"

# AddressSanitizer holds freed blocks back (256 MB by default) to catch a
# use after free. The picture loader takes up to 16 MiB a picture, so that
# holding pen fills within seconds and, with the allocator's own caches,
# alone took a run past the 512 MB limit (its peak went from 350 MB to over
# 600 MB, run to run). A 64 MB pen leaves the limit measuring the loaders.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1:quarantine_size_mb=64}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

failed=()
for t in "${targets[@]}"; do
  seeds="$root/fuzz/corpus/$t"
  if [ ! -d "$seeds" ]; then
    echo "fuzz.sh: no corpus for '$t'" >&2
    failed+=("$t")
    continue
  fi
  work="$(mktemp -d "${TMPDIR:-/tmp}/plodix-fuzz-$t.XXXXXX")"
  cp -r "$seeds/." "$work/"
  log="$artifacts/$t.log"
  echo "== fuzz_$t for ${seconds}s"
  status=0
  "$build/fuzz/fuzz_$t" "$work" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=512 \
    -malloc_limit_mb=128 -max_len=8192 -print_final_stats=1 -artifact_prefix="$artifacts/$t-" >"$log" 2>&1 || status=$?
  grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^Done|stat::number_of_executed_units|stat::peak_rss' "$log" || true
  if [ "$status" -ne 0 ]; then
    echo "fuzz_$t FAILED (exit $status); log: $log"
    grep -E 'ERROR|SUMMARY|runtime error|invariant' "$log" | head -20 || true
    failed+=("$t")
  fi
  rm -rf "$work"
done

echo "artifacts and logs: $artifacts"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz.sh: all targets ran clean"
