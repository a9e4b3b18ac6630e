#include "vorlage.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "archiv.h"
#include "briefwerte.h"
#include "dateien.h"
#include "vorlagentest.h"

namespace {

TEST(Vorlage, IstTextTeil) {
  for (const char* name :
       {"word/document.xml", "word/header1.xml", "word/footer2.xml", "word/header"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(istTextTeil(name));
  }
  for (const char* name :
       {"word/footnotes.xml", "word/endnotes.xml", "word/_rels/header1.xml.rels",
        "Word/Document.xml", "word/document2.xml", "word/styles.xml", "/word/document.xml"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(istTextTeil(name));
  }
}

TEST(Vorlage, IstDatenTeil) {
  for (const char* name :
       {"docProps/core.xml", "docProps/app.xml", "customXml/item1.xml", "customXml/item12.xml"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(istDatenTeil(name));
    EXPECT_FALSE(istTextTeil(name));
  }
  for (const char* name :
       {"customXml/itemProps1.xml", "customXml/_rels/item1.xml.rels", "customXml/item.xml",
        "customXml/itemA.xml", "customXml/item1.xml.rels", "customXml/item1.xmlx",
        "CustomXml/item1.xml", "customXml/Item1.xml", "docProps/Core.xml", "docProps/custom.xml",
        "/docProps/core.xml", "docProps/core.xml.rels", "word/document.xml"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(istDatenTeil(name));
  }
}

TEST_F(Brief, LibreOfficeVorlageMitAllemDrum) {
  const std::string ziel = pfad("Anschreiben Erika Mustermann – Beispiel (Buchhalter).docx");
  ASSERT_TRUE(schreibeBrief(geoeffnet("brief.docx"), ziel, briefwerte));
  EXPECT_EQ(dateienImOrdner(), std::vector<std::string>{dateien::letzterTeil(ziel)});

  auto teile = pruefePaket(vorlage("brief.docx"), ziel);
  EXPECT_EQ(texteVon(teile["word/header1.xml"]),
            std::vector<std::string>{"Erika Mustermann · Ringweg 2 · 04109 Leipzig"});
  EXPECT_EQ(texteVon(teile["word/footer1.xml"]),
            std::vector<std::string>{"Telefon 0341 12345 – E-Mail erika@example.org"});
  // Both renderings of the text box (drawing and VML fallback) are filled;
  // the empty contact lines vanish except as the only paragraph of a cell.
  const std::vector<std::string> box = {"Beispiel & Co. KG", "Hauptstraße 1", "01067 Dresden"};
  std::vector<std::string> erwartet = {"Absender: Erika Mustermann"};
  erwartet.insert(erwartet.end(), box.begin(), box.end());
  erwartet.insert(erwartet.end(), box.begin(), box.end());
  erwartet.insert(
      erwartet.end(),
      {"", "Beispiel & Co. KG", "Hauptstraße 1", "01067 Dresden", "Leipzig, den 16.12.2026",
       "Bewerbung bei Beispiel & Co. KG als Buchhalter", "Sehr geehrte Damen und Herren,",
       "Hier steht, warum ich zu Beispiel & Co. KG passe.", "", "Beispiel & Co. KG",
       "Mit freundlichen Grüßen & [Unbekannt] <Ende>", "Erika Mustermann"});
  EXPECT_EQ(texteVon(teile["word/document.xml"]), erwartet);
  // The highlight stays on the filled run.
  EXPECT_NE(
      teile["word/document.xml"].find("<w:shd w:fill=\"FFFF00\" w:val=\"clear\"/></w:rPr><w:t "
                                      "xml:space=\"preserve\">Hier steht"),
      std::string::npos);
}

// LibreOffice Writer's table whose first cell ends with a nested table and
// an [Ansprechpartner] paragraph: with no contact the paragraph stays,
// emptied, so the cell still ends with a paragraph; in the second cell it
// goes.
TEST_F(Brief, ZelleEndetNachInnererTabelleMitAbsatz) {
  const std::string ziel = pfad("tabelle.docx");
  ASSERT_TRUE(schreibeBrief(geoeffnet("tabelle.docx"), ziel, briefwerte));
  const std::string dokument = pruefePaket(vorlage("tabelle.docx"), ziel)["word/document.xml"];
  EXPECT_EQ(texteVon(dokument),
            (std::vector<std::string>{"Beispiel & Co. KG", "Beispiel & Co. KG", "Buchhalter", "",
                                      "Dresden", "Erika Mustermann"}));
  EXPECT_EQ(blockFehler(dokument), std::vector<std::string>{});
}

// LibreOffice Writer's template whose [Ansprechpartner] lines hold the
// start of a bookmark, the start of a comment's range, a picture anchored to
// the line and the begin of a table of contents: with no contact the first
// three lines go and what they hold moves to the start of the next line,
// so every pair is complete and the picture and the comment's reference are
// still there; the line that begins the table of contents stays, emptied.
// The line whose field lies wholly inside it goes, field and all.
TEST_F(Brief, LeereZeilenGehenMarkenUndBilderBleiben) {
  const std::string ziel = pfad("marken.docx");
  ASSERT_TRUE(schreibeBrief(geoeffnet("marken.docx"), ziel, briefwerte));
  const std::string dokument = pruefePaket(vorlage("marken.docx"), ziel)["word/document.xml"];
  EXPECT_EQ(texteVon(dokument),
            (std::vector<std::string>{"Beispiel & Co. KG", "Hauptstraße 1", "01067 Dresden", "",
                                      "Bewerbung bei Beispiel & Co. KG", "Erika Mustermann"}));
  const Pruefer brief = pruefe(dokument);
  EXPECT_EQ(brief.fehler, std::vector<std::string>{});
  EXPECT_EQ(markenVon(brief),
            (std::vector<std::string>{"", "bookmarkStart bookmarkEnd ",
                                      "commentRangeStart commentRangeEnd commentReference ",
                                      "anchor ", "", ""}));
  const archiv::Leser v = oeffne(vorlage("marken.docx"));
  const auto& e = v.eintraege();
  const auto i = std::ranges::find(e, "word/document.xml", &archiv::Kopf::name) - e.begin();
  const Pruefer vorher = pruefe(v.lies(static_cast<std::size_t>(i)).value());
  EXPECT_EQ(vorher.verweise, 2);  // the comment's reference and the anchored picture
  EXPECT_EQ(brief.folge, vorher.folge);
  for (const char* marke : {"<w:bookmarkStart w:id=\"0\" w:name=\"Anschrift\"/>",
                            "<w:commentRangeStart w:id=\"0\"/>", "<wp:anchor ", " TOC "}) {
    SCOPED_TRACE(marke);
    EXPECT_NE(dokument.find(marke), std::string::npos);
  }
  EXPECT_EQ(dokument.find("DOCVARIABLE"), std::string::npos);
}

TEST_F(Brief, VorlageOhnePlatzhalterGibtGleicheInhalte) {
  const std::string ziel = pfad("ohne.docx");
  ASSERT_TRUE(schreibeBrief(geoeffnet("ohne_platzhalter.docx"), ziel, briefwerte));
  const archiv::Leser v = oeffne(vorlage("ohne_platzhalter.docx"));
  const archiv::Leser b = oeffne(ziel);
  ASSERT_EQ(b.eintraege().size(), v.eintraege().size());
  for (std::size_t i = 0; i < v.eintraege().size(); ++i) {
    SCOPED_TRACE(v.eintraege()[i].name);
    EXPECT_EQ(b.lies(i).value(), v.lies(i).value());
  }
}

// One opened template gives any number of letters: it is read whole when
// it is opened, so the letters need its file no more, each letter holds its
// own values, and a letter written after another is the same as the first.
TEST_F(Brief, EineGeoeffneteVorlageFuerVieleBriefe) {
  const std::string kopie = pfad("Anschreiben_Vorlage.docx");
  std::filesystem::copy_file(vorlage("brief.docx"), kopie);
  const Vorlage v = Vorlage::oeffne(kopie).value();
  ASSERT_TRUE(dateien::loesche(kopie));
  felder andere = briefwerte;
  andere["Firma"] = "Zweite GmbH";
  ASSERT_TRUE(schreibeBrief(v, pfad("erster.docx"), briefwerte));
  ASSERT_TRUE(schreibeBrief(v, pfad("zweiter.docx"), andere));
  ASSERT_TRUE(schreibeBrief(v, pfad("dritter.docx"), briefwerte));
  EXPECT_EQ(dateienImOrdner(),
            (std::vector<std::string>{"dritter.docx", "erster.docx", "zweiter.docx"}));
  EXPECT_EQ(dateien::liesGanz(pfad("dritter.docx")).value(),
            dateien::liesGanz(pfad("erster.docx")).value());
  const std::string erster =
      pruefePaket(vorlage("brief.docx"), pfad("erster.docx"))["word/document.xml"];
  const std::string zweiter =
      pruefePaket(vorlage("brief.docx"), pfad("zweiter.docx"))["word/document.xml"];
  EXPECT_NE(erster.find("Beispiel &amp; Co. KG"), std::string::npos);
  EXPECT_EQ(erster.find("Zweite GmbH"), std::string::npos);
  EXPECT_NE(zweiter.find("Zweite GmbH"), std::string::npos);
  EXPECT_EQ(zweiter.find("Beispiel &amp; Co. KG"), std::string::npos);
}

// The keys of a template made by LibreOffice: in the title (core
// properties), the body, the header and the footer, in the package's
// order; a misspelt key that Word split over runs once and whole, a key
// typed with a no-break space as typed; none from the footnote, which is
// not filled.
TEST_F(Brief, SchluesselDerVorlage) {
  EXPECT_EQ(geoeffnet("schluessel.docx").schluessel(),
            (std::vector<std::string>{"Stelle", "Firma", "Ansprechpartner", "Frima",
                                      "Mein\u00A0Name", "Mein Name", "Meine E-Mail", "Datum"}));
}

TEST_F(Brief, KopfdatenUndAuswahlDerTeile) {
  const std::string ziel = pfad("kopf.docx");
  ASSERT_TRUE(schreibeBrief(geoeffnet("kopfdaten.docx"), ziel, briefwerte));
  auto teile = pruefePaket(vorlage("kopfdaten.docx"), ziel);
  EXPECT_EQ(teile.size(), 7u);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(texteVon(teile["word/header" + std::to_string(i) + ".xml"]),
              std::vector<std::string>{"Kopf " + std::to_string(i) + " Beispiel & Co. KG"});
    EXPECT_EQ(texteVon(teile["word/footer" + std::to_string(i) + ".xml"]),
              std::vector<std::string>{"Fuß " + std::to_string(i) + " Beispiel & Co. KG"});
  }
  EXPECT_EQ(texteVon(teile["word/document.xml"]),
            std::vector<std::string>{"Beispiel & Co. KG in Dresden"});

  const archiv::Leser b = oeffne(ziel);
  const archiv::Kopf& dokument = b.eintraege()[1];
  EXPECT_EQ(dokument.kommentar, "Hauptteil");
  ASSERT_EQ(dokument.zentral.size(), 2u);
  EXPECT_EQ(dokument.zentral[1].id, 0xCAFE);
  EXPECT_EQ(dokument.zentral[1].daten, "abc");
  // The archive comment is not carried over.
  const std::string bytes = dateien::liesGanz(ziel).value();
  EXPECT_EQ(bytes.find("Archivkommentar"), std::string::npos);

  // Later letters of one opened template take its unfilled entries, the
  // stored picture among them, as the first letter prepared them: the same
  // bytes as a letter from a freshly opened one.
  const Vorlage v = geoeffnet("kopfdaten.docx");
  for (const char* name : {"erster.docx", "zweiter.docx"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(schreibeBrief(v, pfad(name), briefwerte));
    EXPECT_EQ(dateien::liesGanz(pfad(name)).value(), bytes);
  }
}

// Templates as ZIP tools write them: each letter keeps the headers as
// stored (pruefePaket), among them a name in code page 437 with its Info-ZIP
// Unicode Path field, whose checksum refers to the stored name, and the
// local extra fields in the order Info-ZIP zip wrote them.
TEST_F(Brief, VorlagenAusZipProgrammen) {
  struct Fall {
    std::string vorlage;
    std::size_t eintrag;
    std::string name;  // as stored
    std::vector<std::uint16_t> lokal;
  };
  const std::vector<Fall> faelle = {
      {"unicode_name.docx",
       2,
       "word/media/Gr\x81\xe1"
       "e.txt",
       {0x5455, 0x7075}},
      {"infozip.docx", 2, "word/document.xml", {0x5455, 0x7875}},
      {"kommentar_signatur.docx", 1, "word/document.xml", {}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.vorlage);
    const std::string ziel = pfad("brief.docx");
    const auto r = schreibeBrief(geoeffnet(f.vorlage), ziel, briefwerte);
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(dateienImOrdner(), std::vector<std::string>{"brief.docx"});
    auto teile = pruefePaket(vorlage(f.vorlage), ziel);
    EXPECT_NE(teile["word/document.xml"].find("Beispiel &amp; Co. KG"), std::string::npos);
    const archiv::Leser b = oeffne(ziel);
    ASSERT_GT(b.eintraege().size(), f.eintrag);
    EXPECT_EQ(b.eintraege()[f.eintrag].name, f.name);
    std::vector<std::uint16_t> lokal;
    for (const archiv::Zusatzfeld& z : b.eintraege()[f.eintrag].lokal) lokal.push_back(z.id);
    EXPECT_EQ(lokal, f.lokal);
    ASSERT_TRUE(dateien::loesche(ziel));
  }
}

// A letter that fails while it is written, here on a full disk (its ".tmp"
// file a link to /dev/full), leaves neither itself nor its ".tmp" file; the
// letters before it stay.
TEST_F(Brief, FehlerBeimSchreibenLoeschtNurDieTemporaereDatei) {
#ifdef _WIN32
  GTEST_SKIP() << "/dev/full gibt es nur unter POSIX";
#else
  ASSERT_TRUE(schreibeBrief(geoeffnet("brief.docx"), pfad("erster.docx"), briefwerte));
  std::filesystem::create_symlink("/dev/full", ordner_ / "zweiter.docx.tmp");
  const auto r = schreibeBrief(geoeffnet("realistisch.docx"), pfad("zweiter.docx"), briefwerte);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text,
            "write " + pfad("zweiter.docx.tmp") + ": " + std::string(std::strerror(ENOSPC)));
  EXPECT_EQ(dateienImOrdner(), std::vector<std::string>{"erster.docx"});
#endif
}

TEST_F(Brief, UebrigeTemporaereDateiWirdUeberschrieben) {
  ASSERT_TRUE(
      dateien::Datei::erzeuge(pfad("b.docx.tmp")).value().schreibe(std::string(100000, 'x')));
  ASSERT_TRUE(schreibeBrief(geoeffnet("ohne_platzhalter.docx"), pfad("b.docx"), briefwerte));
  EXPECT_EQ(dateienImOrdner(), std::vector<std::string>{"b.docx"});
  EXPECT_EQ(oeffne(pfad("b.docx")).eintraege().size(),
            oeffne(vorlage("ohne_platzhalter.docx")).eintraege().size());
}

TEST_F(Brief, FehlerBeimAnlegenUndUmbenennen) {
  // The temporary file cannot be created in a missing folder.
  const std::string ziel = pfad("fehlt/brief.docx");
  auto r = schreibeBrief(geoeffnet("brief.docx"), ziel, briefwerte);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, dateien::Datei::erzeuge(ziel + ".tmp").error().text);
  EXPECT_TRUE(dateienImOrdner().empty());
  // A folder in the letter's place makes the rename fail; the complete
  // temporary file stays.
  std::filesystem::create_directories(ordner_ / "ordner.docx" / "drin");
  r = schreibeBrief(geoeffnet("brief.docx"), pfad("ordner.docx"), briefwerte);
  ASSERT_FALSE(r);
  EXPECT_EQ(dateienImOrdner(), (std::vector<std::string>{"ordner.docx", "ordner.docx.tmp"}));
  EXPECT_EQ(oeffne(pfad("ordner.docx.tmp")).eintraege().size(),
            oeffne(vorlage("brief.docx")).eintraege().size());
}

}  // namespace
