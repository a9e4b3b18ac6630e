/*
 * Decodes, encodes, classifies and quotes UTF-8 text one character at a time. The functions that
 * walk a string step by the length dekodiere reports, which is at least 1, so damaged input cannot
 * stall a loop. formVon holds the rules for lead bytes, which dekodiere and offenesEnde share, so
 * both agree on what can become a valid sequence. Case mapping and categories come from utf8proc,
 * while white space is decided by a fixed list.
 */
#include "text.h"

#include <algorithm>

#include <utf8proc.h>

namespace text {
namespace {

constexpr bool istFolgebyte(unsigned char b) { return (b & 0xC0) == 0x80; }

// Only the offending byte is consumed, and decoding starts afresh at the next: E2 41 gives U+FFFD
// and then "A". Length 1 also tells it from a real U+FFFD, which takes three bytes; zitiert relies
// on that.
constexpr Zeichen ungueltig{ersatzzeichen, 1};

// The valid range of the second byte depends on the first, which rules out
// overlong forms, surrogates and values beyond U+10FFFF in one check.
struct Form {
  std::size_t laenge;
  unsigned char min2, max2;
};

// Length 0 marks bytes that begin no multi-byte sequence: ASCII, continuation bytes, C0, C1 and F5
// upwards. E0 and ED must be tested before the range E1..EF; otherwise ED A0 80, the surrogate
// U+D800, would pass.
constexpr Form formVon(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// The full case folding of c into aus; its length.
int vollFaltung(char32_t c, utf8proc_int32_t (&aus)[4]) {
  int letzte = 0;
  // With UTF8PROC_CASEFOLD as the only option, accented letters are folded but not split into base
  // letter and mark.
  return static_cast<int>(utf8proc_decompose_char(static_cast<utf8proc_int32_t>(c), aus, 4,
                                                  UTF8PROC_CASEFOLD, &letzte));
}

// The simple case folding, from utf8proc's full one. Where the full folding
// is one character, that is it. Where it is several (ß -> ss, ẞ -> ss), the
// simple folding is the lower-case mapping, if lower-casing keeps the full
// folding (ẞ -> ß), and otherwise the character itself: İ folds fully to
// "i̇", its lower case "i" does not, so İ has no simple folding of its own.
char32_t faltung(char32_t c) {
  utf8proc_int32_t voll[4], kleinVoll[4];
  const int n = vollFaltung(c, voll);
  if (n == 1) return static_cast<char32_t>(voll[0]);
  const char32_t k = klein(c);
  const int m = vollFaltung(k, kleinVoll);
  // For ẞ both foldings are "ss", so its lower case ß is taken; for ß itself klein changes nothing
  // and ß stays.
  return n == m && std::equal(voll, voll + n, kleinVoll) ? k : c;
}

bool istDruckbar(char32_t c) {
  // The blank belongs to a separator category, which the switch does not accept, so it is let
  // through here.
  if (c == U' ') return true;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM:
    case UTF8PROC_CATEGORY_SC:
    case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO: return true;
    default: return false;
  }
}

// Writes exactly `stellen` digits, the highest first, with leading zeros: 0x1F with 2 digits gives
// "1f".
void hex(std::string& ziel, unsigned long wert, int stellen) {
  constexpr char ziffern[] = "0123456789abcdef";
  for (int i = stellen - 1; i >= 0; --i) ziel += ziffern[(wert >> (4 * i)) & 0xF];
}

}  // namespace

Zeichen dekodiere(std::string_view s, std::size_t pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) return {b0, 1};
  const Form form = formVon(b0);
  if (form.laenge == 0 || pos + form.laenge > s.size()) return ungueltig;
  const auto b1 = static_cast<unsigned char>(s[pos + 1]);
  if (b1 < form.min2 || b1 > form.max2) return ungueltig;
  // The mask strips the length bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E2
  // 82 AC gives 2, then 0x82, then 0x20AC.
  char32_t wert = b0 & (0xFF >> (form.laenge + 1));
  wert = (wert << 6) | (b1 & 0x3F);
  for (std::size_t i = 2; i < form.laenge; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if (!istFolgebyte(b)) return ungueltig;
    wert = (wert << 6) | (b & 0x3F);
  }
  return {wert, form.laenge};
}

std::size_t offenesEnde(std::string_view s) {
  // Three bytes back are enough, since a cut-off sequence has at most three of its four bytes. For
  // a text ending in E2 82, k = 2 finds E2 with length 3, so 2 bytes are open; once AC follows,
  // the length is no longer greater than k and the result is 0.
  for (std::size_t k = 1; k <= 3 && k <= s.size(); ++k) {
    const auto b0 = static_cast<unsigned char>(s[s.size() - k]);
    if (istFolgebyte(b0)) continue;
    const Form form = formVon(b0);
    if (form.laenge <= k) return 0;  // complete, or no lead byte at all
    if (k >= 2) {
      const auto b1 = static_cast<unsigned char>(s[s.size() - k + 1]);
      // A second byte outside the range cannot be mended by later input (E0 80, for example), so
      // nothing is held back.
      if (b1 < form.min2 || b1 > form.max2) return 0;
    }
    return k;  // later bytes are continuation bytes, as the loop has seen
  }
  return 0;
}

std::u32string zeichen(std::string_view s) {
  std::u32string aus;
  // Each character takes at least one byte, so s.size() is an upper bound.
  aus.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    const Zeichen z = dekodiere(s, pos);
    aus += z.wert;
    pos += z.laenge;
  }
  return aus;
}

void haengeAn(std::string& ziel, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = ersatzzeichen;
  if (c < 0x80) {
    ziel += static_cast<char>(c);
  } else if (c < 0x800) {
    ziel += static_cast<char>(0xC0 | (c >> 6));
    ziel += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    ziel += static_cast<char>(0xE0 | (c >> 12));
    ziel += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    ziel += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    ziel += static_cast<char>(0xF0 | (c >> 18));
    ziel += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    ziel += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    ziel += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool istLeerraum(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    default: return c >= 0x2000 && c <= 0x200A;
  }
}

bool istZiffer(char32_t c) {
  if (c == ersatzzeichen || c > 0x10FFFF) return false;
  return utf8proc_category(static_cast<utf8proc_int32_t>(c)) == UTF8PROC_CATEGORY_ND;
}

char32_t gross(char32_t c) {
  // utf8proc maps ß to the capital sharp s, but Unicode's simple mapping
  // (UnicodeData.txt) gives ß none.
  if (c > 0x10FFFF || c == U'ß') return c;
  return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c)));
}

char32_t klein(char32_t c) {
  if (c > 0x10FFFF) return c;
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
}

std::string klein(std::string_view s) {
  std::string aus;
  // Only a first estimate: Ⱥ grows from two bytes to three when lower-cased, and an invalid byte
  // becomes the three bytes of U+FFFD.
  aus.reserve(s.size());
  for (const char32_t c : zeichen(s)) haengeAn(aus, klein(c));
  return aus;
}

std::string_view trimme(std::string_view s) {
  std::size_t anfang = 0;
  while (anfang < s.size()) {
    const Zeichen z = dekodiere(s, anfang);
    if (!istLeerraum(z.wert)) break;
    anfang += z.laenge;
  }
  // Walk forwards to find the end of the last non-blank character: decoding
  // backwards from the end could misread stray continuation bytes.
  std::size_t ende = anfang;
  for (std::size_t pos = anfang; pos < s.size();) {
    const Zeichen z = dekodiere(s, pos);
    pos += z.laenge;
    // Blanks move pos but not ende, so inner blanks stay and trailing ones fall away. " a b "
    // gives anfang 1 and ende 4, hence "a b"; a text of blanks alone gives an empty view.
    if (!istLeerraum(z.wert)) ende = pos;
  }
  return s.substr(anfang, ende - anfang);
}

std::vector<std::string_view> woerter(std::string_view s) {
  std::vector<std::string_view> aus;
  std::size_t wortAnfang = 0;
  bool imWort = false;
  for (std::size_t pos = 0; pos < s.size();) {
    const Zeichen z = dekodiere(s, pos);
    if (istLeerraum(z.wert)) {
      if (imWort) aus.push_back(s.substr(wortAnfang, pos - wortAnfang));
      imWort = false;
    } else if (!imWort) {
      wortAnfang = pos;
      imWort = true;
    }
    pos += z.laenge;
  }
  // The last word has no white space after it to close it. The views point into s, which must
  // outlive them.
  if (imWort) aus.push_back(s.substr(wortAnfang));
  return aus;
}

std::string einfacheLeerzeichen(std::string_view s) {
  std::string aus;
  for (const std::string_view wort : woerter(s)) {
    if (!aus.empty()) aus += ' ';
    aus += wort;
  }
  return aus;
}

bool gleichOhneGross(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    // Two positions are needed because equal characters can differ in length: the Kelvin sign
    // takes three bytes and folds to the one-byte "k".
    const Zeichen za = dekodiere(a, i), zb = dekodiere(b, j);
    if (za.wert != zb.wert && faltung(za.wert) != faltung(zb.wert)) return false;
    i += za.laenge;
    j += zb.laenge;
  }
  // Both texts must be used up; "ab" and "abc" agree until the first one ends, but are not equal.
  return i == a.size() && j == b.size();
}

std::string zitiert(std::string_view s, Rueckstrich rueckstrich) {
  std::string aus = "\"";
  for (std::size_t pos = 0; pos < s.size();) {
    const Zeichen z = dekodiere(s, pos);
    const char32_t c = z.wert;
    // A genuine U+FFFD has length 3 and is copied below as a printable character; an invalid byte
    // shows its own value, such as \xff.
    if (c == ersatzzeichen && z.laenge == 1) {
      aus += "\\x";
      hex(aus, static_cast<unsigned char>(s[pos]), 2);
    } else if (c == U'"' || (c == U'\\' && rueckstrich == Rueckstrich::doppelt)) {
      aus += '\\';
      aus += static_cast<char>(c);
    } else if (istDruckbar(c)) {
      aus.append(s.substr(pos, z.laenge));
    } else {
      switch (c) {
        case U'\a': aus += "\\a"; break;
        case U'\b': aus += "\\b"; break;
        case U'\f': aus += "\\f"; break;
        case U'\n': aus += "\\n"; break;
        case U'\r': aus += "\\r"; break;
        case U'\t': aus += "\\t"; break;
        case U'\v': aus += "\\v"; break;
        default:
          if (c < 0x20 || c == 0x7F) {
            aus += "\\x";
            hex(aus, c, 2);
          } else if (c < 0x10000) {
            aus += "\\u";
            hex(aus, c, 4);
          } else {
            aus += "\\U";
            hex(aus, c, 8);
          }
      }
    }
    pos += z.laenge;
  }
  aus += '"';
  return aus;
}

}  // namespace text
