#!/bin/sh
# Installs the Debian 12 packages the project needs. Without arguments: all
# that building and testing need (LibreOffice Writer for the tests that have
# it read and print letters). "programm": only what building the program
# needs (scripts/beispiel.sh). Other arguments are package names (the
# scripts that make pictures and the guide name LibreOffice).
# Idempotent: does nothing when every package is present. Run as root.
#
#   sh scripts/install-deps.sh [programm | package...]
set -eu

programm="g++ cmake ninja-build pkg-config libre2-dev libzip-dev libexpat1-dev
libutf8proc-dev libdeflate-dev zlib1g-dev"
case "${1:-}" in
  "") pakete="$programm libgtest-dev libbenchmark-dev
g++-mingw-w64-x86-64-posix
clang-16 libclang-rt-16-dev llvm-16
poppler-utils libreoffice-writer" ;;
  programm) pakete=$programm ;;
  *) pakete=$* ;;
esac

fehlend=""
for p in $pakete; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || fehlend="$fehlend $p"
done
[ -z "$fehlend" ] && exit 0

export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=900 update -qq
# shellcheck disable=SC2086
apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends $fehlend
