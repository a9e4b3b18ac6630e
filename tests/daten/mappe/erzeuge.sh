#!/bin/sh
# Makes the reader's test files with LibreOffice from the flat ODF sources in
# quellen/: quellen/NAME.fods → NAME.xlsx (Calc), quellen/NAME.fodt →
# NAME.docx (Writer, a package that is no workbook). The made files are
# committed, so only whoever changes a source needs LibreOffice.
set -eu
cd "$(dirname "$0")"

# A profile of our own, so that a LibreOffice open elsewhere on the machine
# neither blocks nor changes the conversion.
profil=$(mktemp -d)
trap 'rm -rf "$profil"' EXIT

for quelle in quellen/*.fods; do
  soffice -env:UserInstallation="file://$profil" --headless --norestore \
    --convert-to 'xlsx:Calc MS Excel 2007 XML' --outdir . "$quelle"
done
for quelle in quellen/*.fodt; do
  soffice -env:UserInstallation="file://$profil" --headless --norestore \
    --convert-to 'docx:MS Word 2007 XML' --outdir . "$quelle"
done
