#!/bin/sh
# Runs the program (release preset, build/release) against hostile inputs
# that the tool angriff (werkzeuge/angriff.cpp, built with it) writes: each in
# a folder of its own under build/angriff with the sample inputs, one of them
# replaced, under /usr/bin/time -v and a time limit. Prints one table row per
# kind: the size of the input, how the run ended, its wall time and peak
# memory.
#
#   werkzeuge/angriff.sh [art...]      (default: all kinds)
set -eu
cd "$(dirname "$0")/.."

release=build/release
bau=build/angriff
grenze=${ANGRIFF_SEKUNDEN:-300}
cmake --preset release >/dev/null
cmake --build --preset release --target anschreibmeister angriff >/dev/null
arten=${*:-$("$release/angriff" | sed "s/.*Arten://")}

# A file manager that does nothing, so that a run with new letters opens nothing.
mkdir -p "$bau/bin"
printf '#!/bin/sh\nexit 0\n' >"$bau/bin/xdg-open"
chmod +x "$bau/bin/xdg-open"

echo "| Eingabe | Größe | Ergebnis | Zeit | Spitze RSS |"
echo "|---|---|---|---|---|"
for art in $arten; do
  ordner=$bau/lauf/$art
  rm -rf "$ordner"
  mkdir -p "$ordner"
  cp "$release/Anschreibmeister" beispiel/Bewerbungsliste.xlsx beispiel/Anschreiben_Vorlage.docx \
    beispiel/Anschreiben_Initiativ.docx "$ordner/"
  case $art in
    mappe-*) datei=Bewerbungsliste.xlsx ;;
    *) datei=Anschreiben_Vorlage.docx ;;
  esac
  "$release/angriff" "$art" "$ordner/$datei"
  groesse=$(du -k "$ordner/$datei" | cut -f1)
  set +e
  PATH="$PWD/$bau/bin:/usr/bin:/bin" timeout "$grenze" /usr/bin/time -v -o "$ordner/zeit.txt" \
    "$ordner/Anschreibmeister" </dev/null >"$ordner/ausgabe.txt" 2>&1
  code=$?
  set -e
  if [ "$code" = 124 ]; then
    ergebnis="nach $grenze s abgebrochen"
    zeit=">$grenze s"
    rss="?"
  else
    ergebnis=$(grep -E '^FEHLER|^Fertig' "$ordner/ausgabe.txt" | head -1)
    zeit=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$ordner/zeit.txt")
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$ordner/zeit.txt")
    rss="$((rss / 1024)) MB"
    ergebnis="$ergebnis (Code $code)"
  fi
  echo "| $art | ${groesse} KB | $ergebnis | $zeit | $rss |"
  rm -f "$ordner/$datei"
  rm -rf "$ordner/Bewerbungen"
done
