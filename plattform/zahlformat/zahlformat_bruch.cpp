// The fraction writer: # ?/? and # ?/8, the closest fraction for the
// denominator's placeholders or with the fixed denominator, each number in
// its placeholders.
#include "zahlformat_intern.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>
#include <utility>

namespace zahlformat {

namespace {

// Where the parts of a fraction section stand: the numerator's placeholders
// end at the bar, the denominator's placeholders or a fixed denominator
// follow it; placeholders before the numerator's take the integer part.
struct Bruchbild {
  std::size_t zaehler;         // the numerator's first placeholder
  std::size_t strich;          // the bar
  std::size_t ende;            // the first part after the denominator
  long long festerNenner = 0;  // the 8 of # ?/8; 0 where placeholders stand
  bool ganzTeil = false;
};

Bruchbild vermesseBruch(const std::vector<Teil>& t, std::size_t strich) {
  Bruchbild b{strich, strich, strich + 1};
  while (b.zaehler > 0 && istPlatzhalter(t[b.zaehler - 1].art)) --b.zaehler;
  for (std::size_t i = 0; i < b.zaehler; ++i)
    if (istPlatzhalter(t[i].art)) b.ganzTeil = true;
  while (b.ende < t.size() && istPlatzhalter(t[b.ende].art)) ++b.ende;
  if (b.ende == strich + 1 && b.ende < t.size() && t[b.ende].art == Art::literal) {
    const auto& s = t[b.ende].text;
    long long nenner = 0;
    std::from_chars(s.data(), s.data() + s.size(), nenner);
    if (nenner > 0) {
      b.festerNenner = nenner;
      ++b.ende;
    }
  }
  return b;
}

// The fraction closest to v in [0, 1) with a denominator up to `hoechstens`,
// from the continued fraction of v (a few steps, whatever the bound).
std::pair<long long, long long> naeherung(double v, long long hoechstens) {
  long long p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  double r = v;
  for (int schritt = 0; schritt < 64; ++schritt) {
    const double a = std::floor(r);
    if (a > 1e15) break;
    const auto ai = static_cast<long long>(a);
    const long long p2 = ai * p1 + p0, q2 = ai * q1 + q0;
    if (q2 > hoechstens) break;
    p0 = p1, q0 = q1, p1 = p2, q1 = q2;
    if (r - a < 1e-12) break;
    r = 1 / (r - a);
  }
  if (q1 == 0) return {0, 1};
  // The best semiconvergent below the bound may beat the last convergent.
  const long long k = (hoechstens - q0) / q1;
  const long long p = p0 + k * p1, q = q0 + k * q1;
  const auto abstand = [&](long long z, long long n) {
    return std::fabs(v - static_cast<double>(z) / static_cast<double>(n));
  };
  if (q > 0 && abstand(p, q) < abstand(p1, q1)) return {p, q};
  return {p1, q1};
}

// The numbers a fraction section shows of v; without an integer part the
// numerator takes the whole of v (7/4).
struct Bruchwert {
  long long ganz = 0;
  long long zaehler = 0;
  long long nenner = 1;
};

Bruchwert naehere(double v, const Bruchbild& b) {
  Bruchwert w;
  w.ganz = b.ganzTeil ? static_cast<long long>(std::floor(v)) : 0;
  if (b.festerNenner > 0) {
    const double rest = v - static_cast<double>(w.ganz);
    w.zaehler = std::llround(rest * static_cast<double>(b.festerNenner));
    w.nenner = b.festerNenner;
  } else {
    // As many digits as the denominator has placeholders, up to nine; one without any.
    const std::size_t stellen = std::min<std::size_t>(b.ende - b.strich - 1, 9);
    long long hoechstens = 1;
    for (std::size_t i = 0; i < stellen; ++i) hoechstens *= 10;
    std::tie(w.zaehler, w.nenner) = naeherung(v - std::floor(v), stellen > 0 ? hoechstens - 1 : 9);
    if (!b.ganzTeil) w.zaehler += static_cast<long long>(std::floor(v)) * w.nenner;
  }
  if (b.ganzTeil && w.zaehler == w.nenner) {
    ++w.ganz;
    w.zaehler = 0;
  }
  return w;
}

std::string ganzeZahl(long long n) { return n == 0 ? std::string() : std::to_string(n); }

// The digits right-aligned in the placeholders of t[von, bis), with the
// literals among them.
std::string platzhalterText(const std::vector<Teil>& t, std::size_t von, std::size_t bis,
                            const std::string& ziffern) {
  int stellen = 0;
  for (std::size_t i = von; i < bis; ++i)
    if (istPlatzhalter(t[i].art)) ++stellen;
  GanzFueller fueller(ziffern, stellen, '\0');
  std::string aus;
  for (std::size_t i = von; i < bis; ++i) {
    if (istPlatzhalter(t[i].art))
      fueller.platzhalter(t[i].text[0], aus);
    else if (t[i].art == Art::literal)
      aus += t[i].text;
  }
  return aus;
}

// Numerator, bar and denominator, then the literals after them; the
// denominator stands left-aligned in its placeholders.
std::string bruchText(const std::vector<Teil>& t, const Bruchbild& b, const Bruchwert& w) {
  std::string aus = platzhalterText(t, b.zaehler, b.strich, ganzeZahl(w.zaehler)) + '/';
  if (b.festerNenner > 0) {
    aus += t[b.strich + 1].text;
  } else {
    const std::string nenner = std::to_string(w.nenner);
    const std::size_t breite = platzhalterText(t, b.strich + 1, b.ende, "").size();
    aus += nenner;
    if (breite > nenner.size()) aus.append(breite - nenner.size(), ' ');
  }
  for (std::size_t i = b.ende; i < t.size(); ++i)
    if (t[i].art == Art::literal) aus += t[i].text;
  return aus;
}

}  // namespace

std::string alsBruch(double v, const Format::Abschnitt& a) {
  // No fraction is left to show, and beyond long long.
  if (v >= 1e15) return allgemein(v, a.gebiet);
  const auto& t = a.teile;
  const Bruchbild b = vermesseBruch(t, *a.bruchstrich);
  const Bruchwert w = naehere(v, b);
  const std::string ganz = w.ganz == 0 && w.zaehler == 0 ? "0" : ganzeZahl(w.ganz);
  std::string aus = platzhalterText(t, 0, b.zaehler, ganz);
  if (w.zaehler != 0) return aus + bruchText(t, b, w);
  // A whole number: blanks where the fraction would stand, or without an
  // integer part a 0 in its place.
  if (b.ganzTeil) return aus + std::string(bruchText(t, b, w).size(), ' ');
  return aus + "0";
}

}  // namespace zahlformat
