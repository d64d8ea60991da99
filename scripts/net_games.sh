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
#   scripts/net_games.sh --grid SEEDS
#     every cell of round trip x jitter x loss through the relay, the seeds'
#     games in each, then one line per cell: games completed, identical final
#     states, frames rolled back per second, deepest rollback, share of
#     frames waited and the passes from a press to its picture: median, 99th
#     percentile and maximum over every press of both sides in the cell's
#     games (the last four from the dumps' "Online" object when the game
#     reports them: framesRerun or else rollbacks, deepestRollback,
#     waitedFrames or else stalledFrames, pressToPictureCounts, and
#     pressToPicture alone, as the maximum, from a game without the counts).
#     PLODIX_NET_GRID_RTT (default "0 50 100 150 250"), PLODIX_NET_GRID_JITTER
#     ("0 20") and PLODIX_NET_GRID_LOSS ("0 5 15") pick the cells;
#     PLODIX_NET_GRID_SECONDS (default 5400) bounds the whole grid: cells not
#     started by then are listed as not run.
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
# the line; PLODIX_NET_FLOOD_ARGS adds options of that script, e.g.
# "--rate 7000 --max-size 65507"), PLODIX_NET_KEEP=1 keeps the run folders, PLODIX_NET_COMPUTER=LEVEL
# lets the computer play both sides at LEVEL (easy, normal, hard) instead of
# the scripted hard drops. PLODIX_NET_SIGNAL="SIGNAL SIDE SECONDS" (SIGNAL KILL
# or STOP, SIDE host or join) sends that signal to one side's game SECONDS
# after the joiner starts, then watches the other side's dump (written every
# 50 ms of its script) for the end of its session and prints the seconds
# from the signal to that notice and what the side said; a stopped side is
# killed once the other has quit.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
game="${PLODIX_BUILD_DIR:-$root/build}/plodix"
grid=0
if [ "${1:-}" = --grid ]; then
  grid=1
  shift
fi
if [ $# -lt 1 ]; then
  echo "usage: net_games.sh SEEDS [proxy options...] | net_games.sh --grid SEEDS" >&2
  exit 2
fi
seeds="$1"
shift
proxy=("$@")
signal_name="" signal_side="" signal_at=""
if [ -n "${PLODIX_NET_SIGNAL:-}" ]; then
  read -r signal_name signal_side signal_at <<<"$PLODIX_NET_SIGNAL"
  case "$signal_name:$signal_side:$signal_at" in
    KILL:host:* | KILL:join:* | STOP:host:* | STOP:join:*) ;;
    *) echo "net_games.sh: PLODIX_NET_SIGNAL must be 'KILL|STOP host|join SECONDS'" >&2; exit 2 ;;
  esac
  case "$signal_at" in
    '' | *[!0-9]*) echo "net_games.sh: the signal's SECONDS must be a whole number" >&2; exit 2 ;;
  esac
fi
computer="${PLODIX_NET_COMPUTER:-}"
case "$computer" in
  '' | easy | normal | hard) ;;
  *) echo "net_games.sh: PLODIX_NET_COMPUTER must be easy, normal or hard" >&2; exit 2 ;;
esac
for seed in $seeds; do
  case "$seed" in
    '' | *[!0-9]*) echo "net_games.sh: seeds are whole numbers, not '$seed'" >&2; exit 2 ;;
  esac
done
# The grid's cell gathers one JSON line per game here.
results=""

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
  # The computer plays both sides by itself: no keys.
  if [ -z "$computer" ]; then
    for ((t = 3300; t < 20000; t += drop)); do
      echo "$t key down 24"
      echo "$((t + 40)) key up 24"
    done
  fi
  # Watched for the moment a side notices the other is gone.
  if [ -n "$signal_name" ]; then
    for ((t = 1000; t < end; t += 50)); do echo "$t dump watch.json"; done
  fi
  echo "$end dump final.json"
  echo "$((end + 10)) quit"
}

# Sends the signal to one side's game and prints how long the other took to
# notice (its dump's Online message set, or its phase ended), 20 s at most.
signal_side_of() {
  local dir="$1" target="$2" seed="$3" pattern victim other began noticed
  if [ "$signal_side" = host ]; then
    pattern="^$game .*--host 0 --seed $seed( |$)"
    other=join
  else
    pattern="^$game .*--join 127.0.0.1:$target( |$)"
    other=host
  fi
  sleep "$signal_at"
  victim="$(pgrep -n -f -- "$pattern")"
  if [ -z "$victim" ]; then
    echo "signal: no $signal_side game to signal"
    return
  fi
  echo "$victim" >"$dir/victim"
  began="$(date +%s.%N)"
  kill -s "$signal_name" "$victim"
  python3 - "$dir/$other/watch.json" "$began" "$signal_name" "$signal_side" "$other" <<'PY'
import json, sys, time
path, began, name, side, other = sys.argv[1], float(sys.argv[2]), *sys.argv[3:]
while time.time() - began < 20:
    try:
        online = json.load(open(path)).get("Online", {})
    except Exception:
        online = {}
    if online.get("message") or online.get("phase") == "ended":
        print(f"signal: SIG{name} to the {side} side; the {other} side noticed after "
              f"{time.time() - began:.2f} s: {online.get('message')!r}", flush=True)
        sys.exit()
    time.sleep(0.05)
print(f"signal: SIG{name} to the {side} side; the {other} side did not notice within 20 s", flush=True)
PY
}

free_port() {
  python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

play() {
  local seed="$1" dir port target proxyjob hostjob joinjob hostpid
  shift
  local proxy=("$@")
  dir="$(mktemp -d "${TMPDIR:-/tmp}/plodix-net.XXXXXX")"
  mkdir -p "$dir/host" "$dir/join"
  script >"$dir/host/game.script"
  cp "$dir/host/game.script" "$dir/join/game.script"
  (cd "$dir/host" && APPDATA="$dir/host" SDL_AUDIODRIVER=dummy timeout 300 "${host_game[@]}" --headless "${fast[@]}" \
     --script game.script --host 0 --seed "$seed" ${computer:+--computer 1:$computer} >out.txt 2>err.txt; echo $? >rc) &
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
     --script game.script --join "127.0.0.1:$target" ${computer:+--computer 2:$computer} >out.txt 2>err.txt; echo $? >rc) &
  joinjob=$!
  if [ -n "${PLODIX_NET_FLOOD:-}" ]; then
    sleep 5
    hostpid="$(pgrep -n -f -- "--host 0 --seed $seed")"
    # The flood's options split into words on purpose.
    # shellcheck disable=SC2086
    python3 "$root/scripts/net_flood.py" "$port" "$hostpid" --seconds "$PLODIX_NET_FLOOD" --seed "$seed" \
      ${PLODIX_NET_FLOOD_ARGS:-} >"$dir/flood.txt" 2>&1
    cat "$dir/flood.txt"
  fi
  if [ -n "$signal_name" ]; then
    signal_side_of "$dir" "$target" "$seed"
    # The side signalled waits last: a stopped one is killed once the other
    # has quit.
    if [ "$signal_side" = join ]; then wait "$hostjob"; else wait "$joinjob"; fi
    [ -s "$dir/victim" ] && kill -s KILL "$(cat "$dir/victim")" 2>/dev/null
    if [ "$signal_side" = join ]; then wait "$joinjob"; else wait "$hostjob"; fi
  else
    wait "$joinjob"
    wait "$hostjob"
  fi
  [ -n "$proxyjob" ] && kill "$proxyjob" 2>/dev/null
  python3 - "$dir" "$seed" "$results" <<'PY'
import json, sys, os
d, seed, results = sys.argv[1], sys.argv[2], sys.argv[3]
def load(side):
    try:
        return json.load(open(os.path.join(d, side, "final.json")))
    except Exception:
        return None
h, j = load("host"), load("join")
rc = [open(os.path.join(d, s, "rc")).read().strip() for s in ("host", "join")]
def record(**fields):
    if results:
        with open(results, "a") as f:
            f.write(json.dumps(dict(seed=int(seed), **fields)) + "\n")
if not h or not j:
    print(f"seed {seed}: no dump (exit {rc})")
    record(completed=False, identical=False)
    sys.exit()
same = h["Player1"] == j["Player1"] and h["Player2"] == j["Player2"]
oh, oj = h.get("Online", {}), j.get("Online", {})
record(completed=h["GameState"] == 2 and j["GameState"] == 2, identical=same,
       sides=[{k: o.get(k) for k in ("frame", "rollbacks", "framesRerun", "deepestRollback",
                                     "waitedFrames", "stalledFrames", "pressToPicture",
                                     "pressToPictureCounts")}
              for o in (oh, oj)])
print(f"seed {seed}: identical={same} gameState={h['GameState']}/{j['GameState']} frame={oh.get('frame')}/{oj.get('frame')} "
      f"delay={oh.get('inputDelay')}/{oj.get('inputDelay')} rtt={oh.get('roundTripMs')}/{oj.get('roundTripMs')} "
      f"stalled={oh.get('stalledFrames')}/{oj.get('stalledFrames')} "
      f"press={oh.get('pressToPictureMedian')},{oh.get('pressToPictureP99')},{oh.get('pressToPicture')}/"
      f"{oj.get('pressToPictureMedian')},{oj.get('pressToPictureP99')},{oj.get('pressToPicture')} phase={oh.get('phase')!r}/{oj.get('phase')!r} "
      f"message={oh.get('message')!r}/{oj.get('message')!r} exit={rc[0]}/{rc[1]}")
PY
  [ "${PLODIX_NET_KEEP:-0}" = 1 ] || rm -rf "$dir"
}

if [ "$grid" = 0 ]; then
  for seed in $seeds; do play "$seed" "${proxy[@]}"; done
  exit 0
fi

limit="${PLODIX_NET_GRID_SECONDS:-5400}"
case "$limit" in
  '' | *[!0-9]*) echo "net_games.sh: PLODIX_NET_GRID_SECONDS must be a whole number" >&2; exit 2 ;;
esac
began=$SECONDS
echo "| round trip (ms) | jitter (ms) | loss (%) | games completed | identical | rolled back (frames/s) | deepest rollback | frames waited | press to picture (passes: median / p99 / max) |"
echo "|---|---|---|---|---|---|---|---|---|"
for rtt in ${PLODIX_NET_GRID_RTT:-0 50 100 150 250}; do
  for jitter in ${PLODIX_NET_GRID_JITTER:-0 20}; do
    for loss in ${PLODIX_NET_GRID_LOSS:-0 5 15}; do
      if [ $((SECONDS - began)) -ge "$limit" ]; then
        echo "| $rtt | $jitter | $loss | not run (the grid's time was up) | | | | | |"
        continue
      fi
      cell="$(mktemp "${TMPDIR:-/tmp}/plodix-grid.XXXXXX")"
      args=()
      [ "$rtt" != 0 ] || [ "$jitter" != 0 ] || [ "$loss" != 0 ] && args=(--rtt "$rtt" --jitter "$jitter" --loss "$loss")
      for seed in $seeds; do
        results="$cell" play "$seed" "${args[@]}" >&2
      done
      python3 - "$cell" "$rtt" "$jitter" "$loss" <<'PY'
import json, sys
path, rtt, jitter, loss = sys.argv[1:]
games = [json.loads(l) for l in open(path) if l.strip()]
n = len(games)
done = sum(g["completed"] for g in games)
same = sum(g["identical"] for g in games)
sides = [s for g in games for s in g.get("sides", [])]
def figures(key):
    return [s[key] for s in sides if s.get(key) is not None]
frames = sum(figures("frame")) or 0
# Frames run again, where the game reports them; else the count of rollbacks.
rolled = figures("framesRerun") or figures("rollbacks")
waited = figures("waitedFrames") or figures("stalledFrames")
deepest = figures("deepestRollback")
press = figures("pressToPicture")
# Every press of both sides pooled: element k - 1 of a side's counts holds
# the presses shown k passes after they were read.
pooled = []
for counts in figures("pressToPictureCounts"):
    pooled += [0] * (len(counts) - len(pooled))
    for k, c in enumerate(counts):
        pooled[k] += c
def at_share(percent):
    total, running = sum(pooled), 0
    for k, c in enumerate(pooled):
        running += c
        if running * 100 >= total * percent:
            return k + 1
if sum(pooled):
    press_text = f"{at_share(50)} / {at_share(99)} / {max(press)}"
elif press:
    press_text = f"max {max(press)}"
else:
    press_text = "n/a"
per_s = f"{sum(rolled) * 60 / frames:.1f}" if rolled and frames else "n/a"
wait = f"{100 * sum(waited) / frames:.1f} %" if waited and frames else "n/a"
print(f"| {rtt} | {jitter} | {loss} | {done}/{n} | {same}/{n} | {per_s} | "
      f"{max(deepest) if deepest else 'n/a'} | {wait} | {press_text} |", flush=True)
PY
      rm -f "$cell"
    done
  done
done
