// The letter's package: the template opened, checked and prepared entry by
// entry, then copied into each letter, the text and data parts filled.
#include "vorlage_intern.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "archiv.h"
#include "aufraeumen.h"
#include "dateien.h"

namespace {

constexpr std::string_view hauptdokument = "word/document.xml";

// One entry of the template as its letters take it, prepared at opening:
// each letter fills the text of a text part and compresses it anew; a data
// or relationship part the same where a value goes into it, else it goes in
// as gepackt, like every other entry. A part to fill that holds no
// placeholder is one of the others.
struct Teil {
  enum class Art { text, daten, beziehung, unveraendert };
  archiv::Kopf kopf;
  Art art = Art::unveraendert;
  std::string text;         // parts to fill: the template's content
  archiv::Gepackt gepackt;  // all but text parts: compressed as the letter holds it
};

Teil::Art artVon(std::string_view name) {
  if (istTextTeil(name)) return Teil::Art::text;
  if (istDatenTeil(name)) return Teil::Art::daten;
  if (istBeziehungsTeil(name)) return Teil::Art::beziehung;
  return Teil::Art::unveraendert;
}

// The keys of the placeholders in the text of a part to fill, found by
// filling it from nowhere, so exactly where a letter's filling looks.
std::vector<std::string> schluesselIn(Teil::Art art, std::string_view text) {
  Fundliste funde;
  const Werte keine(funde);
  switch (art) {
    case Teil::Art::text: (void)fuelleTextteil(text, keine); break;
    case Teil::Art::daten: (void)fuelleElementtexte(text, keine); break;
    case Teil::Art::beziehung: (void)fuelleBeziehungen(text, keine); break;
    case Teil::Art::unveraendert: break;
  }
  return std::move(funde).liste();
}

// Entry i, read whole, which verifies its data, size and checksum, and
// prepared: Deflate data are kept as the template holds them, anything
// else compressed by packer, once per template. The keys of its
// placeholders go into funde.
Ergebnis<Teil> bereiteVor(const archiv::Leser& paket, std::size_t i, archiv::Schreiber& packer,
                          Fundliste& funde) {
  const archiv::Kopf& k = paket.eintraege()[i];
  std::expected<archiv::Gelesen, archiv::Mangel> gelesen = paket.liesGanz(i);
  if (!gelesen) return mangelhaft(k.name, gelesen.error());
  Teil t{.kopf = k, .art = artVon(k.name), .text = {}, .gepackt = {}};
  const std::vector<std::string> schluessel = schluesselIn(t.art, gelesen->inhalt);
  for (const std::string& s : schluessel) funde.merke(s);
  if (schluessel.empty()) t.art = Teil::Art::unveraendert;
  if (t.art != Teil::Art::text) {
    Ergebnis<archiv::Gepackt> g = gelesen->gepackt
                                      ? Ergebnis<archiv::Gepackt>(std::move(*gelesen->gepackt))
                                      : packer.packe(k, gelesen->inhalt);
    if (!g) return std::unexpected(g.error());
    t.gepackt = std::move(*g);
  }
  if (t.art != Teil::Art::unveraendert) t.text = std::move(gelesen->inhalt);
  return t;
}

// Every entry of the package checked and prepared, in order; the first
// entry at fault decides. A package the program cannot read fails only
// here, so that no letter meets it.
Ergebnis<std::vector<Teil>> bereiteVor(const archiv::Leser& paket, Fundliste& funde) {
  // A Schreiber that only compresses: it never writes.
  archiv::Schreiber packer([](std::string_view) -> Ergebnis<> { return {}; });
  std::unordered_set<std::string_view> namen;
  namen.reserve(paket.eintraege().size());
  std::vector<Teil> teile;
  teile.reserve(paket.eintraege().size());
  for (std::size_t i = 0; i < paket.eintraege().size(); ++i) {
    if (Ergebnis<> kopf = pruefeKopf(paket, i, namen); !kopf) return std::unexpected(kopf.error());
    Ergebnis<Teil> t = bereiteVor(paket, i, packer, funde);
    if (!t) return std::unexpected(t.error());
    teile.push_back(std::move(*t));
  }
  return teile;
}

// The template's entries prepared for letters, or why it cannot be used;
// the keys of its placeholders go into funde.
Ergebnis<std::vector<Teil>> liesVorlage(std::string_view vorlage, Fundliste& funde) {
  // The template is read through dateien, so its path is taken as UTF-8 on
  // every system; libzip only ever sees bytes.
  const Ergebnis<std::string> bytes = dateien::liesGanz(vorlage);
  if (!bytes) return std::unexpected(bytes.error());
  const Ergebnis<archiv::Leser> paket = archiv::Leser::ueber(*bytes);
  if (!paket) return keinPaket(*bytes);
  if (std::ranges::none_of(paket->eintraege(),
                           [](const archiv::Kopf& k) { return k.name == hauptdokument; }))
    return ohneHauptdokument(*paket);
  return bereiteVor(*paket, funde);
}

// Adds the entry of t to the letter, filled with f where it is a text part,
// or a data or relationship part that a value goes into.
Ergebnis<> fuegeHinzu(const Teil& t, const felder& f, archiv::Schreiber& brief) {
  std::string gefuellt;
  switch (t.art) {
    case Teil::Art::text: return brief.fuegeHinzu(t.kopf, fuelleTextteil(t.text, f).ansicht());
    case Teil::Art::daten: gefuellt = fuelleElementtexte(t.text, f); break;
    case Teil::Art::beziehung: gefuellt = fuelleBeziehungen(t.text, f); break;
    case Teil::Art::unveraendert: return brief.uebernimm(t.kopf, t.gepackt);
  }
  if (gefuellt != t.text) return brief.fuegeHinzu(t.kopf, gefuellt);
  return brief.uebernimm(t.kopf, t.gepackt);
}

// Writes the letter's package into datei, entry by entry.
Ergebnis<> packe(const std::vector<Teil>& teile, const felder& f, dateien::Datei& datei) {
  archiv::Schreiber brief([&datei](std::string_view bytes) { return datei.schreibe(bytes); });
  for (const Teil& t : teile)
    if (Ergebnis<> hinzu = fuegeHinzu(t, f, brief); !hinzu) return hinzu;
  return brief.beende();
}

}  // namespace

// The opened template: its entries as its letters take them, and the keys
// of its placeholders. The file and the archive reader are let go at
// opening.
struct Vorlage::Inhalt {
  std::vector<Teil> teile;
  std::vector<std::string> schluessel;
};

Vorlage::Vorlage(std::unique_ptr<Inhalt> inhalt) : inhalt_(std::move(inhalt)) {}
Vorlage::Vorlage(Vorlage&&) noexcept = default;
Vorlage& Vorlage::operator=(Vorlage&&) noexcept = default;
Vorlage::~Vorlage() = default;

Ergebnis<Vorlage> Vorlage::oeffne(std::string_view pfad) {
  Fundliste funde;
  Ergebnis<std::vector<Teil>> teile = liesVorlage(pfad, funde);
  if (!teile)
    return fehler("die Vorlage " + dateien::zitiert(pfad) +
                  " lässt sich nicht öffnen: " + teile.error().text);
  return Vorlage(std::make_unique<Inhalt>(std::move(*teile), std::move(funde).liste()));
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
  if (Ergebnis<> gepackt = packe(vorlage.inhalt_->teile, f, *datei); !gepackt) return gepackt;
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
