/*
 * Checks the text helpers: decoding UTF-8, finding a cut sequence at the end of a text,
 * classifying and mapping characters, trimming, comparing without regard to case, and quoting.
 * Most tests walk a table of inputs and expected results, with a trace that names the failing row.
 * The tests share no state and can run in any order.
 */
#include "text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every byte that belongs to no valid sequence gives a replacement character of its own, not one
// per sequence. In the last row the two bytes of a cut € give two of them, and the x that ends the
// sequence is still read as itself.
TEST(Text, DekodiertUngueltigeBytesEinzelnAlsErsatzzeichen) {
  struct Fall {
    std::string eingabe;
    std::u32string erwartet;
  };
  const std::vector<Fall> faelle = {
      {"aä€😀", U"aä€😀"},
      {"\x80", U"\uFFFD"},                                // stray continuation byte
      {"\xC3", U"\uFFFD"},                                // truncated
      {"\xC0\xAF", U"\uFFFD\uFFFD"},                      // overlong
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xE2\x82x", U"\uFFFD\uFFFDx"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.eingabe);
    EXPECT_EQ(text::zeichen(f.eingabe), f.erwartet);
  }
}

// The expected number counts the bytes at the end that further input could still complete:
// "\xE2\x82" gives 2 because a third byte may make it a €. Zero stands for a complete end as well
// as for one that no further byte can make valid, such as "\xC0" or "\xE0\x80".
TEST(Text, OffenesEndeHaeltNurBegonneneFolgenZurueck) {
  struct Fall {
    std::string s;
    std::size_t offen;
  };
  const std::vector<Fall> faelle = {
      {"", 0},
      {"abc", 0},
      {"a\xC3", 1},
      {"\xC3\xA4", 0},  // ä complete
      {"\xE2\x82", 2},
      {"\xE2", 1},  // € begun
      {"\xF0\x9F\x98", 3},
      {"\xF0\x9F\x98\x80", 0},
      {"\xC0", 0},
      {"\xE0\x80", 0},  // overlong: no valid start
      {"\xED\xA0", 0},
      {"\xF4\x90", 0},  // surrogate, beyond U+10FFFF
      {"\x80\x80\x80", 0},
      {"\xFF", 0},
  };
  for (const Fall& f : faelle) {
    // Prints the bytes in escaped form, since many rows are not valid UTF-8.
    SCOPED_TRACE(testing::PrintToString(f.s));
    EXPECT_EQ(text::offenesEnde(f.s), f.offen);
  }
}

TEST(Text, LeerraumIstGenauDieListe) {
  for (const char32_t c :
       std::initializer_list<char32_t>{0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680,
                                       0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000}) {
    SCOPED_TRACE(static_cast<int>(c));
    EXPECT_TRUE(text::istLeerraum(c));
  }
  // These stand close to the list without belonging to it: 0x08 and 0x0E enclose the range from
  // tab to carriage return, and 0x200B follows directly on 0x200A.
  for (const char32_t c :
       std::initializer_list<char32_t>{0x08, 0x0E, 0x1C, 0x200B, 0x180E, 0xFEFF, 0xFFFD, 0x61}) {
    SCOPED_TRACE(static_cast<int>(c));
    EXPECT_FALSE(text::istLeerraum(c));
  }
}

TEST(Text, ZiffernSindKategorieNd) {
  EXPECT_TRUE(text::istZiffer(U'7'));
  EXPECT_TRUE(text::istZiffer(U'\u0663'));   // Arabic-Indic three
  EXPECT_TRUE(text::istZiffer(U'\uFF15'));   // full-width five
  EXPECT_FALSE(text::istZiffer(U'\u00B2'));  // superscript two is No
  EXPECT_FALSE(text::istZiffer(U'\u2164'));  // Roman numeral is Nl
  EXPECT_FALSE(text::istZiffer(text::ersatzzeichen));
}

// The mapping gives one character for one, so ß stays as it is instead of becoming SS.
TEST(Text, EinfacheGrossKleinAbbildung) {
  EXPECT_EQ(text::gross(U'ü'), U'Ü');
  EXPECT_EQ(text::gross(U'ß'), U'ß');
  EXPECT_EQ(text::gross(U'7'), U'7');
  EXPECT_EQ(text::gross(U'„'), U'„');
  EXPECT_EQ(text::klein("OFFEN Ärger"), "offen ärger");
  // klein() replaces an invalid byte by the three bytes of U+FFFD, whereas the trimming functions
  // tested below keep such bytes as they are.
  EXPECT_EQ(text::klein("a\xFF"), "a\xEF\xBF\xBD");
}

// trimme() touches the ends only; einfacheLeerzeichen() also turns each inner stretch of white
// space, line breaks included, into one blank.
TEST(Text, TrimmenUndWoerter) {
  struct Fall {
    std::string eingabe, getrimmt, einfach;
  };
  const std::vector<Fall> faelle = {
      {"", "", ""},
      {" \t\u00A0 ", "", ""},
      {"\u00A0Muster  GmbH\u3000", "Muster  GmbH", "Muster GmbH"},
      {"a\nb", "a\nb", "a b"},
      {"\xFF x \xFF", "\xFF x \xFF", "\xFF x \xFF"},  // U+FFFD is no white space
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.eingabe);
    EXPECT_EQ(text::trimme(f.eingabe), f.getrimmt);
    EXPECT_EQ(text::einfacheLeerzeichen(f.eingabe), f.einfach);
  }
  // The double blank and the one in front yield no empty words.
  EXPECT_EQ(text::woerter(" 01067  Dresden ").size(), 2u);
}

// Folding maps one character to one, so ß never equals ss. White space is not trimmed before
// comparing, hence the row with the trailing blank.
TEST(Text, VergleichUnterEinfacherFaltung) {
  struct Fall {
    std::string a, b;
    bool gleich;
  };
  const std::vector<Fall> faelle = {
      {"Bewerbungen", "BEWERBUNGEN", true},
      {"Meine Daten", "meine daten", true},
      {"Meine Daten", "Meine Daten ", false},
      {"Straße", "STRASSE", false},
      {"ß", "\u1E9E", true},  // capital sharp s folds simply to ß
      {"σ", "ς", true},
      {"Kelvin", "\u212Aelvin", true},
      {"\u0130", "i", false},  // İ folds simply to itself, not to i
      {"\u0130", "\u0130", true},
      {"\u1F88", "\u1F80", true},  // ᾈ: several characters in full, ᾀ in simple folding
      {"a", "", false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.a + " / " + f.b);
    EXPECT_EQ(text::gleichOhneGross(f.a, f.b), f.gleich);
  }
}

TEST(Text, ZitiertInGeradenAnfuehrungszeichen) {
  struct Fall {
    std::string eingabe, erwartet;
  };
  const std::vector<Fall> faelle = {
      {"Meine Daten", R"("Meine Daten")"},
      {"Anschreiben_Vorlage.docx", R"("Anschreiben_Vorlage.docx")"},
      {"Grüße – „Köln“ 東京", "\"Grüße – „Köln“ 東京\""},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"a\nb\t\x01\x7F", R"("a\nb\t\x01\x7f")"},
      {"\u00A0\u200B", R"("\u00a0\u200b")"},
      {"\xFF", R"("\xff")"},
      {"\U000E0001", R"("\U000e0001")"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.eingabe);
    EXPECT_EQ(text::zitiert(f.eingabe), f.erwartet);
  }
  // With single backslashes only the backslash changes: quotes and controls
  // are still escaped.
  EXPECT_EQ(text::zitiert("C:\\a\"b\n", text::Rueckstrich::einfach), R"("C:\a\"b\n")");
}

}  // namespace
