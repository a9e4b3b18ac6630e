#!/bin/bash
# Builds the Windows program: build/windows/Anschreibmeister.exe, one static
# 64-bit .exe that needs no DLL beside it. Installs the cross toolchain and
# builds the libraries first where they are missing (bibliotheken.sh; root
# for the packages). Arguments name other targets to build instead, "all"
# for everything including the unit tests.
set -euo pipefail

hier=$(cd "$(dirname "$0")/../.." && pwd)
cd "$hier"
cache=${ANSCHREIBMEISTER_MINGW_CACHE:-/var/cache/anschreibmeister-mingw}
export ANSCHREIBMEISTER_MINGW_PREFIX=$cache/prefix
bau=$hier/build/windows

bash scripts/windows/bibliotheken.sh
mkdir -p "$bau"
# The preset windows (CMakePresets.json): the toolchain cmake/mingw-w64.cmake,
# Release, build/windows.
nice cmake --preset windows > "$bau/konfiguration.log" 2>&1 ||
  { cat "$bau/konfiguration.log"; exit 1; }
ziele=("$@")
[ ${#ziele[@]} -gt 0 ] || ziele=(anschreibmeister)
nice cmake --build --preset windows --target "${ziele[@]}" > "$bau/bau.log" 2>&1 ||
  { grep -E -B2 -A8 'error|FAILED' "$bau/bau.log" | head -150; exit 1; }
echo "gebaut: $bau/Anschreibmeister.exe"
