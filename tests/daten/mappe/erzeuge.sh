#!/bin/sh
# Makes the reader's test files with LibreOffice from the flat ODF sources in
# quellen/: quellen/NAME.fods → NAME.xlsx (Calc), quellen/NAME.fodt →
# NAME.docx (Writer, a package that is no workbook). LibreOffice is set to
# German, as our users' spreadsheet programs are, so that the formats of the
# document's own locale are saved without a locale tag; the script prints
# each sheet as LibreOffice shows it, the texts mappe_test.cpp expects where
# number formats are at work. The made files are committed, so only whoever
# changes a source needs LibreOffice.
set -eu
exec sh "$(dirname "$0")/../umwandeln.sh" "$(dirname "$0")" de-DE
