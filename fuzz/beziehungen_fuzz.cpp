// Filling the link targets of a relationship part, on any part text, with
// the values of one letter.
//
// - Without values, and without any "[" or "%5B" in the decoded text, the
//   part comes back byte for byte.
// - A well-formed part stays well-formed (expat decides), and its elements,
//   their attributes and its character data stay the same, except the
//   Target of a Relationship whose TargetMode is "External"; a Target that
//   changed holds no "[" that a value brought: every value is escaped.
#include <expat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "briefwerte.h"
#include "klammer.h"
#include "pruefe.h"
#include "vorlage.h"
#include "zeichenreferenz.h"

namespace {

// What expat reads of a part, in order: each start tag as "<", its name and
// attributes, with the Target of an external Relationship apart; each end
// tag as "</" and its name; character data.
struct Gelesen {
  std::vector<std::string> stuecke;
  std::vector<std::string> ziele;  // the external Targets
};

void XMLCALL anfang(void* daten, const XML_Char* name, const XML_Char** atts) {
  auto& g = *static_cast<Gelesen*>(daten);
  const bool beziehung = std::string_view(name) == "Relationship";
  bool extern_ = false;
  for (const XML_Char** a = atts; *a; a += 2)
    extern_ =
        extern_ || (std::string_view(a[0]) == "TargetMode" && std::string_view(a[1]) == "External");
  std::string s = std::string("<") + name;
  for (; *atts; atts += 2) {
    if (beziehung && extern_ && std::string_view(atts[0]) == "Target") {
      g.ziele.emplace_back(atts[1]);
      continue;
    }
    s += std::string(" ") + atts[0] + "=" + atts[1];
  }
  g.stuecke.push_back(s);
}

void XMLCALL schluss(void* daten, const XML_Char* name) {
  static_cast<Gelesen*>(daten)->stuecke.push_back(std::string("</") + name);
}

// Character data as one piece from tag to tag, "#" before it, however
// expat hands it over.
void XMLCALL zeichen(void* daten, const XML_Char* s, int n) {
  auto& stuecke = static_cast<Gelesen*>(daten)->stuecke;
  if (stuecke.empty() || !stuecke.back().starts_with('#')) stuecke.emplace_back("#");
  stuecke.back().append(s, static_cast<std::size_t>(n));
}

std::optional<Gelesen> lies(std::string_view xml) {
  Gelesen g;
  XML_Parser p = XML_ParserCreate(nullptr);
  XML_SetUserData(p, &g);
  XML_SetElementHandler(p, anfang, schluss);
  XML_SetCharacterDataHandler(p, zeichen);
  const bool gut =
      XML_Parse(p, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(p);
  if (!gut) return std::nullopt;
  return g;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  const std::string_view xml(reinterpret_cast<const char*>(daten), groesse);
  PRUEFE(fuelleBeziehungen(xml, felder{}) == xml);

  const std::string aus = fuelleBeziehungen(xml, schwereBriefwerte);
  if (!klammerDarin(zeichenreferenz::dekodiere(xml))) PRUEFE(aus == xml);

  const std::optional<Gelesen> vorher = lies(xml);
  if (!vorher) return 0;
  const std::optional<Gelesen> nachher = lies(aus);
  PRUEFE(nachher && nachher->stuecke == vorher->stuecke);
  PRUEFE(nachher->ziele.size() == vorher->ziele.size());
  for (std::size_t i = 0; i < vorher->ziele.size(); ++i) {
    const std::string_view v = vorher->ziele[i], n = nachher->ziele[i];
    // Brackets in a target that changed are the template's own.
    if (v != n) PRUEFE(std::count(n.begin(), n.end(), '[') <= std::count(v.begin(), v.end(), '['));
  }
  return 0;
}
