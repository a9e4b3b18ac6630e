// Writes hostile workbooks and templates, too large to keep in the
// repository, for werkzeuge/angriff.sh. Each is built as a stream, so none is
// held in memory here either.
//
//   angriff <art> <datei> [anzahl]
//
// anzahl replaces the kind's count (repetitions, entries, depth), to see how
// the cost grows with it.
// Kinds: see arten below. Packages are ZIP files with Deflate entries; a
// bomb declares a small uncompressed size for an entry that inflates to
// gigabytes (its checksum is the true one).
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "zipformat.h"

namespace {

using zipformat::LokalerKopf;
using zipformat::neuerSatz;
using zipformat::setze;
using zipformat::ZentralerSatz;

// Gives the next piece of an entry's content into the string; false at the end.
using Quelle = std::function<bool(std::string&)>;

struct Eintrag {
  std::string name;
  Quelle inhalt;
  std::int64_t angegeben = -1;  // declared uncompressed size; -1: the true one
};

Quelle text(std::string s) {
  return [s = std::move(s), fertig = false](std::string& aus) mutable {
    if (fertig) return false;
    aus = s;
    fertig = true;
    return true;
  };
}

// anfang, then stueck n times, then ende.
Quelle wiederholt(std::string anfang, std::string stueck, std::uint64_t n, std::string ende) {
  return [=, schritt = std::uint64_t{0}](std::string& aus) mutable {
    if (schritt > n + 1) return false;
    aus.clear();
    if (schritt == 0) aus = anfang;
    for (int i = 0; i < 4096 && schritt >= 1 && schritt <= n; ++i, ++schritt) aus += stueck;
    if (schritt == 0)
      ++schritt;
    else if (schritt == n + 1) {
      aus += ende;
      ++schritt;
    }
    return true;
  };
}

// The pieces of each source in turn.
Quelle folge(std::vector<Quelle> teile) {
  return [teile = std::move(teile), i = std::size_t{0}](std::string& aus) mutable {
    for (; i < teile.size(); ++i)
      if (teile[i](aus)) return true;
    return false;
  };
}

// What deflating an entry's content gave: its checksum and both sizes.
struct Gedeflatet {
  std::uint32_t crc = 0;
  std::uint64_t roh = 0, gepackt = 0;
};

// The content of quelle, Deflate-compressed (level 1) into f as it comes.
Gedeflatet deflatiere(const Quelle& quelle, std::FILE* f) {
  z_stream z{};
  deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  Gedeflatet g;
  g.crc = crc32(0, nullptr, 0);
  std::string stueck, aus(1 << 16, '\0');
  Quelle q = quelle;
  bool mehr = true;
  while (mehr) {
    stueck.clear();
    mehr = q(stueck);
    g.crc = crc32(g.crc, reinterpret_cast<const Bytef*>(stueck.data()),
                  static_cast<uInt>(stueck.size()));
    g.roh += stueck.size();
    z.next_in = reinterpret_cast<Bytef*>(stueck.data());
    z.avail_in = static_cast<uInt>(stueck.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(aus.data());
      z.avail_out = static_cast<uInt>(aus.size());
      deflate(&z, mehr ? Z_NO_FLUSH : Z_FINISH);
      const std::size_t n = aus.size() - z.avail_out;
      std::fwrite(aus.data(), 1, n, f);
      g.gepackt += n;
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return g;
}

// The fields the local header and the central directory record share:
// version 2.0, names in UTF-8, Deflate, time and date 0.
zipformat::Eintragsfelder eintragsfelder(const Eintrag& e, const Gedeflatet& g) {
  return {
      .benoetigt = zipformat::versionDeflate,
      .schalter = zipformat::utf8Schalter,
      .methode = zipformat::deflate,
      .crc = g.crc,
      .gepacktGroesse = g.gepackt,
      .groesse = e.angegeben >= 0 ? static_cast<std::uint64_t>(e.angegeben) : g.roh,
      .nameLaenge = e.name.size(),
  };
}

class ZipDatei {
 public:
  explicit ZipDatei(const char* pfad) : f_(std::fopen(pfad, "wb")) {}
  ~ZipDatei() {
    if (f_) std::fclose(f_);
  }
  bool offen() const { return f_ != nullptr; }

  // The local header is written before the data and again, with checksum
  // and sizes, after them.
  void hinzu(const Eintrag& e) {
    const long ort = std::ftell(f_);
    std::string kopf = neuerSatz<LokalerKopf>() + e.name;
    std::fwrite(kopf.data(), 1, kopf.size(), f_);
    const Gedeflatet g = deflatiere(e.inhalt, f_);
    setze<LokalerKopf>(kopf, eintragsfelder(e, g));
    const long ende = std::ftell(f_);
    std::fseek(f_, ort, SEEK_SET);
    std::fwrite(kopf.data(), 1, LokalerKopf::laenge, f_);
    std::fseek(f_, ende, SEEK_SET);

    std::string satz = neuerSatz<ZentralerSatz>();
    setze(satz, ZentralerSatz::erstelltMit, zipformat::versionDeflate);
    setze<ZentralerSatz>(satz, eintragsfelder(e, g));
    setze(satz, ZentralerSatz::lokalerOrt, static_cast<std::uint64_t>(ort));
    zentral_ += satz + e.name;
    ++anzahl_;
  }

  // The central directory and the end records.
  void beende() {
    const std::uint64_t ort = static_cast<std::uint64_t>(std::ftell(f_));
    const std::string ende = zipformat::archivEnde(anzahl_, ort, zentral_.size());
    std::fwrite(zentral_.data(), 1, zentral_.size(), f_);
    std::fwrite(ende.data(), 1, ende.size(), f_);
  }

 private:
  std::FILE* f_;
  std::string zentral_;
  std::uint64_t anzahl_ = 0;
};

// --- Workbooks -------------------------------------------------------------

const std::string xmlKopf = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

std::string zelle(std::string_view ref, std::string_view s) {
  return "<c r=\"" + std::string(ref) + "\" t=\"inlineStr\"><is><t>" + std::string(s) +
         "</t></is></c>";
}

// Sheet 1 "Meine Daten", complete.
std::string meineDaten() {
  const char* paare[][2] = {{"Vorname und Nachname", "Lena Bergmann"},
                            {"Straße und Hausnummer", "Gartenweg 7"},
                            {"PLZ und Wohnort", "04109 Leipzig"},
                            {"Telefon", "0341 2345678"},
                            {"E-Mail", "lena@example.de"}};
  std::string s = xmlKopf + "<worksheet " + ns + "><sheetData>";
  int r = 1;
  for (const auto& p : paare) {
    const std::string n = std::to_string(r++);
    s += "<row r=\"" + n + "\">" + zelle("A" + n, p[0]) + zelle("B" + n, p[1]) + "</row>";
  }
  return s + "</sheetData></worksheet>";
}

const std::string bewerbungKopf = "<row r=\"1\">" + zelle("A1", "Firma") + zelle("B1", "Strasse") +
                                  zelle("C1", "PLZ") + zelle("D1", "Ort") + zelle("E1", "Stelle") +
                                  "</row>";

std::string bewerbung(int r) {
  const std::string n = std::to_string(r);
  return "<row r=\"" + n + "\">" + zelle("A" + n, "Firma " + n) + zelle("B" + n, "Weg 1") +
         zelle("C" + n, "01067") + zelle("D" + n, "Dresden") + zelle("E" + n, "Stelle") + "</row>";
}

// A workbook of the two sheets; extra parts may replace or join the usual ones.
std::vector<Eintrag> mappe(Quelle bewerbungen, std::int64_t angegeben = -1, bool texte = false) {
  std::vector<Eintrag> e;
  e.push_back({"[Content_Types].xml",
               text(xmlKopf +
                    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" "
                    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>")});
  e.push_back(
      {"_rels/.rels",
       text(xmlKopf +
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "officeDocument\" Target=\"xl/workbook.xml\"/>"
            "</Relationships>")});
  e.push_back(
      {"xl/workbook.xml",
       text(xmlKopf + "<workbook " + ns +
            " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
            "relationships\"><sheets>"
            "<sheet name=\"Meine Daten\" sheetId=\"1\" r:id=\"rId1\"/>"
            "<sheet name=\"Bewerbungen\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>")});
  std::string rels =
      xmlKopf +
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
      "Target=\"worksheets/sheet1.xml\"/>"
      "<Relationship Id=\"rId2\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
      "Target=\"worksheets/sheet2.xml\"/>";
  if (texte)
    rels +=
        "<Relationship Id=\"rId3\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "sharedStrings\" Target=\"sharedStrings.xml\"/>";
  e.push_back({"xl/_rels/workbook.xml.rels", text(rels + "</Relationships>")});
  e.push_back({"xl/worksheets/sheet1.xml", text(meineDaten())});
  e.push_back({"xl/worksheets/sheet2.xml", std::move(bewerbungen), angegeben});
  return e;
}

Quelle bewerbungsblatt(std::string zeilen) {
  return text(xmlKopf + "<worksheet " + ns + "><sheetData>" + bewerbungKopf + zeilen +
              "</sheetData></worksheet>");
}

// --- Templates -------------------------------------------------------------

const std::string wns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

std::vector<Eintrag> vorlage(Quelle dokument, std::int64_t angegeben = -1) {
  std::vector<Eintrag> e;
  e.push_back({"[Content_Types].xml",
               text(xmlKopf +
                    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" "
                    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                    "<Override PartName=\"/word/document.xml\" "
                    "ContentType=\"application/"
                    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                    "</Types>")});
  e.push_back(
      {"_rels/.rels",
       text(xmlKopf +
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "officeDocument\" Target=\"word/document.xml\"/>"
            "</Relationships>")});
  e.push_back({"word/document.xml", std::move(dokument), angegeben});
  return e;
}

Quelle dokument(std::string anfang, std::string stueck, std::uint64_t n, std::string ende) {
  return wiederholt(xmlKopf + "<w:document " + wns + "><w:body>" + anfang, std::move(stueck), n,
                    ende + "</w:body></w:document>");
}

// n times auf, the middle, n times zu: a document nested n elements deep.
Quelle verschachtelt(std::string auf, std::string mitte, std::string zu, std::uint64_t n) {
  return folge({wiederholt(xmlKopf + "<w:document " + wns + "><w:body>", std::move(auf), n, mitte),
                wiederholt("", std::move(zu), n, "</w:body></w:document>")});
}

constexpr std::uint64_t gib = std::uint64_t{1} << 30;

std::uint64_t vorgabe = 0;  // anzahl from the command line, 0 if none

std::uint64_t anzahl(std::uint64_t standard) { return vorgabe != 0 ? vorgabe : standard; }

std::vector<Eintrag> viele(std::vector<Eintrag> e, std::uint64_t n) {
  for (std::uint64_t i = 0; i < n; ++i) e.push_back({"x/" + std::to_string(i), text("")});
  return e;
}

const std::map<std::string, std::function<std::vector<Eintrag>()>, std::less<>> arten = {
    // Workbooks.
    {"mappe-bombe",  // the sheet declares 1000 bytes and inflates to 2.5 GiB
     [] {
       return mappe(
           wiederholt(xmlKopf + "<worksheet " + ns + "><sheetData>" + bewerbungKopf,
                      "                ", anzahl(5 * gib / 32), "</sheetData></worksheet>"),
           1000);
     }},
    {"mappe-bombe-ehrlich",  // the same sheet with its true size declared
     [] {
       return mappe(wiederholt(xmlKopf + "<worksheet " + ns + "><sheetData>" + bewerbungKopf,
                               "                ", anzahl(5 * gib / 32),
                               "</sheetData></worksheet>"));
     }},
    {"mappe-eintraege",
     [] { return viele(mappe(bewerbungsblatt(bewerbung(2))), anzahl(1000000)); }},
    {"mappe-texte",  // 10 million shared strings
     [] {
       auto e = mappe(bewerbungsblatt(bewerbung(2)), -1, true);
       e.push_back(
           {"xl/sharedStrings.xml", wiederholt(xmlKopf + "<sst " + ns + ">", "<si><t>a</t></si>",
                                               anzahl(10000000), "</sst>")});
       return e;
     }},
    {"mappe-xfd",  // one row with a cell at XFD
     [] {
       return mappe(bewerbungsblatt(bewerbung(2).substr(0, bewerbung(2).size() - 6) +
                                    zelle("XFD2", "ganz rechts") + "</row>"));
     }},
    {"mappe-xfd-viele",  // 1000 rows with a cell at XFD: 16 million cells
     [] {
       std::string zeilen;
       for (int r = 2; r <= 1001; ++r) {
         const std::string b = bewerbung(r);
         zeilen += b.substr(0, b.size() - 6) + zelle("XFD" + std::to_string(r), "x") + "</row>";
       }
       return mappe(bewerbungsblatt(zeilen));
     }},
    {"mappe-tief",  // a cell nested ten million elements deep
     [] {
       return mappe(wiederholt(xmlKopf + "<worksheet " + ns + "><sheetData>" + bewerbungKopf +
                                   "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Firma</t></is>",
                               "<x>", anzahl(10000000), ""));
     }},
    // Templates.
    {"vorlage-bombe",  // document.xml declares 1000 bytes and inflates to 2.5 GiB
     [] {
       return vorlage(dokument("<w:p><w:r><w:t>", "                ", anzahl(5 * gib / 32),
                               "</w:t></w:r></w:p>"),
                      1000);
     }},
    {"vorlage-eintraege",
     [] {
       return viele(vorlage(dokument("<w:p><w:r><w:t>[Firma]</w:t></w:r></w:p>", "", 0, "")),
                    anzahl(1000000));
     }},
    {"vorlage-tief-absatz",  // 100000 paragraphs nested in each other
     [] {
       return vorlage(
           verschachtelt("<w:p><w:r><w:t>[Firma]</w:t></w:r>", "", "</w:p>", anzahl(100000)));
     }},
    {"vorlage-tief",  // ten million nested elements around one paragraph
     [] {
       return vorlage(verschachtelt("<w:x>", "<w:p><w:r><w:t>[Firma]</w:t></w:r></w:p>", "</w:x>",
                                    anzahl(10000000)));
     }},
    {"vorlage-zeile",  // 100 MB on one line: 2 million paragraphs with placeholders
     [] {
       return vorlage(
           dokument("", "<w:p><w:r><w:t>[Firma] in [Ort]</w:t></w:r></w:p>", anzahl(2000000), ""));
     }},
    {"vorlage-ein-absatz",  // 100 MB on one line: one text element with 14 million placeholders
     [] {
       return vorlage(
           dokument("<w:p><w:r><w:t>", "[Firma] [Ort] ", anzahl(7000000), "</w:t></w:r></w:p>"));
     }},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4 || !arten.contains(argv[1])) {
    std::fputs("angriff <art> <datei> [anzahl]; Arten:", stdout);
    for (const auto& [name, _] : arten) std::printf(" %s", name.c_str());
    std::fputs("\n", stdout);
    return 2;
  }
  if (argc == 4) vorgabe = std::strtoull(argv[3], nullptr, 10);
  ZipDatei z(argv[2]);
  if (!z.offen()) {
    std::printf("angriff: %s lässt sich nicht schreiben\n", argv[2]);
    return 1;
  }
  for (const Eintrag& e : arten.at(argv[1])()) z.hinzu(e);
  z.beende();
  return 0;
}
