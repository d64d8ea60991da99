# Cross-compiling the game for 64-bit Windows with Debian's mingw-w64
# toolchain. The libraries come from PLODIX_MINGW_PREFIX (made by
# scripts/mingw_deps.sh); nothing from the build machine's own library
# folders is used, except the header-only JSON library copied there.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_triple x86_64-w64-mingw32)

# The posix thread model: std::thread and std::mutex need it with GCC 12.
find_program(CMAKE_C_COMPILER NAMES ${_triple}-gcc-posix ${_triple}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${_triple}-g++-posix ${_triple}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${_triple}-windres)
set(CMAKE_AR ${_triple}-gcc-ar-posix CACHE FILEPATH "")

if(NOT PLODIX_MINGW_PREFIX AND DEFINED ENV{PLODIX_MINGW_PREFIX})
  set(PLODIX_MINGW_PREFIX "$ENV{PLODIX_MINGW_PREFIX}")
endif()
set(PLODIX_MINGW_PREFIX "${PLODIX_MINGW_PREFIX}" CACHE PATH "Windows libraries built by scripts/mingw_deps.sh")

set(CMAKE_FIND_ROOT_PATH ${PLODIX_MINGW_PREFIX})
set(CMAKE_PREFIX_PATH ${PLODIX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the Windows libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${PLODIX_MINGW_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# A program with a window of its own (no console window beside it when the
# player double-clicks it); the C and C++ runtimes and the thread library are
# linked in, so the only DLLs shipped are the game's own libraries.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-mwindows -static-libgcc -static-libstdc++ -Wl,-Bstatic,--whole-archive -lwinpthread -Wl,--no-whole-archive,-Bdynamic")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
