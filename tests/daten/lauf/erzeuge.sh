#!/bin/sh
# Makes the inputs of a run with the columns "Titel" and "Vorlage" with
# LibreOffice from the flat ODF sources in quellen/: the list
# Bewerbungsliste.fods → Bewerbungsliste.xlsx (Calc) and the two templates
# Anschreiben_Vorlage.fodt and Anschreiben_Initiativ.fodt → .docx (Writer),
# each with a sentence the other lacks. The made files are committed, so only
# whoever changes a source needs LibreOffice.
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
