#include "archiv.h"

#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "aufraeumen.h"

namespace archiv {
namespace {

constexpr std::uint32_t voll16 = 0xFFFF;
constexpr std::uint32_t voll32 = 0xFFFFFFFF;

// The format's signatures, each record's first four bytes.
constexpr std::uint32_t lokalSignatur = 0x04034b50;     // local header
constexpr std::uint32_t zentralSignatur = 0x02014b50;   // central directory record
constexpr std::uint32_t endSignatur = 0x06054b50;       // end of central directory
constexpr std::uint32_t zip64EndSignatur = 0x06064b50;  // Zip64 end of central directory
constexpr std::uint32_t zip64OrtSignatur = 0x07064b50;  // Zip64 end of central directory locator

// Extra fields that describe how an entry is stored.
constexpr std::uint16_t zip64Feld = 0x0001;
constexpr std::uint16_t aesFeld = 0x9901;

// Flags that describe how an entry is stored (encryption, compression
// options, data descriptor, strong encryption, masked header): they belong
// to the template's stored form, not to the new content.
constexpr std::uint16_t speicherSchalter = 0x0001 | 0x0006 | 0x0008 | 0x0040 | 0x2000;

std::string fehlerText(zip_error_t* e) { return zip_error_strerror(e); }

std::string archivFehler(zip_t* za) { return zip_strerror(za); }

// libzip's own text for one of its error codes.
std::string libzipText(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  std::string text = zip_error_strerror(&e);
  zip_error_fini(&e);
  return text;
}

std::unexpected<Fehler> eintragFehler(std::string_view was, std::string_view name,
                                      const std::string& grund) {
  return fehler(std::string(was) + " " + std::string(name) + ": " + grund);
}

// The Leser's wording of a Lesefehler, for both ways of reading an entry.
std::unexpected<Fehler> leseFehler(std::string_view name, const Lesefehler& f,
                                   std::uint64_t grenze) {
  switch (f.art) {
    case Lesefehler::Art::ueberGrenze:
      return eintragFehler("read", name, "entry larger than " + std::to_string(grenze) + " bytes");
    case Lesefehler::Art::ueberAngabe:
      return eintragFehler("read", name, "entry larger than declared");
    case Lesefehler::Art::libzip: break;
  }
  return eintragFehler("read", name, f.grund);
}

// --- Little-endian fields --------------------------------------------------

std::uint64_t zahl(std::string_view b, std::size_t pos, int bytes) {
  std::uint64_t wert = 0;
  for (int i = bytes - 1; i >= 0; --i)
    wert = (wert << 8) | static_cast<unsigned char>(b[pos + static_cast<std::size_t>(i)]);
  return wert;
}

void haengeAn(std::string& s, std::uint64_t wert, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((wert >> (8 * i)) & 0xFF));
}

// --- The directory as stored ------------------------------------------------
//
// The entries' headers are read from the archive's own bytes: libzip 1.7
// reports a modification time only after converting the MS-DOS fields
// through the local time zone (which shifts times in a daylight-saving gap
// and invents dates for invalid fields), neither the version nor the flag
// fields, in place of a stored name the one of an Info-ZIP Unicode Path
// field, and a local header's extra fields with those it shares with the
// central directory moved to the front. libzip reads the contents.

struct RohEintrag {
  std::uint16_t erstelltMit, schalter, dosZeit, dosDatum, interne;
  std::uint32_t attribute;
  std::string_view name, zusatz, kommentar;
  std::uint64_t lokal;  // where the entry's local header begins
};

struct VerzeichnisOrt {
  std::uint64_t anzahl, beginn, laenge;
};

// Whether a directory of ort's size begins at ort.beginn and ends before
// bis, where the end record that describes it lies.
bool verzeichnisDa(std::string_view b, const VerzeichnisOrt& ort, std::uint64_t bis) {
  if (ort.beginn > bis || ort.laenge > bis - ort.beginn) return false;
  return ort.anzahl == 0 || (bis - ort.beginn >= 4 && zahl(b, ort.beginn, 4) == zentralSignatur);
}

// The directory described by an end record at pos (by its Zip64 record where
// the fields say so and a locator precedes it), if it is there.
std::optional<VerzeichnisOrt> verzeichnisLaut(std::string_view b, std::size_t pos) {
  VerzeichnisOrt ort{zahl(b, pos + 10, 2), zahl(b, pos + 16, 4), zahl(b, pos + 12, 4)};
  std::uint64_t bis = pos;
  const bool zip64 = ort.anzahl == voll16 || ort.beginn == voll32 || ort.laenge == voll32;
  if (zip64 && pos >= 20 && zahl(b, pos - 20, 4) == zip64OrtSignatur) {
    bis = zahl(b, pos - 20 + 8, 8);
    if (b.size() < 56 || bis > b.size() - 56 || zahl(b, bis, 4) != zip64EndSignatur)
      return std::nullopt;
    ort = {zahl(b, bis + 32, 8), zahl(b, bis + 48, 8), zahl(b, bis + 40, 8)};
  }
  if (!verzeichnisDa(b, ort, bis)) return std::nullopt;
  return ort;
}

// Where the central directory starts and how many records it has. An
// archive comment may hold the end record's signature, so the last one is
// not simply taken: the end record is the one nearest the end whose
// directory is there and whose comment ends the archive; failing that, for
// an archive with bytes after its comment (which libzip reads), the one
// nearest the end whose directory is there and whose comment fits.
std::optional<VerzeichnisOrt> findeVerzeichnis(std::string_view b) {
  if (b.size() < 22) return std::nullopt;
  const std::size_t fruehestens = b.size() >= 22 + voll16 ? b.size() - 22 - voll16 : 0;
  std::optional<VerzeichnisOrt> ersatz;
  for (std::size_t pos = b.size() - 22 + 1; pos-- > fruehestens;) {
    if (zahl(b, pos, 4) != endSignatur) continue;
    const std::uint64_t rest = b.size() - pos - 22;
    const std::uint64_t kommentar = zahl(b, pos + 20, 2);
    if (kommentar > rest) continue;
    const auto ort = verzeichnisLaut(b, pos);
    if (!ort) continue;
    if (kommentar == rest) return ort;
    if (!ersatz) ersatz = ort;
  }
  return ersatz;
}

// Calls feld(id, daten) for each extra field of a header's extra data, in
// stored order. Bytes after the last whole field (padding, as some tools
// align data with) are no field.
template <class F>
void jedesFeld(std::string_view zusatz, F&& feld) {
  for (std::size_t pos = 0; zusatz.size() - pos >= 4;) {
    const std::size_t laenge = zahl(zusatz, pos + 2, 2);
    if (zusatz.size() - pos - 4 < laenge) return;
    feld(static_cast<std::uint16_t>(zahl(zusatz, pos, 2)), zusatz.substr(pos + 4, laenge));
    pos += 4 + laenge;
  }
}

// Where the local header begins: the directory record's field, or its Zip64
// extra field where that says 0xFFFFFFFF. The Zip64 field holds, in this
// order, those of the sizes and the offset whose own fields are full.
std::uint64_t lokalerOrt(std::string_view satz, std::string_view zusatz) {
  std::uint64_t ort = zahl(satz, 42, 4);
  if (ort != voll32) return ort;
  const std::size_t vor =
      (zahl(satz, 24, 4) == voll32 ? 8 : 0) + (zahl(satz, 20, 4) == voll32 ? 8 : 0);
  jedesFeld(zusatz, [&](std::uint16_t id, std::string_view daten) {
    if (id == zip64Feld && daten.size() >= vor + 8) ort = zahl(daten, vor, 8);
  });
  return ort;
}

std::optional<std::vector<RohEintrag>> zentralverzeichnis(std::string_view b) {
  const auto ort = findeVerzeichnis(b);
  if (!ort) return std::nullopt;
  std::vector<RohEintrag> eintraege;
  std::size_t pos = ort->beginn;
  for (std::uint64_t i = 0; i < ort->anzahl; ++i) {
    if (b.size() - pos < 46 || zahl(b, pos, 4) != zentralSignatur) return std::nullopt;
    const std::size_t n = zahl(b, pos + 28, 2), m = zahl(b, pos + 30, 2), k = zahl(b, pos + 32, 2);
    if (b.size() - pos - 46 < n + m + k) return std::nullopt;
    const std::string_view satz = b.substr(pos, 46), zusatz = b.substr(pos + 46 + n, m);
    eintraege.push_back({static_cast<std::uint16_t>(zahl(satz, 4, 2)),
                         static_cast<std::uint16_t>(zahl(satz, 8, 2)),
                         static_cast<std::uint16_t>(zahl(satz, 12, 2)),
                         static_cast<std::uint16_t>(zahl(satz, 14, 2)),
                         static_cast<std::uint16_t>(zahl(satz, 36, 2)),
                         static_cast<std::uint32_t>(zahl(satz, 38, 4)), b.substr(pos + 46, n),
                         zusatz, b.substr(pos + 46 + n + m, k), lokalerOrt(satz, zusatz)});
    pos += 46 + n + m + k;
  }
  return eintraege;
}

// The extra data of the local header at ort; none where no local header is
// (reading the entry then fails with libzip's text).
std::string_view lokalerZusatz(std::string_view b, std::uint64_t ort) {
  if (ort > b.size() || b.size() - ort < 30 || zahl(b, ort, 4) != lokalSignatur) return {};
  const std::size_t n = zahl(b, ort + 26, 2), m = zahl(b, ort + 28, 2);
  if (b.size() - ort - 30 < n + m) return {};
  return b.substr(ort + 30 + n, m);
}

// The extra fields of one header in their stored order, without those that
// describe the stored form: Zip64 sizes and offset, and WinZip's AES
// encryption.
std::vector<Zusatzfeld> zusatzfelder(std::string_view zusatz) {
  std::vector<Zusatzfeld> felder;
  jedesFeld(zusatz, [&](std::uint16_t id, std::string_view daten) {
    if (id != zip64Feld && id != aesFeld) felder.push_back({id, std::string(daten)});
  });
  return felder;
}

Kopf leseKopf(std::string_view b, const RohEintrag& roh, const Angaben& a) {
  Kopf k;
  k.name = roh.name;
  k.kommentar = roh.kommentar;
  k.erstelltMit = roh.erstelltMit;
  k.schalter = roh.schalter;
  k.dosZeit = roh.dosZeit;
  k.dosDatum = roh.dosDatum;
  k.interneAttribute = roh.interne;
  k.attribute = roh.attribute;
  k.lokal = zusatzfelder(lokalerZusatz(b, roh.lokal));
  k.zentral = zusatzfelder(roh.zusatz);
  k.methode = a.methode;
  k.groesse = a.groesse;
  k.gepacktGroesse = a.gepacktGroesse;
  k.crc = a.crc;
  return k;
}

// The extra fields of Kopf for one header, without any Zip64 field, which
// the writer makes itself.
std::string felderOhneZip64(const std::vector<Zusatzfeld>& felder) {
  std::string aus;
  for (const Zusatzfeld& f : felder) {
    if (f.id == zip64Feld) continue;
    haengeAn(aus, f.id, 2);
    haengeAn(aus, f.daten.size(), 2);
    aus += f.daten;
  }
  return aus;
}

}  // namespace

// --- Strom ---------------------------------------------------------------

Strom::Strom(zip_file_t* datei, std::uint64_t groesse, std::uint64_t grenze)
    : datei_(datei), groesse_(groesse), grenze_(grenze) {}

Strom::Strom(Strom&& andere) noexcept
    : datei_(std::exchange(andere.datei_, nullptr)),
      groesse_(andere.groesse_),
      grenze_(andere.grenze_),
      gelesen_(andere.gelesen_) {}

Strom::~Strom() {
  if (datei_ != nullptr) zip_fclose(datei_);
}

std::expected<std::size_t, Lesefehler> Strom::lies(char* ziel, std::size_t n) {
  const zip_int64_t stueck = zip_fread(datei_, ziel, n);
  if (stueck < 0)
    return std::unexpected(Lesefehler{Lesefehler::Art::libzip, zip_file_strerror(datei_)});
  // A sound archive inflates to exactly its declared size; more is a ZIP
  // bomb, stopped here instead of at a far larger grenze. (gelesen_ never
  // exceeds either bound, so the differences do not wrap.)
  const auto neu = static_cast<std::uint64_t>(stueck);
  if (neu > grenze_ - gelesen_)
    return std::unexpected(Lesefehler{Lesefehler::Art::ueberGrenze, {}});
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
// Other methods go through a Strom.

struct Entpacker {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  ~Entpacker() { libdeflate_free_decompressor(d); }
};

Ergebnis<Leser> Leser::oeffne(std::string inhalt, Koepfe koepfe) {
  auto bytes = std::make_unique<std::string>(std::move(inhalt));
  Ergebnis<Leser> l = ueber(*bytes, koepfe);
  if (l) l->bytes_ = std::move(bytes);
  return l;
}

Ergebnis<Leser> Leser::ueber(std::string_view inhalt, Koepfe koepfe) {
  // libzip takes an empty file for an empty archive; a ZIP has at least its
  // 22-byte end record.
  if (inhalt.size() < 22) return fehler("zip: not a valid zip file");
  Leser l;
  l.inhalt_ = inhalt;
  l.entpacker_ = std::make_unique<Entpacker>();
  if (l.entpacker_->d == nullptr) return fehler(libzipText(ZIP_ER_MEMORY));
  zip_error_t fehlerwert;
  zip_error_init(&fehlerwert);
  Aufraeumen fehlerFrei([&] { zip_error_fini(&fehlerwert); });
  zip_source_t* quelle = zip_source_buffer_create(inhalt.data(), inhalt.size(), 0, &fehlerwert);
  if (quelle == nullptr) return fehler(fehlerText(&fehlerwert));
  l.archiv_ = zip_open_from_source(quelle, ZIP_RDONLY, &fehlerwert);
  if (l.archiv_ == nullptr) {
    zip_source_free(quelle);
    return fehler(fehlerText(&fehlerwert));
  }
  if (koepfe == Koepfe::alle)
    if (auto e = l.leseKoepfe(); !e) return std::unexpected(e.error());
  return l;
}

Ergebnis<> Leser::leseKoepfe() {
  const auto roh = zentralverzeichnis(inhalt_);
  const std::size_t n = anzahl();
  // Entry i of the headers is entry i of libzip's contents.
  if (!roh || roh->size() != n) return fehler("Zip archive inconsistent");
  eintraege_.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    eintraege_.push_back(leseKopf(inhalt_, (*roh)[i], angabenVon(i)));
  return {};
}

Leser::Leser(Leser&& andere) noexcept
    : bytes_(std::move(andere.bytes_)),
      inhalt_(andere.inhalt_),
      archiv_(std::exchange(andere.archiv_, nullptr)),
      eintraege_(std::move(andere.eintraege_)),
      entpacker_(std::move(andere.entpacker_)) {}

Leser::~Leser() {
  if (archiv_ != nullptr) zip_discard(archiv_);
}

std::size_t Leser::anzahl() const {
  return static_cast<std::size_t>(zip_get_num_entries(archiv_, 0));
}

Angaben Leser::angabenVon(std::size_t i) const {
  zip_stat_t st;
  zip_stat_init(&st);
  Angaben a;
  // With the name raw, nothing is converted, so this fails only for an
  // index out of range.
  if (zip_stat_index(archiv_, i, ZIP_FL_ENC_RAW, &st) != 0) return a;
  if (st.valid & ZIP_STAT_NAME) a.name = st.name;
  if (st.valid & ZIP_STAT_COMP_METHOD) a.methode = st.comp_method;
  if (st.valid & ZIP_STAT_ENCRYPTION_METHOD) a.verschluesselt = st.encryption_method != ZIP_EM_NONE;
  if (st.valid & ZIP_STAT_SIZE) a.groesse = st.size;
  if (st.valid & ZIP_STAT_COMP_SIZE) a.gepacktGroesse = st.comp_size;
  if (st.valid & ZIP_STAT_CRC) a.crc = st.crc;
  return a;
}

std::optional<std::size_t> Leser::findeOhneGross(std::string_view name) const {
  const zip_int64_t i = zip_name_locate(archiv_, std::string(name).c_str(), ZIP_FL_NOCASE);
  if (i < 0) return std::nullopt;
  return static_cast<std::size_t>(i);
}

Ergebnis<std::string> Leser::lies(std::size_t i, std::uint64_t grenze) const {
  const Angaben a = angabenVon(i);
  if (a.methode != deflate) return liesStueckweise(i, a, grenze);
  const Ergebnis<std::string> roh = liesRoh(i, a);
  if (!roh) return roh;
  return entpacke(a, *roh, grenze);
}

Ergebnis<Gepackt> Leser::liesGepackt(std::size_t i, std::uint64_t grenze) const {
  const Angaben a = angabenVon(i);
  Ergebnis<std::string> roh = liesRoh(i, a);
  if (!roh) return std::unexpected(roh.error());
  const Ergebnis<std::string> inhalt = entpacke(a, *roh, grenze);
  if (!inhalt) return std::unexpected(inhalt.error());
  return Gepackt{std::move(*roh), a.crc, inhalt->size()};
}

std::expected<Strom, Lesefehler> Leser::strom(std::size_t i, std::uint64_t grenze) const {
  zip_file_t* datei = zip_fopen_index(archiv_, i, 0);
  if (datei == nullptr)
    return std::unexpected(Lesefehler{Lesefehler::Art::libzip, archivFehler(archiv_)});
  return Strom(datei, angabenVon(i).groesse, grenze);
}

// The stored bytes, as libzip finds them behind the local header.
Ergebnis<std::string> Leser::liesRoh(std::size_t i, const Angaben& a) const {
  zip_file_t* eintrag = zip_fopen_index(archiv_, i, ZIP_FL_COMPRESSED);
  if (eintrag == nullptr) return eintragFehler("open", a.name, archivFehler(archiv_));
  Aufraeumen schliessen([&] { zip_fclose(eintrag); });
  // The declared size cannot exceed the archive.
  const std::size_t platz =
      static_cast<std::size_t>(std::min<std::uint64_t>(a.gepacktGroesse, inhalt_.size()));
  std::string roh;
  const char* grund = nullptr;
  roh.resize_and_overwrite(platz, [&](char* p, std::size_t n) {
    std::size_t gelesen = 0;
    while (gelesen < n) {
      const zip_int64_t stueck = zip_fread(eintrag, p + gelesen, n - gelesen);
      if (stueck < 0) grund = zip_file_strerror(eintrag);
      if (stueck <= 0) break;
      gelesen += static_cast<std::size_t>(stueck);
    }
    return gelesen;
  });
  if (grund != nullptr) return eintragFehler("read", a.name, grund);
  return roh;
}

// Inflates the stored bytes of an entry and verifies the checksum. The
// buffer has the declared size, which is not trusted: a stream that does
// not fit fails. (Deflate expands at most 1032 times, so a declared size
// beyond that is not even allocated.)
Ergebnis<std::string> Leser::entpacke(const Angaben& a, std::string_view roh,
                                      std::uint64_t grenze) const {
  const std::uint64_t platz =
      std::min({a.groesse, grenze, roh.size() * std::uint64_t{1032} + 1024});
  std::string inhalt;
  libdeflate_result ergebnis = LIBDEFLATE_SUCCESS;
  inhalt.resize_and_overwrite(static_cast<std::size_t>(platz), [&](char* p, std::size_t n) {
    std::size_t laenge = 0;
    ergebnis = libdeflate_deflate_decompress(entpacker_->d, roh.data(), roh.size(), p, n, &laenge);
    return ergebnis == LIBDEFLATE_SUCCESS ? laenge : 0;
  });
  using enum Lesefehler::Art;
  if (ergebnis == LIBDEFLATE_INSUFFICIENT_SPACE)
    return leseFehler(a.name, {a.groesse > grenze ? ueberGrenze : ueberAngabe, {}}, grenze);
  if (ergebnis != LIBDEFLATE_SUCCESS)
    return leseFehler(a.name, {libzip, libzipText(ZIP_ER_COMPRESSED_DATA)}, grenze);
  if (libdeflate_crc32(0, inhalt.data(), inhalt.size()) != a.crc)
    return leseFehler(a.name, {libzip, libzipText(ZIP_ER_CRC)}, grenze);
  // A declared size far beyond the content leaves an oversized buffer.
  if (inhalt.capacity() / 2 > inhalt.size() + 4096) inhalt.shrink_to_fit();
  return inhalt;
}

Ergebnis<std::string> Leser::liesStueckweise(std::size_t i, const Angaben& a,
                                             std::uint64_t grenze) const {
  auto eintrag = strom(i, grenze);
  if (!eintrag) return eintragFehler("open", a.name, eintrag.error().grund);
  std::string inhalt;
  // The declared size only sizes the first allocation, within reason.
  inhalt.reserve(std::min<std::uint64_t>({a.groesse, grenze, std::uint64_t{64} << 20}));
  char puffer[1 << 16];
  for (;;) {
    const auto n = eintrag->lies(puffer, sizeof puffer);
    if (!n) return leseFehler(a.name, n.error(), grenze);
    if (*n == 0) return inhalt;
    inhalt.append(puffer, *n);
  }
}

// --- Schreiber -----------------------------------------------------------
//
// The writer is our own rather than libzip's: libzip 1.7 keeps a modification
// time only as local time and writes it back converted, so a template's
// MS-DOS fields would not survive exactly. The format written is the plain
// one of APPNOTE 6.3: local header, compressed data, central directory, end
// record, with Zip64 only where a count or an offset needs it. Compression
// is libdeflate's, on whole buffers, as every entry is held whole anyway.

// Level 1: the entries compressed here are the filled parts, small text
// for which higher levels gain a few percent at twice the time and three
// times the memory, and what the template held stored, mostly pictures that
// are compressed already. The compressor is made when first needed.
struct Packer {
  libdeflate_compressor* c = nullptr;
  ~Packer() { libdeflate_free_compressor(c); }
};

Senke anhaengen(std::string& ziel) {
  return [&ziel](std::string_view bytes) -> Ergebnis<> {
    ziel.append(bytes);
    return {};
  };
}

Schreiber::Schreiber(Senke senke) : senke_(std::move(senke)), packer_(std::make_unique<Packer>()) {}

Schreiber::Schreiber(Schreiber&& andere) noexcept
    : senke_(std::move(andere.senke_)),
      puffer_(std::move(andere.puffer_)),
      geschrieben_(andere.geschrieben_),
      verzeichnis_(std::move(andere.verzeichnis_)),
      anzahl_(andere.anzahl_),
      namen_(std::move(andere.namen_)),
      packer_(std::move(andere.packer_)) {}

Schreiber::~Schreiber() = default;

Ergebnis<> Schreiber::fuegeHinzu(const Kopf& k, std::string_view inhalt) {
  if (packer_->c == nullptr) packer_->c = libdeflate_alloc_compressor(1);
  libdeflate_compressor* c = packer_->c;
  if (c == nullptr) return eintragFehler("add", k.name, libzipText(ZIP_ER_MEMORY));
  std::string daten;
  // Only what the compressor writes of the bound is ever touched.
  daten.resize_and_overwrite(
      libdeflate_deflate_compress_bound(c, inhalt.size()), [&](char* p, std::size_t n) {
        return libdeflate_deflate_compress(c, inhalt.data(), inhalt.size(), p, n);
      });
  if (daten.empty()) return eintragFehler("add", k.name, "compression failed");
  return eintragen(k, daten, libdeflate_crc32(0, inhalt.data(), inhalt.size()), inhalt.size());
}

Ergebnis<> Schreiber::uebernimm(const Kopf& k, const Gepackt& g) {
  return eintragen(k, g.daten, g.crc, g.groesse);
}

Ergebnis<> Schreiber::eintragen(const Kopf& k, std::string_view gepackt, std::uint32_t crc,
                                std::uint64_t groesse) {
  if (!namen_.insert(k.name).second) return eintragFehler("add", k.name, "File already exists");
  const std::uint64_t ort = geschrieben_ + puffer_.size();
  const bool grosseGroessen = groesse >= voll32 || gepackt.size() >= voll32;
  const bool zip64 = grosseGroessen || ort >= voll32;
  const std::uint16_t benoetigt = zip64 ? 45 : 20;
  const std::uint16_t schalter = k.schalter & ~speicherSchalter;

  // Zip64 fields hold exactly the values whose header fields say 0xFFFFFFFF.
  std::string lokal64, zentral64;
  if (grosseGroessen) {
    haengeAn(lokal64, zip64Feld, 2);
    haengeAn(lokal64, 16, 2);
    haengeAn(lokal64, groesse, 8);
    haengeAn(lokal64, gepackt.size(), 8);
  }
  if (zip64) {
    std::string werte;
    if (grosseGroessen) werte = lokal64.substr(4);
    if (ort >= voll32) haengeAn(werte, ort, 8);
    haengeAn(zentral64, zip64Feld, 2);
    haengeAn(zentral64, werte.size(), 2);
    zentral64 += werte;
  }
  const std::string lokal = lokal64 + felderOhneZip64(k.lokal);
  const std::string zentral = zentral64 + felderOhneZip64(k.zentral);
  if (k.name.size() > voll16 || k.kommentar.size() > voll16 || lokal.size() > voll16 ||
      zentral.size() > voll16)
    return eintragFehler("add", k.name, "header fields too long");
  const std::uint64_t gepackt32 = grosseGroessen ? voll32 : gepackt.size();
  const std::uint64_t groesse32 = grosseGroessen ? voll32 : groesse;

  // The fields the local header and the central directory share, from the
  // version needed to the length of the name.
  const auto gemeinsam = [&](std::string& s) {
    haengeAn(s, benoetigt, 2);
    haengeAn(s, schalter, 2);
    haengeAn(s, deflate, 2);
    haengeAn(s, k.dosZeit, 2);
    haengeAn(s, k.dosDatum, 2);
    haengeAn(s, crc, 4);
    haengeAn(s, gepackt32, 4);
    haengeAn(s, groesse32, 4);
    haengeAn(s, k.name.size(), 2);
  };

  std::string vorn;
  haengeAn(vorn, lokalSignatur, 4);
  gemeinsam(vorn);
  haengeAn(vorn, lokal.size(), 2);
  vorn += k.name;
  vorn += lokal;

  std::string& v = verzeichnis_;
  haengeAn(v, zentralSignatur, 4);
  haengeAn(v, k.erstelltMit, 2);
  gemeinsam(v);
  haengeAn(v, zentral.size(), 2);
  haengeAn(v, k.kommentar.size(), 2);
  haengeAn(v, 0, 2);  // disk
  haengeAn(v, k.interneAttribute, 2);
  haengeAn(v, k.attribute, 4);
  haengeAn(v, std::min<std::uint64_t>(ort, voll32), 4);
  v += k.name;
  v += zentral;
  v += k.kommentar;
  ++anzahl_;

  if (auto e = gib(vorn); !e) return e;
  return gib(gepackt);
}

Ergebnis<> Schreiber::beende() {
  const std::uint64_t beginn = geschrieben_ + puffer_.size();
  if (auto e = gib(verzeichnis_); !e) return e;
  const std::uint64_t laenge = verzeichnis_.size();
  std::string ende;
  if (anzahl_ >= voll16 || beginn >= voll32 || laenge >= voll32) {
    const std::uint64_t satz = beginn + laenge;
    haengeAn(ende, zip64EndSignatur, 4);
    haengeAn(ende, 44, 8);  // size of the rest of this record
    haengeAn(ende, 45, 2);  // version made by
    haengeAn(ende, 45, 2);  // version needed
    haengeAn(ende, 0, 8);   // this disk, the directory's disk
    haengeAn(ende, anzahl_, 8);
    haengeAn(ende, anzahl_, 8);
    haengeAn(ende, laenge, 8);
    haengeAn(ende, beginn, 8);
    haengeAn(ende, zip64OrtSignatur, 4);
    haengeAn(ende, 0, 4);  // the disk of the Zip64 end record
    haengeAn(ende, satz, 8);
    haengeAn(ende, 1, 4);  // number of disks
  }
  haengeAn(ende, endSignatur, 4);
  haengeAn(ende, 0, 4);  // this disk, the directory's disk
  haengeAn(ende, std::min<std::uint64_t>(anzahl_, voll16), 2);
  haengeAn(ende, std::min<std::uint64_t>(anzahl_, voll16), 2);
  haengeAn(ende, std::min<std::uint64_t>(laenge, voll32), 4);
  haengeAn(ende, std::min<std::uint64_t>(beginn, voll32), 4);
  haengeAn(ende, 0, 2);  // no comment
  if (auto e = gib(ende); !e) return e;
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
