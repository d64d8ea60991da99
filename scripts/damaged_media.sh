#!/usr/bin/env bash
# Plays the game headless through the title, the main menu, a solo game and a
# versus game once for every media file in each damaged form: missing, empty,
# truncated (first half kept), garbage (the same size of pseudo-random
# bytes), a FIFO, a link to /dev/zero; font packs also as a description of
# 16 MiB of nested arrays and as an atlas declaring 4096 x 4096 texels;
# sounds also with headers claiming 1000 Hz and 1 Hz; pictures also as a PNG
# of a few kilobytes declaring 4096 x 4096 texels. Every run must exit 0 and
# reach both games.
#
# Each row also shows the run's peak memory (maximum resident set) and the
# CPU time of a start-up alone (the same media, a script that quits at the
# first frame); the last lines compare them with the intact game's: the
# target is at most twice its peak memory and at most 2 s of start-up CPU.
#
#   scripts/damaged_media.sh [--quick] [--keep]
#
# --quick damages one file of each kind (a PNG, a font pack, a WAV) only, in
# the first four forms and one hostile form each (the PNG bomb, the nested
# description, a FIFO).
# --keep leaves the work folder for a look afterwards.
# PLODIX_BIN names the game binary (default: $PLODIX_BUILD_DIR/plodix, with
# build/ as the build folder); its Media/ folder is the one copied, and the
# media generator beside it (tools/plodix_mediagen) packs the damaged fonts.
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
mediagen="$(dirname "$bin")/tools/plodix_mediagen"
script="$here/damaged_media.script"
if [[ ! -x "$bin" || ! -d "$media" || ! -x "$mediagen" ]]; then
  echo "damaged_media: no game binary with Media/ and tools/plodix_mediagen at $bin" >&2
  exit 2
fi

work="$(mktemp -d /tmp/plodix-damaged-XXXXXX)"
cleanup() { [[ $keep == 1 ]] || rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/bin" "$work/forms"
cp "$bin" "$work/bin/plodix"
echo "0 quit" >"$work/quit.script"

# The hostile forms, made once: a valid PNG of 4096 x 4096 transparent
# texels (64 MiB of pixels in a few kilobytes), a description of 16 MiB of
# "[", and a small description of one glyph.
perl -MCompress::Zlib -e '
  my ($w, $h) = (4096, 4096);
  my $d = deflateInit(-Level => 9) or die;
  my $row = "\0" x ($w * 4 + 1);
  my $z = "";
  for (1 .. $h) { my ($o) = $d->deflate($row); $z .= $o; }
  my ($o) = $d->flush(); $z .= $o;
  sub chunk { my ($t, $b) = @_; pack("N", length $b) . $t . $b . pack("N", crc32($t . $b)) }
  print "\x89PNG\r\n\x1a\n", chunk("IHDR", pack("NNCCCCC", $w, $h, 8, 6, 0, 0, 0)),
    chunk("IDAT", $z), chunk("IEND", "");' >"$work/forms/bomb.png"
perl -e 'print "[" x (16 << 20)' >"$work/forms/deep.json"
echo '{"String":"A","Height":20,"MaxValue":127,"Chardata":{"A":{"X":0,"Y":0,"Width":8,"Height":8}}}' \
  >"$work/forms/small.json"
"$mediagen" --pack "$work/forms/deep.afg" --description "$work/forms/deep.json" \
  --atlas "$media/Sheet.png" >/dev/null &&
  "$mediagen" --pack "$work/forms/atlas-bomb.afg" --description "$work/forms/small.json" \
    --atlas "$work/forms/bomb.png" >/dev/null || {
  echo "damaged_media: could not make the damaged font packs" >&2
  exit 2
}

# Pseudo-random bytes, the same for every run: AES-CTR over zeros.
garbage() {
  openssl enc -aes-128-ctr -nosalt -pass pass:plodix-damaged -pbkdf2 </dev/zero 2>/dev/null |
    head -c "$1"
}

# A WAV file's header made to claim another frame rate (and the byte rate
# that goes with it).
with_rate() {  # with_rate RATE FILE
  perl -e '
    my ($rate, $file) = @ARGV;
    open my $f, "+<:raw", $file or die;
    read $f, my $head, 36;
    my $block = unpack("v", substr($head, 32, 2));
    seek $f, 24, 0;
    print $f pack("VV", $rate, $rate * $block);' "$1" "$2"
}

damage() {  # damage KIND FILE
  local size
  size=$(stat -c %s "$2")
  case "$1" in
    missing) rm -f "$2" ;;
    empty) : >"$2" ;;
    truncated) head -c $((size / 2)) "$2" >"$2.part" && mv "$2.part" "$2" ;;
    garbage) garbage "$size" >"$2" ;;
    fifo) rm -f "$2" && mkfifo "$2" ;;
    devzero) rm -f "$2" && ln -s /dev/zero "$2" ;;
    deep) cp "$work/forms/deep.afg" "$2" ;;
    atlas-bomb) cp "$work/forms/atlas-bomb.afg" "$2" ;;
    png-bomb) cp "$work/forms/bomb.png" "$2" ;;
    1000hz) with_rate 1000 "$2" ;;
    1hz) with_rate 1 "$2" ;;
  esac
}

# The damaged forms, hostile ones first, and whether one applies to a file;
# --quick tries one hostile form for each kind of file besides the first
# four.
all_kinds="fifo devzero deep atlas-bomb 1000hz 1hz png-bomb missing empty truncated garbage"
applies() {  # applies KIND FILE
  case "$1" in
    missing | empty | truncated | garbage) true ;;
    deep) [[ $2 == *.afg ]] ;;
    png-bomb) [[ $2 == *.png ]] ;;
    fifo) [[ $quick == 0 || $2 == *.wav ]] ;;
    devzero) [[ $quick == 0 ]] ;;
    atlas-bomb) [[ $quick == 0 && $2 == *.afg ]] ;;
    1000hz | 1hz) [[ $quick == 0 && $2 == *.wav ]] ;;
    *) false ;;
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

# One run: prints a result line, returns non-zero on failure. The start-up
# alone runs first, in the same damaged copy.
run_case() {  # run_case NAME [KIND FILE]
  local dir="$work/case-$1"
  mkdir -p "$dir/settings"
  cp -r "$media" "$dir/Media"
  [[ $# -eq 3 ]] && damage "$2" "$dir/Media/$3"
  local rc start_rc
  (cd "$dir" && APPDATA="$dir/settings" timeout 60 /usr/bin/time -o "$dir/start.time" \
    -f '%M %U %S' "$work/bin/plodix" --headless --fast --seed 1 --script "$work/quit.script" \
    >"$dir/start.txt" 2>&1)
  start_rc=$?
  (cd "$dir" && APPDATA="$dir/settings" timeout 300 /usr/bin/time -o "$dir/run.time" \
    -f '%M %U %S' "$work/bin/plodix" --headless --fast --seed 1 --script "$script" \
    >"$dir/out.txt" 2>&1)
  rc=$?
  local solo versus menu end
  solo="$(field "$dir/solo.json" AppState)/$(field "$dir/solo.json" GameMode)"
  menu="$(field "$dir/menu.json" AppState)"
  versus="$(field "$dir/versus.json" AppState)/$(field "$dir/versus.json" GameMode)"
  end="$(field "$dir/end.json" AppState)"
  local peak cpu
  peak=$(awk 'END { printf "%.1f", $1 / 1024 }' "$dir/run.time" 2>/dev/null)
  cpu=$(awk 'END { printf "%.2f", $2 + $3 }' "$dir/start.time" 2>/dev/null)
  echo "${2:-intact} ${3:-} ${peak:-0} ${cpu:-0}" >>"$work/figures"
  local verdict=ok
  if [[ $rc != 0 || $start_rc != 0 || $solo != 2/1 || $menu != 1 || $versus != 2/2 ||
    $end != 1 ]]; then
    verdict=FAIL
  fi
  printf '%-5s %-10s %-24s exit %-3s solo %-5s menu %-4s versus %-5s end %-4s peak %6s MB  start-up %5s s CPU\n' \
    "$verdict" "${2:-intact}" "${3:-}" "$rc" "$solo" "$menu" "$versus" "$end" "$peak" "$cpu"
  [[ $verdict == ok ]] || { sed 's/^/      | /' "$dir/out.txt" | tail -5; return 1; }
  [[ $keep == 1 ]] || rm -rf "$dir"
}

failures=0
runs=0
run_case intact || failures=$((failures + 1))
runs=$((runs + 1))
n=0
for kind in $all_kinds; do
  for f in "${files[@]}"; do
    applies "$kind" "$f" || continue
    n=$((n + 1))
    run_case "$n" "$kind" "$f" || failures=$((failures + 1))
    runs=$((runs + 1))
  done
done
echo "damaged_media: $runs runs, $failures failed"
# The figures against the intact game's: peak memory at most twice its, and
# start-up CPU at most 2 s.
awk 'NR == 1 { base = $(NF - 1) }
     { if ($(NF - 1) > peak) { peak = $(NF - 1); worst = $0 }
       if ($NF > cpu) { cpu = $NF; slowest = $0 } }
     END {
       printf "damaged_media: intact peak %.1f MB; highest peak %.1f MB (%.2f x intact, target 2 x): %s\n",
              base, peak, peak / base, worst
       printf "damaged_media: longest start-up %.2f s CPU (target 2 s): %s\n", cpu, slowest
     }' "$work/figures"
[[ $failures == 0 ]]
