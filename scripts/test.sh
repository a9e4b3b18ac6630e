#!/bin/sh
# The whole test suite: installs what is missing, builds everything with
# AddressSanitizer and UBSan (the dev preset, build/dev), runs every fuzz
# target briefly, cross-builds the Windows program and tests it under Wine,
# and runs every test of the dev preset last (unit, program, slow and the
# guide check), so that CTest's summary closes the output.
set -eu
cd "$(dirname "$0")/.."

sh scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev
sh scripts/fuzz.sh 12
bash scripts/windows/test.sh
ctest --preset dev
