// Placeholders and what surrounds their values, for every part a letter
// fills: finding a placeholder and the value of its key (typed exactly or
// with characters that look alike), the escaping of character data, and
// line ends as XML reads them.
#include "vorlage_intern.h"

#include <optional>

#include <re2/re2.h>

#include "text.h"

namespace {

// Counts code points, and finds only keys that are valid UTF-8.
const RE2 platzhalterMuster(R"(\[[^\[\]]{1,40}\])", RE2::Quiet);

// A character Word types where the eye sees a blank, a hyphen or nothing,
// what a key means by it, and its German name.
struct Verwechselbar {
  char32_t zeichen;
  std::string_view gemeint;
  std::string_view name;
};

constexpr Verwechselbar verwechselbare[] = {
    {U'\u00A0', " ", "<geschütztes Leerzeichen>"},
    {U'\u202F', " ", "<schmales geschütztes Leerzeichen>"},
    {U'\u2011', "-", "<geschützter Bindestrich>"},
    {U'\u00AD', "", "<bedingter Trennstrich>"},
    {U'\u200B', "", "<unsichtbares Zeichen>"},
    {U'\u200C', "", "<unsichtbares Zeichen>"},
    {U'\u200D', "", "<unsichtbares Zeichen>"},
    {U'\u2060', "", "<unsichtbares Zeichen>"},
    {U'\uFEFF', "", "<unsichtbares Zeichen>"},
};

const Verwechselbar* verwechselbar(char32_t c) {
  for (const Verwechselbar& v : verwechselbare)
    if (v.zeichen == c) return &v;
  return nullptr;
}

// The key schluessel looks like; nullopt when it holds none of those
// characters. All of them are two or three bytes that begin with C2, E2
// or EF, which a key typed plainly seldom has.
std::optional<std::string> gemeinterSchluessel(std::string_view schluessel) {
  if (schluessel.find_first_of("\xC2\xE2\xEF") == std::string_view::npos) return std::nullopt;
  std::string gemeint;
  bool anders = false;
  for (std::size_t pos = 0; pos < schluessel.size();) {
    const text::Zeichen z = text::dekodiere(schluessel, pos);
    if (const Verwechselbar* v = verwechselbar(z.wert); v != nullptr) {
      gemeint += v->gemeint;
      anders = true;
    } else {
      gemeint += schluessel.substr(pos, z.laenge);
    }
    pos += z.laenge;
  }
  if (!anders) return std::nullopt;
  return gemeint;
}

}  // namespace

std::optional<std::string_view> wertFuer(const felder& f, std::string_view schluessel) {
  if (const auto wert = f.find(schluessel); wert != f.end()) return wert->second;
  const std::optional<std::string> gemeint = gemeinterSchluessel(schluessel);
  if (!gemeint) return std::nullopt;
  if (const auto wert = f.find(*gemeint); wert != f.end()) return wert->second;
  return std::nullopt;
}

std::string sichtbar(std::string_view schluessel) {
  std::string aus;
  for (std::size_t pos = 0; pos < schluessel.size();) {
    const text::Zeichen z = text::dekodiere(schluessel, pos);
    const std::string_view roh = schluessel.substr(pos, z.laenge);
    pos += z.laenge;
    if (const Verwechselbar* v = verwechselbar(z.wert); v != nullptr) {
      aus += v->name;
    } else if (roh == "\"" || roh == "\\") {
      aus += roh;
    } else {
      // zitiert() writes a printable character as it is and any other as
      // its escape; only its quotes go.
      const std::string zitat = text::zitiert(roh);
      aus.append(zitat, 1, zitat.size() - 2);
    }
  }
  return aus;
}

void Fundliste::merke(std::string_view schluessel) {
  if (bekannt_.contains(schluessel)) return;
  bekannt_.emplace(schluessel);
  liste_.emplace_back(schluessel);
}

std::optional<std::string_view> Werte::fuer(std::string_view schluessel) const {
  if (funde_ == nullptr) return wertFuer(*felder_, schluessel);
  funde_->merke(schluessel);
  return std::nullopt;
}

std::optional<Platzhalter> naechsterPlatzhalter(std::string_view text, std::size_t von,
                                                const Werte& w) {
  re2::StringPiece m;
  while (von < text.size() && platzhalterMuster.Match(re2::StringPiece(text.data(), text.size()),
                                                      von, text.size(), RE2::UNANCHORED, &m, 1)) {
    const auto start = static_cast<std::size_t>(m.data() - text.data());
    von = start + m.size();
    if (const auto wert = w.fuer(text.substr(start + 1, m.size() - 2)))
      return Platzhalter{start, von, *wert};
  }
  return std::nullopt;
}

bool haengeMaskiertAn(Puffer& aus, std::string_view s) {
  bool leer = true;
  std::string zeichen;
  for (std::size_t pos = 0; pos < s.size();) {
    // A run of ASCII that needs no escaping is copied in one piece.
    std::size_t ende = pos;
    while (ende < s.size()) {
      const auto b = static_cast<unsigned char>(s[ende]);
      if (b < 0x20 || b >= 0x80 || b == '&' || b == '<' || b == '>') break;
      ++ende;
    }
    if (ende > pos) {
      const std::string_view lauf = s.substr(pos, ende - pos);
      leer = leer && lauf.find_first_not_of(' ') == std::string_view::npos;
      aus += lauf;
      pos = ende;
      continue;
    }
    const text::Zeichen z = text::dekodiere(s, pos);
    pos += z.laenge;
    leer = leer && text::istLeerraum(z.wert);
    switch (z.wert) {
      case '&': aus += "&amp;"; continue;
      case '<': aus += "&lt;"; continue;
      case '>': aus += "&gt;"; continue;
      default: break;
    }
    const bool xmlZeichen = z.wert == 0x9 || z.wert == 0xA || z.wert == 0xD ||
                            (z.wert >= 0x20 && z.wert != 0xFFFE && z.wert != 0xFFFF);
    zeichen.clear();
    text::haengeAn(zeichen, xmlZeichen ? z.wert : text::ersatzzeichen);
    aus += zeichen;
  }
  return leer;
}

std::string escapeXML(std::string_view s) {
  Puffer aus;
  haengeMaskiertAn(aus, s);
  return std::string(aus.ansicht());
}

std::string mitZeilenvorschueben(std::string_view s) {
  std::string aus;
  aus.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\r') {
      aus += s[i];
      continue;
    }
    aus += '\n';
    if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
  }
  return aus;
}
