#include "vorlage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "briefwerte.h"
#include "dateien.h"
#include "vorlagentest.h"

namespace {

// Letters read back by LibreOffice, which takes seconds each: what a word
// processor shows of them.
class BriefLangsam : public Brief {
 protected:
  // The document name in ordner_ as LibreOffice converts it to text (into
  // a .txt file beside it); empty when the conversion fails.
  std::string alsText(std::string_view name) const {
    return umgewandelt(name, "txt:Text (encoded):UTF8", ".txt");
  }

  // The same as a flat OpenDocument text (.fodt), which holds what
  // LibreOffice read, links and their targets included.
  std::string alsFodt(std::string_view name) const { return umgewandelt(name, "fodt", ".fodt"); }

  // The document name in ordner_ as LibreOffice prints it (into a .pdf file
  // beside it), read back by pdftotext with its layout, so that an empty
  // line shows as one; empty when a step fails.
  std::string alsPdfText(std::string_view name) const {
    if (umgewandelt(name, "pdf", ".pdf").empty()) return "";
    const std::string stamm(name.substr(0, name.rfind('.')));
    const std::string befehl = "cd '" + dateien::text(ordner_) + "' && pdftotext -layout '" +
                               stamm + ".pdf' '" + stamm + ".txt'";
    EXPECT_EQ(std::system(befehl.c_str()), 0);
    return dateien::liesGanz(pfad(stamm + ".txt")).value_or("");
  }

  // The document name in ordner_ converted by LibreOffice with the filter,
  // into a file with the endung beside it; empty when that fails.
  std::string umgewandelt(std::string_view name, std::string_view filter,
                          std::string_view endung) const {
    const std::string befehl = "cd '" + dateien::text(ordner_) +
                               "' && timeout 60 soffice --headless -env:UserInstallation=file://" +
                               dateien::text(ordner_) + "/profil --convert-to '" +
                               std::string(filter) + "' '" + std::string(name) +
                               "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(befehl.c_str()), 0);
    const std::string stamm(name.substr(0, name.rfind('.')));
    return dateien::liesGanz(pfad(stamm + std::string(endung))).value_or("");
  }
};

bool ohneLibreOffice() { return std::system("command -v soffice >/dev/null 2>&1") != 0; }
bool ohnePdftotext() { return std::system("command -v pdftotext >/dev/null 2>&1") != 0; }

// LibreOffice opens the letter and finds the values in it. Skipped where
// LibreOffice is not installed.
TEST_F(BriefLangsam, LibreOfficeLiestDenBrief) {
  if (ohneLibreOffice()) GTEST_SKIP() << "soffice fehlt";
  ASSERT_TRUE(schreibeBrief(geoeffnet("brief.docx"), pfad("brief.docx"), briefwerte));
  const std::string text = alsText("brief.docx");
  ASSERT_FALSE(text.empty());
  for (const char* wert :
       {"Bewerbung bei Beispiel & Co. KG als Buchhalter", "Leipzig, den 16.12.2026",
        "Hauptstraße 1", "01067 Dresden", "Sehr geehrte Damen und Herren,"}) {
    SCOPED_TRACE(wert);
    EXPECT_NE(text.find(wert), std::string::npos) << text;
  }
  EXPECT_EQ(text.find("[Firma]"), std::string::npos);
}

// LibreOffice follows the letter's links to the values: a hyperlinked
// e-mail address in the header, the body and the footer writes to the
// e-mail address, the web address of the field goes to the company's page
// and its place. Skipped where LibreOffice is not installed.
TEST_F(BriefLangsam, LibreOfficeFolgtDenLinks) {
  if (ohneLibreOffice()) GTEST_SKIP() << "soffice fehlt";
  ASSERT_TRUE(schreibeBrief(geoeffnet("links.docx"), pfad("links.docx"), briefwerte));
  const std::string mail = "mailto:erika@example.org";
  EXPECT_EQ(attributeVon(alsFodt("links.docx"), "text:a", "xlink:href"),
            (std::vector<std::string>{
                mail, "tel:0341%2012345", mail, mail,
                mail + "?subject=Bewerbung als Buchhalter bei Beispiel%20%26%20Co.%20KG",
                "https://example.org/stellen/Beispiel%20%26%20Co.%20KG#Buchhalter",
                "https://example.org/impressum"}));
}

// LibreOffice Writer's template whose contact line holds the anchor of a
// logo and the start of a bookmark that ends in the next line, to which a
// reference field points: with no contact the line goes, the logo and the
// bookmark's start move to the street's line, and LibreOffice prints the
// address without a gap, the reference with the bookmark's text and the
// logo. The printing is skipped where LibreOffice or pdftotext is not
// installed.
TEST_F(BriefLangsam, LibreOfficeDrucktAnschriftOhneLuecke) {
  ASSERT_TRUE(schreibeBrief(geoeffnet("anschrift.docx"), pfad("anschrift.docx"), briefwerte));
  auto teile = pruefePaket(vorlage("anschrift.docx"), pfad("anschrift.docx"));
  const Pruefer brief = pruefe(teile["word/document.xml"]);
  EXPECT_EQ(brief.fehler, std::vector<std::string>{});
  EXPECT_EQ(texteVon(teile["word/document.xml"]),
            (std::vector<std::string>{"Beispiel & Co. KG", "Hauptstraße 1", "01067 Dresden", "",
                                      "Anschrift oben: Anschrift", "Sehr geehrte Damen und Herren,",
                                      "Erika Mustermann"}));
  EXPECT_EQ(markenVon(brief), (std::vector<std::string>{"", "anchor bookmarkStart bookmarkEnd ", "",
                                                        "", "", "", ""}));
  EXPECT_EQ(texteVon(teile["word/header1.xml"]),
            std::vector<std::string>{"Erika Mustermann · erika@example.org"});
  // The letterhead's link leads to the e-mail address, not to its placeholder.
  EXPECT_NE(teile["word/_rels/header1.xml.rels"].find("Target=\"mailto:erika@example.org\""),
            std::string::npos);
  if (ohneLibreOffice() || ohnePdftotext()) GTEST_SKIP() << "soffice oder pdftotext fehlt";
  EXPECT_EQ(attributeVon(alsFodt("anschrift.docx"), "text:a", "xlink:href"),
            std::vector<std::string>{"mailto:erika@example.org"});
  const std::string text = alsPdfText("anschrift.docx");
  for (const char* zeilen : {"\nBeispiel & Co. KG\nHauptstraße 1\n01067 Dresden\n",
                             "\nAnschrift oben: Hauptstraße 1\n"}) {
    SCOPED_TRACE(zeilen);
    EXPECT_NE(text.find(zeilen), std::string::npos) << text;
  }
  EXPECT_NE(dateien::liesGanz(pfad("anschrift.pdf")).value_or("").find("/Subtype/Image"),
            std::string::npos);
}

// LibreOffice shows a bound control's data, not its text in the document:
// the letter shows the values only because the bound data hold them.
// Skipped where LibreOffice is not installed.
TEST_F(BriefLangsam, LibreOfficeZeigtGebundeneDaten) {
  if (ohneLibreOffice()) GTEST_SKIP() << "soffice fehlt";
  ASSERT_TRUE(schreibeBrief(geoeffnet("gebunden.docx"), pfad("gebunden.docx"), briefwerte));
  const std::string text = alsText("gebunden.docx");
  ASSERT_FALSE(text.empty());
  std::vector<std::string> zeilen = {"Autor: Erika Mustermann",
                                     "Titel: Bewerbung bei Beispiel & Co. KG <Entwurf>",
                                     "Firma: Beispiel & Co. KG"};
  for (const auto& [schluessel, element] : datenfelder)
    zeilen.push_back(element + ": " + briefwerte.at(schluessel));
  for (const std::string& zeile : zeilen) {
    SCOPED_TRACE(zeile);
    EXPECT_NE(text.find(zeile + "\n"), std::string::npos) << text;
  }
  for (const auto& [schluessel, wert] : briefwerte)
    EXPECT_EQ(text.find("[" + schluessel + "]"), std::string::npos) << text;
}

// A value typed on two lines (Alt+Enter in Excel, or pasted with CR LF)
// stands on two lines in the letter, in the address block and in the text
// box alike; the line after the company name keeps its place.
TEST_F(BriefLangsam, LibreOfficeZeigtZweiZeilen) {
  if (ohneLibreOffice()) GTEST_SKIP() << "soffice fehlt";
  felder f = briefwerte;
  f["Firma"] = "Beispiel GmbH\nEinkauf";
  f["Strasse"] = "Hof 3\r\nHinterhaus";
  ASSERT_TRUE(schreibeBrief(geoeffnet("brief.docx"), pfad("zeilen.docx"), f));
  const std::string text = alsText("zeilen.docx");
  for (const char* zeilen : {"\nBeispiel GmbH\nEinkauf\nHof 3\nHinterhaus\n01067 Dresden\n",
                             "Hier steht, warum ich zu Beispiel GmbH\nEinkauf passe."}) {
    SCOPED_TRACE(zeilen);
    EXPECT_NE(text.find(zeilen), std::string::npos) << text;
  }
  EXPECT_EQ(text.find("Hof 3 Hinterhaus"), std::string::npos) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos) << text;
}

}  // namespace
