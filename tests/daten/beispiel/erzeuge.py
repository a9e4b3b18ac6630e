#!/usr/bin/env python3
"""Makes Bewerbungsliste_ergaenzt.xlsx with LibreOffice Calc: the sample list
of beispiel/ with one more open application below its rows, as a user adds
one before the second run. The guide's second-run example is that run.

The flat ODF source is the sample's own, beispiel/quellen/Bewerbungsliste.fods,
with the row below appended to the sheet "Bewerbungen" (its last table), so
that the two lists never differ in anything else. beispiel/machen.sh runs this
after it has made the sample. Needs soffice on PATH.

    python3 tests/daten/beispiel/erzeuge.py
"""
import pathlib
import subprocess
import tempfile
from xml.sax.saxutils import escape

HIER = pathlib.Path(__file__).resolve().parent
BEISPIEL = HIER.parents[2] / "beispiel" / "quellen" / "Bewerbungsliste.fods"
NAME = "Bewerbungsliste_ergaenzt"

# Firma, Anrede, Vorname, Nachname, Strasse, PLZ, Ort, Stelle, Status, Notiz:
# a contact person with a title and no first name, and an application
# without an advertisement, as the guide advises to enter them; the postal
# code as a number that has lost its leading zero, as Excel keeps it.
NEUE_ZEILE = ["Autohaus Lange GmbH", "Herr", "", "Dr. Lange", "Torgauer Straße 80", 4347,
              "Leipzig", "Buchhalterin", "", "Initiativbewerbung"]


def zelle(wert):
    if wert == "":
        return "<table:table-cell/>"
    if isinstance(wert, int):
        return (f'<table:table-cell office:value-type="float" office:value="{wert}">'
                f"<text:p>{wert}</text:p></table:table-cell>")
    return f'<table:table-cell office:value-type="string"><text:p>{escape(wert)}</text:p></table:table-cell>'


def main():
    quelle = BEISPIEL.read_text(encoding="utf-8")
    ende = quelle.rindex("</table:table>")
    zeile = "<table:table-row>" + "".join(zelle(w) for w in NEUE_ZEILE) + "</table:table-row>\n   "
    with tempfile.TemporaryDirectory() as tmp:
        fods = pathlib.Path(tmp) / f"{NAME}.fods"
        fods.write_text(quelle[:ende] + zeile + quelle[ende:], encoding="utf-8")
        # A profile of our own, so that a LibreOffice open elsewhere on the
        # machine neither blocks nor changes the conversion.
        subprocess.run(["soffice", f"-env:UserInstallation=file://{tmp}/profil", "--headless",
                        "--norestore", "--convert-to", "xlsx:Calc MS Excel 2007 XML",
                        "--outdir", str(HIER), str(fods)], check=True)


if __name__ == "__main__":
    main()
