// Parsing a format code into sections of parts, once per code. What a part
// means where the code alone is ambiguous (an m as month or minutes, a "/" as
// the bar of a fraction) is settled here, so that the writers only follow
// the parts.
#include "zahlformat_intern.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "text.h"

namespace zahlformat {

namespace {

char klein(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool gleichOhneGrossAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (klein(a[i]) != klein(b[i])) return false;
  return true;
}

std::size_t zeichenlaenge(std::string_view s, std::size_t pos) {
  return text::dekodiere(s, pos).laenge;
}

// The texts of the sections: the code split at ";" outside quotes, escapes
// and brackets.
std::vector<std::string_view> abschnittsTexte(std::string_view code) {
  std::vector<std::string_view> texte;
  std::size_t beginn = 0;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '"') {
      const auto ende = code.find('"', i + 1);
      i = ende == std::string_view::npos ? code.size() : ende;
    } else if (c == '\\' || c == '_' || c == '*') {
      if (i + 1 < code.size()) i += zeichenlaenge(code, i + 1);
    } else if (c == '[') {
      const auto ende = code.find(']', i + 1);
      i = ende == std::string_view::npos ? code.size() : ende;
    } else if (c == ';') {
      texte.push_back(code.substr(beginn, i - beginn));
      beginn = i + 1;
    }
  }
  texte.push_back(code.substr(beginn));
  return texte;
}

// Adjacent literals become one part, so that a fixed denominator such as the
// 16 of "# ?/16" is the one part after the "/".
void literal(std::vector<Teil>& teile, std::string_view s) {
  if (!teile.empty() && teile.back().art == Art::literal)
    teile.back().text += s;
  else
    teile.push_back({Art::literal, std::string(s)});
}

// [<100], [>=0], [<>5], [=0]: a comparison and the number it compares with.
std::optional<Bedingung> bedingung(std::string_view inhalt) {
  std::size_t n = 1;
  if (n < inhalt.size() && (inhalt[n] == '=' || inhalt[n] == '>')) ++n;
  double zahl = 0;
  const auto rest = inhalt.substr(n);
  if (std::from_chars(rest.data(), rest.data() + rest.size(), zahl).ec != std::errc())
    return std::nullopt;
  return Bedingung{std::string(inhalt.substr(0, n)), zahl};
}

// The locale of a Windows locale id: its low ten bits are the language, the
// six above them the country.
Gebietsschema gebietsschemaVon(unsigned kennung) {
  const unsigned sprache = kennung & 0x3FF, land = (kennung >> 10) & 0x3F;
  if (sprache == 0x09) return englisch;
  if (sprache == 0x07 && (land == 2 || land == 5)) return schweizerisch;
  return deutsch;
}

// The code of a German system's long date or time, which the locale ids
// F800 and F400 (newer: x-sysdate, x-systime) stand for; "" for other ids.
std::string_view systemcode(std::string_view kennung) {
  if (gleichOhneGrossAscii(kennung, "F800") || gleichOhneGrossAscii(kennung, "x-sysdate"))
    return "dddd, d. mmmm yyyy";
  if (gleichOhneGrossAscii(kennung, "F400") || gleichOhneGrossAscii(kennung, "x-systime"))
    return "hh:mm:ss";
  return {};
}

// [$€-407]: the currency symbol, shown as a literal, and the locale's
// Windows id in hexadecimal.
void gebietsschema(Format::Abschnitt& a, std::string_view inhalt) {
  const auto strich = inhalt.find('-');
  literal(a.teile,
          inhalt.substr(1, strich == std::string_view::npos ? std::string_view::npos : strich - 1));
  if (strich == std::string_view::npos) return;
  const auto hex = inhalt.substr(strich + 1);
  if (const auto system = systemcode(hex); !system.empty()) {
    a.systemcode = system;
    return;
  }
  unsigned kennung = 0;
  if (std::from_chars(hex.data(), hex.data() + hex.size(), kennung, 16).ec != std::errc()) return;
  a.gebiet = gebietsschemaVon(kennung);
  a.gebietGenannt = true;
}

// The content of [...]: a condition, an elapsed-time unit, a currency and
// locale tag, or a colour (ignored).
void klammerInhalt(Format::Abschnitt& a, std::string_view inhalt) {
  if (inhalt.empty()) return;
  const char c = klein(inhalt[0]);
  if (c == '<' || c == '>' || c == '=') {
    if (auto b = bedingung(inhalt)) a.bedingung = std::move(b);
  } else if ((c == 'h' || c == 'm' || c == 's') &&
             inhalt.find_first_not_of(inhalt[0]) == std::string_view::npos) {
    a.teile.push_back({Art::dauer, std::string(1, c), static_cast<int>(inhalt.size())});
  } else if (c == '$') {
    gebietsschema(a, inhalt);
  }
}

// Each reader below takes the part at the start of s and returns how many
// bytes it took; an unclosed quote or bracket takes the rest of s.

std::size_t zitat(std::vector<Teil>& teile, std::string_view s) {
  const auto ende = std::min(s.find('"', 1), s.size());
  literal(teile, s.substr(1, ende - 1));
  return std::min(ende + 1, s.size());
}

std::size_t klammer(Format::Abschnitt& a, std::string_view s) {
  const auto ende = std::min(s.find(']', 1), s.size());
  klammerInhalt(a, s.substr(1, ende - 1));
  return std::min(ende + 1, s.size());
}

// \x shows x, _x one blank (the width of x), *x nothing (x would fill the cell).
std::size_t maskiert(std::vector<Teil>& teile, std::string_view s) {
  const std::size_t n = s.size() > 1 ? zeichenlaenge(s, 1) : 0;
  if (s[0] == '\\') literal(teile, s.substr(1, n));
  if (s[0] == '_') literal(teile, " ");
  return 1 + n;
}

std::optional<Art> zeichenArt(char c) {
  switch (c) {
    case '0': return Art::null;
    case '#': return Art::raute;
    case '?': return Art::frage;
    case '.': return Art::punkt;
    case ',': return Art::komma;
    case '%': return Art::prozent;
    case '/': return Art::schraegstrich;
    case '@': return Art::textstelle;
    default: return std::nullopt;
  }
}

// E+ and E-, General, AM/PM and A/P, runs of a date letter, and whatever
// else, as a literal character.
std::size_t wort(std::vector<Teil>& teile, std::string_view s) {
  const char k = klein(s[0]);
  if (k == 'e' && s.size() > 1 && (s[1] == '+' || s[1] == '-')) {
    teile.push_back({Art::exponent, std::string(1, s[1])});
    return 2;
  }
  if (gleichOhneGrossAscii(s.substr(0, 7), "General")) {
    teile.push_back({Art::allgemein, ""});
    return 7;
  }
  for (const std::string_view ampm : {"AM/PM", "A/P"}) {
    if (!gleichOhneGrossAscii(s.substr(0, ampm.size()), ampm)) continue;
    teile.push_back({Art::ampm, std::string(s.substr(0, ampm.size()))});
    return ampm.size();
  }
  if (k == 'y' || k == 'm' || k == 'd' || k == 'h' || k == 's') {
    std::size_t n = 1;
    while (n < s.size() && klein(s[n]) == k) ++n;
    teile.push_back({Art::datum, std::string(1, k), static_cast<int>(n)});
    return n;
  }
  if (k == 'g' || k == 'b') return 1;  // era markers of East Asian calendars, left out
  const std::size_t n = zeichenlaenge(s, 0);
  literal(teile, s.substr(0, n));
  return n;
}

std::size_t liesTeil(Format::Abschnitt& a, std::string_view s) {
  switch (s[0]) {
    case '"': return zitat(a.teile, s);
    case '[': return klammer(a, s);
    case '\\':
    case '_':
    case '*': return maskiert(a.teile, s);
  }
  if (const auto art = zeichenArt(s[0])) {
    a.teile.push_back({*art, std::string(1, s[0])});
    return 1;
  }
  return wort(a.teile, s);
}

// An m right after an hour or right before a second means minutes; only
// date and elapsed-time parts count as neighbours.
void markiereMinuten(std::vector<Teil>& t) {
  const auto zeitlich = [&](std::size_t j) {
    return t[j].art == Art::datum || t[j].art == Art::dauer;
  };
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].art != Art::datum || t[i].text != "m") continue;
    for (std::size_t j = i; j-- > 0;) {
      if (!zeitlich(j)) continue;
      t[i].minute = t[j].text == "h";
      break;
    }
    for (std::size_t j = i + 1; j < t.size() && !t[i].minute; ++j) {
      if (!zeitlich(j)) continue;
      t[i].minute = t[j].text == "s";
      break;
    }
  }
}

// The "/" of a fraction: a placeholder before it, and a placeholder or a
// fixed denominator after it.
std::optional<std::size_t> bruchstrich(const std::vector<Teil>& t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].art != Art::schraegstrich) continue;
    const bool davor = i > 0 && istPlatzhalter(t[i - 1].art);
    const bool danach =
        i + 1 < t.size() && (istPlatzhalter(t[i + 1].art) || t[i + 1].art == Art::literal);
    if (davor && danach) return i;
  }
  return std::nullopt;
}

bool nurText(const std::vector<Teil>& t) {
  const auto textartig = [](const Teil& teil) {
    return teil.art == Art::textstelle || teil.art == Art::literal;
  };
  return std::ranges::all_of(t, textartig) &&
         std::ranges::any_of(t, [](const Teil& teil) { return teil.art == Art::textstelle; });
}

// In a date section only a point before a 0 is a decimal point, that of
// the seconds; any other shows as written (dd.mm.yyyy).
void markiereSekundenpunkt(std::vector<Teil>& t) {
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i].art == Art::punkt && !(i + 1 < t.size() && t[i + 1].art == Art::null))
      t[i].art = Art::literal;
}

Format::Abschnitt zerlegeAbschnitt(std::string_view code) {
  Format::Abschnitt a;
  for (std::size_t i = 0; i < code.size();) i += liesTeil(a, code.substr(i));
  if (!a.systemcode.empty()) {
    // The system's format in place of the code, under the section's condition.
    Format::Abschnitt system = zerlegeAbschnitt(a.systemcode);
    system.bedingung = a.bedingung;
    return system;
  }
  a.datum = std::ranges::any_of(a.teile, [](const Teil& teil) {
    return teil.art == Art::datum || teil.art == Art::dauer || teil.art == Art::ampm;
  });
  if (a.datum) {
    markiereMinuten(a.teile);
    markiereSekundenpunkt(a.teile);
  } else {
    a.nurText = nurText(a.teile);
    a.bruchstrich = bruchstrich(a.teile);
  }
  return a;
}

}  // namespace

std::vector<Format::Abschnitt> zerlege(std::string_view code) {
  std::vector<Format::Abschnitt> abschnitte;
  if (code.empty() || gleichOhneGrossAscii(code, "General")) return abschnitte;
  for (const auto s : abschnittsTexte(code)) abschnitte.push_back(zerlegeAbschnitt(s));
  const auto genannt =
      std::ranges::find_if(abschnitte, [](const Format::Abschnitt& a) { return a.gebietGenannt; });
  if (genannt != abschnitte.end())
    for (auto& a : abschnitte)
      if (!a.gebietGenannt) a.gebiet = genannt->gebiet;
  return abschnitte;
}

}  // namespace zahlformat
