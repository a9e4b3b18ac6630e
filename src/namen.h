// The program's fixed names, defined here once for the code to take: the
// files and the folder beside the program, the workbook's sheets, the labels
// of "Meine Daten" with their placeholder keys, the columns of "Bewerbungen",
// and the placeholder keys the run fills for one letter. Users see and type
// these names; they are compared exactly, letter case, "ß" and inner blanks
// included (a cell's label or header after trimming; only the sheets are
// found without regard to letter case). Some messages also name a few of
// them in their running text ("aus Anrede, Titel, Vorname und Nachname"),
// and the tests, the sample and the guide write them as a user types them.
//
// anleitung/pruefen.py, the guide check, reads this file to check that the
// guide names every label, column and placeholder, with a parse as simple as
// its shape, which therefore stays as it is:
//   - a named text is one line "inline constexpr std::string_view NAME = "TEXT";",
//     inside "namespace N {" (up to "}  // namespace N") named N::NAME;
//   - a table is "inline constexpr std::array<...> NAME = {{" up to "}};",
//     one row per line: "{FIELD, FIELD}," or, for a list, "FIELD," where a
//     FIELD is a string literal without a comma, true, false or the name of
//     a named text (looked up in the table's namespace first).
#pragma once

#include <array>
#include <string_view>

// The two inputs and the output folder, in the program's folder. The
// template is the one of every application whose column "Vorlage" is empty
// or missing; other templates lie beside it (vorlagendatei in
// bewerbungsliste.h).
inline constexpr std::string_view mappenName = "Bewerbungsliste.xlsx";
inline constexpr std::string_view vorlagenName = "Anschreiben_Vorlage.docx";
inline constexpr std::string_view ausgabeName = "Bewerbungen";

// The ending of every template's and letter's file name.
inline constexpr std::string_view docxEndung = ".docx";

// The workbook's two sheets.
inline constexpr std::string_view blattMeineDaten = "Meine Daten";
inline constexpr std::string_view blattBewerbungen = "Bewerbungen";

// Placeholder keys: what the template writes between "[" and "]".
namespace platzhalter {

// The applicant's own, read from "Meine Daten" (pflichtangaben below).
inline constexpr std::string_view meinName = "Mein Name";
inline constexpr std::string_view meineStrasse = "Meine Straße";
inline constexpr std::string_view meinePlzUndOrt = "Meine PLZ und Ort";
inline constexpr std::string_view meinTelefon = "Mein Telefon";
inline constexpr std::string_view meineEmail = "Meine E-Mail";

// Those the run fills for one letter from its row, the date and the
// applicant's town.
inline constexpr std::string_view firma = "Firma";
inline constexpr std::string_view ansprechpartner = "Ansprechpartner";
inline constexpr std::string_view strasse = "Strasse";
inline constexpr std::string_view plz = "PLZ";
inline constexpr std::string_view ort = "Ort";
inline constexpr std::string_view land = "Land";
inline constexpr std::string_view stelle = "Stelle";
inline constexpr std::string_view briefanrede = "Briefanrede";
inline constexpr std::string_view datum = "Datum";
inline constexpr std::string_view meinWohnort = "Mein Wohnort";

// The run's keys in the order the run enters them, before the applicant's.
inline constexpr std::array<std::string_view, 10> vomLauf = {{
    firma,
    ansprechpartner,
    strasse,
    plz,
    ort,
    land,
    stelle,
    briefanrede,
    datum,
    meinWohnort,
}};

}  // namespace platzhalter

// One required entry of "Meine Daten".
struct Pflichtangabe {
  std::string_view beschriftung;  // the label the user writes in column A
  std::string_view schluessel;    // its value's key in meineDaten and the template
};

// In this order a message lists the missing ones.
inline constexpr std::array<Pflichtangabe, 5> pflichtangaben = {{
    {"Vorname und Nachname", platzhalter::meinName},
    {"Straße und Hausnummer", platzhalter::meineStrasse},
    {"PLZ und Wohnort", platzhalter::meinePlzUndOrt},
    {"Telefon", platzhalter::meinTelefon},
    {"E-Mail", platzhalter::meineEmail},
}};

// The column names of "Bewerbungen": header texts in row 1.
namespace spalte {

inline constexpr std::string_view firma = "Firma";
inline constexpr std::string_view anrede = "Anrede";
inline constexpr std::string_view vorname = "Vorname";
inline constexpr std::string_view nachname = "Nachname";
inline constexpr std::string_view strasse = "Strasse";
inline constexpr std::string_view plz = "PLZ";
inline constexpr std::string_view ort = "Ort";
inline constexpr std::string_view stelle = "Stelle";
inline constexpr std::string_view status = "Status";
inline constexpr std::string_view titel = "Titel";
inline constexpr std::string_view vorlage = "Vorlage";
inline constexpr std::string_view land = "Land";

}  // namespace spalte

// One column of "Bewerbungen".
struct Bewerbungsspalte {
  std::string_view name;  // its header text
  bool pflicht;           // required: reading fails while row 1 lacks it
};

// Every column the program reads, in the order of zeile's fields; the
// required ones are checked in this order, so the first one missing is named.
inline constexpr std::array<Bewerbungsspalte, 12> bewerbungsspalten = {{
    {spalte::firma, true},
    {spalte::anrede, false},
    {spalte::vorname, false},
    {spalte::nachname, false},
    {spalte::strasse, true},
    {spalte::plz, true},
    {spalte::ort, true},
    {spalte::stelle, true},
    {spalte::status, false},
    {spalte::titel, false},
    {spalte::vorlage, false},
    {spalte::land, false},
}};
