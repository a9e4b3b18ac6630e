#!/usr/bin/env python3
"""Checks that the guide names everything the program can show its user.

    python3 anleitung_pruefen.py ANLEITUNG.txt QUELLBAUM

ANLEITUNG.txt is the guide's text as pdftotext gives it, QUELLBAUM the source
tree. What the guide must name is read from the program's sources, so that a
new message or placeholder without an entry in the guide fails:

  - every message format of a fehler(...) call in src/ (string literals
    verbatim, everything computed in between as a wildcard; the first letter
    in either case, as the console upper-cases it);
  - the reasons the workbook reader gives for a workbook it cannot open: the
    literals of the fehler(...) calls in plattform/mappe.cpp that put nothing
    together, so that each literal is a whole text;
  - every placeholder key "[...]" of a letter (src/lauf.cpp, src/bewerbungsliste.cpp);
  - every label of "Meine Daten" and every column of "Bewerbungen".

Prints what is missing, one line each, and a summary; exit code 1 when
anything is missing.
"""
import pathlib
import re
import sys

# The reasons of the template message that users meet, each to be shown in
# the whole message: an empty file (what Explorer's "Neu → Microsoft
# Word-Dokument" leaves until Word first saves it; the text comes from the ZIP
# layer) and a package without a main document (an OpenDocument file renamed
# to .docx).
VORLAGEN_GRUENDE = ["zip: not a valid zip file", "das Hauptdokument word/document.xml fehlt"]

# Reader texts that never reach the user: the run reads the sheets before it
# closes the workbook.
NIE_GEZEIGT = {"die Mappe ist geschlossen"}

LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')


def entschluesselt(roh):
    """The text of a C++ string literal's contents (the escapes used here)."""
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), roh)


def aufrufe(quelltext, name):
    """The argument texts of every call name(...) in the source text."""
    for treffer in re.finditer(r"\b" + name + r"\(", quelltext):
        tiefe, i = 1, treffer.end()
        while tiefe:
            zeichen = quelltext[i]
            if zeichen == '"':
                i = LITERAL.match(quelltext, i).end()
                continue
            tiefe += {"(": 1, ")": -1}.get(zeichen, 0)
            i += 1
        yield quelltext[treffer.end():i - 1]


def teile(argument):
    """The argument as a list of literal texts and None for computed parts."""
    aus, pos = [], 0
    for m in LITERAL.finditer(argument):
        if argument[pos:m.start()].strip(" \n+"):
            aus.append(None)
        if aus and isinstance(aus[-1], str) and not argument[pos:m.start()].strip():
            aus[-1] += entschluesselt(m.group(1))  # "a" "b" is one literal
        else:
            aus.append(entschluesselt(m.group(1)))
        pos = m.end()
    if argument[pos:].strip(" \n+"):
        aus.append(None)
    return aus


def muster(teilliste):
    """A pattern for the message: blanks and line breaks as any white space,
    a computed part as up to 160 characters within the same entry (not across
    a "FEHLER:"), the first letter in both cases."""
    stuecke = []
    for t in teilliste:
        if t is None:
            stuecke.append(r"(?:(?!FEHLER:).){1,160}?")
        else:
            stuecke.append(r"\s+".join(re.escape(w) for w in re.split(r"\s+", t)))
    text = "".join(stuecke)
    erstes = teilliste[0]
    if erstes and erstes[0].isalpha():
        text = "[" + erstes[0].upper() + erstes[0].lower() + "]" + text[1:]
    return re.compile(text)


def anzeige(teilliste):
    return "".join("…" if t is None else t for t in teilliste).replace("\n", " ")


def main():
    anleitung, baum = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    text = anleitung.read_text(encoding="utf-8")
    # One line of text: words broken after a hyphen joined, white space as one blank.
    text = re.sub(r"(?<=\w-)\n(?=\w)", "", text)
    text = re.sub(r"\s+", " ", text)

    noetig = []  # (what, pattern)
    vorlage = None  # the template message, its reason computed
    for datei in sorted((baum / "src").glob("*.cpp")):
        for argument in aufrufe(datei.read_text(encoding="utf-8"), "fehler"):
            t = teile(argument)
            noetig.append((f"Meldung ({datei.name}): {anzeige(t)}", muster(t)))
            if t[0] and t[0].startswith("die Vorlage") and t[-1] is None:
                vorlage = t
    if vorlage is None:
        sys.exit("die Meldung zur Vorlage ist nicht mehr in src/ zu finden")

    mappe = (baum / "plattform/mappe.cpp").read_text(encoding="utf-8")
    gruende = set()
    for argument in aufrufe(mappe, "fehler"):
        if "+" not in LITERAL.sub('""', argument):
            gruende.update(entschluesselt(roh) for roh in LITERAL.findall(argument))
    for grund in sorted(gruende - NIE_GEZEIGT):
        noetig.append((f"Grund der Mappe: {grund}", muster([grund])))
    for grund in VORLAGEN_GRUENDE:
        t = vorlage[:-1] + [grund]
        noetig.append((f"Meldung mit Grund: {anzeige(t)}", muster(t)))

    lauf = (baum / "src/lauf.cpp").read_text(encoding="utf-8")
    liste = (baum / "src/bewerbungsliste.cpp").read_text(encoding="utf-8")
    angaben = re.findall(r'\{"([^"]+)", "([^"]+)"\}', liste)  # {"label", "key"}
    schluessel = re.findall(r'insert_or_assign\("([^"]+)"', lauf) + [k for _, k in angaben]
    spalten = re.findall(r'zelle\(reihe, s, "([^"]+)"\)', liste)
    if len(schluessel) < 14 or len(angaben) < 5 or len(spalten) < 9:
        sys.exit(f"Platzhalter, Angaben oder Spalten nicht mehr in den Quellen gefunden: "
                 f"{len(schluessel)}, {len(angaben)}, {len(spalten)}")
    for k in schluessel:
        noetig.append((f"Platzhalter: [{k}]", re.compile(re.escape(f"[{k}]"))))
    for beschriftung, _ in angaben:
        noetig.append((f"Angabe in „Meine Daten“: {beschriftung}", re.compile(re.escape(beschriftung))))
    for spalte in spalten:
        noetig.append((f"Spalte in „Bewerbungen“: {spalte}", re.compile(r"\b" + re.escape(spalte) + r"\b")))

    fehlend = [was for was, m in noetig if not m.search(text)]
    for was in fehlend:
        print(f"  fehlt in der Anleitung: {was}")
    meldungen = sum(1 for was, _ in noetig if was.startswith("Meldung"))
    print(f"  {len(noetig) - len(fehlend)} von {len(noetig)} genannt "
          f"({meldungen} Meldungen, {len(schluessel)} Platzhalter)")
    sys.exit(1 if fehlend else 0)


if __name__ == "__main__":
    main()
