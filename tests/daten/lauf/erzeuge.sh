#!/bin/sh
# Makes the inputs of the end-to-end runs with LibreOffice from the flat ODF
# sources in quellen/ (.fods → .xlsx with Calc, .fodt → .docx with Writer);
# a test puts a list and its templates beside the program as
# Bewerbungsliste.xlsx, Anschreiben_Vorlage.docx and, where a row names it,
# Anschreiben_Initiativ.docx:
#   titel_und_vorlage   a list with the columns "Titel" and "Vorlage", for
#                       stelle and initiativ, each with a sentence the other
#                       lacks;
#   wie_im_leben        a list as people keep it (two branches, a failed
#                       lookup, a merged company cell, a count below the
#                       list), for vertippt, whose placeholders are partly
#                       misspelt;
#   eigene_spalten      Land, Herrn, divers, titles, own columns and own
#                       labels, for eigene;
#   betrag              a template for ../mappe/zahlen.xlsx, whose own column
#                       "Betrag" holds formatted numbers;
#   fehlerwerte         a sheet "Bewerbungen" alone, each row's surname a
#                       formula that fails in its own way.
# The made files are committed, so only whoever changes a source needs
# LibreOffice.
set -eu
exec sh "$(dirname "$0")/../umwandeln.sh" "$(dirname "$0")"
