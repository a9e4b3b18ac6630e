// The date writer: a serial day count whose fraction is the time of day,
// shown through date and time parts, in the 1900 or the 1904 system.
#include "zahlformat_intern.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "text.h"

namespace zahlformat {

namespace {

struct Datum {
  int jahr, monat, tag;
};

// The Gregorian date of a day count since 1970-01-01.
Datum gregorianisch(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const int tag = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int monat = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<int>(yoe + era * 400 + (monat <= 2)), monat, tag};
}

// Serial day to date: 1900 system with serial 0 as 1900-01-00 and the
// fictitious 1900-02-29 at 60; the 1904 system counts from 1904-01-01.
Datum datumVon(long long tage, bool datum1904) {
  if (datum1904) return gregorianisch(tage - 24107);  // serial 0 is 1904-01-01, day -24107
  if (tage == 0) return {1900, 1, 0};
  if (tage == 60) return {1900, 2, 29};
  if (tage < 60) return gregorianisch(tage - 25568);  // serial 1 is 1900-01-01
  return gregorianisch(tage - 25569);                 // one day less: serial 60 went to 1900-02-29
}

constexpr std::array<std::string_view, 12> monateEn = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 12> monateDe = {
    "Januar", "Februar", "März",      "April",   "Mai",      "Juni",
    "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
constexpr std::array<std::string_view, 12> monateDeKurz = {
    "Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
constexpr std::array<std::string_view, 7> tageEn = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                    "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 7> tageDe = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                                    "Donnerstag", "Freitag", "Samstag"};

// The digits of wert >= 0, with zeros in front up to `stellen` digits.
std::string mitNullen(long long wert, int stellen) {
  std::string z = std::to_string(wert);
  if (static_cast<int>(z.size()) < stellen)
    z.insert(z.begin(), static_cast<std::size_t>(stellen) - z.size(), '0');
  return z;
}

// The decimals of the seconds: the longest run of 0s after a point, at most
// three (s.000).
int sekundenStellen(const std::vector<Teil>& t) {
  int stellen = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].art != Art::punkt) continue;
    int n = 0;
    for (std::size_t j = i + 1; j < t.size() && t[j].art == Art::null; ++j) ++n;
    stellen = std::max(stellen, std::min(n, 3));
  }
  return stellen;
}

// Writes the parts of a date section in order, one member for each kind of
// date or time part. The serial is rounded once, to the decimals of the
// seconds shown, so that every part shows the same moment (23:59:59.9 under
// hh:mm:ss is the next day's 00:00:00).
class Datumsschreiber {
 public:
  Datumsschreiber(double v, const Format::Abschnitt& a, bool datum1904)
      : v_(v),
        g_(a.gebiet),
        zwoelf_(
            std::ranges::any_of(a.teile, [](const Teil& teil) { return teil.art == Art::ampm; })),
        stellen_(sekundenStellen(a.teile)) {
    long long teiler = 1;
    for (int i = 0; i < stellen_; ++i) teiler *= 10;
    const long long einheiten = std::llround(v * 86400.0 * static_cast<double>(teiler));
    sekunden_ = einheiten / teiler;
    if (stellen_ > 0) sekundenDezimalen_ = mitNullen(einheiten % teiler, stellen_);
    const long long tage = sekunden_ / 86400;
    imTag_ = sekunden_ % 86400;
    datum_ = datumVon(tage, datum1904);
    wochentag_ = static_cast<int>((tage + (datum1904 ? 5 : 6)) % 7);
  }

  void schreibe(const Teil& teil) {
    if (teil.art == Art::null && dezimale_ >= 0) return sekundenDezimale();
    dezimale_ = -1;
    switch (teil.art) {
      case Art::datum: return datumsteil(teil);
      case Art::dauer: return dauer(teil.text[0], teil.anzahl);
      case Art::ampm: return ampm(teil.text);
      case Art::punkt: return punkt();
      case Art::schraegstrich: return datumstrenner();
      case Art::allgemein: aus_ += allgemein(v_, g_); return;
      case Art::literal:
      case Art::null:
      case Art::raute:
      case Art::frage:
      case Art::komma:
      case Art::prozent:
      case Art::exponent:
      case Art::textstelle: aus_ += teil.text; return;
    }
  }

  std::string ergebnis() && { return std::move(aus_); }

 private:
  void datumsteil(const Teil& teil) {
    const int n = teil.anzahl;
    switch (teil.text[0]) {
      case 'y': return jahr(n);
      case 'm': return teil.minute ? minute(n) : monat(n);
      case 'd': return n <= 2 ? tag(n) : wochentag(n);
      case 'h': return stunde(n);
      case 's': return sekunde(n);
    }
  }

  // y and yy: two digits, yyy and more: four.
  void jahr(int n) {
    aus_ += n <= 2 ? mitNullen(datum_.jahr % 100, 2) : std::to_string(datum_.jahr);
  }

  // m 3, mm 03, mmm Mar (Mär), mmmm March (März), mmmmm M.
  void monat(int n) {
    const auto m = static_cast<std::size_t>(datum_.monat - 1);
    const std::string_view name = g_.deutscheNamen ? monateDe[m] : monateEn[m];
    if (n <= 2)
      aus_ += mitNullen(datum_.monat, n);
    else if (n == 3)
      aus_ += g_.deutscheNamen ? monateDeKurz[m] : name.substr(0, 3);
    else if (n == 4)
      aus_ += name;
    else
      aus_ += name.substr(0, text::dekodiere(name, 0).laenge);
  }

  // d 5, dd 05.
  void tag(int n) { aus_ += mitNullen(datum_.tag, n); }

  // ddd Wed (Mi), dddd and more Wednesday (Mittwoch).
  void wochentag(int n) {
    const auto w = static_cast<std::size_t>(wochentag_);
    const std::string_view name = g_.deutscheNamen ? tageDe[w] : tageEn[w];
    aus_ += n == 3 ? name.substr(0, g_.deutscheNamen ? 2 : 3) : name;
  }

  // Hours of the day, 1 to 12 where the section has AM/PM.
  void stunde(int n) {
    long long h = imTag_ / 3600;
    if (zwoelf_) h = h % 12 == 0 ? 12 : h % 12;
    aus_ += mitNullen(h, std::min(n, 2));
  }

  void minute(int n) { aus_ += mitNullen(imTag_ / 60 % 60, std::min(n, 2)); }

  void sekunde(int n) { aus_ += mitNullen(imTag_ % 60, std::min(n, 2)); }

  // "/" stands for the locale's date separator.
  void datumstrenner() { aus_ += g_.datumstrenner; }

  // The decimal point of the seconds (any other point is a literal); the 0s
  // after it take the decimals.
  void punkt() {
    aus_ += g_.dezimalzeichen;
    dezimale_ = 0;
  }

  // A 0 after the third decimal shows nothing.
  void sekundenDezimale() {
    if (dezimale_ < stellen_) aus_ += sekundenDezimalen_[static_cast<std::size_t>(dezimale_)];
    ++dezimale_;
  }

  // AM/PM as written (am/pm gives am or pm), A/P gives A or P.
  void ampm(const std::string& geschrieben) {
    const bool nachmittag = imTag_ >= 12 * 3600;
    if (geschrieben.size() == 3) {
      aus_ += geschrieben[nachmittag ? 2 : 0];
      return;
    }
    aus_ += geschrieben[nachmittag ? 3 : 0];
    aus_ += geschrieben[1];
  }

  // Elapsed time, [h] [mm] [ss]: the whole span in that unit, with zeros in
  // front up to the letter's run.
  void dauer(char einheit, int n) {
    const long long wert = einheit == 'h'   ? sekunden_ / 3600
                           : einheit == 'm' ? sekunden_ / 60
                                            : sekunden_;
    aus_ += mitNullen(wert, n);
  }

  double v_;
  const Gebietsschema& g_;
  bool zwoelf_;                    // AM/PM in the section
  int stellen_;                    // decimals of the seconds, 0 to 3
  long long sekunden_ = 0;         // the whole span in seconds, rounded
  long long imTag_ = 0;            // seconds since midnight
  std::string sekundenDezimalen_;  // stellen_ digits
  Datum datum_{};
  int wochentag_ = 0;  // 0 = Sunday
  int dezimale_ = -1;  // the next decimal a 0 shows after a point, -1 elsewhere
  std::string aus_;
};

}  // namespace

std::string alsDatum(double v, const Format::Abschnitt& a, bool datum1904) {
  Datumsschreiber schreiber(v, a, datum1904);
  for (const auto& teil : a.teile) schreiber.schreibe(teil);
  return std::move(schreiber).ergebnis();
}

}  // namespace zahlformat
