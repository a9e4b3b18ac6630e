/*
 * Checks how the two sheets of the workbook become the data a letter is filled from. mappeMit
 * turns cell texts written in a test into the bytes of a workbook and opens them; leseMeineDaten
 * then reads the sender's details from "Meine Daten", and leseBewerbungen the list from
 * "Bewerbungen". Both give back either a value or an error, and the tests compare the German error
 * text word for word. The rules for a single row, such as salutation, country or template name,
 * are tested on rows built by hand or read from a sheet. Cases stand in tables run by a loop,
 * where SCOPED_TRACE tells which one failed.
 */
#include "bewerbungsliste.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dateien.h"
#include "testmappe.h"

// A row as a failed comparison shows it.
void PrintTo(const zeile& z, std::ostream* aus) {
  *aus << "Zeile " << z.nummer << ": " << testing::PrintToString(z.firma);
  // GoogleTest looks PrintTo up through the namespace of its argument, so it has to stand at
  // global scope beside zeile; inside the unnamed namespace below it would not be found.
  for (const auto& [name, wert] : z.eigene) *aus << ", " << name << "=" << wert;
}

namespace {

using mappe::Zeilen;

// Each pair is a sheet's name and its rows; testmappe makes the bytes and ausBytes opens them, so
// the tests go through the same workbook reader as a file would.
mappe::Mappe mappeMit(const std::vector<std::pair<std::string, Zeilen>>& blaetter) {
  auto m = mappe::Mappe::ausBytes(testmappe(blaetter));
  // ASSERT_TRUE would not compile here: it leaves the function with a plain return, and this one
  // returns a workbook.
  EXPECT_TRUE(m.has_value()) << m.error().text;
  // *m names an object inside the result, which return does not move by itself; std::move lets the
  // workbook be handed over instead of copied.
  return std::move(*m);
}

// Label in column A, value in column B. The name row has to stay first, since VollstaendigesBlatt
// skips it with begin() + 1 and puts its own in front.
const Zeilen vollstaendig = {
    {"Vorname und Nachname", "Anna Beispiel"},
    {"Straße und Hausnummer", "Hauptstraße 1"},
    {"PLZ und Wohnort", "01067 Dresden"},
    {"Telefon", "0351 123456"},
    {"E-Mail", "anna@example.org"},
};

// The % marks where the missing labels go. It has to be the first one in the text, because fehlt
// replaces just the first it finds.
const std::string fehlenText =
    "bitte füllen Sie zuerst das Blatt \"Meine Daten\" aus. Es fehlt: %.\n"
    "Speichern Sie Excel danach und starten Sie das Programm noch einmal.";

// Works on a copy, so the template stays whole for the next case: fehlt("Telefon") gives "... Es
// fehlt: Telefon." with the full stop from the template behind the list.
std::string fehlt(const std::string& liste) {
  std::string s = fehlenText;
  return s.replace(s.find('%'), 1, liste);
}

TEST(MeineDaten, VollstaendigesBlatt) {
  // Label and value are both padded with blanks and no-break spaces. These go at the ends, while
  // the two blanks inside "Anna  Beispiel" have to survive.
  Zeilen blatt = {{"Notizen"}, {" Vorname und Nachname\u00A0", "\u00A0Anna  Beispiel "}};
  blatt.insert(blatt.end(), vollstaendig.begin() + 1, vollstaendig.end());
  // The third cell must not show up in the result: the value is column B alone.
  blatt.push_back({"Geburtstag", "1.1.1990", "egal"});
  const auto daten = leseMeineDaten(mappeMit({{"Meine Daten", blatt}}));
  // What follows << is evaluated only when the check fails, so error() is not touched on a good
  // result. ASSERT_ is needed because *daten below must not be read when there is no value.
  ASSERT_TRUE(daten.has_value()) << daten.error().text;
  // A label of its own with a value is a placeholder of its own; one
  // without a value ("Notizen") is not.
  const meineDaten erwartet = {
      {"Mein Name", "Anna  Beispiel"},        {"Meine Straße", "Hauptstraße 1"},
      {"Meine PLZ und Ort", "01067 Dresden"}, {"Mein Telefon", "0351 123456"},
      {"Meine E-Mail", "anna@example.org"},   {"Geburtstag", "1.1.1990"}};
  EXPECT_EQ(*daten, erwartet);
}

// Every other label with a value becomes a key of its own, trimmed, as
// typed (letter case, blanks, umlauts); one that cannot be a key (more than
// 40 characters, a square bracket) or that is one of the five keys is left
// out, and so is a label whose value is empty in its lowest row.
TEST(MeineDaten, EigeneAngaben) {
  Zeilen blatt = vollstaendig;
  // The limit from both sides: 41 characters are one too many, while the label of 40 "y" further
  // down is still taken.
  const std::string lang(41, 'x');
  // "Meine Homepage" is filled in row 7 and blank in row 13; the lower row counts, so the key is
  // missing from the result. The typed "Mein Name" does not replace "Anna Beispiel" from row 1
  // either.
  blatt.insert(blatt.end(), {{" Mein LinkedIn ", " linkedin.com/in/anna "},
                             {"Meine Homepage", "anna.example.org"},
                             {"Führerschein", "Klasse B"},
                             {lang, "zu lang"},
                             {std::string(40, 'y'), "genau 40"},
                             {"[Mein Name]", "Klammern"},
                             {"Mein Name", "schon vergeben"},
                             {"Meine Homepage", " "},
                             {"Überschrift"}});
  const auto daten = leseMeineDaten(mappeMit({{"Meine Daten", blatt}}));
  ASSERT_TRUE(daten.has_value()) << daten.error().text;
  meineDaten erwartet = {
      {"Mein Name", "Anna Beispiel"},         {"Meine Straße", "Hauptstraße 1"},
      {"Meine PLZ und Ort", "01067 Dresden"}, {"Mein Telefon", "0351 123456"},
      {"Meine E-Mail", "anna@example.org"},   {"Mein LinkedIn", "linkedin.com/in/anna"},
      {"Führerschein", "Klasse B"},           {std::string(40, 'y'), "genau 40"}};
  EXPECT_EQ(*daten, erwartet);
}

// The message lists the labels as the sheet spells them, not the placeholder keys, and in the
// fixed order of alle, however the rows are sorted.
TEST(MeineDaten, FehlendeAngabenInTabellenreihenfolge) {
  struct Fall {
    std::string name;
    Zeilen blatt;
    std::string fehlend;
  };
  const std::string alle =
      "Vorname und Nachname, Straße und Hausnummer, PLZ und Wohnort, Telefon, E-Mail";
  // In the second case "E-Mail" has a row with an empty value and "Telefon" has no row at all;
  // both count as missing, and Telefon is named first although only E-Mail is in the sheet. A
  // value in column C does not stand in for an empty column B, and "Strasse" for "Straße" is not
  // accepted as a label.
  const std::vector<Fall> faelle = {
      {"leeres Blatt", {}, alle},
      {"umgekehrte Reihenfolge, zwei fehlen",
       {{"E-Mail", ""},
        {"PLZ und Wohnort", "01067 Dresden"},
        {"Straße und Hausnummer", "x"},
        {"Vorname und Nachname", "Anna"}},
       "Telefon, E-Mail"},
      {"Wert nur Leerraum oder in Spalte C",
       {{"Vorname und Nachname", " \u00A0"},
        {"Straße und Hausnummer", "", "Hauptstraße 1"},
        {"PLZ und Wohnort", "1"},
        {"Telefon", "2"},
        {"E-Mail", "3"}},
       "Vorname und Nachname, Straße und Hausnummer"},
      {"andere Schreibweise der Beschriftung",
       {{"vorname und nachname", "Anna"},
        {"Strasse und Hausnummer", "x"},
        {"PLZ und Wohnort", "1"},
        {"Telefon", "2"},
        {"E-Mail", "3"}},
       "Vorname und Nachname, Straße und Hausnummer"},
      {"untere Reihe gewinnt, auch mit leerem Wert",
       {{"Vorname und Nachname", "Anna"},
        {"Straße und Hausnummer", "x"},
        {"PLZ und Wohnort", "1"},
        {"Telefon", "2"},
        {"E-Mail", "3"},
        {"Telefon", "  "}},
       "Telefon"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    // The sheet "Bewerbungen" is there but empty, and this must not change the message:
    // leseMeineDaten reports on its own sheet only.
    const auto daten = leseMeineDaten(mappeMit({{"Meine Daten", f.blatt}, {"Bewerbungen", {}}}));
    ASSERT_FALSE(daten.has_value());
    EXPECT_EQ(daten.error().text, fehlt(f.fehlend));
  }
}

TEST(MeineDaten, BlattNameOhneRuecksichtAufGrossschreibung) {
  EXPECT_TRUE(leseMeineDaten(mappeMit({{"MEINE DATEN", vollstaendig}})).has_value());
  // Only letter case is forgiven. The blank at the end of "Meine Daten " makes it another name,
  // and the sheet is reported as missing.
  for (const std::string name : {"Meine Daten ", "Daten"}) {
    SCOPED_TRACE(name);
    const auto daten = leseMeineDaten(mappeMit({{name, vollstaendig}}));
    ASSERT_FALSE(daten.has_value());
    EXPECT_EQ(daten.error().text, "in Bewerbungsliste.xlsx fehlt das Blatt \"Meine Daten\"");
  }
}

// wohnort drops a first word made of digits only and joins the other words with single blanks:
// "60311  Frankfurt \t am Main" becomes "Frankfurt am Main". If the first word holds anything
// else, as in "D-01067", or nothing follows it, as in " 01067 ", the text comes back unchanged,
// outer blanks included.
TEST(MeineDaten, Wohnort) {
  const std::vector<std::pair<std::string, std::string>> faelle = {
      {"01067 Dresden", "Dresden"},
      {"60311  Frankfurt \t am Main", "Frankfurt am Main"},
      {"Dresden", "Dresden"},
      {" 01067 ", " 01067 "},
      {"D-01067 Dresden", "D-01067 Dresden"},
      {"0106a Dresden", "0106a Dresden"},
      {"\u0661\u0662 Kairo", "Kairo"},  // Arabic-Indic digits are digits
      {"\xFF Ort", "\xFF Ort"},         // an invalid byte is no digit
  };
  for (const auto& [ein, aus] : faelle) {
    SCOPED_TRACE(ein);
    EXPECT_EQ(wohnort(ein), aus);
  }
}

// The header row for the tests that don't care about single columns. Fehler also takes it as
// kopf[0] and moves it down to row 2.
const Zeilen kopf = {
    {"Firma", "Anrede", "Vorname", "Nachname", "Strasse", "PLZ", "Ort", "Stelle", "Status"}};

TEST(Bewerbungen, LiestZeilenNachSpaltennamen) {
  // PLZ stands in columns 3 and 8. For row 2 the right one wins, so "1067" is read and completed
  // to "01067", and "99999" is ignored. Row 5 has no cell in column 8, which reads as empty.
  const Zeilen blatt = {
      {"Stelle", "Notiz", " PLZ ", "Ort", "Strasse", "Nachname", "Firma\u00A0", "PLZ"},
      {" Buchhalter ", "egal", "99999", "Dresden", "Weg 1", "Müller", "Muster & Co.", "1067"},
      {},
      {"Koch", "", "", "", "", "", "\u00A0 "},  // no company: left out
      {"", "", "", "", "", "", "Zweite GmbH"},  // ends at Firma
      {"Leer", "", "", "", "", "", "Dritte AG", " 123 "},
  };
  const auto liste = leseBewerbungen(mappeMit({{"Meine Daten", {}}, {"bewerbungen", blatt}}));
  ASSERT_TRUE(liste.has_value()) << liste.error().text;
  // Fields not named here are expected to be empty. nummer is the row in the sheet, with the
  // header as row 1 and empty rows counted, hence 2, 5 and 6. An own column is present in each
  // row's eigene even when its cell is empty.
  const std::vector<zeile> erwartet = {
      {.firma = "Muster & Co.",
       .nachname = "Müller",
       .strasse = "Weg 1",
       .plz = "01067",
       .ort = "Dresden",
       .stelle = "Buchhalter",
       .nummer = 2,
       .eigene = {{"Notiz", "egal"}}},
      {.firma = "Zweite GmbH", .nummer = 5, .eigene = {{"Notiz", ""}}},
      {.firma = "Dritte AG",
       .plz = "123",
       .stelle = "Leer",
       .nummer = 6,
       .eigene = {{"Notiz", ""}}},
  };
  EXPECT_EQ(liste->zeilen, erwartet);
  // Row 4 has "Koch" under Stelle but only white space under Firma, so it is listed here; the
  // empty row 3 is not.
  EXPECT_EQ(liste->ohneFirma, std::vector<std::size_t>{4});
}

// Titel and Vorlage are read like the other columns, in any place of row 1
// and trimmed; without them both fields are empty (LiestZeilenNachSpaltennamen).
TEST(Bewerbungen, LiestTitelUndVorlage) {
  // Stadtwerke ends in the second column, so Titel to its right reads as empty, just like a blank
  // cell. The two blanks inside "Prof.  Dr." stay; only the ends are trimmed.
  const Zeilen blatt = {
      {" Vorlage ", "Firma", "Strasse", "PLZ", "Ort", "Stelle", "Nachname", "Titel"},
      {" Initiativ\u00A0", "Klinikum Nord", "", "", "", "", "Berg", " Prof.  Dr. "},
      {"", "Stadtwerke"},
  };
  const auto liste = leseBewerbungen(mappeMit({{"Bewerbungen", blatt}}));
  ASSERT_TRUE(liste.has_value()) << liste.error().text;
  const std::vector<zeile> erwartet = {
      {.firma = "Klinikum Nord",
       .nachname = "Berg",
       .titel = "Prof.  Dr.",
       .vorlage = "Initiativ",
       .nummer = 2},
      {.firma = "Stadtwerke", .nummer = 3},
  };
  EXPECT_EQ(liste->zeilen, erwartet);
}

// Land, and the list's own columns: every other header that can be a key,
// once, in the order of row 1, each row with its trimmed cell under it (the
// rightmost of two equal headers, as for the program's columns). A postal
// code is completed in Germany only.
TEST(Bewerbungen, LandUndEigeneSpalten) {
  const std::string lang(41, 'k');
  // Kennziffer stands in columns 7 and 13. It keeps the place of the first in the order of names,
  // yet takes its value from the second: "K-2" for Wiener Werke, and "" for the rows that end
  // before column 13.
  const Zeilen blatt = {
      {"Firma", "Strasse", "PLZ", "Ort", "Stelle", "Land", " Kennziffer ", "Quelle der Anzeige",
       lang, "[Nr]", "", "Gehalt in €", "Kennziffer", "Status"},
      {"Wiener Werke", "Ring 1", "1010", "Wien", "", "Österreich", "K-1", "Zeitung", "x", "y", "z",
       "45.000 €", "K-2"},
      {"Hamburger Hafen", "Kai 2", "1067", "Hamburg", "", " de ", "", "Internet"},
      {"Berliner Bau", "Weg 3", "1067", "Berlin"},
  };
  const auto liste = leseBewerbungen(mappeMit({{"Bewerbungen", blatt}}));
  ASSERT_TRUE(liste.has_value()) << liste.error().text;
  EXPECT_EQ(liste->eigeneSpalten,
            (std::vector<std::string>{"Kennziffer", "Quelle der Anzeige", "Gehalt in €"}));
  // The loop below indexes up to 2, so a wrong number of rows has to end the test here.
  ASSERT_EQ(liste->zeilen.size(), 3u);
  // Four digits stay as they are for Österreich, while "1067" becomes "01067" both for "de" and
  // for an empty country, which counts as Germany. The country itself is kept as typed, only
  // trimmed.
  const std::vector<std::pair<std::string, std::string>> plzUndLand = {
      {"1010", "Österreich"}, {"01067", "de"}, {"01067", ""}};
  // The comparator belongs to the type of a map, so std::less<> has to match the one of
  // zeile::eigene; otherwise the comparison below would not compile.
  const std::vector<std::map<std::string, std::string, std::less<>>> eigene = {
      {{"Kennziffer", "K-2"}, {"Quelle der Anzeige", "Zeitung"}, {"Gehalt in €", "45.000 €"}},
      {{"Kennziffer", ""}, {"Quelle der Anzeige", "Internet"}, {"Gehalt in €", ""}},
      {{"Kennziffer", ""}, {"Quelle der Anzeige", ""}, {"Gehalt in €", ""}},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(liste->zeilen[i].firma);
    EXPECT_EQ(liste->zeilen[i].plz, plzUndLand[i].first);
    EXPECT_EQ(liste->zeilen[i].land, plzUndLand[i].second);
    EXPECT_EQ(liste->zeilen[i].eigene, eigene[i]);
  }
}

// land gives the country in capitals, as a line of its own for an address abroad, and an empty
// text for Germany. One expected column therefore serves both functions: empty means inDeutschland
// is true. The whole value has to match, so "Deutschland (Ost)" counts as abroad, and "ß" becomes
// "SS".
TEST(Regeln, Land) {
  const std::vector<std::pair<std::string, std::string>> faelle = {
      {"", ""},
      {"Deutschland", ""},
      {"DEUTSCHLAND", ""},
      {"de", ""},
      {"D", ""},
      {"germany", ""},
      {"Österreich", "ÖSTERREICH"},
      {"Schweiz", "SCHWEIZ"},
      {"Großbritannien", "GROSSBRITANNIEN"},
      {"Deutschland (Ost)", "DEUTSCHLAND (OST)"},
  };
  for (const auto& [typed, gross] : faelle) {
    SCOPED_TRACE(typed);
    const zeile z{.land = typed};
    EXPECT_EQ(inDeutschland(z), gross.empty());
    EXPECT_EQ(land(z), gross);
  }
}

TEST(Bewerbungen, Fehler) {
  struct Fall {
    std::string name;
    std::vector<std::pair<std::string, Zeilen>> blaetter;
    std::string erwartet;
  };
  // The message without a hint, for headers in which nothing comes near the missing name;
  // FastRichtigeUeberschrift covers the longer one.
  const auto spalte = [](const std::string& s) {
    return "im Blatt „Bewerbungen“ fehlt die Spalte \"" + s + "\" in Zeile 1";
  };
  // Only row 1 is taken as the header: with an empty row above it the sheet is not "leer", but
  // Firma is missing. When several columns are missing, just the first is named, so Strasse is
  // reported and Ort is not.
  const std::vector<Fall> faelle = {
      {"kein Blatt",
       {{"Meine Daten", {}}},
       "in Bewerbungsliste.xlsx fehlt das Blatt \"Bewerbungen\""},
      {"leeres Blatt", {{"Bewerbungen", {}}}, "das Blatt „Bewerbungen“ ist leer"},
      {"Kopf erst in Zeile 2", {{"Bewerbungen", {{}, kopf[0]}}}, spalte("Firma")},
      {"ohne Stelle", {{"Bewerbungen", {{"Firma", "Strasse", "PLZ", "Ort"}}}}, spalte("Stelle")},
      {"ohne Strasse und Ort", {{"Bewerbungen", {{"Firma", "PLZ", "Stelle"}}}}, spalte("Strasse")},
      {"Kopf ohne Ähnliches", {{"Bewerbungen", {{"Name", "Straße Nr.", "Ort"}}}}, spalte("Firma")},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const auto liste = leseBewerbungen(mappeMit(f.blaetter));
    ASSERT_FALSE(liste.has_value());
    EXPECT_EQ(liste.error().text, f.erwartet);
  }
}

// A header that means a known column without being its name is refused,
// since the column would be read as empty: for a required column after the
// usual message, for an optional one on its own. The exact name beside it
// wins.
TEST(Bewerbungen, FastRichtigeUeberschrift) {
  struct Fall {
    std::vector<std::string> kopf;
    std::string erwartet;  // "" for a header that is read
  };
  const std::string blatt = "im Blatt „Bewerbungen“ ";
  const auto pflicht = [&](const std::string& name, const std::string& zelle) {
    return blatt + "fehlt die Spalte \"" + name + "\" in Zeile 1. Dort steht " + zelle +
           "; schreiben Sie stattdessen genau \"" + name + "\".";
  };
  // For an optional column the message also gives the consequence, since the program could go on
  // without the column, while a missing required one stops it anyway.
  const auto wahl = [&](const std::string& name, const std::string& zelle) {
    return blatt + "steht in Zeile 1 " + zelle + "; schreiben Sie stattdessen genau \"" + name +
           "\", sonst übergeht das Programm die Spalte.";
  };
  const std::vector<std::string> rest = {"Strasse", "PLZ", "Ort", "Stelle"};
  // Puts all required columns in front, so that only the headers in mehr can decide the outcome.
  const auto mit = [&](std::vector<std::string> mehr) {
    std::vector<std::string> k = {"Firma"};
    k.insert(k.end(), rest.begin(), rest.end());
    k.insert(k.end(), mehr.begin(), mehr.end());
    return k;
  };
  // Near means equal apart from letter case, "ß" for "ss", white space, a colon at the end, or a
  // hyphen before a line break. So "Nach-\nname" is refused as a split "Nachname", while
  // "Nach-name" passes as an own column. A near header is also harmless once the exact one is
  // there, as with "Status" and "Status:".
  const std::vector<Fall> faelle = {
      {{"FIRMA", "Strasse", "PLZ", "Ort", "Stelle"}, pflicht("Firma", "\"FIRMA\"")},
      {{"Firma", "Straße", "PLZ", "Ort", "Stelle"}, pflicht("Strasse", "\"Straße\"")},
      {{"Firma", "Strasse", " plz: ", "Ort", "Stelle"}, pflicht("PLZ", "\"plz:\"")},
      {{"Firma", "Strasse", "PLZ", "Ort", "Stel le"}, pflicht("Stelle", "\"Stel le\"")},
      // The first missing required column is named, even with a near one
      // for a later column.
      {{"Strasse", "PLZ", "Ort", "stelle"}, blatt + "fehlt die Spalte \"Firma\" in Zeile 1"},
      {mit({"status"}), wahl("Status", "\"status\"")},
      {mit({"anrede"}), wahl("Anrede", "\"anrede\"")},
      {mit({"Nach-\nname"}), wahl("Nachname", "\"Nach-\\nname\"")},
      {mit({"Vor\u00A0name"}), wahl("Vorname", "\"Vor\\u00a0name\"")},
      {mit({"TITEL:"}), wahl("Titel", "\"TITEL:\"")},
      {mit({"Vorlage", "vorlage", "Status"}), ""},
      {mit({"Status", "Status:"}), ""},
      // Not near enough: another word, or a hyphen that stays.
      {mit({"Vorlagen", "Nach-name", "Stand"}), ""},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(testing::PrintToString(f.kopf));
    const auto liste = leseBewerbungen(mappeMit({{"Bewerbungen", {f.kopf}}}));
    // Here an empty text means that the header is accepted; without the continue, the checks below
    // would demand an error.
    if (f.erwartet.empty()) {
      EXPECT_TRUE(liste.has_value()) << liste.error().text;
      continue;
    }
    ASSERT_FALSE(liste.has_value());
    EXPECT_EQ(liste.error().text, f.erwartet);
  }
}

// A header without rows is a valid, empty list, unlike a sheet without any cells, which Fehler
// expects to be refused as "leer".
TEST(Bewerbungen, NurKopfGibtLeereListe) {
  const auto liste = leseBewerbungen(mappeMit({{"Bewerbungen", kopf}}));
  ASSERT_TRUE(liste.has_value());
  EXPECT_TRUE(liste->zeilen.empty());
  EXPECT_TRUE(liste->ohneFirma.empty());
}

// A row without a company is named when it holds other text in a column the
// program reads; empty rows, rows with only own columns and rows with only
// error values (a formula filled down below the list) are not.
TEST(Bewerbungen, ZeilenOhneFirma) {
  // Counted from the header as row 1, rows 3 and 7 are named: one has a street and a town, the
  // other a status beside a Firma of white space only. Row 4 is empty, row 5 has just a note in an
  // own column, and row 6 holds nothing but error values.
  const Zeilen blatt = {
      {"Firma", "Strasse", "PLZ", "Ort", "Stelle", "Notiz", "Status"},
      {"Müller GmbH", "Weg 1", "1067", "Dresden", "Koch"},
      {"", "Weg 2", "", "Dresden"},  // a company merged over two rows
      {},
      {"", "", "", "", "", "nur eine Notiz"},
      {"", "", "#N/A", "", "", "", "#N/A"},
      {"\u00A0", "", "", "", "", "", "offen"},
  };
  const auto liste = leseBewerbungen(mappeMit({{"Bewerbungen", blatt}}));
  ASSERT_TRUE(liste.has_value()) << liste.error().text;
  ASSERT_EQ(liste->zeilen.size(), 1u);
  EXPECT_EQ(liste->zeilen[0].nummer, 2u);
  EXPECT_EQ(liste->ohneFirma, (std::vector<std::size_t>{3, 7}));
}

// Formulas that failed in LibreOffice Calc, as the workbook stores their
// results (tests/daten/lauf/fehlerwerte.*), each named as a German
// spreadsheet shows it.
TEST(Bewerbungen, FehlerwerteAusLibreOffice) {
  // TESTDATEN comes from outside this source and has to name the folder of the test data, or the
  // file is not found and the test ends at the next line.
  auto datei = dateien::liesGanz(std::string(TESTDATEN) + "/lauf/fehlerwerte.xlsx");
  ASSERT_TRUE(datei.has_value()) << datei.error().text;
  auto m = mappe::Mappe::ausBytes(std::move(*datei));
  ASSERT_TRUE(m.has_value()) << m.error().text;
  const auto liste = leseBewerbungen(*m);
  ASSERT_TRUE(liste.has_value()) << liste.error().text;
  // Company and expected error value, in the order of the rows in the file; the loop pairs them by
  // index, so a new row there needs its entry at the same place here.
  const std::vector<std::pair<std::string, std::string>> erwartet = {
      {"Teilung durch null", "#DIV/0!"}, {"Text statt Zahl", "#WERT!"},
      {"Bezug gelöscht", "#BEZUG!"},     {"Unbekannte Funktion", "#NAME?"},
      {"Zahl zu groß", "#ZAHL!"},        {"Schnittmenge leer", "#NULL!"},
      {"Nicht gefunden", "#NV"},
  };
  ASSERT_EQ(liste->zeilen.size(), erwartet.size());
  for (std::size_t i = 0; i < erwartet.size(); ++i) {
    const zeile& z = liste->zeilen[i];
    SCOPED_TRACE(z.firma);
    EXPECT_EQ(z.firma, erwartet[i].first);
    // Each row has its failed formula under Nachname, so the column is the same throughout and
    // only the value changes.
    const std::optional<Fehlerzelle> f = fehlerzelle(z);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->spalte, "Nachname");
    EXPECT_EQ(f->wert, erwartet[i].second);
  }
}

TEST(Bewerbungen, Fehlerwerte) {
  // Known error values, in English or already in German, come out in the German form. The match is
  // exact: "#n/a" in small letters and "#N/A " with a blank behind it are ordinary text.
  const std::vector<std::pair<std::string, std::string>> faelle = {
      {"#N/A", "#NV"},
      {"#VALUE!", "#WERT!"},
      {"#REF!", "#BEZUG!"},
      {"#DIV/0!", "#DIV/0!"},
      {"#NAME?", "#NAME?"},
      {"#NUM!", "#ZAHL!"},
      {"#NULL!", "#NULL!"},
      {"#SPILL!", "#ÜBERLAUF!"},
      {"#CALC!", "#KALK!"},
      {"#GETTING_DATA", "#DATEN_ABRUFEN"},
      {"#NV", "#NV"},
      {"#WERT!", "#WERT!"},
      {"#n/a", ""},
      {"#N/A ", ""},
      {"N/A", ""},
      {"#", ""},
      {"", ""},
  };
  for (const auto& [zelle, deutsch] : faelle) {
    SCOPED_TRACE(zelle);
    // fehlerwert gives no value for ordinary text; value_or turns that into the "" of the table.
    EXPECT_EQ(fehlerwert(zelle).value_or(""), deutsch);
  }
  // The first column in the program's order that holds one.
  EXPECT_FALSE(fehlerzelle(zeile{.firma = "Müller", .plz = "01067"}).has_value());
  // Two fields hold an error value. Nachname comes before Ort in the program's order, so "#NV" is
  // reported and the "#REF!" is not.
  const auto f = fehlerzelle(zeile{.firma = "Müller", .nachname = "#N/A", .ort = "#REF!"});
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->spalte, "Nachname");
  EXPECT_EQ(f->wert, "#NV");
}

TEST(Bewerbungen, Postleitzahl) {
  // A leading 0 is added to digits that take up four bytes, not four characters. Two Arabic-Indic
  // digits are four bytes in UTF-8 and get the 0; four of them are eight bytes and stay. "12\xFF3"
  // has four bytes too, but one is no digit. That literal is split because "\xFF3" would be read
  // as a single escape.
  const std::vector<std::pair<std::string, std::string>> faelle = {
      {"1067", "01067"},
      {"01067", "01067"},
      {"123", "123"},
      {"106a", "106a"},
      {"", ""},
      {"\u0661\u0662", "0\u0661\u0662"},
      {"\u0661\u0662\u0663\u0664", "\u0661\u0662\u0663\u0664"},
      {"\uFF11\uFF12\uFF13\uFF14", "\uFF11\uFF12\uFF13\uFF14"},
      {"12\xFF"
       "3",
       "12\xFF"
       "3"},
  };
  for (const auto& [ein, aus] : faelle) {
    SCOPED_TRACE(ein);
    EXPECT_EQ(plz(ein), aus);
  }
}

TEST(Regeln, Offen) {
  // Empty counts as open. Otherwise the whole status, trimmed and in any letter case, has to be
  // "offen"; a full stop or a further word already makes it a different status.
  const std::vector<std::pair<std::string, bool>> faelle = {
      {"", true},
      {"offen", true},
      {"Offen", true},
      {"OFFEN", true},
      {" offen\u00A0", true},
      {"offen.", false},
      {"noch offen", false},
      {"01.02.2026", false},
  };
  for (const auto& [status, erwartet] : faelle) {
    SCOPED_TRACE(status);
    EXPECT_EQ(offen(zeile{.status = status}), erwartet);
  }
}

TEST(Regeln, AnsprechpartnerUndBriefanrede) {
  struct Fall {
    std::string anrede, vorname, nachname, ansprechpartner, briefanrede;
    // Last and with a default, so that the cases without a title can leave it out.
    std::string titel = "";
  };
  const std::string neutral = "Sehr geehrte Damen und Herren";
  // The contact line keeps the form of address as typed but shrinks inner blanks: "herr" with "von
  // Bülow" gives "herr von Bülow". The salutation works the other way round, with "Herr" in its
  // proper form and the surname untouched. It needs a surname and a known form of address; "Hr.",
  // "Frau Dr." or a first name alone lead to the neutral one.
  const std::vector<Fall> faelle = {
      {"Frau", "Erika", "Schmidt", "Frau Erika Schmidt", "Sehr geehrte Frau Schmidt"},
      {"FRAU", "", "Müller", "FRAU Müller", "Sehr geehrte Frau Müller"},
      {"herr", "", "von  Bülow", "herr von Bülow", "Sehr geehrter Herr von  Bülow"},
      {"Herr", "Max", "", "Herr Max", neutral},
      {"Herr", "", "", "Herr", neutral},
      {"Hr.", "", "Meier", "Hr. Meier", neutral},
      {"Frau Dr.", "", "Meier", "Frau Dr. Meier", neutral},
      {"", "", "", "", neutral},
      // "Herrn", the form of an address, stays in the address.
      {"Herrn", "Max", "Meyer", "Herrn Max Meyer", "Sehr geehrter Herr Meyer"},
      {"HERRN", "", "Meyer", "HERRN Meyer", "Sehr geehrter Herr Meyer"},
      {"Herrn", "Max", "", "Herrn Max", neutral},
      // "divers": no word in the address, "Guten Tag" with the whole name.
      {"divers", "Kim", "Meyer", "Kim Meyer", "Guten Tag Kim Meyer"},
      {"Divers", "", "Meyer", "Meyer", "Guten Tag Meyer"},
      {"DIVERS", "Kim", "", "Kim", neutral},
      {"divers", "", "", "", neutral},
      {"Divers", "Kim", "Meyer", "Dr. Kim Meyer", "Guten Tag Dr. Kim Meyer", "Dr."},
      {"divers", "Kim", "von  Berg", "Prof. Dr. med. Kim von Berg",
       "Guten Tag Prof. Dr. Kim von  Berg", "Prof. Dr. med."},
      // With a title: in the contact line after the form of address, whole;
      // in the salutation before the surname, as one says it.
      {"Frau", "Anna", "Schäfer", "Frau Dr. Anna Schäfer", "Sehr geehrte Frau Dr. Schäfer", "Dr."},
      {"Herr", "", "Berg", "Herr Prof. Dr. Berg", "Sehr geehrter Herr Prof. Dr. Berg", "Prof. Dr."},
      {"frau", "Eva", "von Bülow", "frau Dr. med. Eva von Bülow", "Sehr geehrte Frau Dr. von Bülow",
       "Dr. med."},
      {"Herr", "", "Berg", "Herr Prof. Dr. Berg", "Sehr geehrter Herr Prof. Dr. Berg",
       "Prof.  Dr."},
      {"Herr", "", "Lange", "Herr Dipl.-Ing. Lange", "Sehr geehrter Herr Lange", "Dipl.-Ing."},
      {"Frau", "", "Kern", "Frau M. A. Kern", "Sehr geehrte Frau Kern", "M. A."},
      {"Herrn", "", "Lange", "Herrn Dr.-Ing. Lange", "Sehr geehrter Herr Dr. Lange", "Dr.-Ing."},
      {"Herr", "Max", "", "Herr Dr. Max", neutral, "Dr."},
      {"Frau", "", "", "Frau Dr.", neutral, "Dr."},
      {"", "Kim", "Meier", "Dr. Kim Meier", neutral, "Dr."},
      {"", "", "", "Dr.", neutral, "Dr."},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.anrede + "|" + f.titel + "|" + f.vorname + "|" + f.nachname);
    const zeile z{
        .anrede = f.anrede, .vorname = f.vorname, .nachname = f.nachname, .titel = f.titel};
    EXPECT_EQ(ansprechpartner(z), f.ansprechpartner);
    EXPECT_EQ(briefanrede(z), f.briefanrede);
  }
}

// The part of a title that is spoken in the salutation: Prof. once, then one "Dr." for each
// doctorate, both in a fixed spelling. "Dr. Dr. h. c." keeps two, "Professorin Dr. phil." becomes
// "Prof. Dr.", and degrees such as "Dipl.-Ing." vanish. "Drs." is a word of its own and no "Dr.".
TEST(Regeln, Anredetitel) {
  const std::vector<std::pair<std::string, std::string>> faelle = {
      {"Dr.", "Dr."},
      {"Dr. med.", "Dr."},
      {"Dr.-Ing.", "Dr."},
      {"Dr. rer. nat.", "Dr."},
      {"Dr.med.dent.", "Dr."},
      {"dr", "Dr."},
      {"Prof.", "Prof."},
      {"Prof. Dr.", "Prof. Dr."},
      {"Prof. Dr.-Ing. habil.", "Prof. Dr."},
      {"Professorin Dr. phil.", "Prof. Dr."},
      {"Dr. Dr. h. c.", "Dr. Dr."},
      {"PD Dr.", "Dr."},
      {"Dipl.-Ing.", ""},
      {"M. A.", ""},
      {"MBA", ""},
      {"Drs.", ""},
      {"", ""},
  };
  for (const auto& [titel, gesagt] : faelle) {
    SCOPED_TRACE(titel);
    EXPECT_EQ(anredetitel(titel), gesagt);
  }
}

// The cell "Vorlage" as typed, read by leseBewerbungen, to the file name of
// the template; a row with an empty datei is refused, its value shown as
// gezeigt.
TEST(Regeln, Vorlagendatei) {
  struct Fall {
    std::string zelle;
    std::string datei;
    std::string gezeigt = "";
  };
  // ".docx" is added unless the value already ends in it in any letter case, so "Initiativ.doc"
  // becomes "Initiativ.doc.docx". Refused is what leaves "." or ".." before the ending, such as
  // "..docx"; "..." passes. A device name counts up to the first dot, without blanks before it:
  // "PRN .docx" is refused, while "COM10.docx" and "Console" are not devices.
  const std::vector<Fall> faelle = {
      {"", "Anschreiben_Vorlage.docx"},
      {" \u00A0", "Anschreiben_Vorlage.docx"},
      {"Initiativ", "Initiativ.docx"},
      {"Initiativ.docx", "Initiativ.docx"},
      {"\u00A0Initiativ.docx ", "Initiativ.docx"},
      {"Initiativ.DOCX", "Initiativ.DOCX"},
      {"Initiativ.Docx", "Initiativ.Docx"},
      {"Initiativ.doc", "Initiativ.doc.docx"},
      {"Initiativ docx", "Initiativ docx.docx"},
      {"Ausbildung.docx.docx", "Ausbildung.docx.docx"},
      {"Anschreiben Ausbildung (kurz)", "Anschreiben Ausbildung (kurz).docx"},
      {"Über uns – 2027", "Über uns – 2027.docx"},
      {".docx", ".docx"},
      {"...", "....docx"},
      {"CON1", "CON1.docx"},
      {"COM10.docx", "COM10.docx"},
      {"Console", "Console.docx"},
      {"LPT", "LPT.docx"},
      // A folder in front, a drive, a stream: no name of a file beside the
      // program.
      {"Vorlagen/Initiativ", "", "\"Vorlagen/Initiativ\""},
      {"Vorlagen\\Initiativ.docx", "", "\"Vorlagen\\\\Initiativ.docx\""},
      {"C:\\Vorlagen\\Initiativ", "", "\"C:\\\\Vorlagen\\\\Initiativ\""},
      {"C:Initiativ", "", "\"C:Initiativ\""},
      {"Initiativ.docx:Zone.Identifier", "", "\"Initiativ.docx:Zone.Identifier\""},
      {"../Initiativ", "", "\"../Initiativ\""},
      {"/", "", "\"/\""},
      {".", "", "\".\""},
      {"..", "", "\"..\""},
      {"..docx", "", "\"..docx\""},
      {" ...DOCX\u00A0", "", "\"...DOCX\""},
      // Control characters name no file; a NUL (coded in the cell as
      // _x0000_) would cut the path short, here to the workbook.
      {"Bewerbungsliste.xlsx_x0000_", "", "\"Bewerbungsliste.xlsx\\x00\""},
      {"Zeile eins\nZeile zwei", "", "\"Zeile eins\\nZeile zwei\""},
      // Windows' devices, also with an ending or blanks after the name.
      {"CON", "", "\"CON\""},
      {"nul.docx", "", "\"nul.docx\""},
      {"Aux.Brief", "", "\"Aux.Brief\""},
      {"PRN .docx", "", "\"PRN .docx\""},
      {"com1", "", "\"com1\""},
      {"LPT9.DOCX", "", "\"LPT9.DOCX\""},
  };
  Zeilen blatt = {{"Firma", "Strasse", "PLZ", "Ort", "Stelle", "Vorlage"}};
  // Every row has a company, so none is left out, even when its Vorlage is empty; row i of the
  // list then belongs to case i.
  for (const Fall& f : faelle) blatt.push_back({"Müller & Söhne", "", "", "", "", f.zelle});
  const auto liste = leseBewerbungen(mappeMit({{"Bewerbungen", blatt}}));
  ASSERT_TRUE(liste.has_value()) << liste.error().text;
  ASSERT_EQ(liste->zeilen.size(), faelle.size());
  for (std::size_t i = 0; i < faelle.size(); ++i) {
    const Fall& f = faelle[i];
    SCOPED_TRACE(f.zelle);
    const Ergebnis<std::string> datei = vorlagendatei(liste->zeilen[i]);
    // A case with a file name expects success and is done here; the rest of the loop is for
    // refused values only.
    if (!f.datei.empty()) {
      ASSERT_TRUE(datei.has_value()) << datei.error().text;
      EXPECT_EQ(*datei, f.datei);
      continue;
    }
    ASSERT_FALSE(datei.has_value()) << *datei;
    // A copy, because f is const and the text is changed on Windows. Each step there removes one
    // backslash of a pair and moves past the other, so "C:\\Vorlagen" turns into "C:\Vorlagen"; a
    // single one, as in "\x00", stays.
    std::string gezeigt = f.gezeigt;
#ifdef _WIN32
    // On Windows the value reads as typed: a path keeps its backslashes single.
    for (std::size_t pos = 0; (pos = gezeigt.find("\\\\", pos)) != std::string::npos; ++pos)
      gezeigt.erase(pos, 1);
#endif
    // The message names the company and not the row, which is how the user finds the cell.
    EXPECT_EQ(datei.error().text,
              "in der Spalte „Vorlage“ steht für Müller & Söhne " + gezeigt +
                  ". Dort darf nur der Name einer Vorlage im Ordner des Programms stehen, ohne "
                  "Ordner davor, zum Beispiel \"Anschreiben_Initiativ\".");
  }
}

}  // namespace
