// What the tests of the unit vorlage share: a part's XML seen through a real
// parser (expat), the fixture Brief that writes letters into a folder of its
// own, and a letter held against its template.
#pragma once

#include <expat.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archiv.h"
#include "vorlage.h"

// --- XML seen through a real parser -------------------------------------------

// The paragraph texts of a well-formed part (absatzTexte); a part that is
// not well-formed fails the test.
[[nodiscard]] std::vector<std::string> texteVon(std::string_view xml);

// A part around some body XML, so that the parser knows the prefix w:.
[[nodiscard]] std::string teil(std::string_view body);

// A paragraph of one run with one text element.
[[nodiscard]] std::string absatz(std::string_view text);

// What a word processor needs of a part. Of the blocks: every table cell
// ends with a paragraph (a content control it ends with counts by its own
// last block), every text box keeps one, a paragraph's properties come
// first in it. Of the markers: every bookmark, comment, permission and move
// range that is begun ends, by w:id, and every end has its beginning; every
// complex field that begins ends, and none separates or ends outside one.
// Also counts what must never vanish with a paragraph (references to notes
// and comments, floating drawings), lists every marker in document order,
// and notes for each paragraph the markers in it and where it stands.
struct Pruefer {
  struct Rahmen {
    std::string name;
    char letzter = ' ';  // the last block: 'p', 'x' for any other, ' ' none
    int absaetze = 0;
  };
  // A paragraph, in the order the paragraphs start.
  struct Absatz {
    std::string marken;  // the markers in it, without prefix, each followed by a blank
    std::string stil;    // its w:pStyle
    int eltern = 0;      // the element it stands in, by number
    int platz = 0;       // its place among that element's children
    // It holds what keeps an emptied line: a field character, a reference
    // to a note, VML that does not float.
    bool fest = false;
  };
  struct Element {
    int nummer;
    int kinder = 0;
  };
  std::vector<Rahmen> offen;
  std::map<std::string, int> bereiche;  // pair and id: begun and not yet ended
  int felder = 0;                       // complex fields begun and not yet ended
  int verweise = 0;
  std::vector<std::string> folge;  // every marker and anchor: name and w:id
  std::vector<Absatz> absaetze;
  std::vector<std::string> fehler;
  std::vector<Element> elemente{{0}};  // open, the part's root outside
  std::vector<std::size_t> inAbsatz;   // the paragraphs open, by index
  int naechsteNummer = 1;
  int vmlTiefe = 0;  // elements open from the w:pict or w:object read last on
  bool schwebt = false;

  static std::string attribut(const XML_Char** atts, std::string_view name);
  void marke(std::string_view n, const XML_Char** atts);
  void absatz(std::string_view n, const XML_Char** atts);
  static void start(void* d, const XML_Char* name, const XML_Char** atts);
  static void ende(void* d, const XML_Char* name);
};

// What Pruefer finds in a well-formed part.
[[nodiscard]] Pruefer pruefe(std::string_view xml);

// The markers of each paragraph (Pruefer::Absatz::marken), in the order the
// paragraphs start.
[[nodiscard]] std::vector<std::string> markenVon(const Pruefer& p);

[[nodiscard]] std::vector<std::string> blockFehler(std::string_view xml);

// The value of the attribute name of each element elementName of a
// well-formed part, in order, as a parser reads it.
[[nodiscard]] std::vector<std::string> attributeVon(std::string_view xml,
                                                    std::string_view elementName,
                                                    std::string_view name);

// --- Letters --------------------------------------------------------------------

// Each test in a fresh folder of its own (ordner_), removed at its end.
class Brief : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  [[nodiscard]] std::string pfad(std::string_view name) const;
  // The fixture of this name in tests/daten/vorlage/.
  [[nodiscard]] static std::string vorlage(std::string_view name);
  // The template of this name, opened; one that fails to open ends the test
  // with the exception of value().
  [[nodiscard]] static Vorlage geoeffnet(std::string_view name);
  [[nodiscard]] std::vector<std::string> dateienImOrdner() const;

  std::filesystem::path ordner_;
};

// The archive in the file at pfad; one that cannot be opened fails the test.
[[nodiscard]] archiv::Leser oeffne(const std::string& pfad);

// The letter holds the template's entries in order with their headers, all
// Deflate; unselected contents are byte-identical, text parts well-formed.
// Returns the letter's text parts and changed data parts by name; a data part
// that did not change is checked like an unselected entry.
std::map<std::string, std::string> pruefePaket(const std::string& vorlagePfad,
                                               const std::string& briefPfad);

// The placeholder key and the element of gebunden.docx's custom XML part
// that holds it; a content control is bound to each.
extern const std::vector<std::pair<std::string, std::string>> datenfelder;
