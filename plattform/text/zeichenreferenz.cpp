/*
 * Replaces HTML character references in one pass from left to right. dekodiere copies the text
 * between ampersands unchanged and, by the character after "&", calls numerisch or benannte. Both
 * append what they decoded and return the length consumed, or return 0 and append nothing, in
 * which case the "&" itself is written. Decoded output is not scanned again, so "&amp;lt;" gives
 * "&lt;".
 */
#include "zeichenreferenz.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "text.h"

namespace zeichenreferenz {
namespace {

struct BenannteReferenz {
  std::string_view name;
  std::string_view wert;
};

// The entries must be sorted by name, byte by byte, because finde searches them by bisection. The
// names stand without the "&".
constexpr BenannteReferenz tabelle[] = {
#include "zeichenreferenz_tabelle.inc"
};

constexpr std::size_t laengsterName = [] {
  std::size_t n = 0;
  for (const BenannteReferenz& b : tabelle) n = std::max(n, b.name.size());
  return n;
}();

// Code points 0x80..0x9F as HTML reads them; 0 where the value stays.
constexpr std::array<char32_t, 32> windows1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool istAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int ziffernwert(char c, int basis) {
  if (c >= '0' && c <= '9') return c - '0';
  if (basis == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (basis == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const BenannteReferenz* finde(std::string_view name) {
  const auto* it =
      std::lower_bound(std::begin(tabelle), std::end(tabelle), name,
                       [](const BenannteReferenz& b, std::string_view n) { return b.name < n; });
  return it != std::end(tabelle) && it->name == name ? it : nullptr;
}

// The reference at s[pos] == '&': appends its characters and returns its
// length, or returns 0 when there is none.
std::size_t numerisch(std::string_view s, std::size_t pos, std::string& aus) {
  std::size_t i = pos + 2;  // past "&#"
  int basis = 10;
  if (i < s.size() && (s[i] == 'x' || s[i] == 'X')) {
    basis = 16;
    ++i;
  }
  const std::size_t ziffernAnfang = i;
  // Saturating at 0x110000 keeps long digit runs from wrapping around: even 0x110000 * 16 + 15
  // fits in 32 bits, and a saturated value stays saturated.
  std::uint32_t wert = 0;
  for (int z; i < s.size() && (z = ziffernwert(s[i], basis)) >= 0; ++i)
    wert = std::min<std::uint32_t>(wert * basis + z, 0x110000);  // saturates past U+10FFFF
  // Without a digit, as in "&#;" or "&#x", there is no reference.
  if (i == ziffernAnfang) return 0;
  if (i < s.size() && s[i] == ';') ++i;

  char32_t c = wert;
  if (wert == 0 || wert > 0x10FFFF || (wert >= 0xD800 && wert <= 0xDFFF))
    c = text::ersatzzeichen;
  else if (wert >= 0x80 && wert <= 0x9F && windows1252[wert - 0x80] != 0)
    c = windows1252[wert - 0x80];
  // For "&#150;", 0x96 - 0x80 = 22 selects 0x2013 from the table.
  text::haengeAn(aus, c);
  return i - pos;
}

std::size_t benannte(std::string_view s, std::size_t pos, std::string& aus) {
  const std::string_view rest = s.substr(pos + 1, laengsterName);
  // Trying the longest piece first makes the longest name win: "notit;" shrinks to "not", and the
  // result 4 counts the "&" too.
  for (std::size_t n = rest.size(); n > 0; --n) {
    if (const BenannteReferenz* b = finde(rest.substr(0, n))) {
      aus += b->wert;
      return n + 1;
    }
  }
  return 0;
}

}  // namespace

std::string dekodiere(std::string_view s) {
  std::string aus;
  aus.reserve(s.size());
  std::size_t pos = 0;
  for (std::size_t amp; (amp = s.find('&', pos)) != std::string_view::npos;) {
    aus.append(s, pos, amp - pos);
    std::size_t laenge = 0;
    if (amp + 1 < s.size() && s[amp + 1] == '#')
      laenge = numerisch(s, amp, aus);
    else if (amp + 1 < s.size() && istAlnum(s[amp + 1]))
      laenge = benannte(s, amp, aus);
    if (laenge == 0) {
      aus += '&';
      laenge = 1;
    }
    pos = amp + laenge;
  }
  // Copies what follows the last "&", or the whole text if it has none.
  aus.append(s, pos);
  return aus;
}

}  // namespace zeichenreferenz
