#!/bin/sh
# Converts the flat ODF sources in ORDNER/quellen/ with LibreOffice into
# ORDNER: NAME.fods → NAME.xlsx (Calc), NAME.fodt → NAME.docx (Writer). The
# erzeuge.sh of each folder whose fixtures are made so calls it.
#
#   sh tests/daten/umwandeln.sh ORDNER [GEBIETSSCHEMA]
#
# With GEBIETSSCHEMA (such as de-DE) LibreOffice runs set to that locale, as
# a user's installation would be: a number format in the document's own
# locale (one that names no language in the source) is saved without a
# locale tag, as Excel saves the formats of its own locale. The script then
# also prints each sheet of every .fods as LibreOffice shows it in that
# locale (CSV, cells as shown), the texts a test of the reader expects.
set -eu
cd "$1"
gebietsschema=${2:-}

# A profile of our own, so that a LibreOffice open elsewhere on the machine
# neither blocks nor changes the conversion.
profil=$(mktemp -d)
trap 'rm -rf "$profil"' EXIT
if [ -n "$gebietsschema" ]; then
  mkdir -p "$profil/user"
  cat >"$profil/user/registrymodifications.xcu" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry">
<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" oor:op="fuse"><value>$gebietsschema</value></prop></item>
</oor:items>
EOF
fi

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

[ -n "$gebietsschema" ] || exit 0
# Separator ";", UTF-8, every sheet into NAME-SHEET.csv, cells as shown.
anzeige="$profil/anzeige"
mkdir "$anzeige"
for quelle in quellen/*.fods; do
  [ -e "$quelle" ] || continue
  soffice -env:UserInstallation="file://$profil" --headless --norestore \
    --convert-to 'csv:Text - txt - csv (StarCalc):59,34,76,1,,0,false,true,true,false,false,-1' \
    --outdir "$anzeige" "$quelle" >/dev/null
done
for tabelle in "$anzeige"/*.csv; do
  printf '\n== %s\n' "$(basename "$tabelle" .csv)"
  cat "$tabelle"
done
