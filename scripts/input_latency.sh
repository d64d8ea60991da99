#!/usr/bin/env bash
# Input latency in a real window under Xvfb: the time from a key event (sent
# through the X test extension) to the first presented frame that shows its
# effect, on an idle machine and under load (one busy loop per core, started
# here and stopped after the run). In a solo game, Escape shows and hides the
# "Game pause" title at once. A probe preloaded into the game logs every
# presented frame (bench/probe): a signature of the menu's corner and of the
# pause title's place.
#
#   scripts/input_latency.sh [PRESSES]      default 50 presses per run
#
# PLODIX_BIN names the game binary (default: $PLODIX_BUILD_DIR/plodix, with
# build/ as the build folder); the game runs in the build folder, so an older
# binary copied elsewhere finds the same Media/. SDL_RENDER_DRIVER defaults
# to software (SDL's OpenGL on a virtual display runs on the CPU as well,
# with threads of its own). Needs the input_latency and frame_probe targets.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PLODIX_BUILD_DIR:-$root/build}"
bin="${PLODIX_BIN:-$build/plodix}"
presses="${1:-50}"
for f in "$build/bench/input_latency" "$build/bench/libframe_probe.so"; do
  [ -e "$f" ] || { echo "input_latency.sh: build input_latency and frame_probe first" >&2; exit 2; }
done
work="$(mktemp -d /tmp/plodix-latency-XXXXXX)"
xvfb="" game="" busy=()
cleanup() {
  for p in "${busy[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -z "$game" ] || kill "$game" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
display=":$((50 + RANDOM % 400))"
# A screen of the window's size: the centred window covers it.
Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1

# Starts the game with the probe, leaves the title and starts a solo game:
# each run plays a fresh game, so none ends in a full well.
start_game() {
  rm -f "$work/frames.log"
  (cd "$build" && DISPLAY="$display" APPDATA="$work" SDL_AUDIODRIVER=dummy \
    SDL_RENDER_DRIVER="${SDL_RENDER_DRIVER:-software}" \
    LD_PRELOAD="$build/bench/libframe_probe.so" PLODIX_FRAME_LOG="$work/frames.log" \
    PLODIX_FRAME_RECTS="840,330,420,380;380,10,520,80" exec "$bin" --seed 1 >/dev/null 2>&1) &
  game=$!
  local id
  id=$(DISPLAY="$display" timeout 30 xdotool search --sync --onlyvisible --name '^Plodix$' | head -1)
  DISPLAY="$display" xdotool mousemove 640 360 windowfocus --sync "$id"
  # Escape leaves the title once it runs; the menu's entries then fill the
  # watched corner, where the title shows at most a blinking spot.
  for _ in $(seq 30); do
    sleep 1
    DISPLAY="$display" xdotool keydown Escape sleep 0.1 keyup Escape
    sleep 1
    menu_shown && break
  done
  # "Play solo mode" (the menu leaves the corner), then the countdown.
  for _ in $(seq 30); do
    DISPLAY="$display" xdotool keydown Return sleep 0.1 keyup Return
    sleep 1
    menu_shown || break
  done
  sleep 6
}
menu_shown() {
  tail -n 1 "$work/frames.log" 2>/dev/null |
    awk '{ n = 0; for (i = 1; i < 128; i += 2) n += substr($3, i, 2) != "00"; exit n < 8 }'
}
stop_game() {
  kill "$game" 2>/dev/null || true
  wait "$game" 2>/dev/null || true
  game=""
}

echo "idle (load average $(cut -d' ' -f1 /proc/loadavg)):"
start_game
"$build/bench/input_latency" "$display" "$work/frames.log" "$presses" Escape
stop_game
echo "under load ($(nproc) busy loops):"
for _ in $(seq "$(nproc)"); do
  (while :; do :; done) &
  busy+=($!)
done
start_game
"$build/bench/input_latency" "$display" "$work/frames.log" "$presses" Escape
stop_game
