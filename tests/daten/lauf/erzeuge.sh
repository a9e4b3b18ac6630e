#!/bin/sh
# Makes the inputs of a run with the columns "Titel" and "Vorlage" with
# LibreOffice from the flat ODF sources in quellen/: the list
# titel_und_vorlage.fods → titel_und_vorlage.xlsx (Calc) and two templates,
# stelle.fodt and initiativ.fodt → .docx (Writer), each with a sentence the
# other lacks; a test puts them beside the program as Bewerbungsliste.xlsx,
# Anschreiben_Vorlage.docx and Anschreiben_Initiativ.docx. The made files
# are committed, so only whoever changes a source needs LibreOffice.
set -eu
exec sh "$(dirname "$0")/../umwandeln.sh" "$(dirname "$0")"
