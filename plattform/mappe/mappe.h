// Mappe: reads the sheets of an XLSX workbook as rows of display texts.
//
//   auto mappe = mappe::Mappe::oeffne("Bewerbungsliste.xlsx");
//   if (!mappe) return fehler(mappe.error().text);
//   auto zeilen = mappe->zeilen("Bewerbungen");
//
// Opening reads the whole file at once and releases it; the workbook is never
// written and no temporary file is made. The package bytes, the shared
// strings (held once) and the number formats stay in memory until
// schliesse(). Each zeilen() call inflates the sheet in chunks of
// xmlstrom::stueck bytes straight into the XML parser: memory holds the rows
// delivered, never the sheet XML. Not for concurrent use from several threads.
//
// Open failures, in the order they are checked (a text that states a limit
// shows it here as <the constant>, defined below):
//   the operating system's text         from dateien::liesGanz (oeffne only)
//   "zip: not a valid zip file"         an encrypted (password) package
//   "unsupported workbook file format"  no ZIP, and the bytes contain
//                                       D0 CF 11 E0 A1 B1 1A E1 anywhere (.xls
//                                       and other compound files; a package
//                                       that embeds one is read as usual)
//   "zip: not a valid zip file"         no ZIP otherwise (text, HTML, an empty
//                                       or truncated file)
//   "unzip size exceeds the <hoechstensEntpackt> bytes limit"
//                                       the entries' declared sizes add up to
//                                       more; nothing inflated
// then entry by entry, in the order of the ZIP directory:
//   "zip: unsupported compression algorithm"  an entry neither Stored nor Deflated
//   "zip: not a valid zip file"         an entry locked by a ZIP password
// then the parts, in the order they are read (the package relationships, the
// workbook part, its relationships, the shared strings, the styles):
//   "EOF"                               no workbook part, or the main part is
//                                       no workbook (a document, a presentation)
// and, for a part that cannot be read, texts naming the part:
//   "xl/workbook.xml ist kein gültiges XML (Zeile 1: mismatched tag)"
//   "xl/styles.xml enthält eine DTD; das ist in einer Arbeitsmappe nicht erlaubt"
//   "xl/worksheets/sheet1.xml ist entpackt größer als angegeben"
//   "xl/worksheets/sheet1.xml ist zu tief verschachtelt (mehr als
//       <xmlstrom::hoechsteTiefe> Ebenen)"
//   "xl/styles.xml ist zu groß (100000000 Bytes)"   (a part other than the
//                                       sheets and the shared strings that
//                                       declares more than hoechstensKleinerTeil)
//   "die gemeinsamen Texte der Mappe sind zu groß"  (more than
//                                       hoechstensEintraege texts or
//                                       hoechstensTextGiB GiB)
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
//   numbers through the cell's number format as a German Excel shows them
//   (zahlformat.h): "," before the decimals and "." between thousands
//   (45.000 €, 3,50, 10.115), German names of months and days, unless the
//   format names another locale ([$-409]#,##0.00 gives 1,234.50); unstyled
//   cells, cells whose format is General and unknown styles give
//   zahlformat::allgemein, the General display as stored: 1067, 0.3,
//   4915112345678, 1.23456789012346E+17. A value that is no number stays as
//   stored. Every cell of every sheet is rendered so, whatever its column.
// Limits, beyond which zeilen() fails: rows 1 to hoechsteZeile and columns A
// to XFD (hoechsteSpalte), as in the spreadsheet programs; hoechstensEintraege
// list entries per sheet (cells including filled gaps, plus rows) and
// hoechstensTextGiB GiB of text. A lone cell at XFD in the last row is fine
// (hoechsteZeile rows, the last with hoechsteSpalte entries); a sheet that
// would need gigabytes of empty cells is refused. Texts:
//   "das Blatt "X" hat einen ungültigen Zellbezug "XFE1""
//   "das Blatt "X" hat eine ungültige Zeilennummer "0""
//   "das Blatt "X" hat mehr als <hoechsteZeile> Zeilen"
//   "das Blatt "X" hat mehr als <hoechsteSpalte> Spalten"
//   "das Blatt "X" ist zu groß (mehr als <hoechstensEintraege> Zellen)"
//   "das Blatt "X" enthält mehr als <hoechstensTextGiB> GiB Text"
//   "der Teil "xl/worksheets/sheet1.xml" fehlt in der Mappe"
//   "das Blatt "X" hat keinen Teil in der Mappe"
// and the part's texts as above, or the archive's for an entry that does not
// inflate ("xl/worksheets/sheet1.xml lässt sich nicht entpacken: CRC error").
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fehler.h"

namespace mappe {

// The reader's limits. The last row and column of the spreadsheet programs
// (column XFD):
inline constexpr long long hoechsteZeile = 1048576;
inline constexpr long long hoechsteSpalte = 16384;
// What one sheet, or the shared strings, may put into memory: list entries
// (a sheet's cells including filled gaps, plus its rows; shared texts) and
// GiB of text.
inline constexpr std::size_t hoechstensEintraege = 4194304;
inline constexpr std::size_t hoechstensTextGiB = 1;
inline constexpr std::size_t hoechstensTextbytes = hoechstensTextGiB << 30;
// The declared sizes of all entries added up; also the most a sheet or the
// shared strings may declare.
inline constexpr std::uint64_t hoechstensEntpackt = 16777216000ULL;
// The most any other part (workbook, relationships, styles) may declare: these
// are read into maps and lists whole.
inline constexpr std::uint64_t hoechstensKleinerTeil = std::uint64_t{64} << 20;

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
