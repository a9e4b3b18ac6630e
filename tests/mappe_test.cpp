/*
 * Checks the workbook reader with files that LibreOffice wrote and with packages built in memory.
 * The usual path for the latter is that sheet XML goes into Mappenteile, mappenTeile makes package
 * entries of it, zip makes bytes, Mappe::ausBytes opens them and zeilen reads one sheet by name;
 * broken packages come from changing an entry or a byte on the way. The helpers zeilenAus and
 * fehlerVon fold success and failure into one comparable value. Faults in the package, the
 * workbook part, styles or shared strings show at the opening, faults in a sheet's XML when that
 * sheet is read.
 */
#include "mappe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bewerbungsliste.h"
#include "dateien.h"
#include "testmappe.h"
#include "xmlstrom.h"
#include "zipformat.h"

namespace {

using mappe::Mappe;
using mappe::Zeilen;

const std::string ordner = std::string(TESTDATEN) + "/mappe/";

// The rows, or the error text in their place, so that a failure shows it.
Zeilen zeilenAus(const Mappe& m, std::string_view blatt) {
  auto z = m.zeilen(blatt);
  if (!z) return {{"FEHLER: " + z.error().text}};
  return *z;
}

// The prefix differs from the one for reading, so a failed comparison tells at which of the two
// steps the error arose.
Zeilen zeilenAus(const Ergebnis<Mappe>& m, std::string_view blatt) {
  if (!m) return {{"FEHLER beim Öffnen: " + m.error().text}};
  return zeilenAus(*m, blatt);
}

std::string fehlerVon(const Ergebnis<Mappe>& m) {
  return m ? std::string("kein Fehler") : m.error().text;
}

// Success becomes the text "kein Fehler", so a missing error shows as an ordinary mismatch and
// error() is not called on a good result.
std::string fehlerVon(const Mappe& m, std::string_view blatt) {
  auto z = m.zeilen(blatt);
  return z ? std::string("kein Fehler") : z.error().text;
}

// An opening error carries a prefix that the expected texts lack. A test that expects a sheet's
// error therefore also proves that the opening succeeded.
std::string fehlerVon(const Ergebnis<Mappe>& m, std::string_view blatt) {
  if (!m) return "FEHLER beim Öffnen: " + m.error().text;
  return fehlerVon(*m, blatt);
}

// Takes the complete part, declaration and root element included, so a test can choose the
// encoding or leave out <sheetData>. mitDaten below supplies that frame itself.
Mappenteile einBlatt(std::string xml) {
  Mappenteile teile;
  teile.blaetter = {{"Blatt", std::move(xml)}};
  return teile;
}

// A workbook with one sheet "Blatt" whose <sheetData> content is given;
// optional shared strings and styles.
std::string mitDaten(const std::string& daten, std::string sharedStrings = "",
                     std::string styles = "", std::string workbookPr = "") {
  // The arguments go in as raw XML without escaping. workbookPr is attribute text, such as
  // date1904="1" in ZahlenNachStil.
  Mappenteile teile;
  teile.blaetter = {
      {"Blatt", R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                "<sheetData>" +
                    daten + "</sheetData></worksheet>"}};
  teile.sharedStrings = std::move(sharedStrings);
  teile.styles = std::move(styles);
  teile.workbookPr = std::move(workbookPr);
  return zip(mappenTeile(teile));
}

// ---------------------------------------------------------------------------
// Workbooks that LibreOffice Calc wrote (tests/daten/mappe/erzeuge.sh).

// A sheet and the rows the reader gives of it.
struct Blattfall {
  std::string blatt;
  Zeilen erwartet;
};

void pruefe(const Ergebnis<Mappe>& m, const std::vector<Blattfall>& faelle) {
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.blatt);
    EXPECT_EQ(zeilenAus(m, f.blatt), f.erwartet);
  }
}

TEST(Mappe, LiestWasLibreOfficeSchrieb) {
  const auto m = Mappe::oeffne(ordner + "allerlei.xlsx");
  ASSERT_TRUE(m) << m.error().text;
  // The names differ in case from the stored ones on purpose, and "öde" for "Öde" needs folding
  // beyond ASCII. Rows before and between filled ones are kept as empty rows, so positions stay
  // true: "Telefon" stands in the third row and has two empty rows above it. A format decides the
  // text, not the value alone: 1067 comes out as 1067 or as 01067.
  const std::vector<Blattfall> faelle = {
      {"Texte",
       {{"Firma", "", "Müller & Söhne „GmbH“"},
        {"Fett und kursiv", " Leer  zeichen ", "Zeile eins\nZeile zwei", "Firma"},
        {},
        {},
        {"verbunden", "", "😀 ∑ 日本"},
        {"", "", "", "in versteckter Zeile"}}},  // the coloured empty row after it is dropped
      // Formatted numbers as LibreOffice set to German shows them (erzeuge.sh
      // prints it); unformatted ones in the General display as stored.
      {"Zahlen",
       {{"1067", "01067", "4915112345678", "1067"},  // plain, 00000, bold General, coloured General
        {"0.5", "-12.25", "0.0000001", "123456789012", "1.23456789012346E+17", "0.3"},
        {"26%", "1.234.567,89", "1,23E+04", "1.234,50 €"},
        {"15.03.2023", "15. März 2023", "18:30", "01.03.1900"}}},
      // The formula =A1 on a logical value is stored as the number 1 under
      // the format "WAHR";"WAHR";"FALSCH".
      {"Formeln", {{"TRUE", "FALSE", "3", "", "Hallo"}, {"#DIV/0!", "#N/A", "WAHR", ""}}},
      {"versteckt", {{"geheim"}}},
      {"MEINE DATEN", {{}, {}, {"Telefon", "3012345678"}}},
      {"öde", {}},
  };
  pruefe(m, faelle);
  // Names are not trimmed: a blank at the end makes it another sheet.
  EXPECT_EQ(fehlerVon(m, "Texte "), "das Blatt \"Texte \" gibt es nicht");
  // The names as the workbook stores them, in its order, name the same sheets.
  const std::vector<std::string> gespeichert = {"Texte",     "Zahlen",      "Formeln",
                                                "Versteckt", "Meine Daten", "Öde"};
  // The loop below indexes both lists with one counter, so their lengths have to agree first.
  ASSERT_EQ(gespeichert.size(), faelle.size());
  for (std::size_t i = 0; i < faelle.size(); ++i) {
    SCOPED_TRACE(gespeichert[i]);
    EXPECT_EQ(zeilenAus(m, gespeichert[i]), faelle[i].erwartet);
  }
}

// A list from LibreOffice set to German. The column "Betrag" of
// "Bewerbungen" holds a salary, a decimal and an amount with cents under
// formats of the document's own locale, saved without a locale tag as a
// German Excel saves them; "Formate" holds formats that name their locale
// and others. The expected texts are LibreOffice's own display of the same
// source in the same German setting: erzeuge.sh prints each sheet as a CSV
// export with "save cell contents as shown". (Numbers in unformatted cells,
// which LibreOffice shows as 0,5, are left out: those keep the General
// display as stored, 0.5, tested above.)
TEST(Mappe, ZahlenWieLibreOfficeSieDeutschZeigt) {
  // A locale named in the format decides the separators: 1,234.50 for English, 1'234.50 for Swiss
  // German and 1.234,50 for Austrian German.
  const std::vector<Blattfall> faelle = {
      {"Bewerbungen",
       {{"Firma", "Strasse", "PLZ", "Ort", "Stelle", "Betrag"},
        {"Müller & Söhne GmbH", "Hauptstraße 1", "10115", "Berlin", "Buchhalterin", "45.000 €"},
        {"Stadtwerke Leipzig", "Augustusplatz 7", "04109", "Leipzig", "Sachbearbeiter", "3,50"},
        {"Rhein-Logistik AG", "Am Hafen 3", "50667", "Köln", "Disponentin", "45.000,50 €"}}},
      {"Formate",
       {{"Gehalt, Deutsch", "45.000 €"},
        {"Dezimal, Deutsch", "3,50"},
        {"Euro, Deutsch", "45.000,50 €"},
        {"Englisch (USA)", "1,234.50"},
        {"Dollar", "$1,234.50"},
        {"Datum, Englisch (USA)", "Monday, March 1, 2027"},
        {"Englisch (GB)", "1,234.50"},
        {"Deutsch (Schweiz)", "1'234.50"},
        {"Deutsch (Österreich)", "1.234,50"},
        {"PLZ mit Tausendern", "10.115"},
        {"Prozent", "25,6 %"},
        {"Wissenschaftlich", "1,23E+04"},
        {"Bruch", "1 1/2"},
        {"Datum, lang", "Montag, 1. März 2027"},
        {"Minuten und Sekunden", "01:30,5"},
        {"Zahl als Text formatiert", "0,5"}}},
  };
  pruefe(Mappe::oeffne(ordner + "zahlen.xlsx"), faelle);
}

TEST(Mappe, VonGleichnamigenBlaetternZaehltDasErste) {
  const auto m = Mappe::ausBytes(
      testmappe({{"Daten", {{"eins"}}}, {"DATEN", {{"zwei"}}}, {"daten", {{"drei"}}}}));
  // Even the exact spelling "DATEN" gives "eins" and not "zwei": the lookup ignores case and takes
  // the first match, without preferring an exact one.
  for (const std::string name : {"Daten", "DATEN", "daten", "dAtEn"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(zeilenAus(m, name), (Zeilen{{"eins"}}));
  }
}

TEST(Mappe, Datumssystem1904VonLibreOffice) {
  // In this date system day 0 is 1 January 1904. The plain number 1067 stays untouched, as the
  // system matters for date formats alone.
  EXPECT_EQ(zeilenAus(Mappe::oeffne(ordner + "datum1904.xlsx"), "Tage"),
            (Zeilen{{"15.03.2023", "01.01.1904", "1067"}}));
}

// ---------------------------------------------------------------------------
// Hand-made packages: what no spreadsheet program writes.

TEST(Mappe, TestmappeKommtUnveraendertZurueck) {
  // Covers what a round trip can lose: gaps inside a row, an empty row, markup characters, tab and
  // line break. XML 1.0 cannot hold "\x01" at all, so it comes back only if the reader undoes an
  // escape in the text. The sheet stands second, so the lookup cannot just take the first.
  const Zeilen zeilen = {
      {"Firma", "", "PLZ"}, {}, {"A & B <x>", "", "", "\"q\""}, {"Tab\tund\nZeile", "\x01"}};
  EXPECT_EQ(zeilenAus(Mappe::ausBytes(testmappe({{"Eins", {{"x"}}}, {"Bewerbungen", zeilen}})),
                      "bewerbungen"),
            zeilen);
}

TEST(Mappe, ZellenOhneBezugUndInlineTexte) {
  // A row without r follows the row before it, and a cell without r the cell before it. So C3
  // leaves two blanks in front and "d" lands in column D; r="6" leaves rows 4 and 5 empty, and the
  // last row becomes row 7. Runs of rich text are joined, while the reading aid in <rPh> is left
  // out.
  const std::string daten =
      R"(<row><c t="inlineStr"><is><t>a</t></is></c><c t="inlineStr"><is><t>b</t></is></c></row>)"
      R"(<row/>)"
      R"(<row><c r="C3" t="inlineStr"><is><r><t>rich</t></r><r><rPr><b/></rPr><t xml:space="preserve"> text</t></r>)"
      R"(<rPh sb="0" eb="1"><t>ルビ</t></rPh></is></c><c t="inlineStr"><is><t>d</t></is></c></row>)"
      R"(<row r="6"><c r="B6"><v>5</v></c></row>)"
      R"(<row><c t="inlineStr"><is><t>nach 6</t></is></c></row>)";
  EXPECT_EQ(zeilenAus(Mappe::ausBytes(mitDaten(daten)), "Blatt"),
            (Zeilen{{"a", "b"}, {}, {"", "", "rich text", "d"}, {}, {}, {"", "5"}, {"nach 6"}}));
}

TEST(Mappe, GemeinsameTexteEscapesUndFormeln) {
  // Escapes are decoded once, from left to right: _x005F_ gives an underscore, and the x0041_
  // behind it stays text instead of becoming an A. The two surrogate halves D83D and DE00 join to
  // one character. What lacks four hex digits, such as _x00G1_ or _x12_, stays as written.
  const std::string texte =
      R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
      R"(<si><t>eins</t></si>)"
      R"(<si><r><t>Fett</t></r><r><rPr><b/></rPr><t xml:space="preserve"> und mehr</t></r><rPh><t>ふりがな</t></rPh></si>)"
      R"(<si><t>Tab_x0009_Ende_x005F_x0041_ A_x0041_ _xD83D__xDE00_ _x00G1_ _x12_</t></si>)"
      R"(<si><t/></si>)"
      "</sst>";
  // Index 99 lies past the four shared texts and gives an empty cell, not an error. A formula
  // without a stored value, like NOW() here, is empty too, because the reader takes stored results
  // and calculates nothing. Escapes count in formula results as well: _x0041_ becomes A.
  const std::string daten =
      R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c></row>)"
      R"(<row r="2"><c r="A2" t="s"><v>3</v></c><c r="B2" t="s"><v>99</v></c><c r="C2" t="str"><f>A1&amp;""</f><v>_x0041_</v></c></row>)"
      R"(<row r="3"><c r="A3" t="str"><f>""</f><v></v></c></row>)"
      R"(<row r="4"><c r="A4"><f>NOW()</f></c><c r="B4" t="b"><v>1</v></c><c r="C4" t="b"><f>1=2</f><v>0</v></c>)"
      R"(<c r="D4" t="e"><f>1/0</f><v>#DIV/0!</v></c><c r="E4" t="str"><f>""</f><v/></c></row>)"
      R"(<row r="5"><c r="A5" t="s"><v>3</v></c><c r="B5" t="inlineStr"><is><t></t></is></c></row>)";
  // Four rows come back from five: row 5 holds nothing but empty texts and falls away at the end,
  // while row 3 stays for its formula.
  EXPECT_EQ(zeilenAus(Mappe::ausBytes(mitDaten(daten, texte)), "Blatt"),
            (Zeilen{{"eins", "Fett und mehr", "Tab\tEnde_x0041_ AA 😀 _x00G1_ _x12_"},
                    {"", "", "A"},
                    {""},  // a formula with an empty result is a present cell
                    {"", "TRUE", "FALSE", "#DIV/0!", ""}}));
}

TEST(Mappe, BeachtetDieKodierungDesTeils) {
  // The single byte FC is ü in ISO-8859-1 but invalid in UTF-8, so the name comes out right only
  // if the declaration is obeyed.
  Mappenteile latin1 = einBlatt(
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
      "<row><c t=\"inlineStr\"><is><t>M\xFCller</t></is></c></row></sheetData></worksheet>");
  EXPECT_EQ(zeilenAus(Mappe::ausBytes(zip(mappenTeile(latin1))), "Blatt"), (Zeilen{{"Müller"}}));
}

TEST(Mappe, ZahlenNachStil) {
  // The s of a cell is an index into cellXfs, which then names the number format. The date format
  // in cellStyleXfs is a decoy: a reader that looked there would show the cell with s="0" as a
  // date.
  const std::string stile =
      R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
      R"(<numFmts count="2"><numFmt numFmtId="164" formatCode="00000"/><numFmt numFmtId="165" formatCode="[$-407]dddd"/></numFmts>)"
      R"(<cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>)"
      R"(<cellXfs count="6"><xf numFmtId="0"/><xf numFmtId="0" fontId="1" applyFont="1"/><xf numFmtId="164"/>)"
      R"(<xf numFmtId="14"/><xf numFmtId="165"/><xf numFmtId="10"/></cellXfs></styleSheet>)";
  // Index 77 lies past the six styles and falls back to the General display, which keeps 15
  // significant digits: 0.30000000000000004 becomes 0.3. Text that is no number passes unchanged.
  // With the format 00000 the sign does not count as a digit, so -1067 gives -01067.
  const std::string daten =
      R"(<row><c s="0"><v>4915112345678</v></c><c s="1"><v>4915112345678</v></c><c s="2"><v>1067</v></c>)"
      R"(<c s="3"><v>45000</v></c><c s="4"><v>45000</v></c><c s="5"><v>0.5</v></c><c s="77"><v>0.30000000000000004</v></c>)"
      R"(<c><v>1.2345678901234568E+17</v></c><c><v>kein Zahl</v></c><c s="2"><v>-1067</v></c></row>)";
  EXPECT_EQ(zeilenAus(Mappe::ausBytes(mitDaten(daten, "", stile)), "Blatt"),
            (Zeilen{{"4915112345678", "4915112345678", "01067", "15.03.2023", "Mittwoch", "50,00%",
                     "0.3", "1.23456789012346E+17", "kein Zahl", "-01067"}}));
  // The same 45000 lies 1462 days later in the 1904 system: four years and one day after
  // 15.03.2023.
  EXPECT_EQ(
      zeilenAus(Mappe::ausBytes(mitDaten(daten, "", stile, R"(date1904="1")")), "Blatt")[0][3],
      "16.03.2027");
}

TEST(Mappe, FindetTeileUeberBeziehungen) {
  // Absolute targets, a workbook part outside xl/, and relative steps.
  const std::string art = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  // A target with a leading slash starts at the root of the package, others at the folder of the
  // workbook part. So ./blaetter/../andere/zwei.xml leads to buch/andere/zwei.xml, and texte.xml
  // to buch/texte.xml. The second sheet also puts a prefix on its elements, which must not matter.
  const std::vector<ZipEintrag> teile = {
      {"_rels/.rels",
       R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
       "<Relationship Id=\"r1\" Type=\"" +
           art + "officeDocument\" Target=\"/buch/mappe.xml\"/></Relationships>"},
      {"buch/mappe.xml",
       R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
       R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
       R"(<sheet name="Eins" sheetId="1" r:id="a"/><sheet name="Zwei" sheetId="2" r:id="b" state="veryHidden"/>)"
       "</sheets></workbook>"},
      {"buch/_rels/mappe.xml.rels",
       R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
       "<Relationship Id=\"a\" Type=\"" +
           art +
           "worksheet\" Target=\"/buch/blaetter/eins.xml\"/>"
           "<Relationship Id=\"b\" Type=\"" +
           art +
           "worksheet\" Target=\"./blaetter/../andere/zwei.xml\"/>"
           "<Relationship Id=\"s\" Type=\"" +
           art + "sharedStrings\" Target=\"texte.xml\"/></Relationships>"},
      {"buch/texte.xml", "<sst><si><t>geteilt</t></si></sst>"},
      {"buch/blaetter/eins.xml", blattXml({{"eins"}})},
      {"buch/andere/zwei.xml",
       R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
       R"(<x:sheetData><x:row><x:c t="s"><x:v>0</x:v></x:c></x:row></x:sheetData></x:worksheet>)"},
  };
  const auto m = Mappe::ausBytes(zip(teile));
  EXPECT_EQ(zeilenAus(m, "EINS"), (Zeilen{{"eins"}}));
  // This text stands in the shared strings alone, so it also proves that their relationship was
  // followed.
  EXPECT_EQ(zeilenAus(m, "zwei"), (Zeilen{{"geteilt"}}));
}

TEST(MappeLangsam, GrenzenDerTabelle) {
  // A lone cell at the last column (XFD) of the last row is legal.
  const std::string letzte = std::to_string(mappe::hoechsteZeile);
  const auto ecke = zeilenAus(Mappe::ausBytes(mitDaten("<row r=\"" + letzte + "\"><c r=\"XFD" +
                                                       letzte + "\"><v>7</v></c></row>")),
                              "Blatt");
  // One cell is enough to fill the table: 1048575 empty rows come before it and 16383 blank cells
  // stand to its left. The size is asserted first because the next lines index from the end.
  ASSERT_EQ(ecke.size(), static_cast<std::size_t>(mappe::hoechsteZeile));
  EXPECT_TRUE(ecke[ecke.size() - 2].empty());
  ASSERT_EQ(ecke.back().size(), static_cast<std::size_t>(mappe::hoechsteSpalte));
  EXPECT_EQ(ecke.back().back(), "7");

  struct Fall {
    std::string daten;
    std::string fehler;
  };
  // A written reference and a counted position fail with different messages. XFE1 is an invalid
  // reference, but a cell without r behind XFD1 means too many columns, and the same holds for
  // rows. The number with twenty digits does not fit into 64 bits, so it must be refused, not
  // wrapped round to a small row.
  const std::vector<Fall> faelle = {
      {R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)",
       "das Blatt \"Blatt\" hat einen ungültigen Zellbezug \"XFE1\""},
      {R"(<row r="1"><c r="AAAAA1"><v>1</v></c></row>)",
       "das Blatt \"Blatt\" hat einen ungültigen Zellbezug \"AAAAA1\""},
      {R"(<row r="1"><c r="1A"><v>1</v></c></row>)",
       "das Blatt \"Blatt\" hat einen ungültigen Zellbezug \"1A\""},
      {"<row r=\"" + std::to_string(mappe::hoechsteZeile + 1) + "\"><c><v>1</v></c></row>",
       "das Blatt \"Blatt\" hat eine ungültige Zeilennummer \"1048577\""},
      {R"(<row r="0"><c><v>1</v></c></row>)",
       "das Blatt \"Blatt\" hat eine ungültige Zeilennummer \"0\""},
      {R"(<row r="99999999999999999999"/>)",
       "das Blatt \"Blatt\" hat eine ungültige Zeilennummer \"99999999999999999999\""},
      {"<row r=\"" + letzte + "\"/><row><c><v>1</v></c></row>",
       "das Blatt \"Blatt\" hat mehr als 1048576 Zeilen"},
      {R"(<row r="1"><c r="XFD1"><v>1</v></c><c><v>2</v></c></row>)",
       "das Blatt \"Blatt\" hat mehr als 16384 Spalten"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.daten);
    EXPECT_EQ(fehlerVon(Mappe::ausBytes(mitDaten(f.daten)), "Blatt"), f.fehler);
  }

  // Hundreds of rows that each reach the last column would need gigabytes of
  // empty cells: more of them than the entries allow are refused.
  std::string breit;
  // 4194304 entries divided by 16384 columns make 256 full rows, which just fit; the loop writes
  // 257. The rows carry no r, so the counted row has to agree with the i in the reference.
  for (std::size_t i = 1; i <= mappe::hoechstensEintraege / mappe::hoechsteSpalte + 1; ++i)
    breit += "<row><c r=\"XFD" + std::to_string(i) + "\"><v>1</v></c></row>";
  EXPECT_EQ(fehlerVon(Mappe::ausBytes(mitDaten(breit)), "Blatt"),
            "das Blatt \"Blatt\" ist zu groß (mehr als 4194304 Zellen)");
}

TEST(Mappe, KaputtesXmlGibtFehler) {
  struct Fall {
    std::string blatt;
    std::string fehler;
  };
  const std::string kopf =
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
  // The texts after the line number are expat's own. An empty part is not an empty sheet but an
  // error. A DTD has its own message, whether it defines nested entities or points to an outside
  // file, and it takes the place of the cell's text.
  const std::vector<Fall> faelle = {
      {kopf + "<sheetData><row><c><v>1</v></row>",
       "xl/worksheets/sheet1.xml ist kein gültiges XML (Zeile 1: mismatched tag)"},
      {kopf + "<sheetData><row>",
       "xl/worksheets/sheet1.xml ist kein gültiges XML (Zeile 1: no element found)"},
      {kopf + "<sheetData><row><c "
              "t=\"inlineStr\"><is><t>\xC3\x28</t></is></c></row></sheetData></worksheet>",
       "xl/worksheets/sheet1.xml ist kein gültiges XML (Zeile 1: not well-formed (invalid token))"},
      {"", "xl/worksheets/sheet1.xml ist kein gültiges XML (Zeile 1: no element found)"},
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE lol [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
       "\"&a;&a;&a;&a;&a;&a;&a;&a;\">]>\n" +
           kopf +
           "<sheetData><row><c "
           "t=\"inlineStr\"><is><t>&b;</t></is></c></row></sheetData></worksheet>",
       "xl/worksheets/sheet1.xml enthält eine DTD; das ist in einer Arbeitsmappe nicht erlaubt"},
      {"<!DOCTYPE x SYSTEM \"file:///etc/passwd\">" + kopf + "</worksheet>",
       "xl/worksheets/sheet1.xml enthält eine DTD; das ist in einer Arbeitsmappe nicht erlaubt"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.fehler);
    Mappenteile teile;
    teile.blaetter = {{"Blatt", f.blatt}};
    const auto m = Mappe::ausBytes(zip(mappenTeile(teile)));
    // The expected texts have no prefix for the opening, so each of these workbooks opens and
    // fails only when the sheet is read.
    EXPECT_EQ(fehlerVon(m, "Blatt"), f.fehler);
  }

  // A broken workbook part fails the opening.
  auto teile = mappenTeile(einBlatt(blattXml({{"x"}})));
  // The tests rely on the order in which mappenTeile lists the parts: index 2 is the workbook, 3
  // its relationships, and with a single plain sheet the last one is the sheet. A change of that
  // order breaks them.
  teile[2].inhalt = "<workbook><sheets><sheet name=\"a\"></sheets>";
  EXPECT_EQ(fehlerVon(Mappe::ausBytes(zip(teile))),
            "xl/workbook.xml ist kein gültiges XML (Zeile 1: mismatched tag)");

  // Parts read whole into lists are bounded before anything is inflated.
  Mappenteile mitStilen = einBlatt(blattXml({{"x"}}));
  mitStilen.styles = "<styleSheet/>";
  auto grosseStile = mappenTeile(mitStilen);
  // The part stays a few bytes long and just its declared size is raised, to 64 MiB plus one byte.
  // The refusal therefore rests on the header and not on the data.
  for (auto& e : grosseStile)
    if (e.name == "xl/styles.xml") e.angegebeneGroesse = mappe::hoechstensKleinerTeil + 1;
  EXPECT_EQ(fehlerVon(Mappe::ausBytes(zip(grosseStile))),
            "xl/styles.xml ist zu groß (67108865 Bytes)");
}

// ---------------------------------------------------------------------------
// Opening

std::string mitte(std::string bytes, std::string_view einschub) {
  bytes.insert(bytes.size() / 2, einschub);
  return bytes;
}

// The package with one byte of an entry's central directory record changed
// (the record ends where the last copy of the entry's name begins), for
// headers that lie.
std::string verzeichnisGeaendert(std::string bytes, std::string_view name, std::size_t stelle,
                                 char wert) {
  // The fixed fields of a record take up laenge bytes before the name, so stelle counts from the
  // record's first byte. The name has to occur in the bytes, as npos would lead outside the
  // string, and must not be part of a name that comes later.
  bytes[bytes.rfind(name) - zipformat::ZentralerSatz::laenge + stelle] = wert;
  return bytes;
}

TEST(Mappe, FehlerBeimOeffnen) {
  const std::string ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  const std::string gut = testmappe({{"Blatt", {{"x"}}}});
  std::string verschluesselt = ole + std::string(500, '\0');
  // "EncryptedPackage" in UTF-16, 16 characters in 32 bytes. The length must be given, as the
  // constructor would otherwise stop at the first zero byte. This name sets the case
  // "verschlüsselt" apart from "xls", and the two expect different messages.
  const std::string name("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
  verschluesselt.replace(200, name.size(), name);

  std::vector<ZipEintrag> fremdeMethode = mappenTeile(einBlatt(blattXml({{"x"}})));
  fremdeMethode.back().methode = 14;  // LZMA
  std::vector<ZipEintrag> riesig = mappenTeile(einBlatt(blattXml({{"x"}})));
  // Entries that each declare almost 4 GiB, together more than the limit.
  for (std::uint64_t i = 0; i <= mappe::hoechstensEntpackt / 0xFFFFFFFE; ++i) {
    ZipEintrag e("xl/media/bild" + std::to_string(i) + ".bin", "");
    e.deflate = false;
    e.angegebeneGroesse = 0xFFFFFFFE;
    riesig.push_back(e);
  }
  ZipEintrag mitOle("xl/embeddings/oleObject1.bin", ole + "Rest");
  mitOle.deflate = false;
  std::vector<ZipEintrag> eingebettet = mappenTeile(einBlatt(blattXml({{"x"}})));
  eingebettet.push_back(mitOle);

  struct Fall {
    std::string name;
    std::string bytes;
    std::string fehler;
  };
  // Cutting off ten bytes is enough for "ohne Ende", because a ZIP file ends with the record that
  // leads to its directory. A proper ZIP file without a workbook gives "EOF". Of the two faulty
  // files with the compound file signature in front or in the middle, neither is reported as a bad
  // ZIP file.
  const std::vector<Fall> faelle = {
      {"leer", "", "zip: not a valid zip file"},
      {"Text", "Firma;PLZ\nACME;01067\n", "zip: not a valid zip file"},
      {"HTML", "<html><body><table><tr><td>x</td></tr></table></body></html>",
       "zip: not a valid zip file"},
      {"abgeschnitten", gut.substr(0, gut.size() / 2), "zip: not a valid zip file"},
      {"ohne Ende", gut.substr(0, gut.size() - 10), "zip: not a valid zip file"},
      {"verschlüsselt", verschluesselt, "zip: not a valid zip file"},
      {"xls", ole + std::string(1000, '\0'), "unsupported workbook file format"},
      {"Signatur mittendrin", mitte(gut, ole), "unsupported workbook file format"},
      {"Textdokument",
       zip({{"word/document.xml", "<w:document/>"}, {"[Content_Types].xml", "<Types/>"}}), "EOF"},
      {"LZMA", zip(fremdeMethode), "zip: unsupported compression algorithm"},
      {"zu groß", zip(riesig), "unzip size exceeds the 16777216000 bytes limit"},
      // An entry locked by a ZIP password (flag bit 0 in the central directory).
      {"Eintrag mit Passwort",
       verzeichnisGeaendert(gut, "xl/worksheets/sheet1.xml", zipformat::ZentralerSatz::schalter.ort,
                            '\x01'),
       "zip: not a valid zip file"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(fehlerVon(Mappe::ausBytes(f.bytes)), f.fehler);
  }

  // A package that stores an embedded compound file (an attached .msg or
  // .doc) uncompressed carries the signature in its bytes, and is read.
  const auto mitAnhang = Mappe::ausBytes(zip(eingebettet));
  ASSERT_TRUE(mitAnhang) << mitAnhang.error().text;
  EXPECT_EQ(mitAnhang->zeilen("Blatt").value(), (Zeilen{{"x"}}));
}

TEST(Mappe, TeileFindenOhneGrossUndKlein) {
  // Part names compare without case; the stored spelling does not matter.
  auto teile = mappenTeile(einBlatt(blattXml({{"x", "y"}})));
  // Just the entries are renamed; the relationships that lead to them keep their spelling.
  teile[2].name = "XL/Workbook.xml";
  teile.back().name = "xl/WORKSHEETS/Sheet1.XML";
  EXPECT_EQ(zeilenAus(Mappe::ausBytes(zip(teile)), "Blatt"), (Zeilen{{"x", "y"}}));
}

TEST(Mappe, FehlerBeimLesenEinesBlatts) {
  const std::string blatt = "xl/worksheets/sheet1.xml";
  const std::string gut = zip(mappenTeile(einBlatt(blattXml({{"x"}}))));
  // Without <sheetData> the sheet is read to its end, where the checksum is
  // verified (reading stops at </sheetData> otherwise).
  const std::string ohneDaten = zip(mappenTeile(einBlatt(
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"/>)")));
  // Two ways to lose a sheet, with two messages: here the relationship points to a part that is
  // gone, while below the relationship itself is missing. Both workbooks still open.
  auto umbenannt = mappenTeile(einBlatt(blattXml({{"x"}})));
  umbenannt.back().name = "xl/worksheets/anders.xml";
  auto ohneBeziehung = mappenTeile(einBlatt(blattXml({{"x"}})));
  ohneBeziehung[3].inhalt = "<Relationships/>";
  struct Fall {
    std::string name;
    std::string bytes;
    std::string fehler;
  };
  // Fields are stored with the lowest byte first. Offset byte 3 set to 0x10 thus adds 268435456,
  // far past the end of this small file. The checksum case works only as long as the byte it
  // overwrites is not 0x55 already.
  const std::vector<Fall> faelle = {
      {"falsche Prüfsumme",
       verzeichnisGeaendert(ohneDaten, blatt, zipformat::ZentralerSatz::crc.ort, '\x55'),
       "xl/worksheets/sheet1.xml lässt sich nicht entpacken: CRC error"},
      // The offset's highest byte.
      {"lokaler Kopf hinter dem Ende",
       verzeichnisGeaendert(gut, blatt, zipformat::ZentralerSatz::lokalerOrt.ort + 3, '\x10'),
       "xl/worksheets/sheet1.xml: Invalid argument"},
      {"Teil fehlt", zip(umbenannt), "der Teil \"xl/worksheets/sheet1.xml\" fehlt in der Mappe"},
      {"keine Beziehung", zip(ohneBeziehung), "das Blatt \"Blatt\" hat keinen Teil in der Mappe"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(fehlerVon(Mappe::ausBytes(f.bytes), "Blatt"), f.fehler);
  }
}

TEST(MappeLangsam, EntpacktNieMehrAlsAngegeben) {
  // A sheet that claims 200 bytes but inflates to 50 MB of XML.
  std::string bombe =
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
  bombe += std::string(50'000'000, ' ');
  bombe += "</sheetData></worksheet>";
  auto teile = mappenTeile(einBlatt(bombe));
  // Changes the size in the header, not the data. The opening accepts it, and the contradiction
  // appears when the sheet is inflated.
  teile.back().angegebeneGroesse = 200;
  const auto m = Mappe::ausBytes(zip(teile));
  ASSERT_TRUE(m) << m.error().text;
  EXPECT_EQ(fehlerVon(m, "Blatt"), "xl/worksheets/sheet1.xml ist entpackt größer als angegeben");
}

TEST(Mappe, AnderesOfficeDokumentIstKeineMappe) {
  // The .docx is a proper package without a workbook, the .fods a single XML file and no ZIP file,
  // hence the different messages.
  EXPECT_EQ(fehlerVon(Mappe::oeffne(ordner + "textdokument.docx")), "EOF");
  EXPECT_EQ(fehlerVon(Mappe::oeffne(ordner + "quellen/allerlei.fods")),
            "zip: not a valid zip file");
}

TEST(Mappe, DateifehlerKommenVomBetriebssystem) {
  const std::string pfad = ordner + "gibt_es_nicht.xlsx";
  // The expected text is fetched from the same reading function instead of being written here, so
  // the test does not depend on the wording or language of the system.
  const auto erwartet = dateien::liesGanz(pfad);
  ASSERT_FALSE(erwartet);
  EXPECT_EQ(fehlerVon(Mappe::oeffne(pfad)), erwartet.error().text);
  EXPECT_EQ(fehlerVon(Mappe::oeffne(ordner)), dateien::liesGanz(ordner).error().text);
}

TEST(Mappe, SchliessenUndVerschieben) {
  auto m = Mappe::ausBytes(testmappe({{"Blatt", {{"x"}}}}));
  ASSERT_TRUE(m) << m.error().text;
  // The new owner must be able to read sheets on its own, and after schliesse a read has to give
  // an error instead of touching released data.
  Mappe verschoben = std::move(*m);
  EXPECT_EQ(zeilenAus(verschoben, "Blatt"), (Zeilen{{"x"}}));
  verschoben.schliesse();
  EXPECT_EQ(fehlerVon(verschoben, "Blatt"), "die Mappe ist geschlossen");
}

// ---------------------------------------------------------------------------
// Hostile workbooks.

const Zeilen meineDatenBlatt = meineDatenZeilen(
    {"Lena Bergmann", "Gartenweg 7", "04109 Leipzig", "0341 2345678", "lena.bergmann@example.de"});

// A workbook whose sheet "Bewerbungen" (or shared strings) is the given XML,
// declared with size angegeben.
std::string mappeMitTeil(const std::string& teil, std::string xml, std::uint32_t angegeben) {
  // Sheets are numbered in this order, so "Bewerbungen" is sheet2.xml. If no entry has the name
  // teil, the workbook comes back unchanged and a test would pass or fail for the wrong reason.
  Mappenteile teile;
  teile.blaetter = {{std::string(blattMeineDaten), blattXml(meineDatenBlatt)},
                    {std::string(blattBewerbungen), blattXml({bewerbungsKopf()})}};
  // The loop below replaces existing entries and adds none, so the part needs some content to be
  // created at all.
  if (teil == "xl/sharedStrings.xml") teile.sharedStrings = "<sst/>";
  std::vector<ZipEintrag> eintraege = mappenTeile(teile);
  for (ZipEintrag& e : eintraege) {
    if (e.name != teil) continue;
    e.inhalt = std::move(xml);
    e.angegebeneGroesse = angegeben;
  }
  return zip(eintraege);
}

// Sheet XML of one row of cells at these references.
std::string zeileMit(const std::vector<std::pair<std::string, std::string>>& zellen) {
  // Each ref is a column without its row, as the 1 is added here. Texts go in unescaped and must
  // not contain markup characters.
  std::string xml = "<worksheet><sheetData><row r=\"1\">";
  for (const auto& [ref, text] : zellen)
    xml += "<c r=\"" + ref + "1\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
  return xml + "</row></sheetData></worksheet>";
}

TEST(AngriffMappe, EntpacktGroesserAlsAngegeben) {
  // 8 MiB of blanks where the header promises 1000 bytes.
  const std::string riesig =
      "<worksheet><sheetData>" + std::string(8 << 20, ' ') + "</sheetData></worksheet>";
  const std::string blatt = mappeMitTeil("xl/worksheets/sheet2.xml", riesig, 1000);
  auto m = mappe::Mappe::ausBytes(blatt);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->zeilen(blattBewerbungen).error().text,
            "xl/worksheets/sheet2.xml ist entpackt größer als angegeben");
  // leseBewerbungen answers with its own message about the sheet instead of passing on the one
  // about the part.
  EXPECT_EQ(leseBewerbungen(*m).error().text,
            "in Bewerbungsliste.xlsx fehlt das Blatt \"Bewerbungen\"");

  const std::string texte =
      mappeMitTeil("xl/sharedStrings.xml", "<sst>" + std::string(8 << 20, ' ') + "</sst>", 1000);
  // Shared strings are read at the opening, so here ausBytes itself fails and no sheet has to be
  // asked for.
  EXPECT_EQ(mappe::Mappe::ausBytes(texte).error().text,
            "xl/sharedStrings.xml ist entpackt größer als angegeben");
}

TEST(AngriffMappe, SpalteXFDIstDieLetzte) {
  struct Fall {
    std::string ref;
    std::string ergebnis;  // the last cell's text, or the reader's error
  };
  // As a number in base 26, XFD is 24 * 676 + 6 * 26 + 4 = 16384, the last column allowed; XFE is
  // 16385.
  for (const Fall& f : std::vector<Fall>{
           {"XFD", "ganz rechts"},
           {"XFE", "das Blatt \"Bewerbungen\" hat einen ungültigen Zellbezug \"XFE1\""},
           {"AAAAA", "das Blatt \"Bewerbungen\" hat einen ungültigen Zellbezug \"AAAAA1\""}}) {
    SCOPED_TRACE(f.ref);
    Mappenteile teile;
    teile.blaetter = {{std::string(blattMeineDaten), blattXml(meineDatenBlatt)},
                      {std::string(blattBewerbungen),
                       zeileMit({{"A", std::string(spalte::firma)}, {f.ref, "ganz rechts"}})}};
    // The variable has the name of the namespace, yet mappe:: keeps working below, because a name
    // before :: is never taken for a variable.
    auto mappe = mappe::Mappe::ausBytes(zip(mappenTeile(teile)));
    ASSERT_TRUE(mappe);
    auto zeilen = mappe->zeilen(blattBewerbungen);
    if (!zeilen) {
      EXPECT_EQ(zeilen.error().text, f.ergebnis);
      continue;
    }
    ASSERT_EQ(zeilen->size(), 1u);
    // The row is filled up to its last cell, so two written cells make 16384 entries, and back()
    // is the one under test.
    ASSERT_EQ((*zeilen)[0].size(), static_cast<std::size_t>(mappe::hoechsteSpalte));
    EXPECT_EQ((*zeilen)[0].back(), f.ergebnis);
  }
}

TEST(AngriffMappe, TiefVerschachtelteZelle) {
  // expat holds every open element, so depth costs memory: the reader stops
  // at xmlstrom::hoechsteTiefe levels. Below that a cell is read like any
  // other; only its text counts.
  struct Fall {
    std::size_t tiefe;
    std::string ergebnis;  // the cell's text, or the reader's error
  };
  // The first case stays just below the limit: 990 levels of <x>, five elements around them from
  // worksheet to is, and the <t> inside make 996 of 1000. Elements added to the frame below use up
  // this margin.
  for (const Fall& f : std::vector<Fall>{
           {xmlstrom::hoechsteTiefe - 10, "Firma"},
           {100000, "xl/worksheets/sheet2.xml ist zu tief verschachtelt (mehr als 1000 Ebenen)"}}) {
    SCOPED_TRACE(f.tiefe);
    std::string tief;
    for (std::size_t i = 0; i < f.tiefe; ++i) tief += "<x>";
    tief += "<t>Firma</t>";
    for (std::size_t i = 0; i < f.tiefe; ++i) tief += "</x>";
    Mappenteile teile;
    teile.blaetter = {{std::string(blattMeineDaten), blattXml(meineDatenBlatt)},
                      {std::string(blattBewerbungen),
                       "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>" +
                           tief + "</is></c></row></sheetData></worksheet>"}};
    auto mappe = mappe::Mappe::ausBytes(zip(mappenTeile(teile)));
    ASSERT_TRUE(mappe);
    auto zeilen = mappe->zeilen(blattBewerbungen);
    if (zeilen)
      EXPECT_EQ(*zeilen, (mappe::Zeilen{{f.ergebnis}}));
    else
      EXPECT_EQ(zeilen.error().text, f.ergebnis);
  }
}

}  // namespace
