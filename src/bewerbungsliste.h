// Workbook input: the applicant's own data from the sheet "Meine Daten", the
// applications from the sheet "Bewerbungen", and the rules derived from one
// application.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fehler.h"
#include "mappe.h"
#include "namen.h"

// The applicant's details, keyed as the template names them: the keys of
// pflichtangaben (namen.h), "Mein Name" to "Meine E-Mail".
using meineDaten = std::map<std::string, std::string, std::less<>>;

// One application; every field trimmed, firma never empty. The empty default
// initialisers let a test name only the fields it cares about.
struct zeile {
  std::string firma{}, anrede{}, vorname{}, nachname{}, strasse{};
  std::string plz{}, ort{}, stelle{}, status{};
  friend bool operator==(const zeile&, const zeile&) = default;
};

// Reads "Meine Daten": label in column A, value in column B; the labels are
// those of pflichtangaben (namen.h). Errors:
//   in Bewerbungsliste.xlsx fehlt das Blatt "Meine Daten"
//   bitte füllen Sie zuerst das Blatt "Meine Daten" aus. Es fehlt: <labels>.\n
//   Speichern Sie Excel danach und starten Sie das Programm noch einmal.
// On success the map holds exactly the five keys, each value trimmed and not empty.
[[nodiscard]] Ergebnis<meineDaten> leseMeineDaten(const mappe::Mappe& mappe);

// The town of a line "PLZ Ort": "01067 Dresden" gives "Dresden"; a line whose
// first word is not all digits, or that has one word only, comes back as it was.
[[nodiscard]] std::string wohnort(std::string_view plzUndOrt);

// Reads "Bewerbungen" by the column names of row 1 (bewerbungsspalten in
// namen.h), in sheet order; rows without a company are left out. Errors:
//   in Bewerbungsliste.xlsx fehlt das Blatt "Bewerbungen"
//   das Blatt „Bewerbungen“ ist leer
//   im Blatt „Bewerbungen“ fehlt die Spalte "<Name>" in Zeile 1
[[nodiscard]] Ergebnis<std::vector<zeile>> leseBewerbungen(const mappe::Mappe& mappe);

// Postal-code completion: four bytes of decimal digits get a leading "0".
[[nodiscard]] std::string plz(std::string_view text);

// Whether a letter is due: status empty or "offen" in any letter case.
[[nodiscard]] bool offen(const zeile& z);

// "Frau Dr. Anna Müller"-style contact line: anrede, vorname, nachname joined
// by single blanks; empty when all three are empty.
[[nodiscard]] std::string ansprechpartner(const zeile& z);

// "Sehr geehrte Frau <nachname>", "Sehr geehrter Herr <nachname>", or
// "Sehr geehrte Damen und Herren".
[[nodiscard]] std::string briefanrede(const zeile& z);
