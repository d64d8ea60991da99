#!/usr/bin/env bash
# The game in a real window without vsync (under Xvfb, which has none): a
# scripted run of SECONDS of game time (default 10) through the title and
# into a solo game must take about that long in wall time, because the loop
# is held to the display's rate and never spins. Prints the frame rate and
# the CPU share the game used.
#
#   scripts/frame_rate.sh [SECONDS]
#
# PLODIX_BIN names the game binary (default: $PLODIX_BUILD_DIR/plodix, with
# build/ as the build folder).
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${PLODIX_BIN:-${PLODIX_BUILD_DIR:-$root/build}/plodix}"
seconds="${1:-10}"
work="$(mktemp -d /tmp/plodix-rate-XXXXXX)"
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
display=":$((50 + RANDOM % 400))"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
ms=$((seconds * 1000))
cat >"$work/run.script" <<SCRIPT
200 key down 0x01
300 key up 0x01
800 key down 28
900 key up 28
$ms quit
SCRIPT
frames=$(((ms * 60 + 999) / 1000 + 1))
start=$(date +%s.%N)
DISPLAY="$display" APPDATA="$work" /usr/bin/time -f "%U %S" -o "$work/cpu" \
  "$bin" --script "$work/run.script" >/dev/null 2>&1
end=$(date +%s.%N)
read -r user sys <"$work/cpu"
awk -v f="$frames" -v s="$start" -v e="$end" -v u="$user" -v y="$sys" 'BEGIN {
  w = e - s
  printf "frames %d in %.2f s wall: %.1f frames/s; CPU %.2f s (%.0f%% of one core)\n",
         f, w, f / w, u + y, 100 * (u + y) / w }'
