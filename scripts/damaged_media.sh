#!/usr/bin/env bash
# Plays the game headless through the title, the main menu, a solo game and a
# versus game once for every media file in each of four damaged forms:
# missing, empty, truncated (first half kept) and garbage (the same size of
# pseudo-random bytes). Every run must exit 0 and reach both games.
#
#   scripts/damaged_media.sh [--quick] [--keep]
#
# --quick damages one file of each kind (a PNG, a font pack, a WAV) only.
# --keep leaves the work folder for a look afterwards.
# PLODIX_BIN names the game binary (default: $PLODIX_BUILD_DIR/plodix, with
# build/ as the build folder); its Media/ folder is the one copied.
#
# Each case runs in its own copy of Media/ in a temporary folder, with the
# binary copied to a folder of its own so that the game cannot fall back on
# the intact files beside it, and a settings folder of its own.
set -u

here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
quick=0
keep=0
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    --keep) keep=1 ;;
    *) echo "usage: $0 [--quick] [--keep]" >&2; exit 2 ;;
  esac
done

bin="${PLODIX_BIN:-${PLODIX_BUILD_DIR:-$root/build}/plodix}"
media="$(dirname "$bin")/Media"
script="$here/damaged_media.script"
if [[ ! -x "$bin" || ! -d "$media" ]]; then
  echo "damaged_media: no game binary with Media/ at $bin" >&2
  exit 2
fi

work="$(mktemp -d /tmp/plodix-damaged-XXXXXX)"
cleanup() { [[ $keep == 1 ]] || rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/bin"
cp "$bin" "$work/bin/plodix"

# Pseudo-random bytes, the same for every run: AES-CTR over zeros.
garbage() {
  openssl enc -aes-128-ctr -nosalt -pass pass:plodix-damaged -pbkdf2 </dev/zero 2>/dev/null |
    head -c "$1"
}

damage() {  # damage KIND FILE
  local size
  size=$(stat -c %s "$2")
  case "$1" in
    missing) rm -f "$2" ;;
    empty) : >"$2" ;;
    truncated) head -c $((size / 2)) "$2" >"$2.part" && mv "$2.part" "$2" ;;
    garbage) garbage "$size" >"$2" ;;
  esac
}

# Value of a top-level number field in a dump, or "none".
field() {
  local v
  v=$(grep -o "\"$2\": *-\?[0-9]*" "$1" 2>/dev/null | head -1 | grep -o -- '-\?[0-9]*$')
  echo "${v:-none}"
}

if [[ $quick == 1 ]]; then
  files=("Sheet.png" "Henny Penny.afg" "Snd/Ready.wav")
else
  files=()
  while IFS= read -r f; do files+=("$f"); done < <(cd "$media" && find . -type f | sed 's|^\./||' | sort)
fi

# One run: prints a result line, returns non-zero on failure.
run_case() {  # run_case NAME [KIND FILE]
  local dir="$work/case-$1"
  mkdir -p "$dir/settings"
  cp -r "$media" "$dir/Media"
  [[ $# -eq 3 ]] && damage "$2" "$dir/Media/$3"
  local rc
  (cd "$dir" && APPDATA="$dir/settings" timeout 300 "$work/bin/plodix" --headless --fast \
    --seed 1 --script "$script" >"$dir/out.txt" 2>&1)
  rc=$?
  local solo versus menu end
  solo="$(field "$dir/solo.json" AppState)/$(field "$dir/solo.json" GameMode)"
  menu="$(field "$dir/menu.json" AppState)"
  versus="$(field "$dir/versus.json" AppState)/$(field "$dir/versus.json" GameMode)"
  end="$(field "$dir/end.json" AppState)"
  local verdict=ok
  if [[ $rc != 0 || $solo != 2/1 || $menu != 1 || $versus != 2/2 || $end != 1 ]]; then
    verdict=FAIL
  fi
  printf '%-5s %-9s %-24s exit %-3s solo %-5s menu %-4s versus %-5s end %s\n' \
    "$verdict" "${2:-intact}" "${3:-}" "$rc" "$solo" "$menu" "$versus" "$end"
  [[ $verdict == ok ]] || { sed 's/^/      | /' "$dir/out.txt" | tail -5; return 1; }
  [[ $keep == 1 ]] || rm -rf "$dir"
}

failures=0
runs=0
run_case intact || failures=$((failures + 1))
runs=$((runs + 1))
n=0
for f in "${files[@]}"; do
  for kind in missing empty truncated garbage; do
    n=$((n + 1))
    run_case "$n" "$kind" "$f" || failures=$((failures + 1))
    runs=$((runs + 1))
  done
done
echo "damaged_media: $runs runs, $failures failed"
[[ $failures == 0 ]]
