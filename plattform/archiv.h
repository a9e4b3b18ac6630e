// ZIP archives in memory, on libzip: read an archive's entries with their
// headers, and build a new archive entry by entry.
//
// Both sides work on bytes held in memory; reading and writing files is the
// caller's business (dateien.h), so paths never pass through libzip.
// Errors carry libzip's own text, for an entry in the form
// "<was> <eintrag>: <grund>", for example
// "read word/document.xml: CRC error".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fehler.h"

struct zip;
struct zip_source;

namespace archiv {

// Compression methods of a kopf.
inline constexpr std::uint16_t gespeichert = 0;
inline constexpr std::uint16_t deflate = 8;

// Largest entry lies() reads unless told otherwise: 1 GiB.
inline constexpr std::uint64_t groessterEintrag = std::uint64_t{1} << 30;

struct zusatzfeld {
  std::uint16_t id;
  std::string daten;
};

// The header of one entry as the archive holds it. Extra fields that libzip
// manages itself (Zip64, Info-ZIP Unicode name and comment, AES) are not
// listed; the writer makes them anew where the content needs them.
struct kopf {
  std::string name;                  // bytes as stored
  std::string kommentar;             // bytes as stored
  bool utf8 = false;                 // name and comment are flagged UTF-8 (or ASCII)
  std::int64_t zeit = 0;             // modification time, seconds since 1970
  std::uint8_t system = 0;           // host system of the external attributes
  std::uint32_t attribute = 0;       // external attributes
  std::vector<zusatzfeld> lokal;     // extra fields of the local header
  std::vector<zusatzfeld> zentral;   // extra fields of the central directory
  std::uint16_t methode = 0;         // compression method (gespeichert, deflate, ...)
  std::uint64_t groesse = 0;         // declared uncompressed size, not trusted
};

// An archive opened for reading; closed (discarded, never written) by the
// destructor.
class Leser {
 public:
  // Opens the archive whose bytes are inhalt. Error: libzip's text, for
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
  [[nodiscard]] Ergebnis<std::string> lies(std::size_t i,
                                           std::uint64_t grenze = groessterEintrag) const;

 private:
  Leser() = default;
  std::unique_ptr<std::string> bytes_;  // the archive, where libzip reads it
  struct ::zip* archiv_ = nullptr;
  std::vector<kopf> eintraege_;
};

struct packer;   // the writer's Deflate stream
struct gepackt;  // one compressed entry

// A new archive built in memory. Every entry is Deflate-compressed (level 6;
// where kopf says the entry was stored, mostly pictures that are compressed
// already, Huffman coding only) and takes
// name, comment, modification time, external attributes and extra fields
// from its kopf; checksum, sizes, version and flag fields are libzip's. The
// archive carries no comment.
class Schreiber {
 public:
  [[nodiscard]] static Ergebnis<Schreiber> neu();
  Schreiber(Schreiber&&) noexcept;
  Schreiber& operator=(Schreiber&&) = delete;
  ~Schreiber();

  // Adds an entry with this content, compressed at once. Error:
  // "add <name>: <grund>".
  [[nodiscard]] Ergebnis<> fuegeHinzu(const kopf& k, std::string_view inhalt);

  // Finishes the archive (central directory) and returns its bytes. The
  // writer is spent afterwards. Error: "write archive: <grund>".
  [[nodiscard]] Ergebnis<std::string> beende();

 private:
  Schreiber() = default;
  [[nodiscard]] Ergebnis<> eintragen(const kopf& k, struct ::zip_source* quelle);
  struct ::zip_source* ziel_ = nullptr;   // the buffer the archive is written to
  struct ::zip* archiv_ = nullptr;
  std::unique_ptr<packer> packer_;        // one Deflate stream for all entries
  std::vector<std::unique_ptr<gepackt>> inhalte_;  // compressed, alive until beende()
};

}  // namespace archiv
