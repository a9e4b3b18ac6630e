// What the files of the workbook reader share; nothing outside them includes
// it.
//
//   mappe.cpp        the package: opening it, the workbook part with its
//                    sheets and the parts it names, reading a part
//   mappe_texte.cpp  the shared strings, and the _xHHHH_ escapes of cell texts
//   mappe_stile.cpp  the number format of each cell style
//   mappe_blatt.cpp  a sheet's rows
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archiv.h"
#include "mappe.h"
#include "text.h"
#include "xmlstrom.h"
#include "zahlformat.h"

namespace mappe {

// Whether s is the whole text of a number of type T, which is then in wert.
// Inline: a sheet's reader asks this for every cell.
template <class T>
inline bool zahl(std::string_view s, T& wert) {
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), wert);
  return ec == std::errc() && p == s.data() + s.size();
}

// --- Texts (mappe_texte.cpp) -------------------------------------------------

// s with each _xHHHH_ as the UTF-16 unit HHHH; pairs of surrogates join.
[[nodiscard]] std::string entschluesselt(std::string s);

// The shared strings, held once: all texts one after another in one buffer,
// which keeps them dense in memory and makes no allocation per text.
struct Texte {
  std::string puffer;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> stellen;  // start, length

  std::size_t size() const { return stellen.size(); }
  std::string_view operator[](std::size_t i) const {
    return {puffer.data() + stellen[i].first, stellen[i].second};
  }
};

// --- Number formats (mappe_stile.cpp) ----------------------------------------

// The number formats of the cell styles, each code parsed once.
struct Stile {
  std::vector<zahlformat::Format> formate;  // [0] is General; none without a styles part
  std::vector<std::size_t> xfFormat;        // cell style → index into formate
};

// --- The package (mappe.cpp) -------------------------------------------------

// Why a part with a document type declaration is refused, after its name.
inline constexpr std::string_view dtdVerbot = "das ist in einer Arbeitsmappe nicht erlaubt";

struct Mappe::Inhalt {
  std::string bytes;                 // never moved: zip reads them where they are
  std::optional<archiv::Leser> zip;  // over bytes, from oeffneZip() on
  struct Blatt {
    std::string name, teil;
  };
  std::vector<Blatt> blaetter;
  Texte texte;
  Stile stile;
  bool datum1904 = false;

  bool finde(const std::string& teil) const { return zip->findeOhneGross(teil).has_value(); }

  // Sheets and shared strings stream through with their own limits on what
  // they keep; the other parts are read into maps and lists, so their size
  // is bounded up front.
  template <class H>
  Ergebnis<> lies(const std::string& teil, H& h,
                  std::uint64_t hoechstens = hoechstensKleinerTeil) const {
    const auto i = zip->findeOhneGross(teil);
    if (!i) return fehler("der Teil " + text::zitiert(teil) + " fehlt in der Mappe");
    const std::uint64_t groesse = zip->angabenVon(*i).groesse;
    if (groesse > hoechstens)
      return fehler(teil + " ist zu groß (" + std::to_string(groesse) + " Bytes)");
    auto strom = zip->strom(*i);
    if (!strom) return fehler(teil + ": " + strom.error().grund);
    return xmlstrom::lies(teil, entpackt(teil, *strom), h, dtdVerbot);
  }

  // The part's content as it inflates, the archive's errors worded for it.
  static xmlstrom::Quelle entpackt(const std::string& teil, archiv::Strom& strom);

  Ergebnis<> oeffneZip();
  Ergebnis<> liesStruktur();
};

// The shared strings part teil. Errors: lies()'s, and "die gemeinsamen Texte
// der Mappe sind zu groß" beyond hoechstensEintraege texts or
// hoechstensTextbytes bytes.
[[nodiscard]] Ergebnis<Texte> liesTexte(const Mappe::Inhalt& m, const std::string& teil);

// The styles part teil: each cell style's number format (the code of its
// numFmtId, the workbook's own or a built-in one). Errors: lies()'s.
[[nodiscard]] Ergebnis<Stile> liesStile(const Mappe::Inhalt& m, const std::string& teil);

// --- Sheets (mappe_blatt.cpp) ------------------------------------------------

// The rows of the first sheet named name, as Mappe::zeilen() gives them.
[[nodiscard]] Ergebnis<Zeilen> liesBlatt(const Mappe::Inhalt& m, std::string_view name);

}  // namespace mappe
