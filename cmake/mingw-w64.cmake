# Cross build for 64-bit Windows with Debian's mingw-w64 (posix thread model:
# the win32 flavour of GCC 12 has no std::mutex, std::thread).
#
#   cmake --preset windows      (CMakePresets.json; scripts/windows/bauen.sh)
#
# Libraries are taken from the mingw sysroot (zlib) and from the folder that
# scripts/windows/bibliotheken.sh fills (RE2, libzip, expat, utf8proc,
# libdeflate, GoogleTest), given as ANSCHREIBMEISTER_MINGW_PREFIX (environment
# or -D); its default is the script's default. Everything links statically.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_ziel x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_ziel}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_ziel}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_ziel}-windres)
set(CMAKE_AR ${mingw_ziel}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${mingw_ziel}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT ANSCHREIBMEISTER_MINGW_PREFIX)
  if(DEFINED ENV{ANSCHREIBMEISTER_MINGW_PREFIX})
    set(ANSCHREIBMEISTER_MINGW_PREFIX $ENV{ANSCHREIBMEISTER_MINGW_PREFIX})
  else()
    set(ANSCHREIBMEISTER_MINGW_PREFIX /var/cache/anschreibmeister-mingw/prefix)
  endif()
endif()
# Try-compile projects get the toolchain file again, but not the -D values.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ANSCHREIBMEISTER_MINGW_PREFIX)

# Look for libraries and headers in the cross sysroot and the cache only,
# for programs on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_ziel} ${ANSCHREIBMEISTER_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the cache's .pc files and never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} ${ANSCHREIBMEISTER_MINGW_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Source paths in the objects (__FILE__ in the libraries' assertion texts)
# relative to the source tree, so that the .exe does not depend on where the
# tree or the library cache lies (quoted: that place may have blanks).
set(CMAKE_C_FLAGS_INIT "\"-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=\"")
set(CMAKE_CXX_FLAGS_INIT "\"-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=\"")

# One self-contained .exe: libstdc++, libgcc and winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# Without the debug sections the static runtime libraries bring along.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT -s)

# FindZLIB would otherwise prefer the import library of zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)

# Test programs run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
