#!/bin/sh
# Builds the libFuzzer targets of fuzz/ with clang 16, AddressSanitizer and
# UBSan (the fuzz preset, build/fuzz), and runs each target the build names
# for a bounded time from the committed fixtures. Finds go to
# build/fuzz/funde/; the corpus grows in build/fuzz/korpus/ from run to run.
#
#   scripts/fuzz.sh [seconds per target, default 20]
set -eu
cd "$(dirname "$0")/.."

sekunden=${1:-20}
bau=build/fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# Seeds: the workbooks and templates of the tests and the sample, and the
# parts of the templates that a letter fills (for the part targets).
saat=$bau/saaten
rm -rf "$saat"
mkdir -p "$saat/mappe" "$saat/brief" "$saat/fuelle" "$saat/dateiname" "$bau/funde"
find tests/daten beispiel -name '*.xlsx' -exec cp {} "$saat/mappe/" \;
find tests/daten beispiel -name '*.docx' -exec cp {} "$saat/brief/" \;
"$bau/saat" "$saat/fuelle" "$saat"/brief/*.docx
printf 'Anna Beispiel\0Muster GmbH\0Buchhalter' >"$saat/dateiname/1"
printf 'Anna\tBeispiel\0Muster e.V.\0Koch/K\303\266chin: Leitung?' >"$saat/dateiname/2"
printf '\302\240 \342\200\223\0\0' >"$saat/dateiname/3"

# -timeout: one input may take this many seconds; -rss_limit_mb: the whole
# process may grow to this (the readers refuse inputs long before).
lauf() {
  ziel=$1 korpus=$bau/korpus/$1 seeds=$2
  shift 2
  mkdir -p "$korpus"
  echo "== $ziel: $sekunden s"
  "$bau/$ziel" -max_total_time="$sekunden" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$bau/funde/$ziel-" "$@" "$korpus" "$seeds"
}

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
command -v llvm-symbolizer-16 >/dev/null && export ASAN_SYMBOLIZER_PATH="$(command -v llvm-symbolizer-16)"
# What each target reads: whole workbooks, whole templates, the three texts
# of a file name, or, any other, a part of a template.
for ziel in $(cat "$bau/fuzzziele.txt"); do
  case $ziel in
    mappe_fuzz) lauf "$ziel" "$saat/mappe" -dict=fuzz/xml.dict -max_len=131072 ;;
    brief_fuzz) lauf "$ziel" "$saat/brief" -dict=fuzz/xml.dict -max_len=131072 ;;
    dateiname_fuzz) lauf "$ziel" "$saat/dateiname" -max_len=2048 ;;
    zeichenreferenz_fuzz) lauf "$ziel" "$saat/fuelle" -dict=fuzz/xml.dict -max_len=4096 ;;
    *) lauf "$ziel" "$saat/fuelle" -dict=fuzz/xml.dict -max_len=65536 ;;
  esac
done
