#include "vorlage.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <string>
#include <vector>

#include "briefwerte.h"
#include "vorlagentest.h"
#include "zeichenreferenz.h"

namespace {

TEST(Vorlage, IstBeziehungsTeil) {
  for (const char* name : {"word/_rels/document.xml.rels", "word/_rels/header1.xml.rels",
                           "word/_rels/footer3.xml.rels"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(istBeziehungsTeil(name));
    EXPECT_FALSE(istTextTeil(name) || istDatenTeil(name));
  }
  for (const char* name :
       {"_rels/.rels", "word/_rels/settings.xml.rels", "word/_rels/footnotes.xml.rels",
        "word/_rels/Document.xml.rels", "word/_rels/document.xml", "customXml/_rels/item1.xml.rels",
        "word/document.xml", "word/header1.xml"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(istBeziehungsTeil(name));
  }
}

// Values that a link target must escape: blanks, umlauts, "&", "?", "#",
// "/", a line break, brackets; and an address as it is.
const felder linkwerte = {{"Meine E-Mail", "erika+jobs@example.org"},
                          {"Firma", "Müller & Söhne"},
                          {"Stelle", "Koch/Köchin?#1"},
                          {"Ort", "Hof 3\r\nHinterhaus"},
                          {"Klammer", "[Firma]"},
                          {"Leer", ""}};

// The external targets of a relationship part: a placeholder is found with
// its brackets and blanks as typed or escaped, its value written escaped,
// the rest of the target as the template wrote it; nothing else changes.
TEST(Vorlage, FuelleBeziehungen) {
  struct Fall {
    std::string name;
    std::string ziel;  // Target="..." of an external relationship
    std::string raus;  // empty: unchanged
  };
  const std::string mail = "mailto:erika+jobs@example.org";
  const std::string firma = "M%C3%BCller%20%26%20S%C3%B6hne";
  const std::vector<Fall> faelle = {
      {"wie getippt", "mailto:[Meine E-Mail]", mail},
      {"wie LibreOffice es schreibt", "mailto:%5BMeine E-Mail%5D", mail},
      {"ganz kodiert, Kleinbuchstaben", "mailto:%5bMeine%20E-Mail%5d", mail},
      {"geschütztes Leerzeichen, kodiert", "mailto:%5BMeine%C2%A0E-Mail%5D", mail},
      {"Betreff: der Wert kodiert, der Text der Vorlage wie geschrieben",
       "mailto:%5BMeine E-Mail%5D?subject=Bewerbung als [Stelle] bei [Firma]&amp;body=x y",
       mail + "?subject=Bewerbung als Koch%2FK%C3%B6chin%3F%231 bei " + firma + "&amp;body=x y"},
      {"Zeilenumbruch im Wert wird ein Leerzeichen", "https://example.org/?ort=[Ort]",
       "https://example.org/?ort=Hof%203%20Hinterhaus"},
      {"Klammern im Wert und um den Platzhalter", "x:[[Klammer]]/[Leer]", "x:[%5BFirma%5D]/"},
      {"Prozentzeichen ohne Hexziffern bleiben", "x:%[Firma]%2%zz%", "x:%" + firma + "%2%zz%"},
      {"Referenzen im geänderten Ziel", "x:&quot;&#91;Firma&#93;&quot; &lt;",
       "x:&quot;" + firma + "&quot; &lt;"},
      {"unbekannter Schlüssel bleibt", "mailto:%5BFrima%5D", ""},
      {"ohne Platzhalter bleibt es", "https://example.org/impressum?a=1&amp;b=%5B", ""},
  };
  const std::string vorn =
      R"(<?xml version="1.0" encoding="UTF-8"?>)"
      "\n"
      R"(<Relationships xmlns="urn:r"><Relationship Id="rId1" Type="urn:styles" Target="[Firma].xml"/>)"
      R"(<Relationship Id="rId2" Type="urn:hyperlink" Target=")";
  const std::string hinten =
      R"(" TargetMode="External"/><Relationship Id="rId3" Type="urn:hyperlink" Target="[Firma]" TargetMode="Internal"/></Relationships>)";
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    const std::string rein = vorn + fall.ziel + hinten;
    EXPECT_EQ(fuelleBeziehungen(rein, linkwerte),
              fall.raus.empty() ? rein : vorn + fall.raus + hinten);
    EXPECT_EQ(fuelleBeziehungen(rein, {}), rein);
  }
  // Attributes in single quotes, in another order; a quote in the target.
  EXPECT_EQ(
      fuelleBeziehungen("<R><Relationship TargetMode='External' Target='x:[Firma]&apos;\"'/></R>",
                        linkwerte),
      "<R><Relationship TargetMode='External' Target='x:" + firma + "&apos;\"'/></R>");
  // A part that does not nest stays as it is.
  const std::string kaputt =
      "<R><Relationship Target=\"mailto:[Meine E-Mail]\" TargetMode=\"External\"></R>";
  EXPECT_EQ(fuelleBeziehungen(kaputt, linkwerte), kaputt);
}

// The targets of HYPERLINK fields: the address and the place (\l), also
// where the instruction is split over several w:instrText elements, in a
// complex and in a simple field; not the screen tip, not other fields, not
// the field's result, which is filled as text.
TEST(Vorlage, FuelleXMLFuelltLinkfelder) {
  struct Fall {
    std::string name;
    std::string rein;
    std::string raus;  // empty: unchanged
  };
  const std::string mail = "mailto:erika+jobs@example.org";
  const std::string p = "<w:t xml:space=\"preserve\">";
  const auto feld = [](std::string_view befehl, std::string_view ergebnis = "<w:t>x</w:t>") {
    return "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>" + std::string(befehl) +
           "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r>" + std::string(ergebnis) +
           "</w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
  };
  const auto befehl = [](std::string_view text) {
    return "<w:r><w:instrText xml:space=\"preserve\">" + std::string(text) + "</w:instrText></w:r>";
  };
  const std::vector<Fall> faelle = {
      {"wie LibreOffice es schreibt",
       feld(befehl(
           " HYPERLINK &quot;https://example.org/%5BFirma%5D&quot; \\l &quot;[Stelle]&quot;")),
       feld(befehl(" HYPERLINK \"https://example.org/M%C3%BCller%20%26%20S%C3%B6hne\" \\l "
                   "\"Koch%2FK%C3%B6chin%3F%231\""))},
      {"über drei Textelemente, das Ergebnis als Text gefüllt",
       feld(befehl(" HYPERLINK \"mailto:[Mei") + befehl("ne E-") + befehl("Mail]\" "),
            "<w:t>[Meine E-Mail]</w:t>"),
       feld(befehl(" HYPERLINK \"" + mail) + befehl("") + befehl("\" "),
            p + "erika+jobs@example.org</w:t>")},
      {"ohne Anführungszeichen endet die Adresse am Leerzeichen",
       feld(befehl("hyperlink mailto:[Meine E-Mail]")), ""},
      {"ohne Anführungszeichen, in Kleinbuchstaben", feld(befehl("hyperlink mailto:%5BFirma%5D")),
       feld(befehl("hyperlink mailto:M%C3%BCller%20%26%20S%C3%B6hne"))},
      {"Quickinfo und Zielfenster bleiben, die Adresse nach \\m wird gefüllt",
       feld(befehl(" HYPERLINK \\o \"[Firma]\" \\m \"[Stelle]\" \\t \"[Firma]\"")),
       feld(
           befehl(" HYPERLINK \\o \"[Firma]\" \\m \"Koch%2FK%C3%B6chin%3F%231\" \\t \"[Firma]\""))},
      {"anderes Feld bleibt", feld(befehl(" MERGEFIELD [Firma] ")), ""},
      {"Befehl mit Markup bleibt",
       feld("<w:r><w:instrText> HYPERLINK \"[Firma]<!-- -->\"</w:instrText></w:r>"), ""},
      {"verschachteltes Feld im Befehl",
       feld(befehl(" HYPERLINK \"[Firma]/") + "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>" +
            befehl(" HYPERLINK \"[Stelle]\" ") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" +
            befehl("[Stelle]\"")),
       feld(befehl(" HYPERLINK \"M%C3%BCller%20%26%20S%C3%B6hne/") +
            "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>" +
            befehl(" HYPERLINK \"Koch%2FK%C3%B6chin%3F%231\" ") +
            "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" +
            befehl("Koch%2FK%C3%B6chin%3F%231\""))},
      {"einfaches Feld",
       "<w:p><w:fldSimple w:instr=\" HYPERLINK &quot;mailto:[Meine E-Mail]&quot; \"><w:r><w:t>"
       "[Meine E-Mail]</w:t></w:r></w:fldSimple></w:p>",
       "<w:p><w:fldSimple w:instr=\" HYPERLINK &quot;" + mail + "&quot; \"><w:r>" + p +
           "erika+jobs@example.org</w:t></w:r></w:fldSimple></w:p>"},
      {"einfaches Feld ohne Link bleibt", "<w:p><w:fldSimple w:instr=\" AUTHOR [Firma] \"/></w:p>",
       ""},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    const std::string rein = teil(fall.rein);
    EXPECT_EQ(fuelleXML(rein, linkwerte), fall.raus.empty() ? rein : teil(fall.raus));
    EXPECT_EQ(fuelleXML(rein, {}), rein);
  }
}

// The text of each w:instrText of a well-formed part, in order.
std::vector<std::string> befehleVon(std::string_view xml) {
  std::vector<std::string> befehle;
  re2::StringPiece rest(xml.data(), xml.size());
  std::string befehl;
  while (RE2::FindAndConsume(&rest, R"(<w:instrText[^>]*>([^<]*)</w:instrText>)", &befehl))
    befehle.push_back(zeichenreferenz::dekodiere(befehl));
  return befehle;
}

// A template made by LibreOffice whose links' targets hold placeholders,
// typed in the header, the body and the footer: each target holds the
// values, escaped, in the relationship parts and in the HYPERLINK field
// LibreOffice wrote for a link to a place; the link without placeholders
// and every other relationship keep their targets.
TEST_F(Brief, LinksFolgenIhremText) {
  const std::string ziel = pfad("links.docx");
  ASSERT_TRUE(schreibeBrief(geoeffnet("links.docx"), ziel, briefwerte));
  auto teile = pruefePaket(vorlage("links.docx"), ziel);
  const std::string mail = "mailto:erika@example.org";
  EXPECT_EQ(attributeVon(teile["word/_rels/header1.xml.rels"], "Relationship", "Target"),
            std::vector<std::string>{mail});
  EXPECT_EQ(attributeVon(teile["word/_rels/footer1.xml.rels"], "Relationship", "Target"),
            (std::vector<std::string>{"tel:0341%2012345", mail}));
  EXPECT_EQ(attributeVon(teile["word/_rels/document.xml.rels"], "Relationship", "Target"),
            (std::vector<std::string>{
                "styles.xml", mail,
                mail + "?subject=Bewerbung als Buchhalter bei Beispiel%20%26%20Co.%20KG",
                "https://example.org/impressum", "header1.xml", "footer1.xml", "fontTable.xml",
                "settings.xml"}));
  const std::string& dokument = teile["word/document.xml"];
  EXPECT_EQ(befehleVon(dokument),
            std::vector<std::string>{
                " HYPERLINK \"https://example.org/stellen/Beispiel%20%26%20Co.%20KG\" \\l "
                "\"Buchhalter\""});
  EXPECT_EQ(texteVon(dokument),
            (std::vector<std::string>{"Beispiel & Co. KG", "E-Mail: erika@example.org",
                                      "Antwort an Erika Mustermann", "Anzeige: Buchhalter",
                                      "Impressum"}));
}

// The keys of the links count where they stand: the relationship parts
// come first in LibreOffice's package, the field's keys before the
// paragraphs' of its part.
TEST_F(Brief, SchluesselDerLinks) {
  EXPECT_EQ(
      geoeffnet("links.docx").schluessel(),
      (std::vector<std::string>{"Mein Telefon", "Meine E-Mail", "Stelle", "Firma", "Mein Name"}));
}

}  // namespace
