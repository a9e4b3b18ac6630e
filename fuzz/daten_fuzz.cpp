// Filling the element texts of a data part (document properties, custom XML
// data), on any part text, with the values of one letter.
//
// - Without values, and without any "[" in the decoded text, the part comes
//   back byte for byte.
// - A well-formed part stays well-formed (expat decides), and only character
//   data outside CDATA sections change, and only where they held a
//   placeholder with a value (its key typed exactly or as it looks): the
//   markup that expat reports (declaration, tags, comments, whole CDATA
//   sections, processing instructions) and every other text keep their
//   bytes.
#include <expat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "briefwerte.h"
#include "pruefe.h"
#include "vorlage.h"
#include "zeichenreferenz.h"

namespace {

using Spannen = std::vector<std::pair<std::size_t, std::size_t>>;  // start, end

// Records the bytes of the event expat reports; the end of an empty-element
// tag has none. A CDATA section becomes one span from its "<![CDATA[" to its
// "]]>".
void XMLCALL merke(void* arg) {
  const auto p = static_cast<XML_Parser>(arg);
  auto& s = *static_cast<Spannen*>(XML_GetUserData(p));
  const auto start = static_cast<std::size_t>(XML_GetCurrentByteIndex(p));
  if (const int n = XML_GetCurrentByteCount(p); n > 0) s.emplace_back(start, start + n);
}
void XMLCALL cdataEnde(void* arg) {
  auto& s = *static_cast<Spannen*>(XML_GetUserData(static_cast<XML_Parser>(arg)));
  const std::size_t start = s.back().first;
  s.pop_back();
  merke(arg);
  s.back().first = start;
}

// The markup of a well-formed part, in order; nullopt when it is not.
std::optional<Spannen> markup(std::string_view xml) {
  Spannen s;
  XML_Parser p = XML_ParserCreate(nullptr);
  XML_SetUserData(p, &s);
  XML_UseParserAsHandlerArg(p);
  XML_SetElementHandler(
      p, [](void* a, const XML_Char*, const XML_Char**) { merke(a); },
      [](void* a, const XML_Char*) { merke(a); });
  XML_SetCommentHandler(p, [](void* a, const XML_Char*) { merke(a); });
  XML_SetCdataSectionHandler(p, merke, cdataEnde);
  XML_SetProcessingInstructionHandler(p,
                                      [](void* a, const XML_Char*, const XML_Char*) { merke(a); });
  XML_SetXmlDeclHandler(p, [](void* a, const XML_Char*, const XML_Char*, int) { merke(a); });
  const bool gut =
      XML_Parse(p, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(p);
  if (!gut) return std::nullopt;
  return s;
}

// Whether the raw text holds, after its references are decoded, a "[", a
// key that wertFuer() finds a value for, exactly or as it looks, and "]".
bool hatPlatzhalter(std::string_view roh) {
  const std::string text = zeichenreferenz::dekodiere(roh);
  for (std::size_t auf = text.find('['); auf != std::string::npos; auf = text.find('[', auf + 1)) {
    const std::size_t zu = text.find_first_of("[]", auf + 1);
    if (zu == std::string::npos) return false;
    if (text[zu] == ']' &&
        wertFuer(schwereBriefwerte, std::string_view(text).substr(auf + 1, zu - auf - 1)))
      return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  const std::string_view xml(reinterpret_cast<const char*>(daten), groesse);
  PRUEFE(fuelleElementtexte(xml, felder{}) == xml);

  const std::string aus = fuelleElementtexte(xml, schwereBriefwerte);
  if (zeichenreferenz::dekodiere(xml).find('[') == std::string::npos) PRUEFE(aus == xml);

  const std::optional<Spannen> vorher = markup(xml);
  if (!vorher) return 0;
  const std::optional<Spannen> nachher = markup(aus);
  PRUEFE(nachher && nachher->size() == vorher->size());
  // The text before each span and after the last.
  std::size_t v = 0, n = 0;
  for (std::size_t i = 0; i <= vorher->size(); ++i) {
    const std::size_t vEnde = i < vorher->size() ? (*vorher)[i].first : xml.size();
    const std::size_t nEnde = i < nachher->size() ? (*nachher)[i].first : aus.size();
    const std::string_view textVorher = xml.substr(v, vEnde - v);
    if (!hatPlatzhalter(textVorher))
      PRUEFE(std::string_view(aus).substr(n, nEnde - n) == textVorher);
    if (i == vorher->size()) break;
    v = (*vorher)[i].second;
    n = (*nachher)[i].second;
    PRUEFE(xml.substr(vEnde, v - vEnde) == std::string_view(aus).substr(nEnde, n - nEnde));
  }
  return 0;
}
