#include "vorlage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "briefwerte.h"
#include "vorlagentest.h"

namespace {

TEST(Vorlage, EscapeXML) {
  EXPECT_EQ(escapeXML("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d\"e'f");
  EXPECT_EQ(escapeXML("\t\n\r äöü€😀"), "\t\n\r äöü€😀");
  EXPECT_EQ(escapeXML(std::string("x\0y\x1F\x7F", 5)), "x\xEF\xBF\xBDy\xEF\xBF\xBD\x7F");
  EXPECT_EQ(escapeXML("\xEF\xBF\xBF\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

// A key typed with a character Word shows as a blank or a hyphen, or with
// an invisible one, is filled as the key it looks like, in a paragraph and
// in a data part alike; a key that still differs stays as typed.
TEST(Vorlage, AehnlicheSchluessel) {
  struct Fall {
    std::string name;
    std::string schluessel;           // as typed between the brackets
    std::optional<std::string> wert;  // nullopt: stays as typed
  };
  const felder f = {{"Mein Name", "Erika Mustermann"},
                    {"Meine E-Mail", "erika@example.org"},
                    {"Meine PLZ und Ort", "04109 Leipzig"},
                    {"Stelle", "Buchhalter"},
                    {"Datum", "16.12.2026"},
                    {"Da\u200Btum", "genau so"}};
  const std::vector<Fall> faelle = {
      {"geschütztes Leerzeichen", "Mein\u00A0Name", "Erika Mustermann"},
      {"schmales geschütztes Leerzeichen und geschütztes", "Meine\u202FPLZ und\u00A0Ort",
       "04109 Leipzig"},
      {"geschützter Bindestrich", "Meine E\u2011Mail", "erika@example.org"},
      {"bedingter Trennstrich", "Stel\u00ADle", "Buchhalter"},
      {"Leerzeichen der Breite null vorn", "\u200BStelle", "Buchhalter"},
      {"Nichtverbinder", "Ste\u200Clle", "Buchhalter"},
      {"Verbinder hinten", "Stelle\u200D", "Buchhalter"},
      {"Wortverbinder", "St\u2060elle", "Buchhalter"},
      {"Byte-Order-Mark", "\uFEFFStelle", "Buchhalter"},
      {"alles zusammen", "Meine\u00A0E\u2011Mail\u00AD\u200B", "erika@example.org"},
      {"der genaue Schlüssel geht vor", "Da\u200Btum", "genau so"},
      {"geschütztes Leerzeichen, wo der Schlüssel keines hat", "Stelle\u00A0", std::nullopt},
      {"geschützter Bindestrich für ein Leerzeichen", "Mein\u2011Name", std::nullopt},
      {"bedingter Trennstrich für einen Bindestrich", "Meine E\u00ADMail", std::nullopt},
      {"andere Groß- und Kleinschreibung", "mein\u00A0name", std::nullopt},
      {"nur unsichtbare Zeichen", "\u200B\u00AD", std::nullopt},
  };
  const std::string p = "<w:t xml:space=\"preserve\">";
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    const std::optional<std::string_view> wert = wertFuer(f, fall.schluessel);
    EXPECT_EQ(wert ? std::optional<std::string>(*wert) : std::nullopt, fall.wert);
    const std::string platzhalter = "[" + fall.schluessel + "]";
    const std::string rein = "<w:p><w:r><w:t>" + platzhalter + "</w:t></w:r></w:p>";
    EXPECT_EQ(fuelleAbsatz(rein, f).text,
              fall.wert ? "<w:p><w:r>" + p + *fall.wert + "</w:t></w:r></w:p>" : rein);
    EXPECT_EQ(fuelleElementtexte("<a>" + platzhalter + "</a>", f),
              "<a>" + fall.wert.value_or(platzhalter) + "</a>");
  }
}

// How a key is shown to a user: what Word shows as a blank or a hyphen,
// and what it does not show at all, by its German name; other characters
// that are not printable escaped; the rest as typed.
TEST(Vorlage, Sichtbar) {
  const std::vector<std::pair<std::string, std::string>> faelle = {
      {"Mein\u00A0Name", "Mein<geschütztes Leerzeichen>Name"},
      {"Meine\u202FPLZ", "Meine<schmales geschütztes Leerzeichen>PLZ"},
      {"Stel\u00ADle", "Stel<bedingter Trennstrich>le"},
      {"Meine E\u2011Mail", "Meine E<geschützter Bindestrich>Mail"},
      {"\u200B\u200C\u200D\u2060\uFEFFFirma",
       "<unsichtbares Zeichen><unsichtbares Zeichen><unsichtbares Zeichen>"
       "<unsichtbares Zeichen><unsichtbares Zeichen>Firma"},
      {"Mein Telefon ", "Mein Telefon "},
      {"Frima", "Frima"},
      {"Straße \"Süd\" \\ 2", "Straße \"Süd\" \\ 2"},
      {"Fir\tma\n", "Fir\\tma\\n"},
      {"a\u2009b\u200Ec", "a\\u2009b\\u200ec"},
      {"x\xFFy", "x\\xffy"},
  };
  for (const auto& [schluessel, gezeigt] : faelle) {
    SCOPED_TRACE(gezeigt);
    EXPECT_EQ(sichtbar(schluessel), gezeigt);
  }
}

// A template made by LibreOffice with placeholders typed as Word lets
// them be typed by mistake: a no-break space, a narrow one, a
// non-breaking hyphen and an optional hyphen (which LibreOffice, like Word,
// writes as elements of their own) and zero-width characters. Every one is
// filled, and none of the hyphens stays behind.
TEST_F(Brief, AehnlicheSchluesselAusLibreOffice) {
  const std::string ziel = pfad("aehnlich.docx");
  ASSERT_TRUE(schreibeBrief(geoeffnet("aehnlich.docx"), ziel, briefwerte));
  const std::string dokument = pruefePaket(vorlage("aehnlich.docx"), ziel)["word/document.xml"];
  EXPECT_EQ(texteVon(dokument),
            (std::vector<std::string>{"Erika Mustermann", "erika@example.org", "Buchhalter",
                                      "Beispiel & Co. KG", "04109 Leipzig", "16.12.2026"}));
  EXPECT_EQ(dokument.find("Hyphen"), std::string::npos);
}

}  // namespace
