#!/bin/sh
# Makes the inputs of a run with the columns "Titel" and "Vorlage" with
# LibreOffice from the flat ODF sources in quellen/: the list
# titel_und_vorlage.fods → titel_und_vorlage.xlsx (Calc) and two templates,
# stelle.fodt and initiativ.fodt → .docx (Writer), each with a sentence the
# other lacks; a test puts them beside the program as Bewerbungsliste.xlsx,
# Anschreiben_Vorlage.docx and Anschreiben_Initiativ.docx. The made files
# are committed, so only whoever changes a source needs LibreOffice.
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
