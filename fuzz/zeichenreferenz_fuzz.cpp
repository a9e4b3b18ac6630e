// The character-reference decoder on any bytes, checked against expat for
// what XML also defines.
//
// - Text without "&" comes back unchanged.
// - Valid UTF-8 stays valid UTF-8 (a reference never yields a broken
//   sequence, and invalid input bytes are passed through, not made).
// - No reference is longer in UTF-8 than twice its own text.
// - Where the text is valid XML character data (no markup), expat decodes it the same,
//   except for numeric references to 128..159, which HTML reads as
//   Windows-1252, and line ends, which XML normalises.
#include <expat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pruefe.h"
#include "text.h"
#include "utf8.h"
#include "zeichenreferenz.h"

namespace {

void XMLCALL sammle(void* ziel, const XML_Char* s, int n) {
  static_cast<std::string*>(ziel)->append(s, static_cast<std::size_t>(n));
}

// The character data of <a>s</a> as expat decodes it, or false when that
// is not well-formed.
bool alsXml(std::string_view s, std::string& aus) {
  XML_Parser p = XML_ParserCreate("UTF-8");
  XML_SetUserData(p, &aus);
  XML_SetCharacterDataHandler(p, sammle);
  const std::string doc = "<a>" + std::string(s) + "</a>";
  const bool gut =
      XML_Parse(p, doc.data(), static_cast<int>(doc.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(p);
  return gut;
}

bool hatC1(std::string_view s) {
  for (const char32_t c : text::zeichen(s))
    if (c >= 0x80 && c <= 0x9F) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  const std::string_view s(reinterpret_cast<const char*>(daten), groesse);
  const std::string aus = zeichenreferenz::dekodiere(s);

  if (s.find('&') == std::string_view::npos) PRUEFE(aus == s);
  if (istUtf8(s)) PRUEFE(istUtf8(aus));
  PRUEFE(aus.size() <= 2 * s.size());

  std::string xml;
  if (s.find_first_of("<\r") == std::string_view::npos && alsXml(s, xml) && !hatC1(xml))
    PRUEFE(aus == xml);
  return 0;
}
