/*
 * Builds XLSX packages in memory for tests, going from rows of text down to the bytes of a ZIP
 * archive. testmappe() turns the rows of each sheet into XML with blattXml(), mappenTeile() adds
 * the package parts that name and link the sheets, and zip() packs the parts into one string.
 * bewerbungsmappe() takes the same path with the program's two sheet names and a header row put in
 * front. The stages share no state, so a test can enter at any of them, for instance to alter
 * single entries before they are packed.
 */
#include "testmappe.h"

#include <zlib.h>

#include <string_view>

#include "zipformat.h"

namespace {

// The negative window size of -15 makes zlib write a bare deflate stream without its own header
// and checksum, which is the form a ZIP entry holds.
std::string roheDeflate(const std::string& daten) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound() is the upper limit for compressing the input in a single call, so one deflate()
  // with Z_FINISH is enough and no output loop is needed.
  std::string aus(deflateBound(&z, daten.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(daten.data()));
  z.avail_in = static_cast<uInt>(daten.size());
  z.next_out = reinterpret_cast<Bytef*>(aus.data());
  z.avail_out = static_cast<uInt>(aus.size());
  deflate(&z, Z_FINISH);
  // Cuts the buffer from the upper limit to the bytes really written; the zeros left behind them
  // would otherwise count as packed data.
  aus.resize(z.total_out);
  deflateEnd(&z);
  return aus;
}

// Turns a zero-based column index into spreadsheet letters. The letters have no zero digit, so one
// is subtracted before each remainder and division: 25 gives Z, and 26 is raised to 27, gives A,
// goes on with 1 and gives A again, so AA.
std::string spaltenname(std::size_t j) {
  std::string name;
  for (++j; j > 0; j = (j - 1) / 26)
    name.insert(name.begin(), static_cast<char>('A' + (j - 1) % 26));
  return name;
}

}  // namespace

// Works byte by byte; bytes from 0x80 up pass through unchanged, so UTF-8 text stays intact.
std::string xmlText(std::string_view s) {
  std::string aus;
  for (const char c : s) {
    switch (c) {
      case '&': aus += "&amp;"; break;
      case '<': aus += "&lt;"; break;
      case '>': aus += "&gt;"; break;
      case '"': aus += "&quot;"; break;
      default:
        // Controls other than tab and line breaks cannot stand in XML 1.0;
        // spreadsheets write them as _xHHHH_.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          // Only bytes below 0x20 get here, so two hex digits after the fixed "_x00" are enough:
          // 0x0B becomes _x000B_.
          static constexpr char hex[] = "0123456789ABCDEF";
          aus += "_x00";
          aus += hex[(c >> 4) & 0xF];
          aus += hex[c & 0xF];
          aus += '_';
        } else {
          aus += c;
        }
    }
  }
  return aus;
}

std::string zip(const std::vector<ZipEintrag>& eintraege) {
  using zipformat::setze;
  std::string archiv, verzeichnis;
  for (const auto& e : eintraege) {
    const std::string daten = e.deflate ? roheDeflate(e.inhalt) : e.inhalt;
    // The overrides change only the method and size fields. Packed data, checksum and packed size
    // still follow the real content, so an entry can contradict its own data. The checksum is
    // taken over the content before packing, as ZIP demands.
    const zipformat::Eintragsfelder felder{
        .benoetigt = zipformat::versionDeflate,
        .methode = e.methode.value_or(e.deflate ? zipformat::deflate : zipformat::gespeichert),
        .crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.inhalt.data()),
                                                static_cast<uInt>(e.inhalt.size()))),
        .gepacktGroesse = daten.size(),
        .groesse = e.angegebeneGroesse.value_or(static_cast<std::uint32_t>(e.inhalt.size())),
        .nameLaenge = e.name.size(),
    };

    std::string kopf = zipformat::neuerSatz<zipformat::LokalerKopf>();
    // The same values go into the local header and the central record, so an override shows in
    // both.
    setze<zipformat::LokalerKopf>(kopf, felder);
    std::string satz = zipformat::neuerSatz<zipformat::ZentralerSatz>();
    setze(satz, zipformat::ZentralerSatz::erstelltMit, zipformat::versionDeflate);
    setze<zipformat::ZentralerSatz>(satz, felder);
    // The archive's length before this entry is appended is the offset of its local header;
    // reading it after the next line would point behind the entry.
    setze(satz, zipformat::ZentralerSatz::lokalerOrt, archiv.size());
    archiv += kopf + e.name + daten;
    verzeichnis += satz + e.name;
  }
  // The central directory follows the last entry, so the length of archiv is also the offset at
  // which the directory begins.
  return archiv + verzeichnis +
         zipformat::archivEnde(eintraege.size(), archiv.size(), verzeichnis.size());
}

std::string blattXml(const mappe::Zeilen& zeilen) {
  std::string xml =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
  // A row without cells is still written, so row numbers run on without gaps.
  for (std::size_t i = 0; i < zeilen.size(); ++i) {
    const std::string nummer = std::to_string(i + 1);
    xml += "<row r=\"" + nummer + "\">";
    for (std::size_t j = 0; j < zeilen[i].size(); ++j) {
      // The cells behind a skipped one keep their column through the r attribute: {"a", "", "b"}
      // in the first row gives A1 and C1.
      if (zeilen[i][j].empty()) continue;
      xml += "<c r=\"" + spaltenname(j) + nummer +
             "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + xmlText(zeilen[i][j]) +
             "</t></is></c>";
    }
    xml += "</row>";
  }
  return xml + "</sheetData></worksheet>";
}

std::vector<ZipEintrag> mappenTeile(const Mappenteile& teile) {
  std::string typen =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
      R"(<Default Extension="xml" ContentType="application/xml"/>)"
      R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)";
  std::string mappe =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
      R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)";
  // The workbook schema wants workbookPr ahead of sheets.
  if (!teile.workbookPr.empty()) mappe += "<workbookPr " + teile.workbookPr + "/>";
  mappe += "<sheets>";
  std::string beziehungen =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  const std::string art = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

  std::vector<ZipEintrag> blaetter;
  for (std::size_t i = 0; i < teile.blaetter.size(); ++i) {
    // One number ties a sheet's parts together: the second sheet has sheet2.xml, sheetId 2 and
    // rId2.
    const std::string n = std::to_string(i + 1);
    // Relative to xl/, as the relationship target needs it; the content type and the entry name
    // put the folder in front.
    const std::string teil = "worksheets/sheet" + n + ".xml";
    typen += "<Override PartName=\"/xl/" + teil +
             "\" "
             "ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    mappe += "<sheet name=\"" + xmlText(teile.blaetter[i].first) + "\" sheetId=\"" + n +
             "\" r:id=\"rId" + n + "\"/>";
    beziehungen +=
        "<Relationship Id=\"rId" + n + "\" Type=\"" + art + "worksheet\" Target=\"" + teil + "\"/>";
    blaetter.push_back({"xl/" + teil, teile.blaetter[i].second});
  }
  std::vector<ZipEintrag> extra;
  // The ids rIdS and rIdY cannot clash with the numbered ids of the sheets.
  if (!teile.sharedStrings.empty()) {
    beziehungen += "<Relationship Id=\"rIdS\" Type=\"" + art +
                   "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    extra.push_back({"xl/sharedStrings.xml", teile.sharedStrings});
  }
  if (!teile.styles.empty()) {
    beziehungen += "<Relationship Id=\"rIdY\" Type=\"" + art + "styles\" Target=\"styles.xml\"/>";
    extra.push_back({"xl/styles.xml", teile.styles});
  }
  typen += "</Types>";
  mappe += "</sheets></workbook>";
  beziehungen += "</Relationships>";

  std::vector<ZipEintrag> alle = {
      {"[Content_Types].xml", typen},
      {"_rels/.rels",
       R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
       R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
       "<Relationship Id=\"rId1\" Type=\"" +
           art + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml", mappe},
      {"xl/_rels/workbook.xml.rels", beziehungen},
  };
  alle.insert(alle.end(), extra.begin(), extra.end());
  alle.insert(alle.end(), blaetter.begin(), blaetter.end());
  return alle;
}

std::string testmappe(const std::vector<std::pair<std::string, mappe::Zeilen>>& blaetter) {
  Mappenteile teile;
  for (const auto& [name, zeilen] : blaetter) teile.blaetter.emplace_back(name, blattXml(zeilen));
  return zip(mappenTeile(teile));
}

// Stops at the shorter of the two lists, so surplus values are dropped. An empty value still gives
// a row, with the label as its only cell once blattXml() has written it.
mappe::Zeilen meineDatenZeilen(const std::vector<std::string>& werte) {
  mappe::Zeilen zeilen;
  for (std::size_t i = 0; i < werte.size() && i < pflichtangaben.size(); ++i)
    zeilen.push_back({std::string(pflichtangaben[i].beschriftung), werte[i]});
  return zeilen;
}

std::vector<std::string> bewerbungsKopf() {
  std::vector<std::string> kopf;
  for (const Bewerbungsspalte& s : bewerbungsspalten) kopf.emplace_back(s.name);
  return kopf;
}

// The header takes row 1, so the first of bewerbungen lands in row 2.
std::string bewerbungsmappe(const mappe::Zeilen& meineDaten, const mappe::Zeilen& bewerbungen) {
  mappe::Zeilen blatt = {bewerbungsKopf()};
  blatt.insert(blatt.end(), bewerbungen.begin(), bewerbungen.end());
  return testmappe(
      {{std::string(blattMeineDaten), meineDaten}, {std::string(blattBewerbungen), blatt}});
}
