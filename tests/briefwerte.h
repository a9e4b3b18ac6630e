// The values of one letter to Beispiel & Co. KG, as the run would build them:
// every placeholder key with a value, the contact line empty, the company
// with a character XML escapes. For the tests, benchmarks and fuzz targets
// that fill templates.
#pragma once

#include "vorlage.h"

inline const felder briefwerte = {
    {"Firma", "Beispiel & Co. KG"},
    {"Ansprechpartner", ""},
    {"Strasse", "Hauptstraße 1"},
    {"PLZ", "01067"},
    {"Ort", "Dresden"},
    {"Stelle", "Buchhalter"},
    {"Briefanrede", "Sehr geehrte Damen und Herren,"},
    {"Datum", "16.12.2026"},
    {"Mein Wohnort", "Leipzig"},
    {"Mein Name", "Erika Mustermann"},
    {"Meine Straße", "Ringweg 2"},
    {"Meine PLZ und Ort", "04109 Leipzig"},
    {"Mein Telefon", "0341 12345"},
    {"Meine E-Mail", "erika@example.org"},
};

// The same letter with values that try the filling hardest, for the fuzz
// targets: markup characters and those a link target escapes ("&", "<",
// "?", "#", "+"), a placeholder as a value, line ends of every kind (LF,
// CR LF, a lone CR, one at the end), a value of white space only.
inline const felder schwereBriefwerte = [] {
  felder f = briefwerte;
  f["Firma"] = "Müller & Söhne <KG>?#";
  f["Strasse"] = "Hauptstraße 1\nHinterhaus";
  f["Ort"] = "Dresden\r\nNeustadt\r";
  f["Stelle"] = "[Firma]";
  f["Datum"] = "16.12.2026\n";
  f["Mein Wohnort"] = "Dresden\r\nAltstadt\rNord";
  f["Mein Telefon"] = " \t ";
  f["Meine E-Mail"] = "anna+post@example.org";
  return f;
}();
