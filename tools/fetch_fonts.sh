#!/bin/sh
# Fetches the Henny Penny typeface (SIL Open Font License) from npm's
# @fontsource/henny-penny package into a font cache folder:
#   tools/fetch_fonts.sh [DEST]     (default: .cache/fonts in the source tree)
# Writes DEST/henny-penny.woff. The version is pinned so every build makes
# the same font packs. Exits 0 without a font when npm or the network is
# missing; the media generator then falls back to a Debian font.
set -u
here=$(cd "$(dirname "$0")" && pwd)
dest=${1:-"$here/../.cache/fonts"}
version=5.2.7
font="$dest/henny-penny.woff"

[ -s "$font" ] && exit 0
if ! command -v npm >/dev/null 2>&1; then
  echo "fetch_fonts: npm not found; the display font will fall back to a Debian font" >&2
  exit 0
fi
mkdir -p "$dest" || exit 0
work=$(mktemp -d) || exit 0
trap 'rm -rf "$work"' EXIT
if (cd "$work" && timeout 120 npm pack --silent "@fontsource/henny-penny@$version" >/dev/null 2>&1); then
  tgz=$(ls "$work"/*.tgz 2>/dev/null | head -n 1)
  if [ -n "$tgz" ] && tar -xzf "$tgz" -C "$work" package/files/henny-penny-latin-400-normal.woff package/LICENSE 2>/dev/null; then
    cp "$work/package/files/henny-penny-latin-400-normal.woff" "$font.tmp" && mv "$font.tmp" "$font"
    cp "$work/package/LICENSE" "$dest/henny-penny-LICENSE" 2>/dev/null
    echo "fetch_fonts: wrote $font"
    exit 0
  fi
fi
echo "fetch_fonts: could not fetch @fontsource/henny-penny; the display font will fall back to a Debian font" >&2
exit 0
