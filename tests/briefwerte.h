// The values of one letter to Beispiel & Co. KG, as the run would build them:
// every placeholder key with a value, the contact line empty, the company
// with a character XML escapes. For the tests and benchmarks that fill
// templates.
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
