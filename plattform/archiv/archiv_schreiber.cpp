#include "archiv.h"

#include <libdeflate.h>

#include <algorithm>
#include <utility>

#include "archiv_fehler.h"

// The writer is our own rather than libzip's: libzip 1.7 keeps a
// modification time only as local time and writes it back converted, so a
// template's MS-DOS fields would not survive exactly. The format written is
// the plain one of APPNOTE 6.3: local header, compressed data, central
// directory, end record, with Zip64 only where a count or an offset needs
// it. Compression is libdeflate's, on whole buffers, as every entry is held
// whole anyway.

namespace archiv {

void Freigabe::operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }

namespace {

using zipformat::haengeZahlAn;
using zipformat::LokalerKopf;
using zipformat::neuerSatz;
using zipformat::setze;
using zipformat::voll16;
using zipformat::voll32;
using zipformat::ZentralerSatz;
using zipformat::Zusatzkopf;

// Flags that describe how an entry is stored (encryption, compression
// options, data descriptor, strong encryption, masked header): they belong
// to the template's stored form, not to the new content.
constexpr std::uint16_t speicherSchalter =
    zipformat::verschluesseltSchalter | zipformat::packartSchalter |
    zipformat::datenbeschreibungSchalter | zipformat::starkVerschluesseltSchalter |
    zipformat::verdecktSchalter;

// What the writer records of an entry's new data.
struct Werte {
  std::uint32_t crc;
  std::uint64_t groesse;  // uncompressed
  std::uint64_t gepackt;  // compressed
  std::uint64_t ort;      // of the local header

  // Sizes that their fields cannot hold: both fields then say voll32, and
  // both sizes stand in the Zip64 field.
  [[nodiscard]] bool grosseGroessen() const { return groesse >= voll32 || gepackt >= voll32; }
  [[nodiscard]] bool zip64() const { return grosseGroessen() || ort >= voll32; }
};

void haengeFeldAn(std::string& s, std::uint16_t id, std::string_view daten) {
  haengeZahlAn(s, id, Zusatzkopf::id.breite);
  haengeZahlAn(s, daten.size(), Zusatzkopf::datenLaenge.breite);
  s += daten;
}

// The Zip64 extra field of a header: the sizes where they are too large,
// and for the central directory (mitOrt) the local header's offset where
// that is; nothing where neither is.
std::string zip64Zusatz(const Werte& w, bool mitOrt) {
  std::string werte;
  if (w.grosseGroessen()) {
    haengeZahlAn(werte, w.groesse, 8);
    haengeZahlAn(werte, w.gepackt, 8);
  }
  if (mitOrt && w.ort >= voll32) haengeZahlAn(werte, w.ort, 8);
  std::string feld;
  if (!werte.empty()) haengeFeldAn(feld, zipformat::zip64Feld, werte);
  return feld;
}

// The extra data of one header: the writer's own Zip64 field, then the
// Kopf's fields, of which a Zip64 field is left out.
std::string zusatz(std::string zip64, const std::vector<Zusatzfeld>& felder) {
  for (const Zusatzfeld& f : felder)
    if (f.id != zipformat::zip64Feld) haengeFeldAn(zip64, f.id, f.daten);
  return zip64;
}

// The fields the local header and the central directory record share.
zipformat::Eintragsfelder eintragsfelder(const Kopf& k, const Werte& w) {
  return {
      .benoetigt = w.zip64() ? zipformat::versionZip64 : zipformat::versionDeflate,
      .schalter = static_cast<std::uint16_t>(k.schalter & ~speicherSchalter),
      .methode = deflate,
      .dosZeit = k.dosZeit,
      .dosDatum = k.dosDatum,
      .crc = w.crc,
      .gepacktGroesse = w.grosseGroessen() ? voll32 : w.gepackt,
      .groesse = w.grosseGroessen() ? voll32 : w.groesse,
      .nameLaenge = k.name.size(),
  };
}

std::string lokalerKopf(const Kopf& k, const Werte& w, std::string_view zusatz) {
  std::string satz = neuerSatz<LokalerKopf>();
  setze<LokalerKopf>(satz, eintragsfelder(k, w));
  setze(satz, LokalerKopf::zusatzLaenge, zusatz.size());
  satz += k.name;
  satz += zusatz;
  return satz;
}

void haengeZentralenSatzAn(std::string& verzeichnis, const Kopf& k, const Werte& w,
                           std::string_view zusatz) {
  std::string satz = neuerSatz<ZentralerSatz>();
  setze(satz, ZentralerSatz::erstelltMit, k.erstelltMit);
  setze<ZentralerSatz>(satz, eintragsfelder(k, w));
  setze(satz, ZentralerSatz::zusatzLaenge, zusatz.size());
  setze(satz, ZentralerSatz::kommentarLaenge, k.kommentar.size());
  setze(satz, ZentralerSatz::interneAttribute, k.interneAttribute);
  setze(satz, ZentralerSatz::attribute, k.attribute);
  setze(satz, ZentralerSatz::lokalerOrt, std::min(w.ort, voll32));
  verzeichnis += satz;
  verzeichnis += k.name;
  verzeichnis += zusatz;
  verzeichnis += k.kommentar;
}

}  // namespace

Ergebnis<> Schreiber::fuegeHinzu(const Kopf& k, std::string_view inhalt) {
  const Ergebnis<Gepackt> g = packe(k, inhalt);
  if (!g) return std::unexpected(g.error());
  return uebernimm(k, *g);
}

// Level 1: the entries compressed here are the filled parts, small text for
// which higher levels gain a few percent at twice the time and three times
// the memory, and what the template held stored, mostly pictures that are
// compressed already. The compressor is made when first needed.
Ergebnis<Gepackt> Schreiber::packe(const Kopf& k, std::string_view inhalt) {
  if (!packer_) packer_.reset(libdeflate_alloc_compressor(1));
  libdeflate_compressor* c = packer_.get();
  if (c == nullptr) return eintragFehler("add", k.name, libzipText(ZIP_ER_MEMORY));
  Gepackt g{{}, libdeflate_crc32(0, inhalt.data(), inhalt.size()), inhalt.size()};
  // Only what the compressor writes of the bound is ever touched.
  g.daten.resize_and_overwrite(
      libdeflate_deflate_compress_bound(c, inhalt.size()), [&](char* p, std::size_t n) {
        return libdeflate_deflate_compress(c, inhalt.data(), inhalt.size(), p, n);
      });
  if (g.daten.empty()) return eintragFehler("add", k.name, "compression failed");
  return g;
}

Ergebnis<> Schreiber::uebernimm(const Kopf& k, const Gepackt& g) {
  return eintragen(k, g.daten, g.crc, g.groesse);
}

Ergebnis<> Schreiber::eintragen(const Kopf& k, std::string_view daten, std::uint32_t crc,
                                std::uint64_t groesse) {
  if (!namen_.insert(k.name).second) return eintragFehler("add", k.name, libzipText(ZIP_ER_EXISTS));
  const Werte w{crc, groesse, daten.size(), geschrieben_ + puffer_.size()};
  const std::string lokal = zusatz(zip64Zusatz(w, false), k.lokal);
  const std::string zentral = zusatz(zip64Zusatz(w, true), k.zentral);
  if (k.name.size() > voll16 || k.kommentar.size() > voll16 || lokal.size() > voll16 ||
      zentral.size() > voll16)
    return eintragFehler("add", k.name, "header fields too long");
  haengeZentralenSatzAn(verzeichnis_, k, w, zentral);
  ++anzahl_;
  if (auto e = gib(lokalerKopf(k, w, lokal)); !e) return e;
  return gib(daten);
}

Ergebnis<> Schreiber::beende() {
  const std::uint64_t beginn = geschrieben_ + puffer_.size();
  if (auto e = gib(verzeichnis_); !e) return e;
  const std::uint64_t laenge = verzeichnis_.size();
  if (auto e = gib(zipformat::archivEnde(anzahl_, beginn, laenge)); !e) return e;
  verzeichnis_.clear();
  return leere();
}

// Small pieces (headers) are collected and handed on in blocks of 64 KiB;
// a large piece goes to the Senke at once, without a copy.
Ergebnis<> Schreiber::gib(std::string_view bytes) {
  constexpr std::size_t block = 1 << 16;
  if (bytes.size() >= block) {
    if (auto e = leere(); !e) return e;
    geschrieben_ += bytes.size();
    return senke_(bytes);
  }
  puffer_.append(bytes);
  return puffer_.size() >= block ? leere() : Ergebnis<>{};
}

Ergebnis<> Schreiber::leere() {
  if (puffer_.empty()) return {};
  geschrieben_ += puffer_.size();
  const Ergebnis<> e = senke_(puffer_);
  puffer_.clear();
  return e;
}

}  // namespace archiv
