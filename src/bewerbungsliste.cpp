#include "bewerbungsliste.h"

#include <algorithm>
#include <array>
#include <utility>

#include "dateien.h"
#include "text.h"

namespace {

std::unexpected<Fehler> blattFehlt(std::string_view blatt) {
  return fehler("in " + std::string(mappenName) + " fehlt das Blatt " + text::zitiert(blatt));
}

bool nurZiffern(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    const text::Zeichen z = text::dekodiere(s, pos);
    if (!text::istZiffer(z.wert)) return false;
    pos += z.laenge;
  }
  return true;
}

// Header text, trimmed, to its position in row 1; of two equal headers the
// one further right.
using Spalten = std::map<std::string, std::size_t, std::less<>>;

Spalten spaltenAus(const std::vector<std::string>& kopf) {
  Spalten aus;
  for (std::size_t i = 0; i < kopf.size(); ++i) aus[std::string(text::trimme(kopf[i]))] = i;
  return aus;
}

// The trimmed text of the cell under the column named kopf; empty where the
// column or the cell is missing.
std::string zelle(const std::vector<std::string>& reihe, const Spalten& spalten,
                  std::string_view kopf) {
  const auto it = spalten.find(kopf);
  if (it == spalten.end() || it->second >= reihe.size()) return {};
  return std::string(text::trimme(reihe[it->second]));
}

// The ending of a template's file name.
constexpr std::string_view endung = ".docx";

bool endetAufDocx(std::string_view name) {
  return name.size() >= endung.size() &&
         text::gleichOhneGross(name.substr(name.size() - endung.size()), endung);
}

// A control character (U+0000 to U+001F) is in no file name; a NUL, which a
// cell may code as _x0000_, would even cut the path short and name another
// file.
bool hatSteuerzeichen(std::string_view s) {
  return std::ranges::any_of(s, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Windows takes a file name whose part before the first "." is one of these,
// in any letter case and with blanks behind it, for a device: "NUL.txt" and
// "con .docx" are no files, and reading "CON.docx" waits for the console.
constexpr std::array<std::string_view, 22> geraete = {
    "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
    "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};

bool istGeraet(std::string_view stamm) {
  std::string_view vorn = stamm.substr(0, stamm.find('.'));
  while (vorn.ends_with(' ')) vorn.remove_suffix(1);
  return std::ranges::find(geraete, text::klein(vorn)) != geraete.end();
}

}  // namespace

Ergebnis<meineDaten> leseMeineDaten(const mappe::Mappe& m) {
  const auto reihen = m.zeilen(blattMeineDaten);
  if (!reihen) return blattFehlt(blattMeineDaten);

  std::map<std::string, std::string, std::less<>> werte;
  for (const auto& reihe : *reihen) {
    if (reihe.size() < 2) continue;
    werte[std::string(text::trimme(reihe[0]))] = std::string(text::trimme(reihe[1]));
  }

  meineDaten daten;
  std::string fehlend;
  for (const Pflichtangabe& p : pflichtangaben) {
    const auto it = werte.find(p.beschriftung);
    const std::string wert = it == werte.end() ? std::string() : it->second;
    if (wert.empty()) {
      if (!fehlend.empty()) fehlend += ", ";
      fehlend += p.beschriftung;
    }
    daten.emplace(p.schluessel, wert);
  }
  if (!fehlend.empty()) {
    return fehler("bitte füllen Sie zuerst das Blatt " + text::zitiert(blattMeineDaten) +
                  " aus. Es fehlt: " + fehlend +
                  ".\nSpeichern Sie Excel danach und starten Sie das Programm noch einmal.");
  }
  return daten;
}

std::string wohnort(std::string_view plzUndOrt) {
  const auto w = text::woerter(plzUndOrt);
  if (w.size() < 2 || !nurZiffern(w[0])) return std::string(plzUndOrt);
  std::string ort;
  for (std::size_t i = 1; i < w.size(); ++i) {
    if (i > 1) ort += ' ';
    ort += w[i];
  }
  return ort;
}

Ergebnis<std::vector<zeile>> leseBewerbungen(const mappe::Mappe& m) {
  const auto reihen = m.zeilen(blattBewerbungen);
  if (!reihen) return blattFehlt(blattBewerbungen);
  if (reihen->empty()) return fehler("das Blatt „" + std::string(blattBewerbungen) + "“ ist leer");

  const Spalten spalten = spaltenAus(reihen->front());
  for (const Bewerbungsspalte& s : bewerbungsspalten) {
    if (s.pflicht && !spalten.contains(s.name)) {
      return fehler("im Blatt „" + std::string(blattBewerbungen) + "“ fehlt die Spalte " +
                    text::zitiert(s.name) + " in Zeile 1");
    }
  }

  std::vector<zeile> liste;
  for (std::size_t i = 1; i < reihen->size(); ++i) {
    const auto& reihe = (*reihen)[i];
    zeile z{
        .firma = zelle(reihe, spalten, spalte::firma),
        .anrede = zelle(reihe, spalten, spalte::anrede),
        .vorname = zelle(reihe, spalten, spalte::vorname),
        .nachname = zelle(reihe, spalten, spalte::nachname),
        .strasse = zelle(reihe, spalten, spalte::strasse),
        .plz = plz(zelle(reihe, spalten, spalte::plz)),
        .ort = zelle(reihe, spalten, spalte::ort),
        .stelle = zelle(reihe, spalten, spalte::stelle),
        .status = zelle(reihe, spalten, spalte::status),
        .titel = zelle(reihe, spalten, spalte::titel),
        .vorlage = zelle(reihe, spalten, spalte::vorlage),
    };
    if (!z.firma.empty()) liste.push_back(std::move(z));
  }
  return liste;
}

std::string plz(std::string_view s) {
  if (s.size() != 4 || !nurZiffern(s)) return std::string(s);
  return std::string{'0', s[0], s[1], s[2], s[3]};
}

bool offen(const zeile& z) {
  const std::string status = text::klein(text::trimme(z.status));
  return status.empty() || status == "offen";
}

std::string ansprechpartner(const zeile& z) {
  return text::einfacheLeerzeichen(z.anrede + " " + z.titel + " " + z.vorname + " " + z.nachname);
}

std::string briefanrede(const zeile& z) {
  const std::string anrede = text::klein(z.anrede);
  const std::string name = z.titel.empty() ? z.nachname : z.titel + " " + z.nachname;
  if (!z.nachname.empty()) {
    if (anrede == "frau") return "Sehr geehrte Frau " + name;
    if (anrede == "herr") return "Sehr geehrter Herr " + name;
  }
  return "Sehr geehrte Damen und Herren";
}

Ergebnis<std::string> vorlagendatei(const zeile& z) {
  if (z.vorlage.empty()) return std::string(vorlagenName);
  const bool mitEndung = endetAufDocx(z.vorlage);
  const std::string_view stamm =
      std::string_view(z.vorlage).substr(0, z.vorlage.size() - (mitEndung ? endung.size() : 0));
  if (z.vorlage.find_first_of("/\\:") != std::string::npos || hatSteuerzeichen(z.vorlage) ||
      stamm == "." || stamm == ".." || istGeraet(stamm)) {
    return fehler("in der Spalte „" + std::string(spalte::vorlage) + "“ steht für " + z.firma +
                  " " + dateien::zitiert(z.vorlage) +
                  ". Dort darf nur der Name einer Vorlage im Ordner des Programms stehen, ohne "
                  "Ordner davor, zum Beispiel \"Anschreiben_Initiativ\".");
  }
  return mitEndung ? z.vorlage : z.vorlage + std::string(endung);
}
