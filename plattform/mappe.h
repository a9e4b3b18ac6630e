// Mappe: reads the sheets of an XLSX workbook as rows of display texts.
//
//   auto mappe = mappe::Mappe::oeffne("Bewerbungsliste.xlsx");
//   if (!mappe) return fehler(mappe.error().text);
//   auto zeilen = mappe->zeilen("Bewerbungen");
//
// Opening reads the whole file at once and releases it; the workbook is never
// written. The package, its shared strings and number formats stay in memory
// until schliesse(); a sheet's XML is inflated and parsed in chunks on each
// zeilen() call and never held whole.
//
// Open failures, exactly:
//   "zip: not a valid zip file"      not a ZIP (also an empty file, and a
//                                    password-encrypted package)
//   "unsupported workbook file format"  the bytes contain the compound-document
//                                    signature D0 CF 11 E0 A1 B1 1A E1 (.xls)
//   "EOF"                            a ZIP without a workbook part
//   "zip: unsupported compression algorithm"  an entry not Stored or Deflated
//   "unzip size exceeds the 16777216000 bytes limit"  declared sizes, summed
//   the operating system's text      from dateien::liesGanz
// Malformed XML, a DTD, or an entry that inflates to more than it declares
// give a German text naming the part, e.g.
//   "xl/worksheets/sheet1.xml ist kein gültiges XML (Zeile 3: mismatched tag)".
//
// Rows: entry k is row k+1, entry j of a row is column j+1. Gaps are filled
// with "", trailing empty cells and trailing empty rows are dropped, an empty
// inner row is an empty list. A formula cell is present even when its result
// is empty. Cell texts:
//   shared and inline strings as stored (rich-text runs joined, phonetic runs
//   left out, _xHHHH_ decoded); formulas by their cached result; booleans
//   "TRUE"/"FALSE"; error values as stored ("#N/A");
//   numbers through the cell's number format (zahlformat.h), General for
//   unstyled cells: 1067, 0.3, 4915112345678, 1.23456789012346E+17.
// Limits: columns A..XFD (16384) and rows 1..1048576, as in the spreadsheet
// programs; a cell or row beyond them is an error. A sheet may deliver at most
// 4194304 list entries (cells including filled gaps, plus rows) and 1 GiB of
// text: a lone cell at XFD1048576 is fine (its row holds 16384 entries), a
// sheet that would blow up to gigabytes of empty cells is refused with
//   "das Blatt "X" ist zu groß (mehr als 4194304 Zellen)".
// The shared strings may hold at most 4194304 texts and 1 GiB.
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
  // Reads the whole file at once, then releases it.
  [[nodiscard]] static Ergebnis<Mappe> oeffne(std::string_view pfad);
  // The same, from the bytes of a workbook.
  [[nodiscard]] static Ergebnis<Mappe> ausBytes(std::string bytes);

  Mappe(Mappe&&) noexcept;
  Mappe& operator=(Mappe&&) noexcept;
  ~Mappe();

  // The rows of the sheet whose name equals `name` under simple case folding
  // (no trimming; hidden sheets count). A missing sheet gives
  //   "das Blatt "X" gibt es nicht".
  [[nodiscard]] Ergebnis<Zeilen> zeilen(std::string_view name) const;

  // The sheet names in workbook order.
  [[nodiscard]] std::vector<std::string> blattnamen() const;

  // Releases everything; zeilen() afterwards fails with "die Mappe ist geschlossen".
  void schliesse();

  struct Inhalt;

 private:
  explicit Mappe(std::unique_ptr<Inhalt> inhalt);
  std::unique_ptr<Inhalt> inhalt_;
};

}  // namespace mappe
