// The number writer: digit placeholders, the point, grouping and scaling
// commas, percent and exponent, with the digits rounded as the spreadsheet
// rounds them.
#include "zahlformat_intern.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace zahlformat {

GanzFueller::GanzFueller(std::string ziffern, int stellen, char tausender)
    : ziffern_(std::move(ziffern)), stellen_(stellen), tausender_(tausender) {}

void GanzFueller::platzhalter(char zeichen, std::string& aus) {
  const int rest = stellen_ - genutzt_;  // this placeholder's place, 1 = units
  ++genutzt_;
  const int laenge = static_cast<int>(ziffern_.size());
  if (rest == stellen_ && laenge > rest) {
    for (int i = 0; i < laenge - rest; ++i)
      ziffer(ziffern_[static_cast<std::size_t>(i)], laenge - i, aus);
  }
  if (rest <= laenge) {
    ziffer(ziffern_[static_cast<std::size_t>(laenge - rest)], rest, aus);
  } else if (zeichen == '0') {
    ziffer('0', rest, aus);
  } else if (zeichen == '?') {
    aus += ' ';
  }
}

void GanzFueller::ziffer(char z, int stelle, std::string& aus) const {
  aus += z;
  if (tausender_ != 0 && stelle > 1 && (stelle - 1) % 3 == 0) aus += tausender_;
}

namespace {

// ---------------------------------------------------------------------------
// Rounding

// A number's digits around the point: integer digits without leading zeros
// ("" for zero) and a fixed count of decimals.
struct Ziffern {
  std::string ganz;
  std::string dezimalen;
};

// The 15 significant digits of v > 0, as printf rounds them, and the power
// of ten of the first.
std::pair<std::string, int> signifikant(double v) {
  char puffer[48];
  std::snprintf(puffer, sizeof puffer, "%.14e", v);
  std::string ziffern;
  const char* p = puffer;
  for (; *p != 'e'; ++p)
    if (*p != '.') ziffern += *p;
  return {ziffern, std::atoi(p + 1)};
}

// Adds one to the last digit, carrying: "0999" gives "1000", "99" gives "100".
void zaehleHoch(std::string& ziffern) {
  std::size_t i = ziffern.size();
  while (i > 0 && ziffern[i - 1] == '9') ziffern[--i] = '0';
  if (i == 0)
    ziffern.insert(ziffern.begin(), '1');
  else
    ++ziffern[i - 1];
}

// v >= 0 rounded half away from zero to `stellen` decimals on its first 15
// significant digits.
Ziffern runde(double v, int stellen) {
  const auto dezimalen = static_cast<std::size_t>(stellen);
  if (!(v > 0) || !std::isfinite(v)) return {"", std::string(dezimalen, '0')};
  if (v < 1e15 && v == std::floor(v))  // whole numbers such as postal codes, without printf
    return {std::to_string(static_cast<long long>(v)), std::string(dezimalen, '0')};
  const auto [ziffern, exponent] = signifikant(v);
  // The digits from the first integer place on, or from the first decimal
  // place for v < 1, cut after the last decimal shown.
  std::string alles = std::string(static_cast<std::size_t>(std::max(-exponent - 1, 0)), '0');
  alles += ziffern;
  const auto schnitt = static_cast<std::size_t>(std::max(exponent + 1, 0)) + dezimalen;
  const bool aufrunden = alles.size() > schnitt && alles[schnitt] >= '5';
  alles.resize(schnitt, '0');
  if (aufrunden) zaehleHoch(alles);
  const std::size_t ganz = alles.size() - dezimalen;
  return {alles.substr(0, ganz), alles.substr(ganz)};
}

// ---------------------------------------------------------------------------
// The shape of a section

struct Zahlbild {
  int ganzStellen = 0;      // placeholders before the point and the exponent
  int dezimalStellen = 0;   // placeholders after the point
  int exponentStellen = 0;  // placeholders after E+ or E-
  bool punkt = false;
  bool gruppiert = false;
  int tausendTeiler = 0;  // commas after the last digit placeholder, each dividing by 1000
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
  punkt = std::min(punkt, ende);
  const auto platzhalterIn = [&](std::size_t von, std::size_t bis) {
    for (std::size_t j = von; j < bis; ++j)
      if (istPlatzhalter(t[j].art)) return true;
    return false;
  };
  for (std::size_t i = 0; i < ende; ++i) {
    if (t[i].art != Art::komma) continue;
    if (i < punkt && platzhalterIn(0, i) && platzhalterIn(i + 1, punkt)) {
      b.gruppiert = true;
    } else if (i > 0 && (istPlatzhalter(t[i - 1].art) || skaliert[i - 1]) &&
               !platzhalterIn(i + 1, ende)) {
      skaliert[i] = true;
      ++b.tausendTeiler;
    }
  }
  return skaliert;
}

// The shape of a number section: its placeholders counted by where they
// stand, its commas, percent signs and exponent.
Zahlbild vermesse(const std::vector<Teil>& t) {
  Zahlbild b;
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
        ++b.dezimalStellen;
      else {
        ++b.ganzStellen;
        if (teil.art == Art::raute) b.ganzRaute = true;
      }
    }
  }
  return b;
}

// The digits a number section shows of v >= 0: rounded to its decimal
// places and, with an exponent, v scaled so that the integer placeholders
// take the mantissa (##0.0E+0: an exponent that is a multiple of three).
struct Mantisse {
  Ziffern ziffern;
  int exponent = 0;
};

Mantisse mantisse(double v, const Zahlbild& b) {
  if (!b.exponent || v <= 0) return {runde(v, b.dezimalStellen), 0};
  const int k = b.ganzStellen;
  const int e10 = static_cast<int>(std::floor(std::log10(v)));
  const auto waehle = [&](int e) {
    if (b.ganzRaute && k > 1) return static_cast<int>(std::floor(static_cast<double>(e) / k)) * k;
    return e - (k > 0 ? k - 1 : -1);
  };
  // Scaled in two steps, so that neither power overflows near the ends
  // of the double range (1e308, 1e-320).
  const auto skaliert = [&](int e) {
    return v / std::pow(10.0, e / 2) / std::pow(10.0, e - e / 2);
  };
  Mantisse m{{}, waehle(e10)};
  m.ziffern = runde(skaliert(m.exponent), b.dezimalStellen);
  // Rounding may carry into one more integer digit than there is room for.
  const int hoechstens = b.ganzRaute && k > 1 ? k : std::max(k, 0);
  if (static_cast<int>(m.ziffern.ganz.size()) > hoechstens) {
    m.exponent = waehle(e10 + 1);
    m.ziffern = runde(skaliert(m.exponent), b.dezimalStellen);
  }
  return m;
}

// ---------------------------------------------------------------------------
// Writing

// Writes the parts of a number section in order. A digit placeholder takes
// its digit by where it stands: among the integer digits, after the point,
// or in the exponent. The point and the commas are written as the locale
// writes them.
class Zahlschreiber {
 public:
  Zahlschreiber(double v, const Zahlbild& b, Mantisse m, const Gebietsschema& g)
      : v_(v),
        b_(b),
        m_(std::move(m)),
        g_(g),
        ganz_(m_.ziffern.ganz, b.ganzStellen, b.gruppiert ? g.tausenderzeichen : '\0'),
        expZiffern_(std::to_string(std::abs(m_.exponent))) {
    const auto letzteZiffer = m_.ziffern.dezimalen.find_last_not_of('0');
    dezimalenGenutzt_ = letzteZiffer == std::string::npos ? 0 : static_cast<int>(letzteZiffer) + 1;
  }

  void schreibe(const Teil& teil, bool skaliert) {
    switch (teil.art) {
      case Art::null:
      case Art::raute:
      case Art::frage: return platzhalter(teil.text[0]);
      case Art::punkt: return punkt();
      case Art::komma:
        if (!skaliert && !(b_.gruppiert && !nachPunkt_ && !nachExponent_))
          aus_ += g_.tausenderzeichen;
        return;
      case Art::exponent: return exponent(teil.text);
      case Art::prozent: aus_ += '%'; return;
      case Art::allgemein:
      case Art::textstelle: aus_ += allgemein(v_, g_); return;
      case Art::schraegstrich: aus_ += '/'; return;
      case Art::literal:
      case Art::datum:
      case Art::dauer:
      case Art::ampm: aus_ += teil.text; return;
    }
  }

  std::string ergebnis() && { return std::move(aus_); }

 private:
  void platzhalter(char zeichen) {
    if (nachExponent_)
      exponentZiffer(zeichen);
    else if (nachPunkt_)
      dezimale(zeichen);
    else
      ganz_.platzhalter(zeichen, aus_);
  }

  // Exponent digits: at least as many as placeholders.
  void exponentZiffer(char zeichen) {
    const int stellen = b_.exponentStellen;
    ++expGesehen_;
    if (expGesehen_ == 1 && static_cast<int>(expZiffern_.size()) > stellen)
      aus_ += expZiffern_.substr(0, expZiffern_.size() - static_cast<std::size_t>(stellen));
    const int rest = stellen - expGesehen_;  // places to the right
    const int pos = static_cast<int>(expZiffern_.size()) - 1 - rest;
    if (pos >= 0)
      aus_ += expZiffern_[static_cast<std::size_t>(pos)];
    else if (zeichen == '0')
      aus_ += '0';
    else if (zeichen == '?')
      aus_ += ' ';
  }

  // Decimals: # leaves out trailing zeros, ? puts a blank for them.
  void dezimale(char zeichen) {
    if (dezimalIndex_ < dezimalenGenutzt_ || zeichen == '0')
      aus_ += m_.ziffern.dezimalen[static_cast<std::size_t>(dezimalIndex_)];
    else if (zeichen == '?')
      aus_ += ' ';
    ++dezimalIndex_;
  }

  // The first point before the exponent is the decimal point; without
  // integer placeholders the integer digits stand before it. Another point
  // shows as written.
  void punkt() {
    if (nachPunkt_ || nachExponent_) {
      aus_ += '.';
      return;
    }
    if (b_.ganzStellen == 0) aus_ += m_.ziffern.ganz;
    nachPunkt_ = true;
    aus_ += g_.dezimalzeichen;
  }

  // E- shows the sign only when the exponent is negative, E+ always.
  void exponent(const std::string& vorzeichen) {
    if (b_.ganzStellen == 0 && !b_.punkt) aus_ += m_.ziffern.ganz;
    nachExponent_ = true;
    aus_ += 'E';
    if (m_.exponent < 0)
      aus_ += '-';
    else if (vorzeichen == "+")
      aus_ += '+';
  }

  double v_;
  const Zahlbild& b_;
  Mantisse m_;
  const Gebietsschema& g_;
  GanzFueller ganz_;
  std::string expZiffern_;
  int dezimalenGenutzt_ = 0;  // decimals up to the last that is not 0
  int dezimalIndex_ = 0;
  int expGesehen_ = 0;
  bool nachPunkt_ = false, nachExponent_ = false;
  std::string aus_;
};

}  // namespace

std::string alsZahl(double v, const Format::Abschnitt& a) {
  const auto& t = a.teile;
  const Zahlbild b = vermesse(t);
  double skaliert = v;
  for (int i = 0; i < b.prozent; ++i) skaliert *= 100;
  for (int i = 0; i < b.tausendTeiler; ++i) skaliert /= 1000;
  if (!std::isfinite(skaliert)) return allgemein(v, a.gebiet);  // 1e307 as a percentage
  Zahlschreiber schreiber(skaliert, b, mantisse(skaliert, b), a.gebiet);
  for (std::size_t i = 0; i < t.size(); ++i) schreiber.schreibe(t[i], b.skaliert[i]);
  return std::move(schreiber).ergebnis();
}

}  // namespace zahlformat
