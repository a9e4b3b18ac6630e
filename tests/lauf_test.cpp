/*
 * Drives the console side of a run through string streams, so the tests need neither a keyboard
 * nor a console. The tests of eingang go through starte, which turns a prepared result into what a
 * user or a shell would notice: the printed text, the exit code and the input left unread. The
 * others call one function each and compare its text or its map of placeholders with a literal
 * expectation. Whole outputs are compared, so a lost blank line fails as surely as a wrong word.
 */
#include "lauf.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "namen.h"

namespace {

const std::string aufforderung =
    "Drücken Sie die Eingabetaste (Enter), um das Fenster zu schließen.";

TEST(Mehrzahl, NurGenauEinsIstEinzahl) {
  // Zero takes the plural, and so do 11 and 21: a rule that looked at the last digit would fail
  // here.
  for (const std::size_t n : {0u, 2u, 3u, 11u, 21u}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(mehrzahl(n, "Brief", "Briefe"), "Briefe");
  }
  EXPECT_EQ(mehrzahl(1, "Brief", "Briefe"), "Brief");
}

struct Eingabe {
  std::string ausgabe;
  int code;
  std::string rest;  // what is left unread in standard input
};

// Runs eingang around a lambda that prints one line and then hands back the prepared result. That
// line shows in ausgabe that the output of the run comes before the error message and the prompt.
Eingabe starte(const Ergebnis<>& ergebnis, std::string eingabe = "") {
  std::istringstream ein(std::move(eingabe));
  std::ostringstream aus;
  const int code = eingang(
      [&]() -> Ergebnis<> {
        aus << "Ausgabe des Laufs\n";
        return ergebnis;
      },
      ein, aus);
  std::string rest;
  // With '\0' as the delimiter getline reads across line breaks to the end of the stream. If
  // eingang already reached the end, rest stays empty.
  std::getline(ein, rest, '\0');
  return {aus.str(), code, rest};
}

TEST(Eingang, ErfolgEndetMitLeerzeileUndAufforderungOhneZeilenumbruch) {
  const Eingabe e = starte({});
  EXPECT_EQ(e.ausgabe, "Ausgabe des Laufs\n\n" + aufforderung);
  EXPECT_EQ(e.code, 0);
}

TEST(Eingang, FehlerZeileMitGrossemErstenZeichen) {
  struct Fall {
    std::string nachricht;
    std::string gezeigt;
  };
  // The capital has to work on whole UTF-8 characters, as ü takes two bytes. A first character
  // that is ß, a digit or a quotation mark stays as it is. The literal with \xFF is split because
  // a hex escape swallows each hex digit behind it, and b is one.
  const std::vector<Fall> faelle = {
      {"die Datei \"Bewerbungsliste.xlsx\" fehlt.", "Die Datei \"Bewerbungsliste.xlsx\" fehlt."},
      // Only the very first letter changes, the line break and what follows stay.
      {"bitte füllen Sie zuerst das Blatt \"Meine Daten\" aus. Es fehlt: Telefon.\n"
       "speichern Sie Excel danach.",
       "Bitte füllen Sie zuerst das Blatt \"Meine Daten\" aus. Es fehlt: Telefon.\n"
       "speichern Sie Excel danach."},
      {"überall Ärger", "Überall Ärger"},
      {"ßtraße", "ßtraße"},
      {"Schon groß", "Schon groß"},
      {"7 Briefe", "7 Briefe"},
      {"„offen“ fehlt", "„offen“ fehlt"},
      {"", ""},
      // Invalid bytes anywhere come out as U+FFFD, a leading one too.
      {"a\xFF"
       "b",
       "A\uFFFD"
       "b"},
      {"\xC3", "\uFFFD"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.nachricht);
    const Eingabe e = starte(fehler(f.nachricht));
    EXPECT_EQ(e.ausgabe, "Ausgabe des Laufs\n\nFEHLER: " + f.gezeigt + "\n\n" + aufforderung);
    EXPECT_EQ(e.code, 1);
  }
}

TEST(Eingang, LiestGenauEineZeileOderBisZumEnde) {
  struct Fall {
    std::string eingabe;
    std::string rest;
  };
  const std::vector<Fall> faelle = {
      {"", ""},
      {"\n", ""},
      {"ja bitte\nzweite Zeile\n", "zweite Zeile\n"},
      {"ohne Zeilenende", ""},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.eingabe);
    // Success and failure must wait for the user in the same way, so both have to leave the same
    // rest. End of input counts like a line break: "ohne Zeilenende" is consumed whole.
    for (const bool erfolg : {true, false}) {
      const Eingabe e = starte(erfolg ? Ergebnis<>() : fehler("x"), f.eingabe);
      EXPECT_EQ(e.rest, f.rest);
      EXPECT_EQ(e.code, erfolg ? 0 : 1);
    }
  }
}

// The run prints into the stream it is given. Beside the test program there
// is no workbook, so it ends after the banner with the message that names it.
TEST(Lauf, DruecktInDenGegebenenStrom) {
  std::ostringstream aus;
  const Ergebnis<> r = lauf(aus);
  EXPECT_EQ(aus.str(), "Anschreibmeister\n================\n\n");
  // The message is returned, not printed: the stream above holds just the banner. It starts in
  // lower case because eingang puts "FEHLER: " in front and raises the first letter.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text,
            "die Datei \"Bewerbungsliste.xlsx\" fehlt. Legen Sie das Programm in den Ordner mit "
            "Bewerbungsliste.xlsx und Anschreiben_Vorlage.docx.");
}

TEST(BriefFelder, FuenfzehnEintraegeAusZeileDatumUndMeinenDaten) {
  const zeile z{.firma = "Müller & Söhne GmbH",
                .anrede = "Frau",
                .vorname = "Anna",
                .nachname = "Schäfer",
                .strasse = "Königstraße 12",
                .plz = "01067",
                .ort = "Dresden",
                .stelle = "Buchhalterin",
                .status = "offen"};
  const meineDaten daten = {{"Mein Name", "Lena Bergmann"},
                            {"Meine Straße", "Gartenweg 7"},
                            {"Meine PLZ und Ort", "04109   Leipzig"},
                            {"Mein Telefon", "0341 1234567"},
                            {"Meine E-Mail", "lena@example.de"}};
  // Three entries are derived. The contact joins form of address, first and last name, the
  // salutation leaves out the first name, and "Mein Wohnort" is cut from "04109   Leipzig", whose
  // own entry keeps its three blanks. The comparison covers the whole map, so an additional key,
  // for instance one for the status, would fail.
  const felder erwartet = {{"Firma", "Müller & Söhne GmbH"},
                           {"Ansprechpartner", "Frau Anna Schäfer"},
                           {"Strasse", "Königstraße 12"},
                           {"PLZ", "01067"},
                           {"Ort", "Dresden"},
                           {"Land", ""},
                           {"Stelle", "Buchhalterin"},
                           {"Briefanrede", "Sehr geehrte Frau Schäfer"},
                           {"Datum", "07.03.2027"},
                           {"Mein Wohnort", "Leipzig"},
                           {"Mein Name", "Lena Bergmann"},
                           {"Meine Straße", "Gartenweg 7"},
                           {"Meine PLZ und Ort", "04109   Leipzig"},
                           {"Mein Telefon", "0341 1234567"},
                           {"Meine E-Mail", "lena@example.de"}};
  EXPECT_EQ(briefFelder(z, daten, "07.03.2027"), erwartet);
}

// Own columns and own labels are keys of their own; where one has the name
// of a key the program fills, the program's value wins, and an own label
// wins over an own column. A key missing from daten is empty.
TEST(BriefFelder, EigeneSpaltenUndAngabenUndWerGewinnt) {
  const zeile z{.firma = "Stadtwerke",
                .strasse = "Am Hafen 1",
                .plz = "8001",
                .ort = "Zürich",
                .land = "Schweiz",
                .eigene = {{"Kennziffer", "K-17"},
                           {"Datum", "aus der Spalte"},
                           {"Mein LinkedIn", "aus der Spalte"},
                           {"Quelle", ""}}};
  const felder f = briefFelder(
      z, {{"Firma", "aus meinen Daten"}, {"Mein LinkedIn", "linkedin.com/in/lena"}}, "01.01.2027");
  EXPECT_EQ(f.at("Firma"), "Stadtwerke");
  EXPECT_EQ(f.at("Datum"), "01.01.2027");
  EXPECT_EQ(f.at("Mein LinkedIn"), "linkedin.com/in/lena");
  EXPECT_EQ(f.at("Kennziffer"), "K-17");
  EXPECT_EQ(f.at("Quelle"), "");
  EXPECT_EQ(f.at("PLZ"), "8001");
  // The country is put in capitals, while "Mein Wohnort" below is empty because no postcode and
  // town were given to cut it from.
  EXPECT_EQ(f.at("Land"), "SCHWEIZ");
  EXPECT_EQ(f.at("Mein Wohnort"), "");
  EXPECT_EQ(f.at("Ansprechpartner"), "");
  EXPECT_EQ(f.at("Briefanrede"), "Sehr geehrte Damen und Herren");
  // Without data of the applicant or own columns the letter has the run's
  // keys, those the guide check reads from namen.h.
  const felder ohneDaten = briefFelder(zeile{.firma = "Stadtwerke"}, {}, "01.01.2027");
  // Equal size and each name found together mean that the key sets match, provided vomLauf names
  // no key twice.
  EXPECT_EQ(ohneDaten.size(), platzhalter::vomLauf.size());
  for (const std::string_view schluessel : platzhalter::vomLauf)
    EXPECT_TRUE(ohneDaten.contains(schluessel)) << schluessel;
}

TEST(Zusammenfassung, ZeilenNachZaehlern) {
  struct Fall {
    // The values stand for new letters, letters that existed already, companies skipped for their
    // status and rows without a letter. Cases with three values leave the last at zero. The first
    // count is printed even when it is 0, the others just when they are not, so {0, 3, 2} gives
    // three lines.
    Zaehler z;
    std::string erwartet;
  };
  const std::string fertig = "\nFertig: ";
  const std::string ordner = " im Ordner \"Bewerbungen\".\n";
  // Expected just in the cases whose first count is above zero: without a new letter there is
  // nothing to open and edit.
  const std::string jetzt =
      "\nJetzt: Öffnen Sie jeden neuen Brief und ersetzen Sie den gelb markierten Text durch "
      "Ihre eigenen Sätze.\n";
  const std::vector<Fall> faelle = {
      {{0, 0, 0}, fertig + "0 neue Bewerbungen" + ordner},
      {{1, 0, 0}, fertig + "1 neue Bewerbung" + ordner + jetzt},
      {{2, 1, 1},
       fertig + "2 neue Bewerbungen" + ordner +
           "1 Brief gab es schon – er wurde nicht verändert.\n"
           "1 Firma übersprungen, weil der Status nicht „offen“ ist.\n" +
           jetzt},
      {{0, 3, 2},
       fertig + "0 neue Bewerbungen" + ordner +
           "3 Briefe gab es schon – sie wurden nicht verändert.\n"
           "2 Firmen übersprungen, weil der Status nicht „offen“ ist.\n"},
      {{0, 0, 1},
       fertig + "0 neue Bewerbungen" + ordner +
           "1 Firma übersprungen, weil der Status nicht „offen“ ist.\n"},
      {{1, 0, 0, 1},
       fertig + "1 neue Bewerbung" + ordner +
           "1 Zeile der Liste bekam keinen Brief – warum, steht oben.\n" + jetzt},
      {{0, 2, 1, 3},
       fertig + "0 neue Bewerbungen" + ordner +
           "2 Briefe gab es schon – sie wurden nicht verändert.\n"
           "1 Firma übersprungen, weil der Status nicht „offen“ ist.\n"
           "3 Zeilen der Liste bekamen keinen Brief – warum, steht oben.\n"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.erwartet);
    std::ostringstream aus;
    druckeZusammenfassung(aus, f.z);
    EXPECT_EQ(aus.str(), f.erwartet);
  }
}

}  // namespace
