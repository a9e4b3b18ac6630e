#!/bin/bash
# The Windows program and its tests, from one command:
#   1. the cross toolchain, Wine and the static libraries, then
#      Anschreibmeister.exe and the unit tests built with mingw-w64 into
#      build/windows (bauen.sh);
#   2. the .exe checked to be one self-contained 64-bit Windows program;
#   3. the unit tests run under Wine;
#   4. Anschreibmeister.exe run under Wine on the sample inputs (the list and
#      its two templates) and a few end-to-end cases, each compared with the
#      Linux build of the same tree (build/windows-vergleich): same console
#      text and exit code, same letter file names, the same bytes in every
#      entry of every letter;
#   5. the release zip (release.sh): its contents; the .exe unpacked into a
#      folder with blanks, an en dash and umlauts and run there on the
#      sample, each letter from its row's template; its version resource,
#      icon and manifest; the guide's pages, that it names every message and
#      placeholder and that its examples are what the .exe printed; and a
#      second build from a copy of the tree, which must give the same bytes.
# The output ends with "windows: N passed, N failed, N skipped"; the exit code
# is 0 only when nothing failed. ANSCHREIBMEISTER_MINGW_CACHE names the library cache.
set -euo pipefail

# Wine stores Windows file names in the locale's character set: without UTF-8
# there, names with umlauts or an en dash cannot be created.
export LC_ALL=C.UTF-8

hier=$(cd "$(dirname "$0")/../.." && pwd)
cd "$hier"
cache=${ANSCHREIBMEISTER_MINGW_CACHE:-/var/cache/anschreibmeister-mingw}
export ANSCHREIBMEISTER_MINGW_PREFIX=$cache/prefix
bau=$hier/build/windows
vergleich=$hier/build/windows-vergleich

# Cases named in ANSCHREIBMEISTER_WINDOWS_BEKANNT (blank-separated) are known
# gaps: their checks run and show, as "BEKANNT:", but count as skipped.
bekannt=" ${ANSCHREIBMEISTER_WINDOWS_BEKANNT:-} "
bestanden=0
gescheitert=0
uebersprungen=0
ok() { bestanden=$((bestanden + 1)); echo "ok:     $1"; }
fehlt() {
  if [[ $bekannt == *" ${1%%:*} "* ]]; then
    uebersprungen=$((uebersprungen + 1))
    echo "BEKANNT: $1"
  else
    gescheitert=$((gescheitert + 1))
    echo "FEHLER: $1"
  fi
}

zeit() { echo "== $1 ($((SECONDS - start)) s)"; }
start=$SECONDS

sh scripts/install-deps.sh
bash scripts/windows/bauen.sh all
zeit "Bibliotheken und Windows-Bau"
mkdir -p "$vergleich"
nice cmake --preset windows-vergleich > "$vergleich/bau.log" 2>&1 &&
  nice cmake --build --preset windows-vergleich >> "$vergleich/bau.log" 2>&1 ||
  { grep -E -B2 -A8 'error|FAILED' "$vergleich/bau.log" | head -150; exit 1; }
zeit "Linux-Bau zum Vergleich"

exe=$bau/Anschreibmeister.exe
linux=$vergleich/Anschreibmeister

# --- The .exe itself ----------------------------------------------------------
art=$(file -b "$exe")
echo "file: $art"
case $art in
  "PE32+ executable (console) x86-64"*) ok "PE32+-Konsolenprogramm" ;;
  *) fehlt "kein PE32+-Konsolenprogramm: $art" ;;
esac

# Only DLLs that every Windows has; nothing that would have to lie beside the .exe.
systemDlls=" kernel32.dll msvcrt.dll advapi32.dll user32.dll shell32.dll ole32.dll ws2_32.dll bcrypt.dll "
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ { print $3 }')
echo "DLLs: $(echo $dlls)"
fremd=""
for d in $dlls; do
  [[ $systemDlls == *" ${d,,} "* ]] || fremd="$fremd $d"
done
if [ -z "$fremd" ]; then ok "nur Windows-System-DLLs"; else fehlt "DLLs, die Windows nicht hat:$fremd"; fi

# --- Wine -------------------------------------------------------------------------
# A prefix of this clone's own; a persistent server for the whole run, so that
# each process starts in a fraction of a second.
export WINEPREFIX=$bau/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
mkdir -p "$WINEPREFIX"
wineserver -p 2>/dev/null || true  # exits 2 when this prefix's server runs already
trap 'WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null || true' EXIT
wine cmd /c exit > /dev/null 2>&1 || true
zeit "Wine bereit"

# --- Unit tests -----------------------------------------------------------------
if (cd "$bau" && wine ./anschreibmeister_tests.exe > "$bau/einheiten.log" 2>&1); then
  ok "Unit-Tests unter Wine: $(grep -E '^\[  PASSED  \]' "$bau/einheiten.log")"
else
  grep -E '^\[  FAILED  \]|^\[  PASSED  \]|Failure|error' "$bau/einheiten.log" | head -60 || true
  fehlt "Unit-Tests unter Wine (Protokoll: $bau/einheiten.log)"
fi
zeit "Unit-Tests"

# --- End-to-end: Windows against Linux ---------------------------------------
arbeit=$(mktemp -d)
trap 'rm -rf "$arbeit"; WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null || true' EXIT
leer=$arbeit/leer
: > "$leer"
anderswo=$arbeit/anderswo
mkdir -p "$anderswo"

# Stand-ins for the file managers, each recording its arguments beside itself.
attrappen=$arbeit/attrappen
mkdir -p "$attrappen/linux" "$attrappen/windows"
for helfer in explorer_attrappe:explorer halter:halter; do
  x86_64-w64-mingw32-g++-posix -std=c++23 -O2 -Wall -Wextra -static -municode \
    -o "$attrappen/windows/${helfer#*:}.exe" "scripts/windows/${helfer%:*}.cpp"
done
cat > "$attrappen/linux/xdg-open" <<'EOF'
#!/bin/sh
{ echo "aufruf $#"; for a in "$@"; do echo "$a"; done; } >> "$(dirname "$0")/aufrufe.txt"
EOF
chmod +x "$attrappen/linux/xdg-open"
export WINEPATH
WINEPATH=$(winepath -w "$attrappen/windows")

# fall NAME ORDNERNAME: a folder for each build holding its program; the
# caller then puts the inputs there with "eingaben".
fall() {
  name=$1
  lordner=$arbeit/$name/linux/$2
  wordner=$arbeit/$name/windows/$2
  mkdir -p "$lordner" "$wordner"
  cp "$linux" "$lordner/Anschreibmeister"
  cp "$exe" "$wordner/Anschreibmeister.exe"
}
eingaben() { cp "$@" "$lordner/"; cp "$@" "$wordner/"; }

# Runs both programs from another working directory with standard input at
# its end, and compares what they print, their exit codes, the letters and
# the calls of the file manager.
vergleiche() {
  rm -f "$attrappen"/*/aufrufe.txt
  local lcode=0 wcode=0
  (cd "$anderswo" && PATH="$attrappen/linux:/usr/bin:/bin" "$lordner/Anschreibmeister" \
    < "$leer" > "$arbeit/$name.linux.txt" 2>&1) || lcode=$?
  (cd "$anderswo" && wine "$wordner/Anschreibmeister.exe" \
    < "$leer" > "$arbeit/$name.windows.roh" 2>&1) || wcode=$?
  # Line ends may be CRLF on Windows; the text must be the same, except that
  # a case run with rueckstriche=einfach quotes a Windows path typed by the
  # user, which keeps its backslashes single there.
  sed 's/\r$//' "$arbeit/$name.windows.roh" > "$arbeit/$name.windows.txt"
  if [ "${rueckstriche:-}" = einfach ]; then
    sed 's/\\\\/\\/g' "$arbeit/$name.linux.txt" > "$arbeit/$name.erwartet.txt"
  else
    cp "$arbeit/$name.linux.txt" "$arbeit/$name.erwartet.txt"
  fi
  if cmp -s "$arbeit/$name.erwartet.txt" "$arbeit/$name.windows.txt"; then
    ok "$name: gleiche Ausgabe"
  else
    fehlt "$name: Ausgabe weicht ab"
    diff "$arbeit/$name.erwartet.txt" "$arbeit/$name.windows.txt" | head -20 || true
  fi
  if [ "$lcode" = "$wcode" ]; then ok "$name: Exit-Code $wcode"; else fehlt "$name: Exit-Code Linux $lcode, Windows $wcode"; fi

  if python3 - "$lordner/Bewerbungen" "$wordner/Bewerbungen" <<'EOF'; then ok "$name: gleiche Briefe"; else fehlt "$name: Briefe weichen ab"; fi
import os, sys, zipfile
a, b = sys.argv[1], sys.argv[2]
na = sorted(os.listdir(a)) if os.path.isdir(a) else None
nb = sorted(os.listdir(b)) if os.path.isdir(b) else None
if na != nb:
    sys.exit(f"  Dateien: Linux {na}, Windows {nb}")
for n in na or []:
    with zipfile.ZipFile(os.path.join(a, n)) as za, zipfile.ZipFile(os.path.join(b, n)) as zb:
        if za.namelist() != zb.namelist():
            sys.exit(f"  {n}: andere Einträge")
        for e in za.namelist():
            if za.read(e) != zb.read(e):
                sys.exit(f"  {n}: Eintrag {e} weicht ab")
print(f"  {len(na or [])} Briefe verglichen")
EOF

  # The file manager is started, not waited for: its record may come late.
  # It is due exactly when the run wrote new letters (the "Jetzt:" hint).
  local laufruf waufruf
  if grep -q '^Jetzt: ' "$arbeit/$name.linux.txt"; then
    for i in $(seq 1 50); do
      [ -s "$attrappen/linux/aufrufe.txt" ] && [ -s "$attrappen/windows/aufrufe.txt" ] && break
      sleep 0.2
    done
  else
    sleep 0.5
  fi
  laufruf=$(cat "$attrappen/linux/aufrufe.txt" 2>/dev/null || true)
  waufruf=$(cat "$attrappen/windows/aufrufe.txt" 2>/dev/null || true)
  if [ -z "$laufruf" ]; then
    if [ -z "$waufruf" ]; then ok "$name: kein Explorer"; else fehlt "$name: Explorer gestartet: $waufruf"; fi
  else
    local erwartet
    erwartet=$(printf 'aufruf 1\n%s' "$(winepath -w "$wordner/Bewerbungen")")
    if [ "$waufruf" = "$erwartet" ]; then ok "$name: Explorer mit dem Ausgabeordner"
    else fehlt "$name: Explorer-Aufruf »$waufruf«, erwartet »$erwartet«"; fi
  fi
}

# The sample as the release zip has it: the list and its two templates.
b=beispiel
beispiel=($b/Bewerbungsliste.xlsx $b/Anschreiben_Vorlage.docx $b/Anschreiben_Initiativ.docx)
fall beispiel Anschreibmeister
eingaben "${beispiel[@]}"
# Decoys in the working directory and beside the program: "explorer" is
# looked up along the search path only.
for ort in "$anderswo" "$wordner"; do cp "$attrappen/windows/explorer.exe" "$ort/"; done
vergleiche
if [ -e "$anderswo/aufrufe.txt" ] || [ -e "$wordner/aufrufe.txt" ]; then
  fehlt "beispiel: Explorer aus dem Arbeits- oder Programmordner gestartet"
else
  ok "beispiel: Explorer nur aus dem Suchpfad"
fi
rm -f "$anderswo/explorer.exe"

name=wiederholung  # the same folders again: every letter is there already
vergleiche

# The guide's second run: the same folders, the list with one more row.
for ordner in "$lordner" "$wordner"; do
  cp tests/daten/beispiel/Bewerbungsliste_ergaenzt.xlsx "$ordner/Bewerbungsliste.xlsx"
done
name=ergaenzt
vergleiche

# The guide's third run: the sample list with rows as people add them in a
# hurry (tests/daten/beispiel/), in folders of their own.
fall probleme Probleme
eingaben $b/Anschreiben_Vorlage.docx $b/Anschreiben_Initiativ.docx
for ordner in "$lordner" "$wordner"; do
  cp tests/daten/beispiel/Bewerbungsliste_probleme.xlsx "$ordner/Bewerbungsliste.xlsx"
done
vergleiche

fall umlaute "Bewerbung 2026 – Jörg Müller"
eingaben "${beispiel[@]}"
vergleiche

fall ohne_eingaben Leer
vergleiche

fall ohne_vorlage NurMappe
eingaben $b/Bewerbungsliste.xlsx
vergleiche

# The template that a row names is missing: the run names it and the row's
# company, and writes no letter.
fall ohne_initiativ OhneInitiativ
eingaben $b/Bewerbungsliste.xlsx $b/Anschreiben_Vorlage.docx
vergleiche

# The row names its template with a folder in front, where the user keeps
# it: refused, although the file is there.
fall vorlagenordner Vorlagenordner
eingaben $b/Anschreiben_Vorlage.docx
for ordner in "$lordner" "$wordner"; do
  cp tests/daten/beispiel/Bewerbungsliste_vorlagenordner.xlsx "$ordner/Bewerbungsliste.xlsx"
  mkdir -p "$ordner/Vorlagen"
  cp $b/Anschreiben_Initiativ.docx "$ordner/Vorlagen/"
done
rueckstriche=einfach vergleiche

fall keine_mappe KeineMappe
echo "kein ZIP" > "$arbeit/Bewerbungsliste.xlsx"
eingaben "$arbeit/Bewerbungsliste.xlsx" $b/Anschreiben_Vorlage.docx
vergleiche

# An empty template (Explorer's "New > Word document") in a folder with
# blanks: the message shows its path as Explorer does, backslashes single.
fall leere_vorlage "Meine Bewerbungen 2026"
eingaben $b/Bewerbungsliste.xlsx $b/Anschreiben_Initiativ.docx
: > "$lordner/Anschreiben_Vorlage.docx"
: > "$wordner/Anschreiben_Vorlage.docx"
(cd "$anderswo" && PATH="$attrappen/linux:/usr/bin:/bin" "$lordner/Anschreibmeister" \
  < "$leer" > "$arbeit/$name.linux.txt" 2>&1) || true
(cd "$anderswo" && wine "$wordner/Anschreibmeister.exe" < "$leer" 2>&1 | sed 's/\r$//' \
  > "$arbeit/$name.windows.txt") || true
wvorlage=$(winepath -w "$wordner/Anschreiben_Vorlage.docx")
erwartet=$(grep '^FEHLER: ' "$arbeit/$name.linux.txt" |
  LPFAD="$lordner/Anschreiben_Vorlage.docx" WPFAD="$wvorlage" \
    python3 -c 'import os, sys; print(sys.stdin.read().rstrip("\n").replace(os.environ["LPFAD"], os.environ["WPFAD"]))')
if [[ $erwartet == *'Vorlage "'*'\'* ]] && [[ $erwartet != *'\\'* ]] &&
  grep -qxF "$erwartet" "$arbeit/$name.windows.txt"; then
  ok "leere_vorlage: $erwartet"
else
  fehlt "leere_vorlage: erwartet »$erwartet«, gezeigt »$(grep '^FEHLER: ' "$arbeit/$name.windows.txt")«"
fi

# The workbook open in a spreadsheet program, which lets others only read it.
fall geteilt Geteilt
eingaben "${beispiel[@]}"
wine "$attrappen/windows/halter.exe" "$(winepath -w "$wordner/Bewerbungsliste.xlsx")" \
  > "$arbeit/halter.txt" 2>&1 &
halter=$!
for i in $(seq 1 50); do grep -q offen "$arbeit/halter.txt" && break; sleep 0.2; done
if grep -q offen "$arbeit/halter.txt"; then vergleiche; else fehlt "geteilt: die Mappe ließ sich nicht halten"; fi
kill "$halter" 2>/dev/null || true
wait "$halter" 2>/dev/null || true

# A file manager that stays open must not keep the program waiting.
fall nicht_warten NichtWarten
eingaben "${beispiel[@]}"
rm -f "$attrappen"/*/aufrufe.txt
touch "$attrappen/windows/schlafen"
t0=$(date +%s%N)
(cd "$anderswo" && wine "$wordner/Anschreibmeister.exe" < "$leer" > "$arbeit/nicht_warten.txt" 2>&1) || true
dauer=$((($(date +%s%N) - t0) / 1000000))
for i in $(seq 1 50); do [ -s "$attrappen/windows/aufrufe.txt" ] && break; sleep 0.2; done
rm -f "$attrappen/windows/schlafen"
if grep -q '^aufruf 1' "$attrappen/windows/aufrufe.txt" 2>/dev/null && [ "$dauer" -lt 20000 ]; then
  ok "nicht_warten: fertig nach $dauer ms, der Explorer lief weiter"
else
  fehlt "nicht_warten: $dauer ms, Explorer-Aufrufe: $(cat "$attrappen/windows/aufrufe.txt" 2>/dev/null)"
fi

# A real console: tmux gives Wine a terminal. Under Wine, bytes written to a
# console come out garbled even with the UTF-8 code page; the program must
# show the umlauts, the en dash and the German quotes right, and Enter must
# end its wait. The screen has to show what the Linux build printed on the
# same inputs (the first case).
fall konsole Konsole
eingaben "${beispiel[@]}"
sitzung=(tmux -L "anschreibmeister-$$")
"${sitzung[@]}" new-session -d -x 200 -y 50 \
  "cd '$anderswo' && WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all WINEPATH='$WINEPATH' wine '$wordner/Anschreibmeister.exe'; echo EXIT=\$?; sleep 60"
bildschirm() { "${sitzung[@]}" capture-pane -p -t 0 | sed 's/ *$//'; }
warte() {
  local i
  for i in $(seq 1 100); do
    bildschirm > "$arbeit/bildschirm.txt"
    grep -q "$1" "$arbeit/bildschirm.txt" && return 0
    sleep 0.2
  done
  return 1
}
if warte 'schließen\.$'; then
  zeilen=$(($(wc -l < "$arbeit/beispiel.linux.txt") + 1))
  sed -n "1,${zeilen}p" "$arbeit/bildschirm.txt" > "$arbeit/konsole.txt"
  if diff <(cat "$arbeit/beispiel.linux.txt"; echo) "$arbeit/konsole.txt" > "$arbeit/konsole.diff"; then
    ok "konsole: gleicher Text im Konsolenfenster"
  else
    fehlt "konsole: Text im Konsolenfenster weicht ab"
    head -20 "$arbeit/konsole.diff"
  fi
  "${sitzung[@]}" send-keys -t 0 Enter
  if warte '^EXIT=0$'; then ok "konsole: Enter beendet mit Exit-Code 0"; else fehlt "konsole: kein Ende nach Enter"; tail -5 "$arbeit/bildschirm.txt"; fi
else
  fehlt "konsole: keine Aufforderung zu sehen"
  sed -n 1,20p "$arbeit/bildschirm.txt"
fi
"${sitzung[@]}" kill-server 2>/dev/null || true
zeit "Ende-zu-Ende"

# --- The release zip, as a user receives it -------------------------------------
bash scripts/windows/release.sh > "$arbeit/release.log" 2>&1 ||
  { tail -30 "$arbeit/release.log"; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$bau/CMakeCache.txt")
zip=dist/Anschreibmeister-$version.zip

# Exactly the program, the guide and the sample in one folder, each the file
# of this tree.
if python3 - "$zip" "$exe" <<'EOF'; then ok "release: $zip mit Programm, Anleitung und Beispiel"; else fehlt "release: Inhalt von $zip"; fi
import sys, zipfile
zip, exe = sys.argv[1], sys.argv[2]
erwartet = {
    "Anschreibmeister/": None,
    "Anschreibmeister/Anschreibmeister.exe": exe,
    "Anschreibmeister/Anleitung.pdf": "anleitung/Anleitung.pdf",
    "Anschreibmeister/Bewerbungsliste.xlsx": "beispiel/Bewerbungsliste.xlsx",
    "Anschreibmeister/Anschreiben_Vorlage.docx": "beispiel/Anschreiben_Vorlage.docx",
    "Anschreibmeister/Anschreiben_Initiativ.docx": "beispiel/Anschreiben_Initiativ.docx",
}
with zipfile.ZipFile(zip) as z:
    if z.testzip() is not None:
        sys.exit("  beschädigter Eintrag")
    if sorted(z.namelist()) != sorted(erwartet):
        sys.exit(f"  Einträge: {z.namelist()}")
    for name, pfad in erwartet.items():
        if pfad and z.read(name) != open(pfad, "rb").read():
            sys.exit(f"  {name} ist nicht {pfad}")
EOF

# Unpacked into a folder whose path has blanks, an en dash and umlauts, and
# run there on the unchanged sample: the same as the Linux build on it.
ausgepackt="$arbeit/Downloads – Jörg Müller/Bewerbung für Ämter"
mkdir -p "$ausgepackt"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$ausgepackt"
name=release
lordner=$arbeit/release/linux/Anschreibmeister
wordner=$ausgepackt/Anschreibmeister
mkdir -p "$lordner"
cp "$linux" "$lordner/Anschreibmeister"
cp "${beispiel[@]}" "$lordner/"
vergleiche
neu=$(grep -c '^  NEU: ' "$arbeit/release.windows.txt" || true)
briefe=$(find "$wordner/Bewerbungen" -name '*.docx' 2>/dev/null | wc -l)
if [ "$neu" -gt 0 ] && [ "$neu" = "$briefe" ] &&
  grep -qx "Fertig: $neu neue Bewerbungen im Ordner \"Bewerbungen\"." "$arbeit/release.windows.txt"; then
  ok "release: $neu Briefe im ausgepackten Ordner"
else
  fehlt "release: $neu NEU-Zeilen, $briefe Briefe"
fi
# Each letter from its row's template of the zip: the unsolicited application
# (the one without a position in its name) from Anschreiben_Initiativ.docx,
# the others from Anschreiben_Vorlage.docx; told apart by their subjects.
# Every placeholder filled; the letter to Vienna with its country and the
# salutation of a contact who is neither Frau nor Herr.
if python3 - "$wordner/Bewerbungen" <<'EOF'; then ok "release: jeder Brief aus der Vorlage seiner Zeile, ganz ausgefüllt"; else fehlt "release: Brief aus der falschen Vorlage oder nicht ausgefüllt"; fi
import os, re, sys, zipfile
ordner = sys.argv[1]
initiativ = 0
for name in sorted(os.listdir(ordner)):
    with zipfile.ZipFile(os.path.join(ordner, name)) as z:
        text = re.sub(r"<[^>]*>", "", z.read("word/document.xml").decode("utf-8"))
    erwartet, falsch = ("Initiativbewerbung im Bereich Kundenservice", "Bewerbung als") \
        if "(" not in name else ("Bewerbung als", "Initiativbewerbung")
    if erwartet not in text or falsch in text:
        sys.exit(f"  {name}: ohne »{erwartet}« oder mit »{falsch}«")
    if "[" in text:
        sys.exit(f"  {name}: ein Platzhalter blieb stehen")
    if "Novak" in name and not ("1070 WienÖSTERREICH" in text and "Guten Tag Kim Novak," in text):
        sys.exit(f"  {name}: ohne Land oder Anrede")
    initiativ += "(" not in name
if initiativ != 1:
    sys.exit(f"  {initiativ} Briefe ohne Stelle im Namen, erwartet 1")
EOF

# The .exe as Explorer shows it: the version resource as version.dll reads
# it, the icon rendered from the repository's drawing, the manifest.
rexe=$wordner/Anschreibmeister.exe
x86_64-w64-mingw32-g++-posix -std=c++23 -O2 -Wall -Wextra -static -municode \
  -o "$attrappen/versionsinfo.exe" scripts/windows/versionsinfo.cpp -lversion
wine "$attrappen/versionsinfo.exe" "$(winepath -w "$rexe")" 2>&1 | sed 's/\r$//' > "$arbeit/version.txt" || true
erwartet="Dateiversion=$version.0
Produktversion=$version.0
FileDescription=Anschreiben für Bewerbungen erstellen
FileVersion=$version
InternalName=Anschreibmeister
LegalCopyright=© 2026 Anschreibmeister
OriginalFilename=Anschreibmeister.exe
ProductName=Anschreibmeister
ProductVersion=$version"
if [ "$(cat "$arbeit/version.txt")" = "$erwartet" ]; then
  ok "release: Versionsressource $version, „Anschreiben für Bewerbungen erstellen“"
else
  fehlt "release: Versionsressource"
  diff <(echo "$erwartet") "$arbeit/version.txt" || true
fi

wrestool -x --type=14 "$rexe" > "$arbeit/symbol.ico"
groessen=$(icotool -l "$arbeit/symbol.ico" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | xargs)
rsvg-convert -w 256 -h 256 -o "$arbeit/symbol-256.png" ressourcen/anschreibmeister.svg
gezeichnet=nein
for n in $(wrestool -l --type=3 "$rexe" | sed -n 's/.*--name=\([0-9]*\).*/\1/p'); do
  if wrestool -x --raw --type=3 --name="$n" "$rexe" | cmp -s - "$arbeit/symbol-256.png"; then gezeichnet=ja; fi
done
if [ "$groessen" = "16 20 24 32 40 48 64 256" ] && [ $gezeichnet = ja ]; then
  ok "release: Symbol in $groessen Pixeln, aus ressourcen/anschreibmeister.svg"
else
  fehlt "release: Symbol (Größen: $groessen; 256 Pixel aus der Zeichnung: $gezeichnet)"
fi

wrestool -x --raw --type=24 --name=1 "$rexe" > "$arbeit/manifest.xml"
if cmp -s "$arbeit/manifest.xml" ressourcen/anschreibmeister.manifest &&
  python3 - "$arbeit/manifest.xml" <<'EOF'; then ok "release: Manifest (asInvoker, Windows 10/11, lange Pfade)"; else fehlt "release: Manifest"; fi
import sys
import xml.etree.ElementTree as ET
wurzel = ET.parse(sys.argv[1]).getroot()
def alle(name):
    return [e for e in wurzel.iter() if e.tag.rsplit("}", 1)[-1] == name]
stufen = [e.get("level") for e in alle("requestedExecutionLevel")]
systeme = [e.get("Id") for e in alle("supportedOS")]
lang = [e.text for e in alle("longPathAware")]
if stufen != ["asInvoker"] or "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" not in systeme or lang != ["true"]:
    sys.exit(f"  {stufen} {systeme} {lang}")
EOF

# The guide: its pages rendered, its two pictures, a text that names every
# message the program can print and every placeholder of the template, and
# examples that are what the .exe printed above, in the guide's order: the
# first run on the sample, the run on the list with rows that get no letter,
# and the second run on the longer list; and the messages of the runs without
# inputs, with a workbook that is no ZIP, without the second template and
# with a template named with its folder.
anleitung=$wordner/Anleitung.pdf
seiten=$(pdfinfo "$anleitung" | sed -n 's/^Pages: *//p')
mkdir -p "$arbeit/seiten"
pdftoppm -png -r 40 "$anleitung" "$arbeit/seiten/seite"
gerendert=$(find "$arbeit/seiten" -name 'seite-*.png' -size +1k | wc -l)
bilder=$(pdfimages -list "$anleitung" | awk 'NR > 2 && $3 == "image"' | wc -l)
if [ "${seiten:-0}" -ge 3 ] && [ "$gerendert" = "$seiten" ] && [ "$bilder" -ge 2 ]; then
  ok "release: Anleitung mit $seiten Seiten und $bilder Bildern"
else
  fehlt "release: Anleitung mit ${seiten:-0} Seiten, $gerendert gerendert, $bilder Bilder"
fi
if python3 anleitung/pruefen.py "$anleitung" . \
  --lauf "$arbeit/beispiel.windows.txt" "$arbeit/probleme.windows.txt" "$arbeit/ergaenzt.windows.txt" \
  --meldung "$arbeit/ohne_eingaben.windows.txt" "$arbeit/keine_mappe.windows.txt" \
  "$arbeit/ohne_initiativ.windows.txt" "$arbeit/vorlagenordner.windows.txt"; then
  ok "release: Anleitung nennt jede Meldung und jeden Platzhalter, ihre Beispiele sind echte Ausgaben"
else
  fehlt "release: Anleitung unvollständig"
fi

# Reproducible: a copy of the tree at another path, built again later and in
# another time zone, gives the same bytes.
kopie="$arbeit/zweiter Bau"
mkdir -p "$kopie"
git ls-files -z -co --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$kopie"
if SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) TZ=Pacific/Kiritimati \
  bash "$kopie/scripts/windows/release.sh" > "$arbeit/release2.log" 2>&1 &&
  cmp "$zip" "$kopie/$zip"; then
  ok "release: zweiter Bau byte-gleich (sha256 $(sha256sum "$zip" | cut -c1-16))"
else
  tail -5 "$arbeit/release2.log"
  fehlt "release: zweiter Bau weicht ab"
fi
zeit "Release"

echo "windows: $bestanden passed, $gescheitert failed, $uebersprungen skipped"
[ "$gescheitert" -eq 0 ]
