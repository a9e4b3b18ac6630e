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
alt.docx         an old binary Word document under the new suffix.
"""
import pathlib
import struct
import zipfile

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


def alt():
    # The start of an OLE compound file, as Word 97-2003 writes it.
    (HIER / "alt.docx").write_bytes(b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 504)


if __name__ == "__main__":
    kopfdaten()
    kaputt()
    kaputtGepackt()
    alt()
