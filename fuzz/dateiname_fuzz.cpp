// The letter's file name for any applicant name, company and position.
//
// The name always ends in ".docx"; before it stand at most
// dateinamenHoechstlaenge code points, no character Windows forbids
// (< > : " / \ | ? * and U+0000..U+001F), no white space but single blanks
// between words, and no dot or blank at the end. Valid UTF-8 in gives valid
// UTF-8 out, and the same inputs give the same name.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dateiname.h"
#include "pruefe.h"
#include "text.h"
#include "utf8.h"

namespace {

bool verboten(char32_t c) {
  return c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '/' || c == '\\' ||
         c == '|' || c == '?' || c == '*';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  FuzzedDataProvider eingabe(daten, groesse);
  const std::string name = eingabe.ConsumeRandomLengthString(400);
  zeile z;
  z.firma = eingabe.ConsumeRandomLengthString(400);
  z.stelle = eingabe.ConsumeRemainingBytesAsString();

  const std::string datei = dateiname(name, z);
  PRUEFE(datei == dateiname(name, z));
  PRUEFE(datei.ends_with(".docx"));
  const std::string_view stamm = std::string_view(datei).substr(0, datei.size() - 5);
  PRUEFE(text::zeichen(stamm).size() <= dateinamenHoechstlaenge);
  PRUEFE(stamm.empty() || (stamm.back() != '.' && stamm.back() != ' '));
  for (const char32_t c : text::zeichen(stamm)) PRUEFE(!verboten(c));
  for (const unsigned char b : datei) PRUEFE(b >= 0x20);  // no stray control byte either

  // Bytes that are no UTF-8 never come from a workbook; around them a
  // removed character can join two halves into a new one, so the rest holds
  // for valid text only.
  if (!istUtf8(name) || !istUtf8(z.firma) || !istUtf8(z.stelle)) return 0;
  PRUEFE(istUtf8(datei));
  PRUEFE(!stamm.starts_with(' ') && stamm.find("  ") == std::string_view::npos);
  for (const char32_t c : text::zeichen(stamm)) PRUEFE(c == ' ' || !text::istLeerraum(c));
  return 0;
}
