#include "zeichenreferenz.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Expected values checked against Python's html.unescape, except where
// Python drops a character that the HTML standard keeps (marked).
TEST(Zeichenreferenz, DekodiertWieHtml) {
  struct Fall {
    std::string eingabe;
    std::string erwartet;
  };
  const std::vector<Fall> faelle = {
      // named, with and without semicolon, longest prefix
      {"&amp;", "&"},
      {"&amp", "&"},
      {"&AMP;", "&"},
      {"&lt;&gt;&quot;&apos;", "<>\"'"},
      {"&notit;",
       "\xC2\xAC"
       "it;"},
      {"&notin;", "\xE2\x88\x89"},
      {"&not", "\xC2\xAC"},
      {"&copy2024",
       "\xC2\xA9"
       "2024"},
      {"&ampx", "&x"},
      {"&Eacute;cole",
       "\xC3\x89"
       "cole"},
      {"&auml;&ouml;&uuml;&szlig;", "äöüß"},
      {"&nbsp;x", "\xC2\xA0x"},
      {"&NotNestedGreaterGreater;", "\xE2\xAA\xA2\xCC\xB8"},  // two code points
      {"&ThickSpace;", "\xE2\x81\x9F\xE2\x80\x8A"},
      {"&CounterClockwiseContourIntegral;", "\xE2\x88\xB3"},  // the longest name
      {"&amp;amp;", "&amp;"},                                 // decoded once only
      // not references
      {"&unknown;", "&unknown;"},
      {"&Amp;", "&Amp;"},
      {"& ", "& "},
      {"&", "&"},
      {"a&b", "a&b"},
      {"&;", "&;"},
      {"&#", "&#"},
      {"&#;", "&#;"},
      {"&#x;", "&#x;"},
      {"&#xZ", "&#xZ"},
      // numeric
      {"&#65;", "A"},
      {"&#65", "A"},
      {"&#x41;", "A"},
      {"&#X41;", "A"},
      {"&#x000041;", "A"},
      {"&#38;lt;", "&lt;"},
      {"&#0;", "\xEF\xBF\xBD"},
      {"&#128;", "\xE2\x82\xAC"},
      {"&#150;", "\xE2\x80\x93"},
      {"&#159;", "\xC5\xB8"},
      {"&#129;", "\xC2\x81"},  // no entry in the table: kept
      {"&#xD800;", "\xEF\xBF\xBD"},
      {"&#x110000;", "\xEF\xBF\xBD"},
      {"&#99999999999999999;", "\xEF\xBF\xBD"},
      {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},  // Python drops noncharacters; HTML keeps them
      {"&#1;", "\x01"},                    // likewise for controls
      // bytes that are not UTF-8 pass unchanged
      {"\xFF&amp;\xC3", "\xFF&\xC3"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.eingabe);
    EXPECT_EQ(zeichenreferenz::dekodiere(f.eingabe), f.erwartet);
  }
}

}  // namespace
