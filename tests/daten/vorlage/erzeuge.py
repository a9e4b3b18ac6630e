#!/usr/bin/env python3
"""Makes the DOCX templates in this folder with LibreOffice Writer.

Each template is written as a flat ODF text document (.fodt) and converted
headless to DOCX, so the DOCX files are what a real word processor writes;
the flat ODF sources in quellen/ (such as anschrift.fodt) are converted as
they are.
realistisch.docx, the benchmark's template, is then repacked with its
picture stored uncompressed, as many templates hold their pictures.

Files that are no .docx under a .docx name, as users rename them, each
written by LibreOffice in its own format: the letter template as a Word
97-2003 document (alt.docx), an OpenDocument text (opendocument.docx) and
RTF (rtf.docx); a spreadsheet as .ods (calc.docx), from a flat source of
its own.

Needs soffice on PATH. Run: python3 tests/daten/vorlage/erzeuge.py [name ...]
(all files, or only those named, such as "tabelle" or "alt").
"""
import base64
import pathlib
import random
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

HIER = pathlib.Path(__file__).resolve().parent

KOPF = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:dc="http://purl.org/dc/elements/1.1/"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
%(meta)s
 <office:styles>
  <style:style style:name="Standard" style:family="paragraph" style:class="text"/>
%(stile)s
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="fett" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
  <style:style style:name="kursiv" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
  <style:style style:name="gelb" style:family="text"><style:text-properties fo:background-color="#ffff00"/></style:style>
  <style:style style:name="Rahmen" style:family="graphic">
   <style:graphic-properties fo:border="0.5pt solid #000000" style:wrap="none"
    style:vertical-pos="from-top" style:horizontal-pos="from-left"
    style:vertical-rel="paragraph" style:horizontal-rel="paragraph"/>
  </style:style>
  <style:page-layout style:name="seite">
   <style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm"
    fo:margin-top="1cm" fo:margin-bottom="1cm" fo:margin-left="2.5cm" fo:margin-right="2cm"/>
   <style:header-style><style:header-footer-properties fo:min-height="0.5cm"/></style:header-style>
   <style:footer-style><style:header-footer-properties fo:min-height="0.5cm"/></style:footer-style>
  </style:page-layout>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="seite">
%(kopfzeile)s
  </style:master-page>
 </office:master-styles>
 <office:body>
  <office:text>
%(text)s
  </office:text>
 </office:body>
</office:document>
"""

# A full letter: header, footer, a window-envelope address in a text box,
# an address block, a placeholder split by bold and italic runs, a table
# whose one cell holds nothing but [Ansprechpartner], a yellow paragraph,
# an unknown key and text with characters XML must escape.
BRIEF = {
    "stile": "",
    "kopfzeile": """
   <style:header><text:p>[Mein Name] · [Meine Straße] · [Meine PLZ und Ort]</text:p></style:header>
   <style:footer><text:p>Telefon [Mein Telefon] – E-Mail [Meine E-Mail]</text:p></style:footer>""",
    "text": """
   <text:p>Absender: <text:span text:style-name="fett">[Mein Name]</text:span><draw:frame draw:style-name="Rahmen" draw:name="Anschrift" text:anchor-type="paragraph" svg:x="0cm" svg:y="1cm" svg:width="8cm" draw:z-index="0"><draw:text-box fo:min-height="3cm"><text:p>[Firma]</text:p><text:p>[Ansprechpartner]</text:p><text:p>[Strasse]</text:p><text:p>[PLZ] [Ort]</text:p></draw:text-box></draw:frame></text:p>
   <text:p/>
   <text:p>[Firma]</text:p>
   <text:p>[Ansprechpartner]</text:p>
   <text:p>[Strasse]</text:p>
   <text:p>[PLZ] [Ort]</text:p>
   <text:p>[Mein Wohnort], den [Datum]</text:p>
   <text:p>Bewerbung bei [Fir<text:span text:style-name="fett">m</text:span>a] als <text:span text:style-name="kursiv">[Stel</text:span>le]</text:p>
   <text:p>[Briefanrede]</text:p>
   <text:p><text:span text:style-name="gelb">Hier steht, warum ich zu [Firma] passe.</text:span></text:p>
   <table:table table:name="Kontakt">
    <table:table-column table:number-columns-repeated="2"/>
    <table:table-row>
     <table:table-cell office:value-type="string"><text:p>[Ansprechpartner]</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p>[Firma]</text:p><text:p>[Ansprechpartner]</text:p></table:table-cell>
    </table:table-row>
   </table:table>
   <text:p>Mit freundlichen Grüßen &amp; [Unbekannt] &lt;Ende&gt;</text:p>
   <text:p>[Mein Name]</text:p>""",
}

# A table whose cell ends with a nested table and then a paragraph that
# holds nothing but [Ansprechpartner]: the cell must still end with a
# paragraph when the contact is empty.
TABELLE = {
    "stile": "",
    "kopfzeile": "",
    "text": """
   <text:p>[Firma]</text:p>
   <table:table table:name="Aussen">
    <table:table-column table:number-columns-repeated="2"/>
    <table:table-row>
     <table:table-cell office:value-type="string"><text:p>[Firma]</text:p>
      <table:table table:name="Innen">
       <table:table-column/>
       <table:table-row><table:table-cell office:value-type="string"><text:p>[Stelle]</text:p></table:table-cell></table:table-row>
      </table:table>
      <text:p>[Ansprechpartner]</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p>[Ansprechpartner]</text:p><text:p>[Ort]</text:p></table:table-cell>
    </table:table-row>
   </table:table>
   <text:p>[Mein Name]</text:p>""",
}

# A template without placeholders: its letter holds the same contents.
OHNE = {
    "stile": "",
    "kopfzeile": """
   <style:header><text:p>Kopfzeile ohne Platzhalter</text:p></style:header>""",
    "text": """
   <text:p>Sehr geehrte Damen und Herren, hier steht [nichts Bekanntes].</text:p>
   <text:p><text:span text:style-name="fett">Fett</text:span> und normal.</text:p>""",
}


# Paragraphs that hold nothing but [Ansprechpartner] and something that
# reaches beyond the line: the start of a bookmark that ends in the next
# paragraph, the start of a comment's range, a picture anchored to the
# paragraph, the begin of a table of contents (a complex field whose end
# lies in its last entry); and one with a field wholly inside it, whose
# result is empty. (LibreOffice writes a bookmark that begins at the start
# of a paragraph and ends in another as two, so this one begins behind the
# placeholder.)
def marken():
    return {
        "stile": "",
        "kopfzeile": "",
        "text": """
   <text:p>[Firma]</text:p>
   <text:p>[Ansprechpartner]<text:bookmark-start text:name="Anschrift"/></text:p>
   <text:p>[Strasse]<text:bookmark-end text:name="Anschrift"/></text:p>
   <text:p><office:annotation office:name="Notiz"><dc:creator>Erika Mustermann</dc:creator><text:p>Ansprechpartner erfragen</text:p></office:annotation>[Ansprechpartner]</text:p>
   <text:p>[PLZ] [Ort]<office:annotation-end office:name="Notiz"/></text:p>
   <text:p>[Ansprechpartner]<text:user-field-get text:name="Leer"/></text:p>
   <text:p><draw:frame draw:name="Logo" text:anchor-type="paragraph" svg:x="12cm" svg:y="0cm" svg:width="3cm" svg:height="1.5cm" draw:z-index="1"><draw:image><office:binary-data>%s</office:binary-data></draw:image></draw:frame>[Ansprechpartner]</text:p>
   <text:table-of-content text:name="Inhalt">
    <text:table-of-content-source text:outline-level="1"><text:index-title-template/></text:table-of-content-source>
    <text:index-body>
     <text:p>[Ansprechpartner]</text:p>
     <text:p>Bewerbung bei [Firma]</text:p>
    </text:index-body>
   </text:table-of-content>
   <text:p>[Mein Name]</text:p>""" % base64.b64encode(png(30, 15)).decode(),
    }


# Placeholders as a template holds them: a misspelt one that Word split
# over runs in the header, the body and the footer; one typed with a
# no-break space; known ones twice; one in the title (docProps/core.xml);
# and one in a footnote, which is not filled.
SCHLUESSEL = {
    "meta": """ <office:meta><dc:title>Bewerbung als [Stelle]</dc:title></office:meta>""",
    "stile": "",
    "kopfzeile": """
   <style:header><text:p>[Mein Name] · [Fr<text:span text:style-name="fett">i</text:span>ma]</text:p></style:header>
   <style:footer><text:p>[Meine E-Mail] · [Fri<text:span text:style-name="kursiv">ma</text:span>] · [Datum]</text:p></style:footer>""",
    "text": """
   <text:p>[Firma]</text:p>
   <text:p>[Ansprechpartner]</text:p>
   <text:p>Bewerbung bei [<text:span text:style-name="fett">Fr</text:span>ima] als [Stelle]<text:note text:id="n1" text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>[Fußnote]</text:p></text:note-body></text:note></text:p>
   <text:p>[Firma], [Mein Name]</text:p>""",
}


# Links whose targets hold placeholders, typed as a template author types
# them: an e-mail address in the header, the body and the footer, a
# telephone number, an e-mail with a subject that holds two placeholders,
# and a web address with a place in it ("#"), which LibreOffice writes as a
# HYPERLINK field; and a link without placeholders.
def mailto(text):
    return '<text:a xlink:type="simple" xlink:href="mailto:[Meine E-Mail]">%s</text:a>' % text


LINKS = {
    "stile": "",
    "kopfzeile": """
   <style:header><text:p>[Mein Name] · %s</text:p></style:header>
   <style:footer><text:p>Telefon <text:a xlink:type="simple" xlink:href="tel:[Mein Telefon]">[Mein Telefon]</text:a> · %s</text:p></style:footer>""" % (mailto("[Meine E-Mail]"), mailto("E-Mail")),
    "text": """
   <text:p>[Firma]</text:p>
   <text:p>E-Mail: %s</text:p>
   <text:p><text:a xlink:type="simple" xlink:href="mailto:[Meine E-Mail]?subject=Bewerbung als [Stelle] bei [Firma]">Antwort an [Mein Name]</text:a></text:p>
   <text:p>Anzeige: <text:a xlink:type="simple" xlink:href="https://example.org/stellen/[Firma]#[Stelle]">[Stelle]</text:a></text:p>
   <text:p><text:a xlink:type="simple" xlink:href="https://example.org/impressum">Impressum</text:a></text:p>""" % mailto("[Meine E-Mail]"),
}


# Placeholders typed with what looks like a blank or a hyphen or is not
# seen at all: a no-break space, a non-breaking and an optional hyphen, a
# zero-width space, a narrow no-break space and a word joiner.
AEHNLICH = {
    "stile": "",
    "kopfzeile": "",
    "text": """
   <text:p>[Mein\u00a0Name]</text:p>
   <text:p>[Meine E\u2011Mail]</text:p>
   <text:p>[Stel\u00adle]</text:p>
   <text:p>[Fir\u200bma]</text:p>
   <text:p>[Meine\u202fPLZ und Ort]</text:p>
   <text:p>[Da\u2060tum]</text:p>""",
}


def png(breite, hoehe):
    # Noise compresses badly, like a photo.
    zufall = random.Random(5)
    zeilen = b"".join(b"\0" + bytes(zufall.randrange(256) for _ in range(breite * 3))
                      for _ in range(hoehe))
    def block(art, daten):
        return (struct.pack(">I", len(daten)) + art + daten +
                struct.pack(">I", zlib.crc32(art + daten) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" + block(b"IHDR", struct.pack(">IIBBBBB", breite, hoehe, 8, 2, 0, 0, 0)) +
            block(b"IDAT", zlib.compress(zeilen, 9)) + block(b"IEND", b""))


def stile():
    # A template's style sheet: headings, body, list and table styles and
    # character styles, each with its own font, spacing and colour.
    zeilen = []
    for i in range(40):
        zeilen.append(
            '  <style:style style:name="Absatz%d" style:display-name="Absatz %d" style:family="paragraph"'
            ' style:parent-style-name="Standard" style:next-style-name="Standard">'
            '<style:paragraph-properties fo:margin-top="%.2fcm" fo:margin-bottom="%.2fcm" fo:line-height="%d%%"'
            ' fo:text-align="%s" fo:keep-with-next="always"/>'
            '<style:text-properties style:font-name="Liberation Sans" fo:font-size="%dpt" fo:color="#%06x"'
            ' fo:font-weight="%s" fo:hyphenate="true"/></style:style>'
            % (i, i, 0.1 * (i % 5), 0.2 * (i % 3), 100 + 5 * (i % 4), ("start", "end", "center", "justify")[i % 4],
               9 + i % 8, (i * 0x3A5F1) % 0xFFFFFF, ("normal", "bold")[i % 2]))
    for i in range(20):
        zeilen.append(
            '  <style:style style:name="Zeichen%d" style:display-name="Zeichen %d" style:family="text">'
            '<style:text-properties fo:font-style="%s" style:text-underline-style="%s" fo:color="#%06x"/></style:style>'
            % (i, i, ("normal", "italic")[i % 2], ("none", "solid")[i % 2], (i * 0x1F2E3) % 0xFFFFFF))
    return "\n".join(zeilen)


# The benchmark's letter: the full letter with a template's style sheet, a
# picture and a page of body text without placeholders, as the applicant
# writes it.
REALISTISCH = {
    "stile": stile(),
    "kopfzeile": BRIEF["kopfzeile"],
    "text": BRIEF["text"] + """
   <text:p><draw:frame draw:name="Unterschrift" text:anchor-type="as-char" svg:width="4cm" svg:height="2cm"><draw:image><office:binary-data>%s</office:binary-data></draw:image></draw:frame></text:p>""" % base64.b64encode(png(100, 80)).decode() + """
   <text:p>In den letzten Jahren habe ich in der <text:span text:style-name="fett">Buchhaltung</text:span> eines mittelständischen Unternehmens gearbeitet, Abschlüsse vorbereitet und Prüfungen begleitet; dabei habe ich gelernt, sorgfältig und termingerecht zu arbeiten.</text:p>""" * 12,
}


def speichereBilderUnkomprimiert(pfad):
    with zipfile.ZipFile(pfad) as alt:
        eintraege = [(info, alt.read(info)) for info in alt.infolist()]
    with zipfile.ZipFile(pfad, "w") as neu:
        for info, daten in eintraege:
            info.compress_type = zipfile.ZIP_STORED if info.filename.startswith("word/media/") else zipfile.ZIP_DEFLATED
            neu.writestr(info, daten)


def fodt(teile):
    """The flat source of a template from its parts; without "meta" none."""
    return KOPF % dict({"meta": ""}, **teile)


CALC = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:body><office:spreadsheet><table:table table:name="Bewerbungen"><table:table-row>
  <table:table-cell office:value-type="string"><text:p>Firma</text:p></table:table-cell>
  <table:table-cell office:value-type="string"><text:p>Stelle</text:p></table:table-cell>
 </table:table-row></table:table></office:spreadsheet></office:body>
</office:document>
"""

# Name → (flat source, its suffix, LibreOffice's filter): written by
# LibreOffice in that format, then given the name NAME.docx.
UMBENANNT = {
    "alt": (fodt(BRIEF), "fodt", "doc:MS Word 97"),
    "opendocument": (fodt(BRIEF), "fodt", "odt:writer8"),
    "rtf": (fodt(BRIEF), "fodt", "rtf:Rich Text Format"),
    "calc": (CALC, "fods", "ods:calc8"),
}


def wandle(tmp, name, quelle, endung, filter):
    """Converts the flat source quelle, saved as NAME.endung in tmp, with
    LibreOffice's filter (format:name) into tmp; returns the result."""
    (tmp / (name + "." + endung)).write_text(quelle, encoding="utf-8")
    ziel = tmp / "aus"
    subprocess.run(
        ["soffice", "--headless", "-env:UserInstallation=file://" + str(tmp / "profil"),
         "--convert-to", filter, "--outdir", str(ziel), str(tmp / (name + "." + endung))],
        check=True, stdout=subprocess.DEVNULL)
    return ziel / (name + "." + filter.split(":")[0])


def main(namen):
    vorlagen = {"brief": BRIEF, "marken": marken(), "ohne_platzhalter": OHNE, "realistisch": REALISTISCH,
                "schluessel": SCHLUESSEL, "tabelle": TABELLE, "links": LINKS,
                "aehnlich": AEHNLICH}
    quellen = {quelle.stem: quelle for quelle in sorted((HIER / "quellen").glob("*.fodt"))}
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        for name in namen or [*vorlagen, *UMBENANNT, *quellen]:
            if name in quellen:
                quelle, endung, filter = (quellen[name].read_text(encoding="utf-8"), "fodt",
                                          "docx:MS Word 2007 XML")
            else:
                quelle, endung, filter = (UMBENANNT[name] if name in UMBENANNT else
                                          (fodt(vorlagen[name]), "fodt", "docx:MS Word 2007 XML"))
            wandle(tmp, name, quelle, endung, filter).replace(HIER / (name + ".docx"))
    if not namen or "realistisch" in namen:
        speichereBilderUnkomprimiert(HIER / "realistisch.docx")


if __name__ == "__main__":
    main(sys.argv[1:])
