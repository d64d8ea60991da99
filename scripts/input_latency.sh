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
# A solo game fills up while it runs, so each run plays fresh games of ten
# presses each.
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

# PRESSES presses over fresh games of ten; prints the median and worst.
measure() {
  local raw="$work/raw.txt" left="$presses"
  : >"$raw"
  while [ "$left" -gt 0 ]; do
    start_game
    PLODIX_LATENCY_RAW="$raw" "$build/bench/input_latency" "$display" "$work/frames.log" \
      "$((left < 10 ? left : 10))" Escape >/dev/null || true
    stop_game
    left=$((presses - $(wc -l <"$raw")))
  done
  local cpu
  cpu=$(sort -n -k3 "$raw" | awk '{ c[NR] = $3 } END { print NR % 2 ? c[(NR + 1) / 2] : (c[NR / 2] + c[NR / 2 + 1]) / 2 }')
  sort -n "$raw" | awk -v cpu="$cpu" '{ ms[NR] = $1; p[NR] = $2 }
    END {
      n = NR; m = n % 2 ? ms[(n + 1) / 2] : (ms[n / 2] + ms[n / 2 + 1]) / 2
      for (i = 1; i <= n; i++) { if (p[i] > pw) pw = p[i]; pc[p[i]]++ }
      printf "  %d presses: key event to the first frame showing it: median %.1f ms" \
             " (%.2f display periods), worst %.1f ms (%.2f periods)\n", n, m, m * 0.06, ms[n], ms[n] * 0.06
      printf "  presents until it (count in frames):"
      for (k = 1; k <= pw; k++) if (pc[k]) printf " %d in %d,", pc[k], k
      printf " worst %d; CPU time of the frame that showed it: median %.1f ms\n", pw, cpu
    }'
}

echo "idle (load average $(cut -d' ' -f1 /proc/loadavg)):"
measure
echo "under load ($(nproc) busy loops):"
for _ in $(seq "$(nproc)"); do
  (while :; do :; done) &
  busy+=($!)
done
measure
