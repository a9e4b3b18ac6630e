/*
 * Collects paragraph text in one expat pass: the element handlers track open paragraphs and text
 * elements in a Leser, and the character handler appends accordingly.
 */
#include "absatztexte.h"

#include <expat.h>

namespace {

struct Leser {
  std::vector<std::string> absaetze;
  // Indices into absaetze, innermost paragraph last; unlike pointers, they stay valid when
  // absaetze reallocates.
  std::vector<std::size_t> offen;
  int imText = 0;
};

}  // namespace

std::optional<std::vector<std::string>> absatzTexte(std::string_view xml) {
  Leser l;
  XML_Parser p = XML_ParserCreate("UTF-8");
  XML_SetUserData(p, &l);
  XML_SetElementHandler(
      p,
      [](void* d, const XML_Char* name, const XML_Char**) {
        auto& l = *static_cast<Leser*>(d);
        const std::string_view n = name;
        if (n == "w:p") {
          l.offen.push_back(l.absaetze.size());
          l.absaetze.emplace_back();
        }
        if (n == "w:t") ++l.imText;
      },
      [](void* d, const XML_Char* name) {
        auto& l = *static_cast<Leser*>(d);
        const std::string_view n = name;
        if (n == "w:p") l.offen.pop_back();
        if (n == "w:t") --l.imText;
      });
  XML_SetCharacterDataHandler(p, [](void* d, const XML_Char* s, int laenge) {
    auto& l = *static_cast<Leser*>(d);
    // Expat may split one text over several calls, so each piece is appended.
    if (l.imText > 0 && !l.offen.empty()) l.absaetze[l.offen.back()].append(s, laenge);
  });
  // The final 1 marks the end of input, so truncated xml fails too.
  const bool gut = XML_Parse(p, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(p);
  if (!gut) return std::nullopt;
  return l.absaetze;
}
