#include "bewerbungsliste.h"

#include <algorithm>
#include <array>
#include <optional>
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

bool endetAufDocx(std::string_view name) {
  return name.size() >= docxEndung.size() &&
         text::gleichOhneGross(name.substr(name.size() - docxEndung.size()), docxEndung);
}

// Whether the cell names a file other than one in the program's folder: a
// path (with a folder, a drive or a stream), a stem "." or "..", a device
// of Windows ("CON.docx" would wait for the console), or a name with a
// control character, which no file has (a NUL, which a cell may code as
// _x0000_, would even cut the path short and name another file). A name
// with another character Windows forbids is a file that is not there,
// which the caller tells.
bool nenntAnderes(std::string_view vorlage, std::string_view stamm) {
  return vorlage.find_first_of(dateien::pfadzeichen) != std::string_view::npos ||
         std::ranges::any_of(vorlage, dateien::istSteuerzeichen) || stamm == "." || stamm == ".." ||
         dateien::istGeraet(stamm);
}

// Each column of bewerbungsspalten with the field of zeile it fills, in the
// same order.
constexpr std::array<std::string zeile::*, bewerbungsspalten.size()> felderDerSpalten = {
    &zeile::firma, &zeile::anrede, &zeile::vorname, &zeile::nachname, &zeile::strasse, &zeile::plz,
    &zeile::ort,   &zeile::stelle, &zeile::status,  &zeile::titel,    &zeile::vorlage, &zeile::land,
};

// Whether a label or header can name a placeholder: 1 to 40 characters
// (code points), none of them a square bracket.
bool istSchluessel(std::string_view s) {
  const std::size_t laenge = text::zeichen(s).size();
  return laenge >= 1 && laenge <= 40 && s.find_first_of("[]") == std::string_view::npos;
}

// The own columns of row 1: every header that can be a key and names no
// column the program reads, once each, in order.
std::vector<std::string> eigeneSpaltenAus(const std::vector<std::string>& kopf) {
  std::vector<std::string> aus;
  for (const std::string& zelle : kopf) {
    const std::string_view name = text::trimme(zelle);
    const bool bekannt = std::ranges::any_of(
        bewerbungsspalten, [name](const Bewerbungsspalte& s) { return s.name == name; });
    if (istSchluessel(name) && !bekannt && std::ranges::find(aus, name) == aus.end())
      aus.emplace_back(name);
  }
  return aus;
}

// The words of a title that one says in a salutation: a doctorate of any
// kind ("Dr.-Ing.", "Dr. med.": the "Dr." word) or a professorship.
std::optional<std::string_view> anredewort(std::string_view wort) {
  const std::string w = text::klein(wort);
  if (w == "dr" || w.starts_with("dr.") || w.starts_with("dr-")) return "Dr.";
  if (w == "prof" || w.starts_with("prof.") || w == "professor" || w == "professorin")
    return "Prof.";
  return std::nullopt;
}

// "divers" stands for a contact who is neither Frau nor Herr.
bool istDivers(const zeile& z) { return text::klein(z.anrede) == "divers"; }

// s in capital letters, "ß" as "SS".
std::string grossgeschrieben(std::string_view s) {
  std::string aus;
  for (const char32_t c : text::zeichen(s)) {
    if (c == U'ß')
      aus += "SS";
    else
      text::haengeAn(aus, text::gross(c));
  }
  return aus;
}

// A header as the user may have meant it: white space gone (a hyphen that
// ends a line, as in "Nach-\nname", with it), lower case, "ß" as "ss", a
// colon at the end left out. Two headers with the same form name the same
// column.
std::string vergleichsform(std::string_view kopf) {
  std::string aus;
  const std::u32string z = text::zeichen(text::trimme(kopf));
  for (std::size_t i = 0; i < z.size(); ++i) {
    if (text::istLeerraum(z[i]) || z[i] == U'\u00AD') continue;
    if (z[i] == U'-') {
      std::size_t j = i + 1;
      while (j < z.size() && text::istLeerraum(z[j]) && z[j] != U'\n' && z[j] != U'\r') ++j;
      if (j < z.size() && (z[j] == U'\n' || z[j] == U'\r')) continue;
    }
    if (z[i] == U'ß')
      aus += "ss";
    else
      text::haengeAn(aus, text::klein(z[i]));
  }
  if (aus.ends_with(':')) aus.pop_back();
  return aus;
}

// The first header cell of row 1 that means the column name without being
// it, for a column whose exact header is missing.
std::optional<std::string_view> fastGleich(const std::vector<std::string>& kopf,
                                           std::string_view name) {
  const std::string gesucht = vergleichsform(name);
  for (const std::string& zelle : kopf)
    if (vergleichsform(zelle) == gesucht) return text::trimme(zelle);
  return std::nullopt;
}

// Refuses row 1 when a column the program reads is missing or only nearly
// there: the required ones first, then the optional ones.
Ergebnis<> pruefeKopf(const std::vector<std::string>& kopf, const Spalten& spalten) {
  const std::string blatt = "im Blatt „" + std::string(blattBewerbungen) + "“ ";
  for (const bool pflicht : {true, false}) {
    for (const Bewerbungsspalte& s : bewerbungsspalten) {
      if (s.pflicht != pflicht || spalten.contains(s.name)) continue;
      const std::optional<std::string_view> gemeint = fastGleich(kopf, s.name);
      if (pflicht && !gemeint)
        return fehler(blatt + "fehlt die Spalte " + text::zitiert(s.name) + " in Zeile 1");
      if (pflicht)
        return fehler(blatt + "fehlt die Spalte " + text::zitiert(s.name) +
                      " in Zeile 1. Dort steht " + text::zitiert(*gemeint) +
                      "; schreiben Sie stattdessen genau " + text::zitiert(s.name) + ".");
      if (gemeint)
        return fehler(blatt + "steht in Zeile 1 " + text::zitiert(*gemeint) +
                      "; schreiben Sie stattdessen genau " + text::zitiert(s.name) +
                      ", sonst übergeht das Programm die Spalte.");
    }
  }
  return {};
}

// Excel's error values as the workbook stores them, each with the text a
// German Excel shows for it.
constexpr std::pair<std::string_view, std::string_view> fehlerwerte[] = {
    {"#NULL!", "#NULL!"},
    {"#DIV/0!", "#DIV/0!"},
    {"#VALUE!", "#WERT!"},
    {"#REF!", "#BEZUG!"},
    {"#NAME?", "#NAME?"},
    {"#NUM!", "#ZAHL!"},
    {"#N/A", "#NV"},
    {"#GETTING_DATA", "#DATEN_ABRUFEN"},
    {"#SPILL!", "#ÜBERLAUF!"},
    {"#CALC!", "#KALK!"},
    {"#FIELD!", "#FELD!"},
    {"#BLOCKED!", "#BLOCKIERT!"},
    {"#CONNECT!", "#VERBINDEN!"},
    {"#BUSY!", "#BESCHÄFTIGT!"},
    {"#UNKNOWN!", "#UNBEKANNT!"},
};

// Whether a row without a company holds anything in a column the program
// reads; an error value alone is what a formula filled down below the list
// shows.
bool hatInhalt(const zeile& z) {
  return std::ranges::any_of(felderDerSpalten, [&z](std::string zeile::*feld) {
    return !(z.*feld).empty() && !fehlerwert(z.*feld);
  });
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
    if (it != werte.end()) werte.erase(it);
  }
  // The other labels with a value are placeholders of their own name.
  for (auto& [beschriftung, wert] : werte)
    if (!wert.empty() && istSchluessel(beschriftung)) daten.emplace(beschriftung, std::move(wert));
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

Ergebnis<Bewerbungen> leseBewerbungen(const mappe::Mappe& m) {
  const auto reihen = m.zeilen(blattBewerbungen);
  if (!reihen) return blattFehlt(blattBewerbungen);
  if (reihen->empty()) return fehler("das Blatt „" + std::string(blattBewerbungen) + "“ ist leer");

  const Spalten spalten = spaltenAus(reihen->front());
  if (Ergebnis<> kopf = pruefeKopf(reihen->front(), spalten); !kopf)
    return std::unexpected(kopf.error());

  Bewerbungen liste{.eigeneSpalten = eigeneSpaltenAus(reihen->front())};
  for (std::size_t i = 1; i < reihen->size(); ++i) {
    const auto& reihe = (*reihen)[i];
    zeile z{.nummer = i + 1};
    for (std::size_t s = 0; s < bewerbungsspalten.size(); ++s)
      z.*felderDerSpalten[s] = zelle(reihe, spalten, bewerbungsspalten[s].name);
    for (const std::string& name : liste.eigeneSpalten)
      z.eigene.emplace(name, zelle(reihe, spalten, name));
    // A postal code abroad stays as typed: Vienna's is 1010.
    if (inDeutschland(z)) z.plz = plz(z.plz);
    if (!z.firma.empty())
      liste.zeilen.push_back(std::move(z));
    else if (hatInhalt(z))
      liste.ohneFirma.push_back(z.nummer);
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

bool inDeutschland(const zeile& z) {
  const std::string land = text::klein(z.land);
  return land.empty() || land == "deutschland" || land == "de" || land == "d" || land == "germany";
}

std::string land(const zeile& z) { return inDeutschland(z) ? "" : grossgeschrieben(z.land); }

std::string ansprechpartner(const zeile& z) {
  const std::string anrede = istDivers(z) ? "" : z.anrede + " ";
  return text::einfacheLeerzeichen(anrede + z.titel + " " + z.vorname + " " + z.nachname);
}

std::string briefanrede(const zeile& z) {
  const std::string neutral = "Sehr geehrte Damen und Herren";
  if (z.nachname.empty()) return neutral;
  const std::string anrede = text::klein(z.anrede);
  const std::string titel = anredetitel(z.titel);
  const std::string name = titel.empty() ? z.nachname : titel + " " + z.nachname;
  if (anrede == "frau") return "Sehr geehrte Frau " + name;
  if (anrede == "herr" || anrede == "herrn") return "Sehr geehrter Herr " + name;
  if (anrede == "divers") {
    const std::string vorn = text::einfacheLeerzeichen(titel + " " + z.vorname);
    return "Guten Tag " + (vorn.empty() ? z.nachname : vorn + " " + z.nachname);
  }
  return neutral;
}

std::string anredetitel(std::string_view titel) {
  std::string aus;
  for (const std::string_view wort : text::woerter(titel)) {
    const std::optional<std::string_view> gesagt = anredewort(wort);
    if (!gesagt) continue;
    if (!aus.empty()) aus += ' ';
    aus += *gesagt;
  }
  return aus;
}

Ergebnis<std::string> vorlagendatei(const zeile& z) {
  if (z.vorlage.empty()) return std::string(vorlagenName);
  const bool mitEndung = endetAufDocx(z.vorlage);
  const std::string_view stamm =
      std::string_view(z.vorlage).substr(0, z.vorlage.size() - (mitEndung ? docxEndung.size() : 0));
  if (nenntAnderes(z.vorlage, stamm)) {
    return fehler("in der Spalte „" + std::string(spalte::vorlage) + "“ steht für " + z.firma +
                  " " + dateien::zitiert(z.vorlage) +
                  ". Dort darf nur der Name einer Vorlage im Ordner des Programms stehen, ohne "
                  "Ordner davor, zum Beispiel \"Anschreiben_Initiativ\".");
  }
  return mitEndung ? z.vorlage : z.vorlage + std::string(docxEndung);
}

std::optional<std::string_view> fehlerwert(std::string_view zelle) {
  for (const auto& [gespeichert, deutsch] : fehlerwerte)
    if (zelle == gespeichert || zelle == deutsch) return deutsch;
  return std::nullopt;
}

std::optional<Fehlerzelle> fehlerzelle(const zeile& z) {
  for (std::size_t s = 0; s < bewerbungsspalten.size(); ++s)
    if (const auto wert = fehlerwert(z.*felderDerSpalten[s]))
      return Fehlerzelle{bewerbungsspalten[s].name, *wert};
  return std::nullopt;
}
