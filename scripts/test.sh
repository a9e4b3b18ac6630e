#!/bin/sh
# The whole test suite: installs what is missing, builds everything with
# AddressSanitizer and UBSan, runs every fuzz target briefly, cross-builds the
# Windows program and tests it under Wine, and runs the unit and end-to-end
# tests last, so that CTest's summary closes the output.
set -eu
cd "$(dirname "$0")/.."

sh scripts/install-deps.sh
cmake -S . -B build/test -G Ninja -DANSCHREIBMEISTER_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build/test
sh scripts/fuzz.sh 12
bash scripts/windows/test.sh
cd build/test && ctest --output-on-failure
