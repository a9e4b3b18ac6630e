#include "lauf.h"

#include <cstdio>
#include <istream>
#include <limits>
#include <map>
#include <ostream>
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

// Whether the template of every open row is there, in list order, before
// anything is written: a row whose template is refused or missing would
// otherwise stop the run in the middle of its letters.
Ergebnis<> pruefeVorlagen(const std::vector<zeile>& zeilen, std::string_view ordner) {
  for (const zeile& zl : zeilen) {
    if (!offen(zl)) continue;
    const Ergebnis<std::string> datei = vorlagendatei(zl);
    if (!datei) return std::unexpected(datei.error());
    if (dateien::gibtEs(dateien::verbinde(ordner, *datei))) continue;
    return fehler("die Vorlage " + text::zitiert(*datei) + " für " + zl.firma +
                  " fehlt. Legen Sie die Datei in den Ordner mit " + std::string(mappenName) +
                  ", oder tragen Sie in der Spalte „" + std::string(spalte::vorlage) +
                  "“ den richtigen Namen ein.");
  }
  return {};
}

// The run's templates by file name, each opened at its first letter.
using Vorlagen = std::map<std::string, Vorlage, std::less<>>;

// The row's template: one of geoeffnet, or opened from ordner and kept there.
Ergebnis<const Vorlage*> vorlageFuer(const zeile& zl, std::string_view ordner,
                                     Vorlagen& geoeffnet) {
  const Ergebnis<std::string> datei = vorlagendatei(zl);
  if (!datei) return std::unexpected(datei.error());
  if (const auto it = geoeffnet.find(*datei); it != geoeffnet.end()) return &it->second;
  Ergebnis<Vorlage> neu = Vorlage::oeffne(dateien::verbinde(ordner, *datei));
  if (!neu) return std::unexpected(neu.error());
  return &geoeffnet.emplace(*datei, std::move(*neu)).first->second;
}

// Writes every open application's letter that does not exist yet, prints a
// line for each and counts the rows. Stops at the first letter that cannot
// be written.
Ergebnis<> schreibeBriefe(const std::vector<zeile>& zeilen, const meineDaten& daten,
                          std::string_view ordner, std::string_view ausgabe, std::ostream& aus,
                          Zaehler& z) {
  Vorlagen vorlagen;
  const std::string datum = alsText(kalender::heute());
  const std::string name = wert(daten, platzhalter::meinName);
  for (const zeile& zl : zeilen) {
    if (!offen(zl)) {
      ++z.uebersprungen;
      continue;
    }
    const std::string dateiName = dateiname(name, zl);
    const std::string ziel = dateien::verbinde(ausgabe, dateiName);
    if (dateien::gibtEs(ziel)) {
      aus << "  schon da:  " << dateiName << std::endl;
      ++z.schonDa;
      continue;
    }
    const Ergebnis<const Vorlage*> vorlage = vorlageFuer(zl, ordner, vorlagen);
    const Ergebnis<> geschrieben =
        vorlage ? schreibeBrief(**vorlage, ziel, briefFelder(zl, daten, datum))
                : std::unexpected(vorlage.error());
    if (!geschrieben) {
      return fehler("der Brief an " + zl.firma +
                    " ließ sich nicht schreiben: " + geschrieben.error().text);
    }
    aus << "  NEU:       " << dateiName << std::endl;
    ++z.neu;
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
  setze(platzhalter::firma, z.firma);
  setze(platzhalter::ansprechpartner, ansprechpartner(z));
  setze(platzhalter::strasse, z.strasse);
  setze(platzhalter::plz, z.plz);
  setze(platzhalter::ort, z.ort);
  setze(platzhalter::stelle, z.stelle);
  setze(platzhalter::briefanrede, briefanrede(z));
  setze(platzhalter::datum, std::string(datum));
  setze(platzhalter::meinWohnort, wohnort(wert(daten, platzhalter::meinePlzUndOrt)));
  for (const auto& [schluessel, inhalt] : daten) setze(schluessel, inhalt);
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
  auto zeilen = leseBewerbungen(*mappe);
  if (!zeilen) return std::unexpected(zeilen.error());
  if (auto da = pruefeVorlagen(*zeilen, *ordner); !da) return da;

  if (auto angelegt = dateien::legeOrdnerAn(ausgabe); !angelegt) {
    return fehler("der Ordner " + text::zitiert(ausgabeName) +
                  " lässt sich nicht anlegen: " + angelegt.error().text);
  }

  Zaehler z;
  if (auto geschrieben = schreibeBriefe(*zeilen, *daten, *ordner, ausgabe, aus, z); !geschrieben)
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
