#!/bin/bash
# Builds what a Windows user downloads, dist/Anschreibmeister-<version>.zip:
# one folder Anschreibmeister/ with the program, the guide and the sample
# workbook and its two templates to start from.
#
#   bash scripts/windows/release.sh
#
# The version is the one of project() in CMakeLists.txt. The .exe comes from
# bauen.sh (root for the packages on the first run); the guide is the
# committed anleitung/Anleitung.pdf (anleitung/machen.sh makes it anew). The
# same sources give the same bytes: the .exe has no link time in it, and the
# zip has its entries in a fixed order with a fixed time and mode, the time of
# the last commit (or SOURCE_DATE_EPOCH, seconds since 1970, where it is set).
set -euo pipefail

hier=$(cd "$(dirname "$0")/../.." && pwd)
cd "$hier"

bash scripts/windows/bauen.sh
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
[ -n "$version" ] || { echo "keine Version in build/windows/CMakeCache.txt" >&2; exit 1; }
zeit=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || true)}
[ -n "$zeit" ] || { echo "kein Git-Stand: SOURCE_DATE_EPOCH setzen" >&2; exit 1; }

mkdir -p dist
zip=dist/Anschreibmeister-$version.zip
python3 - "$zip" "$zeit" <<'EOF'
import os, sys, time, zipfile

ziel, zeit = sys.argv[1], int(sys.argv[2])
# In the zip: name → file in the tree, in this order.
inhalt = [
    ("Anschreibmeister.exe", "build/windows/Anschreibmeister.exe"),
    ("Anleitung.pdf", "anleitung/Anleitung.pdf"),
    ("Bewerbungsliste.xlsx", "beispiel/Bewerbungsliste.xlsx"),
    ("Anschreiben_Vorlage.docx", "beispiel/Anschreiben_Vorlage.docx"),
    ("Anschreiben_Initiativ.docx", "beispiel/Anschreiben_Initiativ.docx"),
]
# ZIP times have two-second steps and no time zone: the commit time in UTC.
datum = time.gmtime(zeit)[:6]

def eintrag(name, modus):
    info = zipfile.ZipInfo("Anschreibmeister/" + name, date_time=datum)
    info.create_system = 3  # Unix, so that the modes below count
    info.external_attr = modus << 16
    info.compress_type = zipfile.ZIP_DEFLATED
    return info

neu = ziel + ".tmp"
with zipfile.ZipFile(neu, "w", compresslevel=9) as z:
    ordner = eintrag("", 0o40755)
    ordner.compress_type = zipfile.ZIP_STORED
    z.writestr(ordner, b"")
    for name, pfad in inhalt:
        with open(pfad, "rb") as f:
            z.writestr(eintrag(name, 0o100644), f.read())
os.replace(neu, ziel)
EOF
echo "gebaut: $zip"
