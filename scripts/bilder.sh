#!/bin/sh
# Makes the pictures of the guide and the README: the part of a letter that
# the program fills (the address block down to the end of the first
# paragraph), once from the sample template and once from the letter the
# program wrote from it for the sample's first application. Each document is
# rendered by LibreOffice to PDF, the part cut out by pdftoppm at print
# resolution (300 dpi, so that the guide shows it sharp at its real size),
# and framed with a thin grey line: doc/vorlage.png and doc/brief.png.
set -eu
cd "$(dirname "$0")/.."

sh scripts/install-deps.sh libreoffice-writer poppler-utils fonts-liberation2

sh scripts/install-deps.sh
if [ ! -f build/release/build.ninja ]; then
  cmake --preset release
fi
cmake --build --preset programm

arbeit=$(mktemp -d)
trap 'rm -rf "$arbeit"' EXIT
cp build/release/Anschreibmeister beispiel/Bewerbungsliste.xlsx \
  beispiel/Anschreiben_Vorlage.docx beispiel/Anschreiben_Initiativ.docx "$arbeit"/
"$arbeit/Anschreibmeister" </dev/null >/dev/null
cp "$arbeit/Bewerbungen/Anschreiben Lena Bergmann – Müller & Söhne GmbH (Buchhalterin).docx" \
  "$arbeit/brief.docx"
cp beispiel/Anschreiben_Vorlage.docx "$arbeit/vorlage.docx"

# The part shown, in tenths of a millimetre on the A4 page of the sample
# template: from just above the return address (which ends where the
# recipient's lines begin, 62.7 mm from the top) to just below the first
# paragraph, across the whole text width (margins 25 and 20 mm) with 1.5 mm
# of paper on either side: 168 mm, the guide's text width, where it shows
# the picture at its real size.
dpi=300
links=235 oben=560 breite=1680 hoehe=940
px() { echo $(($1 * dpi / 254)); }

# A LibreOffice profile of our own, so that one open elsewhere doesn't interfere.
mkdir -p "$arbeit/profil"
mkdir -p doc
for name in vorlage brief; do
  soffice -env:UserInstallation="file://$arbeit/profil" --headless --norestore \
    --convert-to pdf --outdir "$arbeit" "$arbeit/$name.docx" >/dev/null
  pdftoppm -r $dpi -f 1 -singlefile -x "$(px $links)" -y "$(px $oben)" \
    -W "$(px $breite)" -H "$(px $hoehe)" "$arbeit/$name.pdf" "$arbeit/$name"
  python3 - "$arbeit/$name.ppm" "doc/$name.png" <<'PY'
# The binary PPM that pdftoppm writes, framed, as an 8-bit RGB PNG.
import struct, sys, zlib

daten = open(sys.argv[1], "rb").read()
felder = daten.split(maxsplit=4)  # P6, width, height, maximum, pixels
assert felder[0] == b"P6" and felder[3] == b"255"
breite, hoehe = int(felder[1]), int(felder[2])
pixel = bytearray(felder[4][-breite * hoehe * 3:])
rahmen, dicke = bytes([0xB4, 0xBC, 0xCC]), 2  # half a point at 300 dpi
for y in range(hoehe):
    for x in (range(breite) if y < dicke or y >= hoehe - dicke
              else [*range(dicke), *range(breite - dicke, breite)]):
        pixel[(y * breite + x) * 3:(y * breite + x) * 3 + 3] = rahmen
zeilen = b"".join(b"\0" + pixel[y * breite * 3:(y + 1) * breite * 3] for y in range(hoehe))

def block(art, inhalt):
    return (struct.pack(">I", len(inhalt)) + art + inhalt
            + struct.pack(">I", zlib.crc32(art + inhalt)))

with open(sys.argv[2], "wb") as aus:
    aus.write(b"\x89PNG\r\n\x1a\n")
    aus.write(block(b"IHDR", struct.pack(">IIBBBBB", breite, hoehe, 8, 2, 0, 0, 0)))
    # 300 dots per inch, so that a document takes the picture at its real size.
    aus.write(block(b"pHYs", struct.pack(">IIB", 11811, 11811, 1)))
    aus.write(block(b"IDAT", zlib.compress(zeilen, 9)))
    aus.write(block(b"IEND", b""))
PY
done
ls -l doc/vorlage.png doc/brief.png
