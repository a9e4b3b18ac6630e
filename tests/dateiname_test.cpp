/*
 * Checks the letter's file name built from applicant, company and position, by comparing whole
 * results against tables of cases. The first table covers dropped characters, collapsed blanks and
 * trailing dots, the second the length limit. Both expect the cut and the trimming to leave
 * ".docx" intact.
 */
#include "dateiname.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text.h"

namespace {

TEST(Dateiname, Faelle) {
  struct Fall {
    std::string firma, stelle, erwartet;
  };
  const std::string a = "Anschreiben Anna Beispiel – ";
  // The explicit length 9 (6 letters and 3 control characters) keeps the NUL from ending the
  // string early. A position made up only of forbidden characters still yields "()", while an
  // empty one yields no parentheses.
  const std::vector<Fall> faelle = {
      {"Muster GmbH", "Buchhalter", a + "Muster GmbH (Buchhalter).docx"},
      {"Muster GmbH", "", a + "Muster GmbH.docx"},
      {"Muster e.V.", "", a + "Muster e.V.docx"},
      {"Muster GmbH", "Koch/Köchin", a + "Muster GmbH (KochKöchin).docx"},
      {"Muster GmbH", "Leitung: Einkauf", a + "Muster GmbH (Leitung Einkauf).docx"},
      {"Muster\nGmbH", "", a + "MusterGmbH.docx"},
      {"Muster\tGmbH", "", a + "MusterGmbH.docx"},
      {"Muster\u00A0\u00A0 GmbH", "", a + "Muster GmbH.docx"},
      {"Muster GmbH", "<>:\"/\\|?*", a + "Muster GmbH ().docx"},
      {std::string("Muster\0\x01\x1F", 9) + "GmbH", "", a + "MusterGmbH.docx"},
      {"A. . .", "", a + "A.docx"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.firma + " / " + f.stelle);
    EXPECT_EQ(dateiname("Anna Beispiel", zeile{.firma = f.firma, .stelle = f.stelle}), f.erwartet);
  }
}

TEST(Dateiname, WirdBei120CodepunktenGeschnitten) {
  const std::string a = "Anschreiben Anna Beispiel – ";  // 28 code points
  std::string umlaute;
  // Appended as a string because ö takes two bytes in UTF-8, so the fill constructor used for x
  // cannot repeat it.
  for (int i = 0; i < 92; ++i) umlaute += "ö";
  const auto x = [](std::size_t n) { return std::string(n, 'x'); };
  struct Fall {
    std::string firma, stelle, erwartet;
  };
  // With "Buchhalter", 28 + 88 leaves four code points for " (Bu".
  const std::vector<Fall> faelle = {
      {x(92), "", a + x(92) + ".docx"},      // exactly 120: not cut
      {umlaute, "", a + umlaute + ".docx"},  // code points, not bytes
      {x(93), "", a + x(92) + ".docx"},
      {x(88), "Buchhalter", a + x(88) + " (Bu.docx"},  // parenthesis left open
      {x(91), "Buchhalter", a + x(91) + ".docx"},      // blank at the cut removed
      {x(90) + ". yyyy", "", a + x(90) + ".docx"},     // dot and blank at the cut
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.firma);
    const std::string name =
        dateiname("Anna Beispiel", zeile{.firma = f.firma, .stelle = f.stelle});
    EXPECT_EQ(name, f.erwartet);
    // 120 code points plus the five of ".docx".
    EXPECT_LE(text::zeichen(name).size(), 125u);
  }
}

}  // namespace
