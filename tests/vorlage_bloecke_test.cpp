#include "vorlage.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "absatztexte.h"
#include "vorlagentest.h"

namespace {

TEST(Vorlage, FuelleXMLRandfaelle) {
  struct Fall {
    std::string name;
    std::string rein;                   // body content
    std::vector<std::string> sichtbar;  // paragraph texts afterwards
    // The markers in each paragraph afterwards (Pruefer::Absatz::marken),
    // where the case is about them.
    std::vector<std::string> marken = {};
  };
  const felder f = {{"Firma", "ACME"}, {"Ansprechpartner", ""}, {"Name", "Erika"}};
  const std::string kontakt = absatz("[Ansprechpartner]");
  const std::string zelle = "<w:tc><w:tcPr><w:tcW w:w=\"1\"/></w:tcPr>";
  // A paragraph of [Ansprechpartner] with markup before and behind its run.
  const auto kontaktMit = [](const std::string& vorn, const std::string& hinten = "") {
    return "<w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr>" + vorn +
           "<w:r><w:t>[Ansprechpartner]</w:t></w:r>" + hinten + "</w:p>";
  };
  const auto feld = [](const std::string& typ) {
    return "<w:r><w:fldChar w:fldCharType=\"" + typ + "\"/></w:r>";
  };
  const auto textfeld = [](std::string_view innen) {
    return "<w:r><w:drawing><wps:txbx><w:txbxContent>" + std::string(innen) +
           "</w:txbxContent></wps:txbx></w:drawing></w:r>";
  };
  // A bookmark's start and end, as Word sets them on every copy and paste.
  const auto anfang = [](std::string_view id) {
    return "<w:bookmarkStart w:id=\"" + std::string(id) + "\" w:name=\"_Hlk" + std::string(id) +
           "\"/>";
  };
  const auto ende = [](std::string_view id) {
    return "<w:bookmarkEnd w:id=\"" + std::string(id) + "\"/>";
  };
  const std::string lesezeichen = anfang("7") + ende("7");
  // A paragraph with properties, which what moves in goes behind.
  const auto zeile = [](const std::string& inhalt) {
    return "<w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr>" + inhalt + "</w:p>";
  };
  const std::string firma = "<w:r><w:t>[Firma]</w:t></w:r>";
  const std::string tabelle = "<w:tbl><w:tr>" + zelle + absatz("[Name]") + "</w:tc></w:tr></w:tbl>";
  const std::string anker =
      "<w:r><w:drawing><wp:anchor><wp:docPr id=\"1\"/></wp:anchor></w:drawing></w:r>";
  const std::vector<Fall> faelle = {
      {"Platzhalter über zwei Absätze ist keiner",
       absatz("x [Fir") + absatz("ma] y"),
       {"x [Fir", "ma] y"}},
      {"leerer Absatz ohne Platzhalter bleibt, leer gewordener geht",
       "<w:p/>" + absatz("") + kontakt + absatz("[Firma]"),
       {"", "", "ACME"}},
      {"selbstschließender Absatz mit Attributen vor einem Platzhalter",
       "<w:p w:rsidR=\"00A1\" w:rsidRDefault=\"00A1\"/>" + absatz("[Firma]"),
       {"", "ACME"}},
      {"selbstschließender Absatz vor einem leer gewordenen",
       "<w:p w:rsidR=\"00A1\"/>" + kontakt + absatz("[Firma]"),
       {"", "ACME"}},
      {"Zellgrenze im Span: leere Zelle bleibt, einziger Absatz der Zelle bleibt geleert",
       "<w:tbl><w:tr>" + zelle + "<w:p w:rsidR=\"1\"/></w:tc>" + zelle + kontakt +
           "</w:tc></w:tr></w:tbl>" + absatz("[Firma]"),
       {"", "", "ACME"}},
      {"von zwei leer gewordenen Absätzen einer Zelle bleibt der letzte",
       "<w:tbl><w:tr>" + zelle + kontakt +
           "<w:p><w:r><w:t>[Ansprechpartner] </w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:sectPr/>",
       {" "}},
      {"neben anderem Inhalt geht der leere Absatz der Zelle",
       "<w:tbl><w:tr>" + zelle + kontakt + absatz("[Firma]") + "</w:tc></w:tr></w:tbl>",
       {"ACME"}},
      {"nach einer Tabelle bleibt der leer gewordene Absatz, mit dem die Zelle endet",
       "<w:tbl><w:tr>" + zelle + absatz("[Firma]") + "<w:tbl/>" + kontakt + kontakt +
           "</w:tc></w:tr></w:tbl>",
       {"ACME", ""}},
      {"nach einer Tabelle geht der leer gewordene Absatz, dem ein Absatz folgt",
       "<w:tbl><w:tr>" + zelle + "<w:tbl/>" + kontakt + absatz("[Firma]") +
           "</w:tc></w:tr></w:tbl>",
       {"ACME"}},
      {"Inhaltssteuerelement darf leer werden",
       absatz("[Firma]") + "<w:sdt><w:sdtPr/><w:sdtContent>" + kontakt + "</w:sdtContent></w:sdt>" +
           "<w:customXml>" + kontakt + "</w:customXml>",
       {"ACME"}},
      {"Inhaltssteuerelement in der Zellmitte darf leer werden",
       "<w:tbl><w:tr>" + zelle + "<w:sdt><w:sdtContent>" + kontakt + "</w:sdtContent></w:sdt>" +
           absatz("[Firma]") + "</w:tc></w:tr></w:tbl>",
       {"ACME"}},
      {"Inhaltssteuerelement am Zellende behält seinen Absatz",
       "<w:tbl><w:tr>" + zelle + absatz("[Firma]") + "<w:sdt><w:sdtContent>" + kontakt + kontakt +
           "</w:sdtContent></w:sdt></w:tc></w:tr></w:tbl>",
       {"ACME", ""}},
      {"leeres Inhaltssteuerelement am Zellende: der Absatz davor bleibt",
       "<w:tbl><w:tr>" + zelle + kontakt + "<w:sdt><w:sdtContent>" + kontakt +
           "</w:sdtContent></w:sdt><w:sdt><w:sdtPr/></w:sdt></w:tc></w:tr></w:tbl>",
       {""}},
      {"Inhaltssteuerelement im Absatz wird gefüllt, der leere Absatz geht",
       std::string("<w:p><w:sdt><w:sdtContent><w:r><w:t>[Ansprechpartner]</w:t></w:r></"
                   "w:sdtContent></w:sdt></w:p>") +
           "<w:p><w:sdt><w:sdtContent><w:r><w:t>[Firma]</w:t></w:r></w:sdtContent></w:sdt></w:p>",
       {"ACME"}},
      {"leer gewordener Absatz mit Abschnittswechsel bleibt",
       absatz("[Firma]") +
           "<w:p><w:pPr><w:sectPr><w:headerReference "
           "w:id=\"rId1\"/></w:sectPr></w:pPr><w:r><w:t>[Ansprechpartner]</w:t></w:r></w:p>" +
           absatz("[Firma]"),
       {"ACME", "", "ACME"}},
      {"Textfeld: eigener Text und Absätze im Textfeld gefüllt, Leeres im Textfeld entfernt",
       "<w:p><w:r><w:t>Von [Name]</w:t></w:r>" +
           textfeld(absatz("[Firma]") + kontakt + absatz("[Name]")) +
           "<w:r><w:t xml:space=\"preserve\"> und [Firma]</w:t></w:r></w:p>",
       {"Von Erika und ACME", "ACME", "Erika"}},
      {"Textfeld mit nur einem leer gewordenen Absatz behält ihn",
       "<w:p>" + textfeld(kontakt) + "</w:p>",
       {"", ""}},
      {"Absatz mit Textfeld wird nicht entfernt",
       "<w:p><w:r><w:t>[Ansprechpartner]</w:t></w:r>" + textfeld(absatz("[Firma]")) + "</w:p>",
       {"", "ACME"}},
      {"Textfeld mit selbstschließendem Absatz",
       "<w:p><w:r><w:t>[Firma]</w:t></w:r>" + textfeld("<w:p w:rsidR=\"1\"/>") + "</w:p>",
       {"ACME", ""}},
      {"Textfeld im Textfeld",
       "<w:p>" +
           textfeld("<w:p><w:r><w:t>a[Name]</w:t></w:r>" + textfeld(absatz("[Firma]")) + "</w:p>") +
           "</w:p>",
       {"", "aErika", "ACME"}},
      // A blank paragraph goes; the markers it holds move, in their order,
      // to the start of the next paragraph, behind its properties, or to the
      // end of the one before where none follows.
      {"Lesezeichen beginnt in der leer gewordenen Zeile und endet in der nächsten",
       kontaktMit(anfang("1")) + zeile(firma + ende("1")),
       {"ACME"},
       {"bookmarkStart bookmarkEnd "}},
      {"Lesezeichen endet in der leer gewordenen Zeile, der letzten",
       "<w:p>" + anfang("1") + firma + "</w:p>" + kontaktMit("", ende("1")),
       {"ACME"},
       {"bookmarkStart bookmarkEnd "}},
      {"Lesezeichen ganz in der Zeile",
       kontaktMit(lesezeichen) + absatz("[Firma]"),
       {"ACME"},
       {"bookmarkStart bookmarkEnd "}},
      {"Lesezeichen in einem Link",
       kontaktMit("<w:hyperlink w:history=\"1\">" + anfang("1"), ende("1") + "</w:hyperlink>") +
           absatz("[Firma]"),
       {"ACME"},
       {"bookmarkStart bookmarkEnd "}},
      {"zwei leer gewordene Zeilen hintereinander",
       kontaktMit(anfang("1")) + kontaktMit(ende("1"), anker) + zeile(firma),
       {"ACME"},
       {"bookmarkStart bookmarkEnd anchor "}},
      {"zwei leer gewordene Zeilen am Ende",
       absatz("[Firma]") + kontaktMit(anfang("1")) + kontaktMit(ende("1")),
       {"ACME"},
       {"bookmarkStart bookmarkEnd "}},
      {"Kommentarbereich beginnt in der leer gewordenen Zeile",
       kontaktMit("<w:commentRangeStart w:id=\"0\"/>") +
           "<w:p><w:r><w:t>[Firma]</w:t></w:r><w:commentRangeEnd "
           "w:id=\"0\"/><w:r><w:commentReference "
           "w:id=\"0\"/></w:r></w:p>",
       {"ACME"},
       {"commentRangeStart commentRangeEnd commentReference "}},
      {"Kommentar ganz in der Zeile, mit seinem Verweis",
       kontaktMit("<w:commentRangeStart w:id=\"0\"/>",
                  "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r>") +
           absatz("[Firma]"),
       {"ACME"},
       {"commentRangeStart commentRangeEnd commentReference "}},
      // Tables and content controls: the markers cross a content control's
      // bounds, but not a table, and not a marker that stands between the
      // blocks.
      {"vor einer Tabelle: ans Ende der Zeile davor",
       absatz("[Firma]") + kontaktMit(lesezeichen) + tabelle,
       {"ACME", "Erika"},
       {"bookmarkStart bookmarkEnd ", ""}},
      {"nach einer Tabelle: an den Anfang der nächsten Zeile",
       tabelle + kontaktMit(lesezeichen) + zeile(firma),
       {"Erika", "ACME"},
       {"", "bookmarkStart bookmarkEnd "}},
      {"aus einem Inhaltssteuerelement hinaus",
       "<w:sdt><w:sdtContent>" + kontaktMit(lesezeichen) + "</w:sdtContent></w:sdt>" + zeile(firma),
       {"ACME"},
       {"bookmarkStart bookmarkEnd "}},
      {"in ein Inhaltssteuerelement hinein",
       kontaktMit(lesezeichen) + "<w:sdt><w:sdtPr/><w:sdtContent>" + zeile(firma) +
           "</w:sdtContent></w:sdt>",
       {"ACME"},
       {"bookmarkStart bookmarkEnd "}},
      {"Marke zwischen den Blöcken: die Marken bleiben vor ihr",
       absatz("[Firma]") + kontaktMit(anfang("2")) + ende("2") + absatz("[Name]"),
       {"ACME", "Erika"},
       {"bookmarkStart ", ""}},
      {"im Textfeld",
       "<w:p>" + textfeld(kontaktMit(lesezeichen) + zeile(firma)) + "</w:p>",
       {"", "ACME"},
       {"", "bookmarkStart bookmarkEnd "}},
      // Where no paragraph beside it can take what it holds, the line stays,
      // emptied; between two tables it stays anyway, since Word would join
      // them.
      {"einzige Zeile, mit einem Kommentar",
       kontaktMit("<w:commentRangeStart w:id=\"0\"/>",
                  "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r>"),
       {""},
       {"commentRangeStart commentRangeEnd commentReference "}},
      {"zwischen Anfang und Tabelle, mit einem Lesezeichen",
       kontaktMit(lesezeichen) + tabelle,
       {"", "Erika"},
       {"bookmarkStart bookmarkEnd ", ""}},
      {"zwischen Anfang und Tabelle, ohne Marken", kontakt + tabelle, {"Erika"}},
      {"zwischen zwei Tabellen", tabelle + kontakt + tabelle, {"Erika", "", "Erika"}},
      {"zwei Zeilen zwischen zwei Tabellen: die letzte bleibt mit den Marken beider",
       tabelle + kontaktMit(anfang("1")) + kontaktMit(ende("1")) + tabelle,
       {"Erika", "", "Erika"},
       {"", "bookmarkStart bookmarkEnd ", ""}},
      {"Inhaltssteuerelement zwischen zwei Tabellen",
       tabelle + "<w:sdt><w:sdtContent>" + kontakt + "</w:sdtContent></w:sdt>" + tabelle,
       {"Erika", "", "Erika"}},
      {"zwischen Marken außerhalb der Absätze",
       anfang("1") + kontaktMit(ende("1") + anfang("2")) + ende("2"),
       {""},
       {"bookmarkEnd bookmarkStart "}},
      {"Ende und Anfang mit derselben Kennung",
       anfang("1") + kontaktMit(ende("1") + anfang("1")) + ende("1"),
       {""}},
      {"einzige Zeile einer Zelle",
       "<w:tbl><w:tr>" + zelle + kontaktMit(lesezeichen) + "</w:tc></w:tr></w:tbl>",
       {""},
       {"bookmarkStart bookmarkEnd "}},
      {"zwei Zeilen einer Zelle: die letzte bleibt mit den Marken beider",
       "<w:tbl><w:tr>" + zelle + kontaktMit(anfang("1")) + kontaktMit(ende("1")) +
           "</w:tc></w:tr></w:tbl>",
       {""},
       {"bookmarkStart bookmarkEnd "}},
      {"Lesezeichen in gelöschtem Text",
       kontaktMit("<w:del w:id=\"9\">" + lesezeichen + "</w:del>") + absatz("[Firma]"),
       {"", "ACME"}},
      // What the line shows, or what reaches beyond it and cannot be moved
      // alone, keeps it, emptied.
      {"Fußnoten- und Endnotenverweis",
       kontaktMit("<w:r><w:footnoteReference w:id=\"1\"/></w:r>") +
           kontaktMit("", "<w:r><w:endnoteReference w:id=\"1\"/></w:r>"),
       {"", ""}},
      {"Feld beginnt im leer gewordenen Absatz und endet im nächsten",
       kontaktMit(feld("begin") + "<w:r><w:instrText> TOC </w:instrText></w:r>" +
                  feld("separate")) +
           "<w:p><w:r><w:t>[Firma]</w:t></w:r>" + feld("end") + "</w:p>",
       {"", "ACME"}},
      {"Feld trennt sich im leer gewordenen Absatz, ein Absatz ohne Feldzeichen geht",
       "<w:p>" + feld("begin") + "<w:r><w:t>[Firma]</w:t></w:r></w:p>" + kontakt +
           kontaktMit(feld("separate")) + "<w:p><w:r><w:t>[Firma]</w:t></w:r>" + feld("end") +
           "</w:p>",
       {"ACME", "", "ACME"}},
      {"Feld endet im leer gewordenen Absatz, nach einem ganzen Feld darin",
       "<w:p>" + feld("begin") + "<w:r><w:t>[Firma]</w:t></w:r></w:p>" +
           kontaktMit(feld("begin") + feld("separate") + feld("end") + feld("end")),
       {"ACME", ""}},
      {"ganzes Feld ohne Ergebnis geht mit dem Absatz",
       kontaktMit(feld("begin") + "<w:r><w:instrText> DOCVARIABLE x </w:instrText></w:r>" +
                  feld("separate") + feld("end")) +
           absatz("[Firma]"),
       {"ACME"}},
      {"unbekanntes Feldzeichen", kontaktMit(feld("anders")), {""}},
      {"Zeichnung in Ersatzinhalt außerhalb eines Laufs",
       kontaktMit("<mc:AlternateContent><mc:Choice>" + anker +
                  "</mc:Choice></mc:AlternateContent>") +
           absatz("[Firma]"),
       {"", "ACME"},
       {"anchor ", ""}},
      // A floating drawing moves, one in the line keeps it, an inline
      // picture goes with it.
      {"eingebundenes Objekt",
       kontaktMit("<w:r><w:object><v:shape style=\"width:9pt\"/></w:object></w:r>") +
           absatz("[Firma]"),
       {"", "ACME"},
       {"object ", ""}},
      {"eingebundenes Bild geht mit der Zeile",
       kontaktMit("<w:r><w:drawing><wp:inline><wp:docPr id=\"1\"/></wp:inline></w:drawing></w:r>") +
           absatz("[Firma]"),
       {"ACME"}},
      // A paragraph is filled where its tags read "<w:p>" or "<w:p ...>" and
      // "</w:p>" and no other "</w:p>" stands in it.
      {"Kommentar im Absatz", "<w:p><!-- [Name] --><w:r><w:t>[Firma]</w:t></w:r></w:p>", {"ACME"}},
      {"Endtag in Kommentar, CDATA oder Verarbeitungsanweisung: der Absatz bleibt",
       "<w:p><w:r><w:t>[Firma]</w:t></w:r><!-- </w:p> --></w:p>"
       "<w:p><w:r><w:t>[Firma]</w:t></w:r><![CDATA[</w:p>]]></w:p>"
       "<w:p><?x </w:p>?><w:r><w:t>[Firma]</w:t></w:r></w:p>",
       {"[Firma]", "[Firma]", "[Firma]"}},
      {"Endtag mit Leerzeichen, Starttag mit Zeilenumbruch: der Absatz bleibt",
       "<w:p><w:r><w:t>[Firma]</w:t></w:r></w:p >"
       "<w:p\nw:rsidR=\"1\"><w:r><w:t>[Firma]</w:t></w:r></w:p>",
       {"[Firma]", "[Firma]"}},
      {"Endtag im Kommentar eines Absatzes mit Textfeld: er wird gefüllt",
       "<w:p><!-- </w:p> --><w:r><w:t>[Firma]</w:t></w:r>" + textfeld(absatz("[Name]")) + "</w:p>",
       {"ACME", "Erika"}},
      {"Kommentar, der mit \"<!-->\" beginnt, endet erst an \"-->\"",
       "<!--> <w:p> -->" + absatz("[Firma]"),
       {"ACME"}},
  };
  std::vector<Fall> alle = faelle;
  // The other pairs by w:id: permission and move ranges.
  for (const std::string paar : {"w:perm", "w:moveFromRange", "w:moveToRange"}) {
    const std::string kurz = paar.substr(2);
    alle.push_back({paar + " beginnt in der leer gewordenen Zeile",
                    kontaktMit("<" + paar + "Start w:id=\"3\"/>") + "<w:p><" + paar +
                        "End w:id=\"3\"/><w:r><w:t>[Firma]</w:t></w:r></w:p>",
                    {"ACME"},
                    {kurz + "Start " + kurz + "End "}});
    alle.push_back(
        {paar + " endet in der einzigen Zeile, vor ihr beginnt er außerhalb der Absätze",
         "<" + paar + "Start w:id=\"3\"/>" + kontaktMit("", "<" + paar + "End w:id=\"3\"/>"),
         {""},
         {kurz + "End "}});
    alle.push_back({paar + " ganz in der Zeile",
                    kontaktMit("<" + paar + "Start w:id=\"3\"/>", "<" + paar + "End w:id=\"3\"/>") +
                        absatz("[Firma]"),
                    {"ACME"},
                    {kurz + "Start " + kurz + "End "}});
  }
  // Floating drawings: a DrawingML anchor, VML placed absolutely (in
  // w:pict or, as an object, in w:object), a shape with its VML fallback.
  for (const auto& [art, lauf, marken] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"verankerte Zeichnung", anker, "anchor "},
           {"schwebende VML-Form",
            "<w:r><w:pict><v:shape style=\"position:absolute;margin-left:9pt\"/></w:pict></w:r>",
            "pict "},
           {"schwebendes Objekt",
            "<w:r><w:object><v:shape style=\"width:9pt; position : absolute\"/></w:object></w:r>",
            "object "},
           {"Form mit Ersatzdarstellung",
            "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor/></"
            "w:drawing></mc:Choice><mc:Fallback><w:pict><v:rect "
            "style=\"position:absolute\"/></w:pict></mc:Fallback></mc:AlternateContent></w:r>",
            "anchor pict "}}) {
    alle.push_back(
        {art + " zieht in die nächste Zeile", kontaktMit(lauf) + zeile(firma), {"ACME"}, {marken}});
    alle.push_back({art + " zieht ans Ende der Zeile davor",
                    absatz("[Firma]") + kontaktMit("", lauf),
                    {"ACME"},
                    {marken}});
  }
  for (const Fall& fall : alle) {
    SCOPED_TRACE(fall.name);
    const std::string rein = teil(fall.rein);
    const std::string raus = fuelleXML(rein, f);
    EXPECT_EQ(texteVon(raus), fall.sichtbar) << raus;
    const Pruefer vorher = pruefe(rein);
    const Pruefer nachher = pruefe(raus);
    EXPECT_EQ(nachher.fehler, std::vector<std::string>{}) << raus;
    EXPECT_EQ(nachher.verweise, vorher.verweise) << raus;
    EXPECT_EQ(nachher.folge, vorher.folge) << raus;
    if (!fall.marken.empty()) {
      EXPECT_EQ(markenVon(nachher), fall.marken) << raus;
    }
  }
}

// What an emptied line hands on, byte for byte: its markers whole and, of
// a run with a floating drawing or a comment reference, the run's tags, its
// properties and that child, not its text or tab. It goes behind the
// properties of the next paragraph (a record of their changes included) or
// its start tag, or before the end tag of the one before; a paragraph
// written "<w:p .../>" opens for it.
TEST(Vorlage, LeereZeileGibtWeiter) {
  struct Fall {
    std::string name;
    std::string rein;  // body content
    std::string raus;
  };
  const felder f = {{"Firma", "ACME"}, {"Ansprechpartner", ""}};
  const std::string acme = "<w:r><w:t xml:space=\"preserve\">ACME</w:t></w:r>";
  const std::string zeichnung =
      "<w:drawing><wp:anchor><wp:docPr id=\"1\"/></wp:anchor></w:drawing>";
  const std::string eigenschaften =
      "<w:pPr><w:jc w:val=\"left\"/><w:pPrChange w:id=\"2\"><w:pPr><w:jc "
      "w:val=\"right\"/></w:pPr></w:pPrChange></w:pPr>";
  const std::vector<Fall> faelle = {
      {"Lauf mit Zeichnung hinter die Eigenschaften der nächsten Zeile",
       "<w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr><w:bookmarkStart w:id=\"1\" "
       "w:name=\"_Hlk1\"/><w:r "
       "w:rsidR=\"1\"><w:rPr><w:b/></w:rPr><w:t>[Ansprechpartner]</w:t><w:tab/>" +
           zeichnung + "</w:r><w:proofErr w:type=\"spellStart\"/></w:p><w:p>" + eigenschaften +
           "<w:r><w:t>[Firma]</w:t></w:r><w:bookmarkEnd w:id=\"1\"/></w:p>",
       "<w:p>" + eigenschaften +
           "<w:bookmarkStart w:id=\"1\" w:name=\"_Hlk1\"/><w:r "
           "w:rsidR=\"1\"><w:rPr><w:b/></w:rPr>" +
           zeichnung + "</w:r>" + acme + "<w:bookmarkEnd w:id=\"1\"/></w:p>"},
      {"Kommentar ans Ende der Zeile davor",
       "<w:p><w:commentRangeStart w:id=\"0\"/><w:r><w:t>[Firma]</w:t></w:r></w:p><w:p><w:r><w:t>["
       "Ansprechpartner]</w:t></w:r><w:commentRangeEnd w:id=\"0\"/><w:r><w:rPr><w:rStyle "
       "w:val=\"K\"/></w:rPr><w:t xml:space=\"preserve\"> </w:t><w:commentReference "
       "w:id=\"0\"/></w:r></w:p><w:sectPr/>",
       "<w:p><w:commentRangeStart w:id=\"0\"/>" + acme +
           "<w:commentRangeEnd w:id=\"0\"/><w:r><w:rPr><w:rStyle "
           "w:val=\"K\"/></w:rPr><w:commentReference w:id=\"0\"/></w:r></w:p><w:sectPr/>"},
      {"Zeile ohne Eigenschaften: hinter ihren Starttag",
       "<w:p><w:r><w:t>[Ansprechpartner]</w:t></w:r><w:bookmarkStart w:id=\"1\"/><w:bookmarkEnd "
       "w:id=\"1\"/></w:p><w:p w:rsidR=\"2\"><w:r><w:t>[Firma]</w:t></w:r></w:p>",
       "<w:p w:rsidR=\"2\"><w:bookmarkStart w:id=\"1\"/><w:bookmarkEnd w:id=\"1\"/>" + acme +
           "</w:p>"},
      {"Zeile ohne Platzhalter, mit leeren Eigenschaften",
       "<w:p><w:r><w:t>[Ansprechpartner]</w:t></w:r><w:bookmarkStart w:id=\"1\"/><w:bookmarkEnd "
       "w:id=\"1\"/></w:p><w:p><w:pPr/><w:r><w:t>Text</w:t></w:r></w:p>",
       "<w:p><w:pPr/><w:bookmarkStart w:id=\"1\"/><w:bookmarkEnd "
       "w:id=\"1\"/><w:r><w:t>Text</w:t></w:r></w:p>"},
      {"selbstschließende Zeile nimmt von beiden Seiten auf",
       "<w:p><w:bookmarkStart w:id=\"1\"/><w:r><w:t>[Ansprechpartner]</w:t></w:r></w:p><w:p "
       "w:rsidR=\"1\"/><w:p><w:r><w:t>[Ansprechpartner]</w:t></w:r><w:bookmarkEnd "
       "w:id=\"1\"/></w:p>",
       "<w:p w:rsidR=\"1\"><w:bookmarkStart w:id=\"1\"/><w:bookmarkEnd w:id=\"1\"/></w:p>"},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    EXPECT_EQ(fuelleXML(teil(fall.rein), f), teil(fall.raus));
  }
}

// Both writers of filled text break a value's lines: the one for a
// paragraph around text boxes and the one for the paragraphs inside them.
TEST(Vorlage, UmbruchImAbsatzUmEinTextfeldUndDarin) {
  const auto mitTextfeld = [](const std::string& text) {
    return teil("<w:p><w:r>" + text + "</w:r><w:r><w:drawing><wps:txbx><w:txbxContent><w:p><w:r>" +
                text + "</w:r></w:p></w:txbxContent></wps:txbx></w:drawing></w:r></w:p>");
  };
  EXPECT_EQ(fuelleXML(mitTextfeld("<w:t>[Zeilen]</w:t>"), {{"Zeilen", "a\r\nb"}}),
            mitTextfeld("<w:t xml:space=\"preserve\">a</w:t><w:br/><w:t "
                        "xml:space=\"preserve\">b</w:t>"));
}

TEST(Vorlage, FuelleXMLLaesstAllesAusserhalbDerAbsaetzeStehen) {
  const std::string vorn =
      "<?xml version=\"1.0\"?>\n<w:hdr xmlns:w=\"urn:w\"><!-- <w:p> --><w:sdt><w:sdtContent>";
  const std::string hinten = "</w:sdtContent></w:sdt></w:hdr>";
  const std::string rein = vorn + absatz("[Firma] &amp; [Firma]") + hinten;
  EXPECT_EQ(fuelleXML(rein, {{"Firma", "A"}}),
            vorn + "<w:p><w:r><w:t xml:space=\"preserve\">A &amp; A</w:t></w:r></w:p>" + hinten);
  // A header keeps a paragraph: its only one stays, emptied, also beside a
  // table, and so does the last of its paragraphs in content controls.
  for (const std::string& innen : {absatz("[Firma]"), "<w:tbl/>" + absatz("[Firma]"),
                                   "<w:sdt><w:sdtContent>" + absatz("[Firma]") + absatz("[Firma]") +
                                       "</w:sdtContent></w:sdt>"}) {
    SCOPED_TRACE(innen);
    const std::string kopf = "<w:hdr xmlns:w=\"urn:w\">" + innen + "</w:hdr>";
    EXPECT_EQ(texteVon(fuelleXML(kopf, {{"Firma", ""}})), std::vector<std::string>{""});
  }
  // Markup that does not nest is left alone rather than guessed at.
  const std::string kaputt = "<w:body>" + absatz("[Firma]") + "</w:tc>";
  EXPECT_EQ(fuelleXML(kaputt, {{"Firma", "A"}}), kaputt);
}

// Random bodies built from the shapes word processors write: split runs,
// self-closing paragraphs and text elements, tables, text boxes in both
// renderings; among them contact lines that empty, holding markers,
// anchors and references. Whatever the mix, the filled part is well-formed,
// every cell and text box keeps a block-level element, no markup turns into
// text, no known placeholder within one paragraph survives, every marker
// and anchor is still there in its order, and an emptied contact line that
// holds nothing to keep it is gone where another paragraph stands beside
// it.
struct ZufallsTeil {
  std::mt19937 zufall{20261216};
  int wahl(int n) { return std::uniform_int_distribution<int>(0, n - 1)(zufall); }
  int naechsteId = 0;
  // For each flow of blocks being written (the body, a cell, a text box):
  // the ends of the ranges and fields begun in it, the latest last.
  std::vector<std::vector<std::string>> enden;

  static std::string feldzeichen(std::string_view typ) {
    return "<w:r><w:fldChar w:fldCharType=\"" + std::string(typ) + "\"/></w:r>";
  }
  // A range or field begun here ends in a later paragraph of the same flow,
  // or in this one; next to them stand ranges and fields wholly inside one
  // paragraph, references and drawings.
  std::string marke() {
    std::vector<std::string>& offen = enden.back();
    if (!offen.empty() && wahl(2)) {
      std::string ende = std::move(offen.back());
      offen.pop_back();
      return ende;
    }
    const std::string id = "w:id=\"" + std::to_string(naechsteId++) + "\"";
    static const char* paare[] = {"w:bookmark", "w:perm", "w:moveFromRange", "w:moveToRange"};
    static const char* einzeln[] = {
        "<w:r><w:footnoteReference w:id=\"1\"/></w:r>",
        "<w:r><w:endnoteReference w:id=\"2\"/></w:r>",
        "<w:r><w:drawing><wp:anchor><wp:docPr id=\"1\"/></wp:anchor></w:drawing></w:r>",
        "<w:r><w:pict><v:shape style=\"position:absolute\"/></w:pict></w:r>",
        "<w:r><w:object><v:shape/></w:object></w:r>",
        "<w:r><w:object><v:shape style=\"position:absolute\"/></w:object></w:r>",
        "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor><wp:docPr "
        "id=\"3\"/></wp:anchor></w:drawing></mc:Choice><mc:Fallback><w:pict><v:rect "
        "style=\"position:absolute\"/></w:pict></mc:Fallback></mc:AlternateContent></w:r>",
        "<w:r><w:rPr><w:rStyle w:val=\"K\"/></w:rPr><w:commentReference w:id=\"9\"/></w:r>",
        "<w:r><w:drawing><wp:inline><wp:docPr id=\"2\"/></wp:inline></w:drawing></w:r>"};
    switch (wahl(6)) {
      case 0: {
        const std::string paar = paare[wahl(std::size(paare))];
        offen.push_back("<" + paar + "End " + id + "/>");
        return "<" + paar + "Start " + id + "/>";
      }
      case 1:
        offen.push_back("<w:commentRangeEnd " + id + "/><w:r><w:commentReference " + id +
                        "/></w:r>");
        return "<w:commentRangeStart " + id + "/>";
      case 2:
        offen.push_back(feldzeichen("end"));
        offen.push_back(feldzeichen("separate"));
        return feldzeichen("begin") + "<w:r><w:instrText> PAGE </w:instrText></w:r>";
      case 3: return "<w:bookmarkStart " + id + " w:name=\"_GoBack\"/><w:bookmarkEnd " + id + "/>";
      case 4: return feldzeichen("begin") + feldzeichen("separate") + feldzeichen("end");
      default: return einzeln[wahl(std::size(einzeln))];
    }
  }
  std::string lauf() {
    static const char* stuecke[] = {
        "[Firma]",     "[Ansprechpartner]", "[Fir",     "ma]", "[", "]", "x ", "&amp;", " ",
        "[Unbekannt]", "&#91;Firma&#93;",   "[Strasse]"};
    switch (wahl(6)) {
      case 0: return "<w:r><w:t xml:space=\"preserve\"/></w:r>";
      case 1: return "<w:r><w:tab/></w:r>" + marke();
      default: {
        const std::string tag = wahl(2) ? "<w:t>" : "<w:t xml:space=\"preserve\">";
        return "<w:r><w:rPr><w:b/></w:rPr>" + tag + stuecke[wahl(std::size(stuecke))] +
               "</w:t></w:r>";
      }
    }
  }
  // A paragraph; the last of a flow ends all that is still open in it.
  std::string absatz(int tiefe, bool letzter = false) {
    if (!letzter && wahl(6) == 0) return "<w:p w:rsidR=\"00A1\" w:rsidRDefault=\"00A1\"/>";
    if (!letzter && wahl(4) == 0) {
      std::string k = "<w:p><w:pPr><w:pStyle w:val=\"Kontakt\"/></w:pPr>";
      if (wahl(3)) k += marke();
      k += "<w:r><w:t>[Ansprechpartner]</w:t></w:r>";
      if (wahl(2)) k += marke();
      return k + "</w:p>";
    }
    std::string p = "<w:p w:rsidR=\"00A1\"><w:pPr><w:pStyle w:val=\"S\"/></w:pPr>";
    for (int i = wahl(4); i >= 0; --i) {
      if (tiefe < 2 && wahl(8) == 0) {
        const std::string innen = fluss(tiefe + 1);
        p += "<w:r><mc:AlternateContent><mc:Choice><w:drawing><wps:txbx><w:txbxContent>" + innen +
             "</w:txbxContent></wps:txbx></w:drawing></mc:Choice><mc:Fallback><w:pict><v:textbox>"
             "<w:txbxContent>" +
             innen +
             "</w:txbxContent></v:textbox></w:pict></mc:Fallback>"
             "</mc:AlternateContent></w:r>";
      }
      p += lauf();
    }
    for (; letzter && !enden.back().empty(); enden.back().pop_back()) p += enden.back().back();
    return p + "</w:p>";
  }
  // Blocks as word processors write them: a cell ends with a paragraph,
  // possibly one inside a content control.
  std::string bloecke(int tiefe) {
    std::string b;
    for (int i = wahl(3); i >= 0; --i) {
      if (tiefe < 2 && wahl(5) == 0) {
        b += "<w:tbl><w:tr>";
        for (int j = wahl(3); j >= 0; --j) b += "<w:tc><w:tcPr/>" + fluss(tiefe + 1) + "</w:tc>";
        b += "</w:tr></w:tbl>";
      } else {
        b += absatz(tiefe);
      }
      if (wahl(6) == 0) b = "<w:sdt><w:sdtPr/><w:sdtContent>" + b + "</w:sdtContent></w:sdt>";
    }
    return b;
  }
  // The blocks of a body, cell or text box, ending with a paragraph.
  std::string fluss(int tiefe) {
    enden.emplace_back();
    std::string b = bloecke(tiefe);
    b += absatz(tiefe, true);
    enden.pop_back();
    return b;
  }
};

TEST(VorlageLangsam, ZufaelligeTeileBleibenGueltig) {
  ZufallsTeil z;
  const felder f = {
      {"Firma", "ACME"}, {"Ansprechpartner", " "}, {"Strasse", "Hof 3\r\nHinterhaus"}};
  for (int runde = 0; runde < 300; ++runde) {
    const std::string rein =
        R"(<w:document xmlns:w="urn:w" xmlns:wps="urn:wps" xmlns:v="urn:v" xmlns:mc="urn:mc"><w:body>)" +
        z.fluss(0) + "<w:sectPr/></w:body></w:document>";
    const std::string raus = fuelleXML(rein, f);
    SCOPED_TRACE(rein);
    const auto texte = absatzTexte(raus);
    ASSERT_TRUE(texte.has_value()) << raus;
    for (const std::string& t : *texte) {
      EXPECT_EQ(t.find('<'), std::string::npos) << t;
      EXPECT_EQ(t.find("[Firma]"), std::string::npos) << t;
      EXPECT_EQ(t.find("[Ansprechpartner]"), std::string::npos) << t;
      EXPECT_EQ(t.find_first_of("\r\n"), std::string::npos) << t;
    }
    const Pruefer vorher = pruefe(rein);
    ASSERT_EQ(vorher.fehler, std::vector<std::string>{});
    const Pruefer nachher = pruefe(raus);
    EXPECT_EQ(nachher.fehler, std::vector<std::string>{}) << raus;
    EXPECT_EQ(nachher.verweise, vorher.verweise) << raus;
    EXPECT_EQ(nachher.folge, vorher.folge) << raus;
    std::set<std::pair<int, int>> plaetze;
    for (const Pruefer::Absatz& a : nachher.absaetze) plaetze.insert({a.eltern, a.platz});
    for (const Pruefer::Absatz& a : nachher.absaetze) {
      if (a.stil != "Kontakt" || a.fest) continue;
      EXPECT_FALSE(plaetze.contains({a.eltern, a.platz - 1}) ||
                   plaetze.contains({a.eltern, a.platz + 1}))
          << raus;
    }
  }
}

// Text boxes nest paragraphs in paragraphs; a hostile template nests them
// deep. Every level is filled in its own text.
TEST(AngriffVorlage, TiefVerschachtelteAbsaetzeWerdenAlleGefuellt) {
  const felder f = {{"Firma", "Muster GmbH"}};
  std::string vorher = "<w:body>", nachher = "<w:body>";
  for (int i = 0; i < 300; ++i) {
    vorher += "<w:p><w:r><w:t>[Firma]</w:t></w:r>";
    nachher += "<w:p><w:r><w:t xml:space=\"preserve\">Muster GmbH</w:t></w:r>";
  }
  for (int i = 0; i < 300; ++i) {
    vorher += "</w:p>";
    nachher += "</w:p>";
  }
  EXPECT_EQ(fuelleXML(vorher + "</w:body>", f), nachher + "</w:body>");
}

}  // namespace
