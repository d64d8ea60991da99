#!/usr/bin/env bash
# Plays online games between two headless processes of the game on
# 127.0.0.1, each side driven by a script of hard drops until both wells top
# out, optionally through the fault relay scripts/net_proxy.py, and prints
# one line per game: whether both final dumps agree, the last frame, each
# side's input delay, round trip and stalled frames, and each side's end
# message and exit code.
#
#   scripts/net_games.sh SEEDS [proxy options...]
#     SEEDS: e.g. "1 2 3" or "$(seq 10)"; proxy options as net_proxy.py takes
#     them (--rtt 50 --jitter 20 --loss 5 --outage-at 8 --outage 3).
#
# Environment: PLODIX_BUILD_DIR (default build), PLODIX_NET_FAST=1 to run
# without the frame cap (a side waiting for the other then races through its
# script's time, so a slow machine may quit before the game ends),
# PLODIX_NET_DROP_MS (ms between hard drops, default 500, until 20 s),
# PLODIX_NET_END_MS (script time of the final dump, default 25000),
# PLODIX_NET_HOST_GAME (another game program for the hosting side, e.g. the
# Windows build) run through PLODIX_NET_HOST_RUNNER (e.g. wine) when set,
# PLODIX_NET_FLOOD=S floods the host's port with random datagrams for S
# seconds from 5 s after the join (scripts/net_flood.py, its memory samples in
# the line), PLODIX_NET_KEEP=1 keeps the run folders.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
game="${PLODIX_BUILD_DIR:-$root/build}/plodix"
seeds="$1"
shift
proxy=("$@")
fast=()
[ "${PLODIX_NET_FAST:-0}" = 1 ] && fast=(--fast)
drop="${PLODIX_NET_DROP_MS:-500}"
end="${PLODIX_NET_END_MS:-25000}"
host_game=("$game")
if [ -n "${PLODIX_NET_HOST_GAME:-}" ]; then
  host_game=("$PLODIX_NET_HOST_GAME")
  [ -n "${PLODIX_NET_HOST_RUNNER:-}" ] && host_game=("$PLODIX_NET_HOST_RUNNER" "${host_game[@]}")
fi

script() {
  local t
  for ((t = 3300; t < 20000; t += drop)); do
    echo "$t key down 24"
    echo "$((t + 40)) key up 24"
  done
  echo "$end dump final.json"
  echo "$((end + 10)) quit"
}

free_port() {
  python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

for seed in $seeds; do
  dir="$(mktemp -d "${TMPDIR:-/tmp}/plodix-net.XXXXXX")"
  mkdir -p "$dir/host" "$dir/join"
  script >"$dir/host/game.script"
  cp "$dir/host/game.script" "$dir/join/game.script"
  (cd "$dir/host" && APPDATA="$dir/host" SDL_AUDIODRIVER=dummy timeout 300 "${host_game[@]}" --headless "${fast[@]}" \
     --script game.script --host 0 --seed "$seed" >out.txt 2>err.txt; echo $? >rc) &
  hostjob=$!
  port=""
  for _ in $(seq 100); do
    port="$(grep -o 'port [0-9]*' "$dir/host/out.txt" 2>/dev/null | awk '{print $2}')"
    [ -n "$port" ] && break
    sleep 0.1
  done
  target="$port"
  proxyjob=""
  if [ ${#proxy[@]} -gt 0 ]; then
    target="$(free_port)"
    python3 "$root/scripts/net_proxy.py" "$target" "$port" --seconds 300 --seed "$seed" "${proxy[@]}" \
      >"$dir/proxy.txt" 2>&1 &
    proxyjob=$!
    sleep 1
  fi
  (cd "$dir/join" && APPDATA="$dir/join" SDL_AUDIODRIVER=dummy timeout 300 "$game" --headless "${fast[@]}" \
     --script game.script --join "127.0.0.1:$target" >out.txt 2>err.txt; echo $? >rc) &
  joinjob=$!
  if [ -n "${PLODIX_NET_FLOOD:-}" ]; then
    sleep 5
    hostpid="$(pgrep -n -f -- "--host 0 --seed $seed")"
    python3 "$root/scripts/net_flood.py" "$port" "$hostpid" --seconds "$PLODIX_NET_FLOOD" --seed "$seed" \
      >"$dir/flood.txt" 2>&1
    cat "$dir/flood.txt"
  fi
  wait "$joinjob"
  wait "$hostjob"
  [ -n "$proxyjob" ] && kill "$proxyjob" 2>/dev/null
  python3 - "$dir" "$seed" <<'PY'
import json, sys, os
d, seed = sys.argv[1], sys.argv[2]
def load(side):
    try:
        return json.load(open(os.path.join(d, side, "final.json")))
    except Exception:
        return None
h, j = load("host"), load("join")
rc = [open(os.path.join(d, s, "rc")).read().strip() for s in ("host", "join")]
if not h or not j:
    print(f"seed {seed}: no dump (exit {rc})")
    sys.exit()
same = h["Player1"] == j["Player1"] and h["Player2"] == j["Player2"]
oh, oj = h.get("Online", {}), j.get("Online", {})
print(f"seed {seed}: identical={same} gameState={h['GameState']}/{j['GameState']} frame={oh.get('frame')}/{oj.get('frame')} "
      f"delay={oh.get('inputDelay')}/{oj.get('inputDelay')} rtt={oh.get('roundTripMs')}/{oj.get('roundTripMs')} "
      f"stalled={oh.get('stalledFrames')}/{oj.get('stalledFrames')} phase={oh.get('phase')!r}/{oj.get('phase')!r} "
      f"message={oh.get('message')!r}/{oj.get('message')!r} exit={rc[0]}/{rc[1]}")
PY
  [ "${PLODIX_NET_KEEP:-0}" = 1 ] || rm -rf "$dir"
done
