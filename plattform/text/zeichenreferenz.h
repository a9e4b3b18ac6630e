// Decoding of HTML character references in text content.
//
// Named references are the whole table of the HTML standard, including the
// legacy names that also work without a semicolon ("&amp" as "&amp;"); of
// several names that begin at one "&" the longest wins ("&notit;" gives
// "¬it;"). Numeric references are "&#" decimal or "&#x"/"&#X" hexadecimal
// digits, the ";" optional. 128 to 159 map through the standard's
// Windows-1252 table (&#150; is "–"); zero, surrogates and values beyond
// U+10FFFF give U+FFFD; every other value is taken as it is, controls
// included. Anything that is not a reference ("&", "& ", "&#;", "&unknown;")
// stays unchanged, and so do bytes that are not valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace zeichenreferenz {

// s with every character reference replaced by the characters it stands for.
[[nodiscard]] std::string dekodiere(std::string_view s);

}  // namespace zeichenreferenz
