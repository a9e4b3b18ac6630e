#include "archiv.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "dateien.h"
#include "testmappe.h"
#include "zipformat.h"

namespace {

using zipformat::Endsatz;
using zipformat::ZentralerSatz;

// A Senke that appends to ziel.
archiv::Senke anhaengen(std::string& ziel) {
  return [&ziel](std::string_view bytes) -> Ergebnis<> {
    ziel.append(bytes);
    return {};
  };
}

bool utf8(const archiv::Kopf& k) { return (k.schalter & zipformat::utf8Schalter) != 0; }

// The signature of a record of kind Satz, as it stands in the bytes.
template <class Satz>
std::string signatur() {
  return zipformat::neuerSatz<Satz>().substr(0, zipformat::signaturFeld.breite);
}

std::string vorlage(std::string_view name) {
  return std::string(TESTDATEN) + "/vorlage/" + std::string(name);
}

archiv::Leser oeffne(std::string bytes) {
  auto l = archiv::Leser::oeffne(std::move(bytes));
  EXPECT_TRUE(l.has_value()) << (l ? "" : l.error().text);
  return std::move(*l);
}

// Every header field the writer takes over, for an archive that Python's
// zipfile wrote, copied with new contents. The MS-DOS time and date fields
// come through bit for bit, also a date of 0 and a time that the local time
// zone skips (02:30 on the day clocks go from 02:00 to 03:00).
// Where the system takes a rule-based TZ, the test runs in Central European
// time, in which the 02:30 does not exist.
class Mitteleuropaeisch {
 public:
#ifdef _WIN32
  Mitteleuropaeisch() = default;
#else
  Mitteleuropaeisch() : alt_(std::getenv("TZ") ? std::getenv("TZ") : "") {
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
  ~Mitteleuropaeisch() {
    setenv("TZ", alt_.c_str(), 1);
    tzset();
  }

 private:
  std::string alt_;
#endif
};

TEST(Archiv, KopfdatenUeberlebenDasKopieren) {
  const Mitteleuropaeisch zeitzone;
  const archiv::Leser quelle = oeffne(dateien::liesGanz(vorlage("kopfdaten.docx")).value());
  const auto& eintraege = quelle.eintraege();
  ASSERT_EQ(eintraege.size(), 16u);
  EXPECT_EQ(eintraege[0].name, "[Content_Types].xml");
  EXPECT_EQ(eintraege[11].name, "word/media/bild.bin");
  EXPECT_EQ(quelle.angabenVon(11).methode, archiv::gespeichert);
  EXPECT_EQ(eintraege[12].name, "word/media/Grüße.txt");
  EXPECT_TRUE(utf8(eintraege[12]));
  EXPECT_EQ(eintraege[12].kommentar, "Ümlaut");
  EXPECT_EQ(eintraege[14].name, "docProps/null.xml");
  EXPECT_EQ(eintraege[14].dosDatum, 0);
  EXPECT_EQ(eintraege[14].dosZeit, 0);
  EXPECT_EQ(eintraege[15].dosDatum, (46 << 9) | (3 << 5) | 29);  // 29.03.2026
  EXPECT_EQ(eintraege[15].dosZeit, (2 << 11) | (30 << 5));       // 02:30:00

  std::string bytes;
  archiv::Schreiber s(anhaengen(bytes));
  for (std::size_t i = 0; i < eintraege.size(); ++i) {
    const auto hinzu = s.fuegeHinzu(eintraege[i], quelle.lies(i).value());
    ASSERT_TRUE(hinzu) << hinzu.error().text;
  }
  ASSERT_TRUE(s.beende());
  const archiv::Leser neu = oeffne(bytes);
  ASSERT_EQ(neu.eintraege().size(), eintraege.size());
  for (std::size_t i = 0; i < eintraege.size(); ++i) {
    const archiv::Kopf& a = eintraege[i];
    const archiv::Kopf& b = neu.eintraege()[i];
    SCOPED_TRACE(a.name);
    EXPECT_EQ(b.name, a.name);
    EXPECT_EQ(b.kommentar, a.kommentar);
    EXPECT_EQ(b.schalter, a.schalter);
    EXPECT_EQ(b.dosZeit, a.dosZeit);
    EXPECT_EQ(b.dosDatum, a.dosDatum);
    EXPECT_EQ(b.erstelltMit, a.erstelltMit);
    EXPECT_EQ(b.attribute, a.attribute);
    ASSERT_EQ(b.zentral.size(), a.zentral.size());
    for (std::size_t j = 0; j < a.zentral.size(); ++j) {
      EXPECT_EQ(b.zentral[j].id, a.zentral[j].id);
      EXPECT_EQ(b.zentral[j].daten, a.zentral[j].daten);
    }
    ASSERT_EQ(b.lokal.size(), a.lokal.size());
    EXPECT_EQ(neu.angabenVon(i).methode, archiv::deflate);
    EXPECT_EQ(neu.lies(i).value(), quelle.lies(i).value());
  }
  // Python's zipfile reads what the writer wrote, checksums included.
  const std::string pfad = ::testing::TempDir() + "kopfdaten_kopie.zip";
  {
    auto datei = dateien::Datei::erzeuge(pfad).value();
    ASSERT_TRUE(datei.schreibe(bytes) && datei.schliesse());
  }
  if (std::system("command -v python3 >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("python3 -c 'import sys, zipfile; "
                           "sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is not None)' '" +
                           pfad + "'")
                              .c_str()),
              0);
  }
  (void)dateien::loesche(pfad);
}

// More than 65535 entries take the Zip64 end records; libzip finds every
// entry again.
TEST(ArchivLangsam, VieleEintraegeMitZip64) {
  std::string bytes;
  archiv::Schreiber s(anhaengen(bytes));
  archiv::Kopf k;
  for (int i = 0; i < 70000; ++i) {
    k.name = "e" + std::to_string(i);
    ASSERT_TRUE(s.fuegeHinzu(k, k.name));
  }
  ASSERT_TRUE(s.beende());
  const archiv::Leser neu = oeffne(bytes);
  ASSERT_EQ(neu.eintraege().size(), 70000u);
  EXPECT_EQ(neu.eintraege()[69999].name, "e69999");
  EXPECT_EQ(neu.lies(69999).value(), "e69999");
}

TEST(Archiv, LeeresArchiv) {
  std::string bytes;
  archiv::Schreiber s(anhaengen(bytes));
  ASSERT_TRUE(s.beende());
  EXPECT_EQ(bytes.size(), 22u);
  EXPECT_TRUE(oeffne(bytes).eintraege().empty());
}

TEST(Archiv, LesenVertrautDerAngegebenenGroesseNicht) {
  const archiv::Leser quelle = oeffne(dateien::liesGanz(vorlage("kopfdaten.docx")).value());
  const auto bild = quelle.lies(11, 2048);
  ASSERT_TRUE(bild);
  EXPECT_EQ(bild->size(), 2048u);
  const auto zuGross = quelle.lies(11, 2047);
  ASSERT_FALSE(zuGross);
  EXPECT_EQ(zuGross.error().text, "read word/media/bild.bin: entry larger than 2047 bytes");
}

// lies() asks its grenze before the declared size: for a Deflate entry by
// the declared size its buffer is made for, for any other by the first
// 64 KiB chunk that goes past either bound.
TEST(Archiv, LiesHaeltBeiDerGrenzeVorDerAngabe) {
  ZipEintrag bombe("word/document.xml", std::string(100000, 'x'));
  bombe.angegebeneGroesse = 1000;
  const std::string angabe = "read word/document.xml: entry larger than declared";
  const auto grenze = [](std::uint64_t g) {
    return "read word/document.xml: entry larger than " + std::to_string(g) + " bytes";
  };
  struct Fall {
    bool gepackt;
    std::uint64_t grenze;
    std::string fehler;
  };
  const std::vector<Fall> faelle = {
      {true, archiv::groessterEintrag, angabe},
      {true, 1000, angabe},
      {true, 999, grenze(999)},
      {false, archiv::groessterEintrag, angabe},
      {false, 65536, angabe},
      {false, 65535, grenze(65535)},
      {false, 700, grenze(700)},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(std::to_string(f.grenze) + (f.gepackt ? " Deflate" : " Stored"));
    bombe.deflate = f.gepackt;
    const auto inhalt = oeffne(zip({bombe})).lies(0, f.grenze);
    ASSERT_FALSE(inhalt);
    EXPECT_EQ(inhalt.error().text, f.fehler);
  }
}

// The bytes of an archive with field f of an entry's central directory
// record set to wert (the record ends where the last copy of the entry's
// name begins).
std::string verzeichnisGeaendert(std::string bytes, std::string_view name, zipformat::Feld f,
                                 std::uint64_t wert) {
  zipformat::setze(bytes, bytes.rfind(name) - ZentralerSatz::laenge, f, wert);
  return bytes;
}

// What a Strom gives when read n bytes at a time: the content up to the end
// or up to the Lesefehler that stopped it, and that error in words.
struct Gestroemt {
  std::string inhalt;
  std::string fehler;
};

Gestroemt stroeme(archiv::Strom& s, std::size_t n) {
  Gestroemt g;
  std::string puffer(n, '\0');
  for (;;) {
    const auto stueck = s.lies(puffer.data(), n);
    if (!stueck) {
      g.fehler = stueck.error().art == archiv::Lesefehler::Art::ueberAngabe ? "über der Angabe"
                                                                            : stueck.error().grund;
      return g;
    }
    if (*stueck == 0) return g;
    EXPECT_LE(*stueck, n);
    g.inhalt.append(puffer, 0, *stueck);
  }
}

Gestroemt stroeme(const archiv::Leser& l, std::size_t i, std::size_t n) {
  auto s = l.strom(i);
  if (!s) return {"", "beim Öffnen: " + s.error().grund};
  return stroeme(*s, n);
}

TEST(Archiv, StromLiefertDenInhaltStueckweise) {
  const archiv::Leser quelle = oeffne(dateien::liesGanz(vorlage("kopfdaten.docx")).value());
  for (std::size_t i = 0; i < quelle.eintraege().size(); ++i) {
    SCOPED_TRACE(quelle.eintraege()[i].name);
    const std::string ganz = quelle.lies(i).value();
    for (const std::size_t n : {std::size_t{1}, std::size_t{7}, std::size_t{65536}}) {
      const Gestroemt g = stroeme(quelle, i, n);
      EXPECT_EQ(g.fehler, "");
      EXPECT_EQ(g.inhalt, ganz);
    }
  }
}

TEST(Archiv, StromHaeltBeiDerAngabe) {
  ZipEintrag bombe("xl/worksheets/sheet1.xml", std::string(100000, 'x'));
  for (const bool gepackt : {true, false}) {
    SCOPED_TRACE(gepackt ? "Deflate" : "Stored");
    bombe.deflate = gepackt;
    // 100000 bytes that declare 1000, read 512 at a time: the chunk that goes
    // past the declared size fails.
    bombe.angegebeneGroesse = 1000;
    const Gestroemt bis = stroeme(oeffne(zip({bombe})), 0, 512);
    EXPECT_EQ(bis.fehler, "über der Angabe");
    EXPECT_EQ(bis.inhalt, std::string(512, 'x'));
    // A declared size that is true to the byte is no bomb.
    bombe.angegebeneGroesse = 100000;
    const Gestroemt ganz = stroeme(oeffne(zip({bombe})), 0, 512);
    EXPECT_EQ(ganz.fehler, "");
    EXPECT_EQ(ganz.inhalt, bombe.inhalt);
  }
}

TEST(Archiv, StromFehlerVonLibzip) {
  const archiv::Leser kaputt = oeffne(dateien::liesGanz(vorlage("kaputt.docx")).value());
  EXPECT_EQ(stroeme(kaputt, 1, 1000).fehler, "CRC error");
  const archiv::Leser gepackt = oeffne(dateien::liesGanz(vorlage("kaputt_gepackt.docx")).value());
  EXPECT_EQ(stroeme(gepackt, 1, 1000).fehler, "CRC error");
  EXPECT_EQ(stroeme(gepackt, 2, 1000).fehler, "Zlib error: data error");
  ZipEintrag fremd("a.xml", "inhalt");
  fremd.methode = 77;
  EXPECT_EQ(stroeme(oeffne(zip({fremd})), 0, 1000).fehler,
            "beim Öffnen: Compression method not supported");
}

// What libzip declares of each entry's stored data, against its content.
TEST(Archiv, AngabenAusDemVerzeichnis) {
  const archiv::Leser quelle = oeffne(dateien::liesGanz(vorlage("kopfdaten.docx")).value());
  ASSERT_EQ(quelle.anzahl(), quelle.eintraege().size());
  for (std::size_t i = 0; i < quelle.anzahl(); ++i) {
    SCOPED_TRACE(quelle.eintraege()[i].name);
    const archiv::Angaben a = quelle.angabenVon(i);
    const std::string inhalt = quelle.lies(i).value();
    // The picture and the folder are stored.
    const bool ungepackt = i == 11 || i == 13;
    EXPECT_EQ(a.methode, ungepackt ? archiv::gespeichert : archiv::deflate);
    EXPECT_EQ(a.groesse, inhalt.size());
    EXPECT_EQ(a.gepacktGroesse,
              ungepackt ? inhalt.size() : quelle.liesGepackt(i).value().daten.size());
    EXPECT_EQ(a.crc, crc32(0, reinterpret_cast<const Bytef*>(inhalt.data()),
                           static_cast<uInt>(inhalt.size())));
    EXPECT_FALSE(a.verschluesselt);
  }
  EXPECT_EQ(quelle.angabenVon(11).groesse, 2048u);

  // Flag bit 0: locked by a password.
  const std::string bytes = zip({{"offen.xml", "a"}, {"zu.xml", "b"}});
  const archiv::Leser zu = oeffne(verzeichnisGeaendert(bytes, "zu.xml", ZentralerSatz::schalter,
                                                       zipformat::verschluesseltSchalter));
  EXPECT_FALSE(zu.angabenVon(0).verschluesselt);
  EXPECT_TRUE(zu.angabenVon(1).verschluesselt);
}

// The ids and sizes of a header's extra fields, in order.
std::vector<std::pair<std::uint16_t, std::size_t>> felder(
    const std::vector<archiv::Zusatzfeld>& f) {
  std::vector<std::pair<std::uint16_t, std::size_t>> aus;
  for (const archiv::Zusatzfeld& z : f) aus.emplace_back(z.id, z.daten.size());
  return aus;
}

// The archive with the central directory record of entry name (the last
// copy of the name) giving its local header's offset in a Zip64 extra field,
// as for an entry beyond 4 GiB.
std::string ortInZip64(std::string bytes, std::string_view name) {
  const std::size_t satz = bytes.rfind(name) - ZentralerSatz::laenge;
  std::string feld;
  zipformat::haengeZahlAn(feld, zipformat::zip64Feld, 2);
  zipformat::haengeZahlAn(feld, 8, 2);
  zipformat::haengeZahlAn(feld, zipformat::wert(bytes, satz, ZentralerSatz::lokalerOrt), 8);
  zipformat::setze(bytes, satz, ZentralerSatz::lokalerOrt, zipformat::voll32);
  zipformat::setze(bytes, satz, ZentralerSatz::zusatzLaenge,
                   zipformat::wert(bytes, satz, ZentralerSatz::zusatzLaenge) + feld.size());
  bytes.insert(satz + ZentralerSatz::laenge + name.size(), feld);
  const std::size_t ende = bytes.rfind(signatur<Endsatz>());
  zipformat::setze(bytes, ende, Endsatz::verzeichnisLaenge,
                   zipformat::wert(bytes, ende, Endsatz::verzeichnisLaenge) + feld.size());
  return bytes;
}

// Headers as ZIP tools store them: the name in its stored bytes also where
// an Info-ZIP Unicode Path field gives another (libzip reports that one),
// and the extra fields of both headers in their stored order (libzip moves
// the local fields that the central directory shares to the front).
TEST(Archiv, KoepfeWieGespeichert) {
  struct Fall {
    std::string was, bytes;
    std::size_t eintrag;
    std::string name;
    std::vector<std::pair<std::uint16_t, std::size_t>> lokal, zentral;
  };
  const auto liesVorlage = [](std::string_view name) {
    return dateien::liesGanz(vorlage(name)).value();
  };
  const std::string unicode = "word/media/Grüße.txt";
  const std::uint16_t zeitstempel = zipformat::zeitstempelFeld;
  const std::uint16_t unicodePfad = zipformat::unicodePfadFeld;
  const std::vector<Fall> faelle = {
      // Code page 437: 0x81 is "ü", 0xE1 "ß".
      {"unicode_name.docx",
       liesVorlage("unicode_name.docx"),
       2,
       "word/media/Gr\x81\xe1"
       "e.txt",
       {{zeitstempel, 5}, {unicodePfad, 5 + unicode.size()}},
       {{zeitstempel, 5}, {unicodePfad, 5 + unicode.size()}}},
      // Info-ZIP zip: the timestamp with modification and access time in the
      // local header, with the modification time alone in the central one;
      // the Unix owner in both.
      {"infozip.docx",
       liesVorlage("infozip.docx"),
       2,
       "word/document.xml",
       {{zeitstempel, 9}, {zipformat::unixFeld, 11}},
       {{zeitstempel, 5}, {zipformat::unixFeld, 11}}},
      // The local header found through the Zip64 field, which is not listed.
      {"Ort in Zip64",
       ortInZip64(liesVorlage("kopfdaten.docx"), "word/document.xml"),
       1,
       "word/document.xml",
       {{zeitstempel, 5}, {0xCAFE, 3}},
       {{zeitstempel, 5}, {0xCAFE, 3}}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    const archiv::Leser l = oeffne(f.bytes);
    ASSERT_GT(l.eintraege().size(), f.eintrag);
    const archiv::Kopf& k = l.eintraege()[f.eintrag];
    EXPECT_EQ(k.name, f.name);
    EXPECT_FALSE(utf8(k));
    EXPECT_EQ(felder(k.lokal), f.lokal);
    EXPECT_EQ(felder(k.zentral), f.zentral);
    EXPECT_TRUE(l.lies(f.eintrag));
  }
  // The Unicode Path field as stored: version 1, the checksum of the stored
  // name, the name in UTF-8. libzip finds the entry by that name.
  const archiv::Leser l = oeffne(dateien::liesGanz(vorlage("unicode_name.docx")).value());
  const archiv::Kopf& k = l.eintraege()[2];
  EXPECT_EQ(k.zentral[1].daten.substr(5), unicode);
  EXPECT_EQ(k.lokal[1], k.zentral[1]);
  EXPECT_EQ(l.findeOhneGross(unicode), 2u);
  EXPECT_EQ(l.lies(2).value(), "Grüße");
  // An error in reading names the entry as libzip reads it.
  const archiv::Leser falsch = oeffne(verzeichnisGeaendert(liesVorlage("unicode_name.docx"),
                                                           faelle[0].name, ZentralerSatz::crc, 0));
  EXPECT_EQ(falsch.lies(2).error().text, "read " + unicode + ": CRC error");
}

// The end record is the one whose directory is where it says and whose
// comment ends the archive, not merely the last signature.
TEST(Archiv, EndsatzTrotzSignaturImKommentar) {
  const std::string mitKommentar = dateien::liesGanz(vorlage("kommentar_signatur.docx")).value();
  const std::string bytes = zip({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", "d"}});
  // A comment that is an end record reaching the archive's end, but with
  // the directory at the first local header.
  const std::size_t ende = bytes.size() - Endsatz::laenge;
  std::string endsatzImKommentar = bytes;
  zipformat::setze(endsatzImKommentar, ende, Endsatz::kommentarLaenge, Endsatz::laenge);
  std::string kommentar = bytes.substr(ende);
  zipformat::setze(kommentar, Endsatz::verzeichnisOrt, 0);
  endsatzImKommentar += kommentar;
  struct Fall {
    std::string was, bytes;
  };
  const std::vector<Fall> faelle = {
      {"Signatur im Kommentar", mitKommentar},
      {"Endsatz im Kommentar", endsatzImKommentar},
      // libzip reads an archive with bytes after its end record, and so
      // does the reader.
      {"Bytes nach dem Endsatz", bytes + "Anhang"},
      {"Bytes nach dem Kommentar", mitKommentar + signatur<Endsatz>() + "Anhang"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    const archiv::Leser l = oeffne(f.bytes);
    ASSERT_EQ(l.eintraege().size(), 2u);
    EXPECT_EQ(l.eintraege()[0].name, "[Content_Types].xml");
    EXPECT_EQ(l.eintraege()[1].name, "word/document.xml");
    EXPECT_TRUE(l.lies(1));
  }
}

TEST(Archiv, FindetNamenOhneGrossUndKlein) {
  // \x81 is no UTF-8: libzip reads the name as CP437, where it is "ü".
  const archiv::Leser l = oeffne(zip({{"xl/workbook.xml", "a"},
                                      {"XL/WORKBOOK.XML", "b"},
                                      {"\x81"
                                       "ber.xml",
                                       "c"}}));
  struct Fall {
    std::string name;
    std::optional<std::size_t> index;
  };
  const std::vector<Fall> faelle = {
      {"xl/workbook.xml", 0},
      {"XL/WORKBOOK.XML", 0},
      {"Xl/WorkBook.xml", 0},
      {"xl/workbook.xm", std::nullopt},
      {"xl/workbook.xml ", std::nullopt},
      {"über.xml", 2},
      {"ÜBER.XML", std::nullopt},  // only ASCII letters compare without case
      {"\x81"
       "ber.xml",
       std::nullopt},
      {std::string("xl/workbook.xml\0zu", 18), 0},  // a NUL byte ends the name
      {"", std::nullopt},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(l.findeOhneGross(f.name), f.index);
  }
}

TEST(Archiv, OhneKoepfeUeberFremdenBytes) {
  const std::string bytes = dateien::liesGanz(vorlage("kopfdaten.docx")).value();
  const archiv::Leser voll = oeffne(bytes);
  auto schlank = archiv::Leser::ueber(bytes, archiv::Koepfe::keine);
  ASSERT_TRUE(schlank) << schlank.error().text;
  EXPECT_TRUE(schlank->eintraege().empty());
  ASSERT_EQ(schlank->anzahl(), 16u);
  for (std::size_t i = 0; i < schlank->anzahl(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(schlank->angabenVon(i), voll.angabenVon(i));
    EXPECT_EQ(schlank->lies(i).value(), voll.lies(i).value());
    EXPECT_EQ(schlank->liesGepackt(i).has_value(), voll.liesGepackt(i).has_value());
  }
  EXPECT_EQ(schlank->findeOhneGross("WORD/MEDIA/BILD.BIN"), 11u);
  const auto kurz =
      archiv::Leser::ueber(std::string_view(bytes).substr(0, 21), archiv::Koepfe::keine);
  ASSERT_FALSE(kurz);
  EXPECT_EQ(kurz.error().text, "zip: not a valid zip file");
}

TEST(Archiv, Fehlertexte) {
  struct Fall {
    std::string bytes;
    std::string meldung;
  };
  const std::vector<Fall> faelle = {
      {"kein Archiv, aber lang genug", "Not a zip archive"},
      // Fewer bytes than an end record: libzip alone would see an empty archive.
      {"", "zip: not a valid zip file"},
      // An empty end record one byte short.
      {zipformat::neuerSatz<Endsatz>().substr(0, Endsatz::laenge - 1), "zip: not a valid zip file"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.bytes.size());
    const auto l = archiv::Leser::oeffne(f.bytes);
    ASSERT_FALSE(l);
    EXPECT_EQ(l.error().text, f.meldung);
  }

  // Stored and Deflate entries are verified, whole or passed on compressed.
  const archiv::Leser kaputt = oeffne(dateien::liesGanz(vorlage("kaputt.docx")).value());
  EXPECT_TRUE(kaputt.lies(0));
  const auto crc = kaputt.lies(1);
  ASSERT_FALSE(crc);
  EXPECT_EQ(crc.error().text, "read word/media/bild.bin: CRC error");
  const archiv::Leser gepackt = oeffne(dateien::liesGanz(vorlage("kaputt_gepackt.docx")).value());
  EXPECT_TRUE(gepackt.liesGepackt(0));
  for (const auto& [i, meldung] : {std::pair{1, "read word/falsche_summe.xml: CRC error"},
                                   {2, "read word/kein_deflate.xml: Compressed data invalid"}}) {
    SCOPED_TRACE(meldung);
    ASSERT_FALSE(gepackt.lies(i));
    EXPECT_EQ(gepackt.lies(i).error().text, meldung);
    ASSERT_FALSE(gepackt.liesGepackt(i));
    EXPECT_EQ(gepackt.liesGepackt(i).error().text, meldung);
  }

  std::string bytes;
  archiv::Schreiber doppelt(anhaengen(bytes));
  archiv::Kopf a;
  a.name = "a.xml";
  ASSERT_TRUE(doppelt.fuegeHinzu(a, "eins"));
  const auto zweimal = doppelt.fuegeHinzu(a, "zwei");
  ASSERT_FALSE(zweimal);
  EXPECT_EQ(zweimal.error().text, "add a.xml: File already exists");

  // The Senke's error reaches the caller unchanged.
  archiv::Schreiber s([](std::string_view) { return Ergebnis<>(fehler("voll")); });
  archiv::Kopf k;
  k.name = "a.xml";
  ASSERT_TRUE(s.fuegeHinzu(k, "klein, noch im Puffer"));
  const auto voll = s.beende();
  ASSERT_FALSE(voll);
  EXPECT_EQ(voll.error().text, "voll");
}

// What liesGanz() tells apart for a caller that words it itself, beside
// the text lies() gives: damaged entries of packages that Python's zipfile
// and LibreOffice wrote, and an entry over the caller's bound.
TEST(Archiv, MaengelBeimLesen) {
  using enum archiv::Mangel::Art;
  struct Fall {
    std::string vorlage;
    std::size_t eintrag;
    std::uint64_t grenze;
    archiv::Mangel::Art art;
    std::string text;
  };
  const std::string styles = "read word/styles.xml: ";
  const std::vector<Fall> faelle = {
      {"kaputt.docx", 1, archiv::groessterEintrag, pruefsumme,
       "read word/media/bild.bin: CRC error"},
      {"kaputt_gepackt.docx", 1, archiv::groessterEintrag, pruefsumme,
       "read word/falsche_summe.xml: CRC error"},
      {"kaputt_gepackt.docx", 2, archiv::groessterEintrag, daten,
       "read word/kein_deflate.xml: Compressed data invalid"},
      {"styles_gross.docx", 5, archiv::groessterEintrag, ueberAngabe,
       styles + "entry larger than declared"},
      {"styles_klein.docx", 5, archiv::groessterEintrag, unterAngabe,
       styles + "entry smaller than declared"},
      {"styles_unlesbar.docx", 5, archiv::groessterEintrag, unlesbar, styles + "Invalid argument"},
      {"kopfdaten.docx", 11, 2047, ueberGrenze,
       "read word/media/bild.bin: entry larger than 2047 bytes"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.vorlage + " " + std::to_string(f.eintrag));
    const archiv::Leser l = oeffne(dateien::liesGanz(vorlage(f.vorlage)).value());
    const auto gelesen = l.liesGanz(f.eintrag, f.grenze);
    ASSERT_FALSE(gelesen);
    EXPECT_EQ(gelesen.error().art, f.art);
    EXPECT_EQ(gelesen.error().fehler.text, f.text);
    EXPECT_EQ(l.lies(f.eintrag, f.grenze).error().text, f.text);
  }
  // A sound entry: its content, and for Deflate its data as stored.
  const archiv::Leser l = oeffne(dateien::liesGanz(vorlage("kopfdaten.docx")).value());
  const auto bild = l.liesGanz(11);
  ASSERT_TRUE(bild);
  EXPECT_EQ(bild->inhalt, l.lies(11).value());
  EXPECT_FALSE(bild->gepackt);
  const auto dokument = l.liesGanz(1);
  ASSERT_TRUE(dokument && dokument->gepackt);
  EXPECT_EQ(dokument->gepackt->daten, l.liesGepackt(1).value().daten);
  EXPECT_EQ(dokument->gepackt->groesse, dokument->inhalt.size());
}

// Why bytes are no archive, told from the bytes.
TEST(Archiv, KeinArchiv) {
  const std::string brief = dateien::liesGanz(vorlage("brief.docx")).value();
  struct Fall {
    std::string name;
    std::string bytes;
    archiv::KeinArchiv warum;
  };
  const std::vector<Fall> faelle = {
      {"leer", "", archiv::KeinArchiv::leer},
      {"Text", "kein Archiv, aber lang genug", archiv::KeinArchiv::fremd},
      {"ein Bruchstück", signatur<zipformat::LokalerKopf>(), archiv::KeinArchiv::abgeschnitten},
      {"halb", brief.substr(0, brief.size() / 2), archiv::KeinArchiv::abgeschnitten},
      {"ohne die letzten 10 Bytes", brief.substr(0, brief.size() - 10),
       archiv::KeinArchiv::abgeschnitten},
      {"Verzeichnis kaputt", dateien::liesGanz(vorlage("verzeichnis.docx")).value(),
       archiv::KeinArchiv::beschaedigt},
      {"Word 97", dateien::liesGanz(vorlage("alt.docx")).value(), archiv::KeinArchiv::fremd},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    EXPECT_FALSE(archiv::Leser::oeffne(f.bytes));
    EXPECT_EQ(archiv::keinArchiv(f.bytes), f.warum);
  }
}

}  // namespace
