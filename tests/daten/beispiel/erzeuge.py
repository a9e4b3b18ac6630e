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
  - Bewerbungsliste_probleme.xlsx: the sample with a column "Datum" of the
    user's own (a key the program fills itself) and rows as people add them
    in a hurry: a second branch of a company with the same position, a
    contact looked up by a formula that failed, a row without its company,
    and an unsolicited application without its field ("Bereich"). The guide's third
    console example is a run on it, in a folder of its own.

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

# The rows of Bewerbungsliste_probleme.xlsx below the sample's, by column; a
# formula is written as ("formel", its OpenFormula text). The sample's own
# rows get no date.
DATUM = "Datum"
PROBLEME = [
    {"Firma": "Müller & Söhne GmbH", "Anrede": "Herr", "Vorname": "Tom", "Nachname": "Müller",
     "Strasse": "Hafenstraße 3", "PLZ": 20457, "Ort": "Hamburg", "Stelle": "Buchhalterin",
     DATUM: "05.01.2027"},
    {"Firma": "Autohaus Lange GmbH", "Anrede": "Herr", "Titel": "Dr.",
     "Nachname": ("formel", 'VLOOKUP("Autohaus Lange GmbH";[.$A$2:.$E$7];5;0)'),
     "Strasse": "Torgauer Straße 80", "PLZ": 4347, "Ort": "Leipzig", "Stelle": "Buchhalterin",
     DATUM: "06.01.2027"},
    {"Strasse": "Torgauer Straße 82", "PLZ": 4347, "Ort": "Leipzig", DATUM: "06.01.2027"},
    {"Firma": "Stadtbibliothek Plauen", "Strasse": "Neundorfer Straße 8", "PLZ": 8523,
     "Ort": "Plauen", "Vorlage": "Anschreiben_Initiativ", DATUM: "07.01.2027"},
]

# The template of the sample's unsolicited application, and what the user
# writes instead.
INITIATIV = "<text:p>Anschreiben_Initiativ</text:p>"
MIT_ORDNER = "<text:p>Vorlagen\\Anschreiben_Initiativ</text:p>"


def zelle(wert):
    if wert == "":
        return "<table:table-cell/>"
    if isinstance(wert, tuple):  # ("formel", its text)
        formel = escape(wert[1], {'"': "&quot;"})
        return f'<table:table-cell table:formula="of:={formel}"/>'
    if isinstance(wert, int):
        return (f'<table:table-cell office:value-type="float" office:value="{wert}">'
                f"<text:p>{wert}</text:p></table:table-cell>")
    return f'<table:table-cell office:value-type="string"><text:p>{escape(wert)}</text:p></table:table-cell>'


def mit_zeilen(quelle, zeilen, neue_spalte=None):
    """The source with zeilen appended to the last table, each row's cells in
    the order of that table's header row; with neue_spalte, that header is
    added at the end of row 1 first."""
    tabelle = quelle.rindex("<table:table ")
    kopf_ende = quelle.index("</table:table-row>", tabelle)
    if neue_spalte:
        quelle = (quelle[:kopf_ende] + '<table:table-cell table:style-name="kopf" '
                  f'office:value-type="string"><text:p>{neue_spalte}</text:p></table:table-cell>'
                  + quelle[kopf_ende:])
        kopf_ende = quelle.index("</table:table-row>", tabelle)
    spalten = re.findall(r"<text:p>([^<]*)</text:p>", quelle[tabelle:kopf_ende])
    unbekannt = {n for z in zeilen for n in z} - set(spalten)
    if unbekannt:
        raise SystemExit(f"keine Spalte für {sorted(unbekannt)} in {BEISPIEL}")
    neu = "".join("<table:table-row>" + "".join(zelle(z.get(s, "")) for s in spalten)
                  + "</table:table-row>\n   " for z in zeilen)
    ende = quelle.rindex("</table:table>")
    return quelle[:ende] + neu + quelle[ende:]


def mit_vorlagenordner(quelle):
    if quelle.count(INITIATIV) != 1:
        raise SystemExit(f"{INITIATIV} steht nicht genau einmal in {BEISPIEL}")
    return quelle.replace(INITIATIV, MIT_ORDNER)


def main():
    quelle = BEISPIEL.read_text(encoding="utf-8")
    listen = {
        "Bewerbungsliste_ergaenzt": mit_zeilen(quelle, [NEUE_ZEILE]),
        "Bewerbungsliste_vorlagenordner": mit_vorlagenordner(quelle),
        "Bewerbungsliste_probleme": mit_zeilen(quelle, PROBLEME, DATUM),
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
