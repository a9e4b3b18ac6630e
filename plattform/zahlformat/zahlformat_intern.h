// The inside of the number-format unit, shared by its files; callers use
// zahlformat.h. A format code is parsed once into sections of parts
// (zahlformat_zerlegen.cpp); Format::anwenden picks the section for a number
// (zahlformat.cpp) and hands it to one of three writers: numbers
// (zahlformat_zahl.cpp), fractions (zahlformat_bruch.cpp), dates and times
// (zahlformat_datum.cpp).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zahlformat.h"

namespace zahlformat {

// What a part of a section is.
enum class Art {
  literal,
  null,           // 0
  raute,          // #
  frage,          // ?
  punkt,          // .
  komma,          // ,
  prozent,        // %
  exponent,       // E+ E- (text holds the sign)
  schraegstrich,  // / (a fraction's bar, the date separator, or itself)
  textstelle,     // @
  allgemein,      // General (text empty)
  datum,          // y m d h s (text: the letter, lower case; anzahl: its run)
  dauer,          // [h] [m] [s] (text: the letter, lower case; anzahl: its run)
  ampm,           // AM/PM, A/P (text as written)
};

// One part of a section. Its text is a literal's text (quotes and escapes
// removed), what the comment at its Art says, or the character as written.
struct Teil {
  Art art;
  std::string text;
  int anzahl = 0;
  bool minute = false;  // an m that means minutes
};

// How a locale writes what a code leaves to it: the decimal point, the
// thousands separator (the code's "." and ","), the date separator (the
// code's "/") and the names of months and days.
struct Gebietsschema {
  char dezimalzeichen;
  char tausenderzeichen;
  char datumstrenner;
  bool deutscheNamen;
};

// Germany, Austria, Luxembourg, and every code that names no locale or one
// not listed here.
inline constexpr Gebietsschema deutsch{',', '.', '.', true};
// Switzerland and Liechtenstein.
inline constexpr Gebietsschema schweizerisch{'.', '\'', '.', true};
// Every English locale.
inline constexpr Gebietsschema englisch{'.', ',', '/', false};

// A section's condition such as [>=100]: the comparison and its number.
struct Bedingung {
  std::string vergleich;  // < <= > >= <> = (anything else compares as =)
  double zahl;
  [[nodiscard]] bool gilt(double wert) const;
};

// One section of a format code, parsed: its parts in order and what they
// make of it. At most one of datum, nurText and bruchstrich is set; without
// any of them the section is a number's.
struct Format::Abschnitt {
  std::vector<Teil> teile;
  std::optional<Bedingung> bedingung;
  bool datum = false;                      // a date or time part: shown by alsDatum
  bool nurText = false;                    // only "@" and literals, at least one "@": shows General
  std::optional<std::size_t> bruchstrich;  // the "/" of a fraction: shown by alsBruch

  Gebietsschema gebiet = deutsch;  // that of the code's locale tag, German without one

  // While parsing only: whether the section has a locale tag of its own, and
  // the code of the system format that a tag such as [$-F800] puts in the
  // section's place.
  bool gebietGenannt = false;
  std::string_view systemcode;
};

// The sections of a code, none for General and for the empty code. A locale
// tag holds for its section and for every section without a tag of its own.
[[nodiscard]] std::vector<Format::Abschnitt> zerlege(std::string_view code);

[[nodiscard]] inline bool istPlatzhalter(Art a) {
  return a == Art::null || a == Art::raute || a == Art::frage;
}

// General (allgemein()) with the locale's decimal point: "General" and "@"
// inside a code, and a number that no section of a code takes.
[[nodiscard]] std::string allgemein(double v, const Gebietsschema& g);

// The text of v >= 0 under a number section (neither a date nor a fraction).
[[nodiscard]] std::string alsZahl(double v, const Format::Abschnitt& a);

// The text of v >= 0 under a fraction section (its bruchstrich set);
// General from 1e15 on, where no fraction is left to show.
[[nodiscard]] std::string alsBruch(double v, const Format::Abschnitt& a);

// The text of the serial day v under a date section, in the 1900 or the
// 1904 system; 0 <= v < 2958466 (1.1.10000 in the 1900 system).
[[nodiscard]] std::string alsDatum(double v, const Format::Abschnitt& a, bool datum1904);

// Integer digits spread over the digit placeholders before the point, for
// numbers and fractions alike: the rightmost placeholder takes the last
// digit, the leftmost all digits that are left over; where the digits run
// out, 0 shows a zero, ? a blank and # nothing.
class GanzFueller {
 public:
  // ziffern: the digits to place ("" where a zero shows no digit);
  // stellen: how many placeholders will come; tausender: the character
  // between thousands, 0 for none.
  GanzFueller(std::string ziffern, int stellen, char tausender);

  // Appends what the next placeholder (its character 0 # or ?) shows.
  void platzhalter(char zeichen, std::string& aus);

 private:
  void ziffer(char z, int stelle, std::string& aus) const;

  std::string ziffern_;
  int stellen_;
  char tausender_;
  int genutzt_ = 0;
};

}  // namespace zahlformat
