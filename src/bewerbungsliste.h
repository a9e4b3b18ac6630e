// Workbook input: the applicant's own data from the sheet "Meine Daten", the
// applications from the sheet "Bewerbungen", and the rules derived from one
// application.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fehler.h"
#include "mappe.h"
#include "namen.h"

// The applicant's details, keyed as the template names them: the keys of
// pflichtangaben (namen.h), "Mein Name" to "Meine E-Mail", and each other
// label of "Meine Daten" with a value under its own name ("Mein LinkedIn").
using meineDaten = std::map<std::string, std::string, std::less<>>;

// One application; every field trimmed, firma never empty, a field empty
// where its column is missing. titel is an academic title as typed ("Dr.",
// "Prof. Dr."); vorlage names the application's template (vorlagendatei);
// land is the country as typed, empty for Germany (inDeutschland). The
// fields stand in the order of bewerbungsspalten (namen.h); nummer is the
// row in the sheet as the spreadsheet numbers it (2 for the first row below
// the header); eigene holds the row's cell under each of the list's own
// columns (Bewerbungen::eigeneSpalten), empty where the row has none. The
// empty default initialisers let a test name only the fields it cares
// about.
struct zeile {
  std::string firma{}, anrede{}, vorname{}, nachname{}, strasse{};
  std::string plz{}, ort{}, stelle{}, status{};
  std::string titel{}, vorlage{}, land{};
  std::size_t nummer = 0;
  std::map<std::string, std::string, std::less<>> eigene{};
  friend bool operator==(const zeile&, const zeile&) = default;
};

// What "Bewerbungen" holds: the applications, and the numbers of the rows
// that hold text in a column the program reads but no company (a company
// cell merged over two rows, or forgotten), in sheet order; a row whose only
// text in those columns is an error value (a formula filled down below the
// list) is neither. eigeneSpalten are the list's own columns, in the order
// of row 1: every other header that can be a placeholder's key (1 to 40
// characters, no square bracket), each once.
struct Bewerbungen {
  std::vector<zeile> zeilen{};
  std::vector<std::size_t> ohneFirma{};
  std::vector<std::string> eigeneSpalten{};
};

// Reads "Meine Daten": label in column A, value in column B; the labels are
// those of pflichtangaben (namen.h). Errors:
//   in Bewerbungsliste.xlsx fehlt das Blatt "Meine Daten"
//   bitte füllen Sie zuerst das Blatt "Meine Daten" aus. Es fehlt: <labels>.\n
//   Speichern Sie Excel danach und starten Sie das Programm noch einmal.
// On success the map holds the five keys, and every other label with a
// value that can be a placeholder's key (1 to 40 characters, no square
// bracket) and is none of the five; each value trimmed and not empty.
[[nodiscard]] Ergebnis<meineDaten> leseMeineDaten(const mappe::Mappe& mappe);

// The town of a line "PLZ Ort": "01067 Dresden" gives "Dresden"; a line whose
// first word is not all digits, or that has one word only, comes back as it was.
[[nodiscard]] std::string wohnort(std::string_view plzUndOrt);

// Reads "Bewerbungen" by the column names of row 1 (bewerbungsspalten in
// namen.h), in sheet order; rows without a company are left out, and named
// in ohneFirma where they hold anything else. A header cell that differs
// from a column's name only in letter case, white space (a line break
// typed into it, also after a hyphen: "Nach-\nname"), "ß" for "ss" or a
// colon at its end means that column; while the exact header is missing it
// is refused, since the column would be read as empty. Errors, the first in
// the order of bewerbungsspalten (the required columns first):
//   in Bewerbungsliste.xlsx fehlt das Blatt "Bewerbungen"
//   das Blatt „Bewerbungen“ ist leer
//   im Blatt „Bewerbungen“ fehlt die Spalte "<Name>" in Zeile 1
//   im Blatt „Bewerbungen“ fehlt die Spalte "<Name>" in Zeile 1. Dort steht
//     "<Zelle>"; schreiben Sie stattdessen genau "<Name>".
//   im Blatt „Bewerbungen“ steht in Zeile 1 "<Zelle>"; schreiben Sie
//     stattdessen genau "<Name>", sonst übergeht das Programm die Spalte.
// (<Zelle> the header cell trimmed, quoted as text::zitiert quotes it, so
// a line break shows as \n.)
[[nodiscard]] Ergebnis<Bewerbungen> leseBewerbungen(const mappe::Mappe& mappe);

// An error value as a German spreadsheet shows it ("#NV" for "#N/A",
// "#WERT!" for "#VALUE!", ...), for a cell text that is one: a formula's
// failed result as the workbook stores it (the codes of Excel, also the
// newer ones such as "#SPILL!"), or as a German user types it. nullopt for
// any other text.
[[nodiscard]] std::optional<std::string_view> fehlerwert(std::string_view zelle);

// A cell of an application that holds an error value: its column's header
// and the value as fehlerwert() shows it.
struct Fehlerzelle {
  std::string_view spalte;
  std::string_view wert;
};

// The first field of z, in the order of bewerbungsspalten, that holds an
// error value; nullopt when none does.
[[nodiscard]] std::optional<Fehlerzelle> fehlerzelle(const zeile& z);

// Postal-code completion: four bytes of decimal digits get a leading "0".
// leseBewerbungen applies it to addresses in Germany only.
[[nodiscard]] std::string plz(std::string_view text);

// Whether the address is in Germany: land empty, or "Deutschland", "DE",
// "D" or "Germany" in any letter case.
[[nodiscard]] bool inDeutschland(const zeile& z);

// The country as the last line of an address abroad wants it, in capital
// letters ("Österreich" gives "ÖSTERREICH", "ß" gives "SS"); empty in
// Germany.
[[nodiscard]] std::string land(const zeile& z);

// Whether a letter is due: status empty or "offen" in any letter case.
[[nodiscard]] bool offen(const zeile& z);

// "Frau Dr. Anna Müller"-style contact line: the words of anrede, titel,
// vorname and nachname joined by single blanks; empty when all four are
// empty. anrede stands as typed ("Herrn" too), except "divers" in any letter
// case, which is left out ("Dr. Kim Meyer").
[[nodiscard]] std::string ansprechpartner(const zeile& z);

// The salutation, with nachname as it is and, where titel holds one, the
// title as one says it (anredetitel) and a blank before the surname:
//   "Sehr geehrte Frau <titel> <nachname>"   anrede "frau" in any letter case
//   "Sehr geehrter Herr <titel> <nachname>"  anrede "herr" or "herrn"
//   "Guten Tag <titel> <vorname> <nachname>" anrede "divers" (no vorname: left out)
//   "Sehr geehrte Damen und Herren"          any other anrede, or an empty nachname
[[nodiscard]] std::string briefanrede(const zeile& z);

// What of an academic title one says in a salutation: each doctorate as
// "Dr." ("Dr. med.", "Dr.-Ing.", "Dr. rer. nat."), a professorship as
// "Prof.", in the order typed, joined by blanks; other degrees ("Dipl.-Ing.",
// "M. A.", "MBA") not at all. "Prof. Dr. med." gives "Prof. Dr.".
[[nodiscard]] std::string anredetitel(std::string_view titel);

// The file name of the row's template, which lies in the program's folder:
// "Anschreiben_Vorlage.docx" (vorlagenName) when vorlage is empty; vorlage
// itself when it ends in ".docx" in any letter case ("Initiativ.DOCX");
// otherwise vorlage with ".docx" appended ("Initiativ" gives
// "Initiativ.docx"). Refused, because it is no name of a file in that
// folder, is a vorlage that holds "/", "\", ":" or a control character
// (U+0000 to U+001F; a cell may code a NUL as _x0000_), whose stem (the file
// name without ".docx") is "." or "..", or whose stem up to its first "."
// is, without blanks at its end and in any letter case, a device name of
// Windows: CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9 ("nul.docx" and
// "Con.Brief" as well, which Windows takes for its devices). Error:
//   in der Spalte „Vorlage“ steht für <firma> "<vorlage>". Dort darf nur der
//   Name einer Vorlage im Ordner des Programms stehen, ohne Ordner davor, zum
//   Beispiel "Anschreiben_Initiativ".
// (<vorlage> quoted as dateien::zitiert quotes a path, so that on Windows a
// path typed into the cell reads with its backslashes single.) Whether the
// file is there is the caller's question.
[[nodiscard]] Ergebnis<std::string> vorlagendatei(const zeile& z);
