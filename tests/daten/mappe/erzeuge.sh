#!/bin/sh
# Makes the reader's test files with LibreOffice from the flat ODF sources in
# quellen/: quellen/NAME.fods → NAME.xlsx (Calc), quellen/NAME.fodt →
# NAME.docx (Writer, a package that is no workbook). The made files are
# committed, so only whoever changes a source needs LibreOffice.
set -eu
exec sh "$(dirname "$0")/../umwandeln.sh" "$(dirname "$0")"
