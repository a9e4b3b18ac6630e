// Paragraph filling on any part text, with the values of one letter.
//
// - Without values, and without any "[" in the decoded text, the part comes
//   back byte for byte.
// - A well-formed part stays well-formed (expat decides), and its element
//   tree stays the same except that whole paragraphs may disappear and text
//   elements may change their attributes; character data is not compared. So
//   no span that is not a whole paragraph is removed, and no markup turns
//   into text.
#include <expat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "pruefe.h"
#include "vorlage.h"
#include "zeichenreferenz.h"

namespace {

const felder& briefwerte() {
  static const felder f = {
      {"Firma", "Beispiel & Co. <KG>"},
      {"Ansprechpartner", ""},
      {"Strasse", "Hauptstraße 1"},
      {"PLZ", "01067"},
      {"Ort", "Dresden"},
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
struct knoten {
  std::string name;
  std::vector<std::string> attribute;
  std::vector<std::size_t> kinder;
};

struct baum {
  std::vector<knoten> knoten_{knoten{}};  // [0] holds the root element
  std::vector<std::size_t> stapel{0};
  std::size_t tiefe = 0, hoechsteTiefe = 0;
};

void XMLCALL anfang(void* daten, const XML_Char* name, const XML_Char** atts) {
  auto* b = static_cast<baum*>(daten);
  knoten k{name, {}, {}};
  if (k.name != "w:t")
    for (; *atts; ++atts) k.attribute.emplace_back(*atts);
  const std::size_t id = b->knoten_.size();
  b->knoten_.push_back(std::move(k));
  b->knoten_[b->stapel.back()].kinder.push_back(id);
  b->stapel.push_back(id);
  b->hoechsteTiefe = std::max(b->hoechsteTiefe, b->stapel.size());
}

void XMLCALL schluss(void* daten, const XML_Char*) { static_cast<baum*>(daten)->stapel.pop_back(); }

bool lies(std::string_view xml, baum& b) {
  XML_Parser p = XML_ParserCreate(nullptr);
  XML_SetUserData(p, &b);
  XML_SetElementHandler(p, anfang, schluss);
  const bool gut =
      XML_Parse(p, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(p);
  return gut;
}

// Whether element o of the letter is element e of the template, with some
// of the paragraphs inside it removed. Greedy, since only paragraphs may be
// skipped.
bool entspricht(const baum& vorher, std::size_t e, const baum& nachher, std::size_t o) {
  const knoten& a = vorher.knoten_[e];
  const knoten& b = nachher.knoten_[o];
  if (a.name != b.name || a.attribute != b.attribute) return false;
  std::size_t j = 0;
  for (const std::size_t kind : a.kinder) {
    if (j < b.kinder.size() && entspricht(vorher, kind, nachher, b.kinder[j])) {
      ++j;
      continue;
    }
    if (vorher.knoten_[kind].name != "w:p") return false;
  }
  return j == b.kinder.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  const std::string_view xml(reinterpret_cast<const char*>(daten), groesse);
  PRUEFE(fuelleXML(xml, felder{}) == xml);

  const std::string aus = fuelleXML(xml, briefwerte());
  if (zeichenreferenz::dekodiere(xml).find('[') == std::string::npos) PRUEFE(aus == xml);

  baum vorher;
  if (!lies(xml, vorher)) return 0;
  baum nachher;
  PRUEFE(lies(aus, nachher));
  // The comparison recurses once per level; deeper documents are only
  // checked for well-formedness.
  if (vorher.hoechsteTiefe <= 256) PRUEFE(entspricht(vorher, 0, nachher, 0));
  return 0;
}
