#!/bin/sh
# Tries the program on the sample in beispiel/: installs what building the
# program needs where it is missing (not the tools for the tests), builds the
# program (release preset, in build/release) where it is not up to date,
# puts it with the sample workbook and templates into a fresh folder outside
# the source tree and runs it there, as a user would after unpacking it.
#
# The program ends by waiting for Enter; standard input is passed through, so
# `sh scripts/beispiel.sh </dev/null` ends at the prompt without waiting.
# Then the written letters are listed.
set -eu
cd "$(dirname "$0")/.."
quelle=$(pwd)

sh scripts/install-deps.sh programm
if [ ! -f build/release/build.ninja ]; then
  cmake --preset release
fi
cmake --build --preset programm

ordner=$(mktemp -d "${TMPDIR:-/tmp}/anschreibmeister.XXXXXX")
cp build/release/Anschreibmeister beispiel/Bewerbungsliste.xlsx \
  beispiel/Anschreiben_Vorlage.docx beispiel/Anschreiben_Initiativ.docx "$ordner"/
echo
echo "== $ordner/Anschreibmeister"
echo

code=0
(cd "$ordner" && ./Anschreibmeister) || code=$?

echo
echo
echo "== Exit code $code; letters in $ordner/Bewerbungen:"
ls -l "$ordner/Bewerbungen"
echo
echo "Open them with LibreOffice or Word; run this script again for a fresh folder."
echo "The sources of the sample are in $quelle/beispiel/quellen."
exit "$code"
