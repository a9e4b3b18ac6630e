#include "zahlformat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Zahlformat, AllgemeinZeigtKuerzesteFormOderFuenfzehnStellen) {
  struct Fall {
    double wert;
    std::string erwartet;
  };
  const std::vector<Fall> faelle = {
      {0, "0"},
      {-0.0, "0"},
      {1067, "1067"},
      {0.5, "0.5"},
      {-12.25, "-12.25"},
      {0.1 + 0.2, "0.3"},
      {4915112345678, "4915112345678"},  // a telephone number stays whole
      {123456789012, "123456789012"},
      {123456789012345, "123456789012345"},
      {1234567890123456, "1.23456789012346E+15"},
      {1.2345678901234568E+17, "1.23456789012346E+17"},
      {1e15, "1E+15"},
      {1e-7, "0.0000001"},
      {1.5e-15, "1.5E-15"},
      {1e-20, "1E-20"},
      {123456.789012345678, "123456.789012346"},
      {-0.000123456789123, "-0.000123456789123"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.erwartet);
    EXPECT_EQ(zahlformat::allgemein(f.wert), f.erwartet);
  }
}

TEST(Zahlformat, FormatcodeMalWert) {
  struct Fall {
    std::string code;
    double wert;
    std::string erwartet;
  };
  const std::vector<Fall> faelle = {
      // digit placeholders
      {"00000", 1067, "01067"},
      {"00000", 123456, "123456"},
      {"0", 2.5, "3"},
      {"0", -2.5, "-3"},
      {"0.00", 2.675, "2.68"},
      {"0.00", 0.005, "0.01"},
      {"0.00", -1234.5, "-1234.50"},
      {"#.##", 0.5, ".5"},
      {"#.##", 12, "12."},
      {"0.0#", 1.2, "1.2"},
      {"0.0#", 1.234, "1.23"},
      {"???.??", 1.5, "  1.5 "},
      {"#", 0, ""},
      {"(000) 000-0000", 3035551234, "(303) 555-1234"},
      // thousands, scaling, percent
      {"#,##0", 1234567.8, "1,234,568"},
      {"#,##0.00", 1234.5, "1,234.50"},
      {"#,##0", 999, "999"},
      {"#,##0", 0, "0"},
      {"0,000", 5, "0,005"},
      {"#,##0,", 1234567, "1,235"},
      {"0.0,,", 1234567, "1.2"},
      {"0%", 0.256, "26%"},
      {"0.00%", 0.0123, "1.23%"},
      // scientific
      {"0.00E+00", 12345, "1.23E+04"},
      {"0.00E+00", 0.000123, "1.23E-04"},
      {"0.00E-00", 12345, "1.23E04"},
      {"0.00E+00", 0, "0.00E+00"},
      {"0.00E+0", 1e100, "1.00E+100"},
      {"##0.0E+0", 12345, "12.3E+3"},
      {"##0.0E+0", 1234, "1.2E+3"},
      {"00.0E+0", 12345, "12.3E+3"},
      {"0.0E+00", 99999, "1.0E+05"},
      // sections, literals, brackets
      {"0;(0)", -5, "(5)"},
      {"0;(0)", 5, "5"},
      {"0;-0;\"null\"", 0, "null"},
      {"0;-0;;@", 0, ""},
      {"0.00 \"EUR\"", 3, "3.00 EUR"},
      {"\\K\\W 00", 7, "KW 07"},
      {"0_);(0)", 4, "4 "},
      {"[Red]0.00;[Blue]-0.00", -1, "-1.00"},
      {"[>=100]\"viel\";[<0]\"neg\";0", 150, "viel"},
      {"[>=100]\"viel\";[<0]\"neg\";0", -3, "neg"},
      {"[>=100]\"viel\";[<0]\"neg\";0", 42, "42"},
      {"[$€-407] #,##0.00", 1234.5, "€ 1,234.50"},
      {"#,##0.00 [$€-407]", -2, "-2.00 €"},
      {"#,##0.00\\ \"€\"", 2, "2.00 €"},
      {"* #,##0", 12, "12"},
      {"General", 0.1 + 0.2, "0.3"},
      {"@", 1067, "1067"},
      {"General;-General", -5, "-5"},
      {"\"Nr. \"General", 7, "Nr. 7"},
      // fractions
      {"# ?/?", 1.5, "1 1/2"},
      {"# ?/?", 0.25, " 1/4"},
      {"# ?\?/??", 3.14159, "3 14/99"},
      {"# ?/8", 2.3, "2 2/8"},
      {"?/?", 0.75, "3/4"},
      {"# ?/?", 0, "0    "},
      {"# ??\?/???", 3.14159265358979, "3  16/113"},
      {"?/?", 1.75, "7/4"},
      {"# ?/?", -2.5, "-2 1/2"},
      {"0.00E+00", 4.9e-324, "4.94E-324"},
      {"0.00E+00", 1.7976931348623157e308, "1.80E+308"},
      // dates and times, 1900 system
      {"dd.mm.yyyy", 45000, "15.03.2023"},
      {"d.m.yy", 45000, "15.3.23"},
      {"yyyy-mm-dd", 1, "1900-01-01"},
      {"yyyy-mm-dd", 59, "1900-02-28"},
      {"yyyy-mm-dd", 60, "1900-02-29"},
      {"yyyy-mm-dd", 61, "1900-03-01"},
      {"dd.mm.yyyy", 0, "00.01.1900"},
      {"DD.MM.YYYY", 2958465, "31.12.9999"},
      {"dd.mm.yyyy", -1, "-1"},
      {"dddd, d. mmmm yyyy", 45000, "Wednesday, 15. March 2023"},
      {"[$-407]dddd, d. mmmm yyyy", 45000, "Mittwoch, 15. März 2023"},
      {"[$-F800]dddd, mmmm dd, yyyy", 45000, "Wednesday, March 15, 2023"},
      {"ddd d mmm", 45000, "Wed 15 Mar"},
      {"[$-407]ddd d mmm", 45000, "Mi 15 Mär"},
      {"mmmmm", 45000, "M"},
      {"hh:mm", 0.75, "18:00"},
      {"h:mm AM/PM", 0.75, "6:00 PM"},
      {"h:mm am/pm", 0.25, "6:00 am"},
      {"h A/P", 0, "12 A"},
      {"hh:mm:ss", 0.999999, "00:00:00"},
      {"hh:mm:ss.00", 0.5 + 1.5 / 86400, "12:00:01.50"},
      {"mm:ss", 1.0 / 24 + 61.0 / 86400, "01:01"},
      {"[h]:mm:ss", 1.5, "36:00:00"},
      {"[mm]:ss", 0.5 / 24, "30:00"},
      {"dd.mm.yyyy hh:mm", 45000.5, "15.03.2023 12:00"},
      {"mm/dd/yyyy", 45000, "03/15/2023"},
      {"[$-407]dd/mm/yyyy", 45000, "15.03.2023"},
      {"yyyy\"年\"m\"月\"d\"日\"", 45000, "2023年3月15日"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.code + " mit " + std::to_string(f.wert));
    EXPECT_EQ(zahlformat::Format(f.code).anwenden(f.wert), f.erwartet);
  }
}

TEST(Zahlformat, Datumssystem1904) {
  EXPECT_EQ(zahlformat::Format("dd.mm.yyyy").anwenden(0, true), "01.01.1904");
  EXPECT_EQ(zahlformat::Format("dd.mm.yyyy").anwenden(43538, true), "15.03.2023");
  EXPECT_EQ(zahlformat::Format("dddd").anwenden(43538, true), "Wednesday");
}

TEST(Zahlformat, EingebauteFormate) {
  struct Fall {
    int id;
    double wert;
    std::string erwartet;
  };
  const std::vector<Fall> faelle = {
      {0, 1067, "1067"},
      {1, 2.5, "3"},
      {2, 2.5, "2.50"},
      {3, 1234567, "1,234,567"},
      {4, 1234.5, "1,234.50"},
      {9, 0.5, "50%"},
      {10, 0.5, "50.00%"},
      {11, 1234, "1.23E+03"},
      {12, 0.5, " 1/2"},
      {14, 45000, "15.03.2023"},
      {15, 45000, "15-Mar-23"},
      {16, 45000, "15-Mar"},
      {17, 45000, "Mar-23"},
      {18, 0.5, "12:00 PM"},
      {20, 0.5, "12:00"},
      {21, 0.5, "12:00:00"},
      {22, 45000.25, "15.03.2023 06:00"},
      {37, -1234, "(1,234)"},
      {45, 0.5 / 24, "30:00"},
      {46, 1.25, "30:00:00"},
      {47, 1.5 / 1440, "01:30.0"},
      {48, 12345, "12.3E+3"},
      {49, 1067, "1067"},
      {99, 1067, "1067"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.id);
    EXPECT_EQ(zahlformat::Format(zahlformat::eingebaut(f.id)).anwenden(f.wert), f.erwartet);
  }
}

TEST(Zahlformat, UnsinnigeCodesStuerzenNicht) {
  for (const std::string code :
       {"\"", "[", "\\", "_", "*", "E+", "0E+", ".", ",", "/", "0/", "?/?/?", ";;;;;", "[<]0", "[h",
        "0.0000000000000000000000000000000000000000", "#,,,,,,,,,,,,,,,,,,,,,,,0", "\xFF\xFE",
        "[$-ZZZZ]0"}) {
    SCOPED_TRACE(code);
    (void)zahlformat::Format(code).anwenden(1234.5);
    (void)zahlformat::Format(code).anwenden(-1e300);
    (void)zahlformat::Format(code).anwenden(0);
  }
}

}  // namespace
