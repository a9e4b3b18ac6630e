// The targets of links: the external targets in the relationship parts of
// the text parts, and the addresses of HYPERLINK fields in the text parts.
//
// A target is a URI. LibreOffice writes a typed "mailto:[Meine E-Mail]" as
// "mailto:%5BMeine E-Mail%5D", with its blank as it is; RFC 3986, which the
// package format asks for, escapes the blank too ("%20"); a template made
// by hand may hold either, or the brackets as typed. So the placeholders of
// a target are found with its percent escapes decoded, and only they are
// replaced: the rest of the target keeps the template's bytes.
#include "vorlage_intern.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "zeichenreferenz.h"

namespace {

int hexziffer(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Whether a byte of a value stands in a target as it is: what RFC 3986
// leaves unreserved, and "@" and "+", which e-mail addresses and telephone
// numbers hold as themselves. Everything else ("&", "?", "#", a blank, an
// umlaut's bytes) could end the address or a part of it, and is escaped.
bool bleibt(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '@' || c == '+';
}

// A value as data in a target: a line end (Alt+Enter in a cell) as a
// blank, since a target has no lines, and every byte that does not stay as
// "%" and two upper-case hex digits.
std::string fuerZiel(std::string_view wert) {
  constexpr char hex[] = "0123456789ABCDEF";
  std::string aus;
  for (const char c : mitZeilenvorschueben(wert)) {
    const auto b = static_cast<unsigned char>(c == '\n' ? ' ' : c);
    if (bleibt(b)) {
      aus += static_cast<char>(b);
      continue;
    }
    aus += '%';
    aus += hex[b >> 4];
    aus += hex[b & 0xF];
  }
  return aus;
}

// A replacement in a text: text[start, ende) becomes neu.
struct Ersatz {
  std::size_t start;
  std::size_t ende;
  std::string neu;
};

// Appends to ersatz the placeholders of the target text[von, bis) that w
// has a value for, in order. A bracket may be written "%5B" or "%5D", and
// the key escaped too ("Meine%20E-Mail"): the placeholders are found in the
// target with its escapes decoded.
void fuelleZiel(std::string_view text, std::size_t von, std::size_t bis, const Werte& w,
                std::vector<Ersatz>& ersatz) {
  const std::string_view ziel = text.substr(von, bis - von);
  if (ziel.find_first_of("[%") == std::string_view::npos) return;
  std::string klar;
  std::vector<std::size_t> escapes;  // the bytes of klar that were written as escapes
  for (std::size_t i = 0; i < ziel.size();) {
    const int hoch = i + 2 < ziel.size() && ziel[i] == '%' ? hexziffer(ziel[i + 1]) : -1;
    const int tief = hoch < 0 ? -1 : hexziffer(ziel[i + 2]);
    if (tief < 0) {
      klar += ziel[i++];
      continue;
    }
    escapes.push_back(klar.size());
    klar += static_cast<char>(hoch * 16 + tief);
    i += 3;
  }
  // Where byte k of klar, or its end, begins in text.
  const auto inText = [&](std::size_t k) {
    const auto davor = std::ranges::lower_bound(escapes, k) - escapes.begin();
    return von + k + 2 * static_cast<std::size_t>(davor);
  };
  for (auto p = naechsterPlatzhalter(klar, 0, w); p; p = naechsterPlatzhalter(klar, p->ende, w))
    ersatz.push_back({inText(p->start), inText(p->ende), fuerZiel(p->wert)});
}

// A text of the part that holds a link target or a piece of one: the
// content of a w:instrText, or an attribute value between the quotes
// zitat; its bytes s[roh] and its text, character references decoded.
struct Stueck {
  Spanne roh;
  char zitat;  // 0 for the content of an element
  std::string text;
};

Stueck stueck(std::string_view s, Spanne roh, char zitat) {
  return {roh, zitat, zeichenreferenz::dekodiere(s.substr(roh.start, roh.ende - roh.start))};
}

// text written back as character data, or as an attribute value between
// the quotes zitat: then with that quote and any white space but the blank
// as references, so that a parser reads the value as it is.
std::string alsXML(std::string_view text, char zitat) {
  const std::string maskiert = escapeXML(text);
  if (zitat == 0) return maskiert;
  std::string aus;
  for (const char c : maskiert) {
    switch (c) {
      case '"': aus += zitat == '"' ? "&quot;" : "\""; break;
      case '\'': aus += zitat == '\'' ? "&apos;" : "'"; break;
      case '\t': aus += "&#9;"; break;
      case '\n': aus += "&#10;"; break;
      case '\r': aus += "&#13;"; break;
      default: aus += c;
    }
  }
  return aus;
}

// Makes the replacements in the text of the stuecke read as one, and
// appends a change for each Stueck that they change. A replacement goes
// into the Stueck that holds its first byte; the Stuecke after it lose
// what it covers of them. ersatz is in order and does not overlap.
void ersetze(const std::vector<Stueck>& stuecke, const std::vector<Ersatz>& ersatz,
             std::vector<Aenderung>& aenderungen) {
  auto e = ersatz.begin();
  std::size_t anfang = 0;  // where the Stueck begins in the text read as one
  for (const Stueck& s : stuecke) {
    const std::size_t ende = anfang + s.text.size();
    std::string neu;
    std::size_t pos = anfang;  // the text before it is written
    for (; e != ersatz.end() && e->start < ende; ++e) {
      // One begun in an earlier Stueck has its value written there.
      if (e->start >= pos) neu.append(s.text, pos - anfang, e->start - pos) += e->neu;
      pos = std::min(std::max(pos, e->ende), ende);
      if (e->ende > ende) break;  // it goes on in the next Stueck
    }
    if (pos < ende) neu.append(s.text, pos - anfang, ende - pos);
    if (neu != s.text) aenderungen.push_back({s.roh.start, s.roh.ende, alsXML(neu, s.zitat)});
    anfang = ende;
  }
}

bool istLeerraum(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool gleichOhneGross(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
  });
}

// The next argument of a field instruction from befehl[pos] on, without its
// quotes, and whether it had them; pos then stands behind it. An argument
// in double quotes runs to the next quote that no backslash escapes, any
// other to the next white space.
std::optional<std::pair<Spanne, bool>> naechstesArgument(std::string_view befehl,
                                                         std::size_t& pos) {
  while (pos < befehl.size() && istLeerraum(befehl[pos])) ++pos;
  if (pos == befehl.size()) return std::nullopt;
  const std::size_t start = pos;
  if (befehl[pos] == '"') {
    std::size_t ende = pos + 1;
    while (ende < befehl.size() && befehl[ende] != '"') ende += befehl[ende] == '\\' ? 2 : 1;
    ende = std::min(ende, befehl.size());
    pos = std::min(ende + 1, befehl.size());
    return std::pair{Spanne{start + 1, ende}, true};
  }
  while (pos < befehl.size() && !istLeerraum(befehl[pos])) ++pos;
  return std::pair{Spanne{start, pos}, false};
}

// The stretches of a field instruction that hold a link's target: in a
// HYPERLINK field (its name in any case) the address, its first argument
// that is no switch, and the argument of its switch \l, a place in the
// target; not the arguments of other switches, such as the screen tip of
// \o. None in any other field.
std::vector<Spanne> zieleImBefehl(std::string_view befehl) {
  std::size_t pos = 0;
  const auto name = naechstesArgument(befehl, pos);
  if (!name || name->second ||
      !gleichOhneGross(befehl.substr(name->first.start, name->first.ende - name->first.start),
                       "HYPERLINK"))
    return {};
  std::vector<Spanne> ziele;
  bool adresse = false;
  while (const auto a = naechstesArgument(befehl, pos)) {
    const std::string_view wort = befehl.substr(a->first.start, a->first.ende - a->first.start);
    if (a->second || !wort.starts_with('\\')) {
      if (!std::exchange(adresse, true)) ziele.push_back(a->first);
      continue;
    }
    // Of the switches, \l, \o and \t take an argument.
    const bool ort = gleichOhneGross(wort, "\\l");
    if (!ort && !gleichOhneGross(wort, "\\o") && !gleichOhneGross(wort, "\\t")) continue;
    const auto argument = naechstesArgument(befehl, pos);
    if (argument && ort) ziele.push_back(argument->first);
  }
  return ziele;
}

// Appends the changes that fill the targets in the instruction of one
// field, read from the stuecke as one text.
void fuelleFeld(const std::vector<Stueck>& befehl, const Werte& w,
                std::vector<Aenderung>& aenderungen) {
  std::string text;
  for (const Stueck& s : befehl) text += s.text;
  std::vector<Ersatz> ersatz;
  for (const Spanne& ziel : zieleImBefehl(text)) fuelleZiel(text, ziel.start, ziel.ende, w, ersatz);
  if (!ersatz.empty()) ersetze(befehl, ersatz, aenderungen);
}

// A complex field begun and not yet ended: its instruction so far, and
// whether its instruction has ended (w:fldChar "separate"). A field whose
// w:instrText holds markup is not filled.
struct Feld {
  std::vector<Stueck> befehl;
  bool befehlZuEnde = false;
  bool lesbar = true;
};

// The changes that fill the targets of the HYPERLINK fields of a text part,
// complex (w:fldChar and w:instrText, also over several runs and
// paragraphs) and simple (w:fldSimple w:instr), in order; nullopt when the
// part's markup does not nest or cannot be read.
std::optional<std::vector<Aenderung>> fuelleLinkfelder(std::string_view xml, const Werte& w) {
  std::vector<Aenderung> aenderungen;
  std::vector<Feld> felder;  // innermost last
  Verschachtelung elemente;
  std::optional<std::size_t> befehl;  // where the open w:instrText's content begins
  TagLeser leser(xml);
  while (const std::optional<Tag> t = leser.naechstesMarkup()) {
    if (befehl) {
      if (t->schluss && t->name == "w:instrText")
        felder.back().befehl.push_back(stueck(xml, {*befehl, t->start}, 0));
      else
        felder.back().lesbar = false;
      befehl.reset();
    }
    if (!elemente.nimm(*t)) return std::nullopt;
    if (!t->tag || t->schluss) continue;
    if (t->name == "w:instrText" && !t->leer && !felder.empty() && !felder.back().befehlZuEnde) {
      befehl = t->ende;
    } else if (t->name == "w:fldSimple") {
      if (const auto instr = attributwert(xml, *t, "w:instr"))
        fuelleFeld({stueck(xml, *instr, xml[instr->start - 1])}, w, aenderungen);
    } else if (t->name == "w:fldChar") {
      const std::optional<Spanne> typ = attributwert(xml, *t, "w:fldCharType");
      const std::string_view art =
          typ ? xml.substr(typ->start, typ->ende - typ->start) : std::string_view();
      if (art == "begin") {
        felder.emplace_back();
      } else if (felder.empty()) {
        continue;
      } else if (art == "separate") {
        felder.back().befehlZuEnde = true;
      } else if (art == "end") {
        if (felder.back().lesbar) fuelleFeld(felder.back().befehl, w, aenderungen);
        felder.pop_back();
      }
    }
  }
  if (leser.kaputt() || !elemente.zu()) return std::nullopt;
  // A field ends after the fields inside it, which come later in the part.
  std::ranges::sort(aenderungen, {}, &Aenderung::start);
  return aenderungen;
}

// xml with the changes made; they are in order and do not overlap.
std::string geaendert(std::string_view xml, const std::vector<Aenderung>& aenderungen) {
  std::string aus;
  std::size_t pos = 0;
  for (const Aenderung& a : aenderungen) {
    aus.append(xml, pos, a.start - pos) += a.text;
    pos = a.ende;
  }
  aus.append(xml, pos);
  return aus;
}

}  // namespace

Puffer fuelleTextteil(std::string_view xml, const Werte& w) {
  // Without "fld" a part has no field (w:fldChar, w:fldSimple); most parts
  // are passed here. The letter "f" is rare in a part's markup, so the
  // search is quick.
  if (xml.find("fld") == std::string_view::npos) return fuelleTeil(xml, w);
  const std::optional<std::vector<Aenderung>> links = fuelleLinkfelder(xml, w);
  if (!links || links->empty()) return fuelleTeil(xml, w);
  return fuelleTeil(geaendert(xml, *links), w);
}

std::string fuelleBeziehungen(std::string_view xml, const Werte& w) {
  if (xml.find("External") == std::string_view::npos) return std::string(xml);
  std::vector<Aenderung> aenderungen;
  Verschachtelung elemente;
  TagLeser leser(xml);
  while (const std::optional<Tag> t = leser.naechster()) {
    if (!elemente.nimm(*t)) return std::string(xml);
    if (t->schluss || t->name != "Relationship") continue;
    const std::optional<Spanne> art = attributwert(xml, *t, "TargetMode");
    const std::optional<Spanne> ziel = attributwert(xml, *t, "Target");
    if (!art || !ziel || xml.substr(art->start, art->ende - art->start) != "External") continue;
    const Stueck s = stueck(xml, *ziel, xml[ziel->start - 1]);
    std::vector<Ersatz> ersatz;
    fuelleZiel(s.text, 0, s.text.size(), w, ersatz);
    if (!ersatz.empty()) ersetze({s}, ersatz, aenderungen);
  }
  if (leser.kaputt() || !elemente.zu()) return std::string(xml);
  return geaendert(xml, aenderungen);
}

std::string fuelleBeziehungen(std::string_view xml, const felder& f) {
  return fuelleBeziehungen(xml, Werte(f));
}

bool istBeziehungsTeil(std::string_view name) {
  return name == "word/_rels/document.xml.rels" || name.starts_with("word/_rels/header") ||
         name.starts_with("word/_rels/footer");
}
