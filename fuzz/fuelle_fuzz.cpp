// Paragraph filling on any part text, with the values of one letter.
//
// - Without values, and without any "[" or "%5B" (a bracket in a link
//   target) in the decoded text, the part comes back byte for byte.
// - A well-formed part stays well-formed (expat decides), and its element
//   tree stays the same except that whole paragraphs may disappear, and so
//   may the elements of non-breaking and optional hyphens (inside a
//   placeholder), text elements may change their attributes, a simple
//   field its instruction (w:instr, where it holds a link target), and a
//   text element may be followed by pairs of a bare <w:br/> and a text
//   element without child elements (the line breaks of a value, or a CR
//   the template wrote as a reference); character data is not compared. So
//   no span that is not a whole paragraph or such a hyphen is removed, and
//   no markup turns into text.
// - A paragraph that disappears takes nothing along that reaches beyond it:
//   no section break, reference to a note or comment, or floating drawing,
//   and no half of a bookmark, comment, permission or move range, or of a
//   complex field, whose other half lies outside it.
#include <expat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "klammer.h"
#include "pruefe.h"
#include "vorlage.h"
#include "zeichenreferenz.h"

namespace {

const felder& briefwerte() {
  static const felder f = {
      {"Firma", "Beispiel & Co. <KG>"},
      {"Ansprechpartner", ""},
      {"Strasse", "Hauptstraße 1\nHinterhaus"},
      {"PLZ", "01067"},
      {"Ort", "Dresden\r\nNeustadt\r"},
      {"Stelle", "[Firma]"},
      {"Briefanrede", "Sehr geehrte Damen und Herren"},
      {"Datum", "16.12.2026"},
      {"Mein Wohnort", " \t "},
      {"Mein Name", "Anna Beispiel"},
      {"Meine Straße", "Weg 2"},
      {"Meine PLZ und Ort", "01067 Dresden"},
      {"Mein Telefon", "0351 123"},
      {"Meine E-Mail", "anna@example.org"},
  };
  return f;
}

// The element tree of a part: names and attributes, no character data.
struct Knoten {
  std::string name;
  std::vector<std::string> attribute;
  std::vector<std::size_t> kinder;
};

struct Baum {
  std::vector<Knoten> knoten{Knoten{}};  // [0] holds the root element
  std::vector<std::size_t> stapel{0};
  std::size_t hoechsteTiefe = 0;
};

void XMLCALL anfang(void* daten, const XML_Char* name, const XML_Char** atts) {
  auto* b = static_cast<Baum*>(daten);
  Knoten k{name, {}, {}};
  if (k.name != "w:t")
    for (; *atts; atts += 2) {
      if (k.name == "w:fldSimple" && std::string_view(atts[0]) == "w:instr") continue;
      k.attribute.emplace_back(atts[0]);
      k.attribute.emplace_back(atts[1]);
    }
  const std::size_t id = b->knoten.size();
  b->knoten.push_back(std::move(k));
  b->knoten[b->stapel.back()].kinder.push_back(id);
  b->stapel.push_back(id);
  b->hoechsteTiefe = std::max(b->hoechsteTiefe, b->stapel.size());
}

void XMLCALL schluss(void* daten, const XML_Char*) { static_cast<Baum*>(daten)->stapel.pop_back(); }

bool lies(std::string_view xml, Baum& b) {
  XML_Parser p = XML_ParserCreate(nullptr);
  XML_SetUserData(p, &b);
  XML_SetElementHandler(p, anfang, schluss);
  const bool gut =
      XML_Parse(p, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(p);
  return gut;
}

std::string attribut(const Knoten& k, std::string_view name) {
  for (std::size_t i = 0; i + 1 < k.attribute.size(); i += 2)
    if (k.attribute[i] == name) return k.attribute[i + 1];
  return "";
}

// What a paragraph holds of the markers that tie it to the rest of the
// document: pairs by kind and id (starts count up, ends down, in order),
// the depth of complex fields, and whether anything broke the order or
// must stay where it is.
struct Marken {
  std::map<std::string, int> paare;
  int felder = 0;
  bool gebunden = false;

  void sammle(const Baum& b, std::size_t id) {
    const Knoten& k = b.knoten[id];
    const std::string_view n = k.name;
    if (n == "w:sectPr" || n == "w:footnoteReference" || n == "w:endnoteReference" ||
        n == "w:commentReference" || n == "wp:anchor" || n == "w:pict" || n == "w:object")
      gebunden = true;
    if (n == "w:fldChar") {
      const std::string typ = attribut(k, "w:fldCharType");
      if (typ == "begin") ++felder;
      if ((typ == "separate" || typ == "end") && felder == 0) gebunden = true;
      if (typ == "end" && felder > 0) --felder;
    }
    for (const std::string paar :
         {"w:bookmark", "w:commentRange", "w:perm", "w:moveFromRange", "w:moveToRange"}) {
      const std::string schluessel = paar + " " + attribut(k, "w:id");
      if (n == paar + "Start") ++paare[schluessel];
      if (n == paar + "End" && --paare[schluessel] < 0) gebunden = true;
    }
    for (const std::size_t kind : k.kinder) sammle(b, kind);
  }
  [[nodiscard]] bool reichtHinaus() const {
    return gebunden || felder != 0 ||
           std::ranges::any_of(paare, [](const auto& p) { return p.second != 0; });
  }
};

// Whether the template's paragraph p may disappear: it holds nothing that
// reaches beyond it.
bool darfGehen(const Baum& vorher, std::size_t p) {
  Marken m;
  m.sammle(vorher, p);
  return !m.reichtHinaus();
}

// Whether the letter's children of b from j on begin with a line break
// that the filling added behind a text element: a <w:br/> without
// attributes or content, then a text element without child elements.
bool zugefuegterUmbruch(const Baum& nachher, const Knoten& b, std::size_t j) {
  if (j + 1 >= b.kinder.size()) return false;
  const Knoten& br = nachher.knoten[b.kinder[j]];
  const Knoten& t = nachher.knoten[b.kinder[j + 1]];
  return br.name == "w:br" && br.attribute.empty() && br.kinder.empty() && t.name == "w:t" &&
         t.kinder.empty();
}

// Whether element o of the letter is element e of the template, with some
// of the paragraphs inside it removed and line breaks added behind its text
// elements. Greedy, since only paragraphs may be skipped; where the
// template goes on with a break and a text element that match the letter's,
// they are taken as the template's own.
bool entspricht(const Baum& vorher, std::size_t e, const Baum& nachher, std::size_t o) {
  const Knoten& a = vorher.knoten[e];
  const Knoten& b = nachher.knoten[o];
  if (a.name != b.name || a.attribute != b.attribute) return false;
  std::size_t j = 0;
  for (std::size_t i = 0; i < a.kinder.size(); ++i) {
    const std::size_t kind = a.kinder[i];
    if (j < b.kinder.size() && entspricht(vorher, kind, nachher, b.kinder[j])) {
      ++j;
      if (vorher.knoten[kind].name != "w:t") continue;
      while (zugefuegterUmbruch(nachher, b, j) &&
             !(i + 2 < a.kinder.size() &&
               entspricht(vorher, a.kinder[i + 1], nachher, b.kinder[j]) &&
               entspricht(vorher, a.kinder[i + 2], nachher, b.kinder[j + 1])))
        j += 2;
      continue;
    }
    const std::string_view name = vorher.knoten[kind].name;
    if (name == "w:noBreakHyphen" || name == "w:softHyphen") continue;  // part of a placeholder
    if (name != "w:p" || !darfGehen(vorher, kind)) return false;
  }
  return j == b.kinder.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  const std::string_view xml(reinterpret_cast<const char*>(daten), groesse);
  PRUEFE(fuelleXML(xml, felder{}) == xml);

  const std::string aus = fuelleXML(xml, briefwerte());
  if (!klammerDarin(zeichenreferenz::dekodiere(xml))) PRUEFE(aus == xml);

  Baum vorher;
  if (!lies(xml, vorher)) return 0;
  Baum nachher;
  PRUEFE(lies(aus, nachher));
  // The comparison recurses once per level; deeper documents are only
  // checked for well-formedness.
  if (vorher.hoechsteTiefe <= 256) PRUEFE(entspricht(vorher, 0, nachher, 0));
  return 0;
}
