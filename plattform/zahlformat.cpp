/*
 * Turns a number into the text that a spreadsheet number format shows for it. The constructor
 * splits the format code into sections with abschnitte and parses each into a list of parts with
 * zerlege; anwenden then picks a section by its condition or by the sign of the value. Date
 * sections go to alsDatum; the others go to alsZahl, which hands fractions to alsBruch and
 * otherwise measures the section, rounds the value and writes part by part. The number code works
 * on the absolute value, and anwenden puts the minus in front. allgemein serves as the fallback
 * where a section cannot show the value.
 */
#include "zahlformat.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <tuple>

#include "text.h"

namespace zahlformat {

namespace {

enum class Art {
  literal,
  null,        // 0
  raute,       // #
  frage,       // ?
  punkt,       // .
  komma,       // ,
  prozent,     // %
  exponent,    // E+ E- (text holds the sign)
  bruch,       // /
  textstelle,  // @
  allgemein,   // General
  datum,       // y m d h s (text: the letter, lower case; anzahl: its run)
  dauer,       // [h] [m] [s]
  ampm,        // AM/PM, A/P (text as written)
};

struct Teil {
  Art art;
  std::string text;
  // For Art::datum the length of the letter run, for Art::dauer the least number of digits; 0 for
  // other parts.
  int anzahl = 0;
  bool minute = false;  // an m that means minutes
};

struct Bedingung {
  std::string op;
  double wert;
  // An operator not listed, in practice "=", falls through to the test for equality.
  bool gilt(double v) const {
    if (op == "<") return v < wert;
    if (op == "<=") return v <= wert;
    if (op == ">") return v > wert;
    if (op == ">=") return v >= wert;
    if (op == "<>") return v != wert;
    return v == wert;
  }
};

}  // namespace

// One section of the code. teile keeps the order of the code, datum sends the section to alsDatum
// instead of alsZahl, and deutsch selects German names and the date separator.
struct Format::Abschnitt {
  std::vector<Teil> teile;
  std::optional<Bedingung> bedingung;
  bool datum = false;
  bool deutsch = false;
};

namespace {

// ---------------------------------------------------------------------------
// Decimal digits

bool istPlatzhalter(Art a) { return a == Art::null || a == Art::raute || a == Art::frage; }

// v >= 0 rounded half away from zero to `stellen` decimals on its first 15
// significant digits: integer digits without leading zeros ("" for zero) and
// exactly `stellen` fraction digits.
struct Dezimal {
  std::string ganz;
  std::string bruch;
};

Dezimal runde(double v, int stellen) {
  Dezimal d;
  // Written as !(v > 0), the test catches NaN as well as zero. The integer part stays empty, so
  // that the placeholders decide whether a zero is shown.
  if (!(v > 0) || !std::isfinite(v)) {
    d.bruch.assign(static_cast<std::size_t>(stellen), '0');
    return d;
  }
  if (v < 1e15 && v == std::floor(v)) {  // whole numbers such as postal codes, without printf
    d.ganz = std::to_string(static_cast<long long>(v));
    d.bruch.assign(static_cast<std::size_t>(stellen), '0');
    return d;
  }
  char puffer[48];
  // One digit before the point and 14 after it make the 15 significant digits. Rounding then works
  // on these decimal digits, not on the binary value: 1.005 becomes 100500000000000, and with two
  // places the "5" rounds it up to 1.01, although the double lies slightly below 1.005.
  std::snprintf(puffer, sizeof puffer, "%.14e", v);
  std::string ziffern;
  const char* p = puffer;
  for (; *p != 'e'; ++p)
    if (*p != '.') ziffern += *p;
  const int exponent = std::atoi(p + 1);
  // The number of digits before the point. 123.4 has exponent 2 and so 3 of them; 0.05 has
  // exponent -2 and gives -1, which becomes one zero in front of the digits of the fraction.
  const int ganzLaenge = exponent + 1;
  std::string ganz, bruch;
  if (ganzLaenge > 0) {
    if (ganzLaenge >= static_cast<int>(ziffern.size())) {
      ganz = ziffern + std::string(static_cast<std::size_t>(ganzLaenge) - ziffern.size(), '0');
    } else {
      ganz = ziffern.substr(0, static_cast<std::size_t>(ganzLaenge));
      bruch = ziffern.substr(static_cast<std::size_t>(ganzLaenge));
    }
  } else {
    bruch = std::string(static_cast<std::size_t>(-ganzLaenge), '0') + ziffern;
  }
  bool aufrunden = false;
  if (static_cast<int>(bruch.size()) > stellen) {
    // The first digit dropped decides, and it must be read before resize cuts it off.
    aufrunden = bruch[static_cast<std::size_t>(stellen)] >= '5';
    bruch.resize(static_cast<std::size_t>(stellen));
  }
  bruch.resize(static_cast<std::size_t>(stellen), '0');
  std::string alles = ganz + bruch;
  if (aufrunden) {
    // The carry runs leftwards over nines and across the decimal point, which is why both halves
    // are joined first. 9.99 with one place: "99" becomes "00", the front is reached, "1" is
    // inserted, and "100" splits into "10" and "0". With no integer digits and no places, 0.5
    // becomes "1" in the same way.
    std::size_t i = alles.size();
    while (i > 0 && alles[i - 1] == '9') alles[--i] = '0';
    if (i == 0)
      alles.insert(alles.begin(), '1');
    else
      ++alles[i - 1];
  }
  d.ganz = alles.substr(0, alles.size() - bruch.size());
  d.bruch = alles.substr(alles.size() - bruch.size());
  const auto erste = d.ganz.find_first_not_of('0');
  d.ganz.erase(0, erste == std::string::npos ? d.ganz.size() : erste);
  return d;
}

// ---------------------------------------------------------------------------
// Parsing

bool gleichOhneGrossAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::size_t zeichenlaenge(std::string_view s, std::size_t pos) {
  return text::dekodiere(s, pos).laenge;
}

// Splits at ";" outside quotes, escapes and brackets.
std::vector<std::string_view> abschnitte(std::string_view code) {
  std::vector<std::string_view> teile;
  std::size_t beginn = 0;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '"') {
      const auto ende = code.find('"', i + 1);
      // A quote that is not closed runs to the end of the code, as it does in zerlege. The two
      // scans must skip the same stretches, or a section would be cut inside a quoted text.
      i = ende == std::string_view::npos ? code.size() : ende;
    } else if (c == '\\' || c == '_' || c == '*') {
      // The character after \, _ or * belongs to it, so an escaped ";" does not split. It is
      // skipped as a whole UTF-8 character, since "€" has three bytes.
      if (i + 1 < code.size()) i += zeichenlaenge(code, i + 1);
    } else if (c == '[') {
      const auto ende = code.find(']', i + 1);
      i = ende == std::string_view::npos ? code.size() : ende;
    } else if (c == ';') {
      teile.push_back(code.substr(beginn, i - beginn));
      beginn = i + 1;
    }
  }
  // Reached even for an empty rest, so "0;" has two sections, the second of them empty.
  teile.push_back(code.substr(beginn));
  return teile;
}

// Neighbouring literals merge into one part. alsBruch depends on this: the "1" and "6" of "?/16"
// arrive one by one and must be read as the denominator 16.
void literal(std::vector<Teil>& teile, std::string_view s) {
  if (!teile.empty() && teile.back().art == Art::literal)
    teile.back().text += s;
  else
    teile.push_back({Art::literal, std::string(s)});
}

// The content of [...]: a condition, an elapsed-time unit, a currency/locale
// tag, or a colour (ignored).
void klammer(Format::Abschnitt& a, std::string_view inhalt) {
  if (inhalt.empty()) return;
  const char c0 = static_cast<char>(std::tolower(static_cast<unsigned char>(inhalt[0])));
  if (c0 == '<' || c0 == '>' || c0 == '=') {
    // The operator has one character, or two if "=" or ">" follows, which covers "<=", ">=" and
    // "<>".
    std::size_t n = 1;
    if (n < inhalt.size() && (inhalt[n] == '=' || inhalt[n] == '>')) ++n;
    double wert = 0;
    const auto zahl = inhalt.substr(n);
    // If no number follows the operator, the section simply stays without a condition.
    if (std::from_chars(zahl.data(), zahl.data() + zahl.size(), wert).ec == std::errc())
      a.bedingung = Bedingung{std::string(inhalt.substr(0, n)), wert};
    return;
  }
  if ((c0 == 'h' || c0 == 'm' || c0 == 's') &&
      inhalt.find_first_not_of(std::string(1, inhalt[0])) == std::string_view::npos) {
    // The whole content has to repeat one letter, so [hh] is a duration with at least two digits,
    // while the colour [Magenta] is not taken for minutes.
    a.teile.push_back({Art::dauer, std::string(1, c0), static_cast<int>(inhalt.size())});
    return;
  }
  if (inhalt[0] == '$') {
    const auto strich = inhalt.find('-');
    // Between "$" and "-" stands the currency symbol, which is shown as text: "[$€-407]" gives
    // "€". Without a "-" the whole rest is the symbol.
    literal(a.teile, inhalt.substr(1, strich == std::string_view::npos ? std::string_view::npos
                                                                       : strich - 1));
    if (strich != std::string_view::npos) {
      unsigned lcid = 0;
      const auto tag = inhalt.substr(strich + 1);
      if (std::from_chars(tag.data(), tag.data() + tag.size(), lcid, 16).ec == std::errc())
        a.deutsch = (lcid & 0x3FF) == 0x07;
    }
  }
}

Format::Abschnitt zerlege(std::string_view s) {
  Format::Abschnitt a;
  auto& t = a.teile;
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    const char k = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c == '"') {
      const auto ende = s.find('"', i + 1);
      const auto stop = ende == std::string_view::npos ? s.size() : ende;
      literal(t, s.substr(i + 1, stop - i - 1));
      i = stop + 1;
    } else if (c == '\\' || c == '_' || c == '*') {
      const std::size_t n = i + 1 < s.size() ? zeichenlaenge(s, i + 1) : 0;
      if (c == '\\') literal(t, s.substr(i + 1, n));
      // "_" stands for a space as wide as the next character and becomes one blank. "*" asks for
      // filling up the cell width, for which there is no width here, so it vanishes with its
      // character.
      if (c == '_') literal(t, " ");
      i += 1 + n;
    } else if (c == '[') {
      const auto ende = s.find(']', i + 1);
      const auto stop = ende == std::string_view::npos ? s.size() : ende;
      klammer(a, s.substr(i + 1, stop - i - 1));
      i = stop + 1;
    } else if (c == '0' || c == '#' || c == '?') {
      t.push_back({c == '0' ? Art::null : c == '#' ? Art::raute : Art::frage, std::string(1, c)});
      ++i;
    } else if (c == '.') {
      t.push_back({Art::punkt, "."});
      ++i;
    } else if (c == ',') {
      t.push_back({Art::komma, ","});
      ++i;
    } else if (c == '%') {
      t.push_back({Art::prozent, "%"});
      ++i;
    } else if (k == 'e' && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
      // Only an "e" followed by a sign is an exponent; a lone "e" ends up as a literal further
      // down.
      t.push_back({Art::exponent, std::string(1, s[i + 1])});
      i += 2;
    } else if (c == '/') {
      t.push_back({Art::bruch, "/"});
      ++i;
    } else if (c == '@') {
      t.push_back({Art::textstelle, "@"});
      ++i;
    } else if (gleichOhneGrossAscii(s.substr(i, 7), "General")) {
      // Must be tested before the single letters, since a "g" is dropped further down and the rest
      // of the word would come out as text.
      t.push_back({Art::allgemein, ""});
      i += 7;
    } else if (gleichOhneGrossAscii(s.substr(i, 5), "AM/PM")) {
      // Also ahead of the date letters, or the "M" would be read as a month.
      t.push_back({Art::ampm, std::string(s.substr(i, 5))});
      i += 5;
    } else if (gleichOhneGrossAscii(s.substr(i, 3), "A/P")) {
      t.push_back({Art::ampm, std::string(s.substr(i, 3))});
      i += 3;
    } else if (k == 'y' || k == 'm' || k == 'd' || k == 'h' || k == 's') {
      // The length of the run selects the form of the output, such as "d", "dd" or "dddd". Upper
      // and lower case count alike.
      std::size_t n = 1;
      while (i + n < s.size() && std::tolower(static_cast<unsigned char>(s[i + n])) == k) ++n;
      t.push_back({Art::datum, std::string(1, k), static_cast<int>(n)});
      i += n;
    } else if (k == 'g' || k == 'b') {
      ++i;  // era markers of East Asian calendars
    } else {
      const std::size_t n = zeichenlaenge(s, i);
      literal(t, s.substr(i, n));
      i += n;
    }
  }
  for (const auto& teil : t)
    if (teil.art == Art::datum || teil.art == Art::dauer || teil.art == Art::ampm) a.datum = true;
  if (!a.datum) return a;
  // An m right after an hour or right before a second means minutes.
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].art != Art::datum || t[i].text != "m") continue;
    // Looks back to the nearest date or duration part, passing over separators. In "hh:mm" that is
    // the hour, so m means minutes; in "dd.mm.yyyy" it is the day, so m stays the month. An
    // elapsed [h] counts as an hour too.
    for (std::size_t j = i; j-- > 0;) {
      if (t[j].art != Art::datum && t[j].art != Art::dauer) continue;
      t[i].minute = t[j].text == "h";
      break;
    }
    // Runs only if the part before gave no answer: the "mm" of "mm:ss" has nothing before it and
    // is recognised by the seconds after it.
    for (std::size_t j = i + 1; j < t.size() && !t[i].minute; ++j) {
      if (t[j].art != Art::datum && t[j].art != Art::dauer) continue;
      t[i].minute = t[j].text == "s";
      break;
    }
  }
  return a;
}

// ---------------------------------------------------------------------------
// Numbers

struct Zahlbild {
  int ganzStellen = 0;      // placeholders before the point (or the fraction)
  int bruchStellen = 0;     // placeholders after the point
  int exponentStellen = 0;  // placeholders after E+ or E-
  bool punkt = false;
  bool gruppiert = false;
  int tausendTeiler = 0;  // commas right after the integer placeholders
  // The number of percent signs; alsZahl multiplies by 100 once for each.
  int prozent = 0;
  bool exponent = false;
  bool ganzRaute = false;      // a # among the integer placeholders
  std::vector<bool> skaliert;  // for each part: a comma that divides by 1000
};

// Which commas group, which scale: a comma between integer placeholders
// groups; the commas right after the last digit placeholder of the number
// (before an exponent or the end) divide by 1000 each; others are literal.
std::vector<bool> skalierendeKommas(const std::vector<Teil>& t, Zahlbild& b) {
  std::vector<bool> skaliert(t.size(), false);
  std::size_t ende = t.size(), punkt = t.size();
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].art == Art::punkt && punkt == t.size()) punkt = i;
    if (t[i].art == Art::exponent) {
      ende = i;
      break;
    }
  }
  // With an exponent and no point before it, the integer part ends at the exponent.
  punkt = std::min(punkt, ende);
  const auto platzhalterIn = [&](std::size_t von, std::size_t bis) {
    for (std::size_t j = von; j < bis; ++j)
      if (istPlatzhalter(t[j].art)) return true;
    return false;
  };
  for (std::size_t i = 0; i < ende; ++i) {
    if (t[i].art != Art::komma) continue;
    // In "#,##0" the comma has placeholders on both sides before the point, so it groups. One such
    // comma is enough to group the whole integer part, wherever it stands in it.
    if (i < punkt && platzhalterIn(0, i) && platzhalterIn(i + 1, punkt)) {
      b.gruppiert = true;
    } else if (i > 0 && (istPlatzhalter(t[i - 1].art) || skaliert[i - 1]) &&
               !platzhalterIn(i + 1, ende)) {
      // A comma that follows a scaling comma scales as well, so "0,," divides by 1000 twice and
      // shows 12345678 as "12".
      skaliert[i] = true;
      ++b.tausendTeiler;
    }
  }
  return skaliert;
}

// The integer digits spread over the placeholders: the rightmost placeholder
// takes the last digit, the leftmost all digits that are left over.
class GanzFueller {
 public:
  GanzFueller(std::string ziffern, int stellen, bool gruppiert)
      : ziffern_(std::move(ziffern)), stellen_(stellen), gruppiert_(gruppiert) {}

  void platzhalter(char art, std::string& aus) {
    // Placeholders must be fed from left to right, once each, because genutzt_ derives the place
    // from the number of calls.
    const int rest = stellen_ - genutzt_;  // this placeholder's place, 1 = units
    ++genutzt_;
    const int laenge = static_cast<int>(ziffern_.size());
    // The first placeholder also writes the digits there is no room for. With "#,##0" and 1234567
    // there are 4 places for 7 digits: the first call writes the places 7, 6 and 5, then its own
    // place 4, and the other calls write the last three.
    if (rest == stellen_ && laenge > rest) {
      for (int i = 0; i < laenge - rest; ++i)
        ziffer(ziffern_[static_cast<std::size_t>(i)], laenge - i, aus);
    }
    if (rest <= laenge) {
      ziffer(ziffern_[static_cast<std::size_t>(laenge - rest)], rest, aus);
    } else if (art == '0') {
      // A place beyond the digits: 0 fills with a zero, ? with a blank, # writes nothing, so 7 in
      // "000" gives "007".
      ziffer('0', rest, aus);
    } else if (art == '?') {
      aus += ' ';
    }
  }

 private:
  void ziffer(char z, int stelle, std::string& aus) const {
    aus += z;
    // The comma follows the digits at the places 4, 7, 10 and so on, which puts it in front of
    // groups of three: 1,234,567. Filled-in zeros are grouped in the same way.
    if (gruppiert_ && stelle > 1 && (stelle - 1) % 3 == 0) aus += ',';
  }
  std::string ziffern_;
  int stellen_;
  bool gruppiert_;
  int genutzt_ = 0;
};

// Zero gives no digits, so that, as with Dezimal, the placeholder decides whether a 0 appears.
std::string ganzeZahl(long long n) { return n == 0 ? std::string() : std::to_string(n); }

// The fraction closest to v in [0, 1) with a denominator up to `hoechstens`,
// from the continued fraction of v (a few steps, whatever the bound).
std::pair<long long, long long> naeherung(double v, long long hoechstens) {
  // p1/q1 is the latest convergent and p0/q0 the one before it; the start values 0/1 and 1/0 are
  // the usual seeds of the recurrence.
  long long p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  double r = v;
  for (int schritt = 0; schritt < 64; ++schritt) {
    const double a = std::floor(r);
    // Keeps the conversion to long long in range when the remainder was tiny and its reciprocal
    // became huge.
    if (a > 1e15) break;
    const auto ai = static_cast<long long>(a);
    const long long p2 = ai * p1 + p0, q2 = ai * q1 + q0;
    if (q2 > hoechstens) break;
    p0 = p1, q0 = q1, p1 = p2, q1 = q2;
    // The remainder is as good as zero, so the fraction is exact; going on would divide by zero or
    // by rounding noise.
    if (r - a < 1e-12) break;
    r = 1 / (r - a);
  }
  if (q1 == 0) return {0, 1};
  // The best semiconvergent below the bound may beat the last convergent.
  const long long k = (hoechstens - q0) / q1;
  const long long p = p0 + k * p1, q = q0 + k * q1;
  const auto fehler = [&](long long z, long long n) {
    return std::fabs(v - static_cast<double>(z) / static_cast<double>(n));
  };
  // For 0.09 and a bound of 9 the convergents are 0/1 and then 1/11, which is too large. The step
  // between them gives 1/9, closer to 0.09 than 0, so 1/9 is returned.
  if (q > 0 && fehler(p, q) < fehler(p1, q1)) return {p, q};
  return {p1, q1};
}

std::string platzhalterText(const std::vector<Teil>& t, std::size_t von, std::size_t bis,
                            const std::string& ziffern) {
  // Right-aligned digits into the placeholders of t[von, bis).
  int stellen = 0;
  for (std::size_t i = von; i < bis; ++i)
    if (istPlatzhalter(t[i].art)) ++stellen;
  GanzFueller f(ziffern, stellen, false);
  std::string aus;
  for (std::size_t i = von; i < bis; ++i)
    if (istPlatzhalter(t[i].art)) f.platzhalter(t[i].text[0], aus);
  return aus;
}

// Fractions: [integer placeholders] literal numerator "/" denominator.
std::string alsBruch(double v, const std::vector<Teil>& t, std::size_t strich) {
  if (v >= 1e15) return allgemein(v);  // no fraction left to show, and beyond long long
  // The placeholders directly before the "/" form the numerator. If others stand further left,
  // separated by some other part, the section has an integer part, as in "# ?/?".
  std::size_t zaehlerBeginn = strich;
  while (zaehlerBeginn > 0 && istPlatzhalter(t[zaehlerBeginn - 1].art)) --zaehlerBeginn;
  bool ganzTeil = false;
  for (std::size_t i = 0; i < zaehlerBeginn; ++i)
    if (istPlatzhalter(t[i].art)) ganzTeil = true;
  std::size_t nennerEnde = strich + 1;
  while (nennerEnde < t.size() && istPlatzhalter(t[nennerEnde].art)) ++nennerEnde;
  long long festerNenner = 0;
  // No placeholder follows the "/", so a literal may hold a fixed denominator, as in "# ?/8". If
  // it does not begin with a number, festerNenner stays 0 and the denominator is searched for.
  if (nennerEnde == strich + 1 && strich + 1 < t.size() && t[strich + 1].art == Art::literal) {
    const auto& s = t[strich + 1].text;
    std::from_chars(s.data(), s.data() + s.size(), festerNenner);
  }

  long long ganz = ganzTeil ? static_cast<long long>(std::floor(v)) : 0;
  const double rest = v - static_cast<double>(ganz);
  long long zaehler = 0, nenner = 1;
  if (festerNenner > 0) {
    zaehler = std::llround(rest * static_cast<double>(festerNenner));
    nenner = festerNenner;
  } else {
    // As many digits as placeholders: two of them give 100, and the bound passed on is 99. The
    // loop stops at 10^9, which keeps the product within range.
    long long hoechstens = 1;
    for (std::size_t i = strich + 1; i < nennerEnde && hoechstens < 1000000000; ++i)
      hoechstens *= 10;
    // naeherung expects a value in [0, 1). Without an integer part the whole number is added to
    // the numerator afterwards: 2.5 in "?/?" gives 1/2, then 1 + 2 * 2 = 5, so "5/2".
    std::tie(zaehler, nenner) =
        naeherung(ganzTeil ? rest : v - std::floor(v), hoechstens > 1 ? hoechstens - 1 : 9);
    if (!ganzTeil) zaehler += static_cast<long long>(std::floor(v)) * nenner;
  }
  // The fraction rounded up to a whole: 3.99 in "# ?/?" gives 3 and 1/1, which must read as 4.
  if (ganzTeil && zaehler == nenner) {
    ++ganz;
    zaehler = 0;
  }

  std::string aus;
  std::string bruchTeil;
  for (std::size_t i = zaehlerBeginn; i < t.size(); ++i) {
    // The first pass writes the entire fraction and then moves i past the denominator, so the rest
    // of the loop only meets what follows it.
    if (i == zaehlerBeginn) {
      bruchTeil += platzhalterText(t, zaehlerBeginn, strich, ganzeZahl(zaehler));
      bruchTeil += '/';
      if (festerNenner > 0) {
        bruchTeil += t[strich + 1].text;
        i = strich + 1;
      } else {
        std::string n = std::to_string(nenner);
        std::string links = platzhalterText(t, strich + 1, nennerEnde, "");
        // The denominator stands left-aligned in its placeholders.
        bruchTeil += n;
        if (links.size() > n.size()) bruchTeil.append(links.size() - n.size(), ' ');
        i = nennerEnde - 1;
      }
    } else if (t[i].art == Art::literal) {
      bruchTeil += t[i].text;
    }
  }
  // A whole number shows blanks in place of "0/1" and keeps the width, so that numbers in a column
  // stay aligned.
  if (ganzTeil && zaehler == 0) bruchTeil.assign(bruchTeil.size(), ' ');
  int stellen = 0;
  for (std::size_t i = 0; i < zaehlerBeginn; ++i)
    if (istPlatzhalter(t[i].art)) ++stellen;
  // Plain zero must show a digit, hence "0"; with a fraction present the integer zero is left to
  // the placeholder, so 0.5 in "# ?/?" shows only " 1/2".
  GanzFueller fueller(ganz == 0 && zaehler == 0 ? "0" : ganzeZahl(ganz), stellen, false);
  for (std::size_t i = 0; i < zaehlerBeginn; ++i) {
    if (istPlatzhalter(t[i].art))
      fueller.platzhalter(t[i].text[0], aus);
    else if (t[i].art == Art::literal)
      aus += t[i].text;
  }
  if (!ganzTeil && zaehler == 0) return aus + "0";
  return aus + bruchTeil;
}

// The "/" of a fraction: a placeholder before it, and a placeholder or a
// fixed denominator after it.
std::optional<std::size_t> bruchstrich(const std::vector<Teil>& t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].art != Art::bruch) continue;
    const bool davor = i > 0 && istPlatzhalter(t[i - 1].art);
    const bool danach =
        i + 1 < t.size() && (istPlatzhalter(t[i + 1].art) || t[i + 1].art == Art::literal);
    if (davor && danach) return i;
  }
  return std::nullopt;
}

// The shape of a number section: its placeholders counted by where they
// stand, its commas, percent signs and exponent.
Zahlbild vermesse(const std::vector<Teil>& t) {
  Zahlbild b;
  // The commas come first, because only the view of the whole section tells grouping from scaling;
  // the loop below then just counts placeholders.
  b.skaliert = skalierendeKommas(t, b);
  bool nachPunkt = false, nachExponent = false;
  for (const auto& teil : t) {
    if (teil.art == Art::punkt && !nachExponent) {
      nachPunkt = b.punkt = true;
    } else if (teil.art == Art::exponent) {
      nachExponent = b.exponent = true;
    } else if (teil.art == Art::prozent) {
      ++b.prozent;
    } else if (istPlatzhalter(teil.art)) {
      if (nachExponent)
        ++b.exponentStellen;
      else if (nachPunkt)
        ++b.bruchStellen;
      else {
        ++b.ganzStellen;
        if (teil.art == Art::raute) b.ganzRaute = true;
      }
    }
  }
  return b;
}

// The digits a number section shows of v >= 0: rounded to its fraction
// places and, with an exponent, v scaled so that the integer placeholders
// take the mantissa (##0.0E+0: an exponent that is a multiple of three).
struct Mantisse {
  Dezimal d;
  int exponent = 0;
};

Mantisse mantisse(double v, const Zahlbild& b) {
  // log10 needs a positive value, so zero takes this way too and gets the exponent 0.
  if (!b.exponent || v <= 0) return {runde(v, b.bruchStellen), 0};
  const int k = b.ganzStellen;
  const int e10 = static_cast<int>(std::floor(std::log10(v)));
  const auto waehle = [&](int e) {
    // In "##0.0E+0" there are 3 integer places, so the exponent steps by 3: 12345 has e = 4, which
    // gives 3 and "12.3E+3". floor rather than integer division matters below 1: 0.5 has e = -1,
    // which gives -3 and "500.0E-3".
    if (b.ganzRaute && k > 1) return static_cast<int>(std::floor(static_cast<double>(e) / k)) * k;
    // Fills the integer places exactly: "00.0E+0" shows 12345 as "12.3E+3". With no integer place
    // the exponent is one higher, and the mantissa begins right after the point.
    return e - (k > 0 ? k - 1 : -1);
  };
  // Scaled in two steps, so that neither power overflows near the ends
  // of the double range (1e308, 1e-320).
  const auto skaliert = [&](int e) {
    return v / std::pow(10.0, e / 2) / std::pow(10.0, e - e / 2);
  };
  Mantisse m{{}, waehle(e10)};
  m.d = runde(skaliert(m.exponent), b.bruchStellen);
  // Rounding may carry into one more integer digit than there is room for.
  const int hoechstens = b.ganzRaute && k > 1 ? k : std::max(k, 0);
  // 9.999 in "0.00E+00" rounds to "10.00", two digits for one place. The exponent chosen for one
  // power higher gives 0.9999, which rounds to "1.00", so the output is "1.00E+01".
  if (static_cast<int>(m.d.ganz.size()) > hoechstens) {
    m.exponent = waehle(e10 + 1);
    m.d = runde(skaliert(m.exponent), b.bruchStellen);
  }
  return m;
}

// Writes the parts of a number section in order. A digit placeholder takes
// its digit by where it stands: among the integer digits, after the point,
// or in the exponent.
class Zahlschreiber {
 public:
  Zahlschreiber(double v, const Zahlbild& b, Mantisse m)
      : v_(v),
        b_(b),
        m_(std::move(m)),
        ganz_(m_.d.ganz, b.ganzStellen, b.gruppiert),
        expZiffern_(std::to_string(std::abs(m_.exponent))) {
    const auto letzteZiffer = m_.d.bruch.find_last_not_of('0');
    // Counts the fraction digits up to the last that is not 0: "1200" gives 2. bruchZiffer uses it
    // to tell trailing zeros from inner ones.
    bruchGenutzt_ = letzteZiffer == std::string::npos ? 0 : static_cast<int>(letzteZiffer) + 1;
  }

  void schreibe(const Teil& teil, bool skaliert) {
    switch (teil.art) {
      case Art::null:
      case Art::raute:
      case Art::frage: return platzhalter(teil.text[0]);
      case Art::punkt: return punkt();
      case Art::komma:
        // Grouping commas have already been written by GanzFueller along with the digits, and
        // scaling commas are not shown; what is left is written as plain text.
        if (!skaliert && !(b_.gruppiert && !nachPunkt_ && !nachExponent_)) aus_ += ',';
        return;
      case Art::exponent: return exponent(teil.text);
      case Art::prozent: aus_ += '%'; return;
      case Art::allgemein:
      case Art::textstelle: aus_ += allgemein(v_); return;
      case Art::bruch: aus_ += '/'; return;
      case Art::literal:
      case Art::datum:
      case Art::dauer:
      case Art::ampm: aus_ += teil.text; return;
    }
  }

  // Moves the text out, so it is callable only on a writer that is given up.
  std::string ergebnis() && { return std::move(aus_); }

 private:
  void platzhalter(char art) {
    if (nachExponent_)
      exponentZiffer(art);
    else if (nachPunkt_)
      bruchZiffer(art);
    else
      ganz_.platzhalter(art, aus_);
  }

  // Exponent digits: at least as many as placeholders.
  void exponentZiffer(char art) {
    const int stellen = b_.exponentStellen;
    ++expGesehen_;
    // The first exponent placeholder writes the surplus digits, as in GanzFueller: exponent 100 in
    // "E+00" writes "1" here and then "0" and "0".
    if (expGesehen_ == 1 && static_cast<int>(expZiffern_.size()) > stellen)
      aus_ += expZiffern_.substr(0, expZiffern_.size() - static_cast<std::size_t>(stellen));
    const int rest = stellen - expGesehen_;  // places to the right
    // Counted from the right end: exponent 5 with two placeholders gives -1 and then 0, so "0" is
    // filled in before the "5".
    const int pos = static_cast<int>(expZiffern_.size()) - 1 - rest;
    if (pos >= 0)
      aus_ += expZiffern_[static_cast<std::size_t>(pos)];
    else if (art == '0')
      aus_ += '0';
    else if (art == '?')
      aus_ += ' ';
  }

  // Fraction digits: # leaves out trailing zeros, ? puts a blank for them.
  void bruchZiffer(char art) {
    // In "0.0##" the value 1.5 has one used digit, so both # write nothing; 0 writes its digit in
    // any case.
    if (bruchIndex_ < bruchGenutzt_ || art == '0')
      aus_ += m_.d.bruch[static_cast<std::size_t>(bruchIndex_)];
    else if (art == '?')
      aus_ += ' ';
    ++bruchIndex_;
  }

  // Without integer placeholders the integer digits stand before the point.
  void punkt() {
    if (!nachExponent_) {
      // In ".00" no placeholder takes the integer digits, so 1.5 would lose its 1; for 0.5 they
      // are empty and the text is ".50".
      if (b_.ganzStellen == 0) aus_ += m_.d.ganz;
      nachPunkt_ = true;
    }
    aus_ += '.';
  }

  // E- shows the sign only when the exponent is negative, E+ always.
  void exponent(const std::string& vorzeichen) {
    if (b_.ganzStellen == 0 && !b_.punkt) aus_ += m_.d.ganz;
    nachExponent_ = true;
    aus_ += 'E';
    if (m_.exponent < 0)
      aus_ += '-';
    else if (vorzeichen == "+")
      aus_ += '+';
  }

  // Members are initialised in this order, and ganz_ and expZiffern_ are built from m_, so m_ has
  // to stay ahead of them.
  double v_;
  // Only a reference: the Zahlbild must live as long as the writer.
  const Zahlbild& b_;
  Mantisse m_;
  GanzFueller ganz_;
  std::string expZiffern_;
  int bruchGenutzt_ = 0;  // fraction digits up to the last that is not 0
  int bruchIndex_ = 0;
  int expGesehen_ = 0;
  bool nachPunkt_ = false, nachExponent_ = false;
  std::string aus_;
};

std::string alsZahl(double v, const Format::Abschnitt& a) {
  const auto& t = a.teile;
  if (const auto strich = bruchstrich(t)) return alsBruch(v, t, *strich);
  const Zahlbild b = vermesse(t);
  // Kept for the fallback, which has to show the value as given, not the one that overflowed.
  const double roh = v;
  for (int i = 0; i < b.prozent; ++i) v *= 100;
  for (int i = 0; i < b.tausendTeiler; ++i) v /= 1000;
  if (!std::isfinite(v)) return allgemein(roh);  // 1e307 as a percentage
  Zahlschreiber schreiber(v, b, mantisse(v, b));
  // b.skaliert has one entry for each part, so the same index serves both.
  for (std::size_t i = 0; i < t.size(); ++i) schreiber.schreibe(t[i], b.skaliert[i]);
  return std::move(schreiber).ergebnis();
}

// ---------------------------------------------------------------------------
// Dates and times

struct Datum {
  int jahr, monat, tag;
};

// Gregorian date of a day count since 1970-01-01.
Datum ausTagen(long long z) {
  // Counts from 0000-03-01 instead. With years that begin in March the leap day is the last day of
  // the year, and the month lengths follow one regular pattern.
  z += 719468;
  // 400 years have 146097 days. The subtraction for negative values turns the truncating division
  // into one that rounds down.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  // The year within the 400-year era, with the leap days taken out of the day count before
  // dividing by 365.
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month 0 is March. Day 0, 1970-01-01, arrives here as day 306 of the year and gives month 10,
  // which the lines below turn into January 1.
  const long long mp = (5 * doy + 2) / 153;
  const int tag = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int monat = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the March year before, so they add one.
  return {static_cast<int>(yoe + era * 400 + (monat <= 2)), monat, tag};
}

// Serial day to date: 1900 system with serial 0 as 1900-01-00 and the
// fictitious 1900-02-29 at 60; the 1904 system counts from 1904-01-01.
Datum kalender(long long tage, bool datum1904) {
  if (datum1904) return ausTagen(tage - 24107);  // serial 0 is 1904-01-01, day -24107
  if (tage == 0) return {1900, 1, 0};
  if (tage == 60) return {1900, 2, 29};
  if (tage < 60) return ausTagen(tage - 25568);  // serial 1 is 1900-01-01
  return ausTagen(tage - 25569);                 // one day less: serial 60 went to 1900-02-29
}

constexpr std::array<const char*, 12> monateEn = {"January",   "February", "March",    "April",
                                                  "May",       "June",     "July",     "August",
                                                  "September", "October",  "November", "December"};
constexpr std::array<const char*, 12> monateDe = {"Januar",    "Februar", "März",     "April",
                                                  "Mai",       "Juni",    "Juli",     "August",
                                                  "September", "Oktober", "November", "Dezember"};
// Spelled out rather than cut from monateDe: "ä" takes two bytes, so the first three bytes of
// "März" would be just "Mä".
constexpr std::array<const char*, 12> monateDeKurz = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun",
                                                      "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
constexpr std::array<const char*, 7> tageEn = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                               "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 7> tageDe = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                               "Donnerstag", "Freitag", "Samstag"};

std::string zweistellig(long long n) {
  std::string z = std::to_string(n);
  if (z.size() < 2) z.insert(z.begin(), '0');
  return z;
}

std::string erstesZeichen(std::string_view s) {
  return std::string(s.substr(0, text::dekodiere(s, 0).laenge));
}

std::string alsDatum(double v, const Format::Abschnitt& a, bool datum1904) {
  const auto& t = a.teile;
  // Fraction digits of the seconds: ".0", ".00", ".000" after an s.
  int sekundenStellen = 0;
  // Looks at the zeros after every point and takes the longest run, up to milliseconds; it sets
  // the unit to which the whole value is rounded.
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i].art != Art::punkt) continue;
    int n = 0;
    while (i + 1 + static_cast<std::size_t>(n) < t.size() &&
           t[i + 1 + static_cast<std::size_t>(n)].art == Art::null)
      ++n;
    sekundenStellen = std::max(sekundenStellen, std::min(n, 3));
  }
  long long teiler = 1;
  for (int i = 0; i < sekundenStellen; ++i) teiler *= 10;
  // Rounds once, to the smallest unit shown, before splitting into day and time, so a carry
  // reaches all parts: 0.999999 in "h:mm:ss" is 86399.91 seconds, rounds to 86400, and becomes
  // 0:00:00 of the next day instead of a time with 60 seconds. Units that are left out are cut
  // off, not rounded: 59 seconds in "h:mm" show as 0:00.
  const auto einheiten =
      static_cast<long long>(std::llround(v * 86400.0 * static_cast<double>(teiler)));
  const long long proTag = 86400 * teiler;
  const long long tage = einheiten / proTag;
  const long long imTag = einheiten % proTag;
  const long long sekunde = imTag / teiler;
  const long long teilSekunde = imTag % teiler;
  const long long stunde = sekunde / 3600, minute = sekunde / 60 % 60, sek = sekunde % 60;
  const Datum datum = kalender(tage, datum1904);
  // 0 is Sunday, matching the tables. Serial 61, 1900-03-01, gives 67 % 7 = 4, Thursday; in the
  // 1904 system serial 0 gives 5, Friday.
  const int wochentag = static_cast<int>((tage + (datum1904 ? 5 : 6)) % 7);

  bool zwoelf = false;
  for (const auto& teil : t)
    if (teil.art == Art::ampm) zwoelf = true;
  // The twelve-hour clock has no 0: hours 0 and 12 both show as 12, and 13 shows as 1.
  const long long stunde12 = stunde % 12 == 0 ? 12 : stunde % 12;

  std::string aus;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const auto& teil = t[i];
    const int n = teil.anzahl;
    if (teil.art == Art::datum) {
      const char c = teil.text[0];
      if (c == 'y') {
        aus += n <= 2 ? zweistellig(datum.jahr % 100) : std::to_string(datum.jahr);
      } else if (c == 'm' && teil.minute) {
        aus += n >= 2 ? zweistellig(minute) : std::to_string(minute);
      } else if (c == 'm') {
        const auto m = static_cast<std::size_t>(datum.monat - 1);
        if (n == 1)
          aus += std::to_string(datum.monat);
        else if (n == 2)
          aus += zweistellig(datum.monat);
        else if (n == 3)
          aus += a.deutsch ? monateDeKurz[m] : std::string(monateEn[m]).substr(0, 3);
        else if (n == 4)
          aus += a.deutsch ? monateDe[m] : monateEn[m];
        else
          aus += erstesZeichen(a.deutsch ? monateDe[m] : monateEn[m]);
      } else if (c == 'd') {
        // The short names below are cut by bytes, which is right only because the letters taken
        // are all ASCII.
        const auto w = static_cast<std::size_t>(wochentag);
        if (n == 1)
          aus += std::to_string(datum.tag);
        else if (n == 2)
          aus += zweistellig(datum.tag);
        else if (n == 3)
          aus +=
              a.deutsch ? std::string(tageDe[w]).substr(0, 2) : std::string(tageEn[w]).substr(0, 3);
        else
          aus += a.deutsch ? tageDe[w] : tageEn[w];
      } else if (c == 'h') {
        const long long h = zwoelf ? stunde12 : stunde;
        aus += n >= 2 ? zweistellig(h) : std::to_string(h);
      } else if (c == 's') {
        aus += n >= 2 ? zweistellig(sek) : std::to_string(sek);
      }
    } else if (teil.art == Art::dauer) {
      // Elapsed time counts from serial 0 and is not reduced to a day: 1.5 in "[h]:mm" shows
      // 36:00.
      const long long sekunden = einheiten / teiler;
      const char c = teil.text[0];
      const long long wert = c == 'h' ? sekunden / 3600 : c == 'm' ? sekunden / 60 : sekunden;
      const std::string z = std::to_string(wert);
      if (static_cast<int>(z.size()) < n) aus.append(static_cast<std::size_t>(n) - z.size(), '0');
      aus += z;
    } else if (teil.art == Art::ampm) {
      const bool nachmittag = stunde >= 12;
      // Length 3 is "A/P" and gives one letter; "AM/PM" combines its fourth or first letter with
      // the "M". Taking them from the code keeps its upper or lower case.
      if (teil.text.size() == 3)
        aus += teil.text[nachmittag ? 2 : 0];
      else
        aus += std::string(nachmittag ? teil.text.substr(3, 1) : teil.text.substr(0, 1)) +
               teil.text.substr(1, 1);
    } else if (teil.art == Art::punkt && i + 1 < t.size() && t[i + 1].art == Art::null) {
      std::string z = std::to_string(teilSekunde);
      // Leading zeros matter in a fraction: 5 thousandths must read "005". z cannot be longer than
      // sekundenStellen, as teilSekunde is smaller than teiler.
      z.insert(z.begin(), static_cast<std::size_t>(sekundenStellen) - z.size(), '0');
      aus += '.';
      // Consumes the zeros after the point so that they are not written again as text; those
      // beyond the third place write nothing.
      for (std::size_t j = 0; i + 1 < t.size() && t[i + 1].art == Art::null; ++i, ++j)
        if (j < z.size()) aus += z[j];
    } else if (teil.art == Art::allgemein) {
      aus += allgemein(v);
    } else if (teil.art == Art::bruch) {
      aus += a.deutsch ? '.' : '/';  // the locale's date separator
    } else {
      // Separators, and placeholders that belong to no seconds, appear as they stand in the code.
      aus += teil.text;
    }
  }
  return aus;
}

}  // namespace

// ---------------------------------------------------------------------------

std::string allgemein(double wert) {
  if (!std::isfinite(wert)) return "#NUM!";
  if (wert == 0) return "0";
  char puffer[64];
  // Without a precision to_chars gives the shortest digits that read back as the same double, so
  // 0.1 yields "1" and not a long tail.
  const auto ende =
      std::to_chars(puffer, puffer + sizeof puffer, wert, std::chars_format::scientific).ptr;
  const std::string_view s(puffer, static_cast<std::size_t>(ende - puffer));
  const bool negativ = s[0] == '-';
  const auto e = s.find('e');
  std::string ziffern;
  for (std::size_t i = negativ ? 1 : 0; i < e; ++i)
    if (s[i] != '.') ziffern += s[i];
  int exponent = 0;
  const auto expText = s.substr(e + 1);
  // to_chars writes "e+03", but from_chars accepts no plus sign, so it is stepped over.
  std::from_chars(expText.data() + (expText[0] == '+' ? 1 : 0), expText.data() + expText.size(),
                  exponent);
  const int n = static_cast<int>(ziffern.size());
  // The places that plain notation would need: 1200 has the digits "12" and exponent 3, so 4;
  // 0.00012 has exponent -4, so 2 + 4 - 1 = 5 decimals.
  const int noetig = exponent >= 0 ? std::max(n, exponent + 1) : n - exponent - 1;
  if (noetig > 15) {
    // More than 15 places: 0.30000000000000004 is rounded to "0.3", and 1e20 becomes "1E+20".
    std::snprintf(puffer, sizeof puffer, "%.15G", wert);
    return puffer;
  }
  std::string aus = negativ ? "-" : "";
  if (exponent < 0) {
    aus += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + ziffern;
  } else if (n <= exponent + 1) {
    aus += ziffern + std::string(static_cast<std::size_t>(exponent + 1 - n), '0');
  } else {
    aus += ziffern.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
           ziffern.substr(static_cast<std::size_t>(exponent + 1));
  }
  return aus;
}

std::string_view eingebaut(int id) {
  switch (id) {
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 5: return "\"$\"#,##0_);(\"$\"#,##0)";
    case 6: return "\"$\"#,##0_);[Red](\"$\"#,##0)";
    case 7: return "\"$\"#,##0.00_);(\"$\"#,##0.00)";
    case 8: return "\"$\"#,##0.00_);[Red](\"$\"#,##0.00)";
    case 9: return "0%";
    case 10: return "0.00%";
    case 11: return "0.00E+00";
    case 12: return "# ?/?";
    case 13: return "# ?\?/??";
    case 14: return "dd.mm.yyyy";
    case 15: return "d-mmm-yy";
    case 16: return "d-mmm";
    case 17: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 22: return "dd.mm.yyyy hh:mm";
    case 37: return "#,##0 ;(#,##0)";
    case 38: return "#,##0 ;[Red](#,##0)";
    case 39: return "#,##0.00;(#,##0.00)";
    case 40: return "#,##0.00;[Red](#,##0.00)";
    case 41: return "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)";
    case 42: return "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)";
    case 43: return "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)";
    case 44: return "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    case 47: return "mm:ss.0";
    case 48: return "##0.0E+0";
    case 49: return "@";
    // An unlisted number gives an empty code, which Format treats as General.
    default: return "";
  }
}

Format::Format(std::string_view code) {
  // General leaves the list of sections empty, and anwenden recognises it by that.
  if (code.empty() || gleichOhneGrossAscii(code, "General")) return;
  for (const auto s : abschnitte(code)) abschnitte_.push_back(zerlege(s));
}
// Defaulted here and not earlier because copying and destroying the sections needs Abschnitt as a
// complete type.
Format::Format(const Format&) = default;
Format& Format::operator=(const Format&) = default;
Format::Format(Format&&) noexcept = default;
Format& Format::operator=(Format&&) noexcept = default;
Format::~Format() = default;

std::string Format::anwenden(double wert, bool datum1904) const {
  if (abschnitte_.empty() || !std::isfinite(wert)) return allgemein(wert);
  // The text section takes no numbers.
  const std::size_t zahlAbschnitte = std::min<std::size_t>(abschnitte_.size(), 3);
  std::size_t nr = 0;
  bool vorzeichen = true;
  const auto& a0 = abschnitte_[0];
  const bool bedingt = a0.bedingung || (zahlAbschnitte > 1 && abschnitte_[1].bedingung);
  if (bedingt) {
    // The first condition that holds wins. A second section without a condition takes whatever the
    // first refused; after two failed conditions the third section serves, and if there is none
    // the value is shown as General.
    if (a0.bedingung && a0.bedingung->gilt(wert)) {
      nr = 0;
    } else if (zahlAbschnitte > 1 && abschnitte_[1].bedingung &&
               abschnitte_[1].bedingung->gilt(wert)) {
      nr = 1;
    } else if (zahlAbschnitte > 1 && !abschnitte_[1].bedingung) {
      nr = 1;
    } else if (zahlAbschnitte > 2) {
      nr = 2;
    } else {
      return allgemein(wert);
    }
    // As in the case by sign, the second section brings its own mark for negative values, so no
    // minus is added.
    vorzeichen = nr != 1;
  } else if (wert < 0 && zahlAbschnitte >= 2) {
    nr = 1;
    vorzeichen = false;
  } else if (wert == 0 && zahlAbschnitte >= 3) {
    nr = 2;
  }
  const auto& a = abschnitte_[nr];
  bool textstelle = false, nurText = true;
  for (const auto& teil : a.teile) {
    if (teil.art == Art::textstelle)
      textstelle = true;
    else if (teil.art != Art::literal)
      nurText = false;
  }
  // Only literals and an "@" make a text section; a number in it is shown as General, without the
  // literals.
  nurText = nurText && textstelle;
  if (nurText) return allgemein(wert);

  if (a.datum) {
    // Serial 2958465 is 9999-12-31 in the 1900 system. Values before day 0 or beyond that have no
    // date to show.
    if (wert < 0 || wert >= 2958466) return allgemein(wert);
    return alsDatum(wert, a, datum1904);
  }
  // The minus goes before the whole text, symbols included: -5 in "$"0 gives "-$5". With two or
  // more sections and no conditions a negative value gets none, since its section has its own
  // form, such as brackets.
  std::string aus = alsZahl(std::fabs(wert), a);
  if (wert < 0 && vorzeichen) aus.insert(aus.begin(), '-');
  return aus;
}

}  // namespace zahlformat
