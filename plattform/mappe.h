// Mappe: reads the sheets of an XLSX workbook as rows of display texts.
//
//   auto mappe = mappe::Mappe::oeffne("Bewerbungsliste.xlsx");
//   if (!mappe) return fehler(mappe.error().text);
//   auto zeilen = mappe->zeilen("Bewerbungen");
//
// Opening reads the whole file at once and releases it; the workbook is never
// written and no temporary file is made. The package bytes, the shared
// strings (held once) and the number formats stay in memory until
// schliesse(). Each zeilen() call inflates the sheet in 64 KiB chunks straight
// into the XML parser: memory holds the rows delivered, never the sheet XML.
// Not for concurrent use from several threads.
//
// Open failures, checked in this order:
//   "zip: not a valid zip file"         an encrypted (password) package; not a
//                                       ZIP at all (text, HTML, an empty or
//                                       truncated file); an entry locked by a
//                                       ZIP password
//   "unsupported workbook file format"  no ZIP, and the bytes contain
//                                       D0 CF 11 E0 A1 B1 1A E1 anywhere (.xls
//                                       and other compound files; a package
//                                       that embeds one is read as usual)
//   "unzip size exceeds the 16777216000 bytes limit"  the entries' declared
//                                       sizes add up to more; nothing inflated
//   "zip: unsupported compression algorithm"  an entry neither Stored nor Deflated
//   "EOF"                               no workbook part
//   the operating system's text         from dateien::liesGanz (oeffne only)
// and, for a readable package whose parts are not, texts naming the part:
//   "xl/workbook.xml ist kein gültiges XML (Zeile 1: mismatched tag)"
//   "xl/styles.xml enthält eine DTD; das ist in einer Arbeitsmappe nicht erlaubt"
//   "xl/worksheets/sheet1.xml ist entpackt größer als angegeben"
//   "xl/worksheets/sheet1.xml ist zu tief verschachtelt (mehr als 1000 Ebenen)"
//   "xl/styles.xml ist zu groß (100000000 Bytes)"   (parts other than sheets
//                                       and shared strings: at most 64 MiB)
//   "die gemeinsamen Texte der Mappe sind zu groß"  (4194304 texts or 1 GiB)
// A part is never trusted to inflate to its declared size: more is an error.
// Documents with a DTD are refused, so entity expansion cannot happen.
//
// Rows: entry k is row k+1, entry j of a row is column j+1. Gaps are filled
// with "", trailing empty cells and trailing empty rows are dropped, an empty
// inner row is an empty list; hidden rows, columns and sheets count, a merged
// area has its text in its top-left cell. Rows and cells without an r
// attribute follow the one before; a cell's r gives its column, the row is
// that of the enclosing <row>. A formula cell is present even when its cached
// result is empty. Cell texts:
//   shared and inline strings as stored: rich-text runs joined, phonetic runs
//   left out, _xHHHH_ decoded (surrogate pairs joined); formulas by their
//   cached result, never recalculated; booleans "TRUE"/"FALSE"; error values
//   and ISO dates (t="d") as stored; a shared-string index out of range "";
//   numbers through the cell's number format (zahlformat.h); unstyled cells,
//   cells whose format is General and unknown styles give
//   zahlformat::allgemein: 1067, 0.3, 4915112345678, 1.23456789012346E+17.
//   A value that is no number stays as stored.
// Limits, beyond which zeilen() fails: rows 1..1048576 and columns A..XFD as
// in the spreadsheet programs; 4194304 list entries per sheet (cells
// including filled gaps, plus rows) and 1 GiB of text. A lone cell at
// XFD1048576 is fine (1048576 rows, the last with 16384 entries); a sheet
// that would need gigabytes of empty cells is refused. Texts:
//   "das Blatt "X" hat einen ungültigen Zellbezug "XFE1""
//   "das Blatt "X" hat eine ungültige Zeilennummer "0""
//   "das Blatt "X" hat mehr als 1048576 Zeilen" / "... mehr als 16384 Spalten"
//   "das Blatt "X" ist zu groß (mehr als 4194304 Zellen)"
//   "das Blatt "X" enthält mehr als 1 GiB Text"
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fehler.h"

namespace mappe {

using Zeilen = std::vector<std::vector<std::string>>;

class Mappe {
 public:
  // Reads the whole file at once (UTF-8 path), then releases it.
  [[nodiscard]] static Ergebnis<Mappe> oeffne(std::string_view pfad);
  // The same, from the bytes of a workbook (tests, fuzzing).
  [[nodiscard]] static Ergebnis<Mappe> ausBytes(std::string bytes);

  Mappe(Mappe&&) noexcept;
  Mappe& operator=(Mappe&&) noexcept;
  ~Mappe();

  // The rows of the first sheet whose name equals `name` under simple case
  // folding (no trimming; hidden sheets count). A missing sheet gives
  //   "das Blatt "X" gibt es nicht".
  [[nodiscard]] Ergebnis<Zeilen> zeilen(std::string_view name) const;

  // Releases everything; zeilen() afterwards fails with "die Mappe ist geschlossen".
  void schliesse();

  struct Inhalt;

 private:
  explicit Mappe(std::unique_ptr<Inhalt> inhalt);
  std::unique_ptr<Inhalt> inhalt_;
};

}  // namespace mappe
