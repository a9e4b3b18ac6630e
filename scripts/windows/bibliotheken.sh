#!/bin/bash
# Installs the Windows cross toolchain and Wine, and builds the libraries the
# Windows program needs (RE2, libzip, expat, utf8proc, libdeflate, GoogleTest) as static
# mingw-w64 libraries from Debian's source packages.
#
# They go to a cache folder outside the clone, $ANSCHREIBMEISTER_MINGW_CACHE
# (default /var/cache/anschreibmeister-mingw); the libraries and headers land
# in its prefix/. A library whose stamp is there is not built again; the stamp
# names the source version and a hash of this recipe and of the toolchain
# file, so a changed recipe rebuilds. Installing packages needs root; once
# they are there, the rest does not.
set -euo pipefail

hier=$(cd "$(dirname "$0")/../.." && pwd)
toolchain=$hier/cmake/mingw-w64.cmake
cache=${ANSCHREIBMEISTER_MINGW_CACHE:-/var/cache/anschreibmeister-mingw}
prefix=$cache/prefix
jobs=${ANSCHREIBMEISTER_JOBS:-2}

# Each library, taken from bookworm itself: the security suite's expat
# sources are not always on the mirror.
bibliotheken="re2 libzip expat utf8proc libdeflate googletest"

pakete="g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 cmake ninja-build
pkg-config file dpkg-dev xz-utils perl python3 python3-six unicode-data tmux
librsvg2-bin icoutils"

installiere() {
  local fehlend="" p
  for p in $pakete; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || fehlend="$fehlend $p"
  done
  [ -z "$fehlend" ] && return 0
  echo "installiere:$fehlend"
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=900 update -qq
  # shellcheck disable=SC2086
  apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends $fehlend
}

rezept=$(cat "$0" "$toolchain" | sha256sum | cut -c1-12)
stempel() { echo "$prefix/fertig/$1-$rezept"; }

# Fetches the source packages into $1 with a deb-src entry made from the
# system's Debian entry. The entry and its package lists live in a private
# folder that is removed afterwards, so the system's apt state is untouched.
holeQuellen() {
  local ziel=$1; shift
  local apt=$ziel/apt
  mkdir -p "$apt/teile" "$apt/listen/partial"
  local quelle=/etc/apt/sources.list.d/debian.sources
  if [ -f "$quelle" ]; then
    sed 's/^Types:.*/Types: deb-src/' "$quelle" > "$apt/teile/debian-src.sources"
  else
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' > "$apt/teile/debian-src.list"
  fi
  local opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/teile"
              -o "Dir::State::Lists=$apt/listen" -o Dir::Cache::pkgcache=
              -o Dir::Cache::srcpkgcache= -o APT::Sandbox::User="$(id -un)")
  apt-get "${opts[@]}" update -qq
  local namen=() b
  for b in "$@"; do namen+=("$b/bookworm"); done
  (cd "$ziel" && apt-get "${opts[@]}" source -qq "${namen[@]}" > quellen.log 2>&1) ||
    { cat "$ziel/quellen.log"; return 1; }
  rm -rf "$apt"
}

# cmake configure, build and install of one library into the prefix.
cmakeBau() {
  local name=$1 quelle=$2; shift 2
  local bau=$cache/bau/$name
  rm -rf "$bau"
  nice cmake -S "$quelle" -B "$bau" -G Ninja --log-level=WARNING \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DANSCHREIBMEISTER_MINGW_PREFIX="$prefix" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF "$@" > "$bau.log" 2>&1 ||
    { cat "$bau.log"; return 1; }
  nice cmake --build "$bau" -j "$jobs" >> "$bau.log" 2>&1 || { tail -50 "$bau.log"; return 1; }
  cmake --install "$bau" >> "$bau.log" 2>&1 || { tail -50 "$bau.log"; return 1; }
  rm -rf "$bau" "$bau.log"
}

# The headers of libzip, expat and utf8proc declare their functions as DLL
# imports unless told that the library is static; the .pc file tells it.
staticCflags() {
  sed -i "s/^Cflags:.*/& -D$2/" "$prefix/lib/pkgconfig/$1.pc"
}

baue_re2() {
  # The source package leaves out the generated Unicode tables; they are made
  # from Debian's unicode-data, as the package itself does.
  (cd "$1" &&
    perl re2/make_perl_groups.pl > re2/perl_groups.cc &&
    python3 re2/make_unicode_casefold.py > re2/unicode_casefold.cc &&
    python3 re2/make_unicode_groups.py > re2/unicode_groups.cc)
  cmakeBau re2 "$1" -DRE2_BUILD_TESTING=OFF
  # RE2's CMake installs no pkg-config file.
  cat > "$prefix/lib/pkgconfig/re2.pc" <<EOF
prefix=$prefix
Name: re2
Description: RE2 is a fast, safe, thread-friendly regular expression engine.
Version: 0.0.0
Cflags: -I\${prefix}/include
Libs: -L\${prefix}/lib -lre2
EOF
}

baue_libzip() {
  # libzip's CMake does not look for zlib itself through the toolchain's
  # static preference, so it is named.
  cmakeBau libzip "$1" \
    -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a \
    -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
  staticCflags libzip ZIP_STATIC
}

baue_expat() {
  # Debian's security patches test "XML_DTD == 1" and the like, which the
  # CMake config header defines empty; the autotools build defines them 1.
  sed -i -E 's/^#cmakedefine (XML_DTD|XML_NS)$/#cmakedefine \1 1/' "$1/expat/expat_config.h.cmake"
  cmakeBau expat "$1/expat" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF \
    -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF \
    -DEXPAT_RELEASE_POSTFIX=
  staticCflags expat XML_STATIC
}

baue_utf8proc() {
  cmakeBau utf8proc "$1" -DUTF8PROC_ENABLE_TESTING=OFF
  sed -i 's/-DUTF8PROC_EXPORTS//' "$prefix/lib/pkgconfig/libutf8proc.pc"
  staticCflags libutf8proc UTF8PROC_STATIC
}

baue_libdeflate() {
  # Version 1.14 builds with its own Makefile, which names the static
  # library for MinGW libdeflatestatic.lib; only that library is needed.
  (cd "$1" && nice make -j "$jobs" CC=x86_64-w64-mingw32-gcc-posix \
    AR=x86_64-w64-mingw32-gcc-ar-posix libdeflatestatic.lib > bau.log 2>&1) ||
    { tail -50 "$1/bau.log"; return 1; }
  mkdir -p "$prefix/include"
  install -m 644 "$1/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
  install -m 644 "$1/libdeflate.h" "$prefix/include/libdeflate.h"
  cat > "$prefix/lib/pkgconfig/libdeflate.pc" <<EOF
prefix=$prefix
Name: libdeflate
Description: Fast implementation of DEFLATE, zlib, and gzip
Version: $(basename "$1" | sed 's/^libdeflate-//')
Cflags: -I\${prefix}/include
Libs: -L\${prefix}/lib -ldeflate
EOF
}

baue_googletest() {
  # The same C++ standard as the tests that link it.
  cmakeBau googletest "$1" -DCMAKE_CXX_STANDARD=23 -DCMAKE_CXX_STANDARD_REQUIRED=ON
}

main() {
  installiere
  mkdir -p "$prefix/fertig" "$prefix/lib/pkgconfig" "$cache/bau"
  # One builder at a time per cache; a second one finds the stamps afterwards.
  exec 9> "$cache/sperre"
  flock 9
  local fehlend=() b
  for b in $bibliotheken; do
    [ -e "$(stempel "$b")" ] || fehlend+=("$b")
  done
  if [ ${#fehlend[@]} -eq 0 ]; then
    echo "Windows-Bibliotheken: alle schon gebaut in $prefix"
    return 0
  fi
  local quellen=$cache/quellen
  rm -rf "$quellen" && mkdir -p "$quellen"
  holeQuellen "$quellen" "${fehlend[@]}"
  for b in "${fehlend[@]}"; do
    local ordner
    ordner=$(find "$quellen" -mindepth 1 -maxdepth 1 -type d -name "$b-*" | head -1)
    [ -n "$ordner" ] || { echo "keine Quellen für $b" >&2; return 1; }
    local start=$SECONDS
    "baue_$b" "$ordner"
    rm -f "$prefix/fertig/$b-"*
    echo "$(basename "$ordner")" > "$(stempel "$b")"
    echo "gebaut: $(basename "$ordner") in $((SECONDS - start)) s"
  done
  rm -rf "$quellen" "$cache/bau"
}

main "$@"
