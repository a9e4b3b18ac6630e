#!/usr/bin/env python3
"""Checks that the guide names everything the program can show its user, and
that what it shows of the program is what the program prints.

    python3 anleitung/pruefen.py ANLEITUNG.pdf QUELLBAUM [--lauf AUSGABE...] [--meldung AUSGABE...]

ANLEITUNG.pdf is the guide as users get it (read with pdftotext), QUELLBAUM
the source tree with the guide's source anleitung/Anleitung.fodt. What the
guide must name is read from the program's sources, so that a new message or
placeholder without an entry in the guide fails:

  - every message format of a fehler(...) call in src/ (string literals
    verbatim, everything computed in between as a wildcard; the first letter
    in either case, as the console upper-cases it), and every line of a
    hinweis(...) call the same way (why a row gets no letter, what a letter
    left empty, ...);
  - the reasons the workbook reader gives for a workbook it cannot open: the
    literals of the fehler(...) calls in plattform/mappe/mappe.cpp (where it
    opens the package) that put nothing together, so that each literal is a
    whole text;
  - the reasons of the template message (VORLAGEN_GRUENDE below), each in
    the whole message "Die Vorlage … lässt sich nicht öffnen: <grund>";
  - every placeholder key "[...]" of a letter, every label of "Meine Daten"
    and every column of "Bewerbungen": the tables platzhalter::vomLauf,
    pflichtangaben and bewerbungsspalten of the names header src/namen.h
    (read as its own comment describes: named texts, tables of rows).

Where a message puts a name of src/namen.h into its text, as
std::string(NAME) or text::zitiert(NAME), the name's text stands in the
pattern (in double quotes for zitiert) instead of a wildcard.

What the guide shows of the program is compared with what the program
printed on the same inputs (standard output, line ends as \n):

  - --lauf: the outputs of successful runs, one for each console example of
    the guide (from the banner to the closing prompt), in the guide's order;
    each example must be the whole output, line for line (without --lauf the
    examples are not looked at). The source must
    hold it exactly, blanks included; the PDF as its text shows it, which
    keeps the lines but not the width of blank runs, and a line too long
    for the box wrapped over lines that together make it;
  - --meldung: the outputs of failed runs; the "FEHLER: " text of each must
    stand in the guide as it is.

Prints what is missing or different, one line each, and a summary; exit code
1 when anything is, 77 when pdftotext is missing (CTest counts the guide
check as skipped then).
"""
import argparse
import difflib
import pathlib
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

# The reasons of the template message, each to be shown in the whole message
# as src/vorlage.h lists them; "…" stands for what the program puts in (the
# name of an entry or a folder, the kind of document).
REPARIEREN = ("Öffnen Sie die Vorlage in Word, lassen Sie Word sie wiederherstellen und "
              "speichern Sie sie noch einmal als .docx, oder nehmen Sie eine heile Kopie, etwa "
              "aus einer Sicherung.")
VORLAGEN_GRUENDE = [
    "die Datei ist leer. Öffnen Sie sie in Word, schreiben Sie Ihren Brief hinein und speichern "
    "Sie sie, oder nehmen Sie wieder die Beispielvorlage.",
    "die Datei ist mit einem Kennwort zum Öffnen verschlüsselt. Öffnen Sie sie in Word mit dem "
    "Kennwort, löschen Sie es unter Datei → Informationen → Dokument schützen → Mit Kennwort "
    "verschlüsseln und speichern Sie die Vorlage.",
    "die Datei ist ein Word-Dokument im alten Format .doc, sie trägt nur die Endung .docx. Öffnen "
    "Sie sie in Word und speichern Sie sie mit Datei → Speichern unter als „Word-Dokument "
    "(*.docx)“.",
    "die Datei ist unvollständig: ihr Ende fehlt, wohl weil sie nicht ganz kopiert oder "
    "heruntergeladen wurde. Kopieren Sie die Vorlage noch einmal von dort, wo sie herkommt, oder "
    "nehmen Sie eine heile Kopie, etwa aus einer Sicherung.",
    "die Datei ist beschädigt: ihr Inhaltsverzeichnis lässt sich nicht lesen. " + REPARIEREN,
    "die Datei ist kein Word-Dokument im Format .docx, sie trägt nur diese Endung. Öffnen Sie sie "
    "in dem Programm, mit dem sie geschrieben wurde, und speichern Sie sie dort als Word-Dokument "
    "(.docx).",
    "die Datei ist ein OpenDocument-Text (.odt), etwa aus LibreOffice, sie trägt nur die Endung "
    ".docx. Öffnen Sie sie in LibreOffice Writer und speichern Sie sie mit Datei → Speichern "
    "unter als „Word 2007–365 (.docx)“.",
    "die Datei ist …, kein Word-Dokument. Nehmen Sie als Vorlage ein Word-Dokument (.docx), etwa "
    "wieder die Beispielvorlage.",
    'die Datei ist ein ZIP-Archiv mit dem ganzen Ordner "…" darin, kein Word-Dokument. Nehmen Sie '
    "die ursprüngliche .docx-Datei, oder packen Sie nur den Inhalt dieses Ordners (alles darin "
    "markieren, dann „Senden an → ZIP-komprimierter Ordner“) und benennen Sie die neue ZIP-Datei "
    "in .docx um.",
    "die Datei ist ein ZIP-Archiv, aber kein Word-Dokument: das Hauptdokument word/document.xml "
    "fehlt. Nehmen Sie als Vorlage ein Word-Dokument (.docx), etwa wieder die Beispielvorlage.",
    'der Eintrag "…" ist mit einem Kennwort geschützt, das ein Packprogramm wie 7-Zip gesetzt '
    "hat. Nehmen Sie die Vorlage ohne Kennwort, wie Word sie gespeichert hat.",
    'der Eintrag "…" ist mit einem unbekannten Verfahren gepackt. Nehmen Sie die Vorlage, wie '
    "Word sie gespeichert hat, oder packen Sie sie mit dem Verfahren „Deflate“ neu.",
    'der Eintrag "…" steht zweimal darin. ' + REPARIEREN,
    'der Eintrag "…" ist beschädigt: seine gepackten Daten sind ungültig. ' + REPARIEREN,
    'der Eintrag "…" ist beschädigt: seine Prüfsumme stimmt nicht. ' + REPARIEREN,
    'der Eintrag "…" ist beschädigt: er ist entpackt größer, als die Datei angibt. ' + REPARIEREN,
    'der Eintrag "…" ist beschädigt: er ist entpackt kleiner, als die Datei angibt. ' + REPARIEREN,
    'der Eintrag "…" ist beschädigt: er lässt sich nicht lesen. ' + REPARIEREN,
    'der Eintrag "…" ist entpackt größer als 1 GB, mehr, als das Programm liest. Nehmen Sie große '
    "Bilder oder Videos aus der Vorlage heraus und speichern Sie sie noch einmal.",
]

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


NAME_IM_TEXT = re.compile(r"(std::string|text::zitiert)\(([\w:]+)\)")


def berechnet(stueck, namen):
    """A computed part of a message: the text of a name of the names header
    that it puts in, or None for anything else."""
    treffer = NAME_IM_TEXT.fullmatch(stueck.strip(" \n+"))
    if not treffer or treffer.group(2) not in namen:
        return None
    text = namen[treffer.group(2)]
    return '"' + text + '"' if treffer.group(1) == "text::zitiert" else text


def teile(argument, namen=None):
    """The argument as a list of literal texts and None for computed parts;
    names of the names header (a dict name → text) count as their text."""
    aus, pos = [], 0

    def dazu(text):
        if aus and isinstance(aus[-1], str) and isinstance(text, str):
            aus[-1] += text  # "a" "b" is one literal, and so is "a" + NAME
        else:
            aus.append(text)

    for m in LITERAL.finditer(argument):
        zwischen = argument[pos:m.start()]
        if zwischen.strip(" \n+"):
            dazu(berechnet(zwischen, namen or {}))
        dazu(entschluesselt(m.group(1)))
        pos = m.end()
    if argument[pos:].strip(" \n+"):
        dazu(berechnet(argument[pos:], namen or {}))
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
            # pdftotext may drop a hyphen where a line breaks after it
            # ("ZIP-" at a line's end and "komprimierter" on the next).
            stuecke.append(r"\s+".join(re.sub(r"(?<=\w)\\-(?=\w)", r"\\-?", re.escape(w))
                                       for w in re.split(r"\s+", t)))
    text = "".join(stuecke)
    erstes = teilliste[0]
    if erstes and erstes[0].isalpha():
        text = "[" + erstes[0].upper() + erstes[0].lower() + "]" + text[1:]
    return re.compile(text)


def anzeige(teilliste):
    return "".join("…" if t is None else t for t in teilliste).replace("\n", " ")


# The console as the program leaves it: the banner's two lines first, the
# closing prompt last.
BANNER = ["Anschreibmeister", "================"]
AUFFORDERUNG = "Drücken Sie die Eingabetaste (Enter), um das Fenster zu schließen."

ODF_TEXT = "urn:oasis:names:tc:opendocument:xmlns:text:1.0"


def pdf_text(pdf, *optionen):
    return subprocess.run(["pdftotext", *optionen, "-enc", "UTF-8", str(pdf), "-"],
                          check=True, capture_output=True, encoding="utf-8").stdout


NAMENSTEXT = re.compile(r'inline constexpr std::string_view (\w+) = "((?:[^"\\]|\\.)*)";$')
TABELLE = re.compile(r"inline constexpr std::array<.*> (\w+) = \{\{$")
NAMENSRAUM = re.compile(r"namespace (\w+) \{$")


def namenskopf(quelltext):
    """The names header as its comment describes it: the named texts (a dict
    of each name, with its namespace in front where it has one, to its text)
    and the tables (a dict of each name to its rows, a row a list of fields).
    A name in a table is looked up in the table's namespace first."""
    namen, tabellen, raum, tabelle = {}, {}, "", None
    for zeile in quelltext.splitlines():
        if tabelle is not None:
            if zeile == "}};":
                tabelle = None
            else:
                tabelle.append([feld(f.strip(), namen, raum)
                                for f in zeile.strip().strip("{},").split(",")])
        elif m := NAMENSRAUM.match(zeile):
            raum = m.group(1) + "::"
        elif zeile.startswith("}  // namespace"):
            raum = ""
        elif m := NAMENSTEXT.match(zeile):
            namen[raum + m.group(1)] = entschluesselt(m.group(2))
        elif m := TABELLE.match(zeile):
            tabelle = tabellen.setdefault(m.group(1), [])
    return namen, tabellen


def feld(roh, namen, raum):
    """One field of a table row: a literal, true or false, or a named text."""
    if roh.startswith('"'):
        return entschluesselt(roh[1:-1])
    if roh in ("true", "false"):
        return roh == "true"
    for name in (raum + roh, roh):
        if name in namen:
            return namen[name]
    sys.exit(f"src/namen.h: {roh} ist kein benannter Text")


def benannt(text, baum):
    """What the guide's text (one line, white space as one blank) fails to
    name: messages, reasons, placeholders, labels and columns. Returns the
    missing ones and a summary of what was looked for."""
    namen, tabellen = namenskopf((baum / "src/namen.h").read_text(encoding="utf-8"))
    noetig = []  # (what, pattern)
    vorlage = None  # the template message, its reason computed
    for datei in sorted((baum / "src").glob("*.cpp")):
        quelltext = datei.read_text(encoding="utf-8")
        for argument in aufrufe(quelltext, "fehler"):
            t = teile(argument, namen)
            noetig.append((f"Meldung ({datei.name}): {anzeige(t)}", muster(t)))
            if t[0] and t[0].startswith("die Vorlage") and t[-1] is None:
                vorlage = t
        for argument in aufrufe(quelltext, "hinweis"):
            t = teile(argument, namen)
            noetig.append((f"Hinweis ({datei.name}): {anzeige(t)}", muster(t)))
    if vorlage is None:
        sys.exit("die Meldung zur Vorlage ist nicht mehr in src/ zu finden")

    mappe = (baum / "plattform/mappe/mappe.cpp").read_text(encoding="utf-8")
    gruende = set()
    for argument in aufrufe(mappe, "fehler"):
        if "+" not in LITERAL.sub('""', argument):
            gruende.update(entschluesselt(roh) for roh in LITERAL.findall(argument))
    for grund in sorted(gruende - NIE_GEZEIGT):
        noetig.append((f"Grund der Mappe: {grund}", muster([grund])))
    for grund in VORLAGEN_GRUENDE:
        t = vorlage[:-1]
        for i, stueck in enumerate(grund.split("…")):
            t = t + ([None] if i else []) + ([stueck] if stueck else [])
        noetig.append((f"Meldung mit Grund: {anzeige(t)}", muster(t)))

    angaben = tabellen.get("pflichtangaben", [])  # [label, key]
    schluessel = [k for k, in tabellen.get("vomLauf", [])] + [k for _, k in angaben]
    spalten = [name for name, _ in tabellen.get("bewerbungsspalten", [])]
    if len(schluessel) < 14 or len(angaben) < 5 or len(spalten) < 9:
        sys.exit(f"Platzhalter, Angaben oder Spalten nicht mehr in src/namen.h gefunden: "
                 f"{len(schluessel)}, {len(angaben)}, {len(spalten)}")
    for k in schluessel:
        noetig.append((f"Platzhalter: [{k}]", re.compile(re.escape(f"[{k}]"))))
    for beschriftung, _ in angaben:
        noetig.append((f"Angabe in „Meine Daten“: {beschriftung}", re.compile(re.escape(beschriftung))))
    for spalte in spalten:
        noetig.append((f"Spalte in „Bewerbungen“: {spalte}", re.compile(r"\b" + re.escape(spalte) + r"\b")))

    fehlend = [f"fehlt in der Anleitung: {was}" for was, m in noetig if not m.search(text)]
    meldungen = sum(1 for was, _ in noetig if was.startswith("Meldung"))
    hinweise = sum(1 for was, _ in noetig if was.startswith("Hinweis"))
    return fehlend, (f"{len(noetig) - len(fehlend)} von {len(noetig)} genannt "
                     f"({meldungen} Meldungen, {hinweise} Hinweise, {len(schluessel)} Platzhalter)")


def absatztext(element):
    """The text of an ODF paragraph: runs of blanks, tabs and line breaks as
    their characters."""
    aus = element.text or ""
    for kind in element:
        name = kind.tag.rsplit("}", 1)[-1]
        if name == "s":
            aus += " " * int(kind.get(f"{{{ODF_TEXT}}}c", "1"))
        elif name == "tab":
            aus += "\t"
        elif name == "line-break":
            aus += "\n"
        else:
            aus += absatztext(kind)
        aus += kind.tail or ""
    return aus


def quellbeispiele(fodt):
    """The console examples of the guide's source: each run of paragraphs in
    the console style, up to the one that closes it, as a list of lines."""
    beispiele, offen = [], None
    for absatz in ET.parse(fodt).getroot().iter(f"{{{ODF_TEXT}}}p"):
        stil = absatz.get(f"{{{ODF_TEXT}}}style-name")
        if stil not in ("Konsole", "Konsole_Ende"):
            continue
        offen = (offen or []) + absatztext(absatz).split("\n")
        if stil == "Konsole_Ende":
            beispiele.append(offen)
            offen = None
    return beispiele


def umbrochen(zeilen, i, zeile):
    """How many of the PDF's lines from zeilen[i] on make up the console line
    zeile (white space as one blank), which the box may have wrapped: 1 for a
    line shown whole, more for a wrapped one, 0 where they don't. Each line
    must continue zeile where the one before ended: after the blank the break
    took, or directly after a hyphen, slash or backslash, where lines break
    within a word; a line that runs past the end of zeile does not make it."""
    if not zeile:
        return 1 if zeilen[i:i + 1] == [""] else 0
    stelle, j = 0, i
    while j < len(zeilen) and zeilen[j]:
        if stelle:  # a break
            if zeile.startswith(" ", stelle):
                stelle += 1
            elif not zeile.endswith(("-", "/", "\\"), 0, stelle):
                return 0
        if not zeile.startswith(zeilen[j], stelle):
            return 0
        stelle, j = stelle + len(zeilen[j]), j + 1
        if stelle == len(zeile):
            return j - i
    return 0


def pdfbeispiele(layout):
    """The console examples in the PDF's text as pdftotext -layout gives it:
    from the banner to the closing prompt (wrapped or not), each line with its
    white space as one blank and without it at either end."""
    zeilen = [" ".join(z.replace("\f", "").split()) for z in layout.splitlines()]
    beispiele, i = [], 0
    while i + 1 < len(zeilen):
        ende = None
        if zeilen[i:i + 2] == BANNER:
            ende = next((k + n for k in range(i + 2, len(zeilen))
                         if (n := umbrochen(zeilen, k, AUFFORDERUNG))), None)
        if ende:
            beispiele.append(zeilen[i:ende])
            i = ende
        else:
            i += 1
    return beispiele


def zusammengefuegt(gezeigt, erwartet):
    """The PDF's lines of an example with each console line that the box
    wrapped joined again, as far as they make up the expected lines in turn;
    from the first line that doesn't on, the lines as the PDF shows them."""
    aus, i = [], 0
    for zeile in erwartet:
        n = umbrochen(gezeigt, i, zeile)
        if not n:
            break
        aus.append(zeile)
        i += n
    return aus + gezeigt[i:]


def unterschied(erwartet, gezeigt):
    return ["  " + z for z in difflib.unified_diff(erwartet, gezeigt, "Programm", "Anleitung",
                                                     lineterm="", n=1)]


def gezeigt(pdf, fodt, text, laeufe, meldungen):
    """How the guide's examples differ from what the program printed."""
    abweichend = []
    ausgaben = [pathlib.Path(d).read_text(encoding="utf-8").split("\n") for d in laeufe]
    vergleiche = (
        ("Quelle", quellbeispiele(fodt), lambda z: z, lambda b, e: b),
        ("PDF", pdfbeispiele(pdf_text(pdf, "-layout")), lambda z: " ".join(z.split()),
         zusammengefuegt),
    ) if laeufe else ()
    for wo, beispiele, gleich, gelesen in vergleiche:
        if len(beispiele) != len(ausgaben):
            abweichend.append(f"{wo}: {len(beispiele)} Konsolenbeispiele in der Anleitung, "
                              f"{len(ausgaben)} Programmläufe zum Vergleich")
        for nummer, (beispiel, ausgabe) in enumerate(zip(beispiele, ausgaben), 1):
            erwartet = [gleich(z) for z in ausgabe]
            beispiel = gelesen(beispiel, erwartet)
            if beispiel != erwartet:
                abweichend.append(f"{wo}: Konsolenbeispiel {nummer} ist nicht, was das Programm "
                                  f"ausgibt ({laeufe[nummer - 1]}):")
                abweichend += unterschied(erwartet, beispiel)
    for datei in meldungen:
        ausgabe = pathlib.Path(datei).read_text(encoding="utf-8")
        treffer = re.search(r"\nFEHLER: (.*)\n\n" + re.escape(AUFFORDERUNG) + r"$", ausgabe, re.S)
        if not treffer:
            abweichend.append(f"keine Fehlermeldung in {datei}")
            continue
        meldung = " ".join(("FEHLER: " + treffer.group(1)).split())
        if meldung not in text:
            abweichend.append(f"Meldung steht nicht so in der Anleitung: {meldung}")
    return abweichend, (f"{len(ausgaben)} Konsolenbeispiele und {len(meldungen)} Meldungen "
                        f"mit dem Programm verglichen")


def main():
    argumente = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    argumente.add_argument("anleitung", type=pathlib.Path)
    argumente.add_argument("baum", type=pathlib.Path)
    argumente.add_argument("--lauf", nargs="*", default=[])
    argumente.add_argument("--meldung", nargs="*", default=[])
    a = argumente.parse_args()
    if shutil.which("pdftotext") is None:
        print("  pdftotext fehlt (Debian: poppler-utils)")
        sys.exit(77)

    # One line of text: words broken after a hyphen, and paths and quoted
    # names broken after a backslash, joined; white space as one blank.
    text = re.sub(r"(?<=\w-)\n(?=\w)|(?<=\\)\n(?=\S)", "", pdf_text(a.anleitung))
    text = re.sub(r"\s+", " ", text)

    fehlend, genannt = benannt(text, a.baum)
    abweichend, verglichen = gezeigt(a.anleitung, a.baum / "anleitung/Anleitung.fodt", text,
                                     a.lauf, a.meldung)
    for zeile in fehlend + abweichend:
        print(f"  {zeile}")
    print(f"  {genannt}; {verglichen}")
    sys.exit(1 if fehlend or abweichend else 0)


if __name__ == "__main__":
    main()
