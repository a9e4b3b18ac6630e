// The letter's package: the template opened and checked, then copied entry
// by entry into the letter, the text and data parts filled.
#include "vorlage_intern.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "archiv.h"
#include "aufraeumen.h"
#include "dateien.h"
#include "text.h"

namespace {

constexpr std::string_view hauptdokument = "word/document.xml";

// Whether every entry of the template can go into a letter, on every build:
// an entry the program cannot read would otherwise fail only at the first
// letter, in libzip's words. Word writes and reads only Stored and Deflate
// in a .docx; what else libzip reads depends on how it was built (Debian's
// reads bzip2, the Windows build does not), so nothing else is read
// anywhere. The writer takes each name once. The first entry at fault
// decides.
Ergebnis<> pruefeEintraege(const archiv::Leser& paket) {
  const auto& eintraege = paket.eintraege();
  std::unordered_set<std::string_view> namen;
  namen.reserve(eintraege.size());
  for (std::size_t i = 0; i < eintraege.size(); ++i) {
    const std::string& name = eintraege[i].name;
    const archiv::Angaben a = paket.angabenVon(i);
    if (a.verschluesselt)
      return fehler("der Eintrag " + text::zitiert(name) + " ist mit einem Kennwort geschützt");
    if (a.methode != archiv::gespeichert && a.methode != archiv::deflate)
      return fehler("der Eintrag " + text::zitiert(name) +
                    " ist mit einem unbekannten Verfahren gepackt");
    if (!namen.insert(name).second)
      return fehler("der Eintrag " + text::zitiert(name) + " steht zweimal darin");
  }
  return {};
}

// The template as an archive that can be filled: a readable ZIP package
// with a main document, every entry of which the letter can take.
Ergebnis<archiv::Leser> liesVorlage(std::string_view vorlage) {
  // The template is read through dateien, so its path is taken as UTF-8 on
  // every system; libzip only ever sees bytes.
  Ergebnis<std::string> bytes = dateien::liesGanz(vorlage);
  if (!bytes) return std::unexpected(bytes.error());
  Ergebnis<archiv::Leser> paket = archiv::Leser::oeffne(std::move(*bytes));
  if (!paket) return paket;
  // Without a main document nothing can be filled, and no word processor
  // opens the copy (an OpenDocument file or a workbook renamed to .docx).
  if (std::ranges::none_of(paket->eintraege(),
                           [](const archiv::Kopf& k) { return k.name == hauptdokument; }))
    return fehler("das Hauptdokument " + std::string(hauptdokument) + " fehlt");
  if (Ergebnis<> lesbar = pruefeEintraege(*paket); !lesbar) return std::unexpected(lesbar.error());
  return paket;
}

// What every letter takes alike of a template: entry i as the letter holds
// it unfilled, by entry, kept from the first letter that writes it; empty
// where none has yet.
using Vorrat = std::vector<std::optional<archiv::Gepackt>>;

// Entry i of the template as a letter holds it unfilled: Deflate data as the
// template holds them, verified by inflating them; anything else compressed.
Ergebnis<archiv::Gepackt> packeUnveraendert(const archiv::Leser& vorlage, std::size_t i,
                                            archiv::Schreiber& brief) {
  if (vorlage.angabenVon(i).methode == archiv::deflate) return vorlage.liesGepackt(i);
  const Ergebnis<std::string> inhalt = vorlage.lies(i);
  if (!inhalt) return std::unexpected(inhalt.error());
  return brief.packe(vorlage.eintraege()[i], *inhalt);
}

// Adds entry i of the template to the letter unfilled, as packeUnveraendert()
// gives it, which the first letter that writes it keeps in vorrat for every
// later one: a stored picture is compressed, and a Deflate entry inflated to
// verify it, once per template, not once per letter.
Ergebnis<> uebertrage(const archiv::Leser& vorlage, Vorrat& vorrat, std::size_t i,
                      archiv::Schreiber& brief) {
  const archiv::Kopf& k = vorlage.eintraege()[i];
  std::optional<archiv::Gepackt>& g = vorrat[i];
  if (!g) {
    Ergebnis<archiv::Gepackt> neu = packeUnveraendert(vorlage, i, brief);
    if (!neu) return std::unexpected(neu.error());
    g = std::move(*neu);
  }
  return brief.uebernimm(k, *g);
}

// Adds text part i filled, compressed anew.
Ergebnis<> fuegeTextHinzu(const archiv::Leser& vorlage, std::size_t i, const felder& f,
                          archiv::Schreiber& brief) {
  Puffer gefuellt;
  {
    const Ergebnis<std::string> inhalt = vorlage.lies(i);
    if (!inhalt) return std::unexpected(inhalt.error());
    gefuellt = fuelleTeil(*inhalt, f);
  }  // the template's text is let go before the letter's is compressed
  return brief.fuegeHinzu(vorlage.eintraege()[i], gefuellt.ansicht());
}

// Adds data part i filled; a part without a known placeholder goes in as
// the template holds it, like any other entry.
Ergebnis<> fuegeDatenHinzu(const archiv::Leser& vorlage, Vorrat& vorrat, std::size_t i,
                           const felder& f, archiv::Schreiber& brief) {
  std::string gefuellt;
  {
    const Ergebnis<std::string> inhalt = vorlage.lies(i);
    if (!inhalt) return std::unexpected(inhalt.error());
    gefuellt = fuelleElementtexte(*inhalt, f);
    if (gefuellt == *inhalt) return uebertrage(vorlage, vorrat, i, brief);
  }
  return brief.fuegeHinzu(vorlage.eintraege()[i], gefuellt);
}

// Writes the letter's package into datei, entry by entry. Every entry is
// read whole, which also verifies its checksum, before it first goes into a
// letter. A text part is compressed anew, and so is a data part that a
// value went into; every other entry goes in as vorrat keeps it.
Ergebnis<> packe(const archiv::Leser& vorlage, Vorrat& vorrat, const felder& f,
                 dateien::Datei& datei) {
  archiv::Schreiber brief([&datei](std::string_view bytes) { return datei.schreibe(bytes); });
  for (std::size_t i = 0; i < vorlage.eintraege().size(); ++i) {
    const std::string& name = vorlage.eintraege()[i].name;
    const Ergebnis<> hinzu = istTextTeil(name)    ? fuegeTextHinzu(vorlage, i, f, brief)
                             : istDatenTeil(name) ? fuegeDatenHinzu(vorlage, vorrat, i, f, brief)
                                                  : uebertrage(vorlage, vorrat, i, brief);
    if (!hinzu) return hinzu;
  }
  return brief.beende();
}

// The keys of the template's placeholders, found by filling its text and
// data parts from nowhere, so exactly where a letter's filling looks.
std::vector<std::string> findeSchluessel(const archiv::Leser& vorlage) {
  Fundliste funde;
  const Werte keine(funde);
  for (std::size_t i = 0; i < vorlage.eintraege().size(); ++i) {
    const std::string& name = vorlage.eintraege()[i].name;
    if (!istTextTeil(name) && !istDatenTeil(name)) continue;
    // An entry that cannot be read is no fault of opening: the first
    // letter fails at it, with the cause, as it does for any other entry.
    const Ergebnis<std::string> inhalt = vorlage.lies(i);
    if (!inhalt) continue;
    if (istTextTeil(name))
      (void)fuelleTeil(*inhalt, keine);
    else
      (void)fuelleElementtexte(*inhalt, keine);
  }
  return std::move(funde).liste();
}

}  // namespace

// The opened template and what its letters take alike. schreibeBrief()
// fills vorrat through a const Vorlage: it changes no letter's content, only
// how often the same work is done.
struct Vorlage::Inhalt {
  archiv::Leser paket;
  Vorrat vorrat;
  std::vector<std::string> schluessel;
};

Vorlage::Vorlage(std::unique_ptr<Inhalt> inhalt) : inhalt_(std::move(inhalt)) {}
Vorlage::Vorlage(Vorlage&&) noexcept = default;
Vorlage& Vorlage::operator=(Vorlage&&) noexcept = default;
Vorlage::~Vorlage() = default;

Ergebnis<Vorlage> Vorlage::oeffne(std::string_view pfad) {
  Ergebnis<archiv::Leser> paket = liesVorlage(pfad);
  if (!paket)
    return fehler("die Vorlage " + dateien::zitiert(pfad) +
                  " lässt sich nicht öffnen: " + paket.error().text);
  Vorrat vorrat(paket->eintraege().size());
  std::vector<std::string> schluessel = findeSchluessel(*paket);
  return Vorlage(
      std::make_unique<Inhalt>(std::move(*paket), std::move(vorrat), std::move(schluessel)));
}

const std::vector<std::string>& Vorlage::schluessel() const { return inhalt_->schluessel; }

Ergebnis<> schreibeBrief(const Vorlage& vorlage, std::string_view ziel, const felder& f) {
  const std::string tmp = std::string(ziel) + ".tmp";
  Ergebnis<dateien::Datei> datei = dateien::Datei::erzeuge(tmp);
  if (!datei) return std::unexpected(datei.error());
  // Every way out before the rename closes the file, then deletes it.
  Aufraeumen aufraeumen([&] {
    (void)datei->schliesse();
    (void)dateien::loesche(tmp);
  });
  Vorlage::Inhalt& v = *vorlage.inhalt_;
  if (Ergebnis<> gepackt = packe(v.paket, v.vorrat, f, *datei); !gepackt) return gepackt;
  if (Ergebnis<> zu = datei->schliesse(); !zu) return zu;
  aufraeumen.abbrechen();
  return dateien::benenneUm(tmp, ziel);
}

bool istTextTeil(std::string_view name) {
  return name == hauptdokument || name.starts_with("word/header") ||
         name.starts_with("word/footer");
}

bool istDatenTeil(std::string_view name) {
  if (name == "docProps/core.xml" || name == "docProps/app.xml") return true;
  constexpr std::string_view vorn = "customXml/item", hinten = ".xml";
  if (name.size() <= vorn.size() + hinten.size() || !name.starts_with(vorn) ||
      !name.ends_with(hinten))
    return false;
  const std::string_view nummer =
      name.substr(vorn.size(), name.size() - vorn.size() - hinten.size());
  return std::ranges::all_of(nummer, [](char c) { return c >= '0' && c <= '9'; });
}
