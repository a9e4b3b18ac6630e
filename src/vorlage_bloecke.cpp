// The block structure of a part, and which blank paragraphs it lets go.
//
// A paragraph is not simply the text from "<w:p" to the next "</w:p>": a
// "<w:p .../>" has no end tag of its own, and in a paragraph holding a text
// box the first "</w:p>" ends a paragraph inside the box. So the part's
// markup is walked once to learn where each paragraph really ends and how
// the blocks nest: which paragraphs lie in text boxes, in table cells and in
// content controls. Only the elements that matter for that become Knoten.
//
// A blank paragraph cannot simply be cut out: it may hold the start of a
// bookmark whose end lies elsewhere, a comment, or the anchor of a logo.
// Those move to the paragraph beside it, and where nothing lies beside it
// that can take them, the paragraph stays. Whether a paragraph has such a
// neighbour is only known once its whole cell, text box or body is read, so
// the part is written whole first, the blank paragraphs in it as filled,
// and then cut and patched in one pass.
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
  marke,   // a marker, reference or anchor between blocks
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

// The pairs of markers a document ties together by w:id, each named by
// what its start and end tags have in common.
constexpr std::string_view paare[] = {"w:bookmark", "w:commentRange", "w:perm", "w:moveFromRange",
                                      "w:moveToRange"};

// Whether the element name is the start or end of such a pair.
bool istPaarmarke(std::string_view n) {
  const bool start = n.ends_with("Start");
  if (!start && !n.ends_with("End")) return false;
  return std::ranges::find(paare, n.substr(0, n.size() - (start ? 5 : 3))) != std::end(paare);
}

// Whether the element name is one that a blank paragraph must not lose: a
// marker of a pair, a reference to a comment or note, or what anchors a
// floating drawing.
bool istMarke(std::string_view n) {
  return istPaarmarke(n) || n == "w:commentReference" || n == "w:footnoteReference" ||
         n == "w:endnoteReference" || n == "wp:anchor" || n == "w:pict" || n == "w:object";
}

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
  if (umgebung != Art::block && umgebung != Art::marke && istMarke(name)) return Art::marke;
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
// paragraph; a content control it ends with counts by its own last block,
// and markers behind the last block do not count.
bool endetMitAbsatz(const std::vector<Knoten>& k, const std::vector<bool>& weg,
                    std::uint32_t zelle) {
  std::uint32_t i = k[zelle].letztesKind;
  for (;;) {
    while (i != kein && ((k[i].typ == Art::absatz && weg[i]) || k[i].typ == Art::marke))
      i = k[i].vorgaenger;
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

// s without blanks, tabs and line breaks at both ends.
std::string_view getrimmt(std::string_view s) {
  const std::size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") + 1 - a);
}

// Whether a VML style places its shape on the page rather than in the
// line: it declares "position:absolute".
bool schwebend(std::string_view stil) {
  while (!stil.empty()) {
    const std::size_t semikolon = std::min(stil.find(';'), stil.size());
    const std::string_view angabe = stil.substr(0, semikolon);
    const std::size_t doppelpunkt = angabe.find(':');
    if (doppelpunkt != std::string_view::npos &&
        getrimmt(angabe.substr(0, doppelpunkt)) == "position" &&
        getrimmt(angabe.substr(doppelpunkt + 1)) == "absolute")
      return true;
    stil.remove_prefix(std::min(semikolon + 1, stil.size()));
  }
  return false;
}

// The elements between a paragraph and its runs that hold no content of
// their own, so that a marker or run in them may be moved out alone:
// hyperlinks, smart tags, inline content controls and custom XML, simple
// fields, inserted or moved-in text, text direction.
bool durchlaessig(std::string_view n) {
  return n == "w:hyperlink" || n == "w:smartTag" || n == "w:sdt" || n == "w:sdtContent" ||
         n == "w:customXml" || n == "w:fldSimple" || n == "w:ins" || n == "w:moveTo" ||
         n == "w:dir" || n == "w:bdo";
}

// Reads a paragraph that became blank for what must not vanish with it,
// front to back: the markers of pairs (w:bookmarkStart and the like, each
// whole) and, of each run that holds a comment reference or a floating
// drawing (wp:anchor, or VML in w:pict or w:object whose style says
// "position:absolute"), the run's start and end tag, its properties and
// those children. Everything else of the paragraph (its emptied text, tabs,
// breaks, inline pictures, fields wholly inside it) goes with it.
class Durchsicht {
 public:
  // absatz: the paragraph's markup, which begins at basis in the part.
  Durchsicht(std::string_view absatz, std::size_t basis, std::vector<Spanne>& stuecke)
      : p_(absatz), basis_(basis), stuecke_(stuecke) {}

  // Appends what the paragraph carries to stuecke, as stretches of the
  // part in document order. false, with stuecke as it was, where the
  // paragraph must stay (fuelleXML() in vorlage.h says when).
  bool lies() && {
    const std::size_t vorher = stuecke_.size();
    if (liesAlles()) return true;
    stuecke_.resize(vorher);
    return false;
  }

 private:
  enum class Rolle : std::uint8_t {
    huelle,  // durchlaessig
    fremd,   // any other element outside the run being read
    lauf,    // a run that may be moved
    kind,    // a child of that run
    innen,   // deeper in that run
    marke,   // a marker written with an end tag
  };
  struct Offen {
    std::string_view name;
    std::size_t start;
    Rolle rolle;
  };
  // What a child of a run holds.
  struct Kind {
    bool verweis = false;  // it is a comment reference
    bool anker = false;    // a wp:anchor
    bool vml = false;      // a w:pict or w:object
    bool schwebt = false;  // a VML style with "position:absolute"
  };

  bool liesAlles() {
    TagLeser leser(p_);
    (void)leser.naechster();  // the paragraph's own start tag
    while (const std::optional<Tag> t = leser.naechster())
      if (!(t->schluss ? schliesse(*t) : oeffne(*t))) return false;
    return feldtiefe_ == 0;
  }

  bool oeffne(const Tag& t) {
    const std::string_view n = t.name;
    if (n == "w:sectPr" || n == "w:footnoteReference" || n == "w:endnoteReference") return false;
    if (n == "w:fldChar" && !zaehleFeld(t)) return false;
    if (istPaarmarke(n)) {
      if (gesperrt_ > 0 || lauf_) return false;
      if (t.leer)
        nimm(t.start, t.ende);
      else
        offen_.push_back({n, t.start, Rolle::marke});
      return true;
    }
    if (!lauf_) return ausserhalb(t);
    if (offen_.size() == *lauf_ + 1) {
      kind_ = {.verweis = n == "w:commentReference", .vml = n == "w:pict" || n == "w:object"};
      if (t.leer) return kindGelesen(n, t.start, t.ende);
      offen_.push_back({n, t.start, Rolle::kind});
      return true;
    }
    if (n == "w:commentReference") return false;
    kind_.anker = kind_.anker || n == "wp:anchor";
    kind_.vml = kind_.vml || n == "w:pict" || n == "w:object";
    if (kind_.vml && !kind_.schwebt)
      kind_.schwebt = schwebend(attribut(p_, t, "style").value_or(""));
    if (!t.leer) offen_.push_back({n, t.start, Rolle::innen});
    return true;
  }

  // A start tag outside any run that may be moved.
  bool ausserhalb(const Tag& t) {
    const std::string_view n = t.name;
    if (n == "wp:anchor" || n == "w:pict" || n == "w:object" || n == "w:commentReference")
      return false;
    if (t.leer) return true;
    if (n == "w:r" && gesperrt_ == 0) {
      lauf_ = offen_.size();
      laufAnfang_ = stuecke_.size();
      laufNimmt_ = false;
      nimm(t.start, t.ende);
      offen_.push_back({n, t.start, Rolle::lauf});
      return true;
    }
    const bool frei = durchlaessig(n);
    offen_.push_back({n, t.start, frei ? Rolle::huelle : Rolle::fremd});
    gesperrt_ += frei ? 0 : 1;
    return true;
  }

  bool schliesse(const Tag& t) {
    if (offen_.empty()) return true;  // the paragraph's own end tag
    const Offen o = offen_.back();
    offen_.pop_back();
    switch (o.rolle) {
      case Rolle::fremd: --gesperrt_; return true;
      case Rolle::marke: nimm(o.start, t.ende); return true;
      case Rolle::kind: return kindGelesen(o.name, o.start, t.ende);
      case Rolle::lauf:
        if (laufNimmt_)
          nimm(t.start, t.ende);
        else
          stuecke_.resize(laufAnfang_);
        lauf_.reset();
        return true;
      default: return true;
    }
  }

  // A child of the run read whole, p_[start, ende): the run's properties
  // go along in case the run moves; a comment reference or a floating
  // drawing moves, and so the run with it; VML in the line keeps the
  // paragraph; anything else goes.
  bool kindGelesen(std::string_view name, std::size_t start, std::size_t ende) {
    if (name == "w:rPr" || kind_.verweis || kind_.anker || (kind_.vml && kind_.schwebt)) {
      nimm(start, ende);
      laufNimmt_ = laufNimmt_ || name != "w:rPr";
      return true;
    }
    return !kind_.vml;
  }

  // Counts a w:fldChar; false for one of a field begun before the paragraph
  // or of a kind not known.
  bool zaehleFeld(const Tag& t) {
    const std::string_view typ = attribut(p_, t, "w:fldCharType").value_or("");
    if (typ == "begin") {
      ++feldtiefe_;
      return true;
    }
    if (feldtiefe_ == 0 || (typ != "separate" && typ != "end")) return false;
    feldtiefe_ -= typ == "end" ? 1 : 0;
    return true;
  }

  void nimm(std::size_t start, std::size_t ende) {
    stuecke_.push_back({basis_ + start, basis_ + ende});
  }

  std::string_view p_;
  std::size_t basis_;
  std::vector<Spanne>& stuecke_;
  std::vector<Offen> offen_;         // the elements open inside the paragraph
  int gesperrt_ = 0;                 // of them, those no marker or run is moved out of
  int feldtiefe_ = 0;                // complex fields begun and not yet ended
  std::optional<std::size_t> lauf_;  // where in offen_ the run being read is
  std::size_t laufAnfang_ = 0;       // its first stretch in stuecke_
  bool laufNimmt_ = false;           // whether it carries more than its properties
  Kind kind_;                        // the child of the run being read
};

// Where what moves to the start of the paragraph a goes: behind its
// properties (w:pPr), else behind its start tag; in a paragraph written
// "<w:p .../>", at its "/>".
std::size_t anfangsStelle(std::string_view xml, const Knoten& a) {
  if (a.selbstschliessend) return a.ende - 2;
  TagLeser leser(xml.substr(a.start, a.ende - a.start));
  const std::size_t nachStarttag = a.start + leser.naechster()->ende;
  std::optional<Tag> t = leser.naechster();
  if (!t || t->schluss || t->name != "w:pPr") return nachStarttag;
  // w:pPr holds another in a record of changed properties (w:pPrChange).
  for (int tiefe = t->leer ? 0 : 1; tiefe > 0;) {
    t = leser.naechster();
    if (!t) return nachStarttag;  // not so in a part that nests
    if (t->name == "w:pPr" && !t->leer) tiefe += t->schluss ? -1 : 1;
  }
  return a.start + t->ende;
}

// Where what moves to the end of the paragraph a goes: before its end tag,
// or at the "/>" of a paragraph written "<w:p .../>".
std::size_t endStelle(std::string_view xml, const Knoten& a) {
  return a.selbstschliessend ? a.ende - 2 : xml.rfind('<', a.ende - 1);
}

// One change of the filled part, aus_[ort, ort + entfernt) replaced by neu.
struct Schnitt {
  std::size_t ort;
  std::size_t entfernt;
  std::string neu;
};

// Makes the changes in aus, which do not overlap: first what goes, front to
// back, then what comes, back to front, each stretch moved once.
void wendeAn(Puffer& aus, std::vector<Schnitt> schnitte) {
  if (schnitte.empty()) return;
  std::ranges::sort(schnitte, {}, &Schnitt::ort);
  char* d = aus.daten();
  std::size_t ziel = schnitte.front().ort;
  std::size_t quelle = ziel;
  for (Schnitt& s : schnitte) {
    if (ziel != quelle) std::memmove(d + ziel, d + quelle, s.ort - quelle);
    ziel += s.ort - quelle;
    quelle = s.ort + s.entfernt;
    s.ort = ziel;
  }
  const std::size_t rest = aus.groesse() - quelle;
  if (ziel != quelle) std::memmove(d + ziel, d + quelle, rest);
  aus.kuerzeAuf(ziel + rest);

  std::size_t verschiebung = 0;
  for (const Schnitt& s : schnitte) verschiebung += s.neu.size();
  if (verschiebung == 0) return;
  std::size_t ende = aus.groesse();  // end of the stretch that moves next
  aus.verlaengere(verschiebung);
  d = aus.daten();
  for (auto s = schnitte.rbegin(); s != schnitte.rend(); ++s) {
    if (s->neu.empty()) continue;
    std::memmove(d + s->ort + verschiebung, d + s->ort, ende - s->ort);
    verschiebung -= s->neu.size();
    std::memcpy(d + s->ort + verschiebung, s->neu.data(), s->neu.size());
    ende = s->ort;
  }
}

// A changed paragraph that became blank and may go: its neighbours in the
// flow of its cell, text box, header, footer or body (the blocks of that,
// in order, content controls opened: paragraphs, tables and markers between
// blocks), what it carries and where its filled text stands in the output.
struct Kandidat {
  std::uint32_t absatz;
  std::uint32_t vorne;          // the block before it, kein at the flow's start
  std::uint32_t hinten = kein;  // the block after it, kein at the flow's end
  std::uint32_t erstesStueck;   // what it carries: stuecke_[erstesStueck, stueckEnde)
  std::uint32_t stueckEnde;
  std::size_t von;  // its filled text: aus_[von, bis)
  std::size_t bis;
};

// What a paragraph that stays takes in at its start and its end, and
// where in the output.
struct Aufnahme {
  std::size_t anfangOrt = 0;
  std::size_t endeOrt = 0;
  std::string anfang;
  std::string ende;
};

// Aenderungen by where they begin, the first on top.
struct SpaeterBeginnend {
  bool operator()(const Aenderung& a, const Aenderung& b) const { return a.start > b.start; }
};

// Writes one part filled, as fuelleXML() describes it, front to back into
// one buffer: the text between changed paragraphs as it is, each changed
// paragraph as it is filled, blank ones included. Once the whole part is
// written, the blank paragraphs that go are cut out and what they carry is
// put into their neighbours.
class Teilschreiber {
 public:
  Teilschreiber(std::string_view xml, const std::vector<Knoten>& k, const Werte& f)
      : xml_(xml), k_(k), f_(f), weg_(k.size(), false) {}

  Puffer schreibe() && {
    for (std::uint32_t i = 0; i < k_.size(); ++i) {
      const Knoten& a = k_[i];
      if (a.typ != Art::absatz && a.typ != Art::block && a.typ != Art::marke) continue;
      const std::uint32_t vorher = folge(i);
      if (!kandidaten_.empty() && kandidaten_.back().absatz == vorher)
        kandidaten_.back().hinten = i;
      if (a.typ != Art::absatz || a.selbstschliessend) continue;
      // The filling knows a paragraph by its start tag "<w:p>" or "<w:p ...>".
      const std::string_view anfang = xml_.substr(a.start, 5);
      if (anfang != "<w:p " && anfang != "<w:p>") continue;
      if (a.letztesKind == kein)
        fuelleOhneTextfelder(i, vorher);
      else
        fuelleMitTextfeldern(i);
    }
    kopiereBis(xml_.size());
    behalteNoetige(k_, weg_);
    wendeAn(aus_, schnitte());
    return std::move(aus_);
  }

 private:
  struct Fluss {
    std::uint32_t bereich;
    std::uint32_t letztes;  // its block read last
  };

  // The block before k_[i] in its flow, kein at the flow's start; k_[i]
  // becomes the flow's latest. Blocks come in document order, so the flows
  // open at one time are nested, each inside the one below it.
  std::uint32_t folge(std::uint32_t i) {
    const Knoten& a = k_[i];
    while (!fluesse_.empty() && fluesse_.back().bereich != a.bereich &&
           fluesse_.back().bereich != 0 && k_[fluesse_.back().bereich].ende <= a.start)
      fluesse_.pop_back();
    if (!fluesse_.empty() && fluesse_.back().bereich == a.bereich)
      return std::exchange(fluesse_.back().letztes, i);
    fluesse_.push_back({a.bereich, i});
    return kein;
  }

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

  // A paragraph without others inside: filled as a whole, and noted when
  // it became blank and holds nothing that keeps it.
  void fuelleOhneTextfelder(std::uint32_t i, std::uint32_t vorher) {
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
    const std::size_t von = aus_.groesse();
    const Ersetzung e = fuelleAbsatzIn(aus_, absatz, f_);
    pos_ = a.ende;
    const auto erstes = static_cast<std::uint32_t>(stuecke_.size());
    if (!e.leer || !Durchsicht(absatz, a.start, stuecke_).lies()) return;
    weg_[i] = true;
    kandidaten_.push_back({.absatz = i,
                           .vorne = vorher,
                           .erstesStueck = erstes,
                           .stueckEnde = static_cast<std::uint32_t>(stuecke_.size()),
                           .von = von,
                           .bis = aus_.groesse()});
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

  // The changes of the written part: for each run of blank paragraphs that
  // follow one another in a flow, entscheide() tells which of them stays
  // and where what they carry goes; the others are cut out.
  std::vector<Schnitt> schnitte() {
    std::vector<Schnitt> aus;
    for (std::size_t n = 0; n < kandidaten_.size();) {
      std::size_t m = n + 1;
      if (!weg_[kandidaten_[n].absatz]) {
        n = m;
        continue;
      }
      while (m < kandidaten_.size() && weg_[kandidaten_[m].absatz] &&
             kandidaten_[m - 1].hinten == kandidaten_[m].absatz)
        ++m;
      const std::size_t bleibt = entscheide(n, m);
      for (; n < m; ++n)
        if (n != bleibt)
          aus.push_back({kandidaten_[n].von, kandidaten_[n].bis - kandidaten_[n].von, {}});
    }
    for (auto& [id, a] : aufnahmen_) {
      if (k_[id].selbstschliessend) {
        const std::size_t ort = a.anfang.empty() ? a.endeOrt : a.anfangOrt;
        aus.push_back({ort, 2, ">" + a.anfang + a.ende + "</w:p>"});
        continue;
      }
      if (!a.anfang.empty()) aus.push_back({a.anfangOrt, 0, std::move(a.anfang)});
      if (!a.ende.empty()) aus.push_back({a.endeOrt, 0, std::move(a.ende)});
    }
    return aus;
  }

  // Decides for the blank paragraphs kandidaten_[n, m), one after another
  // in their flow: what they carry goes, in its order, to the start of the
  // paragraph after them, else to the end of the one before them. Where
  // only tables, markers between blocks or the flow's ends lie beside them,
  // the last stays with what the others carry, if any carries something or
  // tables or such markers lie on both sides (Word would join two tables);
  // else all go. Returns the one that stays, or m. (A marker between blocks
  // is not passed, so that the markers keep their order.)
  std::size_t entscheide(std::size_t n, std::size_t m) {
    const Kandidat& erster = kandidaten_[n];
    const Kandidat& letzter = kandidaten_[m - 1];
    const auto istAbsatz = [&](std::uint32_t id) {
      return id != kein && k_[id].typ == Art::absatz;
    };
    // The bytes between a blank paragraph and its neighbour are the
    // template's, so the neighbour's place in the output follows from the
    // blank one's.
    if (istAbsatz(letzter.hinten)) {
      const std::size_t stelle = anfangsStelle(xml_, k_[letzter.hinten]);
      nimmAuf(letzter.hinten, true, letzter.bis + (stelle - k_[letzter.absatz].ende), n, m);
      return m;
    }
    if (istAbsatz(erster.vorne)) {
      const std::size_t stelle = endStelle(xml_, k_[erster.vorne]);
      nimmAuf(erster.vorne, false, erster.von - (k_[erster.absatz].start - stelle), n, m);
      return m;
    }
    const bool traegt = erster.erstesStueck != letzter.stueckEnde;
    if (!traegt && (erster.vorne == kein || letzter.hinten == kein)) return m;
    weg_[letzter.absatz] = false;
    const Knoten& l = k_[letzter.absatz];
    nimmAuf(letzter.absatz, true, letzter.von + (anfangsStelle(xml_, l) - l.start), n, m - 1);
    return m - 1;
  }

  // Appends what kandidaten_[n, m) carry to the start or the end of the
  // paragraph k_[id], at ort in the output.
  void nimmAuf(std::uint32_t id, bool amAnfang, std::size_t ort, std::size_t n, std::size_t m) {
    if (n == m || kandidaten_[n].erstesStueck == kandidaten_[m - 1].stueckEnde) return;
    Aufnahme& a = aufnahmen_[id];
    (amAnfang ? a.anfangOrt : a.endeOrt) = ort;
    std::string& s = amAnfang ? a.anfang : a.ende;
    for (std::uint32_t i = kandidaten_[n].erstesStueck; i < kandidaten_[m - 1].stueckEnde; ++i)
      s += xml_.substr(stuecke_[i].start, stuecke_[i].ende - stuecke_[i].start);
  }

  const std::string_view xml_;
  const std::vector<Knoten>& k_;
  const Werte& f_;
  Puffer aus_;
  std::size_t pos_ = 0;  // the bytes of xml_ before it are written
  std::priority_queue<Aenderung, std::vector<Aenderung>, SpaeterBeginnend> vorgemerkt_;
  std::vector<Fluss> fluesse_;                   // the flows open, the innermost last
  std::vector<Kandidat> kandidaten_;             // in document order
  std::vector<Spanne> stuecke_;                  // what they carry, stretches of xml_
  std::map<std::uint32_t, Aufnahme> aufnahmen_;  // by paragraph that takes it in
  std::vector<bool> weg_;                        // by Knoten: blank paragraphs removed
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
