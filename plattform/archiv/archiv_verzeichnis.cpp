#include "archiv_verzeichnis.h"

#include <algorithm>

namespace archiv {
namespace {

using zipformat::Endsatz;
using zipformat::LokalerKopf;
using zipformat::signaturFeld;
using zipformat::voll16;
using zipformat::voll32;
using zipformat::wert;
using zipformat::ZentralerSatz;
using zipformat::Zip64Endsatz;
using zipformat::Zip64Ort;
using zipformat::Zusatzkopf;

// The headers are read from the archive's own bytes because libzip 1.7
// reports a modification time only after converting the MS-DOS fields
// through the local time zone (which shifts times in a daylight-saving gap
// and invents dates for invalid fields), neither the version nor the flag
// fields, in place of a stored name the one of an Info-ZIP Unicode Path
// field, and a local header's extra fields with those it shares with the
// central directory moved to the front.

struct VerzeichnisOrt {
  std::uint64_t anzahl, beginn, laenge;
};

// Whether a directory of ort's size begins at ort.beginn and ends before
// bis, where the end record that describes it lies.
bool verzeichnisDa(std::string_view b, const VerzeichnisOrt& ort, std::uint64_t bis) {
  if (ort.beginn > bis || ort.laenge > bis - ort.beginn) return false;
  return ort.anzahl == 0 || (bis - ort.beginn >= signaturFeld.breite &&
                             wert(b, ort.beginn, signaturFeld) == ZentralerSatz::signatur);
}

// The directory described by the end record at pos (by its Zip64 record
// where the fields say so and a locator precedes it), if it is there.
std::optional<VerzeichnisOrt> verzeichnisLaut(std::string_view b, std::size_t pos) {
  VerzeichnisOrt ort{wert(b, pos, Endsatz::anzahl), wert(b, pos, Endsatz::verzeichnisOrt),
                     wert(b, pos, Endsatz::verzeichnisLaenge)};
  std::uint64_t bis = pos;
  const bool zip64 = ort.anzahl == voll16 || ort.beginn == voll32 || ort.laenge == voll32;
  if (zip64 && pos >= Zip64Ort::laenge &&
      wert(b, pos - Zip64Ort::laenge, signaturFeld) == Zip64Ort::signatur) {
    bis = wert(b, pos - Zip64Ort::laenge, Zip64Ort::endsatzOrt);
    if (b.size() < Zip64Endsatz::laenge || bis > b.size() - Zip64Endsatz::laenge ||
        wert(b, bis, signaturFeld) != Zip64Endsatz::signatur)
      return std::nullopt;
    ort = {wert(b, bis, Zip64Endsatz::anzahl), wert(b, bis, Zip64Endsatz::verzeichnisOrt),
           wert(b, bis, Zip64Endsatz::verzeichnisLaenge)};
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
  if (b.size() < Endsatz::laenge) return std::nullopt;
  // The longest comment the end record's field can announce.
  const std::size_t fruehestens =
      b.size() >= Endsatz::laenge + voll16 ? b.size() - Endsatz::laenge - voll16 : 0;
  std::optional<VerzeichnisOrt> ersatz;
  for (std::size_t pos = b.size() - Endsatz::laenge + 1; pos-- > fruehestens;) {
    if (wert(b, pos, signaturFeld) != Endsatz::signatur) continue;
    const std::uint64_t rest = b.size() - pos - Endsatz::laenge;
    const std::uint64_t kommentar = wert(b, pos, Endsatz::kommentarLaenge);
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
  for (std::size_t pos = 0; zusatz.size() - pos >= Zusatzkopf::laenge;) {
    const std::size_t laenge = wert(zusatz, pos, Zusatzkopf::datenLaenge);
    if (zusatz.size() - pos - Zusatzkopf::laenge < laenge) return;
    feld(static_cast<std::uint16_t>(wert(zusatz, pos, Zusatzkopf::id)),
         zusatz.substr(pos + Zusatzkopf::laenge, laenge));
    pos += Zusatzkopf::laenge + laenge;
  }
}

// Where the local header of the directory record at satz begins: the
// record's field, or its Zip64 extra field where that says it is full. The
// Zip64 field holds, in this order, those of the sizes and the offset whose
// own fields are full.
std::uint64_t lokalerOrt(std::string_view b, std::size_t satz, std::string_view zusatz) {
  std::uint64_t ort = wert(b, satz, ZentralerSatz::lokalerOrt);
  if (ort != voll32) return ort;
  const std::size_t vor = (wert(b, satz, ZentralerSatz::groesse) == voll32 ? 8 : 0) +
                          (wert(b, satz, ZentralerSatz::gepacktGroesse) == voll32 ? 8 : 0);
  jedesFeld(zusatz, [&](std::uint16_t id, std::string_view daten) {
    if (id == zipformat::zip64Feld && daten.size() >= vor + 8)
      ort = zipformat::leseZahl(daten, vor, 8);
  });
  return ort;
}

// The extra data of the local header at ort; none where no local header is
// (reading the entry then fails with libzip's text).
std::string_view lokalerZusatz(std::string_view b, std::uint64_t ort) {
  if (ort > b.size() || b.size() - ort < LokalerKopf::laenge ||
      wert(b, ort, signaturFeld) != LokalerKopf::signatur)
    return {};
  const std::size_t n = wert(b, ort, LokalerKopf::nameLaenge);
  const std::size_t m = wert(b, ort, LokalerKopf::zusatzLaenge);
  if (b.size() - ort - LokalerKopf::laenge < n + m) return {};
  return b.substr(ort + LokalerKopf::laenge + n, m);
}

// The extra fields of one header in their stored order, without those that
// describe the stored form: Zip64 sizes and offset, and WinZip's AES
// encryption.
std::vector<Zusatzfeld> zusatzfelder(std::string_view zusatz) {
  std::vector<Zusatzfeld> felder;
  jedesFeld(zusatz, [&](std::uint16_t id, std::string_view daten) {
    if (id != zipformat::zip64Feld && id != zipformat::aesFeld)
      felder.push_back({id, std::string(daten)});
  });
  return felder;
}

// The header of the directory record at satz, whose name, extra data and
// comment (n, m and k bytes) lie within b.
Kopf kopfAus(std::string_view b, std::size_t satz, std::size_t n, std::size_t m, std::size_t k) {
  const std::size_t name = satz + ZentralerSatz::laenge;
  const std::string_view zusatz = b.substr(name + n, m);
  Kopf kopf;
  kopf.name = b.substr(name, n);
  kopf.kommentar = b.substr(name + n + m, k);
  kopf.erstelltMit = wert(b, satz, ZentralerSatz::erstelltMit);
  kopf.schalter = wert(b, satz, ZentralerSatz::schalter);
  kopf.dosZeit = wert(b, satz, ZentralerSatz::dosZeit);
  kopf.dosDatum = wert(b, satz, ZentralerSatz::dosDatum);
  kopf.interneAttribute = wert(b, satz, ZentralerSatz::interneAttribute);
  kopf.attribute = wert(b, satz, ZentralerSatz::attribute);
  kopf.lokal = zusatzfelder(lokalerZusatz(b, lokalerOrt(b, satz, zusatz)));
  kopf.zentral = zusatzfelder(zusatz);
  return kopf;
}

}  // namespace

std::optional<std::vector<Kopf>> leseVerzeichnis(std::string_view b) {
  const auto ort = findeVerzeichnis(b);
  if (!ort) return std::nullopt;
  std::vector<Kopf> koepfe;
  // Every record takes at least its fixed part of the directory.
  koepfe.reserve(std::min(ort->anzahl, ort->laenge / ZentralerSatz::laenge));
  std::size_t pos = ort->beginn;
  for (std::uint64_t i = 0; i < ort->anzahl; ++i) {
    if (b.size() - pos < ZentralerSatz::laenge ||
        wert(b, pos, signaturFeld) != ZentralerSatz::signatur)
      return std::nullopt;
    const std::size_t n = wert(b, pos, ZentralerSatz::nameLaenge);
    const std::size_t m = wert(b, pos, ZentralerSatz::zusatzLaenge);
    const std::size_t k = wert(b, pos, ZentralerSatz::kommentarLaenge);
    if (b.size() - pos - ZentralerSatz::laenge < n + m + k) return std::nullopt;
    koepfe.push_back(kopfAus(b, pos, n, m, k));
    pos += ZentralerSatz::laenge + n + m + k;
  }
  return koepfe;
}

// The end record is looked for where findeVerzeichnis() looks for it; its
// signature alone decides, as the directory it describes is what failed.
KeinArchiv keinArchiv(std::string_view b) {
  if (b.empty()) return KeinArchiv::leer;
  if (b.size() >= Endsatz::laenge) {
    const std::size_t fruehestens =
        b.size() >= Endsatz::laenge + voll16 ? b.size() - Endsatz::laenge - voll16 : 0;
    for (std::size_t pos = b.size() - Endsatz::laenge + 1; pos-- > fruehestens;)
      if (wert(b, pos, signaturFeld) == Endsatz::signatur) return KeinArchiv::beschaedigt;
  }
  if (b.size() >= signaturFeld.breite && wert(b, 0, signaturFeld) == LokalerKopf::signatur)
    return KeinArchiv::abgeschnitten;
  return KeinArchiv::fremd;
}

}  // namespace archiv
