#include "archiv.h"

#include <zip.h>
#include <zlib.h>

#include <cstring>

#include <algorithm>
#include <utility>

#include "aufraeumen.h"
#include "text.h"

namespace archiv {
namespace {

std::string fehlerText(zip_error_t* e) {
  return zip_error_strerror(e);
}

std::string archivFehler(zip_t* za) {
  return zip_strerror(za);
}

Fehler eintragFehler(std::string_view was, std::string_view name, std::string grund) {
  return Fehler{std::string(was) + " " + std::string(name) + ": " + grund};
}

std::vector<zusatzfeld> zusatzfelder(zip_t* za, zip_uint64_t i, zip_flags_t wo) {
  std::vector<zusatzfeld> felder;
  const zip_int16_t n = zip_file_extra_fields_count(za, i, wo);
  for (zip_int16_t j = 0; j < n; ++j) {
    zip_uint16_t id = 0, laenge = 0;
    const zip_uint8_t* daten = zip_file_extra_field_get(za, i, j, &id, &laenge, wo);
    if (daten == nullptr && laenge > 0) continue;
    felder.push_back({id, daten == nullptr ? std::string()
                                           : std::string(reinterpret_cast<const char*>(daten), laenge)});
  }
  return felder;
}

// libzip does not report the name-encoding flag. Asked strictly, it
// converts a name without the flag from CP437, so an unchanged name means
// the flag is set (or the name is ASCII, where the flag changes nothing).
bool istUtf8(zip_t* za, zip_uint64_t i, std::string_view roh) {
  const char* streng = zip_get_name(za, i, ZIP_FL_ENC_STRICT);
  return streng != nullptr && roh == streng;
}

Ergebnis<kopf> leseKopf(zip_t* za, zip_uint64_t i) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za, i, ZIP_FL_ENC_RAW, &st) != 0 || st.name == nullptr)
    return std::unexpected(Fehler{"stat entry " + std::to_string(i) + ": " + archivFehler(za)});
  kopf k;
  k.name = st.name;
  k.utf8 = istUtf8(za, i, k.name);
  zip_uint32_t laenge = 0;
  if (const char* c = zip_file_get_comment(za, i, &laenge, ZIP_FL_ENC_RAW))
    k.kommentar.assign(c, laenge);
  if (st.valid & ZIP_STAT_MTIME) k.zeit = st.mtime;
  if (st.valid & ZIP_STAT_COMP_METHOD) k.methode = st.comp_method;
  if (st.valid & ZIP_STAT_SIZE) k.groesse = st.size;
  zip_uint8_t system = 0;
  zip_uint32_t attribute = 0;
  if (zip_file_get_external_attributes(za, i, 0, &system, &attribute) == 0) {
    k.system = system;
    k.attribute = attribute;
  }
  k.lokal = zusatzfelder(za, i, ZIP_FL_LOCAL);
  k.zentral = zusatzfelder(za, i, ZIP_FL_CENTRAL);
  return k;
}

// Text gets level 6, zlib's usual balance (level 9, libzip's default,
// gains a few bytes at twice the time). What an archive holds stored is
// mostly compressed already (pictures): there a search for repeated strings
// finds next to nothing at a high price, so such entries are only
// Huffman-coded.
bool stelleEin(z_stream& z, const kopf& k) {
  return k.methode == gespeichert ? deflateParams(&z, 1, Z_HUFFMAN_ONLY) == Z_OK
                                  : deflateParams(&z, 6, Z_DEFAULT_STRATEGY) == Z_OK;
}

// How libzip is to record a name or comment: as UTF-8 when the template
// flagged it so and it is valid, else as the raw bytes it was.
zip_flags_t kodierung(const kopf& k, std::string_view s) {
  return k.utf8 && text::gueltig(s) == s ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_CP437;
}

}  // namespace

// --- Leser ---------------------------------------------------------------

Ergebnis<Leser> Leser::oeffne(std::string inhalt) {
  Leser l;
  l.bytes_ = std::make_unique<std::string>(std::move(inhalt));
  zip_error_t fehler;
  zip_error_init(&fehler);
  Aufraeumen fehlerFrei([&] { zip_error_fini(&fehler); });
  zip_source_t* quelle =
      zip_source_buffer_create(l.bytes_->data(), l.bytes_->size(), 0, &fehler);
  if (quelle == nullptr) return std::unexpected(Fehler{fehlerText(&fehler)});
  l.archiv_ = zip_open_from_source(quelle, ZIP_RDONLY, &fehler);
  if (l.archiv_ == nullptr) {
    zip_source_free(quelle);
    return std::unexpected(Fehler{fehlerText(&fehler)});
  }
  const zip_int64_t n = zip_get_num_entries(l.archiv_, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    auto k = leseKopf(l.archiv_, static_cast<zip_uint64_t>(i));
    if (!k) return std::unexpected(k.error());
    l.eintraege_.push_back(std::move(*k));
  }
  return l;
}

Leser::Leser(Leser&& andere) noexcept
    : bytes_(std::move(andere.bytes_)),
      archiv_(std::exchange(andere.archiv_, nullptr)),
      eintraege_(std::move(andere.eintraege_)) {}

Leser::~Leser() {
  if (archiv_ != nullptr) zip_discard(archiv_);
}

Ergebnis<std::string> Leser::lies(std::size_t i, std::uint64_t grenze) const {
  const std::string& name = eintraege_.at(i).name;
  zip_file_t* eintrag = zip_fopen_index(archiv_, i, 0);
  if (eintrag == nullptr) return std::unexpected(eintragFehler("open", name, archivFehler(archiv_)));
  Aufraeumen schliessen([&] { zip_fclose(eintrag); });

  std::string inhalt;
  // The declared size only sizes the first allocation, within reason.
  inhalt.reserve(std::min<std::uint64_t>({eintraege_[i].groesse, grenze, std::uint64_t{64} << 20}));
  char puffer[1 << 16];
  for (;;) {
    const zip_int64_t n = zip_fread(eintrag, puffer, sizeof puffer);
    if (n < 0) return std::unexpected(eintragFehler("read", name, zip_file_strerror(eintrag)));
    if (n == 0) break;
    if (inhalt.size() + static_cast<std::uint64_t>(n) > grenze)
      return std::unexpected(eintragFehler(
          "read", name, "entry larger than " + std::to_string(grenze) + " bytes"));
    // A sound archive inflates to exactly its declared size; more is a ZIP
    // bomb, stopped here instead of at the far larger grenze.
    if (inhalt.size() + static_cast<std::uint64_t>(n) > eintraege_[i].groesse)
      return std::unexpected(eintragFehler("read", name, "entry larger than declared"));
    inhalt.append(puffer, static_cast<std::size_t>(n));
  }
  return inhalt;
}

// --- Schreiber -----------------------------------------------------------
//
// The writer deflates contents itself, with one zlib stream reset for each
// entry, and hands libzip the compressed bytes through a source that says
// so; libzip then copies them as they are. Left to libzip, every entry
// would set up and tear down a stream of its own, which costs more than
// compressing a small XML part.

struct packer {
  z_stream strom{};
  bool bereit = false;
  ~packer() {
    if (bereit) deflateEnd(&strom);
  }
};

struct gepackt {
  std::string daten;         // raw Deflate data
  zip_uint64_t groesse = 0;  // uncompressed
  zip_uint32_t crc = 0;
  zip_uint64_t pos = 0;      // read position
  zip_error_t fehler{};
};

namespace {

zip_int64_t gepacktQuelle(void* ud, void* daten, zip_uint64_t laenge, zip_source_cmd_t befehl);

}  // namespace

Ergebnis<Schreiber> Schreiber::neu() {
  Schreiber s;
  zip_error_t fehler;
  zip_error_init(&fehler);
  Aufraeumen fehlerFrei([&] { zip_error_fini(&fehler); });
  s.ziel_ = zip_source_buffer_create(nullptr, 0, 0, &fehler);
  if (s.ziel_ == nullptr) return std::unexpected(Fehler{"create archive: " + fehlerText(&fehler)});
  // One reference stays with us, so the bytes can be read after zip_close().
  zip_source_keep(s.ziel_);
  s.archiv_ = zip_open_from_source(s.ziel_, ZIP_TRUNCATE, &fehler);
  if (s.archiv_ == nullptr) {
    zip_source_free(s.ziel_);
    return std::unexpected(Fehler{"create archive: " + fehlerText(&fehler)});
  }
  s.packer_ = std::make_unique<packer>();
  // Raw Deflate (negative window bits): the ZIP headers frame it.
  if (deflateInit2(&s.packer_->strom, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return std::unexpected(Fehler{"create archive: zlib: out of memory"});
  s.packer_->bereit = true;
  return s;
}

Schreiber::Schreiber(Schreiber&& andere) noexcept
    : ziel_(std::exchange(andere.ziel_, nullptr)),
      archiv_(std::exchange(andere.archiv_, nullptr)),
      packer_(std::move(andere.packer_)),
      inhalte_(std::move(andere.inhalte_)) {}

Schreiber::~Schreiber() {
  if (archiv_ != nullptr) zip_discard(archiv_);
  if (ziel_ != nullptr) zip_source_free(ziel_);
}

Ergebnis<> Schreiber::fuegeHinzu(const kopf& k, std::string_view inhalt) {
  z_stream& z = packer_->strom;
  if (deflateReset(&z) != Z_OK || !stelleEin(z, k))
    return std::unexpected(eintragFehler("add", k.name, "zlib: cannot reset the stream"));
  auto g = std::make_unique<gepackt>();
  g->groesse = inhalt.size();
  g->crc = static_cast<zip_uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(inhalt.data()), inhalt.size()));
  g->daten.resize(deflateBound(&z, static_cast<uLong>(inhalt.size())));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(inhalt.data()));
  z.avail_in = static_cast<uInt>(inhalt.size());  // entries are far below 4 GiB
  z.next_out = reinterpret_cast<Bytef*>(g->daten.data());
  z.avail_out = static_cast<uInt>(g->daten.size());
  if (::deflate(&z, Z_FINISH) != Z_STREAM_END)
    return std::unexpected(eintragFehler("add", k.name, "zlib: compression failed"));
  g->daten.resize(z.total_out);
  zip_error_init(&g->fehler);

  zip_source_t* quelle = zip_source_function(archiv_, gepacktQuelle, g.get());
  if (quelle == nullptr) return std::unexpected(eintragFehler("add", k.name, archivFehler(archiv_)));
  inhalte_.push_back(std::move(g));
  return eintragen(k, quelle);
}

Ergebnis<> Schreiber::eintragen(const kopf& k, zip_source_t* quelle) {
  const zip_int64_t i = zip_file_add(archiv_, k.name.c_str(), quelle, kodierung(k, k.name));
  if (i < 0) {
    zip_source_free(quelle);
    return std::unexpected(eintragFehler("add", k.name, archivFehler(archiv_)));
  }
  const auto index = static_cast<zip_uint64_t>(i);
  bool gut = zip_set_file_compression(archiv_, index, ZIP_CM_DEFLATE, 6) == 0 &&
             zip_file_set_mtime(archiv_, index, static_cast<time_t>(k.zeit), 0) == 0 &&
             zip_file_set_external_attributes(archiv_, index, 0, k.system, k.attribute) == 0;
  if (gut && !k.kommentar.empty())
    gut = zip_file_set_comment(archiv_, index, k.kommentar.data(),
                               static_cast<zip_uint16_t>(k.kommentar.size()),
                               kodierung(k, k.kommentar)) == 0;
  for (const auto& [felder, wo] : {std::pair{&k.lokal, ZIP_FL_LOCAL}, {&k.zentral, ZIP_FL_CENTRAL}})
    for (const zusatzfeld& z : *felder)
      gut = gut && zip_file_extra_field_set(
                       archiv_, index, z.id, ZIP_EXTRA_FIELD_NEW,
                       reinterpret_cast<const zip_uint8_t*>(z.daten.data()),
                       static_cast<zip_uint16_t>(z.daten.size()), wo) == 0;
  if (!gut) return std::unexpected(eintragFehler("add", k.name, archivFehler(archiv_)));
  return {};
}

Ergebnis<std::string> Schreiber::beende() {
  // libzip writes no archive without entries (it deletes the file instead);
  // the empty archive is its end record alone.
  if (zip_get_num_entries(archiv_, 0) == 0) {
    zip_discard(std::exchange(archiv_, nullptr));
    return std::string("PK\x05\x06", 4) + std::string(18, '\0');
  }
  if (zip_close(archiv_) != 0)
    return std::unexpected(Fehler{"write archive: " + archivFehler(archiv_)});
  archiv_ = nullptr;
  // What zip_close() wrote is now the content of the buffer source.
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(ziel_, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0 ||
      zip_source_open(ziel_) != 0)
    return std::unexpected(Fehler{"write archive: " + fehlerText(zip_source_error(ziel_))});
  Aufraeumen schliessen([&] { zip_source_close(ziel_); });
  std::string bytes(st.size, '\0');
  if (zip_source_read(ziel_, bytes.data(), st.size) != static_cast<zip_int64_t>(st.size))
    return std::unexpected(Fehler{"write archive: " + fehlerText(zip_source_error(ziel_))});
  inhalte_.clear();
  return bytes;
}

namespace {

// A libzip source over compressed bytes: its stat names the method, the
// checksum and both sizes, so libzip writes the bytes without touching them.
zip_int64_t gepacktQuelle(void* ud, void* daten, zip_uint64_t laenge, zip_source_cmd_t befehl) {
  auto& g = *static_cast<gepackt*>(ud);
  switch (befehl) {
    case ZIP_SOURCE_OPEN:
      g.pos = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const zip_uint64_t n = std::min<zip_uint64_t>(laenge, g.daten.size() - g.pos);
      std::memcpy(daten, g.daten.data() + g.pos, n);
      g.pos += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:  // the writer owns g
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, daten, laenge, &g.fehler);
      if (st == nullptr) return -1;
      zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
      st->size = g.groesse;
      st->comp_size = g.daten.size();
      st->comp_method = ZIP_CM_DEFLATE;
      st->crc = g.crc;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&g.fehler, daten, laenge);
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&g.fehler, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

}  // namespace archiv
