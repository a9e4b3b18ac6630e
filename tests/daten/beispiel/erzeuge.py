#!/usr/bin/env python3
"""Makes two variants of the sample list of beispiel/ with LibreOffice Calc,
for the guide's examples:

  - Bewerbungsliste_ergaenzt.xlsx: the sample with one more open application
    below its rows, as a user adds one before the second run. The guide's
    second-run example is that run.
  - Bewerbungsliste_vorlagenordner.xlsx: the sample with a folder in front of
    the unsolicited application's template ("Vorlagen\\Anschreiben_Initiativ"),
    as a user writes it who keeps the templates in a folder of their own. The
    guide shows the message of that run.

The flat ODF source is the sample's own, beispiel/quellen/Bewerbungsliste.fods,
changed only as said above in the sheet "Bewerbungen" (its last table), so
that the lists never differ in anything else. The new row's cells are placed
by the sheet's column headers. beispiel/machen.sh runs this after it has made
the sample. Needs soffice on PATH.

    python3 tests/daten/beispiel/erzeuge.py
"""
import pathlib
import re
import subprocess
import tempfile
from xml.sax.saxutils import escape

HIER = pathlib.Path(__file__).resolve().parent
BEISPIEL = HIER.parents[2] / "beispiel" / "quellen" / "Bewerbungsliste.fods"

# A contact person with a title and no first name, for an advertised
# position; the postal code as a number that has lost its leading zero, as
# Excel keeps it. Columns not named here stay empty.
NEUE_ZEILE = {
    "Firma": "Autohaus Lange GmbH",
    "Anrede": "Herr",
    "Titel": "Dr.",
    "Nachname": "Lange",
    "Strasse": "Torgauer Straße 80",
    "PLZ": 4347,
    "Ort": "Leipzig",
    "Stelle": "Buchhalterin",
    "Notiz": "Anzeige in der Zeitung",
}

# The template of the sample's unsolicited application, and what the user
# writes instead.
INITIATIV = "<text:p>Anschreiben_Initiativ</text:p>"
MIT_ORDNER = "<text:p>Vorlagen\\Anschreiben_Initiativ</text:p>"


def zelle(wert):
    if wert == "":
        return "<table:table-cell/>"
    if isinstance(wert, int):
        return (f'<table:table-cell office:value-type="float" office:value="{wert}">'
                f"<text:p>{wert}</text:p></table:table-cell>")
    return f'<table:table-cell office:value-type="string"><text:p>{escape(wert)}</text:p></table:table-cell>'


def ergaenzt(quelle):
    """The source with NEUE_ZEILE appended to the last table, its cells in the
    order of that table's header row."""
    tabelle = quelle.rindex("<table:table ")
    kopf = quelle[tabelle:quelle.index("</table:table-row>", tabelle)]
    spalten = re.findall(r"<text:p>([^<]*)</text:p>", kopf)
    unbekannt = set(NEUE_ZEILE) - set(spalten)
    if unbekannt:
        raise SystemExit(f"keine Spalte für {sorted(unbekannt)} in {BEISPIEL}")
    zeile = ("<table:table-row>" + "".join(zelle(NEUE_ZEILE.get(s, "")) for s in spalten)
             + "</table:table-row>\n   ")
    ende = quelle.rindex("</table:table>")
    return quelle[:ende] + zeile + quelle[ende:]


def mit_vorlagenordner(quelle):
    if quelle.count(INITIATIV) != 1:
        raise SystemExit(f"{INITIATIV} steht nicht genau einmal in {BEISPIEL}")
    return quelle.replace(INITIATIV, MIT_ORDNER)


def main():
    quelle = BEISPIEL.read_text(encoding="utf-8")
    listen = {
        "Bewerbungsliste_ergaenzt": ergaenzt(quelle),
        "Bewerbungsliste_vorlagenordner": mit_vorlagenordner(quelle),
    }
    with tempfile.TemporaryDirectory() as tmp:
        for name, text in listen.items():
            fods = pathlib.Path(tmp) / f"{name}.fods"
            fods.write_text(text, encoding="utf-8")
            # A profile of our own, so that a LibreOffice open elsewhere on
            # the machine neither blocks nor changes the conversion.
            subprocess.run(["soffice", f"-env:UserInstallation=file://{tmp}/profil", "--headless",
                            "--norestore", "--convert-to", "xlsx:Calc MS Excel 2007 XML",
                            "--outdir", str(HIER), str(fods)], check=True)


if __name__ == "__main__":
    main()
