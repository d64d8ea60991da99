#!/usr/bin/env bash
# Builds the Windows (x86-64, mingw-w64) libraries of the game from Debian's
# own source packages, at the versions the machine's Debian suite ships:
# zlib, libpng, liblzma (xz-utils), libarchive, SDL2 and SDL2_mixer, as DLLs
# with only the features the game uses. Sources come through `apt-get
# source`, whose signed index checks every download. ENet, a static library
# linked into the game, is built from the original tarball of a newer
# suite's enet source package (this suite's source package is not always in
# reach), fetched from Debian's archive and checked against that suite's
# signed index (scripts/debian_source.sh) before it is unpacked.
#
#   scripts/mingw_deps.sh            builds what is missing, prints the prefix
#
# Exit status 3 when a library's source could not be fetched (the source
# archive is out of reach), any other non-zero status for a failed build or
# a failed check of a download. When only ENet's source is out of reach the
# libraries are built without it (the game then has no online play).
#
# Everything goes to ${PLODIX_CACHE:-$HOME/.cache/plodix}/mingw-<suite>/: the
# sources in src/, the libraries in prefix/ (bin/ the DLLs, lib/, include/,
# licenses/). A library is rebuilt only when its source version changes (one
# stamp file per library names the version it was built from).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/setup.sh
source "$root/scripts/setup.sh"
# shellcheck source=scripts/debian_source.sh
source "$root/scripts/debian_source.sh"

triple=x86_64-w64-mingw32
jobs="${PLODIX_JOBS:-$(nproc 2>/dev/null || echo 2)}"
suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-stable}")"
cache="${PLODIX_CACHE:-$HOME/.cache/plodix}/mingw-$suite"
prefix="$cache/prefix"
src="$cache/src"
mkdir -p "$prefix"/{bin,lib,include,licenses} "$src"

log() { echo "mingw-deps: $*" >&2; }

plodix_install_packages "${plodix_release_packages[@]}" >&2
plodix_add_deb_src >&2

cmake_cross=(
  -G Ninja -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64
  -DCMAKE_C_COMPILER=$triple-gcc-posix -DCMAKE_CXX_COMPILER=$triple-g++-posix
  -DCMAKE_RC_COMPILER=$triple-windres
  -DCMAKE_FIND_ROOT_PATH="$prefix"
  -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
  -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix"
  -DCMAKE_SHARED_LINKER_FLAGS="-static-libgcc"
  -DBUILD_SHARED_LIBS=ON
)

# build NAME SOURCE-PACKAGE: runs build_NAME in the unpacked source unless
# the stamp says this version is built already (scripts/debian_source.sh).
build() { debian_source_build mingw-deps "$prefix" "$src" "$@"; }

build_zlib() {
  # Debian's source leaves out the Windows makefiles and resource file, so the
  # DLL (zlib1.dll, every symbol exported, as the usual Windows build does) is
  # compiled directly; the other libraries and the game share it.
  rm -rf _win && mkdir _win
  local f objs=()
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast \
           inflate inftrees trees uncompr zutil; do
    $triple-gcc-posix -O2 -c "$f.c" -o "_win/$f.o"
    objs+=("_win/$f.o")
  done
  $triple-gcc-posix -shared -static-libgcc -o "$prefix/bin/zlib1.dll" "${objs[@]}" \
    -Wl,--out-implib,"$prefix/lib/libzlib.dll.a"
  # Under both names configure scripts and CMake look for.
  cp "$prefix/lib/libzlib.dll.a" "$prefix/lib/libz.dll.a"
  cp zlib.h zconf.h "$prefix/include/"
}

build_png() {
  rm -rf _win && cmake -S . -B _win "${cmake_cross[@]}" \
    -DPNG_SHARED=ON -DPNG_STATIC=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_ROOT="$prefix" -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON >&2
  cmake --build _win -j "$jobs" >&2
  cmake --install _win >&2
}

build_lzma() {
  rm -rf _win && mkdir _win && cd _win
  ../configure --host=$triple --prefix="$prefix" --enable-shared --disable-static \
    --disable-xz --disable-xzdec --disable-lzmadec --disable-lzmainfo --disable-lzma-links \
    --disable-scripts --disable-doc --disable-nls --disable-rpath >&2
  make -j"$jobs" -C src/liblzma >&2
  make -C src/liblzma install >&2
}

build_archive() {
  # (Its CMake set-up crashes CMake 3.25 on a cross-compiler run check; the
  # configure script has no such step.)
  # Debian's patches touch Makefile.am and configure.ac for tests and iconv
  # only (both unused here): the shipped generated files stay in force. They
  # all take one and the same time, later than the patches: touched one by
  # one, a clock tick between two of them left config.h.in older than
  # aclocal.m4, and make then wanted autoheader to make it again.
  local stamp
  stamp=$(mktemp) || return 1
  find . \( -name aclocal.m4 -o -name configure -o -name Makefile.in -o -name config.h.in \) \
    -exec touch -r "$stamp" {} +
  rm -f "$stamp"
  rm -rf _win && mkdir _win && cd _win
  ../configure --host=$triple --prefix="$prefix" --enable-shared --disable-static \
    --disable-bsdtar --disable-bsdcpio --disable-bsdcat --disable-acl --disable-xattr \
    --with-zlib --with-lzma --without-bz2lib --without-libb2 --without-iconv --without-lz4 \
    --without-zstd --without-lzo2 --without-cng --without-mbedtls --without-nettle \
    --without-openssl --without-xml2 --without-expat \
    CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib -static-libgcc" >&2
  # The library only.
  make -j"$jobs" libarchive.la >&2
  make install-libLTLIBRARIES install-includeHEADERS >&2
}

build_enet() {
  # A static library, linked into the game: no DLL to ship for a few small
  # files. Compiled directly, as zlib is, with its Windows half (win32.c, not
  # unix.c); it needs Windows' socket and timer libraries, which its
  # pkg-config file names. Its win32.c may spell a Windows header in mixed
  # case, which the case-sensitive mingw-w64 headers need a stand-in for.
  # (Run where a failing command does not stop the script by itself, so
  # each step says when it failed.)
  rm -rf _win && mkdir -p _win/compat || return 1
  echo '#include <ws2tcpip.h>' >_win/compat/Ws2tcpip.h
  local f objs=() version
  for f in callbacks compress host list packet peer protocol win32; do
    $triple-gcc-posix -O2 -Iinclude -I_win/compat -c "$f.c" -o "_win/$f.o" || return 1
    objs+=("_win/$f.o")
  done
  rm -f "$prefix/lib/libenet.a"
  $triple-gcc-ar-posix rcs "$prefix/lib/libenet.a" "${objs[@]}" || return 1
  mkdir -p "$prefix/include/enet" "$prefix/lib/pkgconfig" || return 1
  cp include/enet/*.h "$prefix/include/enet/" || return 1
  version=$(awk '/#define ENET_VERSION_(MAJOR|MINOR|PATCH) / { printf "%s%s", sep, $3; sep = "." }' \
    include/enet/enet.h)
  cat >"$prefix/lib/pkgconfig/libenet.pc" <<EOT
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libenet
Description: Low-latency UDP networking library (static, for Windows)
Version: $version
Cflags: -I\${includedir}
Libs: -L\${libdir} -lenet -lws2_32 -lwinmm
EOT
}

# ENet's source: the original tarball of the enet source package of
# $enet_suite, from Debian's archive (the host apt uses), taken only once
# the suite's signed index vouches for it. Built once per tarball (the stamp
# names it); the checked tarball stays in src/, so a rebuild needs no
# network. Statuses as debian_source_fetch's: 3 when out of reach, 1 when a
# check or the build failed.
enet_suite=trixie
enet_orig=enet_1.3.18+ds.orig.tar.xz
build_checked_enet() {
  local stamp="$prefix/.stamp-enet" want="$enet_suite $enet_orig"
  if [ -e "$stamp" ] && [ "$(cat "$stamp")" = "$want" ] && [ -e "$prefix/lib/libenet.a" ]; then
    return 0
  fi
  local started=$SECONDS tarball="$src/$enet_orig" dir="$src/enet-$enet_suite" status=0
  if [ ! -e "$tarball" ]; then
    log "fetching $enet_orig (enet of $enet_suite) from Debian's archive"
    debian_source_fetch "$enet_suite" enet "$enet_orig" "$tarball.part" || status=$?
    if [ "$status" -ne 0 ]; then
      rm -f "$tarball.part"
      return "$status"
    fi
    mv "$tarball.part" "$tarball"
  fi
  rm -rf "$dir" && mkdir -p "$dir" || return 1
  tar -xJf "$tarball" -C "$dir" --strip-components=1 --no-same-owner --no-same-permissions || {
    log "cannot unpack $tarball"
    return 1
  }
  log "building enet from $enet_orig"
  (cd "$dir" && build_enet "$dir") || return 1
  # ENet's own licence text, which the tarball carries.
  cp "$dir/LICENSE" "$prefix/licenses/enet.txt" || return 1
  echo "$want" >"$stamp"
  log "enet fetched, checked and built in $((SECONDS - started)) s"
}

build_sdl2() {
  rm -rf _win && cmake -S . -B _win "${cmake_cross[@]}" \
    -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
    -DSDL_VULKAN=OFF -DSDL_OPENGLES=OFF -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF \
    -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_HIDAPI=OFF >&2
  cmake --build _win -j "$jobs" >&2
  cmake --install _win >&2
}

build_mixer() {
  rm -rf _win && cmake -S . -B _win "${cmake_cross[@]}" \
    -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF \
    -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_WAVE=ON \
    -DSDL2_DIR="$prefix/cmake" >&2
  cmake --build _win -j "$jobs" >&2
  cmake --install _win >&2
}

started=$SECONDS
build zlib zlib
build png libpng1.6
build lzma xz-utils
build archive libarchive
build sdl2 libsdl2
build mixer libsdl2-mixer
# ENet's source is not always in reach: without it the Windows game is
# built without online play (its lobby says so) rather than not at all. A
# download that fails its check is an error, though.
enet_status=0
build_checked_enet || enet_status=$?
if [ "$enet_status" -ne 0 ]; then
  rm -rf "$prefix/lib/libenet.a" "$prefix/lib/pkgconfig/libenet.pc" "$prefix/licenses/enet.txt" \
    "$prefix/include/enet" "$prefix/.stamp-enet"
fi
case "$enet_status" in
  0) ;;
  3) log "ENet's source could not be fetched: the Windows game is built without online play" ;;
  *)
    log "ENet was not built: its source failed a check or did not compile (see above)"
    exit 1 ;;
esac

debian_json_into "$prefix"

log "libraries ready in $prefix ($((SECONDS - started)) s)"
echo "$prefix"
