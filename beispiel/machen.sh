#!/bin/sh
# Makes the sample inputs from their flat OpenDocument sources with
# LibreOffice: quellen/Bewerbungsliste.fods → Bewerbungsliste.xlsx, and the
# two templates quellen/Anschreiben_Vorlage.fodt → Anschreiben_Vorlage.docx
# (for an advertised position) and quellen/Anschreiben_Initiativ.fodt →
# Anschreiben_Initiativ.docx (for an unsolicited application, which the
# list's column "Vorlage" names); then the variants of the sample list for
# the guide's examples (tests/daten/beispiel/erzeuge.py). The made files are
# committed, so only whoever changes a source needs LibreOffice.
set -eu
cd "$(dirname "$0")"

# A profile of our own, so that a LibreOffice that is open elsewhere on the
# machine neither blocks nor changes this conversion. In it, the yellow
# character background goes to Word as highlighting (w:highlight), which
# Word's highlighter removes, rather than as shading.
profil=$(mktemp -d)
trap 'rm -rf "$profil"' EXIT
mkdir -p "$profil/user"
cat >"$profil/user/registrymodifications.xcu" <<'XCU'
<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema">
<item oor:path="/org.openoffice.Office.Common/Filter/Microsoft/Export"><prop oor:name="CharBackgroundToHighlighting" oor:op="fuse"><value>true</value></prop></item>
</oor:items>
XCU

soffice -env:UserInstallation="file://$profil" --headless --norestore \
  --convert-to 'xlsx:Calc MS Excel 2007 XML' --outdir . quellen/Bewerbungsliste.fods
soffice -env:UserInstallation="file://$profil" --headless --norestore \
  --convert-to 'docx:MS Word 2007 XML' --outdir . \
  quellen/Anschreiben_Vorlage.fodt quellen/Anschreiben_Initiativ.fodt
python3 ../tests/daten/beispiel/erzeuge.py
