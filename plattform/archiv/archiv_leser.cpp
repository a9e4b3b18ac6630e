#include "archiv.h"

#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <utility>

#include "archiv_fehler.h"
#include "archiv_verzeichnis.h"

namespace archiv {

void Freigabe::operator()(zip_t* archiv) const { zip_discard(archiv); }
void Freigabe::operator()(zip_file_t* eintrag) const { zip_fclose(eintrag); }
void Freigabe::operator()(zip_source_t* quelle) const { zip_source_free(quelle); }
void Freigabe::operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }

namespace {

std::string ueberGrenzeText(std::uint64_t grenze) {
  return "entry larger than " + std::to_string(grenze) + " bytes";
}

// What a libzip error found reading an entry says of it.
Mangel::Art artVon(const zip_error_t* e) {
  switch (zip_error_code_zip(e)) {
    case ZIP_ER_CRC: return Mangel::Art::pruefsumme;
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA: return Mangel::Art::daten;
    default: return Mangel::Art::unlesbar;
  }
}

}  // namespace

// --- Strom ---------------------------------------------------------------

std::expected<std::size_t, Lesefehler> Strom::lies(char* ziel, std::size_t n) {
  const zip_int64_t stueck = zip_fread(datei_.get(), ziel, n);
  if (stueck < 0)
    return std::unexpected(Lesefehler{Lesefehler::Art::libzip, zip_file_strerror(datei_.get())});
  // A sound archive inflates to exactly its declared size; more is a ZIP
  // bomb, stopped here. (gelesen_ never exceeds the declared size, so the
  // difference does not wrap.)
  const auto neu = static_cast<std::uint64_t>(stueck);
  if (neu > groesse_ - gelesen_)
    return std::unexpected(Lesefehler{Lesefehler::Art::ueberAngabe, {}});
  gelesen_ += neu;
  return static_cast<std::size_t>(stueck);
}

// --- Leser ---------------------------------------------------------------
//
// Deflate entries, nearly all of a package, are inflated by libdeflate from
// their stored bytes in one call, which is several times faster than
// libzip's stream through zlib and gives the stored bytes at the same time.
// Other methods go through libzip's stream.

Ergebnis<Leser> Leser::oeffne(std::string inhalt, Koepfe koepfe) {
  auto bytes = std::make_unique<std::string>(std::move(inhalt));
  Ergebnis<Leser> l = ueber(*bytes, koepfe);
  if (l) l->bytes_ = std::move(bytes);
  return l;
}

Ergebnis<Leser> Leser::ueber(std::string_view inhalt, Koepfe koepfe) {
  // libzip takes an empty file for an empty archive; a ZIP has at least its
  // end record.
  if (inhalt.size() < zipformat::Endsatz::laenge) return fehler("zip: not a valid zip file");
  Leser l;
  l.inhalt_ = inhalt;
  l.entpacker_.reset(libdeflate_alloc_decompressor());
  if (!l.entpacker_) return fehler(libzipText(ZIP_ER_MEMORY));
  Fehlerwert f;
  Griff<zip_source_t> quelle(zip_source_buffer_create(inhalt.data(), inhalt.size(), 0, &f.wert));
  if (!quelle) return fehler(f.text());
  l.archiv_.reset(zip_open_from_source(quelle.get(), ZIP_RDONLY, &f.wert));
  if (!l.archiv_) return fehler(f.text());
  (void)quelle.release();  // the archive's now
  if (koepfe == Koepfe::alle)
    if (auto e = l.leseKoepfe(); !e) return std::unexpected(e.error());
  return l;
}

Ergebnis<> Leser::leseKoepfe() {
  std::optional<std::vector<Kopf>> koepfe = leseVerzeichnis(inhalt_);
  // The writer pairs header i with the content libzip reads as entry i: a
  // directory that counts other entries than libzip's is not the one libzip
  // read.
  if (!koepfe || koepfe->size() != anzahl()) return fehler(libzipText(ZIP_ER_INCONS));
  eintraege_ = std::move(*koepfe);
  return {};
}

std::size_t Leser::anzahl() const {
  return static_cast<std::size_t>(zip_get_num_entries(archiv_.get(), 0));
}

Angaben Leser::angabenVon(std::size_t i) const {
  zip_stat_t st;
  zip_stat_init(&st);
  Angaben a;
  // With the name raw, nothing is converted, so this fails only for an
  // index out of range.
  if (zip_stat_index(archiv_.get(), i, ZIP_FL_ENC_RAW, &st) != 0) return a;
  if (st.valid & ZIP_STAT_COMP_METHOD) a.methode = st.comp_method;
  if (st.valid & ZIP_STAT_ENCRYPTION_METHOD) a.verschluesselt = st.encryption_method != ZIP_EM_NONE;
  if (st.valid & ZIP_STAT_SIZE) a.groesse = st.size;
  if (st.valid & ZIP_STAT_COMP_SIZE) a.gepacktGroesse = st.comp_size;
  if (st.valid & ZIP_STAT_CRC) a.crc = st.crc;
  return a;
}

std::optional<std::size_t> Leser::findeOhneGross(std::string_view name) const {
  const zip_int64_t i = zip_name_locate(archiv_.get(), std::string(name).c_str(), ZIP_FL_NOCASE);
  if (i < 0) return std::nullopt;
  return static_cast<std::size_t>(i);
}

// Asked only for an error, after libzip's text of it is taken: for an index
// out of range libzip would set an error of its own.
std::string Leser::nameVon(std::size_t i) const {
  const char* name = i < anzahl() ? zip_get_name(archiv_.get(), i, ZIP_FL_ENC_RAW) : nullptr;
  return name != nullptr ? name : "";
}

std::expected<Gelesen, Mangel> Leser::liesGanz(std::size_t i, std::uint64_t grenze) const {
  const Angaben a = angabenVon(i);
  if (a.methode != deflate) {
    std::expected<std::string, Mangel> inhalt = liesStueckweise(i, a, grenze);
    if (!inhalt) return std::unexpected(std::move(inhalt.error()));
    return Gelesen{std::move(*inhalt), std::nullopt};
  }
  std::expected<std::string, Mangel> roh = liesRoh(i, a);
  if (!roh) return std::unexpected(std::move(roh.error()));
  std::expected<std::string, Mangel> inhalt = entpacke(i, a, *roh, grenze);
  if (!inhalt) return std::unexpected(std::move(inhalt.error()));
  const std::uint64_t groesse = inhalt->size();
  return Gelesen{std::move(*inhalt), Gepackt{std::move(*roh), a.crc, groesse}};
}

Ergebnis<std::string> Leser::lies(std::size_t i, std::uint64_t grenze) const {
  std::expected<Gelesen, Mangel> g = liesGanz(i, grenze);
  if (!g) return std::unexpected(std::move(g.error().fehler));
  return std::move(g->inhalt);
}

Ergebnis<Gepackt> Leser::liesGepackt(std::size_t i, std::uint64_t grenze) const {
  if (angabenVon(i).methode != deflate)
    return eintragFehler("read", nameVon(i), libzipText(ZIP_ER_COMPNOTSUPP));
  std::expected<Gelesen, Mangel> g = liesGanz(i, grenze);
  if (!g) return std::unexpected(std::move(g.error().fehler));
  return std::move(*g->gepackt);
}

std::expected<Strom, Lesefehler> Leser::strom(std::size_t i) const {
  Griff<zip_file_t> datei(zip_fopen_index(archiv_.get(), i, 0));
  if (!datei)
    return std::unexpected(Lesefehler{Lesefehler::Art::libzip, zip_strerror(archiv_.get())});
  return Strom(std::move(datei), angabenVon(i).groesse);
}

Mangel Leser::mangel(Mangel::Art art, std::string_view was, std::size_t i,
                     std::string_view grund) const {
  return {art, eintragFehler(was, nameVon(i), grund).error()};
}

// The stored bytes, as libzip finds them behind the local header.
std::expected<std::string, Mangel> Leser::liesRoh(std::size_t i, const Angaben& a) const {
  Griff<zip_file_t> eintrag(zip_fopen_index(archiv_.get(), i, ZIP_FL_COMPRESSED));
  if (!eintrag) {
    const std::string grund = zip_strerror(archiv_.get());
    return std::unexpected(mangel(Mangel::Art::unlesbar, "open", i, grund));
  }
  // The declared size cannot exceed the archive.
  const std::size_t platz =
      static_cast<std::size_t>(std::min<std::uint64_t>(a.gepacktGroesse, inhalt_.size()));
  std::string roh;
  const char* grund = nullptr;
  roh.resize_and_overwrite(platz, [&](char* p, std::size_t n) {
    std::size_t gelesen = 0;
    while (gelesen < n) {
      const zip_int64_t stueck = zip_fread(eintrag.get(), p + gelesen, n - gelesen);
      if (stueck < 0) grund = zip_file_strerror(eintrag.get());
      if (stueck <= 0) break;
      gelesen += static_cast<std::size_t>(stueck);
    }
    return gelesen;
  });
  if (grund != nullptr) return std::unexpected(mangel(Mangel::Art::unlesbar, "read", i, grund));
  return roh;
}

// Inflates the stored bytes of an entry and verifies its size and checksum.
// The buffer has the declared size, which is not trusted: a stream that does
// not fit fails. (Deflate expands at most 1032 times, so a declared size
// beyond that is not even allocated.)
std::expected<std::string, Mangel> Leser::entpacke(std::size_t i, const Angaben& a,
                                                   std::string_view roh,
                                                   std::uint64_t grenze) const {
  using enum Mangel::Art;
  const std::uint64_t platz =
      std::min({a.groesse, grenze, roh.size() * std::uint64_t{1032} + 1024});
  std::string inhalt;
  libdeflate_result ergebnis = LIBDEFLATE_SUCCESS;
  inhalt.resize_and_overwrite(static_cast<std::size_t>(platz), [&](char* p, std::size_t n) {
    std::size_t laenge = 0;
    ergebnis =
        libdeflate_deflate_decompress(entpacker_.get(), roh.data(), roh.size(), p, n, &laenge);
    return ergebnis == LIBDEFLATE_SUCCESS ? laenge : 0;
  });
  if (ergebnis == LIBDEFLATE_INSUFFICIENT_SPACE) {
    if (a.groesse > grenze)
      return std::unexpected(mangel(ueberGrenze, "read", i, ueberGrenzeText(grenze)));
    return std::unexpected(mangel(ueberAngabe, "read", i, "entry larger than declared"));
  }
  if (ergebnis != LIBDEFLATE_SUCCESS)
    return std::unexpected(mangel(daten, "read", i, libzipText(ZIP_ER_COMPRESSED_DATA)));
  if (inhalt.size() != a.groesse)
    return std::unexpected(mangel(unterAngabe, "read", i, "entry smaller than declared"));
  if (libdeflate_crc32(0, inhalt.data(), inhalt.size()) != a.crc)
    return std::unexpected(mangel(pruefsumme, "read", i, libzipText(ZIP_ER_CRC)));
  return inhalt;
}

// Any method but Deflate, through libzip's stream in 64 KiB chunks. Not a
// Strom: liesGanz() asks its grenze before the declared size.
std::expected<std::string, Mangel> Leser::liesStueckweise(std::size_t i, const Angaben& a,
                                                          std::uint64_t grenze) const {
  using enum Mangel::Art;
  Griff<zip_file_t> eintrag(zip_fopen_index(archiv_.get(), i, 0));
  if (!eintrag) {
    const std::string grund = zip_strerror(archiv_.get());
    return std::unexpected(mangel(artVon(zip_get_error(archiv_.get())), "open", i, grund));
  }
  std::string inhalt;
  // The declared size only sizes the first allocation, within reason.
  inhalt.reserve(std::min<std::uint64_t>({a.groesse, grenze, std::uint64_t{64} << 20}));
  char puffer[1 << 16];
  for (;;) {
    const zip_int64_t stueck = zip_fread(eintrag.get(), puffer, sizeof puffer);
    if (stueck < 0) {
      const std::string grund = zip_file_strerror(eintrag.get());
      return std::unexpected(mangel(artVon(zip_file_get_error(eintrag.get())), "read", i, grund));
    }
    if (stueck == 0) break;
    // What is kept passes neither bound, so the differences do not wrap.
    const auto neu = static_cast<std::uint64_t>(stueck);
    if (neu > grenze - inhalt.size())
      return std::unexpected(mangel(ueberGrenze, "read", i, ueberGrenzeText(grenze)));
    if (neu > a.groesse - inhalt.size())
      return std::unexpected(mangel(ueberAngabe, "read", i, "entry larger than declared"));
    inhalt.append(puffer, static_cast<std::size_t>(stueck));
  }
  if (inhalt.size() != a.groesse)
    return std::unexpected(mangel(unterAngabe, "read", i, "entry smaller than declared"));
  return inhalt;
}

}  // namespace archiv
