#!/usr/bin/env bash
# Builds the browser (WebAssembly, Emscripten) libraries of the game from
# Debian's own source packages, at the versions the machine's Debian suite
# ships: zlib, libpng, liblzma (xz-utils), libarchive, SDL2 (its Emscripten
# video, audio and input) and SDL2_mixer (WAV only), as static libraries with
# only the features the game uses. Sources come through `apt-get source`,
# whose signed index checks every download. Emscripten is Debian's package;
# its own ports (which download at build time) are not used.
#
#   scripts/wasm_deps.sh [NAME...]  builds what is missing (of the libraries
#                                   named: zlib png lzma archive sdl2 mixer;
#                                   all by default), prints the prefix
#
# Exit status 3 when a library's source could not be fetched (the source
# archive is out of reach), any other non-zero status for a failed build.
#
# Everything goes to ${PLODIX_CACHE:-$HOME/.cache/plodix}/wasm-<suite>/: the
# sources in src/, the libraries in prefix/ (lib/, include/, licenses/). A
# library is rebuilt only when its source version changes (one stamp file per
# library names the version it was built from). Emscripten's own system
# libraries are built on first use into .../emscripten/cache/.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/setup.sh
source "$root/scripts/setup.sh"
# shellcheck source=scripts/debian_source.sh
source "$root/scripts/debian_source.sh"

jobs="${PLODIX_JOBS:-$(nproc 2>/dev/null || echo 2)}"
suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-stable}")"
cache="${PLODIX_CACHE:-$HOME/.cache/plodix}/wasm-$suite"
prefix="$cache/prefix"
src="$cache/src"
mkdir -p "$prefix"/{lib,include,licenses} "$src"

log() { echo "wasm-deps: $*" >&2; }

plodix_install_packages "${plodix_web_packages[@]}" dpkg-dev make >&2
plodix_add_deb_src >&2
plodix_emscripten_env
export EMCC_CORES="$jobs"

# Emscripten's own SDL 1 headers (-sUSE_SDL=1, its default) would come
# before SDL2's in the search path.
cflags="-O2 -sUSE_SDL=0"
cmake_wasm=(
  -G Ninja -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cflags"
  -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix"
  -DCMAKE_INSTALL_PREFIX="$prefix"
  -DBUILD_SHARED_LIBS=OFF
)

# build NAME SOURCE-PACKAGE: runs build_NAME in the unpacked source unless
# the stamp says this version is built already.
build() {
  local name="$1" pkg="$2" version dir stamp="$prefix/.stamp-$1"
  version=$(debian_source_version "$pkg")
  if [ -z "$version" ]; then
    log "no source package $pkg in the apt index"
    return 1
  fi
  if [ -e "$stamp" ] && [ "$(cat "$stamp")" = "$version" ]; then
    return 0
  fi
  # 3: the source archive did not give the source (not a build fault).
  dir=$(debian_source_unpack "$pkg" "$version" "$src" wasm-deps) || return 3
  log "building $name from $pkg $version"
  local started=$SECONDS
  (cd "$dir" && "build_$name" "$dir")
  cp "$dir/debian/copyright" "$prefix/licenses/$name.txt"
  echo "$version" >"$stamp"
  log "$name built in $((SECONDS - started)) s"
}

build_zlib() {
  # Compiled directly, as for Windows: the few files of the library.
  rm -rf _wasm && mkdir _wasm
  local f objs=()
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast \
           inflate inftrees trees uncompr zutil; do
    emcc $cflags -DHAVE_UNISTD_H -DHAVE_STDARG_H -c "$f.c" -o "_wasm/$f.o"
    objs+=("_wasm/$f.o")
  done
  rm -f "$prefix/lib/libz.a"
  emar rcs "$prefix/lib/libz.a" "${objs[@]}"
  cp zlib.h zconf.h "$prefix/include/"
}

build_png() {
  rm -rf _wasm && emcmake cmake -S . -B _wasm "${cmake_wasm[@]}" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_ROOT="$prefix" \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" \
    -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON >&2
  cmake --build _wasm -j "$jobs" >&2
  cmake --install _wasm >&2
}

build_lzma() {
  rm -rf _wasm && mkdir _wasm && cd _wasm
  emconfigure ../configure --host=wasm32-unknown-emscripten --prefix="$prefix" \
    --disable-shared --enable-static --disable-threads \
    --disable-xz --disable-xzdec --disable-lzmadec --disable-lzmainfo --disable-lzma-links \
    --disable-scripts --disable-doc --disable-nls --disable-rpath CFLAGS="$cflags" >&2
  emmake make -j"$jobs" -C src/liblzma >&2
  emmake make -C src/liblzma install >&2
}

build_archive() {
  # As for Windows: the shipped generated files stay in force, the library
  # only, with zlib and liblzma and nothing else.
  find . \( -name aclocal.m4 -o -name configure -o -name Makefile.in -o -name config.h.in \) \
    -exec touch {} +
  rm -rf _wasm && mkdir _wasm && cd _wasm
  emconfigure ../configure --host=wasm32-unknown-emscripten --prefix="$prefix" \
    --disable-shared --enable-static \
    --disable-bsdtar --disable-bsdcpio --disable-bsdcat --disable-acl --disable-xattr \
    --with-zlib --with-lzma --without-bz2lib --without-libb2 --without-iconv --without-lz4 \
    --without-zstd --without-lzo2 --without-cng --without-mbedtls --without-nettle \
    --without-openssl --without-xml2 --without-expat \
    CFLAGS="$cflags" CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" >&2
  emmake make -j"$jobs" libarchive.la >&2
  emmake make install-libLTLIBRARIES install-includeHEADERS >&2
}

build_sdl2() {
  # No threads: the browser calls the game's frame; the sound is mixed in
  # the page's audio callback.
  rm -rf _wasm && emcmake cmake -S . -B _wasm "${cmake_wasm[@]}" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
    -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF \
    -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF \
    -DSDL_HIDAPI=OFF >&2
  cmake --build _wasm -j "$jobs" >&2
  cmake --install _wasm >&2
}

build_mixer() {
  rm -rf _wasm && emcmake cmake -S . -B _wasm "${cmake_wasm[@]}" \
    -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF \
    -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_WAVE=ON \
    -DSDL2_DIR="$prefix/lib/cmake/SDL2" >&2
  cmake --build _wasm -j "$jobs" >&2
  cmake --install _wasm >&2
  # Its CMake set-up writes no pkg-config file for this system; the game's
  # build looks for one.
  local version
  version=$(debian_source_version libsdl2-mixer | sed 's/^[0-9]*://; s/[+~-].*//')
  cat >"$prefix/lib/pkgconfig/SDL2_mixer.pc" <<EOT
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: SDL2_mixer
Description: mixer library for SDL (static, for the browser)
Version: ${version:-2}
Requires: sdl2
Libs: -L\${libdir} -lSDL2_mixer
Cflags: -I\${includedir}/SDL2
EOT
}

# Each library by its name and source package, in the order they need each
# other.
libraries=(zlib:zlib png:libpng1.6 lzma:xz-utils archive:libarchive sdl2:libsdl2
           mixer:libsdl2-mixer)
wanted=" ${*:-zlib png lzma archive sdl2 mixer} "
started=$SECONDS
for library in "${libraries[@]}"; do
  case "$wanted" in *" ${library%%:*} "*) build "${library%%:*}" "${library#*:}" ;; esac
done

# The header-only JSON library: Debian's own headers and CMake files, so the
# browser build finds it inside the prefix like every other library.
mkdir -p "$prefix/share/cmake"
cp -r /usr/include/nlohmann "$prefix/include/"
cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
cp /usr/share/doc/nlohmann-json3-dev/copyright "$prefix/licenses/json.txt"

log "libraries ready in $prefix ($((SECONDS - started)) s)"
echo "$prefix"
