#!/bin/sh
# Makes the README's pictures: the sample template and a letter the program
# filled from the sample workbook, each rendered by LibreOffice to PDF and by
# pdftoppm to PNG, into doc/vorlage.png and doc/brief.png.
set -eu
cd "$(dirname "$0")/.."

sh scripts/install-deps.sh libreoffice-writer poppler-utils fonts-liberation2

sh scripts/install-deps.sh
if [ ! -f build/release/build.ninja ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DANSCHREIBMEISTER_TESTS=OFF
fi
cmake --build build/release --target anschreibmeister

arbeit=$(mktemp -d)
trap 'rm -rf "$arbeit"' EXIT
cp build/release/Anschreibmeister beispiel/Bewerbungsliste.xlsx \
  beispiel/Anschreiben_Vorlage.docx "$arbeit"/
"$arbeit/Anschreibmeister" </dev/null >/dev/null
cp "$arbeit/Bewerbungen/Anschreiben Lena Bergmann – Müller & Söhne GmbH (Buchhalterin).docx" \
  "$arbeit/brief.docx"
cp beispiel/Anschreiben_Vorlage.docx "$arbeit/vorlage.docx"

# A LibreOffice profile of our own, so that one open elsewhere doesn't interfere.
mkdir -p "$arbeit/profil"
for name in vorlage brief; do
  soffice -env:UserInstallation="file://$arbeit/profil" --headless --norestore \
    --convert-to pdf --outdir "$arbeit" "$arbeit/$name.docx" >/dev/null
  pdftoppm -png -r 60 -singlefile -f 1 "$arbeit/$name.pdf" "$arbeit/$name"
done
mkdir -p doc
cp "$arbeit/vorlage.png" "$arbeit/brief.png" doc/
ls -l doc/vorlage.png doc/brief.png
