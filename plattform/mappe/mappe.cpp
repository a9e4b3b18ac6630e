// The workbook's package: the ZIP archive checked, the workbook part found
// through the package relationships, its sheets, shared strings and styles.
#include "mappe_intern.h"

#include "dateien.h"
#include "paket.h"

namespace mappe {

namespace {

using xmlstrom::attribut;

constexpr std::string_view oleSignatur("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

struct MappenLeser : xmlstrom::Leser {
  struct Eintrag {
    std::string name, id;
  };
  std::vector<Eintrag> blaetter;
  bool datum1904 = false;
  std::string wurzel;  // the root element: "workbook" in a workbook
  void start(std::string_view name, const XML_Char** atts) {
    if (wurzel.empty()) wurzel = name;
    if (name == "sheet") {
      blaetter.push_back({std::string(attribut(atts, "name")), std::string(attribut(atts, "id"))});
    } else if (name == "workbookPr") {
      const auto wert = attribut(atts, "date1904");
      datum1904 = wert == "1" || wert == "true";
    }
  }
  void ende(std::string_view name) {
    if (name == "sheets") genug();
  }
  void text(std::string_view) {}
};

}  // namespace

xmlstrom::Quelle Mappe::Inhalt::entpackt(const std::string& teil, archiv::Strom& strom) {
  return [&teil, &strom](char* ziel, std::size_t n) -> Ergebnis<std::size_t> {
    const auto gelesen = strom.lies(ziel, n);
    if (gelesen) return *gelesen;
    if (gelesen.error().art == archiv::Lesefehler::Art::libzip)
      return fehler(teil + " lässt sich nicht entpacken: " + gelesen.error().grund);
    return fehler(teil + " ist entpackt größer als angegeben");
  };
}

Ergebnis<> Mappe::Inhalt::oeffneZip() {
  // Only what libzip's directory holds is read: a package of a million
  // entries costs no more than that.
  auto leser = archiv::Leser::ueber(bytes, archiv::Koepfe::keine);
  // Bytes that are no ZIP package may be a compound document (.xls and
  // the like). The signature is looked for only there: a package may hold
  // an embedded compound file stored uncompressed.
  if (!leser)
    return fehler(std::string_view(bytes).find(oleSignatur) != std::string_view::npos
                      ? "unsupported workbook file format"
                      : "zip: not a valid zip file");
  zip.emplace(std::move(*leser));
  const std::size_t anzahl = zip->anzahl();
  std::uint64_t summe = 0;
  for (std::size_t i = 0; i < anzahl; ++i) {
    summe += zip->angabenVon(i).groesse;
    if (summe > hoechstensEntpackt)
      return fehler("unzip size exceeds the " + std::to_string(hoechstensEntpackt) +
                    " bytes limit");
  }
  for (std::size_t i = 0; i < anzahl; ++i) {
    const archiv::Angaben a = zip->angabenVon(i);
    if (a.methode != archiv::gespeichert && a.methode != archiv::deflate)
      return fehler("zip: unsupported compression algorithm");
    // An entry locked by a ZIP password is as unreadable as an encrypted package.
    if (a.verschluesselt) return fehler("zip: not a valid zip file");
  }
  return {};
}

Ergebnis<> Mappe::Inhalt::liesStruktur() {
  std::string mappenteil = "xl/workbook.xml";
  if (finde("_rels/.rels")) {
    paket::BeziehungsLeser paketweit;
    if (auto e = lies("_rels/.rels", paketweit); !e) return e;
    for (const auto& [id, b] : paketweit.nachId)
      if (b.art.ends_with("/officeDocument")) mappenteil = paket::teilname("", b.ziel);
  }
  if (!finde(mappenteil)) return fehler("EOF");

  MappenLeser mappe;
  if (auto e = lies(mappenteil, mappe); !e) return e;
  // The main part of a document or presentation is no workbook.
  if (mappe.wurzel != "workbook") return fehler("EOF");
  datum1904 = mappe.datum1904;

  paket::BeziehungsLeser beziehungen;
  const std::string beziehungsteil = paket::beziehungenVon(mappenteil);
  if (finde(beziehungsteil))
    if (auto e = lies(beziehungsteil, beziehungen); !e) return e;
  const std::string ordner = paket::ordnerVon(mappenteil);
  std::string textteil, stilteil;
  for (const auto& [id, b] : beziehungen.nachId) {
    if (b.art.ends_with("/sharedStrings")) textteil = paket::teilname(ordner, b.ziel);
    if (b.art.ends_with("/styles")) stilteil = paket::teilname(ordner, b.ziel);
  }
  for (auto& eintrag : mappe.blaetter) {
    const auto b = beziehungen.nachId.find(eintrag.id);
    blaetter.push_back({std::move(eintrag.name), b == beziehungen.nachId.end()
                                                     ? ""
                                                     : paket::teilname(ordner, b->second.ziel)});
  }

  if (!textteil.empty() && finde(textteil)) {
    Ergebnis<Texte> t = liesTexte(*this, textteil);
    if (!t) return std::unexpected(t.error());
    texte = std::move(*t);
  }
  if (!stilteil.empty() && finde(stilteil)) {
    Ergebnis<Stile> s = liesStile(*this, stilteil);
    if (!s) return std::unexpected(s.error());
    stile = std::move(*s);
  }
  return {};
}

Mappe::Mappe(std::unique_ptr<Inhalt> inhalt) : inhalt_(std::move(inhalt)) {}
Mappe::Mappe(Mappe&&) noexcept = default;
Mappe& Mappe::operator=(Mappe&&) noexcept = default;
Mappe::~Mappe() = default;

Ergebnis<Mappe> Mappe::oeffne(std::string_view pfad) {
  auto bytes = dateien::liesGanz(pfad);
  if (!bytes) return std::unexpected(bytes.error());
  return ausBytes(std::move(*bytes));
}

Ergebnis<Mappe> Mappe::ausBytes(std::string bytes) {
  // A package encrypted with a password is a compound document that holds
  // the streams EncryptionInfo and EncryptedPackage (names in UTF-16LE).
  const std::string_view b = bytes;
  if (b.starts_with(oleSignatur) &&
      b.find(std::string_view("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32)) !=
          std::string_view::npos)
    return fehler("zip: not a valid zip file");

  auto inhalt = std::make_unique<Inhalt>();
  inhalt->bytes = std::move(bytes);  // never moved again: the ZIP source points into it
  if (auto e = inhalt->oeffneZip(); !e) return std::unexpected(e.error());
  if (auto e = inhalt->liesStruktur(); !e) return std::unexpected(e.error());
  return Mappe(std::move(inhalt));
}

Ergebnis<Zeilen> Mappe::zeilen(std::string_view name) const {
  if (!inhalt_) return fehler("die Mappe ist geschlossen");
  return liesBlatt(*inhalt_, name);
}

void Mappe::schliesse() { inhalt_.reset(); }

}  // namespace mappe
