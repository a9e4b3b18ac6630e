#!/bin/sh
# The whole test suite: installs what is missing, builds everything with
# AddressSanitizer and UBSan, and runs every test.
set -eu
cd "$(dirname "$0")/.."

sh scripts/install-deps.sh
cmake -S . -B build/test -G Ninja -DANSCHREIBMEISTER_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build/test
cd build/test && ctest --output-on-failure
sh ../../scripts/fuzz.sh 12
