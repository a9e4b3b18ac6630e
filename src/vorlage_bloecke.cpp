// The block structure of a part, and which blank paragraphs it lets go.
//
// A paragraph is not simply the text from "<w:p" to the next "</w:p>": a
// "<w:p .../>" has no end tag of its own, and in a paragraph holding a text
// box the first "</w:p>" ends a paragraph inside the box. So the part's
// markup is walked once to learn where each paragraph really ends and how
// the blocks nest: which paragraphs lie in text boxes, in table cells and in
// content controls. Only the elements that matter for that become Knoten.
#include "vorlage_intern.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <queue>
#include <utility>

namespace {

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

// Notes in k, the Knoten the markup t of s stands in, when k is a paragraph
// and t holds a "</w:p>".
void pruefeEnde(Knoten& k, std::string_view s, const Tag& t) {
  if (k.typ == Art::absatz &&
      s.substr(t.start + 1, t.ende - t.start - 1).find("</w:p>") != std::string_view::npos)
    k.eindeutig = false;
}

// Builds the Knoten of a part from its markup, piece by piece.
class Gliederung {
 public:
  explicit Gliederung(std::string_view s) : s_(s) {}

  // The Knoten of s in document order, [0] the part itself; nullopt when
  // the markup does not nest.
  std::optional<std::vector<Knoten>> lies() && {
    TagLeser leser(s_);
    while (const std::optional<Tag> t = leser.naechstesMarkup()) {
      if (!t->schluss)
        oeffne(*t);
      else if (!schliesse(*t))
        return std::nullopt;
    }
    if (leser.kaputt() || !stapel_.empty()) return std::nullopt;
    return std::move(k_);
  }

 private:
  struct Offen {
    std::string_view name;
    std::uint32_t knoten;  // the element's own Knoten, or its nearest ancestor's
    bool eigen;            // whether the element is that Knoten
  };

  // The Knoten the markup read next stands in.
  [[nodiscard]] std::uint32_t innen() const { return stapel_.empty() ? 0 : stapel_.back().knoten; }

  // A start tag, an empty-element tag, or markup that is no tag.
  void oeffne(const Tag& t) {
    const std::uint32_t eltern = innen();
    const std::optional<Art> typ = t.tag ? artVon(t.name, k_[eltern].typ) : std::nullopt;
    std::uint32_t id = eltern;
    if (typ) {
      id = static_cast<std::uint32_t>(k_.size());
      const Knoten& e = k_[eltern];
      k_.push_back({.typ = *typ,
                    .selbstschliessend = t.leer,
                    .bereich = e.typ == Art::huelle ? e.bereich : eltern,
                    .vorgaenger = e.letztesKind,
                    .start = t.start,
                    .ende = t.leer ? t.ende : 0});
      k_[eltern].letztesKind = id;
    }
    pruefeEnde(k_[id], s_, t);
    if (t.tag && !t.leer) stapel_.push_back({t.name, id, typ.has_value()});
  }

  // An end tag; false where it does not end the element open last.
  bool schliesse(const Tag& t) {
    if (stapel_.empty() || stapel_.back().name != t.name) return false;
    Knoten& k = k_[innen()];
    if (stapel_.back().eigen) {
      k.ende = t.ende;
      // An end tag written otherwise ("</w:p >") is not the "</w:p>" a
      // paragraph ends at.
      k.eindeutig = k.eindeutig && t.ende - t.start == 6;
    } else {
      pruefeEnde(k, s_, t);
    }
    stapel_.pop_back();
    return true;
  }

  std::string_view s_;
  std::vector<Knoten> k_{{Art::wurzel}};
  std::vector<Offen> stapel_;
};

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

// Aenderungen by where they begin, the first on top.
struct SpaeterBeginnend {
  bool operator()(const Aenderung& a, const Aenderung& b) const { return a.start > b.start; }
};

// Writes one part filled, as fuelleXML() describes it, front to back into
// one buffer: the text between changed paragraphs as it is, each changed
// paragraph as it is filled. Only blank paragraphs of cells, text boxes,
// headers and footers wait aside until it is known whether they must stay.
class Teilschreiber {
 public:
  Teilschreiber(std::string_view xml, const std::vector<Knoten>& k, const Werte& f)
      : xml_(xml), k_(k), f_(f), weg_(k.size(), false) {}

  Puffer schreibe() && {
    for (std::uint32_t i = 0; i < k_.size(); ++i) {
      const Knoten& a = k_[i];
      if (a.typ != Art::absatz || a.selbstschliessend) continue;
      // The filling knows a paragraph by its start tag "<w:p>" or "<w:p ...>".
      const std::string_view anfang = xml_.substr(a.start, 5);
      if (anfang != "<w:p " && anfang != "<w:p>") continue;
      if (a.letztesKind == kein)
        fuelleOhneTextfelder(i);
      else
        fuelleMitTextfeldern(i);
    }
    kopiereBis(xml_.size());
    behalteNoetige(k_, weg_);
    setzeEin(aus_, luecken_, weg_);
    return std::move(aus_);
  }

 private:
  // Copies the part up to xml_[bis], the text elements filled ahead put in.
  void kopiereBis(std::size_t bis) {
    for (; !vorgemerkt_.empty() && vorgemerkt_.top().start < bis; vorgemerkt_.pop()) {
      aus_ += xml_.substr(pos_, vorgemerkt_.top().start - pos_);
      aus_ += vorgemerkt_.top().text;
      pos_ = vorgemerkt_.top().ende;
    }
    aus_ += xml_.substr(pos_, bis - pos_);
    pos_ = bis;
  }

  // A paragraph without others inside: filled as a whole, and set aside or
  // dropped when it became blank.
  void fuelleOhneTextfelder(std::uint32_t i) {
    const Knoten& a = k_[i];
    // Only a paragraph that ends at the first "</w:p>" behind its start is
    // filled; where another one comes first, in a comment or the like, it
    // stays as it is.
    if (!a.eindeutig) return;
    // Without a "[" or a character reference that could decode to one, a
    // paragraph holds no placeholder; most paragraphs are passed here.
    const std::string_view absatz = xml_.substr(a.start, a.ende - a.start);
    if (absatz.find('[') == std::string_view::npos && absatz.find('&') == std::string_view::npos)
      return;
    kopiereBis(a.start);
    const std::size_t ort = aus_.groesse();
    const Ersetzung e = fuelleAbsatzIn(aus_, absatz, f_);
    pos_ = a.ende;
    if (!e.leer || mussBleiben(absatz)) return;
    weg_[i] = true;
    const Art bereich = k_[a.bereich].typ;
    if (bereich == Art::zelle || bereich == Art::rahmen)
      luecken_.push_back({ort, i, std::string(aus_.ansicht().substr(ort))});
    aus_.kuerzeAuf(ort);
  }

  // A paragraph around text boxes (or other paragraphs): only its own text
  // elements, those outside the blocks inside it, are filled, ahead of the
  // paragraphs inside, which follow as paragraphs of their own; so
  // paragraphs nested deep stay linear. It is never removed, since that
  // would take the text boxes with it.
  void fuelleMitTextfeldern(std::uint32_t i) {
    std::vector<Spanne> eigene;
    std::size_t von = k_[i].start;
    for (const std::uint32_t kind : kinder(k_, i)) {
      eigene.push_back({von, k_[kind].start});
      von = k_[kind].ende;
    }
    eigene.push_back({von, k_[i].ende});
    for (Aenderung& a : fuelleTexteIn(xml_, eigene, f_)) vorgemerkt_.push(std::move(a));
  }

  const std::string_view xml_;
  const std::vector<Knoten>& k_;
  const Werte& f_;
  Puffer aus_;
  std::size_t pos_ = 0;  // the bytes of xml_ before it are written
  std::priority_queue<Aenderung, std::vector<Aenderung>, SpaeterBeginnend> vorgemerkt_;
  std::vector<Luecke> luecken_;
  std::vector<bool> weg_;  // by Knoten: blank paragraphs removed
};

}  // namespace

Puffer fuelleTeil(std::string_view xml, const Werte& f) {
  const std::optional<std::vector<Knoten>> k = Gliederung(xml).lies();
  if (!k) {
    Puffer aus;
    aus += xml;
    return aus;
  }
  return Teilschreiber(xml, *k, f).schreibe();
}

std::string fuelleXML(std::string_view xml, const felder& f) {
  return std::string(fuelleTextteil(xml, f).ansicht());
}
