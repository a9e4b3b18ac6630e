// The ZIP format as APPNOTE 6.3 lays it out, named once for everything that
// reads or writes its bytes: the archive layer (archiv.h), and the tools,
// tests and benchmarks that build archives by hand.
//
// A record is a fixed part (signature first) followed by its variable parts
// (name, extra data, comment). Each record below gives its signature, the
// length of its fixed part and its fields: offset from the record's first
// byte and width. Every number is little-endian.
//
// Header only and without libraries, so that a tool can use it alone.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zipformat {

// A field of a record: where it begins and how many bytes it takes.
struct Feld {
  std::size_t ort;
  std::size_t breite;
};

// Every record begins with its signature.
inline constexpr Feld signaturFeld{0, 4};

// The local header, before each entry's data; name and extra data follow.
struct LokalerKopf {
  static constexpr std::uint32_t signatur = 0x04034b50;
  static constexpr std::size_t laenge = 30;
  static constexpr Feld benoetigt{4, 2};  // version needed to extract
  static constexpr Feld schalter{6, 2};   // general-purpose flags
  static constexpr Feld methode{8, 2};
  static constexpr Feld dosZeit{10, 2};
  static constexpr Feld dosDatum{12, 2};
  static constexpr Feld crc{14, 4};
  static constexpr Feld gepacktGroesse{18, 4};
  static constexpr Feld groesse{22, 4};  // uncompressed
  static constexpr Feld nameLaenge{26, 2};
  static constexpr Feld zusatzLaenge{28, 2};
};

// A record of the central directory; name, extra data and comment follow.
struct ZentralerSatz {
  static constexpr std::uint32_t signatur = 0x02014b50;
  static constexpr std::size_t laenge = 46;
  static constexpr Feld erstelltMit{4, 2};  // version made by: host system (high byte), version
  static constexpr Feld benoetigt{6, 2};
  static constexpr Feld schalter{8, 2};
  static constexpr Feld methode{10, 2};
  static constexpr Feld dosZeit{12, 2};
  static constexpr Feld dosDatum{14, 2};
  static constexpr Feld crc{16, 4};
  static constexpr Feld gepacktGroesse{20, 4};
  static constexpr Feld groesse{24, 4};
  static constexpr Feld nameLaenge{28, 2};
  static constexpr Feld zusatzLaenge{30, 2};
  static constexpr Feld kommentarLaenge{32, 2};
  static constexpr Feld platte{34, 2};  // the disk the entry starts on
  static constexpr Feld interneAttribute{36, 2};
  static constexpr Feld attribute{38, 4};   // external attributes
  static constexpr Feld lokalerOrt{42, 4};  // offset of the local header
};

// The end of central directory record, last in the archive but for its
// comment, which follows.
struct Endsatz {
  static constexpr std::uint32_t signatur = 0x06054b50;
  static constexpr std::size_t laenge = 22;
  static constexpr Feld platte{4, 2};
  static constexpr Feld verzeichnisPlatte{6, 2};
  static constexpr Feld anzahlHier{8, 2};  // entries on this disk
  static constexpr Feld anzahl{10, 2};
  static constexpr Feld verzeichnisLaenge{12, 4};
  static constexpr Feld verzeichnisOrt{16, 4};
  static constexpr Feld kommentarLaenge{20, 2};
};

// The Zip64 end of central directory record, for counts and offsets that
// the end record's fields cannot hold.
struct Zip64Endsatz {
  static constexpr std::uint32_t signatur = 0x06064b50;
  static constexpr std::size_t laenge = 56;
  static constexpr Feld restLaenge{4, 8};           // the record's length after this field,
  static constexpr std::size_t rest = laenge - 12;  // without extensible data: rest
  static constexpr Feld erstelltMit{12, 2};
  static constexpr Feld benoetigt{14, 2};
  static constexpr Feld platte{16, 4};
  static constexpr Feld verzeichnisPlatte{20, 4};
  static constexpr Feld anzahlHier{24, 8};
  static constexpr Feld anzahl{32, 8};
  static constexpr Feld verzeichnisLaenge{40, 8};
  static constexpr Feld verzeichnisOrt{48, 8};
};

// The Zip64 end of central directory locator, right before the end record.
struct Zip64Ort {
  static constexpr std::uint32_t signatur = 0x07064b50;
  static constexpr std::size_t laenge = 20;
  static constexpr Feld endsatzPlatte{4, 4};
  static constexpr Feld endsatzOrt{8, 8};  // offset of the Zip64 end record
  static constexpr Feld platten{16, 4};
};

// The head of each field of a header's extra data; the data follow.
struct Zusatzkopf {
  static constexpr std::size_t laenge = 4;
  static constexpr Feld id{0, 2};
  static constexpr Feld datenLaenge{2, 2};
};

// Extra-field ids.
// Zip64: of the uncompressed size, the compressed size and the local
// header's offset, in this order, those whose own field is full, 8 bytes
// each.
inline constexpr std::uint16_t zip64Feld = 0x0001;
// Extended timestamp ("UT").
inline constexpr std::uint16_t zeitstempelFeld = 0x5455;
// Info-ZIP Unix owner ("ux").
inline constexpr std::uint16_t unixFeld = 0x7875;
// Info-ZIP Unicode Path ("up"): version, the checksum of the stored name,
// the name in UTF-8; and Unicode Comment ("uc") alike.
inline constexpr std::uint16_t unicodePfadFeld = 0x7075;
inline constexpr std::uint16_t unicodeKommentarFeld = 0x6375;
// WinZip AES encryption.
inline constexpr std::uint16_t aesFeld = 0x9901;

// A 16- or 32-bit field holding all ones: the value stands in the Zip64
// records instead.
inline constexpr std::uint64_t voll16 = 0xFFFF;
inline constexpr std::uint64_t voll32 = 0xFFFFFFFF;

// Compression methods.
inline constexpr std::uint16_t gespeichert = 0;
inline constexpr std::uint16_t deflate = 8;

// Versions needed to extract: 2.0 for Deflate, 4.5 for Zip64.
inline constexpr std::uint16_t versionDeflate = 20;
inline constexpr std::uint16_t versionZip64 = 45;

// General-purpose flags.
inline constexpr std::uint16_t verschluesseltSchalter = 0x0001;
inline constexpr std::uint16_t packartSchalter = 0x0006;            // compression options
inline constexpr std::uint16_t datenbeschreibungSchalter = 0x0008;  // sizes after the data
inline constexpr std::uint16_t starkVerschluesseltSchalter = 0x0040;
inline constexpr std::uint16_t utf8Schalter = 0x0800;      // name and comment in UTF-8
inline constexpr std::uint16_t verdecktSchalter = 0x2000;  // local header masked

// The number of breite bytes at pos of b (pos + breite <= b.size()).
[[nodiscard]] constexpr std::uint64_t leseZahl(std::string_view b, std::size_t pos,
                                               std::size_t breite) {
  std::uint64_t wert = 0;
  for (std::size_t i = breite; i-- > 0;)
    wert = (wert << 8) | static_cast<unsigned char>(b[pos + i]);
  return wert;
}

// Field f of the record that begins at satz in b.
[[nodiscard]] constexpr std::uint64_t wert(std::string_view b, std::size_t satz, Feld f) {
  return leseZahl(b, satz + f.ort, f.breite);
}

// Appends wert as a number of breite bytes (its lower bytes).
inline void haengeZahlAn(std::string& s, std::uint64_t wert, std::size_t breite) {
  for (std::size_t i = 0; i < breite; ++i) s.push_back(static_cast<char>((wert >> (8 * i)) & 0xFF));
}

// Sets field f of the record that begins at satz in b (its lower bytes).
inline void setze(std::string& b, std::size_t satz, Feld f, std::uint64_t wert) {
  for (std::size_t i = 0; i < f.breite; ++i)
    b[satz + f.ort + i] = static_cast<char>((wert >> (8 * i)) & 0xFF);
}

// Sets field f of the record whose fixed part is satz.
inline void setze(std::string& satz, Feld f, std::uint64_t wert) { setze(satz, 0, f, wert); }

// The fields that an entry's local header and its central directory record
// share, from the version needed to the length of the name.
struct Eintragsfelder {
  std::uint16_t benoetigt = 0;
  std::uint16_t schalter = 0;
  std::uint16_t methode = 0;
  std::uint16_t dosZeit = 0;
  std::uint16_t dosDatum = 0;
  std::uint32_t crc = 0;
  std::uint64_t gepacktGroesse = 0;  // as the field holds it: voll32 where the
  std::uint64_t groesse = 0;         //   size stands in the Zip64 field
  std::uint64_t nameLaenge = 0;
};

// Sets the shared fields of a record of kind Satz (LokalerKopf or
// ZentralerSatz) whose fixed part is satz.
template <class Satz>
void setze(std::string& satz, const Eintragsfelder& f) {
  setze(satz, Satz::benoetigt, f.benoetigt);
  setze(satz, Satz::schalter, f.schalter);
  setze(satz, Satz::methode, f.methode);
  setze(satz, Satz::dosZeit, f.dosZeit);
  setze(satz, Satz::dosDatum, f.dosDatum);
  setze(satz, Satz::crc, f.crc);
  setze(satz, Satz::gepacktGroesse, f.gepacktGroesse);
  setze(satz, Satz::groesse, f.groesse);
  setze(satz, Satz::nameLaenge, f.nameLaenge);
}

// The fixed part of a new record of kind Satz: its signature, every other
// field 0.
template <class Satz>
[[nodiscard]] std::string neuerSatz() {
  std::string satz(Satz::laenge, '\0');
  setze(satz, signaturFeld, Satz::signatur);
  return satz;
}

// The records that end an archive whose central directory of anzahl
// records and laenge bytes begins at beginn: the Zip64 end record and its
// locator where a field of the end record cannot hold its value, then the
// end record, whose fields too small say they are full. No comment.
[[nodiscard]] inline std::string archivEnde(std::uint64_t anzahl, std::uint64_t beginn,
                                            std::uint64_t laenge) {
  std::string ende;
  if (anzahl >= voll16 || beginn >= voll32 || laenge >= voll32) {
    std::string satz = neuerSatz<Zip64Endsatz>();
    setze(satz, Zip64Endsatz::restLaenge, Zip64Endsatz::rest);
    setze(satz, Zip64Endsatz::erstelltMit, versionZip64);
    setze(satz, Zip64Endsatz::benoetigt, versionZip64);
    setze(satz, Zip64Endsatz::anzahlHier, anzahl);
    setze(satz, Zip64Endsatz::anzahl, anzahl);
    setze(satz, Zip64Endsatz::verzeichnisLaenge, laenge);
    setze(satz, Zip64Endsatz::verzeichnisOrt, beginn);
    std::string ort = neuerSatz<Zip64Ort>();
    setze(ort, Zip64Ort::endsatzOrt, beginn + laenge);
    setze(ort, Zip64Ort::platten, 1);
    ende = satz + ort;
  }
  std::string satz = neuerSatz<Endsatz>();
  setze(satz, Endsatz::anzahlHier, std::min(anzahl, voll16));
  setze(satz, Endsatz::anzahl, std::min(anzahl, voll16));
  setze(satz, Endsatz::verzeichnisLaenge, std::min(laenge, voll32));
  setze(satz, Endsatz::verzeichnisOrt, std::min(beginn, voll32));
  return ende + satz;
}

}  // namespace zipformat
