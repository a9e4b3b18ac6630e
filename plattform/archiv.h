// ZIP archives: read an archive's entries with their headers, and write a new
// archive entry by entry.
//
// The reader works on the archive's bytes held in memory (libzip underneath);
// the writer hands its bytes, in order, to a Senke (a file, or a string in
// tests). Paths never pass through here: reading and writing files is the
// caller's business (dateien.h).
// Errors carry libzip's own text, for an entry in the form
// "<was> <eintrag>: <grund>", for example
// "read word/document.xml: CRC error".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "fehler.h"

struct zip;

namespace archiv {

// Compression methods of a kopf.
inline constexpr std::uint16_t gespeichert = 0;
inline constexpr std::uint16_t deflate = 8;

// The general-purpose flag that marks name and comment as UTF-8.
inline constexpr std::uint16_t utf8Schalter = 0x0800;

// Largest entry lies() reads unless told otherwise: 1 GiB.
inline constexpr std::uint64_t groessterEintrag = std::uint64_t{1} << 30;

struct zusatzfeld {
  std::uint16_t id;
  std::string daten;
};

// The header of one entry as the archive holds it, fields raw as stored.
// Extra fields that describe the stored form (Zip64, Info-ZIP Unicode name
// and comment, AES) are not listed; the writer makes Zip64 anew where the
// new archive needs it.
struct kopf {
  std::string name;                  // bytes as stored
  std::string kommentar;             // bytes as stored
  std::uint16_t erstelltMit = 0;     // "version made by": host system (high byte), ZIP version
  std::uint16_t schalter = 0;        // general-purpose flags (utf8Schalter, ...)
  std::uint16_t dosZeit = 0;         // modification time and date in MS-DOS form,
  std::uint16_t dosDatum = 0;        //   exactly as stored (no time zone applies)
  std::uint16_t interneAttribute = 0;
  std::uint32_t attribute = 0;       // external attributes
  std::vector<zusatzfeld> lokal;     // extra fields of the local header
  std::vector<zusatzfeld> zentral;   // extra fields of the central directory
  std::uint16_t methode = 0;         // compression method (gespeichert, deflate, ...)
  std::uint64_t groesse = 0;         // declared uncompressed size, not trusted
  std::uint64_t gepacktGroesse = 0;  // declared size of the stored data
  std::uint32_t crc = 0;             // declared checksum of the content

  [[nodiscard]] bool utf8() const { return (schalter & utf8Schalter) != 0; }
};

// An entry's data as an archive stores them, Deflate-compressed, with the
// checksum and the size of the content they inflate to.
struct gepackt {
  std::string daten;
  std::uint32_t crc = 0;
  std::uint64_t groesse = 0;
};

struct entpacker;  // the reader's Deflate decompressor

// An archive opened for reading; closed (discarded, never written) by the
// destructor.
class Leser {
 public:
  // Opens the archive whose bytes are inhalt. Errors: "zip: not a valid zip
  // file" for fewer bytes than the 22 of an end record (an empty file, which
  // libzip would take for an empty archive); otherwise libzip's text, for
  // example "Not a zip archive".
  [[nodiscard]] static Ergebnis<Leser> oeffne(std::string inhalt);
  Leser(Leser&&) noexcept;
  Leser& operator=(Leser&&) = delete;
  ~Leser();

  // The entries in the order of the central directory.
  [[nodiscard]] const std::vector<kopf>& eintraege() const { return eintraege_; }

  // The whole uncompressed content of entry i, its checksum verified. The
  // declared size is not trusted: more than grenze bytes fail with
  // "read <name>: entry larger than <grenze> bytes", more than the declared
  // size with "read <name>: entry larger than declared". Other errors:
  // "open <name>: <grund>", "read <name>: <grund>".
  // The texts of libzip: "CRC error" for a wrong checksum, "Compressed data
  // invalid" for data that are no Deflate stream.
  [[nodiscard]] Ergebnis<std::string> lies(std::size_t i,
                                           std::uint64_t grenze = groessterEintrag) const;

  // Entry i, which must be Deflate-compressed, as the archive stores it: the
  // data are inflated once to verify them, with the errors of lies(), and
  // come back as they are, for a writer to pass on without compressing them
  // again.
  [[nodiscard]] Ergebnis<gepackt> liesGepackt(std::size_t i,
                                              std::uint64_t grenze = groessterEintrag) const;

 private:
  Leser() = default;
  [[nodiscard]] Ergebnis<std::string> liesRoh(std::size_t i) const;
  [[nodiscard]] Ergebnis<std::string> entpacke(std::size_t i, std::string_view roh,
                                               std::uint64_t grenze) const;
  [[nodiscard]] Ergebnis<std::string> liesUeberLibzip(std::size_t i, std::uint64_t grenze) const;

  std::unique_ptr<std::string> bytes_;  // the archive, where libzip reads it
  struct ::zip* archiv_ = nullptr;
  std::vector<kopf> eintraege_;
  std::unique_ptr<entpacker> entpacker_;
};

// Takes the bytes of a new archive in order; an error ends the archive and
// reaches the writer's caller unchanged.
using Senke = std::function<Ergebnis<>(std::string_view)>;

// A Senke that appends to ziel, which must outlive it.
[[nodiscard]] Senke anhaengen(std::string& ziel);

struct packer;  // the writer's Deflate compressor

// A new archive, written entry by entry into a Senke. Every entry is
// Deflate-compressed, by fuegeHinzu() or already by the archive it comes
// from (uebernimm()), and keeps its kopf: name, comment, version made by, the flags that do not describe the
// stored form (UTF-8 names among them), MS-DOS time and date, attributes and
// extra fields, all as they are. Checksum, sizes, the version needed and the
// flags for the new content are the writer's; Zip64 records are added where
// offsets or the number of entries need them. No data descriptors, no
// encryption, no archive comment.
class Schreiber {
 public:
  explicit Schreiber(Senke senke);
  Schreiber(Schreiber&&) noexcept;
  Schreiber& operator=(Schreiber&&) = delete;
  ~Schreiber();

  // Compresses inhalt (at level 1) and adds it as an entry. Errors: the
  // Senke's, or "add <name>: <grund>", "add <name>: File already exists" for
  // a name that is there already (a template with duplicate names, which
  // libzip reads).
  [[nodiscard]] Ergebnis<> fuegeHinzu(const kopf& k, std::string_view inhalt);

  // Adds an entry whose Deflate data are given: written as they are.
  // Errors as for fuegeHinzu().
  [[nodiscard]] Ergebnis<> uebernimm(const kopf& k, const gepackt& g);

  // Writes the central directory and the end records. The writer is spent
  // afterwards. Errors: the Senke's.
  [[nodiscard]] Ergebnis<> beende();

 private:
  [[nodiscard]] Ergebnis<> eintragen(const kopf& k, std::string_view gepackt, std::uint32_t crc,
                                     std::uint64_t groesse);
  [[nodiscard]] Ergebnis<> gib(std::string_view bytes);
  [[nodiscard]] Ergebnis<> leere();

  Senke senke_;
  std::string puffer_;             // small pieces collected for the Senke
  std::uint64_t geschrieben_ = 0;  // bytes of the archive so far
  std::string verzeichnis_;        // the central directory, written by beende()
  std::uint64_t anzahl_ = 0;
  std::unordered_set<std::string> namen_;
  std::unique_ptr<packer> packer_;
};

}  // namespace archiv
