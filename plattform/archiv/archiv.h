// ZIP archives: read an archive's entries with their headers, whole or as a
// stream, and write a new archive entry by entry.
//
// The reader works on the archive's bytes held in memory; the writer hands
// its bytes, in order, to a Senke (a file, or a string in tests). Paths
// never pass through here: reading and writing files is the caller's
// business (dateien.h). The format itself is named in zipformat.h.
//
// Where an entry's facts come from, each from one source:
// - its header as stored (Kopf: name, comment, flags, MS-DOS time and date,
//   attributes, extra fields), what a writer copies, from the reader's own
//   reading of the central directory and the local headers
//   (archiv_verzeichnis.cpp);
// - all that reading needs from libzip, which reads the contents: what the
//   stored data are (Angaben: method, encryption, sizes, checksum), the
//   contents, the lookup of a part by name (findeOhneGross) and the name an
//   error in reading gives, all by libzip's names (which take the name of
//   an Info-ZIP Unicode Path field in place of the stored one);
// - a new archive from the writer of this layer (archiv_schreiber.cpp).
// libdeflate inflates Deflate entries read whole and compresses what the
// writer adds.
//
// Error texts, and whose they are. libzip's, taken from libzip: what libzip
// reports opening an archive or reading an entry (for example "Not a zip
// archive", "CRC error", "Zlib error: data error", "Compression method not
// supported", "Premature end of file"), and libzip's words for the faults
// found here: "Zip archive inconsistent" (a central directory other than
// libzip's), "CRC error" and "Compressed data invalid" (a Deflate entry
// that libdeflate inflates), "File already exists" (a name written twice),
// "Malloc failure" (libdeflate without memory). This layer's own: "zip: not
// a valid zip file", "entry larger than <grenze> bytes", "entry larger than
// declared", "entry smaller than declared", "compression failed", "header
// fields too long", and the form of an entry's error, "<was> <name>:
// <grund>" with <was> one of open, read and add, for example "read
// word/document.xml: CRC error". For a caller that words faults itself, a
// Strom reports why it stopped as a Lesefehler, liesGanz() why an entry
// cannot be read as a Mangel, and keinArchiv() why bytes are no archive.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "fehler.h"
#include "zipformat.h"

struct zip;
struct zip_file;
struct zip_source;
struct libdeflate_compressor;
struct libdeflate_decompressor;

namespace archiv {

// Compression methods of Angaben::methode.
using zipformat::deflate;
using zipformat::gespeichert;

// Largest entry lies() reads unless told otherwise: 1 GiB.
inline constexpr std::uint64_t groessterEintrag = std::uint64_t{1} << 30;

struct Zusatzfeld {
  std::uint16_t id;
  std::string daten;

  bool operator==(const Zusatzfeld&) const = default;
};

// The header of one entry as the archive stores it, fields raw as stored:
// what the writer keeps of an entry. Extra fields are listed in their stored
// order, apart from those that describe the stored form (Zip64, AES
// encryption); the writer makes Zip64 anew where the new archive needs it.
// An Info-ZIP Unicode Path or Comment field is listed like any other: its
// checksum refers to the stored name or comment, which the writer keeps, so
// it stays true.
struct Kopf {
  std::string name;               // bytes as stored
  std::string kommentar;          // bytes as stored
  std::uint16_t erstelltMit = 0;  // "version made by": host system (high byte), ZIP version
  std::uint16_t schalter = 0;     // general-purpose flags (zipformat::utf8Schalter, ...)
  std::uint16_t dosZeit = 0;      // modification time and date in MS-DOS form,
  std::uint16_t dosDatum = 0;     //   exactly as stored (no time zone applies)
  std::uint16_t interneAttribute = 0;
  std::uint32_t attribute = 0;      // external attributes
  std::vector<Zusatzfeld> lokal;    // extra fields of the local header (none where
                                    //   no local header is where the directory says)
  std::vector<Zusatzfeld> zentral;  // extra fields of the central directory
};

// What the central directory declares of an entry's stored data, as libzip
// reads it: enough to check an entry and to read it.
struct Angaben {
  std::uint16_t methode = 0;    // compression method (gespeichert, deflate, ...)
  bool verschluesselt = false;  // locked by a password (PKWARE or AES encryption)
  std::uint64_t groesse = 0;    // declared uncompressed size, not trusted
  std::uint64_t gepacktGroesse = 0;
  std::uint32_t crc = 0;

  bool operator==(const Angaben&) const = default;
};

// An entry's data as an archive stores them, Deflate-compressed, with the
// checksum and the size of the content they inflate to.
struct Gepackt {
  std::string daten;
  std::uint32_t crc = 0;
  std::uint64_t groesse = 0;
};

// Why an entry cannot be read whole (Leser::liesGanz), told apart for a
// caller that words it itself, beside the text lies() gives for it.
struct Mangel {
  enum class Art {
    unlesbar,     // libzip cannot open or read the stored data (a local header
                  //   missing or at odds with the directory, data past the end)
    daten,        // the compressed data are invalid
    pruefsumme,   // the content's checksum is not the declared one
    ueberAngabe,  // the content runs past its declared size
    unterAngabe,  // the content ends before its declared size
    ueberGrenze,  // the content runs past the caller's bound
  };
  Art art = Art::unlesbar;
  Fehler fehler;  // as lies() gives it, for example "read word/styles.xml: CRC error"
};

// An entry read whole by Leser::liesGanz(): its content, whose size and
// checksum are the declared ones, and for a Deflate entry its data as
// stored, verified by that inflating, for a writer to pass on.
struct Gelesen {
  std::string inhalt;
  std::optional<Gepackt> gepackt;  // Deflate entries only
};

// Why bytes are no archive, for bytes that Leser::oeffne() refused.
enum class KeinArchiv {
  leer,           // no byte at all
  abgeschnitten,  // they begin as an archive (a local header), but no end
                  //   record stands where one may: the end is cut off
  beschaedigt,    // an end record stands where one may, but the directory it
                  //   describes cannot be read
  fremd,          // neither: some other kind of file
};

// Tells from the bytes why Leser::oeffne() refused them. An end record may
// stand in the last 22 + 65535 bytes (its length and the longest comment).
[[nodiscard]] KeinArchiv keinArchiv(std::string_view bytes);

// Why a Strom stopped short: the one error of this layer that is no Fehler,
// so that the caller words it in its own message.
struct Lesefehler {
  enum class Art {
    libzip,       // grund is libzip's text, such as "CRC error"
    ueberAngabe,  // the content runs past its declared size (a ZIP bomb, or a lying header)
  };
  Art art = Art::libzip;
  std::string grund;  // for Art::libzip
};

// Frees a handle of libzip or libdeflate: the deleter of the handles the
// classes below own, so that they move and close by default. Defined beside
// the code that uses the library.
struct Freigabe {
  void operator()(struct ::zip* archiv) const;         // discarded, never written
  void operator()(struct ::zip_file* eintrag) const;   // closed
  void operator()(struct ::zip_source* quelle) const;  // freed
  void operator()(libdeflate_decompressor* d) const;
  void operator()(libdeflate_compressor* c) const;
};
template <class T>
using Griff = std::unique_ptr<T, Freigabe>;

// The content of one entry, inflated chunk by chunk as it is read, into the
// caller's buffer: memory holds one chunk, never the entry. Made by
// Leser::strom(); it must not outlive its Leser.
class Strom {
 public:
  // Writes the next bytes of the content to ziel, at most n, and returns how
  // many; n unless the end comes first, 0 at the end. Reaching the end,
  // libzip verifies the checksum (Art::libzip, "CRC error"). The bytes are
  // counted, never trusted: a chunk that takes the content past the
  // declared size fails with Art::ueberAngabe. So the Strom stops within n
  // bytes of the declared size, however far the entry would inflate.
  [[nodiscard]] std::expected<std::size_t, Lesefehler> lies(char* ziel, std::size_t n);

 private:
  friend class Leser;
  Strom(Griff<struct ::zip_file> datei, std::uint64_t groesse)
      : datei_(std::move(datei)), groesse_(groesse) {}

  Griff<struct ::zip_file> datei_;
  std::uint64_t groesse_;  // declared
  std::uint64_t gelesen_ = 0;
};

// What oeffne() reads of the entries' headers.
enum class Koepfe {
  // Every field of Kopf, for eintraege(), from the central directory and
  // each local header as stored. A directory that is not where the end
  // record says, or that counts other entries than libzip's, fails the
  // opening with "Zip archive inconsistent": header i must describe the
  // content libzip reads as entry i. The end record is the one nearest the
  // end whose directory is there and whose comment ends the archive (an
  // archive comment may hold the end record's signature), else, as libzip
  // allows bytes after the comment, the nearest whose directory is there
  // and whose comment fits.
  alle,
  // None: eintraege() stays empty, and the archive costs what libzip's own
  // directory costs (for a package of a million entries, of which a reader
  // needs a few). anzahl(), angabenVon(), findeOhneGross() and the reading
  // serve as with alle.
  keine,
};

// An archive opened for reading; closed (discarded, never written) by the
// destructor.
class Leser {
 public:
  // Opens the archive whose bytes are inhalt. Errors: "zip: not a valid zip
  // file" for fewer bytes than the 22 of an end record (an empty file, which
  // libzip would take for an empty archive); otherwise libzip's text, for
  // example "Not a zip archive".
  [[nodiscard]] static Ergebnis<Leser> oeffne(std::string inhalt, Koepfe koepfe = Koepfe::alle);
  // The same over bytes that the caller keeps, unchanged, for as long as the
  // Leser and its Stroms live: for a caller that still looks at the bytes
  // when they are no archive.
  [[nodiscard]] static Ergebnis<Leser> ueber(std::string_view inhalt, Koepfe koepfe = Koepfe::alle);

  // The entries in the order of the central directory; empty when opened
  // with Koepfe::keine.
  [[nodiscard]] const std::vector<Kopf>& eintraege() const { return eintraege_; }

  // The number of entries, also with Koepfe::keine.
  [[nodiscard]] std::size_t anzahl() const;

  // What the central directory declares of entry i (i < anzahl()).
  [[nodiscard]] Angaben angabenVon(std::size_t i) const;

  // The first entry whose name equals name with ASCII letters compared
  // without case (libzip's ZIP_FL_NOCASE), the way part names of a package
  // compare. The names compared are libzip's: those in CP437 converted to
  // UTF-8, and that of an Info-ZIP Unicode Path field in place of the
  // stored one. A NUL byte ends name.
  [[nodiscard]] std::optional<std::size_t> findeOhneGross(std::string_view name) const;

  // The whole uncompressed content of entry i, its checksum and size
  // verified. The declared size is not trusted: more than grenze bytes fail
  // with "read <name>: entry larger than <grenze> bytes" (ueberGrenze), more
  // than the declared size with "read <name>: entry larger than declared"
  // (ueberAngabe), fewer with "read <name>: entry smaller than declared"
  // (unterAngabe). A Deflate entry is inflated into a buffer of the
  // declared size, bounded by grenze, so that its error says grenze where
  // the declared size is beyond it; other methods stream in 64 KiB chunks,
  // where the first chunk over either bound decides (grenze first). Other
  // errors: "open <name>: <grund>", "read <name>: <grund>", with libzip's
  // texts, "CRC error" for a wrong checksum (pruefsumme) and "Compressed
  // data invalid" or "Zlib error: data error" for data that do not inflate
  // (daten); the rest is unlesbar. <name> is the name as libzip reads it,
  // which does the reading: that of an Info-ZIP Unicode Path field in place
  // of the stored one. Meant for Stored and Deflate entries: an encrypted
  // entry or another method fails as libzip fails it, mostly unlesbar.
  [[nodiscard]] std::expected<Gelesen, Mangel> liesGanz(
      std::size_t i, std::uint64_t grenze = groessterEintrag) const;

  // The content of entry i as liesGanz() reads it, its errors as texts.
  [[nodiscard]] Ergebnis<std::string> lies(std::size_t i,
                                           std::uint64_t grenze = groessterEintrag) const;

  // Entry i, which must be Deflate-compressed, as the archive stores it: the
  // data as liesGanz() gives them, with its errors as texts; for another
  // method "read <name>: Compression method not supported".
  [[nodiscard]] Ergebnis<Gepackt> liesGepackt(std::size_t i,
                                              std::uint64_t grenze = groessterEintrag) const;

  // Entry i opened as a Strom (any method libzip inflates), bounded by its
  // declared size. Errors: Art::libzip with libzip's text, for example
  // "Compression method not supported".
  [[nodiscard]] std::expected<Strom, Lesefehler> strom(std::size_t i) const;

 private:
  Leser() = default;
  [[nodiscard]] Ergebnis<> leseKoepfe();
  [[nodiscard]] std::string nameVon(std::size_t i) const;
  [[nodiscard]] Mangel mangel(Mangel::Art art, std::string_view was, std::size_t i,
                              std::string_view grund) const;
  [[nodiscard]] std::expected<std::string, Mangel> liesRoh(std::size_t i, const Angaben& a) const;
  [[nodiscard]] std::expected<std::string, Mangel> entpacke(std::size_t i, const Angaben& a,
                                                            std::string_view roh,
                                                            std::uint64_t grenze) const;
  [[nodiscard]] std::expected<std::string, Mangel> liesStueckweise(std::size_t i, const Angaben& a,
                                                                   std::uint64_t grenze) const;

  std::unique_ptr<std::string> bytes_;  // the archive, unless the caller keeps it
  std::string_view inhalt_;             // the archive, where libzip reads it
  Griff<struct ::zip> archiv_;
  std::vector<Kopf> eintraege_;
  Griff<libdeflate_decompressor> entpacker_;
};

// Takes the bytes of a new archive in order; an error ends the archive and
// reaches the writer's caller unchanged.
using Senke = std::function<Ergebnis<>(std::string_view)>;

// A new archive, written entry by entry into a Senke. Every entry is
// Deflate-compressed, by fuegeHinzu() or already by the archive it comes
// from (uebernimm()), and keeps its Kopf: name, comment, version made by,
// the flags that do not describe the stored form (UTF-8 names among them),
// MS-DOS time and date, attributes and extra fields, all as they are.
// Checksum, sizes, the version needed and the flags for the new content are
// the writer's; Zip64 records are added where offsets or the number of
// entries need them. No data descriptors, no encryption, no archive comment.
class Schreiber {
 public:
  explicit Schreiber(Senke senke) : senke_(std::move(senke)) {}

  // Compresses inhalt (at level 1) and adds it as an entry. Errors: the
  // Senke's, or "add <name>: <grund>", "add <name>: File already exists" for
  // a name that is there already (byte for byte).
  [[nodiscard]] Ergebnis<> fuegeHinzu(const Kopf& k, std::string_view inhalt);

  // Compresses inhalt as fuegeHinzu() does, without adding it: the data of
  // an entry that uebernimm() adds, to this archive or to others. Errors:
  // "add <name>: <grund>", named by k.
  [[nodiscard]] Ergebnis<Gepackt> packe(const Kopf& k, std::string_view inhalt);

  // Adds an entry whose Deflate data are given: written as they are.
  // Errors as for fuegeHinzu().
  [[nodiscard]] Ergebnis<> uebernimm(const Kopf& k, const Gepackt& g);

  // Writes the central directory and the end records. The writer is spent
  // afterwards. Errors: the Senke's.
  [[nodiscard]] Ergebnis<> beende();

 private:
  [[nodiscard]] Ergebnis<> eintragen(const Kopf& k, std::string_view daten, std::uint32_t crc,
                                     std::uint64_t groesse);
  [[nodiscard]] Ergebnis<> gib(std::string_view bytes);
  [[nodiscard]] Ergebnis<> leere();

  Senke senke_;
  std::string puffer_;             // small pieces collected for the Senke
  std::uint64_t geschrieben_ = 0;  // bytes of the archive so far
  std::string verzeichnis_;        // the central directory, written by beende()
  std::uint64_t anzahl_ = 0;
  std::unordered_set<std::string> namen_;
  Griff<libdeflate_compressor> packer_;  // made when first needed
};

}  // namespace archiv
