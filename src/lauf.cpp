#include "lauf.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "aufraeumen.h"
#include "dateien.h"
#include "dateiname.h"
#include "kalender.h"
#include "konsole_windows.h"
#include "mappe.h"
#include "namen.h"
#include "text.h"

namespace {

std::string wert(const meineDaten& daten, std::string_view schluessel) {
  const auto it = daten.find(schluessel);
  return it == daten.end() ? std::string() : it->second;
}

// The message with its first character upper-cased. Taking the text apart
// into characters and putting it together again turns every invalid byte into
// U+FFFD, so what reaches the console is always valid UTF-8.
std::string mitGrossemAnfang(std::string_view nachricht) {
  std::u32string zeichen = text::zeichen(nachricht);
  if (!zeichen.empty()) zeichen.front() = text::gross(zeichen.front());
  std::string aus;
  aus.reserve(nachricht.size());
  for (const char32_t c : zeichen) text::haengeAn(aus, c);
  return aus;
}

Ergebnis<> pruefeEingaben(std::string_view mappe, std::string_view vorlage) {
  for (const std::string_view pfad : {mappe, vorlage}) {
    if (dateien::gibtEs(pfad)) continue;
    return fehler("die Datei " + text::zitiert(dateien::letzterTeil(pfad)) +
                  " fehlt. Legen Sie das Programm in den Ordner mit " + std::string(mappenName) +
                  " und " + std::string(vorlagenName) + ".");
  }
  return {};
}

// The date as dd.mm.yyyy.
std::string alsText(const kalender::Datum& d) {
  char puffer[32];
  std::snprintf(puffer, sizeof puffer, "%02d.%02d.%04d", d.tag, d.monat, d.jahr);
  return puffer;
}

// The label of a line, padded so that what follows starts in the column of
// the letters' file names, or one blank after a longer label.
std::string marke(std::string text) {
  text.resize(std::max<std::size_t>(text.size() + 1, 13), ' ');
  return text;
}

// What becomes of one row of "Bewerbungen" in this run.
enum class Art : std::uint8_t {
  uebersprungen,  // not open
  ohneBrief,      // open, but no sound letter can come of it (grund)
  schonDa,        // its letter is there
  neu,            // its letter is written
};

// One row's step, in sheet order.
struct Schritt {
  std::size_t nummer;  // the row in the sheet
  const zeile* z;      // null for a row without a company
  Art art;
  std::string datei = {};    // schonDa, neu: the letter's file name
  std::string vorlage = {};  // schonDa, neu: the template's file name
  Hinweis grund = {};        // ohneBrief: what the line after the row number says
};

// The row's company for a line about it: " an <firma>", or nothing where
// the company is itself an error value.
std::string an(const zeile& zl) { return fehlerwert(zl.firma) ? "" : " an " + zl.firma; }

// Why a row with an error value in a column its letter uses gets none.
Hinweis fehlerwertGrund(const zeile& zl, const Fehlerzelle& f) {
  return hinweis("kein Brief" + an(zl) + ": In der Spalte „" + std::string(f.spalte) +
                 "“ steht der Fehlerwert " + std::string(f.wert) +
                 ". Berichtigen Sie dort die Formel oder tragen Sie den Wert ein.");
}

Schritt ohneFirma(std::size_t nummer) {
  return {.nummer = nummer,
          .z = nullptr,
          .art = Art::ohneBrief,
          .grund = hinweis("kein Brief: Die Spalte „" + std::string(spalte::firma) +
                           "“ ist leer. Tragen Sie die Firma ein (eine verbundene Zelle gilt nur "
                           "für ihre erste Zeile) oder löschen Sie die Zeile.")};
}

// Sorts the rows of "Bewerbungen" into steps, one row after the other in
// sheet order: which are skipped, which get no letter and why, whose letter
// is there and whose is written.
class Planer {
 public:
  // name is the applicant's, ordner the program's folder, ausgabe the
  // output folder.
  Planer(std::string name, std::string_view ordner, std::string_view ausgabe)
      : name_(std::move(name)), ordner_(ordner), ausgabe_(ausgabe) {}

  // The step of one application. A letter is known by its file name without
  // regard to letter case, as Windows knows files; of two open rows with the
  // same name the later one gets no letter. The template of a row that has
  // or gets a letter is resolved and looked for here, so the first such row
  // whose template no file can have, or is not there, ends the run.
  Ergebnis<Schritt> schritt(const zeile& zl) {
    if (!offen(zl) && !fehlerwert(zl.status))
      return Schritt{.nummer = zl.nummer, .z = &zl, .art = Art::uebersprungen};
    if (const std::optional<Fehlerzelle> f = fehlerzelle(zl))
      return Schritt{
          .nummer = zl.nummer, .z = &zl, .art = Art::ohneBrief, .grund = fehlerwertGrund(zl, *f)};
    std::string datei = dateiname(name_, zl);
    const auto [erster, neu] = briefe_.try_emplace(text::klein(datei), zl.nummer);
    if (!neu) {
      return Schritt{
          .nummer = zl.nummer,
          .z = &zl,
          .art = Art::ohneBrief,
          .grund = hinweis("kein Brief" + an(zl) + ": Er hätte denselben Namen wie der für Zeile " +
                           std::to_string(erster->second) +
                           ". Ist es dieselbe Bewerbung, löschen Sie eine der Zeilen; sonst "
                           "unterscheiden Sie die beiden in der Spalte „" +
                           std::string(spalte::stelle) + "“, etwa durch den Ort.")};
    }
    Ergebnis<std::string> vorlage = vorlageVon(zl);
    if (!vorlage) return std::unexpected(vorlage.error());
    const Art art = dateien::gibtEs(dateien::verbinde(ausgabe_, datei)) ? Art::schonDa : Art::neu;
    return Schritt{.nummer = zl.nummer,
                   .z = &zl,
                   .art = art,
                   .datei = std::move(datei),
                   .vorlage = std::move(*vorlage)};
  }

 private:
  // The row's template file, once it is known to be there.
  Ergebnis<std::string> vorlageVon(const zeile& zl) {
    Ergebnis<std::string> datei = vorlagendatei(zl);
    if (!datei || vorhanden_.contains(*datei)) return datei;
    if (!dateien::gibtEs(dateien::verbinde(ordner_, *datei))) {
      return fehler("die Vorlage " + text::zitiert(*datei) + " für " + zl.firma +
                    " fehlt. Legen Sie die Datei in den Ordner mit " + std::string(mappenName) +
                    ", oder tragen Sie in der Spalte „" + std::string(spalte::vorlage) +
                    "“ den richtigen Namen ein.");
    }
    vorhanden_.insert(*datei);
    return datei;
  }

  const std::string name_;
  const std::string_view ordner_, ausgabe_;
  std::map<std::string, std::size_t, std::less<>> briefe_;  // file name, folded, to its row
  std::set<std::string, std::less<>> vorhanden_;            // templates found
};

// "„<label>“ in „Meine Daten“" for a key of pflichtangaben; empty for
// another key.
std::string inMeinenDaten(std::string_view schluessel) {
  for (const Pflichtangabe& p : pflichtangaben)
    if (schluessel == p.schluessel)
      return "„" + std::string(p.beschriftung) + "“ in „" + std::string(blattMeineDaten) + "“";
  return {};
}

// Where the program takes the value of a key it fills itself, for a line
// that says why an own column or label of that name goes into no letter.
std::string herkunft(std::string_view schluessel) {
  if (const std::string angabe = inMeinenDaten(schluessel); !angabe.empty()) return "aus " + angabe;
  if (schluessel == platzhalter::ansprechpartner) return "aus Anrede, Titel, Vorname und Nachname";
  if (schluessel == platzhalter::briefanrede) return "aus Anrede, Titel und Nachname";
  if (schluessel == platzhalter::datum) return "mit dem Datum des Tages";
  if (schluessel == platzhalter::meinWohnort)
    return "mit dem Ort aus " + inMeinenDaten(platzhalter::meinePlzUndOrt);
  return "aus der Spalte „" + std::string(schluessel) + "“";
}

bool fuelltDasProgramm(std::string_view schluessel) {
  return std::ranges::find(platzhalter::vomLauf, schluessel) != platzhalter::vomLauf.end() ||
         std::ranges::any_of(pflichtangaben, [schluessel](const Pflichtangabe& p) {
           return p.schluessel == schluessel;
         });
}

// The lines, once per run, about own columns and own labels of "Meine
// Daten" that go into no letter, since their name is a key the program
// fills itself, or, for a column, the name of an own label.
void druckeVerdeckte(const Bewerbungen& liste, const meineDaten& daten, std::ostream& aus) {
  for (const std::string& name : liste.eigeneSpalten) {
    const bool eigeneAngabe = !fuelltDasProgramm(name) && daten.contains(name);
    if (!fuelltDasProgramm(name) && !eigeneAngabe) continue;
    const std::string woher =
        eigeneAngabe ? "aus „" + std::string(blattMeineDaten) + "“" : herkunft(name);
    const Hinweis h = hinweis(
        "Ihre Spalte „" + name + "“ kommt in keinen Brief: [" + name + "] füllt das Programm " +
        woher + ". Geben Sie der Spalte einen anderen Namen, wenn ein Brief sie braucht.");
    aus << marke("  Spalte:") << h.text << std::endl;
  }
  for (const auto& [name, wert] : daten) {
    if (std::ranges::find(platzhalter::vomLauf, name) == platzhalter::vomLauf.end()) continue;
    const Hinweis h =
        hinweis("Ihre Angabe „" + name + "“ in „" + std::string(blattMeineDaten) +
                "“ kommt in keinen Brief: [" + name + "] füllt das Programm " + herkunft(name) +
                ". Geben Sie der Angabe einen anderen Namen, wenn ein Brief sie "
                "braucht.");
    aus << marke("  Angabe:") << h.text << std::endl;
  }
}

// The steps of every row below the header of "Bewerbungen", in sheet
// order: the applications and the rows without a company between them.
Ergebnis<std::vector<Schritt>> plane(const Bewerbungen& liste, Planer& planer) {
  std::vector<Schritt> plan;
  plan.reserve(liste.zeilen.size() + liste.ohneFirma.size());
  auto ohne = liste.ohneFirma.begin();
  for (const zeile& zl : liste.zeilen) {
    for (; ohne != liste.ohneFirma.end() && *ohne < zl.nummer; ++ohne)
      plan.push_back(ohneFirma(*ohne));
    Ergebnis<Schritt> s = planer.schritt(zl);
    if (!s) return std::unexpected(s.error());
    plan.push_back(std::move(*s));
  }
  for (; ohne != liste.ohneFirma.end(); ++ohne) plan.push_back(ohneFirma(*ohne));
  return plan;
}

// The run's templates by file name.
using Vorlagen = std::map<std::string, Vorlage, std::less<>>;

// Opens the template of every letter to be written, each once, before the
// first letter: a template that cannot be used ends the run with nothing
// written.
Ergebnis<Vorlagen> oeffneVorlagen(const std::vector<Schritt>& plan, std::string_view ordner) {
  Vorlagen vorlagen;
  for (const Schritt& s : plan) {
    if (s.art != Art::neu || vorlagen.contains(s.vorlage)) continue;
    Ergebnis<Vorlage> v = Vorlage::oeffne(dateien::verbinde(ordner, s.vorlage));
    if (!v) return std::unexpected(v.error());
    vorlagen.emplace(s.vorlage, std::move(*v));
  }
  return vorlagen;
}

// A letter's keys in this run, every one with an empty value: those of
// briefFelder() for a row with every own column of the list.
felder probeFelder(const Bewerbungen& liste, const meineDaten& daten) {
  zeile z;
  for (const std::string& name : liste.eigeneSpalten) z.eigene.emplace(name, "");
  return briefFelder(z, daten, "");
}

// "[a]", "[a] und [b]", "[a], [b] und [c]": keys as a line names them.
std::string aufgezaehlt(const std::vector<std::string_view>& schluessel) {
  std::string aus;
  for (std::size_t i = 0; i < schluessel.size(); ++i) {
    if (i > 0) aus += i + 1 == schluessel.size() ? " und " : ", ";
    aus += '[';
    aus += sichtbar(schluessel[i]);
    aus += ']';
  }
  return aus;
}

// For each template of a letter to be written, in the order of first use,
// the line that names its placeholders for which there is no value: no key
// the program fills, no own column and no own label has their name. probe
// holds every key a letter of this run has.
void druckeUnbekannte(const std::vector<Schritt>& plan, const Vorlagen& vorlagen,
                      const felder& probe, std::ostream& aus) {
  std::set<std::string_view> genannt;
  for (const Schritt& s : plan) {
    if (s.art != Art::neu || !genannt.insert(s.vorlage).second) continue;
    std::vector<std::string_view> unbekannt;
    for (const std::string& k : vorlagen.find(s.vorlage)->second.schluessel())
      if (!wertFuer(probe, k)) unbekannt.push_back(k);
    if (unbekannt.empty()) continue;
    const std::string_view bleiben = mehrzahl(unbekannt.size(), "bleibt", "bleiben");
    const Hinweis h = hinweis(
        s.vorlage + ": " + aufgezaehlt(unbekannt) + " " + std::string(bleiben) +
        " in jedem Brief stehen: So heißt kein Platzhalter des Programms, keine Spalte in „" +
        std::string(blattBewerbungen) + "“ und keine Angabe in „" + std::string(blattMeineDaten) +
        "“. Prüfen Sie die Schreibweise in der Vorlage.");
    aus << marke("  Vorlage:") << h.text << std::endl;
  }
}

// An own column of the row whose cell holds an error value and whose
// placeholder the template uses (and no key the program fills, or an own
// label, hides); nullopt when there is none.
std::optional<Fehlerzelle> fehlerInEigenerSpalte(const zeile& zl, const felder& f,
                                                 const Vorlage& v) {
  for (const auto& [name, wert] : zl.eigene) {
    const std::optional<std::string_view> deutsch = fehlerwert(wert);
    if (!deutsch || f.find(name)->second != wert) continue;
    const felder nurDiese = {{name, wert}};
    if (std::ranges::any_of(v.schluessel(), [&](const std::string& k) {
          return wertFuer(nurDiese, k).has_value();
        }))
      return Fehlerzelle{name, *deutsch};
  }
  return std::nullopt;
}

// The placeholders of the template that got an empty value in f, for the
// note under the letter's line. An empty contact line is no gap, the
// salutation covers it; nor is an empty country, which means Germany.
std::vector<std::string_view> luecken(const Vorlage& v, const felder& f) {
  std::vector<std::string_view> leer;
  for (const std::string& k : v.schluessel()) {
    if (k == platzhalter::ansprechpartner || k == platzhalter::land) continue;
    const std::optional<std::string_view> w = wertFuer(f, k);
    if (w && text::trimme(*w).empty()) leer.push_back(k);
  }
  return leer;
}

// Walks the plan: prints a line for each row that has or gets a letter or
// gets none, writes the new letters, notes a letter's empty placeholders
// under its line, and counts. Stops at the first letter that cannot be
// written.
Ergebnis<> fuehreAus(const std::vector<Schritt>& plan, const Vorlagen& vorlagen,
                     const meineDaten& daten, std::string_view ausgabe, std::ostream& aus,
                     Zaehler& z) {
  const std::string datum = alsText(kalender::heute());
  const auto ohneBrief = [&](const Schritt& s, const Hinweis& grund) {
    aus << marke("  Zeile " + std::to_string(s.nummer) + ":") << grund.text << std::endl;
    ++z.ohneBrief;
  };
  for (const Schritt& s : plan) {
    switch (s.art) {
      case Art::uebersprungen: ++z.uebersprungen; continue;
      case Art::ohneBrief: ohneBrief(s, s.grund); continue;
      case Art::schonDa:
        aus << "  schon da:  " << s.datei << std::endl;
        ++z.schonDa;
        continue;
      case Art::neu: break;
    }
    const Vorlage& vorlage = vorlagen.find(s.vorlage)->second;
    const felder f = briefFelder(*s.z, daten, datum);
    if (const std::optional<Fehlerzelle> fz = fehlerInEigenerSpalte(*s.z, f, vorlage)) {
      ohneBrief(s, fehlerwertGrund(*s.z, *fz));
      continue;
    }
    if (const Ergebnis<> geschrieben =
            schreibeBrief(vorlage, dateien::verbinde(ausgabe, s.datei), f);
        !geschrieben) {
      return fehler("der Brief an " + s.z->firma +
                    " ließ sich nicht schreiben: " + geschrieben.error().text);
    }
    aus << "  NEU:       " << s.datei << std::endl;
    ++z.neu;
    if (const std::vector<std::string_view> leer = luecken(vorlage, f); !leer.empty()) {
      const Hinweis h =
          hinweis("leer geblieben: " + aufgezaehlt(leer) + " – bitte im Brief ergänzen.");
      aus << marke("") << h.text << std::endl;
    }
  }
  return {};
}

}  // namespace

std::string_view mehrzahl(std::size_t anzahl, std::string_view einzahl, std::string_view viele) {
  return anzahl == 1 ? einzahl : viele;
}

Ergebnis<std::string> programmOrdner() {
  auto programm = dateien::programmPfad();
  if (!programm) return std::unexpected(programm.error());
  auto echt = dateien::aufgeloest(*programm);
  if (!echt) return std::unexpected(echt.error());
  return dateien::text(dateien::pfad(*echt).parent_path());
}

felder briefFelder(const zeile& z, const meineDaten& daten, std::string_view datum) {
  felder f;
  const auto setze = [&f](std::string_view schluessel, std::string inhalt) {
    f.insert_or_assign(std::string(schluessel), std::move(inhalt));
  };
  for (const auto& [schluessel, inhalt] : z.eigene) setze(schluessel, inhalt);
  for (const auto& [schluessel, inhalt] : daten) setze(schluessel, inhalt);
  setze(platzhalter::firma, z.firma);
  setze(platzhalter::ansprechpartner, ansprechpartner(z));
  setze(platzhalter::strasse, z.strasse);
  setze(platzhalter::plz, z.plz);
  setze(platzhalter::ort, z.ort);
  setze(platzhalter::land, land(z));
  setze(platzhalter::stelle, z.stelle);
  setze(platzhalter::briefanrede, briefanrede(z));
  setze(platzhalter::datum, std::string(datum));
  setze(platzhalter::meinWohnort, wohnort(wert(daten, platzhalter::meinePlzUndOrt)));
  return f;
}

void druckeZusammenfassung(std::ostream& aus, const Zaehler& z) {
  aus << "\nFertig: " << z.neu << " neue " << mehrzahl(z.neu, "Bewerbung", "Bewerbungen")
      << " im Ordner " << text::zitiert(ausgabeName) << ".\n";
  if (z.schonDa > 0) {
    aus << z.schonDa << ' ' << mehrzahl(z.schonDa, "Brief", "Briefe") << " gab es schon – "
        << mehrzahl(z.schonDa, "er wurde", "sie wurden") << " nicht verändert.\n";
  }
  if (z.uebersprungen > 0) {
    aus << z.uebersprungen << ' ' << mehrzahl(z.uebersprungen, "Firma", "Firmen")
        << " übersprungen, weil der Status nicht „offen“ ist.\n";
  }
  if (z.ohneBrief > 0) {
    aus << z.ohneBrief << ' ' << mehrzahl(z.ohneBrief, "Zeile", "Zeilen") << " der Liste "
        << mehrzahl(z.ohneBrief, "bekam", "bekamen") << " keinen Brief – warum, steht oben.\n";
  }
  if (z.neu > 0) {
    aus << "\nJetzt: Öffnen Sie jeden neuen Brief und ersetzen Sie den gelb markierten Text "
           "durch Ihre eigenen Sätze.\n";
  }
  aus.flush();
}

Ergebnis<> lauf(std::ostream& aus) {
  auto ordner = programmOrdner();
  if (!ordner) return std::unexpected(ordner.error());
  const std::string mappenPfad = dateien::verbinde(*ordner, mappenName);
  const std::string vorlagenPfad = dateien::verbinde(*ordner, vorlagenName);
  const std::string ausgabe = dateien::verbinde(*ordner, ausgabeName);

  aus << "Anschreibmeister\n================\n" << std::endl;

  if (auto da = pruefeEingaben(mappenPfad, vorlagenPfad); !da) return da;

  auto mappe = mappe::Mappe::oeffne(mappenPfad);
  if (!mappe) {
    return fehler(std::string(mappenName) + " lässt sich nicht lesen (" + mappe.error().text +
                  "). Ist die Datei in Excel gespeichert?");
  }
  Aufraeumen schliessen([&] { mappe->schliesse(); });

  auto daten = leseMeineDaten(*mappe);
  if (!daten) return std::unexpected(daten.error());
  auto liste = leseBewerbungen(*mappe);
  if (!liste) return std::unexpected(liste.error());
  Planer planer(wert(*daten, platzhalter::meinName), *ordner, ausgabe);
  auto plan = plane(*liste, planer);
  if (!plan) return std::unexpected(plan.error());

  if (auto angelegt = dateien::legeOrdnerAn(ausgabe); !angelegt) {
    return fehler("der Ordner " + text::zitiert(ausgabeName) +
                  " lässt sich nicht anlegen: " + angelegt.error().text);
  }
  auto vorlagen = oeffneVorlagen(*plan, *ordner);
  if (!vorlagen) return std::unexpected(vorlagen.error());
  druckeVerdeckte(*liste, *daten, aus);
  druckeUnbekannte(*plan, *vorlagen, probeFelder(*liste, *daten), aus);

  Zaehler z;
  if (auto geschrieben = fuehreAus(*plan, *vorlagen, *daten, ausgabe, aus, z); !geschrieben)
    return geschrieben;
  druckeZusammenfassung(aus, z);
  if (z.neu > 0) ordnerZeigen(ausgabe);
  return {};
}

int eingang(const std::function<Ergebnis<>()>& laeufer, std::istream& ein, std::ostream& aus) {
  const Ergebnis<> ergebnis = laeufer();
  if (!ergebnis) aus << "\nFEHLER: " << mitGrossemAnfang(ergebnis.error().text) << '\n';
  aus << "\nDrücken Sie die Eingabetaste (Enter), um das Fenster zu schließen." << std::flush;
  ein.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  return ergebnis ? 0 : 1;
}
