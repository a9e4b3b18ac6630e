#!/bin/sh
# Makes the guide Anleitung.pdf from its flat OpenDocument source
# Anleitung.fodt with LibreOffice, installing LibreOffice Writer and the
# Liberation fonts where they are missing (root). The PDF is committed, so
# only whoever changes the guide needs LibreOffice; the release zip takes it
# as it is. The pictures come from ../doc (scripts/bilder.sh).
#
#   sh anleitung/machen.sh
set -eu
cd "$(dirname "$0")"

sh ../scripts/install-deps.sh libreoffice-writer fonts-liberation2

# A profile of our own, so that a LibreOffice that is open elsewhere on the
# machine neither blocks nor changes this conversion.
profil=$(mktemp -d)
trap 'rm -rf "$profil"' EXIT
# Tagged, so that screen readers and copied text follow the reading order;
# the pictures without JPEG blur.
soffice -env:UserInstallation="file://$profil" --headless --norestore \
  --convert-to 'pdf:writer_pdf_Export:{"UseTaggedPDF":{"type":"boolean","value":"true"},"UseLosslessCompression":{"type":"boolean","value":"true"}}' \
  --outdir . Anleitung.fodt
