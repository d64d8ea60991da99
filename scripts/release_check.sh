#!/usr/bin/env bash
# Checks both packages the way a player gets them, from dist/ (made first by
# scripts/package.sh):
#  - Windows: the zip unzipped into a folder with a non-ASCII name and run by
#    Debian's Wine under its own Xvfb, in a new Wine prefix: a headless
#    scripted solo game with a hard drop, whose screenshot must show the well
#    its dump describes, exiting 0; the first-run Settings.ini under the
#    prefix's AppData\Roaming\Plodix\ byte for byte; a real-window run whose
#    screenshot shows the title as the native game draws it; the settings
#    file check program (plodix_windows_check.exe); an online game that the
#    Windows game hosts and the native game joins, on 127.0.0.1.
#  - Debian: the .deb unpacked into a throw-away root, its control fields,
#    and a headless scripted game run from the unpacked files.
#  - Web: the page (dist/plodix-<version>-web/) served on 127.0.0.1 and
#    driven in Debian's Chromium, headless (scripts/web_check.py): no console
#    errors, a scripted solo game whose dump equals the native game's, the
#    title as the native game draws it, the first-run Settings.ini, a changed
#    setting kept over a reload; the page's size, its first frame and the
#    cost of a versus frame beside the native benchmark's are printed.
#
#   scripts/release_check.sh        the Windows zip and the .deb
#   scripts/release_check.sh web    the web page only
#   scripts/release_check.sh all    all three
# Each run is bounded in time. Prints "N passed, N failed" last; exits 1 when
# anything failed.
set -uo pipefail

parts="${1:-packages}"
case "$parts" in
  packages | all | web) ;;
  *) echo "usage: scripts/release_check.sh [web|all]" >&2; exit 2 ;;
esac

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
source scripts/setup.sh
web_packages=()
if [ "$parts" != packages ]; then web_packages=("${plodix_web_packages[@]}"); fi
plodix_install_packages "${plodix_release_packages[@]}" "${plodix_test_packages[@]}" \
  "${web_packages[@]}" >&2 || exit 1

set -e
if [ "$parts" != web ]; then
  zip=$(scripts/package.sh windows)
  deb=$(scripts/package.sh deb)
fi
if [ "$parts" != packages ]; then web=$(scripts/package.sh web); fi
set +e
version=$(sed -n 's/^project(Plodix VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)

passed=0
failed=0
check() {
  local what="$1"
  shift
  if "$@"; then
    echo "release-check: ok: $what"
    passed=$((passed + 1))
  else
    echo "release-check: FAILED: $what"
    failed=$((failed + 1))
  fi
}

work=$(mktemp -d /tmp/plodix_release.XXXXXX)
xvfb_pid=""
cleanup() {
  if [ -n "${WINEPREFIX:-}" ]; then timeout 30 wineserver -k >/dev/null 2>&1 || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  if [ -z "${PLODIX_RELEASE_KEEP:-}" ]; then rm -rf "$work"; else echo "release-check: kept $work"; fi
}
trap cleanup EXIT

# A scripted solo game: Escape leaves the title, Return starts the game,
# Up (scan code 24, player 1's O) hard-drops the first piece, then a look.
cat >"$work/game.script" <<'EOT'
0 key down 0x01
150 key up 0x01
600 key down 28
700 key up 28
1900 key down 24
1960 key up 24
3000 screenshot game.png
3000 dump game.json
3100 quit
EOT
# The title screen once its name is spelt out in full.
cat >"$work/title.script" <<'EOT'
7000 screenshot title.png
7100 quit
EOT
first_run="$work/first-run.ini"
printf '\xef\xbb\xbf\r\nWidth = 1280\r\nHeight = 720\r\nFullScreen = 0\r\nP1Up = 24\r\nP1Down = 38\r\nP1Left = 37\r\nP1Right = 39\r\nP1RotateCW = 17\r\nP1RotateACW = 16\r\nP1Hold = 57\r\nP2Up = 200\r\nP2Down = 208\r\nP2Left = 203\r\nP2Right = 205\r\nP2RotateCW = 72\r\nP2RotateACW = 71\r\nP2Hold = 73\r\n' >"$first_run"

# A solo game in the dump: game screen, solo mode, player 1's well holding
# the dropped piece.
dump_is_solo_game() {
  python3 - "$1" <<'EOT'
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
blocks = sum(row.count(".") != len(row) for row in d["Player1"]["rows"])
sys.exit(0 if d["AppState"] == 2 and d["GameMode"] == 1 and blocks > 0 else 1)
EOT
}

# Mean difference per channel of two 1280 x 720 PNGs, at most $3.
pictures_alike() {
  python3 - "$1" "$2" "$3" <<'EOT'
import sys
sys.path.insert(0, "scripts")
from check_well_shot import read_png
a, b = read_png(sys.argv[1]), read_png(sys.argv[2])
if a[:2] != b[:2]:
    sys.exit(1)
total = 0
for ra, rb in zip(a[3], b[3]):
    for x in range(a[0]):
        for c in range(3):
            total += abs(ra[x * a[2] + c] - rb[x * b[2] + c])
mean = total / (a[0] * a[1] * 3)
print(f"release-check: mean difference {mean:.2f} per channel")
sys.exit(0 if mean <= float(sys.argv[3]) else 1)
EOT
}

# The Windows zip and the .deb (not with "web").
if [ "$parts" != web ]; then

# --- Windows, under Wine --------------------------------------------------
game="$work/Spiele f\u00fcr alle"
game=$(printf '%b' "$game")
mkdir -p "$work/unzip" "$work/win-run"
unzip -q "$zip" -d "$work/unzip"
mv "$work/unzip/$(basename "$zip" .zip)" "$game"
cp "$root/dist/plodix_windows_check.exe" "$game/"

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.2; done
export DISPLAY=":$(cat "$work/display")"
export WINEPREFIX="$work/wine" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
started=$SECONDS
timeout 300 wine wineboot -i >"$work/wineboot.log" 2>&1
timeout 120 wineserver -w
echo "release-check: Wine prefix made in $((SECONDS - started)) s"

wine_run() {
  (cd "$work/win-run" && timeout 300 wine "$game/plodix.exe" "$@")
}
check "the Windows game prints its version" \
  bash -c '[ "$(cd "$1" && timeout 120 wine "$2/plodix.exe" --version | tr -d "\r")" = "plodix $3" ]' \
  _ "$work/win-run" "$game" "$version"

cp "$work/game.script" "$work/win-run/"
wine_run --headless --fast --seed 1 --script game.script
check "the Windows scripted solo game exits 0" test $? -eq 0
check "the Windows dump shows a solo game" dump_is_solo_game "$work/win-run/game.json"
check "the Windows screenshot shows the well" \
  python3 scripts/check_well_shot.py "$work/win-run/game.png" "$work/win-run/game.json"
settings=$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Roaming/Plodix/Settings.ini' | head -n 1)
check "the first-run Settings.ini under AppData/Roaming/Plodix is the designed file" \
  cmp "$first_run" "${settings:-/nonexistent}"

cp "$work/title.script" "$work/win-run/"
wine_run --script title.script
check "the Windows game in a real window exits 0" test $? -eq 0
(mkdir -p "$work/native-title" && cd "$work/native-title" && cp "$work/title.script" . &&
  APPDATA="$work/native-title" timeout 120 "$plodix_build_dir/plodix" --headless --script title.script)
check "the Windows real window shows the title as the native game draws it" \
  pictures_alike "$work/win-run/title.png" "$work/native-title/title.png" 12

# Online: the Windows game hosts on 127.0.0.1, the native game joins; both
# play a scripted game to its end and their final dumps must agree.
# A Windows build made without ENet (its source out of reach) has no online
# play; the zip then carries no ENet licence, and this check is left out.
if [ -e "$game/licenses/ENet.txt" ]; then
  net_line=$(PLODIX_BUILD_DIR="$plodix_build_dir" PLODIX_NET_HOST_RUNNER=wine \
    PLODIX_NET_HOST_GAME="$game/plodix.exe" scripts/net_games.sh 1)
  echo "release-check: $net_line"
  check "the Windows game hosts an online game that the native game joins, both ending alike" \
    bash -c '[[ "$1" == *identical=True* && "$1" == *exit=0/0* ]]' _ "$net_line"
else
  echo "release-check: skipped: online play under Wine (this Windows build has no ENet)"
fi

(cd "$work/win-run" && timeout 300 wine "$game/plodix_windows_check.exe" | tr -d '\r' | sed 's/^/  /')
check "the Windows settings file checks pass" test $? -eq 0
timeout 60 wineserver -k >/dev/null 2>&1

# --- Debian package -------------------------------------------------------
deb_root="$work/deb-root"
dpkg-deb -x "$deb" "$deb_root"
check "the package holds the game, its media, desktop entry, icon and copyright" \
  test -x "$deb_root/usr/games/plodix" -a -e "$deb_root/usr/share/plodix/Media/Sheet.png" \
  -a -e "$deb_root/usr/share/applications/plodix.desktop" \
  -a -e "$deb_root/usr/share/icons/hicolor/256x256/apps/plodix.png" \
  -a -s "$deb_root/usr/share/doc/plodix/copyright"
depends=$(dpkg-deb -f "$deb" Depends)
echo "release-check: Depends: $depends"
check "the package depends on the runtime libraries, no -dev package" \
  bash -c '[[ "$1" == *libsdl2-2.0-0* && "$1" == *libsdl2-mixer-2.0-0* && "$1" == *libarchive13* && "$1" != *-dev* ]]' _ "$depends"
check "the installed game prints its version" \
  bash -c '[ "$("$1/usr/games/plodix" --version)" = "plodix $2" ]' _ "$deb_root" "$version"
mkdir -p "$work/deb-run"
cp "$work/game.script" "$work/deb-run/"
(cd "$work/deb-run" && APPDATA="$work/deb-run/appdata" \
  timeout 300 "$deb_root/usr/games/plodix" --headless --fast --seed 1 --script game.script)
check "the installed game's scripted solo game exits 0" test $? -eq 0
check "the installed game's dump shows a solo game" dump_is_solo_game "$work/deb-run/game.json"
check "the installed game's screenshot shows the well" \
  python3 scripts/check_well_shot.py "$work/deb-run/game.png" "$work/deb-run/game.json"

echo "release-check: $(du -k "$zip" | cut -f1) KiB $(basename "$zip"), $(du -k "$deb" | cut -f1) KiB $(basename "$deb")"
fi

# --- Web page, in Chromium ------------------------------------------------
if [ "$parts" != packages ]; then
# What the native game makes of the same scripts and seeds, to compare the
# page's with: the solo game's dump, the title, a changed setting (the music
# volume turned down twice on the game-settings page, saved on leaving it),
# and a versus game between two computer players whose frames the page
# times.
native_web="$work/native-web"
mkdir -p "$native_web"
cp "$work/game.script" "$work/title.script" "$native_web/"
# From the title to the options screen: Escape, Down twice, Enter.
to_options='0 key down 0x01
150 key up 0x01
600 key down 208
650 key up 208
800 key down 208
850 key up 208
1000 key down 28
1050 key up 28'
{ echo "$to_options"; cat <<'EOT'; } >"$native_web/setting.script"
2000 key down 208
2050 key up 208
2200 key down 208
2250 key up 208
2400 key down 208
2450 key up 208
2600 key down 28
2650 key up 28
3600 key down 203
3650 key up 203
3800 key down 203
3850 key up 203
4000 key down 0x01
4050 key up 0x01
4500 dump setting.json
EOT
cat >"$native_web/look.script" <<'EOT'
100 dump look.json
EOT
cat >"$native_web/versus.script" <<'EOT'
0 key down 0x01
150 key up 0x01
600 key down 208
650 key up 208
1000 key down 28
1050 key up 28
20000 dump versus.json
EOT
# For the page only: "Full Screen" turned on (the check clicks while the
# script waits), the options screen left, "Exit"; then, at the next load,
# turned off again.
{ echo "$to_options"; cat <<'EOT'; } >"$native_web/fullscreen.script"
2000 key down 208
2050 key up 208
2200 key down 28
2250 key up 28
20000 key down 208
20050 key up 208
20200 key down 28
20250 key up 28
21000 dump fullscreen.json
21200 key down 208
21250 key up 208
21400 key down 208
21450 key up 208
21600 key down 28
21650 key up 28
23000 dump never.json
EOT
cat >"$native_web/windowed.script" <<'EOT'
8000 key down 0x01
8150 key up 0x01
8600 key down 208
8650 key up 208
8800 key down 208
8850 key up 208
9000 key down 28
9050 key up 28
10000 key down 208
10050 key up 208
10200 key down 28
10250 key up 28
10400 key down 208
10450 key up 208
10600 key down 28
10650 key up 28
11000 dump windowed.json
EOT
(cd "$native_web" && for s in game title setting; do
  APPDATA="$native_web/appdata-$s" timeout 120 "$plodix_build_dir/plodix" --headless --fast \
    --seed 1 --script "$s.script" >/dev/null || echo "release-check: the native $s run failed" >&2
done)
# The native cost of a steady versus frame, by its benchmark.
if plodix_build game_bench >/dev/null 2>&1; then
  native_frame=$(cd "$plodix_build_dir" && timeout 300 bench/game_bench \
    --benchmark_filter='^BM_VersusFrameSdl$' --benchmark_min_time=1 --benchmark_format=json 2>/dev/null |
    python3 -c 'import json, sys; b = json.load(sys.stdin)["benchmarks"][0]; print("%.2f" % (b["real_time"] / 1000))')
  echo "release-check: native versus frame (BM_VersusFrameSdl): ${native_frame:-?} ms"
fi
web_out=$(timeout 900 /usr/bin/python3 scripts/web_check.py "$web" "$native_web" "$first_run")
web_status=$?
echo "$web_out" | grep -v '^web-check: [0-9]* passed'
passed=$((passed + $(echo "$web_out" | grep -c '^web-check: ok:')))
failed=$((failed + $(echo "$web_out" | grep -c '^web-check: FAILED:')))
if [ "$web_status" -ne 0 ] && ! echo "$web_out" | grep -q '^web-check: FAILED:'; then
  echo "release-check: FAILED: the web check did not finish (status $web_status)"
  failed=$((failed + 1))
fi
echo "release-check: $(du -sk "$web" | cut -f1) KiB $(basename "$web")/, $(du -k "$web.zip" | cut -f1) KiB $(basename "$web").zip"
fi
echo "release-check: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
