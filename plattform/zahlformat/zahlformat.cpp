// The General display, the built-in codes, and Format: the choice of the
// section that shows a number and of the writer for that section.
#include "zahlformat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "zahlformat_intern.h"

namespace zahlformat {

bool Bedingung::gilt(double wert) const {
  if (vergleich == "<") return wert < zahl;
  if (vergleich == "<=") return wert <= zahl;
  if (vergleich == ">") return wert > zahl;
  if (vergleich == ">=") return wert >= zahl;
  if (vergleich == "<>") return wert != zahl;
  return wert == zahl;
}

namespace {

// The section that shows a number, and whether a negative number keeps its
// "-" (not in the second section, which is the negatives' own).
struct Wahl {
  const Format::Abschnitt* abschnitt = nullptr;  // none: the number shows in General
  bool vorzeichen = true;
};

// With a condition on the first or second section: the first section whose
// condition holds, else the second if it has none, else the third. Without:
// negatives to the second section, zero to the third, all else to the
// first. The fourth section is for text and takes no numbers.
Wahl waehleAbschnitt(const std::vector<Format::Abschnitt>& abschnitte, double wert) {
  const auto& erster = abschnitte[0];
  const auto* zweiter = abschnitte.size() > 1 ? &abschnitte[1] : nullptr;
  const auto* dritter = abschnitte.size() > 2 ? &abschnitte[2] : nullptr;
  if (erster.bedingung || (zweiter && zweiter->bedingung)) {
    if (erster.bedingung && erster.bedingung->gilt(wert)) return {&erster, true};
    if (zweiter && (!zweiter->bedingung || zweiter->bedingung->gilt(wert))) return {zweiter, false};
    return {dritter, true};
  }
  if (wert < 0 && zweiter) return {zweiter, false};
  if (wert == 0 && dritter) return {dritter, true};
  return {&erster, true};
}

}  // namespace

std::string allgemein(double wert) {
  if (!std::isfinite(wert)) return "#NUM!";
  if (wert == 0) return "0";
  char puffer[64];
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
  std::from_chars(expText.data() + (expText[0] == '+' ? 1 : 0), expText.data() + expText.size(),
                  exponent);
  const int n = static_cast<int>(ziffern.size());
  const int noetig = exponent >= 0 ? std::max(n, exponent + 1) : n - exponent - 1;
  if (noetig > 15) {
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

std::string allgemein(double v, const Gebietsschema& g) {
  std::string aus = allgemein(v);
  if (g.dezimalzeichen != '.') std::ranges::replace(aus, '.', g.dezimalzeichen);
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
    default: return "";
  }
}

Format::Format(std::string_view code) : abschnitte_(zerlege(code)) {}
Format::Format(const Format&) = default;
Format& Format::operator=(const Format&) = default;
Format::Format(Format&&) noexcept = default;
Format& Format::operator=(Format&&) noexcept = default;
Format::~Format() = default;

std::string Format::anwenden(double wert, bool datum1904) const {
  if (abschnitte_.empty() || !std::isfinite(wert)) return allgemein(wert);
  const Wahl wahl = waehleAbschnitt(abschnitte_, wert);
  if (!wahl.abschnitt) return allgemein(wert, abschnitte_[0].gebiet);
  const Abschnitt& a = *wahl.abschnitt;
  if (a.nurText) return allgemein(wert, a.gebiet);
  if (a.datum) {
    // Before the first day, or on 1.1.10000 (1900 system) and later.
    if (wert < 0 || wert >= 2958466) return allgemein(wert, a.gebiet);
    return alsDatum(wert, a, datum1904);
  }
  const double betrag = std::fabs(wert);
  std::string aus = a.bruchstrich ? alsBruch(betrag, a) : alsZahl(betrag, a);
  if (wert < 0 && wahl.vorzeichen) aus.insert(aus.begin(), '-');
  return aus;
}

}  // namespace zahlformat
