// Reading a 100,000-row "Bewerbungen" sheet, against the floor of only
// inflating the sheet entry and tokenising its XML with expat.
//
//   mappe_bench                     both benchmarks, then the peak memory of
//                                   reading, measured in a fresh process
//   mappe_bench --speicher DATEI    only reads DATEI once and prints the
//                                   process's peak resident memory
//   mappe_bench --erzeuge DATEI     only writes the generated workbook
//
// The workbook is generated at start into a temporary folder, written the way
// spreadsheet programs write it: shared strings, r attributes on every row
// and cell, postal codes as numbers under the style 00000.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dateien.h"
#include "mappe.h"
#include "namen.h"
#include "xmlstrom.h"

namespace {

// Data rows only. The heading row comes on top, so the sheet ends at row 100001.
constexpr int zeilenAnzahl = 100000;

// Gives the column letters from a zero-based index, 0 as "A" and 8 as "I". It yields a single
// letter, so j must stay within 0 to 25.
std::string spalte(int j) { return std::string(1, static_cast<char>('A' + j)); }

// Escapes just the two characters that may not stand bare in element text. Quotes stay as they
// are, so the result does not fit inside an attribute value.
std::string xmlText(const std::string& s) {
  std::string aus;
  for (const char c : s) {
    if (c == '&')
      aus += "&amp;";
    else if (c == '<')
      aus += "&lt;";
    else
      aus += c;
  }
  return aus;
}

// The two parts belong together: the text cells in blatt hold positions in the string list of
// texte, so neither can be paired with one from another call.
struct Erzeugt {
  std::string blatt, texte;
};

// Appends the sheet row by row to one string and collects the shared strings on the way. The
// string table is written last, because its entries and their number are known only after the last
// row.
Erzeugt erzeugeBlatt() {
  const std::vector<std::string> namen = {
      "Müller", "Schmidt", "Schneider", "Fischer", "Weber",   "Meyer",     "Wagner",
      "Becker", "Schulz",  "Hoffmann",  "Schäfer", "Koch",    "Bauer",     "Richter",
      "Klein",  "Wolf",    "Schröder",  "Neumann", "Schwarz", "Zimmermann"};
  const std::vector<std::string> vornamen = {"Anna",  "Lena", "Marie", "Sophie", "Laura", "Julia",
                                             "Sarah", "Lisa", "Jonas", "Lukas",  "Felix", "Paul",
                                             "Leon",  "Max",  "Tim",   "Jan"};
  const std::vector<std::string> branchen = {
      "Maschinenbau", "Logistik",       "Software",     "Elektrotechnik", "Bau",
      "Medien",       "Versicherungen", "Pharma",       "Handel",         "Beratung",
      "Energie",      "Immobilien",     "Lebensmittel", "Textil",         "Automobil"};
  // One of these holds an ampersand, which has to pass through xmlText before it reaches the
  // string table.
  const std::vector<std::string> formen = {"GmbH", "GmbH & Co. KG", "AG", "KG", "e. K."};
  const std::vector<std::string> strassen = {
      "Hauptstraße", "Bahnhofstraße",   "Gartenweg",   "Schillerstraße",         "Goethestraße",
      "Am Markt",    "Industriestraße", "Lindenallee", "Friedrich-Ebert-Straße", "Mühlenweg"};
  const std::vector<std::string> orte = {"Berlin",
                                         "Hamburg",
                                         "München",
                                         "Köln",
                                         "Frankfurt am Main",
                                         "Stuttgart",
                                         "Düsseldorf",
                                         "Leipzig",
                                         "Dortmund",
                                         "Essen",
                                         "Bremen",
                                         "Dresden",
                                         "Hannover",
                                         "Nürnberg",
                                         "Halle (Saale)",
                                         "Freiburg im Breisgau"};
  const std::vector<std::string> stellen = {
      "Sachbearbeiterin Buchhaltung",     "Softwareentwickler (m/w/d)",
      "Projektleitung Vertrieb",          "Kaufmännische Assistenz",
      "Werkstudentin Marketing",          "Teamleitung Kundenservice",
      "Ausbildung zum Industriekaufmann", "Elektroniker für Betriebstechnik"};
  const std::vector<std::string> status = {"offen", "versendet", "Absage", "Gespräch am 12.03."};

  // A text's position here is the number its cells refer to, so entries may only be appended,
  // never sorted or removed.
  std::vector<std::string> texte;
  std::map<std::string, int> index;
  // Returns the number of a text, adding it at first use. The size is taken before push_back and
  // so equals the new position: the first text gets 0, the next different one 1, and a repeat of
  // the first gets 0 again without growing the list.
  const auto geteilt = [&](const std::string& s) {
    auto [it, neu] = index.try_emplace(s, static_cast<int>(texte.size()));
    if (neu) texte.push_back(s);
    return it->second;
  };

  // Row 1 names every column the program reads; the rows below fill the
  // first nine, Firma to Status, as most lists do.
  const std::string spalten = std::to_string(bewerbungsspalten.size());
  std::string blatt =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      "\n"
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
      R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
      R"(<dimension ref="A1:)" +
      spalte(static_cast<int>(bewerbungsspalten.size()) - 1) + std::to_string(zeilenAnzahl + 1) +
      R"("/><sheetViews><sheetView workbookViewId="0"/></sheetViews>)"
      R"(<sheetFormatPr defaultRowHeight="15"/><cols><col min="1" max=")" +
      spalten + R"(" width="20" customWidth="1"/></cols><sheetData>)";
  // Appends a cell whose value is the text's number in the string table, which t="s" tells the
  // reader. The text itself is escaped later, when the table is written. Cells land in the order
  // of the calls, so call it with rising columns.
  const auto zelleText = [&](int j, int r, const std::string& s) {
    blatt += "<c r=\"" + spalte(j) + std::to_string(r) + "\" t=\"s\"><v>" +
             std::to_string(geteilt(s)) + "</v></c>";
  };
  blatt += "<row r=\"1\" spans=\"1:" + spalten + "\">";
  for (std::size_t j = 0; j < bewerbungsspalten.size(); ++j)
    zelleText(static_cast<int>(j), 1, std::string(bewerbungsspalten[j].name));
  blatt += "</row>";
  // A fixed seed makes the draws the same in each run, so timings are taken on the same data.
  unsigned zufall = 12345;
  // Draws a number from 0 to n - 1; n must not be 0. The multiplication wraps around by design,
  // which is defined for unsigned. The lowest bits of such a generator repeat after a few steps,
  // the very lowest merely alternating, so eight are dropped. With 32-bit unsigned, the first
  // state is 3554416254, shifted 13884438, and n = 20 gives 18.
  const auto wuerfel = [&](std::size_t n) {
    zufall = zufall * 1103515245u + 12345u;
    return static_cast<std::size_t>((zufall >> 8) % n);
  };
  for (int i = 0; i < zeilenAnzahl; ++i) {
    // Row numbers start at 1 and row 1 is the heading, so i = 0 becomes row 2 and i = 99999 row
    // 100001, the end given in the dimension.
    const int r = i + 2;
    blatt += "<row r=\"" + std::to_string(r) + "\" spans=\"1:9\">";
    // The counter runs from 0 to 996 and starts over. With 20 names, 15 trades and 5 legal forms,
    // 1,495,500 different texts are possible, so this column feeds the string table far more than
    // the short word lists do.
    zelleText(0, r,
              namen[wuerfel(namen.size())] + " " + branchen[wuerfel(branchen.size())] + " " +
                  std::to_string(i % 997) + " " + formen[wuerfel(formen.size())]);
    zelleText(1, r, wuerfel(2) ? "Frau" : "Herr");
    zelleText(2, r, vornamen[wuerfel(vornamen.size())]);
    zelleText(3, r, namen[wuerfel(namen.size())]);
    // House numbers run from 1 to 180, which allows at most 1,800 different addresses.
    zelleText(4, r, strassen[wuerfel(strassen.size())] + " " + std::to_string(1 + wuerfel(180)));
    // Column index 5, written directly because the cell has no t attribute: its value is the
    // number itself, not a position in the string table. s="1" picks the second cell format of the
    // style sheet, which pads to five digits. Values run from 1067, shown as 01067, to 99066.
    blatt += "<c r=\"F" + std::to_string(r) + "\" s=\"1\"><v>" +
             std::to_string(1067 + wuerfel(98000)) + "</v></c>";
    zelleText(6, r, orte[wuerfel(orte.size())]);
    zelleText(7, r, stellen[wuerfel(stellen.size())]);
    // When the draw is 0, one of five values, the status cell is left out altogether instead of
    // being written empty. The row then ends at column H although its spans still says 1:9.
    if (wuerfel(5) != 0) zelleText(8, r, status[wuerfel(status.size())]);
    blatt += "</row>";
  }
  blatt +=
      R"(</sheetData><pageMargins left="0.7" right="0.7" top="0.78740157499999996" bottom="0.78740157499999996" header="0.3" footer="0.3"/></worksheet>)";

  std::string sst =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      "\n"
      R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count=")" +
      std::to_string(texte.size()) + "\" uniqueCount=\"" + std::to_string(texte.size()) + "\">";
  // Written in the order of texte, since a cell finds its text by position alone.
  for (const auto& t : texte) sst += "<si><t>" + xmlText(t) + "</t></si>";
  sst += "</sst>";
  return {std::move(blatt), std::move(sst)};
}

// The 0 leaves the buffer with the caller: libzip keeps a pointer to inhalt and reads it only in
// zip_close. The string must therefore live unchanged until then, and a temporary must not be
// passed. A negative index from zip_file_add means failure.
bool fuegeHinzu(zip_t* z, const char* name, const std::string& inhalt) {
  zip_source_t* q = zip_source_buffer(z, inhalt.data(), inhalt.size(), 0);
  return q && zip_file_add(z, name, q, ZIP_FL_OVERWRITE) >= 0;
}

// Writes the workbook and returns its bytes.
std::string erzeugeMappe(const std::string& pfad, std::size_t& blattGroesse) {
  const std::string art = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  // Stays alive to the end of the function, as the archive reads both strings from here when it is
  // closed.
  const Erzeugt e = erzeugeBlatt();
  blattGroesse = e.blatt.size();
  const std::string typen =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
      R"(<Default Extension="xml" ContentType="application/xml"/></Types>)";
  const std::string paket =
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      "<Relationship Id=\"rId1\" Type=\"" +
      art + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
  const std::string buch =
      R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
      R"(<sheets><sheet name=")" +
      std::string(blattMeineDaten) + R"(" sheetId="1" r:id="rId1"/><sheet name=")" +
      std::string(blattBewerbungen) + R"(" sheetId="2" r:id="rId2"/></sheets></workbook>)";
  // The ids tie the sheet names in the workbook part to files: rId1 is the empty sheet, rId2 the
  // large one. BM_NurEntpackenUndTokenisieren opens sheet2.xml by its path, so the large sheet has
  // to keep that name.
  const std::string beziehungen =
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      "<Relationship Id=\"rId1\" Type=\"" +
      art +
      "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
      "<Relationship Id=\"rId2\" Type=\"" +
      art +
      "worksheet\" Target=\"worksheets/sheet2.xml\"/>"
      "<Relationship Id=\"rId3\" Type=\"" +
      art +
      "styles\" Target=\"styles.xml\"/>"
      "<Relationship Id=\"rId4\" Type=\"" +
      art + "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
  // Cell formats are counted from 0: the first is the general one, the second the five-digit one
  // that the postal code cells name. Own number formats start at id 164, as lower ids are reserved
  // for built-in ones.
  const std::string stile =
      R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="1"><numFmt numFmtId="164" formatCode="00000"/></numFmts>)"
      R"(<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs></styleSheet>)";
  const std::string leer =
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData/></worksheet>)";

  int fehler = 0;
  // An existing file at this path is emptied first, so no old entries survive.
  zip_t* z = zip_open(pfad.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &fehler);
  if (!z) return {};
  const bool gut = fuegeHinzu(z, "[Content_Types].xml", typen) &&
                   fuegeHinzu(z, "_rels/.rels", paket) && fuegeHinzu(z, "xl/workbook.xml", buch) &&
                   fuegeHinzu(z, "xl/_rels/workbook.xml.rels", beziehungen) &&
                   fuegeHinzu(z, "xl/styles.xml", stile) &&
                   fuegeHinzu(z, "xl/sharedStrings.xml", e.texte) &&
                   fuegeHinzu(z, "xl/worksheets/sheet1.xml", leer) &&
                   fuegeHinzu(z, "xl/worksheets/sheet2.xml", e.blatt);
  // If an entry could not be added, zip_close is not reached and nothing is written. If zip_close
  // itself fails, the archive handle still exists; zip_discard frees it in both cases.
  if (!gut || zip_close(z) != 0) {
    zip_discard(z);
    return {};
  }
  // Reads the finished file back so that the benchmarks can work from memory. An empty string
  // stands for failure, here as above.
  auto bytes = dateien::liesGanz(pfad);
  return bytes ? *bytes : std::string();
}

// Filled by main before the benchmarks run, because a benchmark function receives nothing but its
// state.
std::string mappenBytes;
std::string mappenPfad;

// Each pass opens the workbook and reads the sheet from bytes in memory, so disk access is not
// timed. Releasing the rows and the workbook at the end of the pass is.
void BM_MappeLesen(benchmark::State& state) {
  std::size_t zeilen = 0;
  for (auto _ : state) {
    auto m = mappe::Mappe::ausBytes(mappenBytes);
    // Returning also leaves the timing loop, which a range-based loop does not do by itself after
    // an error.
    if (!m) return state.SkipWithError(m.error().text.c_str());
    auto z = m->zeilen(blattBewerbungen);
    if (!z) return state.SkipWithError(z.error().text.c_str());
    zeilen = z->size();
    benchmark::DoNotOptimize(z->data());
  }
  state.counters["Zeilen"] = static_cast<double>(zeilen);
}

// Opening alone: package, shared strings, styles.
void BM_NurOeffnen(benchmark::State& state) {
  for (auto _ : state) {
    auto m = mappe::Mappe::ausBytes(mappenBytes);
    if (!m) return state.SkipWithError(m.error().text.c_str());
    benchmark::DoNotOptimize(m);
  }
}

// Empty on purpose: with handlers set, expat still has to prepare and hand over names, attributes
// and text, so that cost is part of the floor.
void XMLCALL nichtsStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL nichtsEnde(void*, const XML_Char*) {}
void XMLCALL nichtsText(void*, const XML_Char*, int) {}

// The floor: inflate the sheet entry in chunks of the reader's size and
// tokenise it.
void BM_NurEntpackenUndTokenisieren(benchmark::State& state) {
  for (auto _ : state) {
    zip_error_t fehler;
    zip_error_init(&fehler);
    zip_source_t* q = zip_source_buffer_create(mappenBytes.data(), mappenBytes.size(), 0, &fehler);
    zip_t* z = zip_open_from_source(q, ZIP_RDONLY, &fehler);
    zip_file_t* f = zip_fopen(z, "xl/worksheets/sheet2.xml", 0);
    // A parser that has received its final piece takes no further document, hence a new one per
    // pass.
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetElementHandler(p, nichtsStart, nichtsEnde);
    XML_SetCharacterDataHandler(p, nichtsText);
    for (;;) {
      // The entry is inflated straight into expat's own buffer, which spares a copy. Each
      // XML_GetBuffer is followed by XML_ParseBuffer with the number of bytes actually read.
      void* puffer = XML_GetBuffer(p, static_cast<int>(xmlstrom::stueck));
      const zip_int64_t n = zip_fread(f, puffer, xmlstrom::stueck);
      // A read error is tested first, so a negative length never reaches the parser. A length of 0
      // is the end of the entry and is passed on as the final piece, which lets expat report a
      // document that breaks off.
      if (n < 0 || XML_ParseBuffer(p, static_cast<int>(n), n == 0) != XML_STATUS_OK) {
        state.SkipWithError("Boden: Lesen oder Parsen fehlgeschlagen");
        // Leaves only the reading loop, so the parser, entry and archive below are still released.
        break;
      }
      if (n == 0) break;
    }
    XML_ParserFree(p);
    zip_fclose(f);
    zip_discard(z);
    zip_error_fini(&fehler);
  }
}

BENCHMARK(BM_MappeLesen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NurOeffnen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NurEntpackenUndTokenisieren)->Unit(benchmark::kMillisecond);

// The highest resident memory of the process so far, which Linux gives in KiB. It never falls, so
// memory freed earlier still counts.
long spitzeKiB() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return r.ru_maxrss;
}

// Reads the file once, as the program does, and reports the peak memory.
int messeSpeicher(const char* pfad) {
  // Taken before the workbook is opened, to show how much of the peak the bare process already
  // had.
  const long vorher = spitzeKiB();
  auto m = mappe::Mappe::oeffne(pfad);
  if (!m) return std::printf("%s\n", m.error().text.c_str()), 1;
  auto z = m->zeilen(blattBewerbungen);
  if (!z) return std::printf("%s\n", z.error().text.c_str()), 1;
  // The first figure is the peak of the whole process, with the earlier one not subtracted. 51200
  // KiB is printed as 50.0 MB.
  std::printf(
      "Spitzenspeicher beim Lesen von %zu Zeilen: %.1f MB (Prozess vor dem Lesen: %.1f MB)\n",
      z->size(), static_cast<double>(spitzeKiB()) / 1024.0, static_cast<double>(vorher) / 1024.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Both special modes are handled before the benchmark library sees the arguments. They need
  // exactly one path; any other count falls through to the benchmarks.
  if (argc == 3 && std::string(argv[1]) == "--speicher") return messeSpeicher(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--erzeuge") {
    std::size_t blattGroesse = 0;
    return erzeugeMappe(argv[2], blattGroesse).empty() ? 1 : 0;
  }

  // The process id in the name keeps runs side by side apart.
  const auto ordner =
      std::filesystem::temp_directory_path() / ("mappe_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(ordner);
  mappenPfad = (ordner / mappenName).string();
  std::size_t blattGroesse = 0;
  mappenBytes = erzeugeMappe(mappenPfad, blattGroesse);
  if (mappenBytes.empty()) return std::printf("Die Testmappe ließ sich nicht erzeugen.\n"), 1;
  std::printf("Testmappe: %zu Bytes, Blatt-XML entpackt %zu Bytes\n", mappenBytes.size(),
              blattGroesse);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // Peak memory in a fresh process, so that generating the workbook and the
  // benchmark loop do not count.
  const std::string befehl = "\"" + std::filesystem::read_symlink("/proc/self/exe").string() +
                             "\" --speicher \"" + mappenPfad + "\"";
  // The child writes to the same output. Without the flush, lines still buffered here would appear
  // after the child's when the output goes to a file or pipe.
  std::fflush(stdout);
  const int rc = std::system(befehl.c_str());
  // Only now, since the child reads the workbook from this folder.
  std::filesystem::remove_all(ordner);
  return rc == 0 ? 0 : 1;
}
