// Filling the text elements of one paragraph: their contents read as one
// text, the placeholders in it replaced, the working texts escaped and
// written back.
#include "vorlage_intern.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <re2/re2.h>

#include "text.h"
#include "zeichenreferenz.h"

namespace {

// The text pattern is ASCII and only its byte positions matter, so it runs
// on bytes: a byte that is not UTF-8 is then matched by "." like any other
// instead of ending a match.
RE2::Options aufBytes() {
  RE2::Options o(RE2::Quiet);
  o.set_encoding(RE2::Options::EncodingLatin1);
  return o;
}

// Compiled once at program start, only read afterwards. XML lets any white
// space follow an element's name, so "<w:t\n>" is a text element too, whose
// text must count when a paragraph is judged blank.
const RE2 textMuster("(?s)<w:t(?:[ \t\r\n][^>]*)?>(.*?)</w:t>", aufBytes());
// The same, and the elements Word and LibreOffice write for a non-breaking
// hyphen (Ctrl+Shift+-) and an optional hyphen (Ctrl+-), for the
// paragraphs that hold one.
const RE2 textOderStrichMuster(
    "(?s)<w:t(?:[ \t\r\n][^>]*)?>(.*?)</w:t>|<w:noBreakHyphen ?/>|<w:softHyphen ?/>",
    aufBytes());

constexpr std::string_view preserveTag = "<w:t xml:space=\"preserve\">";

// One text element of the paragraph being filled: byte offsets of its "<"
// and just past the ">" of its "</w:t>", and where its content, character
// references decoded, begins in the combined text. A w:noBreakHyphen or
// w:softHyphen is read as the one character it stands for (U+2011, U+00AD),
// so that a placeholder typed with one is found; its markup is then what
// is written for it, unless a placeholder took it.
struct textTeil {
  std::size_t start;
  std::size_t ende;
  std::size_t versatz;
  std::string_view strich;  // the markup of a hyphen element; empty for a w:t
};

// The text elements found in one paragraph and the combined text, their
// decoded contents joined. sicher is false when an element's content holds
// markup, which must never be written back as text.
class Texte {
 public:
  std::vector<textTeil> teile;
  bool sicher = true;

  // Appends an element and its raw content; strich as textTeil has it.
  void fuegeAn(std::size_t start, std::size_t ende, std::string_view roh,
               std::string_view strich = {}) {
    teile.push_back({start, ende, gesamt().size(), strich});
    const bool referenzen = roh.find('&') != std::string_view::npos;
    const bool wagenruecklauf = roh.find('\r') != std::string_view::npos;
    // One element without references is its own combined text: no copy,
    // which matters for a paragraph of a hundred megabytes.
    if (teile.size() == 1 && !referenzen && !wagenruecklauf) {
      einzeln_ = roh;
      return;
    }
    if (einzeln_.data() != nullptr) speicher_ = std::exchange(einzeln_, {});
    // A raw CR is read by every XML reader as a line feed, CR LF as one;
    // only a referenced CR (&#13;) is a CR of the text.
    std::string zeilen;
    if (wagenruecklauf) roh = zeilen = mitZeilenvorschueben(roh);
    if (referenzen)
      speicher_ += zeichenreferenz::dekodiere(roh);
    else
      speicher_ += roh;
  }

  [[nodiscard]] std::string_view gesamt() const {
    return einzeln_.data() != nullptr ? einzeln_ : std::string_view(speicher_);
  }

  // Where the text of element i ends in gesamt().
  [[nodiscard]] std::size_t endeVon(std::size_t i) const {
    return i + 1 < teile.size() ? teile[i + 1].versatz : gesamt().size();
  }

 private:
  std::string speicher_;
  std::string_view einzeln_;
};

// Appends the text elements of s[von, bis) to t, positions relative to s.
void findeTexte(std::string_view s, std::size_t von, std::size_t bis, Texte& t) {
  const re2::StringPiece ganz(s.data(), s.size());
  const bool striche = s.substr(von, bis - von).find("Hyphen") != std::string_view::npos;
  const RE2& muster = striche ? textOderStrichMuster : textMuster;
  re2::StringPiece m;
  std::size_t pos = von;
  // Only the whole match is asked for, which RE2 finds fastest; group 1
  // runs from the first ">" (the pattern's start tag holds no other) to the
  // "</w:t>" that ends the match.
  while (pos < bis && muster.Match(ganz, pos, bis, RE2::UNANCHORED, &m, 1)) {
    const std::size_t start = static_cast<std::size_t>(m.data() - s.data());
    const std::size_t ende = start + m.size();
    if (m[3] != 't') {
      t.fuegeAn(start, ende, m[3] == 'n' ? "\u2011" : "\u00AD", s.substr(start, m.size()));
      pos = ende;
      continue;
    }
    const std::size_t inhalt = s.find('>', start) + 1;
    // "<w:t xml:space="preserve"/>" is an empty element; the match ran on
    // to a later "</w:t>". Continue behind the tag.
    if (s[inhalt - 2] == '/') {
      pos = inhalt;
      continue;
    }
    const std::string_view roh = s.substr(inhalt, ende - 6 - inhalt);
    if (roh.find('<') != std::string_view::npos) {
      t.sicher = false;
      return;
    }
    t.fuegeAn(start, ende, roh);
    pos = ende;
  }
}

// Where a piece of a working text comes from: the template's own text, in
// which Word and LibreOffice show a line feed as a blank, or a value, whose
// line breaks (Alt+Enter in an Excel cell) are meant as line breaks.
enum class Herkunft : bool { vorlage, wert };

// Escapes one working text that arrives in pieces (text, a value, more
// text) exactly as escapeXML() escapes it whole: a UTF-8 sequence cut
// between two pieces waits for its remaining bytes. Line breaks never stay
// in the text: CR LF, a lone CR, and a line feed of a value each end the
// text element and become a <w:br/> of the run, after which a new text
// element goes on, so the text keeps the run's formatting; a line feed of
// the template's text becomes the blank it was shown as. A CR at the end of
// one piece and a line feed at the start of the next are one break. Notes
// whether anything but white space was written.
class Maskierer {
 public:
  explicit Maskierer(Puffer& aus) : aus_(aus) {}

  void schreibe(std::string_view s, Herkunft h) {
    while (!s.empty()) {
      if (wagenruecklauf_) {
        wagenruecklauf_ = false;
        umbruch();
        if (s.front() == '\n') s.remove_prefix(1);
        continue;
      }
      std::size_t z = 0;
      while (z < s.size() && s[z] != '\r' && s[z] != '\n') ++z;
      schreibeZeichen(s.substr(0, z));
      if (z == s.size()) return;
      // No UTF-8 sequence goes on past a line break.
      schreibeGanz(std::exchange(wartend_, {}));
      const char zeichen = s[z];
      s.remove_prefix(z + 1);
      if (zeichen == '\r')
        wagenruecklauf_ = true;  // a line feed may follow, in this piece or the next
      else if (h == Herkunft::wert)
        umbruch();
      else
        schreibeGanz(" ");
    }
  }

  // The end of the working text: what still waits is written as it is.
  void beende() {
    schreibeGanz(std::exchange(wartend_, {}));
    if (std::exchange(wagenruecklauf_, false)) umbruch();
  }

  [[nodiscard]] bool nurLeerraum() const { return nurLeerraum_; }

 private:
  // Text without line breaks.
  void schreibeZeichen(std::string_view s) {
    if (!wartend_.empty()) {
      // A character begun in the waiting bytes reaches at most three bytes
      // into s.
      const std::size_t genommen = std::min<std::size_t>(s.size(), 3);
      const std::string kopf = wartend_ + std::string(s.substr(0, genommen));
      std::size_t pos = 0;
      while (pos < wartend_.size()) {
        const std::string_view rest = std::string_view(kopf).substr(pos);
        if (genommen == s.size() && text::offenesEnde(rest) == rest.size()) {
          wartend_ = rest;
          return;
        }
        const std::size_t laenge = text::dekodiere(kopf, pos).laenge;
        schreibeGanz(rest.substr(0, laenge));
        pos += laenge;
      }
      s.remove_prefix(pos - wartend_.size());
      wartend_.clear();
    }
    const std::size_t offen = text::offenesEnde(s);
    schreibeGanz(s.substr(0, s.size() - offen));
    wartend_ = s.substr(s.size() - offen);
  }

  void schreibeGanz(std::string_view s) {
    nurLeerraum_ = haengeMaskiertAn(aus_, s) && nurLeerraum_;
  }

  void umbruch() {
    aus_ += "</w:t><w:br/>";
    aus_ += preserveTag;
  }

  Puffer& aus_;
  std::string wartend_;
  bool wagenruecklauf_ = false;
  bool nurLeerraum_ = true;
};

// Writes the text elements of t, filled from f, into aus, front to back:
// vor(i) writes what stands before element i; then the element follows with
// the preserving start tag, its working text escaped, and "</w:t>". A value
// goes into the element that holds the "[" of its placeholder, the elements
// up to the one with the "]" lose the placeholder's text, and that one goes
// on behind the "]". Nothing is written when no known placeholder is found.
// Placeholders are matched lazily and every working text is escaped as it
// is produced, so the cost stays linear in the text and its values.
template <class Vor>
class Textfueller {
 public:
  Textfueller(const Texte& t, const Werte& w, Puffer& aus, Vor& vor)
      : t_(t), g_(t.gesamt()), w_(w), aus_(aus), vor_(vor), offen_(t.teile.size()) {}

  Ersetzung schreibe() {
    std::optional<Platzhalter> p = naechsterPlatzhalter(g_, 0, w_);
    if (!p) return {};
    do {
      schreibeBis(p->start);
      oeffne(besitzer(p->start));
      maske_->schreibe(p->wert, Herkunft::wert);
      pos_ = p->ende;
    } while ((p = naechsterPlatzhalter(g_, p->ende, w_)));
    schreibeBis(g_.size());
    oeffne(t_.teile.size() - 1);
    schliesse();
    return {true, leer_};
  }

 private:
  // Writes the template's text up to g_[bis], each piece into the element
  // it belongs to. A hyphen element's one character is never cut by a
  // placeholder's bracket: it is written whole, as its markup.
  void schreibeBis(std::size_t bis) {
    while (pos_ < bis) {
      oeffne(besitzer(pos_));
      const std::size_t stueckEnde = std::min(bis, t_.endeVon(offen_));
      if (const std::string_view strich = t_.teile[offen_].strich; !strich.empty()) {
        aus_ += strich;
        leer_ = false;
      } else {
        maske_->schreibe(g_.substr(pos_, stueckEnde - pos_), Herkunft::vorlage);
      }
      pos_ = stueckEnde;
    }
  }

  // The element that holds byte p of g_. Elements are opened only forward,
  // and one with empty text holds no byte.
  [[nodiscard]] std::size_t besitzer(std::size_t p) const {
    std::size_t i = offen_ == t_.teile.size() ? 0 : offen_;
    while (t_.endeVon(i) <= p) ++i;
    return i;
  }

  // Opens element i; the ones before it that are not written yet get empty
  // working texts, and a hyphen element among them goes.
  void oeffne(std::size_t i) {
    const std::size_t keines = t_.teile.size();
    for (std::size_t j = offen_ == keines ? 0 : offen_ + 1; j <= i; ++j) {
      if (offen_ != keines) schliesse();
      vor_(j);
      offen_ = j;
      if (!t_.teile[j].strich.empty()) continue;
      aus_ += preserveTag;
      maske_.emplace(aus_);
    }
  }

  void schliesse() {
    if (!t_.teile[offen_].strich.empty()) return;
    maske_->beende();
    leer_ = leer_ && maske_->nurLeerraum();
    aus_ += "</w:t>";
  }

  const Texte& t_;
  const std::string_view g_;  // the combined text
  const Werte& w_;
  Puffer& aus_;
  Vor& vor_;
  std::size_t offen_;               // the element being written; t_.teile.size() before the first
  std::optional<Maskierer> maske_;  // the escaper of its working text
  std::size_t pos_ = 0;             // the bytes of g_ before it are written
  bool leer_ = true;                // every working text closed so far is blank
};

}  // namespace

Ersetzung fuelleAbsatzIn(Puffer& aus, std::string_view absatz, const Werte& w) {
  Texte t;
  findeTexte(absatz, 0, absatz.size(), t);
  std::size_t pos = 0;  // the bytes of absatz before it are written
  const auto vor = [&](std::size_t i) {
    aus += absatz.substr(pos, t.teile[i].start - pos);
    pos = t.teile[i].ende;
  };
  const Ersetzung e = t.sicher ? Textfueller(t, w, aus, vor).schreibe() : Ersetzung{};
  aus += absatz.substr(pos);
  return e;
}

std::vector<Aenderung> fuelleTexteIn(std::string_view s, const std::vector<Spanne>& spannen,
                                     const Werte& w) {
  Texte t;
  for (const Spanne& spanne : spannen) findeTexte(s, spanne.start, spanne.ende, t);
  if (!t.sicher) return {};
  Puffer neu;
  std::vector<std::size_t> grenzen;  // where each element begins in neu
  const auto vor = [&](std::size_t) { grenzen.push_back(neu.groesse()); };
  if (!Textfueller(t, w, neu, vor).schreibe().geaendert) return {};
  grenzen.push_back(neu.groesse());
  std::vector<Aenderung> aenderungen;
  aenderungen.reserve(t.teile.size());
  for (std::size_t i = 0; i < t.teile.size(); ++i)
    aenderungen.push_back(
        {t.teile[i].start, t.teile[i].ende,
         std::string(neu.ansicht().substr(grenzen[i], grenzen[i + 1] - grenzen[i]))});
  return aenderungen;
}

Fuellung fuelleAbsatz(std::string_view absatz, const felder& f) {
  Puffer aus;
  const Ersetzung e = fuelleAbsatzIn(aus, absatz, f);
  return {std::string(aus.ansicht()), e.geaendert, e.leer};
}
