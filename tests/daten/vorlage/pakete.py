#!/usr/bin/env python3
"""Makes the ZIP-level templates in this folder with Python's zipfile, a ZIP
writer independent of ours. Run: python3 tests/daten/vorlage/pakete.py

kopfdaten.docx   entry comments, extra fields, attributes and times, a
                 stored picture, a UTF-8 name, an archive comment, headers and
                 footers 1 to 3, look-alike names that are not filled, an
                 MS-DOS date of 0 and a time in a daylight-saving gap.
kaputt.docx      a stored entry whose bytes no longer match its checksum.
kaputt_gepackt.docx  Deflate entries that the template would pass on as they
                 are: one whose checksum is wrong, one whose data is no
                 valid Deflate stream.
gebunden.docx    content controls bound to data, as Word writes them (w:sdt
                 with w:dataBinding: prefix mappings, XPath, store item ID;
                 every part's declaration followed by CR LF): author and
                 title bound to the core properties, company to the
                 extended properties, one control per placeholder to the
                 elements of a custom XML part, named by the ds:itemID of its
                 itemProps1.xml. Each control shows its placeholder in
                 word/document.xml, as Word does until the data are filled.
                 The data hold the placeholders: docProps/core.xml
                 (dc:creator [Mein Name], dc:title with [Firma] and a
                 reference, dc:subject with a reference and no placeholder,
                 cp:keywords [Unbekannt]), docProps/app.xml (Company [Firma],
                 the title in TitlesOfParts), customXml/item1.xml ([Firma]
                 also in an attribute, a comment and a CDATA section, where
                 it stays). itemProps1.xml holds a text [Firma] that Word
                 does not write there, so that filling it by mistake shows.
unicode_name.docx  a name stored in code page 437 with an umlaut (flag bit
                 11 clear) and an Info-ZIP Unicode Path field (0x7075) with
                 its UTF-8 form, as ZIP tools for Windows write it; the field
                 follows an extended timestamp in both headers.
infozip.docx     written by Info-ZIP zip: local and central headers with
                 different extra fields (timestamp 0x5455 of 9 and of 5 bytes,
                 Unix owner 0x7875 alike in both).
kommentar_signatur.docx  an archive comment that holds the end record's
                 signature, followed by more than an end record's bytes.
deflate64.docx   written by 7-Zip with -mm=Deflate64: the main document is
                 compressed with Deflate64 (method 9), the small entries
                 stored.
lzma.docx        a picture compressed with LZMA (method 14).
bzip2.docx       a picture compressed with bzip2 (method 12).
kennwort.docx    written by Info-ZIP zip, the settings part added with
                 -P (traditional PKWARE encryption; its random header makes
                 each run write other bytes).
doppelt.docx     word/styles.xml twice, then a bzip2 entry, which comes too
                 late to be named.
styles_daten.docx, styles_gross.docx, styles_klein.docx, styles_unlesbar.docx
                 brief.docx as LibreOffice wrote it (erzeuge.py; it stores
                 sizes and checksums in the central directory only), its
                 word/styles.xml damaged: data that are no Deflate stream, a
                 declared size one byte short or one byte over what the data
                 inflate to, a name length in the local header that puts the
                 data past the end.
abgeschnitten.docx  the first half of brief.docx, as an interrupted copy
                 leaves it.
verzeichnis.docx brief.docx with the signature of its first central
                 directory record broken: the end record is there, the
                 directory is not.
ordner.docx      brief.docx unpacked into a folder Anschreiben_Vorlage and
                 the folder zipped as a whole by Info-ZIP zip -r, as a ZIP
                 tool does with a folder.
praesentation.docx  the parts that make a PowerPoint presentation (.pptx),
                 which no program here writes (LibreOffice without Impress).
verschluesselt.docx  what Word writes for a .docx with a password to open
                 (no program here writes it): a compound file of version 3
                 whose directory holds the streams EncryptionInfo and
                 EncryptedPackage, 4 KiB of filler each.

Info-ZIP zip and 7-Zip are installed where missing (as root) by
scripts/install-deps.sh.
"""
import os
import pathlib
import random
import shutil
import struct
import subprocess
import tempfile
import warnings
import zipfile
import zlib

HIER = pathlib.Path(__file__).resolve().parent

DOKUMENT = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
            '<w:body><w:p><w:r><w:t>%s</w:t></w:r></w:p><w:sectPr/></w:body></w:document>')
KOPF = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<w:%(art)s xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
        '<w:p><w:r><w:t>%(text)s</w:t></w:r></w:p></w:%(art)s>')


def eintrag(name, zeit, methode=zipfile.ZIP_DEFLATED, kommentar=b"", extra=b"", attribute=0,
            system=3):
    info = zipfile.ZipInfo(name, date_time=zeit)
    info.compress_type = methode
    info.comment = kommentar
    info.extra = extra
    info.external_attr = attribute
    info.create_system = system
    return info


def kopfdaten():
    # Extended timestamp (0x5455) and a private field (0xCAFE).
    zeitfeld = struct.pack("<HHBI", 0x5455, 5, 1, 1700000000)
    privat = struct.pack("<HH", 0xCAFE, 3) + b"abc"
    bild = bytes(range(256)) * 8
    with zipfile.ZipFile(HIER / "kopfdaten.docx", "w") as z:
        z.comment = b"Archivkommentar"
        z.writestr(eintrag("[Content_Types].xml", (2020, 5, 17, 10, 30, 4)), "<Types/>")
        z.writestr(eintrag("word/document.xml", (2021, 1, 2, 3, 4, 6), kommentar=b"Hauptteil",
                           extra=zeitfeld + privat, attribute=0o100644 << 16),
                   DOKUMENT % "[Firma] in [Ort]")
        for i in (1, 2, 3):
            z.writestr(eintrag("word/header%d.xml" % i, (2022, 2, 2, 2, 2, 2)),
                       KOPF % {"art": "hdr", "text": "Kopf %d [Firma]" % i})
            z.writestr(eintrag("word/footer%d.xml" % i, (2022, 2, 2, 2, 2, 2)),
                       KOPF % {"art": "ftr", "text": "Fuß %d [Firma]" % i})
        z.writestr(eintrag("Word/Document.xml", (1980, 1, 1, 0, 0, 0)), DOKUMENT % "[Firma]")
        z.writestr(eintrag("word/document2.xml", (1980, 1, 1, 0, 0, 0)), DOKUMENT % "[Firma]")
        z.writestr(eintrag("word/footnotes.xml", (1980, 1, 1, 0, 0, 0)), DOKUMENT % "[Firma]")
        z.writestr(eintrag("word/media/bild.bin", (2023, 12, 31, 23, 59, 58), zipfile.ZIP_STORED,
                           attribute=0x20, system=0), bild)
        z.writestr(eintrag("word/media/Grüße.txt", (2023, 6, 1, 12, 0, 0), kommentar="Ümlaut".encode()),
                   "Grüße")
        z.writestr(eintrag("leer/", (2023, 6, 1, 12, 0, 0), zipfile.ZIP_STORED,
                           attribute=(0o40755 << 16) | 0x10), b"")
        # Date fields of 0 (no valid date), as some tools write them, and
        # 02:30 on the day clocks in Central Europe skip from 02:00 to 03:00.
        z.writestr(eintrag("docProps/null.xml", (1980, 0, 0, 0, 0, 0)), "<null/>")
        z.writestr(eintrag("docProps/sommerzeit.xml", (2026, 3, 29, 2, 30, 0)), "<luecke/>")


def kaputt():
    with zipfile.ZipFile(HIER / "kaputt.docx", "w") as z:
        z.writestr(eintrag("word/document.xml", (2021, 1, 1, 0, 0, 0)), DOKUMENT % "[Firma]")
        z.writestr(eintrag("word/media/bild.bin", (2021, 1, 1, 0, 0, 0), zipfile.ZIP_STORED),
                   b"ungeprueft " * 20)
    daten = bytearray((HIER / "kaputt.docx").read_bytes())
    stelle = daten.find(b"ungeprueft")
    daten[stelle] ^= 0xFF
    (HIER / "kaputt.docx").write_bytes(daten)


def kaputtGepackt():
    pfad = HIER / "kaputt_gepackt.docx"
    text = "".join("<w:p><w:r><w:t>Zeile %d</w:t></w:r></w:p>" % i for i in range(200))
    with zipfile.ZipFile(pfad, "w") as z:
        z.writestr(eintrag("word/document.xml", (2021, 1, 1, 0, 0, 0)), DOKUMENT % "[Firma]")
        z.writestr(eintrag("word/falsche_summe.xml", (2021, 1, 1, 0, 0, 0)), text)
        z.writestr(eintrag("word/kein_deflate.xml", (2021, 1, 1, 0, 0, 0)), text + "<!-- b -->")
    daten = bytearray(pfad.read_bytes())
    with zipfile.ZipFile(pfad) as z:
        summe, kaputt = z.getinfo("word/falsche_summe.xml"), z.getinfo("word/kein_deflate.xml")
    # The checksum in the local header and in the central directory.
    alt = struct.pack("<I", summe.CRC)
    neu = struct.pack("<I", summe.CRC ^ 0xFFFFFFFF)
    assert daten.count(alt) == 2
    daten = daten.replace(alt, neu)
    # A block type that Deflate does not have (11) at the start of the data.
    beginn = kaputt.header_offset + 30 + len(kaputt.filename)
    daten[beginn] = 0xFF
    pfad.write_bytes(daten)


# What Word writes before each part's root element.
DEKLARATION = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
KERN_ID = "{6C3C8BC8-F283-45AE-878A-BAB7291924A1}"
APP_ID = "{6668398D-A668-4E3E-A5EB-62B293D839F1}"
DATEN_ID = "{5A1E3C2B-7D94-4F0E-9B6A-2C8D1E4F6A3B}"
KERN_PRAEFIXE = ("xmlns:ns0='http://purl.org/dc/elements/1.1/' "
                 "xmlns:ns1='http://schemas.openxmlformats.org/package/2006/metadata/"
                 "core-properties' ")
APP_PRAEFIXE = ("xmlns:ns0='http://schemas.openxmlformats.org/officeDocument/2006/"
                "extended-properties' ")
DATEN_NS = "urn:anschreibmeister:bewerbung"
DATEN_PRAEFIXE = "xmlns:ns0='%s' " % DATEN_NS
# Element of the custom XML part per placeholder key.
DATENFELDER = [("Firma", "Firma"), ("Ansprechpartner", "Ansprechpartner"),
               ("Strasse", "Strasse"), ("PLZ", "PLZ"), ("Ort", "Ort"), ("Stelle", "Stelle"),
               ("Briefanrede", "Briefanrede"), ("Datum", "Datum"),
               ("Mein Wohnort", "MeinWohnort"), ("Mein Name", "MeinName"),
               ("Meine Straße", "MeineStrasse"), ("Meine PLZ und Ort", "MeinePLZundOrt"),
               ("Mein Telefon", "MeinTelefon"), ("Meine E-Mail", "MeineEMail")]


def steuerelement(nummer, alias, praefixe, xpath, speicher, text):
    """An inline plain-text content control bound to xpath in the store item
    speicher, showing text, as Word writes it."""
    return ('<w:sdt><w:sdtPr><w:alias w:val="%s"/><w:tag w:val=""/><w:id w:val="%d"/>'
            '<w:dataBinding w:prefixMappings="%s" w:xpath="%s" w:storeItemID="%s"/><w:text/>'
            '</w:sdtPr><w:sdtContent><w:r><w:t>%s</w:t></w:r></w:sdtContent></w:sdt>'
            % (alias, -1000 - nummer, praefixe, xpath, speicher, text))


def gebundenerAbsatz(beschriftung, element):
    return ('<w:p><w:r><w:t xml:space="preserve">%s: </w:t></w:r>%s</w:p>'
            % (beschriftung, element))


def gebunden():
    absaetze = [
        gebundenerAbsatz("Autor", steuerelement(
            1, "Autor", KERN_PRAEFIXE, "/ns1:coreProperties[1]/ns0:creator[1]", KERN_ID,
            "[Mein Name]")),
        gebundenerAbsatz("Titel", steuerelement(
            2, "Titel", KERN_PRAEFIXE, "/ns1:coreProperties[1]/ns0:title[1]", KERN_ID,
            "Bewerbung bei [Firma] &lt;Entwurf&gt;")),
        gebundenerAbsatz("Firma", steuerelement(
            3, "Firma", APP_PRAEFIXE, "/ns0:Properties[1]/ns0:Company[1]", APP_ID, "[Firma]")),
    ]
    for i, (schluessel, element) in enumerate(DATENFELDER):
        absaetze.append(gebundenerAbsatz(element, steuerelement(
            10 + i, element, DATEN_PRAEFIXE, "/ns0:Bewerbung[1]/ns0:%s[1]" % element, DATEN_ID,
            "[%s]" % schluessel)))
    dokument = (DEKLARATION + '<w:document xmlns:w="%s"><w:body>%s<w:sectPr/></w:body>'
                '</w:document>' % (W, "".join(absaetze)))
    typen = (DEKLARATION +
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" '
             'ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Override PartName="/word/document.xml" ContentType="application/'
             'vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
             '<Override PartName="/customXml/itemProps1.xml" ContentType="application/'
             'vnd.openxmlformats-officedocument.customXmlProperties+xml"/>'
             '<Override PartName="/docProps/core.xml" '
             'ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>'
             '<Override PartName="/docProps/app.xml" ContentType="application/'
             'vnd.openxmlformats-officedocument.extended-properties+xml"/></Types>')
    paket = (DEKLARATION +
             '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
             '<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
             'relationships/extended-properties" Target="docProps/app.xml"/>'
             '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/'
             'relationships/metadata/core-properties" Target="docProps/core.xml"/>'
             '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
             'relationships/officeDocument" Target="word/document.xml"/></Relationships>')
    dokumentBeziehungen = (
        DEKLARATION +
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
        'relationships/customXml" Target="../customXml/item1.xml"/></Relationships>')
    daten = ('<?xml version="1.0" encoding="UTF-8" standalone="no"?>'
             '<Bewerbung xmlns="%s" quelle="[Firma]"><!-- [Firma] aus der Liste -->%s'
             '<Notiz>vor <![CDATA[[Firma]]]> nach [Firma]</Notiz></Bewerbung>'
             % (DATEN_NS, "".join("<%s>[%s]</%s>" % (e, s, e) for s, e in DATENFELDER)))
    eigenschaften = (
        '<?xml version="1.0" encoding="UTF-8" standalone="no"?>\r\n'
        '<ds:datastoreItem ds:itemID="%s" '
        'xmlns:ds="http://schemas.openxmlformats.org/officeDocument/2006/customXml">'
        '<ds:schemaRefs>[Firma]<ds:schemaRef ds:uri="%s"/></ds:schemaRefs></ds:datastoreItem>'
        % (DATEN_ID, DATEN_NS))
    datenBeziehungen = (
        DEKLARATION +
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
        'relationships/customXmlProps" Target="itemProps1.xml"/></Relationships>')
    kern = (DEKLARATION +
            '<cp:coreProperties '
            'xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" '
            'xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" '
            'xmlns:dcmitype="http://purl.org/dc/dcmitype/" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">'
            '<dc:title>Bewerbung bei [Firma] &lt;Entwurf&gt;</dc:title>'
            '<dc:subject>Anschreiben &amp; Lebenslauf</dc:subject>'
            '<dc:creator>[Mein Name]</dc:creator><cp:keywords>[Unbekannt]</cp:keywords>'
            '<dc:description></dc:description><cp:lastModifiedBy>[Mein Name]</cp:lastModifiedBy>'
            '<cp:revision>3</cp:revision>'
            '<dcterms:created xsi:type="dcterms:W3CDTF">2024-01-15T09:30:00Z</dcterms:created>'
            '<dcterms:modified xsi:type="dcterms:W3CDTF">2024-01-15T10:00:00Z</dcterms:modified>'
            '</cp:coreProperties>')
    app = (DEKLARATION +
           '<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/'
           'extended-properties" '
           'xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">'
           '<Template>Normal.dotm</Template><TotalTime>5</TotalTime><Pages>1</Pages>'
           '<Words>40</Words><Characters>260</Characters>'
           '<Application>Microsoft Office Word</Application><DocSecurity>0</DocSecurity>'
           '<Lines>17</Lines><Paragraphs>17</Paragraphs><ScaleCrop>false</ScaleCrop>'
           '<HeadingPairs><vt:vector size="2" baseType="variant"><vt:variant><vt:lpstr>Titel'
           '</vt:lpstr></vt:variant><vt:variant><vt:i4>1</vt:i4></vt:variant></vt:vector>'
           '</HeadingPairs><TitlesOfParts><vt:vector size="1" baseType="lpstr">'
           '<vt:lpstr>Bewerbung bei [Firma] &lt;Entwurf&gt;</vt:lpstr></vt:vector>'
           '</TitlesOfParts><Company>[Firma]</Company><LinksUpToDate>false</LinksUpToDate>'
           '<CharactersWithSpaces>299</CharactersWithSpaces><SharedDoc>false</SharedDoc>'
           '<HyperlinksChanged>false</HyperlinksChanged><AppVersion>16.0000</AppVersion>'
           '</Properties>')
    zeit = (1980, 1, 1, 0, 0, 0)
    with zipfile.ZipFile(HIER / "gebunden.docx", "w") as z:
        for name, inhalt in [("[Content_Types].xml", typen), ("_rels/.rels", paket),
                             ("word/document.xml", dokument),
                             ("word/_rels/document.xml.rels", dokumentBeziehungen),
                             ("customXml/item1.xml", daten),
                             ("customXml/itemProps1.xml", eigenschaften),
                             ("customXml/_rels/item1.xml.rels", datenBeziehungen),
                             ("docProps/core.xml", kern), ("docProps/app.xml", app)]:
            z.writestr(eintrag(name, zeit, system=0), inhalt)
def unicodeName():
    pfad = HIER / "unicode_name.docx"
    # The placeholder of the same length is replaced by the stored bytes
    # afterwards: zipfile stores every name that is not ASCII as UTF-8.
    platzhalter, gespeichert = b"word/media/GrXYe.txt", "word/media/Grüße.txt".encode("cp437")
    utf8 = "word/media/Grüße.txt".encode()
    unicode = struct.pack("<HHBI", 0x7075, 5 + len(utf8), 1, zlib.crc32(gespeichert)) + utf8
    zeitfeld = struct.pack("<HHBI", 0x5455, 5, 1, 1700000000)
    with zipfile.ZipFile(pfad, "w") as z:
        z.writestr(eintrag("[Content_Types].xml", (2024, 3, 1, 10, 0, 0)), "<Types/>")
        z.writestr(eintrag("word/document.xml", (2024, 3, 1, 10, 0, 0)), DOKUMENT % "[Firma]")
        z.writestr(eintrag(platzhalter.decode(), (2024, 3, 1, 10, 0, 0), system=0,
                           extra=zeitfeld + unicode), "Grüße")
    daten = pfad.read_bytes()
    assert daten.count(platzhalter) == 2
    pfad.write_bytes(daten.replace(platzhalter, gespeichert))


def installiereWerkzeuge():
    if not (shutil.which("zip") and shutil.which("7zz")):
        subprocess.run(["sh", str(HIER.parents[2] / "scripts/install-deps.sh"), "zip", "7zip"],
                       check=True)


def dateienIn(ordner, teile):
    """Writes the parts {name: text} under ordner with one fixed time."""
    for name, text in teile.items():
        datei = ordner / name
        datei.parent.mkdir(parents=True, exist_ok=True)
        datei.write_text(text)
        os.utime(datei, (1709287200, 1709287200))  # 2024-03-01 10:00 UTC


def zipUnter(ordner, ziel, namen, *optionen):
    """Info-ZIP zip adds namen from ordner to ziel: no directory entries, no
    wildcards ([Content_Types].xml is a name)."""
    subprocess.run(["zip", "-q", "-D", "-nw", *optionen, str(ziel), *namen], cwd=ordner,
                   check=True)


TEILE = {
    "[Content_Types].xml": "<Types/>",
    "_rels/.rels": "<Relationships/>",
    "word/document.xml": DOKUMENT % "".join("[Firma] Zeile %d " % i for i in range(100)),
}


def infozip():
    pfad = HIER / "infozip.docx"
    pfad.unlink(missing_ok=True)
    with tempfile.TemporaryDirectory() as ordner:
        ordner = pathlib.Path(ordner)
        dateienIn(ordner, TEILE)
        zipUnter(ordner, pfad, TEILE)


def kennwort():
    pfad = HIER / "kennwort.docx"
    pfad.unlink(missing_ok=True)
    with tempfile.TemporaryDirectory() as ordner:
        ordner = pathlib.Path(ordner)
        dateienIn(ordner, dict(TEILE, **{"word/settings.xml": "<w:settings/>"}))
        zipUnter(ordner, pfad, TEILE, "-X")
        zipUnter(ordner, pfad, ["word/settings.xml"], "-X", "-P", "geheim")


def deflate64():
    pfad = HIER / "deflate64.docx"
    pfad.unlink(missing_ok=True)
    with tempfile.TemporaryDirectory() as ordner:
        ordner = pathlib.Path(ordner)
        dateienIn(ordner, TEILE)
        subprocess.run(["7zz", "a", "-bso0", "-tzip", "-mm=Deflate64", str(pfad), *TEILE],
                       cwd=ordner, check=True)


def mitBild(name, methode):
    with zipfile.ZipFile(HIER / name, "w") as z:
        z.writestr(eintrag("[Content_Types].xml", (2024, 3, 1, 10, 0, 0)), "<Types/>")
        z.writestr(eintrag("word/document.xml", (2024, 3, 1, 10, 0, 0)), DOKUMENT % "[Firma]")
        z.writestr(eintrag("word/media/bild.bin", (2024, 3, 1, 10, 0, 0), methode),
                   bytes(range(256)) * 8)


def doppelt():
    with zipfile.ZipFile(HIER / "doppelt.docx", "w") as z, warnings.catch_warnings():
        warnings.simplefilter("ignore")  # zipfile warns of the duplicate, and writes it
        z.writestr(eintrag("[Content_Types].xml", (2024, 3, 1, 10, 0, 0)), "<Types/>")
        z.writestr(eintrag("word/document.xml", (2024, 3, 1, 10, 0, 0)), DOKUMENT % "[Firma]")
        z.writestr(eintrag("word/styles.xml", (2024, 3, 1, 10, 0, 0)), "<w:styles/>")
        z.writestr(eintrag("word/styles.xml", (2024, 3, 1, 10, 0, 0)), "<w:styles/>")
        z.writestr(eintrag("word/media/bild.bin", (2024, 3, 1, 10, 0, 0), zipfile.ZIP_BZIP2),
                   b"bild")


def kommentarSignatur():
    with zipfile.ZipFile(HIER / "kommentar_signatur.docx", "w") as z:
        z.comment = b"Vorlage PK\x05\x06 mit der Signatur des Endsatzes mitten im Kommentar"
        z.writestr(eintrag("[Content_Types].xml", (2024, 3, 1, 10, 0, 0)), "<Types/>")
        z.writestr(eintrag("word/document.xml", (2024, 3, 1, 10, 0, 0)), DOKUMENT % "[Firma]")


# The fields of a central directory record and of a local header that
# are changed below (APPNOTE 6.3, as plattform/archiv/zipformat.h names them).
ZENTRAL_LAENGE, ZENTRAL_GROESSE = 46, 24
LOKAL_LAENGE, LOKAL_NAME, LOKAL_ZUSATZ = 30, 26, 28


def briefBeschaedigt(name, aendern):
    """brief.docx with word/styles.xml damaged by aendern(daten, info,
    zentral, beginn): zentral is where its central directory record begins,
    beginn where its stored data begin."""
    brief = (HIER / "brief.docx").read_bytes()
    with zipfile.ZipFile(HIER / "brief.docx") as z:
        info = z.getinfo("word/styles.xml")
    daten = bytearray(brief)
    zentral = brief.rfind(info.filename.encode()) - ZENTRAL_LAENGE
    n, m = struct.unpack_from("<HH", brief, info.header_offset + LOKAL_NAME)
    beginn = info.header_offset + LOKAL_LAENGE + n + m
    aendern(daten, info, zentral, beginn)
    (HIER / name).write_bytes(daten)


def groesse(wert):
    def aendern(daten, info, zentral, beginn):
        struct.pack_into("<I", daten, zentral + ZENTRAL_GROESSE, wert(info.file_size))
    return aendern


def keinDeflate(daten, info, zentral, beginn):
    daten[beginn] = 0xFF  # a block type that Deflate does not have (11)


def ohneLokalenKopf(daten, info, zentral, beginn):
    # A name as long as a name can be: the data would begin past the end.
    struct.pack_into("<H", daten, info.header_offset + LOKAL_NAME, 0xFFFF)


def beschaedigteBriefe():
    briefBeschaedigt("styles_daten.docx", keinDeflate)
    briefBeschaedigt("styles_gross.docx", groesse(lambda g: g - 1))
    briefBeschaedigt("styles_klein.docx", groesse(lambda g: g + 1))
    briefBeschaedigt("styles_unlesbar.docx", ohneLokalenKopf)
    brief = (HIER / "brief.docx").read_bytes()
    (HIER / "abgeschnitten.docx").write_bytes(brief[:len(brief) // 2])
    verzeichnis = struct.unpack_from("<I", brief, len(brief) - 22 + 16)[0]
    kaputt = bytearray(brief)
    kaputt[verzeichnis + 2] = 0
    (HIER / "verzeichnis.docx").write_bytes(kaputt)


def ordner():
    pfad = HIER / "ordner.docx"
    pfad.unlink(missing_ok=True)
    with tempfile.TemporaryDirectory() as tmp, zipfile.ZipFile(HIER / "brief.docx") as z:
        tmp = pathlib.Path(tmp)
        z.extractall(tmp / "Anschreiben_Vorlage")
        for datei in [tmp / "Anschreiben_Vorlage", *(tmp / "Anschreiben_Vorlage").rglob("*")]:
            os.utime(datei, (1709287200, 1709287200))
        subprocess.run(["zip", "-q", "-r", "-X", "-nw", str(pfad), "Anschreiben_Vorlage"], cwd=tmp,
                       check=True)


def praesentation():
    with zipfile.ZipFile(HIER / "praesentation.docx", "w") as z:
        for name, inhalt in [
                ("[Content_Types].xml", "<Types/>"), ("_rels/.rels", "<Relationships/>"),
                ("ppt/presentation.xml",
                 '<p:presentation xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/'
                 'main"/>')]:
            z.writestr(eintrag(name, (2024, 3, 1, 10, 0, 0)), inhalt)


def verschluesselt():
    """A compound file of 512-byte sectors: the header, sector 0 the FAT,
    sector 1 the directory, sectors 2-9 and 10-17 the two streams."""
    ende, frei, fat = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD
    kopf = struct.pack("<8s16sHHHHH6sIIIIIIIII", b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", bytes(16),
                       0x3E, 3, 0xFFFE, 9, 6, bytes(6), 0, 1, 1, 0, 4096, ende, 0, ende, 0)
    kopf += struct.pack("<I", 0) + struct.pack("<I", frei) * 108
    kette = [fat, ende] + [3, 4, 5, 6, 7, 8, 9, ende] + [11, 12, 13, 14, 15, 16, 17, ende]
    fatSektor = struct.pack("<128I", *(kette + [frei] * (128 - len(kette))))

    def eintrag(name, art, rechts, kind, start, laenge):
        utf16 = (name + "\0").encode("utf-16-le") if name else b""
        return (utf16.ljust(64, b"\0") + struct.pack("<HBBIII", len(utf16), art, 1, 0xFFFFFFFF,
                                                     rechts, kind)
                + bytes(16 + 4 + 16) + struct.pack("<IQ", start, laenge))

    leer = 0xFFFFFFFF
    verzeichnis = (eintrag("Root Entry", 5, leer, 1, ende, 0) +
                   eintrag("EncryptionInfo", 2, 2, leer, 2, 4096) +
                   eintrag("EncryptedPackage", 2, leer, leer, 10, 4096) +
                   eintrag("", 0, leer, leer, 0, 0))
    strom = bytes(random.Random(7).getrandbits(8) for _ in range(4096))
    (HIER / "verschluesselt.docx").write_bytes(kopf + fatSektor + verzeichnis + strom + strom)


if __name__ == "__main__":
    kopfdaten()
    kaputt()
    kaputtGepackt()
    beschaedigteBriefe()
    verschluesselt()
    praesentation()
    gebunden()
    unicodeName()
    kommentarSignatur()
    mitBild("lzma.docx", zipfile.ZIP_LZMA)
    mitBild("bzip2.docx", zipfile.ZIP_BZIP2)
    doppelt()
    installiereWerkzeuge()
    infozip()
    kennwort()
    deflate64()
    ordner()
