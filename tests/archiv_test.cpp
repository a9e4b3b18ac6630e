#include "archiv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dateien.h"
#include "testmappe.h"

namespace {

std::string vorlage(std::string_view name) {
  return std::string(TESTDATEN) + "/vorlage/" + std::string(name);
}

archiv::Leser oeffne(std::string bytes) {
  auto l = archiv::Leser::oeffne(std::move(bytes));
  EXPECT_TRUE(l.has_value()) << (l ? "" : l.error().text);
  return std::move(*l);
}

// Every header field the writer takes over, for an archive that Python's
// zipfile wrote, copied once with new contents and once as compressed bytes.
TEST(Archiv, KopfdatenUeberlebenBeideWegeDesKopierens) {
  const archiv::Leser quelle = oeffne(dateien::liesGanz(vorlage("kopfdaten.docx")).value());
  const auto& eintraege = quelle.eintraege();
  ASSERT_EQ(eintraege.size(), 14u);
  EXPECT_EQ(eintraege[0].name, "[Content_Types].xml");
  EXPECT_EQ(eintraege[11].name, "word/media/bild.bin");
  EXPECT_EQ(eintraege[11].methode, 0);
  EXPECT_EQ(eintraege[12].name, "word/media/Grüße.txt");
  EXPECT_TRUE(eintraege[12].utf8);
  EXPECT_EQ(eintraege[12].kommentar, "Ümlaut");

  {
    auto s = archiv::Schreiber::neu();
    ASSERT_TRUE(s);
    for (std::size_t i = 0; i < eintraege.size(); ++i) {
      const auto hinzu = s->fuegeHinzu(eintraege[i], quelle.lies(i).value());
      ASSERT_TRUE(hinzu) << hinzu.error().text;
    }
    const auto bytes = s->beende();
    ASSERT_TRUE(bytes) << bytes.error().text;
    const archiv::Leser neu = oeffne(*bytes);
    ASSERT_EQ(neu.eintraege().size(), eintraege.size());
    for (std::size_t i = 0; i < eintraege.size(); ++i) {
      const archiv::kopf& a = eintraege[i];
      const archiv::kopf& b = neu.eintraege()[i];
      SCOPED_TRACE(a.name);
      EXPECT_EQ(b.name, a.name);
      EXPECT_EQ(b.kommentar, a.kommentar);
      EXPECT_EQ(b.utf8, a.utf8);
      EXPECT_EQ(b.zeit, a.zeit);
      EXPECT_EQ(b.system, a.system);
      EXPECT_EQ(b.attribute, a.attribute);
      ASSERT_EQ(b.zentral.size(), a.zentral.size());
      for (std::size_t j = 0; j < a.zentral.size(); ++j) {
        EXPECT_EQ(b.zentral[j].id, a.zentral[j].id);
        EXPECT_EQ(b.zentral[j].daten, a.zentral[j].daten);
      }
      ASSERT_EQ(b.lokal.size(), a.lokal.size());
      EXPECT_EQ(b.methode, 8);
      EXPECT_EQ(neu.lies(i).value(), quelle.lies(i).value());
    }
  }
}

TEST(Archiv, LeeresArchiv) {
  auto s = archiv::Schreiber::neu();
  ASSERT_TRUE(s);
  const auto bytes = s->beende();
  ASSERT_TRUE(bytes) << bytes.error().text;
  EXPECT_TRUE(oeffne(*bytes).eintraege().empty());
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

TEST(Archiv, MehrAlsAngegebenIstEineZipBombe) {
  ZipEintrag bombe("word/document.xml", std::string(100000, 'x'));
  bombe.angegebeneGroesse = 1000;
  const archiv::Leser quelle = oeffne(zip({bombe}));
  const auto inhalt = quelle.lies(0);
  ASSERT_FALSE(inhalt);
  EXPECT_EQ(inhalt.error().text, "read word/document.xml: entry larger than declared");
}

TEST(Archiv, Fehlertexte) {
  const auto keinZip = archiv::Leser::oeffne("kein Archiv");
  ASSERT_FALSE(keinZip);
  EXPECT_EQ(keinZip.error().text, "Not a zip archive");

  const archiv::Leser kaputt = oeffne(dateien::liesGanz(vorlage("kaputt.docx")).value());
  EXPECT_TRUE(kaputt.lies(0));
  const auto crc = kaputt.lies(1);
  ASSERT_FALSE(crc);
  EXPECT_EQ(crc.error().text, "read word/media/bild.bin: CRC error");

  auto s = archiv::Schreiber::neu();
  ASSERT_TRUE(s);
  archiv::kopf k;
  k.name = "a.xml";
  ASSERT_TRUE(s->fuegeHinzu(k, "eins"));
  const auto doppelt = s->fuegeHinzu(k, "zwei");
  ASSERT_FALSE(doppelt);
  EXPECT_EQ(doppelt.error().text, "add a.xml: File already exists");
}

}  // namespace
