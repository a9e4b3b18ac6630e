// Builders for workbooks in tests: a minimal valid XLSX from rows, the
// program's workbook with its fixed names, and the lower-level pieces (a ZIP
// from entries, the standard workbook parts) for hand-made packages that no
// spreadsheet program writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mappe.h"
#include "namen.h"

// The bytes of a minimal valid XLSX with these sheets, in this order. Cells
// are inline strings; an empty text means no cell at that place.
[[nodiscard]] std::string testmappe(
    const std::vector<std::pair<std::string, mappe::Zeilen>>& blaetter);

// The program's workbook, by the names of namen.h: the rows of "Meine Daten"
// that give the labels of pflichtangaben these values, in order (fewer values
// leave the last labels out); row 1 of "Bewerbungen", the header of every
// column of bewerbungsspalten; and the whole workbook with both sheets, the
// rows of "Bewerbungen" below its row 1, their cells in the columns' order.
[[nodiscard]] mappe::Zeilen meineDatenZeilen(const std::vector<std::string>& werte);
[[nodiscard]] std::vector<std::string> bewerbungsKopf();
[[nodiscard]] std::string bewerbungsmappe(const mappe::Zeilen& meineDaten,
                                          const mappe::Zeilen& bewerbungen);

// One ZIP entry. By default the content is deflated and the headers are true;
// the overrides write false headers for broken or hostile archives.
struct ZipEintrag {
  ZipEintrag(std::string n, std::string i) : name(std::move(n)), inhalt(std::move(i)) {}
  std::string name;
  std::string inhalt;
  bool deflate = true;
  std::optional<std::uint16_t> methode;            // method field as written
  std::optional<std::uint32_t> angegebeneGroesse;  // declared uncompressed size
};

// A ZIP archive of these entries, in order.
[[nodiscard]] std::string zip(const std::vector<ZipEintrag>& eintraege);

// The sheet XML for rows of inline strings ("" = no cell), with r attributes.
[[nodiscard]] std::string blattXml(const mappe::Zeilen& zeilen);

// The entries of a workbook: content types, package and workbook
// relationships, xl/workbook.xml and one xl/worksheets/sheetN.xml per sheet
// (name → sheet XML). A non-empty sharedStrings or styles XML is added with
// its relationship; workbookPr goes into <workbookPr .../> verbatim.
struct Mappenteile {
  std::vector<std::pair<std::string, std::string>> blaetter;
  std::string sharedStrings;
  std::string styles;
  std::string workbookPr;
};
[[nodiscard]] std::vector<ZipEintrag> mappenTeile(const Mappenteile& teile);

// XML text escaping for element content and attribute values.
[[nodiscard]] std::string xmlText(std::string_view s);
