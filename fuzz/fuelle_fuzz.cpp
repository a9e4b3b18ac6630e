// Paragraph filling on any part text, with the values of one letter.
//
// - Without values, and without any "[" or "%5B" (a bracket in a link
//   target) in the decoded text, the part comes back byte for byte.
// - A well-formed part stays well-formed (expat decides).
// - Every marker and anchor of the part is still there, with its
//   attributes and in its order: the starts and ends of bookmarks,
//   comment, permission and move ranges, references to comments, footnotes
//   and endnotes, wp:anchor, w:pict and w:object. So every pair that was
//   whole stays whole.
// - Nothing but blank paragraphs disappears: the element tree stays the
//   same except that whole paragraphs may go that the filling of one
//   paragraph (fuelleAbsatz) calls blank and that hold no section break, no
//   reference to a note and no complex field reaching beyond them; a
//   paragraph may take in markers and runs that hold nothing but their
//   properties and drawings or comment references; the elements of
//   non-breaking and optional hyphens may go (inside a placeholder); text
//   elements may change their attributes, a simple field its instruction
//   (w:instr, where it holds a link target), and a text element may be
//   followed by pairs of a bare <w:br/> and a text element without child
//   elements (the line breaks of a value, or a CR the template wrote as a
//   reference); character data is not compared. So no span that is not a
//   whole paragraph or such a hyphen is removed, and no markup turns into
//   text. For this comparison every paragraph's start tag gets a number as
//   an attribute first, so that a paragraph that goes is never taken for
//   the one after it.
#include <expat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "briefwerte.h"
#include "klammer.h"
#include "pruefe.h"
#include "vorlage.h"
#include "zeichenreferenz.h"

namespace {

// The element tree of a part: names and attributes, no character data.
struct Knoten {
  std::string name;
  std::vector<std::string> attribute;
  std::vector<std::size_t> kinder;
  std::size_t start = 0;  // the element's bytes in the part
  std::size_t ende = 0;
};

struct Baum {
  XML_Parser parser = nullptr;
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
  k.start = static_cast<std::size_t>(XML_GetCurrentByteIndex(b->parser));
  const std::size_t id = b->knoten.size();
  b->knoten.push_back(std::move(k));
  b->knoten[b->stapel.back()].kinder.push_back(id);
  b->stapel.push_back(id);
  b->hoechsteTiefe = std::max(b->hoechsteTiefe, b->stapel.size());
}

void XMLCALL schluss(void* daten, const XML_Char*) {
  auto* b = static_cast<Baum*>(daten);
  b->knoten[b->stapel.back()].ende = static_cast<std::size_t>(XML_GetCurrentByteIndex(b->parser) +
                                                              XML_GetCurrentByteCount(b->parser));
  b->stapel.pop_back();
}

bool lies(std::string_view xml, Baum& b) {
  XML_Parser p = XML_ParserCreate(nullptr);
  b.parser = p;
  XML_SetUserData(p, &b);
  XML_SetElementHandler(p, anfang, schluss);
  const bool gut =
      XML_Parse(p, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(p);
  b.parser = nullptr;
  return gut;
}

std::string attribut(const Knoten& k, std::string_view name) {
  for (std::size_t i = 0; i + 1 < k.attribute.size(); i += 2)
    if (k.attribute[i] == name) return k.attribute[i + 1];
  return "";
}

constexpr std::string_view paare[] = {"w:bookmark", "w:commentRange", "w:perm", "w:moveFromRange",
                                      "w:moveToRange"};

bool istPaarmarke(std::string_view n) {
  return std::ranges::any_of(paare, [&](std::string_view p) {
    return n.starts_with(p) && (n.substr(p.size()) == "Start" || n.substr(p.size()) == "End");
  });
}

bool istMarke(std::string_view n) {
  return istPaarmarke(n) || n == "w:commentReference" || n == "w:footnoteReference" ||
         n == "w:endnoteReference" || n == "wp:anchor" || n == "w:pict" || n == "w:object";
}

// The markers and anchors below b.knoten[id], in document order, each with
// its attributes.
void sammleMarken(const Baum& b, std::size_t id, std::vector<std::string>& aus) {
  const Knoten& k = b.knoten[id];
  if (istMarke(k.name)) {
    std::string m = k.name;
    for (const std::string& a : k.attribute) m += "\n" + a;
    aus.push_back(std::move(m));
  }
  for (const std::size_t kind : k.kinder) sammleMarken(b, kind, aus);
}

// Whether anything below knoten[id] keeps an emptied paragraph: a section
// break, a reference to a note, a complex field reaching beyond it.
struct Halt {
  int felder = 0;
  bool gebunden = false;

  void sammle(const Baum& b, std::size_t id) {
    const Knoten& k = b.knoten[id];
    const std::string_view n = k.name;
    if (n == "w:sectPr" || n == "w:footnoteReference" || n == "w:endnoteReference") gebunden = true;
    if (n == "w:fldChar") {
      const std::string typ = attribut(k, "w:fldCharType");
      if (typ == "begin") ++felder;
      if ((typ == "separate" || typ == "end") && felder == 0) gebunden = true;
      if (typ == "end" && felder > 0) --felder;
    }
    for (const std::size_t kind : k.kinder) sammle(b, kind);
  }
};

// Whether the template's paragraph p may disappear: the filling of it alone
// calls it blank, and it holds nothing that keeps it.
bool darfGehen(std::string_view xml, const Baum& vorher, std::size_t p) {
  const Knoten& k = vorher.knoten[p];
  if (!fuelleAbsatz(xml.substr(k.start, k.ende - k.start), schwereBriefwerte).leer) return false;
  Halt h;
  h.sammle(vorher, p);
  return !h.gebunden && h.felder == 0;
}

// Whether the letter's element b, a child of a paragraph, is one that a
// blank paragraph handed on: a marker of a pair, or a run that holds
// nothing but its properties and drawings or comment references.
bool weitergegeben(const Baum& nachher, const Knoten& b) {
  if (istPaarmarke(b.name)) return true;
  if (b.name != "w:r") return false;
  return std::ranges::all_of(b.kinder, [&](std::size_t kind) {
    const std::string_view n = nachher.knoten[kind].name;
    return n == "w:rPr" || n == "w:drawing" || n == "mc:AlternateContent" || n == "w:pict" ||
           n == "w:object" || n == "w:commentReference";
  });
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
// of the paragraphs inside it removed, elements handed on from those put
// into its paragraphs, and line breaks added behind its text elements.
// Greedy, since the paragraphs carry numbers; where the template goes on
// with a break and a text element that match the letter's, they are taken
// as the template's own.
bool entspricht(std::string_view xml, const Baum& vorher, std::size_t e, const Baum& nachher,
                std::size_t o) {
  const Knoten& a = vorher.knoten[e];
  const Knoten& b = nachher.knoten[o];
  if (a.name != b.name || a.attribute != b.attribute) return false;
  std::size_t j = 0;
  for (std::size_t i = 0; i < a.kinder.size(); ++i) {
    const std::size_t kind = a.kinder[i];
    bool passt = false;
    while (j < b.kinder.size() && !(passt = entspricht(xml, vorher, kind, nachher, b.kinder[j])) &&
           a.name == "w:p" && weitergegeben(nachher, nachher.knoten[b.kinder[j]]))
      ++j;
    if (passt) {
      ++j;
      if (vorher.knoten[kind].name != "w:t") continue;
      while (zugefuegterUmbruch(nachher, b, j) &&
             !(i + 2 < a.kinder.size() &&
               entspricht(xml, vorher, a.kinder[i + 1], nachher, b.kinder[j]) &&
               entspricht(xml, vorher, a.kinder[i + 2], nachher, b.kinder[j + 1])))
        j += 2;
      continue;
    }
    const std::string_view name = vorher.knoten[kind].name;
    if (name == "w:noBreakHyphen" || name == "w:softHyphen") continue;  // part of a placeholder
    if (name != "w:p" || !darfGehen(xml, vorher, kind)) return false;
  }
  while (j < b.kinder.size() && a.name == "w:p" &&
         weitergegeben(nachher, nachher.knoten[b.kinder[j]]))
    ++j;
  return j == b.kinder.size();
}

// xml with an attribute fz:n="<number>" in the start tag of every paragraph.
std::string numeriert(std::string_view xml) {
  std::string aus;
  int n = 0;
  for (std::size_t pos = 0;;) {
    const std::size_t p = xml.find("<w:p", pos);
    if (p == std::string_view::npos || p + 4 >= xml.size()) {
      aus += xml.substr(pos);
      return aus;
    }
    aus += xml.substr(pos, p + 4 - pos);
    pos = p + 4;
    if (std::string_view(" \t\r\n/>").find(xml[pos]) != std::string_view::npos)
      aus += " fz:n='" + std::to_string(++n) + "'";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  const std::string_view xml(reinterpret_cast<const char*>(daten), groesse);
  PRUEFE(fuelleXML(xml, felder{}) == xml);

  const std::string aus = fuelleXML(xml, schwereBriefwerte);
  if (!klammerDarin(zeichenreferenz::dekodiere(xml))) PRUEFE(aus == xml);

  Baum vorher;
  if (!lies(xml, vorher)) return 0;
  Baum nachher;
  PRUEFE(lies(aus, nachher));
  std::vector<std::string> markenVorher;
  std::vector<std::string> markenNachher;
  sammleMarken(vorher, 0, markenVorher);
  sammleMarken(nachher, 0, markenNachher);
  PRUEFE(markenNachher == markenVorher);

  // The comparisons recurse once per level; deeper documents are only
  // checked as above.
  const std::string mitNummern = numeriert(xml);
  Baum gezaehlt;
  if (vorher.hoechsteTiefe > 256 || !lies(mitNummern, gezaehlt)) return 0;
  Baum gefuellt;
  PRUEFE(lies(fuelleXML(mitNummern, schwereBriefwerte), gefuellt));
  PRUEFE(entspricht(mitNummern, gezaehlt, 0, gefuellt, 0));
  return 0;
}
