// Zahlformat: the display text of a number under a spreadsheet number format,
// as a German Excel shows it.
//
//   zahlformat::Format("00000").anwenden(1067)               == "01067"
//   zahlformat::Format("#,##0.00 \"€\"").anwenden(45000.5)   == "45.000,50 €"
//   zahlformat::Format("[$-409]#,##0.00").anwenden(1234.5)   == "1,234.50"
//   zahlformat::Format("dd/mm/yyyy").anwenden(45000)         == "15.03.2023"
//   zahlformat::allgemein(0.1 + 0.2)                         == "0.3"
//
// Codes are read in the dialect stored in XLSX files ("." the decimal point,
// "," the thousands separator, "/" the date separator) and written in the
// code's locale: the one its locale tag names ([$-409], or the id of a
// currency tag such as [$$-409] or [$€-407]), German without a tag. A tag
// holds for its section and for every section without a tag of its own.
//   - German (…07: Germany 407, Austria C07, Luxembourg 1007), a tag whose
//     id is no number, and every language not listed here: "," decimal
//     point, "." between thousands, "." between date parts, German names of
//     months and days (Mär, März; Mi, Mittwoch);
//   - Swiss German (807, and Liechtenstein 1407): "." and "'", as German
//     otherwise;
//   - English (…09: 409, 809 and all others): "." and ",", "/" between date
//     parts, English names (Mar, March; Wed, Wednesday).
// What the code writes itself, quoted or escaped, stays as written, and so
// do the point between date parts (dd.mm.yyyy) and the comma after a day
// name. [$-F800] and [$-F400] (newer: [$-x-sysdate], [$-x-systime]) show a
// German system's long date "dddd, d. mmmm yyyy" and time "hh:mm:ss",
// whatever code follows them. Supported:
//   - up to four sections separated by ";" (positive; negative, shown without
//     its sign; zero; text, never used for numbers); conditions such as
//     [>=100] or [<0] on the first two sections, where a negative number
//     keeps its sign unless the second section shows it; a value no section
//     takes shows General; an empty section shows nothing; otherwise a
//     negative number gets "-" in front of the whole text;
//   - digit placeholders 0 # ?, the decimal point, "," between integer
//     placeholders (grouping) or after them (scaling by 1000), %, E+ E- e+ e-
//     (with ##0.0E+0 as engineering notation), fractions like # ?/? and # ?/8;
//   - literals: "quoted", \x, _x (one blank), *x (fill, left out), and the
//     characters $ - + / ( ) : ! ^ & ' ~ { } < > = blank as they are; g and
//     b (era markers of East Asian calendars) are left out;
//   - [Red] and other colours ignored; [$€-407] gives "€";
//   - dates and times: y yy yyyy, m mm mmm mmmm mmmmm, d dd ddd dddd, h hh,
//     m mm as minutes after h or before s, s ss with .0 .00 .000, AM/PM am/pm
//     A/P a/p, elapsed [h] [mm] [ss]; the 1900 system with its fictitious
//     29 February 1900 (serial 60) and serial 0 as 00.01.1900, or the 1904
//     system. Times round to the shown precision. Negative serials and serials
//     from 2958466 on (1.1.10000 in the 1900 system, 2.1.10004 in the 1904
//     system) are shown in General.
//   - "General" inside a section, and a section of only "@" and literals,
//     show the number in General, with the locale's decimal point.
// Numbers round half away from zero on their first 15 significant digits,
// as the spreadsheet does (2.675 under 0.00 gives 2,68).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zahlformat {

// The General display, as stored and in no locale (with "."): the shortest
// decimal form that reads back as the same number (1234, 0.5, 0.0000001,
// 4915112345678); when that plain form needs more than 15 digits (leading
// zeros after the point count), the form of C's %.15G: 0.30000000000000004
// gives 0.3, 1.2345678901234568E+17 gives 1.23456789012346E+17, 1E-20 gives
// 1E-20. Infinity and NaN give "#NUM!".
[[nodiscard]] std::string allgemein(double wert);

// The code of a built-in format id (0 to 49), "" for General and for ids
// without a code of their own. 14 and 22, the locale's short date, are
// "dd.mm.yyyy" and "dd.mm.yyyy hh:mm", as a German installation shows them.
[[nodiscard]] std::string_view eingebaut(int id);

// A parsed format code. Any text is accepted; what is not understood is
// shown as a literal. General and the empty code show allgemein().
class Format {
 public:
  explicit Format(std::string_view code);
  Format(const Format&);
  Format& operator=(const Format&);
  Format(Format&&) noexcept;
  Format& operator=(Format&&) noexcept;
  ~Format();

  // Whether the code is General (or empty): anwenden() then equals allgemein().
  [[nodiscard]] bool istAllgemein() const { return abschnitte_.empty(); }
  [[nodiscard]] std::string anwenden(double wert, bool datum1904 = false) const;

  // One parsed section of the code (zahlformat_intern.h).
  struct Abschnitt;

 private:
  std::vector<Abschnitt> abschnitte_;
};

}  // namespace zahlformat
