#!/usr/bin/env bash
# Makes the packages players install, into dist/:
#
#   scripts/package.sh windows   dist/plodix-<version>-windows-x86_64.zip
#   scripts/package.sh deb       dist/plodix_<version>_amd64.deb
#   scripts/package.sh web       dist/plodix-<version>-web/ and its .zip
#
# The version is the project version in CMakeLists.txt. Both take Media/
# from the native build (build/, made when missing); the Windows one cross-
# compiles the game with mingw-w64 against the libraries that
# scripts/mingw_deps.sh builds from Debian's source packages, in
# PLODIX_WIN_BUILD_DIR (default build-windows). The web one compiles it
# with Debian's Emscripten against the libraries that scripts/wasm_deps.sh
# builds from Debian's source packages, in PLODIX_WEB_BUILD_DIR (default
# build-web).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# shellcheck source=scripts/setup.sh
source scripts/setup.sh

version=$(sed -n 's/^project(Plodix VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
if [ -z "$version" ]; then
  echo "package: no project version in CMakeLists.txt" >&2
  exit 1
fi
dist="$root/dist"
triple=x86_64-w64-mingw32
jobs="${PLODIX_JOBS:-$(nproc 2>/dev/null || echo 2)}"

log() { echo "package: $*" >&2; }

# The native game and its Media/.
native_build() {
  plodix_install_packages "${plodix_release_packages[@]}" >&2
  plodix_build plodix plodix_media >&2
}

# The font licences of the media: the plain font's, and the display font's
# (Henny Penny when it was fetched, else DejaVu standing in).
font_licences() {
  local out="$1"
  cp /usr/share/doc/fonts-liberation2/copyright "$out/Liberation-fonts.txt"
  local henny="$root/.cache/fonts/henny-penny-LICENSE"
  if [ -e "$henny" ]; then
    cp "$henny" "$out/Henny-Penny-font.txt"
  else
    cp /usr/share/doc/fonts-dejavu-core/copyright "$out/DejaVu-fonts.txt"
  fi
}

# The DLLs a Windows program or DLL imports, by name.
imports() { "$triple-objdump" -p "$1" | awk '/DLL Name:/ { print $3 }'; }

# Copies into folder $2 every DLL of prefix $1 that the programs after them
# need, directly or through another; fails on a runtime DLL of the compiler
# (those are linked in) or a DLL found neither in the prefix nor in Windows.
copy_needed_dlls() {
  local prefix="$1" out="$2"
  shift 2
  local todo=("$@") seen=" " file dll lower
  while [ ${#todo[@]} -gt 0 ]; do
    file="${todo[0]}"
    todo=("${todo[@]:1}")
    for dll in $(imports "$file"); do
      lower=$(echo "$dll" | tr '[:upper:]' '[:lower:]')
      case "$seen" in *" $lower "*) continue ;; esac
      seen+="$lower "
      if [ -e "$prefix/bin/$dll" ]; then
        cp "$prefix/bin/$dll" "$out/"
        "$triple-strip" --strip-unneeded "$out/$dll"
        todo+=("$prefix/bin/$dll")
      else
        case "$lower" in
          libstdc++*|libgcc*|libwinpthread*)
            log "$file needs $dll, which should be linked in"
            return 1 ;;
          *.dll) ;;  # a part of Windows
        esac
      fi
    done
  done
}

package_windows() {
  native_build
  local prefix build="${PLODIX_WIN_BUILD_DIR:-$root/build-windows}"
  prefix=$(scripts/mingw_deps.sh | tail -n 1)
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DPLODIX_MINGW_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DPLODIX_TESTS=OFF -DPLODIX_BENCH=OFF >&2
  cmake --build "$build" -j "$jobs" --target plodix plodix_windows_check >&2

  local name="plodix-$version-windows-x86_64" stage
  stage="$dist/$name"
  rm -rf "$stage" "$dist/$name.zip"
  mkdir -p "$stage/licenses"
  cp "$build/plodix.exe" "$stage/"
  "$triple-strip" --strip-unneeded "$stage/plodix.exe"
  copy_needed_dlls "$prefix" "$stage" "$stage/plodix.exe"
  cp -r "$plodix_build_dir/Media" "$stage/"
  font_licences "$stage/licenses"
  local dll
  for dll in "$stage"/*.dll; do
    case "$(basename "$dll")" in
      zlib1.dll) cp "$prefix/licenses/zlib.txt" "$stage/licenses/zlib.txt" ;;
      libpng16*.dll) cp "$prefix/licenses/png.txt" "$stage/licenses/libpng.txt" ;;
      liblzma*.dll) cp "$prefix/licenses/lzma.txt" "$stage/licenses/liblzma.txt" ;;
      libarchive*.dll) cp "$prefix/licenses/archive.txt" "$stage/licenses/libarchive.txt" ;;
      SDL2.dll) cp "$prefix/licenses/sdl2.txt" "$stage/licenses/SDL2.txt" ;;
      SDL2_mixer.dll) cp "$prefix/licenses/mixer.txt" "$stage/licenses/SDL2_mixer.txt" ;;
      *) log "no licence known for $(basename "$dll")"; return 1 ;;
    esac
  done
  # Compiled into the game: the JSON library (header-only), ENet (a static
  # library) and the C++ runtime (GCC's runtime library exception; its
  # licence travels anyway).
  cp "$prefix/licenses/json.txt" "$stage/licenses/nlohmann-json.txt"
  if [ -e "$prefix/licenses/enet.txt" ]; then cp "$prefix/licenses/enet.txt" "$stage/licenses/ENet.txt"; fi
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licenses/gcc-runtime.txt" 2>/dev/null ||
    cp /usr/share/doc/gcc-12-base/copyright "$stage/licenses/gcc-runtime.txt"
  sed "s/@VERSION@/$version/" packaging/windows_readme.txt | sed 's/$/\r/' >"$stage/README.txt"
  # The game's check of its settings files under Windows, kept beside the
  # package for scripts/release_check.sh, not in it.
  cp "$build/plodix_windows_check.exe" "$dist/"
  (cd "$dist" && zip -q -r -9 "$name.zip" "$name")
  rm -rf "$stage"
  log "$dist/$name.zip: $(du -k "$dist/$name.zip" | cut -f1) KiB"
  echo "$dist/$name.zip"
}

package_deb() {
  native_build
  local stage="$dist/deb-root" deb="$dist/plodix_${version}_amd64.deb"
  rm -rf "$stage" "$deb"
  mkdir -p "$stage/DEBIAN" "$stage/usr/games" "$stage/usr/share/plodix" \
    "$stage/usr/share/applications" "$stage/usr/share/icons/hicolor/256x256/apps" \
    "$stage/usr/share/doc/plodix"
  install -m 0755 "$plodix_build_dir/plodix" "$stage/usr/games/plodix"
  strip --strip-unneeded --remove-section=.comment --remove-section=.note "$stage/usr/games/plodix"
  # The game finds Media/ in ../share/plodix from its own folder.
  cp -r "$plodix_build_dir/Media" "$stage/usr/share/plodix/"
  install -m 0644 packaging/plodix.desktop "$stage/usr/share/applications/plodix.desktop"
  install -m 0644 "$plodix_build_dir/plodix.png" "$stage/usr/share/icons/hicolor/256x256/apps/plodix.png"
  deb_copyright >"$stage/usr/share/doc/plodix/copyright"
  find "$stage" -type d -exec chmod 0755 {} +
  find "$stage/usr/share" -type f -exec chmod 0644 {} +

  # Depends: the libraries the binary links, as dpkg-shlibdeps finds them
  # (it wants a debian/control to stand in).
  local work depends
  work=$(mktemp -d)
  mkdir -p "$work/debian"
  printf 'Source: plodix\n\nPackage: plodix\nArchitecture: amd64\n' >"$work/debian/control"
  depends=$(cd "$work" && dpkg-shlibdeps -O -e"$stage/usr/games/plodix" 2>/dev/null |
    sed -n 's/^shlibs:Depends=//p')
  rm -rf "$work"
  if [ -z "$depends" ]; then
    log "dpkg-shlibdeps found no dependencies"
    return 1
  fi
  cat >"$stage/DEBIAN/control" <<EOT
Package: plodix
Version: $version
Architecture: amd64
Maintainer: Plodix developers <plodix@localhost>
Installed-Size: $(du -sk "$stage/usr" | cut -f1)
Depends: $depends
Section: games
Priority: optional
Description: falling-block puzzle game for one or two players
 Seven pieces of four cells fall into a well ten cells wide; full rows are
 cleared for points. Play alone, where every ten lines raise the level and
 the speed, or against a friend at the same machine, sending rows of garbage
 to each other's well.
EOT
  dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >&2
  rm -rf "$stage"
  log "$deb: $(du -k "$deb" | cut -f1) KiB"
  echo "$deb"
}

# The page: index.html, plodix.js, plodix.wasm, plodix.data (Media/
# packed) and licenses/, in a folder a plain web server serves, and a zip
# of that folder.
package_web() {
  native_build
  local prefix build="${PLODIX_WEB_BUILD_DIR:-$root/build-web}"
  plodix_install_packages "${plodix_web_packages[@]}" >&2
  prefix=$(scripts/wasm_deps.sh | tail -n 1)
  plodix_emscripten_env
  export EMCC_CORES="$jobs"
  # pkg-config looks in the browser libraries only, never at the machine's.
  export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH=""
  emcmake cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DSDL2_DIR="$prefix/lib/cmake/SDL2" -DZLIB_ROOT="$prefix" \
    -DPLODIX_WEB_MEDIA="$plodix_build_dir/Media" \
    -DPLODIX_TESTS=OFF -DPLODIX_BENCH=OFF >&2
  cmake --build "$build" -j "$jobs" --target plodix >&2

  local name="plodix-$version-web" stage
  stage="$dist/$name"
  rm -rf "$stage" "$dist/$name.zip"
  mkdir -p "$stage/licenses"
  cp "$build/plodix.js" "$build/plodix.wasm" "$build/plodix.data" "$stage/"
  cp web/index.html "$stage/"
  font_licences "$stage/licenses"
  cp "$prefix/licenses/zlib.txt" "$stage/licenses/zlib.txt"
  cp "$prefix/licenses/png.txt" "$stage/licenses/libpng.txt"
  cp "$prefix/licenses/lzma.txt" "$stage/licenses/liblzma.txt"
  cp "$prefix/licenses/archive.txt" "$stage/licenses/libarchive.txt"
  cp "$prefix/licenses/sdl2.txt" "$stage/licenses/SDL2.txt"
  cp "$prefix/licenses/mixer.txt" "$stage/licenses/SDL2_mixer.txt"
  cp "$prefix/licenses/json.txt" "$stage/licenses/nlohmann-json.txt"
  # Emscripten's own runtime (its C and C++ libraries and JavaScript glue)
  # is compiled in.
  cp /usr/share/doc/emscripten/copyright "$stage/licenses/Emscripten.txt"
  (cd "$dist" && zip -q -r -9 "$name.zip" "$name")
  log "$stage: $(du -sk "$stage" | cut -f1) KiB, $dist/$name.zip: $(du -k "$dist/$name.zip" | cut -f1) KiB"
  echo "$stage"
}

# /usr/share/doc/plodix/copyright: the game, then the fonts its media are
# made from, each with its licence text as Debian ships it.
deb_copyright() {
  cat <<EOT
Plodix $version

The game's code and its generated pictures and sounds are by the Plodix
developers. The font packs in /usr/share/plodix/Media are drawn from the
fonts below; their licences follow.

EOT
  local tmp
  tmp=$(mktemp -d)
  font_licences "$tmp"
  local f
  for f in "$tmp"/*; do
    echo "==== $(basename "$f" .txt) ===="
    echo
    cat "$f"
    echo
  done
  rm -rf "$tmp"
}

case "${1:-}" in
  windows) package_windows ;;
  deb) package_deb ;;
  web) package_web ;;
  *)
    echo "usage: scripts/package.sh windows|deb|web" >&2
    exit 2 ;;
esac
