#include "vorlage.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <queue>
#include <unordered_set>
#include <utility>
#include <vector>

#include <re2/re2.h>

#include "archiv.h"
#include "aufraeumen.h"
#include "dateien.h"
#include "puffer.h"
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

// Compiled once at program start, only read afterwards.
const RE2 textMuster("(?s)<w:t(?: [^>]*)?>(.*?)</w:t>", aufBytes());
// Counts code points, and finds only keys that are valid UTF-8.
const RE2 platzhalterMuster(R"(\[[^\[\]]{1,40}\])", RE2::Quiet);

constexpr std::string_view preserveTag = "<w:t xml:space=\"preserve\">";

// s with each raw CR LF and each lone CR written as LF, as XML reads them.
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

// One text element of the paragraph being filled: byte offsets of its "<"
// and just past the ">" of its "</w:t>", and where its content, character
// references decoded, begins in the combined text.
struct textTeil {
  std::size_t start;
  std::size_t ende;
  std::size_t versatz;
};

// The text elements found in one paragraph and the combined text, their
// decoded contents joined. sicher is false when an element's content holds
// markup, which must never be written back as text.
class Texte {
 public:
  std::vector<textTeil> teile;
  bool sicher = true;

  // Appends an element and its raw content.
  void fuegeAn(std::size_t start, std::size_t ende, std::string_view roh) {
    teile.push_back({start, ende, gesamt().size()});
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

re2::StringPiece stueck(std::string_view s) { return re2::StringPiece(s.data(), s.size()); }

// Appends the text elements of s[von, bis) to t, positions relative to s.
void findeTexte(std::string_view s, std::size_t von, std::size_t bis, Texte& t) {
  const re2::StringPiece ganz = stueck(s);
  re2::StringPiece m;
  std::size_t pos = von;
  // Only the whole match is asked for, which RE2 finds fastest; group 1
  // runs from the first ">" (the pattern's start tag holds no other) to the
  // "</w:t>" that ends the match.
  while (pos < bis && textMuster.Match(ganz, pos, bis, RE2::UNANCHORED, &m, 1)) {
    const std::size_t start = static_cast<std::size_t>(m.data() - s.data());
    const std::size_t ende = start + m.size();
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

// Appends s to aus as escapeXML() writes it; whether s holds only white space.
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

// What filling the text elements of a paragraph gave: whether a known
// placeholder was replaced, and whether then every working text is blank.
struct Ersetzung {
  bool geaendert = false;
  bool leer = false;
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
Ersetzung fuelleTexte(const Texte& t, const felder& f, Puffer& aus, Vor&& vor) {
  const std::string_view g = t.gesamt();
  re2::StringPiece m;
  std::size_t suche = 0, a = 0, b = 0;
  // The next placeholder with a value, as g[a, b) and its entry.
  const auto naechster = [&] {
    while (suche < g.size() &&
           platzhalterMuster.Match(stueck(g), suche, g.size(), RE2::UNANCHORED, &m, 1)) {
      a = static_cast<std::size_t>(m.data() - g.data());
      b = a + m.size();
      suche = b;
      if (const auto wert = f.find(g.substr(a + 1, b - a - 2)); wert != f.end()) return wert;
    }
    return f.end();
  };
  auto wert = naechster();
  if (wert == f.end()) return {};

  const std::size_t n = t.teile.size();
  std::size_t offen = n;  // the element being written; n before the first
  std::optional<Maskierer> maske;
  bool leer = true;
  const auto schliesse = [&] {
    maske->beende();
    leer = leer && maske->nurLeerraum();
    aus += "</w:t>";
  };
  // Opens element i; the ones before it that are not written yet get empty
  // working texts.
  const auto oeffne = [&](std::size_t i) {
    for (std::size_t j = offen == n ? 0 : offen + 1; j <= i; ++j) {
      if (offen != n) schliesse();
      vor(j);
      aus += preserveTag;
      maske.emplace(aus);
      offen = j;
    }
  };
  // The element that holds byte p of g. Elements are opened only forward,
  // and one with empty text holds no byte.
  const auto besitzer = [&](std::size_t p) {
    std::size_t i = offen == n ? 0 : offen;
    while (t.endeVon(i) <= p) ++i;
    return i;
  };
  std::size_t pos = 0;  // the bytes of g before it are written
  const auto schreibeBis = [&](std::size_t bis) {
    while (pos < bis) {
      oeffne(besitzer(pos));
      const std::size_t stueckEnde = std::min(bis, t.endeVon(offen));
      maske->schreibe(g.substr(pos, stueckEnde - pos), Herkunft::vorlage);
      pos = stueckEnde;
    }
  };
  do {
    schreibeBis(a);
    oeffne(besitzer(a));
    maske->schreibe(wert->second, Herkunft::wert);
    pos = b;
  } while ((wert = naechster()) != f.end());
  schreibeBis(g.size());
  oeffne(n - 1);
  schliesse();
  return {true, leer};
}

// Appends the paragraph absatz, filled from f, to aus; unchanged where it
// holds no known placeholder.
Ersetzung fuelleAbsatzIn(Puffer& aus, std::string_view absatz, const felder& f) {
  Texte t;
  findeTexte(absatz, 0, absatz.size(), t);
  std::size_t pos = 0;  // the bytes of absatz before it are written
  const auto vor = [&](std::size_t i) {
    aus += absatz.substr(pos, t.teile[i].start - pos);
    pos = t.teile[i].ende;
  };
  const Ersetzung e = t.sicher ? fuelleTexte(t, f, aus, vor) : Ersetzung{};
  aus += absatz.substr(pos);
  return e;
}

// --- The block structure of a part ----------------------------------------
//
// A paragraph is not simply the text from "<w:p" to the next "</w:p>": a
// "<w:p .../>" has no end tag of its own, and in a paragraph holding a text
// box the first "</w:p>" ends a paragraph inside the box. So the part's
// markup is walked once to learn where each paragraph really ends and how
// the blocks nest: which paragraphs lie in text boxes, in table cells and in
// content controls. Only the elements that matter for that become Knoten.

enum class Art : std::uint8_t {
  wurzel,  // the part itself
  absatz,  // w:p
  zelle,   // w:tc: must end with a paragraph
  rahmen,  // w:txbxContent, w:hdr, w:ftr: must keep a paragraph
  huelle,  // w:sdt, w:sdtContent, w:customXml: blocks inside count as the parent's
  block,   // w:tbl, w:altChunk: any other block-level element
};

constexpr std::uint32_t kein = 0xFFFFFFFF;

struct Knoten {
  Art typ;
  bool selbstschliessend = false;
  // A paragraph: its end tag is written "</w:p>", and no other "</w:p>"
  // stands in its own markup (in a comment, CDATA section, processing
  // instruction or tag of it; the paragraphs inside it have their own).
  // Without paragraphs inside, it then ends at the first "</w:p>" behind
  // its start.
  bool eindeutig = true;
  std::uint32_t bereich = kein;  // the nearest ancestor that is no huelle
  std::uint32_t letztesKind = kein;
  std::uint32_t vorgaenger = kein;  // the previous Knoten with the same parent
  std::size_t start = 0;
  std::size_t ende = 0;  // just past "</...>" or "/>"
};

// Inside a paragraph only a text box (and a paragraph in it) starts blocks
// of its own: a content control there is an inline one, part of the text.
std::optional<Art> artVon(std::string_view name, Art umgebung) {
  if (name == "w:p") return Art::absatz;
  if (name == "w:txbxContent") return Art::rahmen;
  if (umgebung == Art::absatz) return std::nullopt;
  if (name == "w:tc") return Art::zelle;
  if (name == "w:hdr" || name == "w:ftr") return Art::rahmen;
  if (name == "w:sdt" || name == "w:sdtContent" || name == "w:customXml") return Art::huelle;
  if (name == "w:tbl" || name == "w:altChunk") return Art::block;
  return std::nullopt;
}

// The end of the tag that begins at s[lt] == '<' (one past its '>'), with
// quoted attribute values skipped; npos if it does not end.
std::size_t tagEnde(std::string_view s, std::size_t lt) {
  char zitat = 0;
  for (std::size_t i = lt + 1; i < s.size(); ++i) {
    const char c = s[i];
    if (zitat != 0) {
      if (c == zitat) zitat = 0;
    } else if (c == '"' || c == '\'') {
      zitat = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

std::string_view tagName(std::string_view tag) {
  std::size_t ende = 0;
  while (ende < tag.size() && tag[ende] != ' ' && tag[ende] != '>' && tag[ende] != '/' &&
         tag[ende] != '\t' && tag[ende] != '\r' && tag[ende] != '\n')
    ++ende;
  return tag.substr(0, ende);
}

// Markup that is no tag: how it begins, and what ends it. It cannot end
// inside its own beginning, so "<!-->" does not end there.
constexpr std::pair<std::string_view, std::string_view> ohneTag[] = {
    {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};

// One piece of markup of a text, s[start, ende) from its "<" to its ">".
struct Tag {
  std::size_t start = 0;
  std::size_t ende = 0;
  // The element's name, up to the first blank, tab, line break, "/" or ">";
  // empty where the tag has none ("< />"), and for markup that is no tag.
  std::string_view name;
  bool schluss = false;  // an end tag, "</name>"
  bool leer = false;     // an empty-element tag, "<name/>"
  bool tag = true;       // false: a comment, CDATA section or processing instruction
};

// Reads the markup of a text piece by piece, front to back. A tag ends at
// the first ">" outside quoted attribute values; a comment runs from "<!--"
// to the next "-->" behind that, a CDATA section from "<![CDATA[" to the
// next "]]>", a processing instruction from "<?" to the next "?>". Text
// between the pieces is not looked at.
class TagLeser {
 public:
  explicit TagLeser(std::string_view s) : s_(s) {}

  // The next piece of markup. nullopt at the end of the text, and where the
  // markup cannot be read (a piece that does not end, or a document type
  // declaration, "<!" without "--" or "[CDATA["), which kaputt() then tells.
  std::optional<Tag> naechstesMarkup() {
    const std::size_t lt = s_.find('<', pos_);
    if (lt == std::string_view::npos) return std::nullopt;
    const std::string_view rest = s_.substr(lt);
    for (const auto& [anfang, schluss] : ohneTag) {
      if (!rest.starts_with(anfang)) continue;
      const std::size_t e = s_.find(schluss, lt + anfang.size());
      if (e == std::string_view::npos) return unlesbar();
      pos_ = e + schluss.size();
      return Tag{
          .start = lt, .ende = pos_, .name = {}, .schluss = false, .leer = false, .tag = false};
    }
    if (rest.starts_with("<!")) return unlesbar();  // no DTDs in a package part
    const std::size_t gt = tagEnde(s_, lt);
    if (gt == std::string_view::npos) return unlesbar();
    pos_ = gt;
    const bool schluss = rest.starts_with("</");
    const std::size_t name = lt + (schluss ? 2 : 1);
    return Tag{.start = lt,
               .ende = gt,
               .name = tagName(s_.substr(name, gt - name)),
               .schluss = schluss,
               .leer = !schluss && s_[gt - 2] == '/'};
  }

  // The next tag, passing over comments, CDATA sections and processing
  // instructions; nullopt as naechstesMarkup() gives it.
  std::optional<Tag> naechster() {
    for (;;) {
      std::optional<Tag> t = naechstesMarkup();
      if (!t || t->tag) return t;
    }
  }

  [[nodiscard]] bool kaputt() const { return kaputt_; }

 private:
  std::optional<Tag> unlesbar() {
    kaputt_ = true;
    pos_ = s_.size();
    return std::nullopt;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  bool kaputt_ = false;
};

// The value of the attribute name of the start tag t in s, as it is written
// (references not decoded); nullopt when the tag has no such attribute.
std::optional<std::string_view> attribut(std::string_view s, const Tag& t, std::string_view name) {
  const std::size_t anfang = t.start + 1 + t.name.size();
  std::string_view rest = s.substr(anfang, t.ende - 1 - anfang);
  for (;;) {
    const std::size_t n = rest.find_first_not_of(" \t\r\n/");
    const std::size_t gleich = rest.find('=', n);
    const std::size_t zitat = rest.find_first_of("\"'", gleich);
    if (zitat == std::string_view::npos) return std::nullopt;
    const std::size_t e = rest.find(rest[zitat], zitat + 1);
    if (e == std::string_view::npos) return std::nullopt;
    const std::string_view gefunden = rest.substr(n, gleich - n);
    if (gefunden.substr(0, gefunden.find_first_of(" \t\r\n")) == name)
      return rest.substr(zitat + 1, e - zitat - 1);
    rest.remove_prefix(e + 1);
  }
}

// Notes in k, the Knoten the markup t of s stands in, when k is a paragraph
// and t holds a "</w:p>".
void pruefeEnde(Knoten& k, std::string_view s, const Tag& t) {
  if (k.typ == Art::absatz &&
      s.substr(t.start + 1, t.ende - t.start - 1).find("</w:p>") != std::string_view::npos)
    k.eindeutig = false;
}

// The Knoten of s in document order, [0] the part itself; nullopt when the
// markup does not nest.
std::optional<std::vector<Knoten>> gliedere(std::string_view s) {
  struct Offen {
    std::string_view name;
    std::uint32_t knoten;  // the element's own Knoten, or its nearest ancestor's
    bool eigen;            // whether the element is that Knoten
  };
  std::vector<Knoten> k{{Art::wurzel}};
  std::vector<Offen> stapel;

  TagLeser leser(s);
  while (const std::optional<Tag> t = leser.naechstesMarkup()) {
    const std::uint32_t innen = stapel.empty() ? 0 : stapel.back().knoten;
    if (t->schluss) {
      if (stapel.empty() || stapel.back().name != t->name) return std::nullopt;
      if (stapel.back().eigen) {
        k[innen].ende = t->ende;
        // An end tag written otherwise ("</w:p >") is not the "</w:p>" a
        // paragraph ends at.
        k[innen].eindeutig = k[innen].eindeutig && t->ende - t->start == 6;
      } else {
        pruefeEnde(k[innen], s, *t);
      }
      stapel.pop_back();
      continue;
    }
    // A start tag, an empty-element tag, or markup that is no tag.
    const std::optional<Art> typ = t->tag ? artVon(t->name, k[innen].typ) : std::nullopt;
    std::uint32_t id = innen;
    if (typ) {
      id = static_cast<std::uint32_t>(k.size());
      const Knoten& e = k[innen];
      k.push_back({.typ = *typ,
                   .selbstschliessend = t->leer,
                   .bereich = e.typ == Art::huelle ? e.bereich : innen,
                   .vorgaenger = e.letztesKind,
                   .start = t->start,
                   .ende = t->leer ? t->ende : 0});
      k[innen].letztesKind = id;
    }
    pruefeEnde(k[id], s, *t);
    if (t->tag && !t->leer) stapel.push_back({t->name, id, typ.has_value()});
  }
  if (leser.kaputt() || !stapel.empty()) return std::nullopt;
  return k;
}

// The Knoten directly inside k[id], in document order.
std::vector<std::uint32_t> kinder(const std::vector<Knoten>& k, std::uint32_t id) {
  std::vector<std::uint32_t> aus;
  for (std::uint32_t i = k[id].letztesKind; i != kein; i = k[i].vorgaenger) aus.push_back(i);
  std::ranges::reverse(aus);
  return aus;
}

// Whether the cell, with the paragraphs marked in weg removed, ends with a
// paragraph; a content control it ends with counts by its own last block.
bool endetMitAbsatz(const std::vector<Knoten>& k, const std::vector<bool>& weg,
                    std::uint32_t zelle) {
  std::uint32_t i = k[zelle].letztesKind;
  for (;;) {
    while (i != kein && k[i].typ == Art::absatz && weg[i]) i = k[i].vorgaenger;
    if (i == kein) return false;  // the cell, or the content control it ends with, is empty
    if (k[i].typ == Art::absatz) return true;
    if (k[i].typ != Art::huelle) return false;
    i = k[i].letztesKind;
  }
}

// Of the blank paragraphs marked in weg, those whose removal would damage
// the document stay: the last one of a table cell that would otherwise not
// end with a paragraph (Word calls such a document damaged), and the last
// one of a text box, header or footer that would otherwise keep none.
void behalteNoetige(const std::vector<Knoten>& k, std::vector<bool>& weg) {
  std::vector<std::uint32_t> letzterWeg(k.size(), kein);
  std::vector<bool> behaeltAbsatz(k.size(), false);
  for (std::uint32_t i = 0; i < k.size(); ++i) {
    if (k[i].typ != Art::absatz) continue;
    if (weg[i])
      letzterWeg[k[i].bereich] = i;
    else
      behaeltAbsatz[k[i].bereich] = true;
  }
  for (std::uint32_t i = 0; i < k.size(); ++i) {
    if (letzterWeg[i] == kein) continue;
    const bool beschaedigt = k[i].typ == Art::zelle    ? !endetMitAbsatz(k, weg, i)
                             : k[i].typ == Art::rahmen ? !behaeltAbsatz[i]
                                                       : false;
    if (beschaedigt) weg[letzterWeg[i]] = false;
  }
}

// The pairs of markers a document ties together by w:id, each named by
// what its start and end tags have in common.
constexpr std::string_view paare[] = {"w:bookmark", "w:commentRange", "w:perm", "w:moveFromRange",
                                      "w:moveToRange"};

// Whether a paragraph that became blank must stay, emptied, since removing
// it would take more than an empty line: a section break (a w:sectPr in its
// properties: the section's page settings, headers and footers), a floating
// drawing anchored to it (wp:anchor, or VML in w:pict or w:object: a logo
// placed on the page), a reference to a footnote, endnote or comment, or
// the half of a pair whose other half lies outside it (a bookmark, comment,
// permission or move range, or a complex field that begins, goes on or ends
// beyond it). A pair wholly inside goes with the paragraph, as does an
// inline picture.
bool mussBleiben(std::string_view absatz) {
  std::map<std::pair<std::string_view, std::string_view>, int> offen;  // by pair and id
  int feldtiefe = 0;  // complex fields begun in the paragraph and not yet ended
  TagLeser leser(absatz);
  while (const std::optional<Tag> t = leser.naechster()) {
    if (t->schluss) continue;
    const std::string_view n = t->name;
    if (n == "w:sectPr" || n == "wp:anchor" || n == "w:pict" || n == "w:object" ||
        n == "w:footnoteReference" || n == "w:endnoteReference" || n == "w:commentReference")
      return true;
    if (n == "w:fldChar") {
      const std::string_view typ = attribut(absatz, *t, "w:fldCharType").value_or("");
      if (typ == "begin")
        ++feldtiefe;
      else if (feldtiefe > 0 && (typ == "separate" || typ == "end"))
        feldtiefe -= typ == "end";
      else
        return true;  // part of a field begun before, or a kind of mark not known
      continue;
    }
    const bool start = n.ends_with("Start");
    if (!start && !n.ends_with("End")) continue;
    const std::string_view paar = n.substr(0, n.size() - (start ? 5 : 3));
    if (std::ranges::find(paare, paar) == std::end(paare)) continue;
    int& zahl = offen[{paar, attribut(absatz, *t, "w:id").value_or("")}];
    if (start)
      ++zahl;
    else if (zahl-- == 0)
      return true;  // the end of a range begun before the paragraph
  }
  return feldtiefe != 0 || std::ranges::any_of(offen, [](const auto& o) { return o.second != 0; });
}

// A text element of a paragraph around text boxes, filled ahead of the
// paragraphs inside the boxes.
struct Aenderung {
  std::size_t start;
  std::size_t ende;
  std::string text;
  bool operator>(const Aenderung& andere) const { return start > andere.start; }
};

// A paragraph holding text boxes: its own text elements, those outside the
// blocks inside it, are filled in place. It is never removed, since that
// would take the text boxes with it.
template <class Ablage>
void fuelleAeusseren(std::string_view s, const std::vector<Knoten>& k, std::uint32_t absatz,
                     const felder& f, Ablage& ablage) {
  Texte t;
  std::size_t von = k[absatz].start;
  for (const std::uint32_t i : kinder(k, absatz)) {
    findeTexte(s, von, k[i].start, t);
    von = k[i].ende;
  }
  findeTexte(s, von, k[absatz].ende, t);
  if (!t.sicher) return;
  Puffer neu;
  std::vector<std::size_t> grenzen;  // where each element begins in neu
  if (!fuelleTexte(t, f, neu, [&](std::size_t) { grenzen.push_back(neu.groesse()); }).geaendert)
    return;
  grenzen.push_back(neu.groesse());
  for (std::size_t i = 0; i < t.teile.size(); ++i)
    ablage.push({t.teile[i].start, t.teile[i].ende,
                 std::string(neu.ansicht().substr(grenzen[i], grenzen[i + 1] - grenzen[i]))});
}

// A blank paragraph whose removal waits for the decision about its cell,
// text box, header or footer: where it would stand in the output, and its
// filled text.
struct Luecke {
  std::size_t ort;
  std::uint32_t absatz;
  std::string text;
};

// Puts the paragraphs of luecken that are not weg back into aus, in place:
// from the last to the first, each stretch behind one moves by the size of
// what goes in before it.
void setzeEin(Puffer& aus, const std::vector<Luecke>& luecken, const std::vector<bool>& weg) {
  std::size_t verschiebung = 0;
  for (const Luecke& l : luecken)
    if (!weg[l.absatz]) verschiebung += l.text.size();
  if (verschiebung == 0) return;
  std::size_t ende = aus.groesse();  // end of the stretch that moves next
  aus.verlaengere(verschiebung);
  char* d = aus.daten();
  for (auto l = luecken.rbegin(); l != luecken.rend(); ++l) {
    if (weg[l->absatz]) continue;
    std::memmove(d + l->ort + verschiebung, d + l->ort, ende - l->ort);
    verschiebung -= l->text.size();
    std::memcpy(d + l->ort + verschiebung, l->text.data(), l->text.size());
    ende = l->ort;
  }
}

// The part filled, as fuelleXML() describes it, written front to back into
// one buffer: the text between changed paragraphs as it is, each changed
// paragraph as it is filled. Only blank paragraphs of cells, text boxes,
// headers and footers are kept aside until it is known whether they must
// stay.
Puffer fuelle(std::string_view xml, const felder& f) {
  Puffer aus;
  const std::optional<std::vector<Knoten>> k = gliedere(xml);
  if (!k) {
    aus += xml;
    return aus;
  }

  std::size_t pos = 0;  // the bytes of xml before it are written
  std::priority_queue<Aenderung, std::vector<Aenderung>, std::greater<>> vorgemerkt;
  std::vector<Luecke> luecken;
  std::vector<bool> weg(k->size(), false);  // by Knoten: blank paragraphs removed
  const auto kopiereBis = [&](std::size_t bis) {
    for (; !vorgemerkt.empty() && vorgemerkt.top().start < bis; vorgemerkt.pop()) {
      aus += xml.substr(pos, vorgemerkt.top().start - pos);
      aus += vorgemerkt.top().text;
      pos = vorgemerkt.top().ende;
    }
    aus += xml.substr(pos, bis - pos);
    pos = bis;
  };

  for (std::uint32_t i = 0; i < k->size(); ++i) {
    const Knoten& a = (*k)[i];
    if (a.typ != Art::absatz || a.selbstschliessend) continue;
    // The filling knows a paragraph by its start tag "<w:p>" or "<w:p ...>".
    const std::string_view anfang = xml.substr(a.start, 5);
    if (anfang != "<w:p " && anfang != "<w:p>") continue;
    // A paragraph around others spans all of them; only its own stretches
    // are looked at, so that paragraphs nested deep stay linear.
    if (a.letztesKind != kein) {
      fuelleAeusseren(xml, *k, i, f, vorgemerkt);
      continue;
    }
    // Only a paragraph that ends at the first "</w:p>" behind its start is
    // filled; where another one comes first, in a comment or the like, it
    // stays as it is.
    if (!a.eindeutig) continue;
    // Without a "[" or a character reference that could decode to one, a
    // paragraph holds no placeholder; most paragraphs are passed here.
    const std::string_view span = xml.substr(a.start, a.ende - a.start);
    if (span.find('[') == std::string_view::npos && span.find('&') == std::string_view::npos)
      continue;
    kopiereBis(a.start);
    const std::size_t ort = aus.groesse();
    const Ersetzung e = fuelleAbsatzIn(aus, span, f);
    pos = a.ende;
    if (!e.leer || mussBleiben(span)) continue;
    weg[i] = true;
    const Art bereich = (*k)[a.bereich].typ;
    if (bereich == Art::zelle || bereich == Art::rahmen)
      luecken.push_back({ort, i, std::string(aus.ansicht().substr(ort))});
    aus.kuerzeAuf(ort);
  }
  kopiereBis(xml.size());

  behalteNoetige(*k, weg);
  setzeEin(aus, luecken, weg);
  return aus;
}

}  // namespace

std::string escapeXML(std::string_view s) {
  Puffer aus;
  haengeMaskiertAn(aus, s);
  return std::string(aus.ansicht());
}

Fuellung fuelleAbsatz(std::string_view absatz, const felder& f) {
  Puffer aus;
  const Ersetzung e = fuelleAbsatzIn(aus, absatz, f);
  return {std::string(aus.ansicht()), e.geaendert, e.leer};
}

std::string fuelleXML(std::string_view xml, const felder& f) {
  return std::string(fuelle(xml, f).ansicht());
}

bool istTextTeil(std::string_view name) {
  return name == "word/document.xml" || name.starts_with("word/header") ||
         name.starts_with("word/footer");
}

// --- Data parts ----------------------------------------------------------------
//
// Document properties and custom XML data hold no paragraphs and no runs:
// each element text is filled on its own. The part's markup is walked once
// to make sure it nests and to find the texts that may hold a placeholder;
// those are then filled and written in place, the bytes between them copied.

namespace {

// Character data inside the root element: xml[start, ende).
struct Elementtext {
  std::size_t start;
  std::size_t ende;
};

// Whether the part is UTF-8, the encoding the filling writes: no NUL byte
// (which the markup of UTF-16 has, and UTF-8 XML never), and a declaration
// that names no other encoding.
bool inUtf8(std::string_view s) {
  if (s.find('\0') != std::string_view::npos) return false;
  if (s.starts_with("\xEF\xBB\xBF")) s.remove_prefix(3);
  if (!s.starts_with("<?xml")) return true;
  const std::string_view erklaerung = s.substr(0, s.find("?>"));
  std::size_t pos = erklaerung.find("encoding");
  if (pos == std::string_view::npos) return true;
  pos = erklaerung.find_first_of("\"'", pos);
  if (pos == std::string_view::npos) return false;
  const std::size_t ende = erklaerung.find(erklaerung[pos], pos + 1);
  if (ende == std::string_view::npos) return false;
  return text::gleichOhneGross(erklaerung.substr(pos + 1, ende - pos - 1), "UTF-8");
}

// The texts inside the root element that may hold a placeholder (a "[", or
// a reference that may decode to one), each the character data between two
// pieces of markup, in order; nullopt when the markup does not nest or does
// not end, holds a document type declaration or a tag without a name.
std::optional<std::vector<Elementtext>> findeElementtexte(std::string_view s) {
  std::vector<Elementtext> texte;
  std::vector<std::string_view> offen;  // names of the open elements
  std::size_t pos = 0;                  // end of the markup before
  TagLeser leser(s);
  while (const std::optional<Tag> t = leser.naechstesMarkup()) {
    if (!offen.empty() &&
        s.substr(pos, t->start - pos).find_first_of("[&") != std::string_view::npos)
      texte.push_back({pos, t->start});
    pos = t->ende;
    if (!t->tag) continue;
    if (t->schluss) {
      if (offen.empty() || offen.back() != t->name) return std::nullopt;
      offen.pop_back();
      continue;
    }
    if (t->name.empty()) return std::nullopt;
    if (!t->leer) offen.push_back(t->name);
  }
  if (leser.kaputt() || !offen.empty()) return std::nullopt;
  return texte;
}

// Appends s as character data: through escapeXML(), and a carriage return
// as "&#13;", which a parser would otherwise read as a line feed.
void haengeZeichendatenAn(std::string& aus, std::string_view s) {
  for (std::size_t cr; (cr = s.find('\r')) != std::string_view::npos; s.remove_prefix(cr + 1)) {
    aus += escapeXML(s.substr(0, cr));
    aus += "&#13;";
  }
  aus += escapeXML(s);
}

// The element text roh, filled from f, as character data; nullopt when it
// holds no known placeholder. Literal line ends become LF before the
// references are decoded, as a parser reads them, so that a carriage return
// left over came from a reference.
std::optional<std::string> fuelleElementtext(std::string_view roh, const felder& f) {
  const std::string text = zeichenreferenz::dekodiere(mitZeilenvorschueben(roh));
  const re2::StringPiece ganz = stueck(text);
  std::optional<std::string> aus;
  std::size_t pos = 0;  // the bytes of text before it are written
  re2::StringPiece m;
  for (std::size_t suche = 0;
       suche < text.size() &&
       platzhalterMuster.Match(ganz, suche, text.size(), RE2::UNANCHORED, &m, 1);) {
    const auto a = static_cast<std::size_t>(m.data() - text.data());
    suche = a + m.size();
    const auto wert = f.find(std::string_view(text).substr(a + 1, m.size() - 2));
    if (wert == f.end()) continue;
    if (!aus) aus.emplace();
    haengeZeichendatenAn(*aus, std::string_view(text).substr(pos, a - pos));
    haengeZeichendatenAn(*aus, mitZeilenvorschueben(wert->second));
    pos = suche;
  }
  if (aus) haengeZeichendatenAn(*aus, std::string_view(text).substr(pos));
  return aus;
}

}  // namespace

bool istDatenTeil(std::string_view name) {
  if (name == "docProps/core.xml" || name == "docProps/app.xml") return true;
  constexpr std::string_view vorn = "customXml/item", hinten = ".xml";
  if (name.size() <= vorn.size() + hinten.size() || !name.starts_with(vorn) ||
      !name.ends_with(hinten))
    return false;
  const std::string_view nummer =
      name.substr(vorn.size(), name.size() - vorn.size() - hinten.size());
  return std::ranges::all_of(nummer, [](char c) { return c >= '0' && c <= '9'; });
}

std::string fuelleElementtexte(std::string_view xml, const felder& f) {
  const std::optional<std::vector<Elementtext>> texte =
      inUtf8(xml) ? findeElementtexte(xml) : std::nullopt;
  if (!texte) return std::string(xml);
  std::string aus;
  std::size_t pos = 0;  // the bytes of xml before it are written
  for (const Elementtext& t : *texte) {
    const std::optional<std::string> neu =
        fuelleElementtext(xml.substr(t.start, t.ende - t.start), f);
    if (!neu) continue;
    aus.append(xml, pos, t.start - pos);
    aus += *neu;
    pos = t.ende;
  }
  aus.append(xml, pos);
  return aus;
}

namespace {

constexpr std::string_view hauptdokument = "word/document.xml";

// Whether every entry of the template can go into a letter, on every build:
// an entry the program cannot read would otherwise fail only at the first
// letter, in libzip's words. Word writes and reads only Stored and Deflate
// in a .docx; what else libzip reads depends on how it was built (Debian's
// reads bzip2, the Windows build does not), so nothing else is read
// anywhere. The writer takes each name once. The first entry at fault
// decides.
Ergebnis<> pruefeEintraege(const archiv::Leser& paket) {
  const auto& eintraege = paket.eintraege();
  std::unordered_set<std::string_view> namen;
  namen.reserve(eintraege.size());
  for (std::size_t i = 0; i < eintraege.size(); ++i) {
    const std::string& name = eintraege[i].name;
    const archiv::Angaben a = paket.angabenVon(i);
    if (a.verschluesselt)
      return fehler("der Eintrag " + text::zitiert(name) + " ist mit einem Kennwort geschützt");
    if (a.methode != archiv::gespeichert && a.methode != archiv::deflate)
      return fehler("der Eintrag " + text::zitiert(name) +
                    " ist mit einem unbekannten Verfahren gepackt");
    if (!namen.insert(name).second)
      return fehler("der Eintrag " + text::zitiert(name) + " steht zweimal darin");
  }
  return {};
}

// The template as an archive that can be filled: a readable ZIP package
// with a main document, every entry of which the letter can take.
Ergebnis<archiv::Leser> oeffneVorlage(std::string_view vorlage) {
  // The template is read through dateien, so its path is taken as UTF-8 on
  // every system; libzip only ever sees bytes.
  Ergebnis<std::string> bytes = dateien::liesGanz(vorlage);
  if (!bytes) return std::unexpected(bytes.error());
  Ergebnis<archiv::Leser> paket = archiv::Leser::oeffne(std::move(*bytes));
  if (!paket) return paket;
  // Without a main document nothing can be filled, and no word processor
  // opens the copy (an OpenDocument file or a workbook renamed to .docx).
  if (std::ranges::none_of(paket->eintraege(),
                           [](const archiv::Kopf& k) { return k.name == hauptdokument; }))
    return fehler("das Hauptdokument " + std::string(hauptdokument) + " fehlt");
  if (Ergebnis<> lesbar = pruefeEintraege(*paket); !lesbar) return std::unexpected(lesbar.error());
  return paket;
}

// Adds entry i of the template to the letter unfilled: Deflate data as the
// template holds them, anything else compressed.
Ergebnis<> uebertrage(const archiv::Leser& vorlage, std::size_t i, archiv::Schreiber& brief) {
  const archiv::Kopf& k = vorlage.eintraege()[i];
  if (vorlage.angabenVon(i).methode == archiv::deflate) {
    const Ergebnis<archiv::Gepackt> gepackt = vorlage.liesGepackt(i);
    if (!gepackt) return std::unexpected(gepackt.error());
    return brief.uebernimm(k, *gepackt);
  }
  const Ergebnis<std::string> inhalt = vorlage.lies(i);
  if (!inhalt) return std::unexpected(inhalt.error());
  return brief.fuegeHinzu(k, *inhalt);
}

// Adds data part i filled; a part without a known placeholder goes in as
// the template holds it, like any other entry.
Ergebnis<> fuegeDatenHinzu(const archiv::Leser& vorlage, std::size_t i, const felder& f,
                           archiv::Schreiber& brief) {
  std::string gefuellt;
  {
    const Ergebnis<std::string> inhalt = vorlage.lies(i);
    if (!inhalt) return std::unexpected(inhalt.error());
    gefuellt = fuelleElementtexte(*inhalt, f);
    if (gefuellt == *inhalt) return uebertrage(vorlage, i, brief);
  }
  return brief.fuegeHinzu(vorlage.eintraege()[i], gefuellt);
}

// Writes the letter's package into datei, entry by entry. Every entry is
// read whole, which also verifies its checksum, before it goes into the
// letter. A text part is compressed anew, and so is a data part that a
// value went into and what the template stored uncompressed; every other
// entry keeps the template's compressed bytes.
Ergebnis<> packe(const archiv::Leser& vorlage, const felder& f, dateien::Datei& datei) {
  archiv::Schreiber brief([&datei](std::string_view bytes) { return datei.schreibe(bytes); });
  const auto& eintraege = vorlage.eintraege();
  for (std::size_t i = 0; i < eintraege.size(); ++i) {
    const archiv::Kopf& k = eintraege[i];
    Ergebnis<> hinzu;
    if (istTextTeil(k.name)) {
      Puffer gefuellt;
      {
        const Ergebnis<std::string> inhalt = vorlage.lies(i);
        if (!inhalt) return std::unexpected(inhalt.error());
        gefuellt = fuelle(*inhalt, f);
      }  // the template's text is let go before the letter's is compressed
      hinzu = brief.fuegeHinzu(k, gefuellt.ansicht());
    } else if (istDatenTeil(k.name)) {
      hinzu = fuegeDatenHinzu(vorlage, i, f, brief);
    } else {
      hinzu = uebertrage(vorlage, i, brief);
    }
    if (!hinzu) return hinzu;
  }
  return brief.beende();
}

}  // namespace

Ergebnis<> schreibeBrief(std::string_view vorlage, std::string_view ziel, const felder& f) {
  const Ergebnis<archiv::Leser> paket = oeffneVorlage(vorlage);
  if (!paket)
    return fehler("die Vorlage " + dateien::zitiert(vorlage) +
                  " lässt sich nicht öffnen: " + paket.error().text);

  const std::string tmp = std::string(ziel) + ".tmp";
  Ergebnis<dateien::Datei> datei = dateien::Datei::erzeuge(tmp);
  if (!datei) return std::unexpected(datei.error());
  // Every way out before the rename closes the file, then deletes it.
  Aufraeumen aufraeumen([&] {
    (void)datei->schliesse();
    (void)dateien::loesche(tmp);
  });
  if (Ergebnis<> gepackt = packe(*paket, f, *datei); !gepackt) return gepackt;
  if (Ergebnis<> zu = datei->schliesse(); !zu) return zu;
  aufraeumen.abbrechen();
  return dateien::benenneUm(tmp, ziel);
}
