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

plodix_install_packages "${plodix_web_packages[@]}" dpkg-dev ninja-build >&2
plodix_add_deb_src >&2
plodix_emscripten_env
export EMCC_CORES="$jobs"

# Emscripten's own SDL 1 headers (-sUSE_SDL=1, its default) would come
# before SDL2's in the search path.
cflags="-O2 -sUSE_SDL=0"

# Every library is compiled straight from its sources, as zlib always was:
# a configure script or a CMake set-up run through emcc spends seconds on
# each of its hundreds of checks (a cold build took over half an hour that
# way), while the answers for this one target are known. Each library's
# configuration is written here from the library's own settings for a
# libc like Emscripten's, with only the features the game uses.

# emcc_library LIB FLAGS SOURCE...: compiles the sources (paths relative to
# the current folder) with FLAGS, PLODIX_JOBS at a time, into the static
# library LIB. The objects go to _wasm/obj/.
emcc_library() {
  local lib="$1" flags f obj objs=()
  flags=${2//$'\n'/ }  # one line
  shift 2
  mkdir -p _wasm/obj
  {
    echo "builddir = _wasm"
    echo "rule cc"
    echo "  command = emcc $flags -c \$in -o \$out"
    echo "  description = CC \$in"
    for f in "$@"; do
      obj="$PWD/_wasm/obj/${f//\//_}.o"
      echo "build $obj: cc $PWD/$f"
      objs+=("$obj")
    done
  } >_wasm/build.ninja
  ninja -f _wasm/build.ninja -j "$jobs" -k 0 >&2
  rm -f "$lib"
  emar rcs "$lib" "${objs[@]}"
}

# build NAME SOURCE-PACKAGE: runs build_NAME in the unpacked source unless
# the stamp says this version is built already (scripts/debian_source.sh).
build() { debian_source_build wasm-deps "$prefix" "$src" "$@"; }

build_zlib() {
  rm -rf _wasm
  emcc_library "$prefix/lib/libz.a" "$cflags -DHAVE_UNISTD_H -DHAVE_STDARG_H" \
    adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c gzwrite.c infback.c \
    inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c
  cp zlib.h zconf.h "$prefix/include/"
}

build_png() {
  # The library's own default configuration (pnglibconf.h as shipped); no
  # processor-specific code for WebAssembly.
  rm -rf _wasm && mkdir -p _wasm/include
  cp scripts/pnglibconf.h.prebuilt _wasm/include/pnglibconf.h
  emcc_library "$prefix/lib/libpng16.a" "$cflags -I$PWD/_wasm/include -I$prefix/include" \
    png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c pngrtran.c pngrutil.c \
    pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c
  ln -sf libpng16.a "$prefix/lib/libpng.a"
  cp png.h pngconf.h _wasm/include/pnglibconf.h "$prefix/include/"
}

build_lzma() {
  # liblzma alone, single-threaded, with every filter and check of its
  # default build (the settings of its own CMake build).
  rm -rf _wasm
  local d defs="-DHAVE_STDBOOL_H -DHAVE__BOOL -DHAVE_STDINT_H -DHAVE_INTTYPES_H
    -DHAVE_CHECK_CRC32 -DHAVE_CHECK_CRC64 -DHAVE_CHECK_SHA256 -DHAVE_DECODERS -DHAVE_ENCODERS
    -DHAVE_MF_BT2 -DHAVE_MF_BT3 -DHAVE_MF_BT4 -DHAVE_MF_HC3 -DHAVE_MF_HC4 -DHAVE_LZIP_DECODER
    -DSIZEOF_SIZE_T=4 -DASSUME_RAM=128 -DTUKLIB_SYMBOL_PREFIX=lzma_
    -DTUKLIB_PHYSMEM_SYSCONF -DTUKLIB_CPUCORES_SYSCONF -DHAVE_VISIBILITY=0"
  for d in ARM ARMTHUMB ARM64 DELTA IA64 LZMA1 LZMA2 POWERPC SPARC X86; do
    defs+=" -DHAVE_DECODER_$d -DHAVE_ENCODER_$d"
  done
  local inc=() sources=()
  for d in api common check lz rangecoder lzma delta simple; do inc+=("-Isrc/liblzma/$d"); done
  # Not the thread-only coders, nor the table generators and the small
  # (table-less) checksums that stand in for the fast ones.
  mapfile -t sources < <(cd src && find liblzma/check liblzma/common liblzma/delta liblzma/lz \
      liblzma/lzma liblzma/rangecoder liblzma/simple -name '*.c' \
      ! -name '*_mt.c' ! -name outqueue.c ! -name '*_tablegen.c' ! -name '*_small.c' |
    sed 's|^|src/|' | sort)
  emcc_library "$prefix/lib/liblzma.a" "$cflags $defs ${inc[*]} -Isrc/common" \
    "${sources[@]}" src/common/tuklib_cpucores.c src/common/tuklib_physmem.c
  mkdir -p "$prefix/include/lzma"
  cp src/liblzma/api/lzma.h "$prefix/include/"
  cp src/liblzma/api/lzma/*.h "$prefix/include/lzma/"
}

build_archive() {
  # The library alone, reading and writing its formats with zlib and liblzma
  # (the media packs are 7-Zip archives with LZMA), and none of its other
  # compression libraries, cryptography, ACLs or extended attributes.
  rm -rf _wasm && mkdir -p _wasm/include
  cat >_wasm/include/config.h <<'EOT'
#define __LIBARCHIVE_CONFIG_H_INCLUDED 1
#define HAVE_ZLIB_H 1
#define HAVE_LIBZ 1
#define HAVE_LZMA_H 1
#define HAVE_LIBLZMA 1
#define HAVE_CTYPE_H 1
#define HAVE_DIRENT_H 1
#define HAVE_ERRNO_H 1
#define HAVE_FCNTL_H 1
#define HAVE_GRP_H 1
#define HAVE_INTTYPES_H 1
#define HAVE_LIMITS_H 1
#define HAVE_LOCALE_H 1
#define HAVE_PWD_H 1
#define HAVE_SIGNAL_H 1
#define HAVE_STDARG_H 1
#define HAVE_STDINT_H 1
#define HAVE_STDLIB_H 1
#define HAVE_STRING_H 1
#define HAVE_STRINGS_H 1
#define HAVE_SYS_PARAM_H 1
#define HAVE_SYS_SELECT_H 1
#define HAVE_SYS_STAT_H 1
#define HAVE_SYS_TIME_H 1
#define HAVE_SYS_TYPES_H 1
#define HAVE_SYS_WAIT_H 1
#define HAVE_TIME_H 1
#define HAVE_UNISTD_H 1
#define HAVE_UTIME_H 1
#define HAVE_WCHAR_H 1
#define HAVE_WCTYPE_H 1
#define HAVE_DECL_SIZE_MAX 1
#define HAVE_DECL_SSIZE_MAX 1
#define HAVE_DECL_INT32_MAX 1
#define HAVE_DECL_INT32_MIN 1
#define HAVE_DECL_INT64_MAX 1
#define HAVE_DECL_INT64_MIN 1
#define HAVE_DECL_INTMAX_MAX 1
#define HAVE_DECL_INTMAX_MIN 1
#define HAVE_DECL_UINT32_MAX 1
#define HAVE_DECL_UINT64_MAX 1
#define HAVE_DECL_UINTMAX_MAX 1
#define HAVE_INTMAX_T 1
#define HAVE_UINTMAX_T 1
#define HAVE_LONG_LONG_INT 1
#define HAVE_UNSIGNED_LONG_LONG 1
#define HAVE_UNSIGNED_LONG_LONG_INT 1
#define HAVE_WCHAR_T 1
#define SIZEOF_WCHAR_T 4
#define HAVE_EILSEQ 1
#define HAVE_DIRFD 1
#define HAVE_FCHDIR 1
#define HAVE_FCNTL 1
#define HAVE_FORK 1
#define HAVE_FSTAT 1
#define HAVE_FTRUNCATE 1
#define HAVE_GMTIME_R 1
#define HAVE_LOCALTIME_R 1
#define HAVE_LSTAT 1
#define HAVE_MBRTOWC 1
#define HAVE_MEMMOVE 1
#define HAVE_MEMSET 1
#define HAVE_MKDIR 1
#define HAVE_PIPE 1
#define HAVE_READLINK 1
#define HAVE_SETLOCALE 1
#define HAVE_STRCHR 1
#define HAVE_STRDUP 1
#define HAVE_STRERROR 1
#define HAVE_STRRCHR 1
#define HAVE_SYMLINK 1
#define HAVE_TIMEGM 1
#define HAVE_TZSET 1
#define HAVE_VPRINTF 1
#define HAVE_WCRTOMB 1
#define HAVE_WCSCMP 1
#define HAVE_WCSCPY 1
#define HAVE_WCSLEN 1
#define HAVE_WCTOMB 1
#define HAVE_WMEMCMP 1
#define HAVE_WMEMCPY 1
#define HAVE_WMEMMOVE 1
#define HAVE_STRUCT_TM_TM_GMTOFF 1
#define HAVE_STRUCT_STAT_ST_MTIM_TV_NSEC 1
EOT
  # Not the Windows files nor the disk ACL back ends.
  local f sources=()
  for f in libarchive/*.c; do
    case "$f" in *windows* | *_disk_acl_*) ;; *) sources+=("$f") ;; esac
  done
  emcc_library "$prefix/lib/libarchive.a" \
    "$cflags -DHAVE_CONFIG_H -I$PWD/_wasm/include -I$prefix/include" "${sources[@]}"
  cp libarchive/archive.h libarchive/archive_entry.h "$prefix/include/"
}

build_sdl2() {
  # SDL's own configuration for Emscripten, without threads (the browser
  # calls the game's frame; the sound is mixed in the page's audio
  # callback), shared-object loading, power, locale or misc services, and
  # with the dummy and offscreen video drivers the headless mode asks for.
  rm -rf _wasm && mkdir -p _wasm/include
  sed -e 's|^#define SDL_LOADSO_DLOPEN 1|#define SDL_LOADSO_DISABLED 1|' \
      -e 's|^#define SDL_POWER_EMSCRIPTEN 1|#define SDL_POWER_DISABLED 1|' \
      -e 's|^#define SDL_VIDEO_DRIVER_EMSCRIPTEN 1|&\n#define SDL_VIDEO_DRIVER_DUMMY 1\n#define SDL_VIDEO_DRIVER_OFFSCREEN 1\n#define SDL_LOCALE_DISABLED 1\n#define SDL_MISC_DISABLED 1|' \
      include/SDL_config_emscripten.h >_wasm/include/SDL_config.h
  local want
  for want in LOADSO_DISABLED POWER_DISABLED VIDEO_DRIVER_DUMMY; do
    if ! grep -q "^#define SDL_$want 1" _wasm/include/SDL_config.h; then
      log "SDL's include/SDL_config_emscripten.h is not laid out as expected (SDL_$want)"
      return 1
    fi
  done
  local d sources=(src/*.c)
  for d in atomic audio audio/emscripten audio/disk audio/dummy cpuinfo dynapi events file \
      filesystem/emscripten haptic haptic/dummy joystick joystick/emscripten joystick/virtual \
      libm loadso/dummy locale locale/dummy misc misc/dummy power render render/software \
      render/opengles2 sensor sensor/dummy stdlib thread thread/generic timer timer/unix video \
      video/yuv2rgb video/emscripten video/dummy video/offscreen; do
    sources+=(src/"$d"/*.c)
  done
  emcc_library "$prefix/lib/libSDL2.a" "$cflags -I$PWD/_wasm/include -Iinclude" "${sources[@]}"
  mkdir -p "$prefix/include/SDL2" "$prefix/lib/cmake/SDL2" "$prefix/lib/pkgconfig"
  cp include/*.h "$prefix/include/SDL2/"
  rm -f "$prefix"/include/SDL2/SDL_config_*.h
  cp _wasm/include/SDL_config.h "$prefix/include/SDL2/"
  # What the game's build and SDL2_mixer's pkg-config file look for.
  local version
  version=$(awk '/#define SDL_(MAJOR|MINOR|PATCHLEVEL) / { printf "%s%s", sep, $3; sep = "." }' \
    include/SDL_version.h)
  cat >"$prefix/lib/cmake/SDL2/SDL2Config.cmake" <<EOT
# SDL2, a static library for the browser (scripts/wasm_deps.sh).
set(SDL2_VERSION $version)
if(NOT TARGET SDL2::SDL2)
  add_library(SDL2::SDL2 STATIC IMPORTED)
  set_target_properties(SDL2::SDL2 PROPERTIES
    IMPORTED_LOCATION "$prefix/lib/libSDL2.a"
    INTERFACE_INCLUDE_DIRECTORIES "$prefix/include;$prefix/include/SDL2")
endif()
set(SDL2_FOUND TRUE)
EOT
  cat >"$prefix/lib/cmake/SDL2/SDL2ConfigVersion.cmake" <<EOT
set(PACKAGE_VERSION $version)
set(PACKAGE_VERSION_COMPATIBLE TRUE)
if(PACKAGE_FIND_VERSION AND PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
endif()
EOT
  cat >"$prefix/lib/pkgconfig/sdl2.pc" <<EOT
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: sdl2
Description: Simple DirectMedia Layer (static, for the browser)
Version: $version
Libs: -L\${libdir} -lSDL2
Cflags: -I\${includedir} -I\${includedir}/SDL2
EOT
}

build_mixer() {
  # WAV only: the mixer, its effects, its WAV, AIFF and VOC loaders and the
  # tag reader the WAV loader uses.
  rm -rf _wasm
  emcc_library "$prefix/lib/libSDL2_mixer.a" \
    "$cflags -DMUSIC_WAV -Iinclude -Isrc -Isrc/codecs -I$prefix/include/SDL2" \
    src/mixer.c src/music.c src/effect_position.c src/effect_stereoreverse.c \
    src/effects_internal.c src/utils.c src/codecs/load_aiff.c src/codecs/load_voc.c \
    src/codecs/music_wav.c src/codecs/mp3utils.c
  cp include/SDL_mixer.h "$prefix/include/SDL2/"
  # The game's build looks for its pkg-config file.
  local version
  version=$(debian_source_version libsdl2-mixer | sed 's/^[0-9]*://; s/[+~-].*//')
  mkdir -p "$prefix/lib/pkgconfig"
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

debian_json_into "$prefix"

log "libraries ready in $prefix ($((SECONDS - started)) s)"
echo "$prefix"
