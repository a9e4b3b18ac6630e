// Unicode text primitives on UTF-8 strings.
//
// Text is UTF-8 throughout. Where text is taken character by character, a byte
// that does not begin a valid UTF-8 sequence (stray continuation bytes,
// overlong forms, surrogates, values beyond U+10FFFF, truncated sequences)
// counts as one character U+FFFD of length 1. U+FFFD is neither white space
// nor a digit. Character data comes from utf8proc.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace text {

inline constexpr char32_t ersatzzeichen = U'\uFFFD';

// One decoded character and the number of bytes it took (1 for an invalid byte).
struct Zeichen {
  char32_t wert;
  std::size_t laenge;
};

// Decodes the character that begins at s[pos]; pos must be < s.size().
[[nodiscard]] Zeichen dekodiere(std::string_view s, std::size_t pos);

// The number of bytes at the end of s (0 to 3) that begin a UTF-8 sequence,
// valid so far but cut off: what a writer that gets text in pieces holds back
// until the next piece completes it.
[[nodiscard]] std::size_t offenesEnde(std::string_view s);

// The characters of s, invalid bytes as U+FFFD.
[[nodiscard]] std::u32string zeichen(std::string_view s);

// Appends c in UTF-8; values that are no Unicode scalar value give U+FFFD.
void haengeAn(std::string& ziel, char32_t c);

// The Unicode White_Space set: U+0009..U+000D, U+0020, U+0085, U+00A0,
// U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
[[nodiscard]] bool istLeerraum(char32_t c);

// General category Nd (within Latin-1 only 0 to 9).
[[nodiscard]] bool istZiffer(char32_t c);

// Unicode simple case mappings of one character; a character without a
// mapping (ß, digits, quotation marks) comes back unchanged.
[[nodiscard]] char32_t gross(char32_t c);
[[nodiscard]] char32_t klein(char32_t c);

// s with every character lower-cased by klein(); invalid bytes become U+FFFD.
[[nodiscard]] std::string klein(std::string_view s);

// s without white space at either end (a view into s).
[[nodiscard]] std::string_view trimme(std::string_view s);

// The words of s: the runs between white space, never an empty one.
[[nodiscard]] std::vector<std::string_view> woerter(std::string_view s);

// The words of s joined by single blanks: inner runs of white space become
// one blank, white space at the ends disappears.
[[nodiscard]] std::string einfacheLeerzeichen(std::string_view s);

// Whether a and b are equal under Unicode simple case folding ("Bewerbungen"
// equals "BEWERBUNGEN"; "Straße" does not equal "STRASSE").
[[nodiscard]] bool gleichOhneGross(std::string_view a, std::string_view b);

// How zitiert() writes a backslash: escaped (doppelt), or as it is
// (einfach) for a Windows path, which the user should read as Explorer
// shows it.
enum class Rueckstrich : bool { doppelt, einfach };

// s in straight double quotes, the way a message quotes a name: a backslash
// before '"' and (unless einfach) before '\'; \a \b \f \n \r \t \v for those
// controls; other non-printable characters as \xHH (ASCII), \uHHHH or
// \UHHHHHHHH; invalid bytes as \xHH. Printable characters of any script, and
// the blank, stay as they are.
[[nodiscard]] std::string zitiert(std::string_view s,
                                  Rueckstrich rueckstrich = Rueckstrich::doppelt);

}  // namespace text
