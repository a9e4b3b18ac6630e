#!/bin/sh
# Converts the flat ODF sources in ORDNER/quellen/ with LibreOffice into
# ORDNER: NAME.fods → NAME.xlsx (Calc), NAME.fodt → NAME.docx (Writer). The
# erzeuge.sh of each folder whose fixtures are made so calls it.
#
#   sh tests/daten/umwandeln.sh ORDNER
set -eu
cd "$1"

# A profile of our own, so that a LibreOffice open elsewhere on the machine
# neither blocks nor changes the conversion.
profil=$(mktemp -d)
trap 'rm -rf "$profil"' EXIT

for quelle in quellen/*.fods; do
  [ -e "$quelle" ] || continue
  soffice -env:UserInstallation="file://$profil" --headless --norestore \
    --convert-to 'xlsx:Calc MS Excel 2007 XML' --outdir . "$quelle"
done
for quelle in quellen/*.fodt; do
  [ -e "$quelle" ] || continue
  soffice -env:UserInstallation="file://$profil" --headless --norestore \
    --convert-to 'docx:MS Word 2007 XML' --outdir . "$quelle"
done
