#include "vorlage.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "archiv.h"
#include "aufraeumen.h"
#include "dateien.h"
#include "text.h"
#include "zeichenreferenz.h"

namespace {

// The paragraph and text patterns are ASCII and only their byte positions
// matter, so they run on bytes: a byte that is not UTF-8 is then matched by
// "." like any other instead of ending a match.
RE2::Options aufBytes() {
  RE2::Options o(RE2::Quiet);
  o.set_encoding(RE2::Options::EncodingLatin1);
  return o;
}

}  // namespace

const RE2 absatzMuster("(?s)<w:p[ >].*?</w:p>", aufBytes());
const RE2 textMuster("(?s)<w:t(?: [^>]*)?>(.*?)</w:t>", aufBytes());
const RE2 platzhalterMuster(R"(\[[^\[\]]{1,40}\])", RE2::Quiet);

namespace {

constexpr std::string_view preserveTag = "<w:t xml:space=\"preserve\">";

// The text elements found in one paragraph. sicher is false when an
// element's content holds markup, which must never be written back as text.
struct texte {
  std::vector<textTeil> teile;
  bool sicher = true;
};

re2::StringPiece stueck(std::string_view s) {
  return re2::StringPiece(s.data(), s.size());
}

// Appends the text elements of s[von, bis) to t, positions relative to s.
void findeTexte(std::string_view s, std::size_t von, std::size_t bis, texte& t) {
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
    t.teile.push_back({static_cast<std::int64_t>(start), static_cast<std::int64_t>(ende),
                       zeichenreferenz::dekodiere(roh)});
    pos = ende;
  }
}

// Replaces every known placeholder of the combined text in the working
// texts. Returns whether one was replaced.
bool ersetzePlatzhalter(const std::vector<textTeil>& teile, std::vector<std::string>& arbeit,
                        const felder& f) {
  std::string gesamt;
  std::vector<std::size_t> versatz;     // offset of each element in gesamt
  std::vector<std::uint32_t> besitzer;  // element of each byte of gesamt
  for (std::size_t i = 0; i < teile.size(); ++i) {
    versatz.push_back(gesamt.size());
    gesamt += teile[i].text;
    besitzer.insert(besitzer.end(), teile[i].text.size(), static_cast<std::uint32_t>(i));
  }

  std::vector<std::pair<std::size_t, std::size_t>> treffer;
  re2::StringPiece m;
  for (std::size_t pos = 0;
       platzhalterMuster.Match(stueck(gesamt), pos, gesamt.size(), RE2::UNANCHORED, &m, 1);) {
    const auto a = static_cast<std::size_t>(m.data() - gesamt.data());
    treffer.emplace_back(a, a + m.size());
    pos = a + m.size();
  }

  // Each element's new text is assembled front to back: the bytes up to a
  // placeholder, its value, then on behind its "]". Cutting and joining the
  // whole working text once per placeholder would cost the element's length
  // each time.
  std::vector<std::string> neu(teile.size());
  std::vector<std::size_t> weiter(teile.size(), 0);  // next byte of each element's text
  bool ersetzt = false;
  for (const auto& [a, b] : treffer) {
    const auto wert = f.find(std::string_view(gesamt).substr(a + 1, b - a - 2));
    if (wert == f.end()) continue;
    const std::size_t erstes = besitzer[a], letztes = besitzer[b - 1];
    neu[erstes].append(teile[erstes].text, weiter[erstes], a - versatz[erstes] - weiter[erstes]);
    neu[erstes] += wert->second;
    for (std::size_t i = erstes; i < letztes; ++i) weiter[i] = teile[i].text.size();
    weiter[letztes] = b - versatz[letztes];
    ersetzt = true;
  }
  if (!ersetzt) return false;
  for (std::size_t i = 0; i < teile.size(); ++i) {
    neu[i].append(teile[i].text, weiter[i]);
    arbeit[i] = std::move(neu[i]);
  }
  return ersetzt;
}

std::vector<std::string> arbeitstexte(const texte& t) {
  std::vector<std::string> arbeit;
  for (const textTeil& teil : t.teile) arbeit.push_back(teil.text);
  return arbeit;
}

std::string textElement(std::string_view inhalt) {
  return std::string(preserveTag) + escapeXML(inhalt) + "</w:t>";
}

bool alleLeer(const std::vector<std::string>& arbeit) {
  return std::ranges::all_of(arbeit, [](const std::string& s) { return text::trimme(s).empty(); });
}

// --- The block structure of a part ----------------------------------------
//
// The patterns alone cannot tell a paragraph from a span that is none: a
// "<w:p .../>" runs on into the next paragraph, a paragraph holding a text
// box ends at the first "</w:p>" inside the box. So the part's tags are
// walked once to learn where each paragraph really ends and how the blocks
// nest: which paragraphs lie in text boxes, in table cells and in content
// controls. Only the elements that matter for that become knoten.

enum class art : std::uint8_t {
  wurzel,  // the part itself
  absatz,  // w:p
  zelle,   // w:tc: must end with a paragraph
  rahmen,  // w:txbxContent, w:hdr, w:ftr: must keep a paragraph
  huelle,  // w:sdt, w:sdtContent, w:customXml: blocks inside count as the parent's
  block,   // w:tbl, w:altChunk: any other block-level element
};

constexpr std::uint32_t kein = 0xFFFFFFFF;

struct knoten {
  art typ;
  bool selbstschliessend = false;
  std::uint32_t bereich = kein;  // the nearest ancestor that is no huelle
  std::uint32_t letztesKind = kein;
  std::uint32_t vorgaenger = kein;  // the previous knoten with the same parent
  std::size_t start = 0;
  std::size_t ende = 0;  // just past "</...>" or "/>"
};

// Inside a paragraph only a text box (and a paragraph in it) starts blocks
// of its own: a content control there is an inline one, part of the text.
std::optional<art> artVon(std::string_view name, art umgebung) {
  if (name == "w:p") return art::absatz;
  if (name == "w:txbxContent") return art::rahmen;
  if (umgebung == art::absatz) return std::nullopt;
  if (name == "w:tc") return art::zelle;
  if (name == "w:hdr" || name == "w:ftr") return art::rahmen;
  if (name == "w:sdt" || name == "w:sdtContent" || name == "w:customXml") return art::huelle;
  if (name == "w:tbl" || name == "w:altChunk") return art::block;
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

// The knoten of s in document order, [0] the part itself; nullopt when the
// markup does not nest.
std::optional<std::vector<knoten>> gliedere(std::string_view s) {
  struct offen {
    std::string_view name;
    std::uint32_t knoten;  // the element's own knoten, or its nearest ancestor's
    bool eigen;            // whether the element is that knoten
  };
  std::vector<knoten> k{{art::wurzel}};
  std::vector<offen> stapel;

  for (std::size_t pos = 0, lt; (lt = s.find('<', pos)) != std::string_view::npos;) {
    const std::string_view rest = s.substr(lt);
    std::string_view schluss;
    if (rest.starts_with("<!--")) schluss = "-->";
    else if (rest.starts_with("<![CDATA[")) schluss = "]]>";
    else if (rest.starts_with("<?")) schluss = "?>";
    else if (rest.starts_with("<!")) return std::nullopt;  // no DTDs in a package part
    if (!schluss.empty()) {
      const std::size_t e = s.find(schluss, lt + 2);
      if (e == std::string_view::npos) return std::nullopt;
      pos = e + schluss.size();
      continue;
    }
    const std::size_t gt = tagEnde(s, lt);
    if (gt == std::string_view::npos) return std::nullopt;
    pos = gt;

    if (rest.starts_with("</")) {
      const std::string_view name = tagName(s.substr(lt + 2, gt - lt - 2));
      if (stapel.empty() || stapel.back().name != name) return std::nullopt;
      if (stapel.back().eigen) k[stapel.back().knoten].ende = gt;
      stapel.pop_back();
      continue;
    }

    const std::string_view name = tagName(s.substr(lt + 1, gt - lt - 1));
    const bool selbst = s[gt - 2] == '/';
    const std::uint32_t eltern = stapel.empty() ? 0 : stapel.back().knoten;
    const std::optional<art> typ = artVon(name, k[eltern].typ);
    std::uint32_t id = eltern;
    if (typ) {
      id = static_cast<std::uint32_t>(k.size());
      const knoten& e = k[eltern];
      k.push_back({*typ, selbst, e.typ == art::huelle ? e.bereich : eltern, kein, e.letztesKind,
                   lt, selbst ? gt : 0});
      k[eltern].letztesKind = id;
    }
    if (!selbst) stapel.push_back({name, id, typ.has_value()});
  }
  if (!stapel.empty()) return std::nullopt;
  return k;
}

// The knoten directly inside k[id], in document order.
std::vector<std::uint32_t> kinder(const std::vector<knoten>& k, std::uint32_t id) {
  std::vector<std::uint32_t> aus;
  for (std::uint32_t i = k[id].letztesKind; i != kein; i = k[i].vorgaenger) aus.push_back(i);
  std::ranges::reverse(aus);
  return aus;
}

// Whether the cell, with the paragraphs marked in weg removed, ends with a
// paragraph; a content control it ends with counts by its own last block.
bool endetMitAbsatz(const std::vector<knoten>& k, const std::vector<bool>& weg, std::uint32_t zelle) {
  std::uint32_t i = k[zelle].letztesKind;
  for (;;) {
    while (i != kein && k[i].typ == art::absatz && weg[i]) i = k[i].vorgaenger;
    if (i == kein) return false;  // the cell, or the content control it ends with, is empty
    if (k[i].typ == art::absatz) return true;
    if (k[i].typ != art::huelle) return false;
    i = k[i].letztesKind;
  }
}

// Of the blank paragraphs marked in weg, those whose removal would damage
// the document stay: the last one of a table cell that would otherwise not
// end with a paragraph (Word calls such a document damaged), and the last
// one of a text box, header or footer that would otherwise keep none.
void behalteNoetige(const std::vector<knoten>& k, std::vector<bool>& weg) {
  std::vector<std::uint32_t> letzterWeg(k.size(), kein);
  std::vector<bool> behaeltAbsatz(k.size(), false);
  for (std::uint32_t i = 0; i < k.size(); ++i) {
    if (k[i].typ != art::absatz) continue;
    if (weg[i]) letzterWeg[k[i].bereich] = i;
    else behaeltAbsatz[k[i].bereich] = true;
  }
  for (std::uint32_t i = 0; i < k.size(); ++i) {
    if (letzterWeg[i] == kein) continue;
    const bool beschaedigt = k[i].typ == art::zelle ? !endetMitAbsatz(k, weg, i)
                             : k[i].typ == art::rahmen ? !behaeltAbsatz[i]
                                                       : false;
    if (beschaedigt) weg[letzterWeg[i]] = false;
  }
}

// A stretch of the part replaced by text: a filled paragraph (absatz names
// its knoten) or a text element.
struct aenderung {
  std::size_t start;
  std::size_t ende;
  std::string text;
  std::uint32_t absatz = kein;
};

// A paragraph holding text boxes: its own text elements, those outside the
// blocks inside it, are filled in place. It is never removed, since that
// would take the text boxes with it.
void fuelleAeusseren(std::string_view s, const std::vector<knoten>& k, std::uint32_t absatz,
                     const felder& f, std::vector<aenderung>& aenderungen) {
  texte t;
  std::size_t von = k[absatz].start;
  for (const std::uint32_t i : kinder(k, absatz)) {
    findeTexte(s, von, k[i].start, t);
    von = k[i].ende;
  }
  findeTexte(s, von, k[absatz].ende, t);
  if (!t.sicher || t.teile.empty()) return;
  std::vector<std::string> arbeit = arbeitstexte(t);
  if (!ersetzePlatzhalter(t.teile, arbeit, f)) return;
  for (std::size_t i = 0; i < t.teile.size(); ++i)
    aenderungen.push_back({static_cast<std::size_t>(t.teile[i].start),
                           static_cast<std::size_t>(t.teile[i].ende), textElement(arbeit[i])});
}

std::string wende(std::string_view s, std::vector<aenderung>& aenderungen) {
  std::ranges::sort(aenderungen, {}, &aenderung::start);
  std::string aus;
  aus.reserve(s.size());
  std::size_t pos = 0;
  for (const aenderung& a : aenderungen) {
    aus.append(s, pos, a.start - pos);
    aus += a.text;
    pos = a.ende;
  }
  aus.append(s, pos);
  return aus;
}

}  // namespace

std::string escapeXML(std::string_view s) {
  std::string aus;
  aus.reserve(s.size() + s.size() / 8);
  for (std::size_t pos = 0; pos < s.size();) {
    const text::Zeichen z = text::dekodiere(s, pos);
    pos += z.laenge;
    switch (z.wert) {
      case '&': aus += "&amp;"; continue;
      case '<': aus += "&lt;"; continue;
      case '>': aus += "&gt;"; continue;
      default: break;
    }
    const bool xmlZeichen = z.wert == 0x9 || z.wert == 0xA || z.wert == 0xD ||
                            (z.wert >= 0x20 && z.wert != 0xFFFE && z.wert != 0xFFFF);
    text::haengeAn(aus, xmlZeichen ? z.wert : text::ersatzzeichen);
  }
  return aus;
}

fuellung fuelleAbsatz(std::string_view absatz, const felder& f) {
  texte t;
  findeTexte(absatz, 0, absatz.size(), t);
  if (!t.sicher || t.teile.empty()) return {std::string(absatz)};
  std::vector<std::string> arbeit = arbeitstexte(t);
  if (!ersetzePlatzhalter(t.teile, arbeit, f)) return {std::string(absatz)};

  std::string aus;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < t.teile.size(); ++i) {
    const auto start = static_cast<std::size_t>(t.teile[i].start);
    aus.append(absatz, pos, start - pos);
    aus += textElement(arbeit[i]);
    pos = static_cast<std::size_t>(t.teile[i].ende);
  }
  aus.append(absatz, pos);
  return {std::move(aus), true, alleLeer(arbeit)};
}

std::string fuelleXML(std::string_view xml, const felder& f) {
  const std::optional<std::vector<knoten>> k = gliedere(xml);
  if (!k) return std::string(xml);

  // weg marks the filled paragraphs that became blank, by knoten.
  std::vector<aenderung> aenderungen;
  std::vector<bool> weg(k->size(), false);
  const re2::StringPiece ganz = stueck(xml);
  for (std::uint32_t i = 0; i < k->size(); ++i) {
    const knoten& a = (*k)[i];
    if (a.typ != art::absatz || a.selbstschliessend) continue;
    // A paragraph around others spans all of them; only its own stretches
    // are looked at, so that paragraphs nested deep stay linear.
    if (a.letztesKind != kein) {
      const std::string_view anfang = xml.substr(a.start, 5);
      if (anfang == "<w:p " || anfang == "<w:p>") fuelleAeusseren(xml, *k, i, f, aenderungen);
      continue;
    }
    // Without a "[" or a character reference that could decode to one, a
    // paragraph holds no placeholder; most paragraphs are passed here.
    const std::string_view span = xml.substr(a.start, a.ende - a.start);
    if (span.find('[') == std::string_view::npos && span.find('&') == std::string_view::npos)
      continue;
    re2::StringPiece m;
    if (!absatzMuster.Match(ganz, a.start, xml.size(), RE2::ANCHOR_START, &m, 1)) continue;
    // Otherwise the span is the whole paragraph, unless an end tag hides in
    // a comment or the like; such a paragraph stays as it is.
    if (m.size() != a.ende - a.start) continue;
    fuellung r = fuelleAbsatz(span, f);
    if (!r.geaendert) continue;
    // A paragraph that carries a section break in its properties ends a
    // section; removing it would merge two sections and lose the first
    // one's page settings, headers and footers.
    weg[i] = r.leer && span.find("<w:sectPr") == std::string_view::npos;
    aenderungen.push_back({a.start, a.ende, std::move(r.text), i});
  }

  behalteNoetige(*k, weg);
  for (aenderung& a : aenderungen)
    if (a.absatz != kein && weg[a.absatz]) a.text.clear();
  return wende(xml, aenderungen);
}

bool istTextTeil(std::string_view name) {
  return name == "word/document.xml" || name.starts_with("word/header") ||
         name.starts_with("word/footer");
}

namespace {

constexpr std::string_view hauptdokument = "word/document.xml";

// The template as an archive that can be filled: a readable ZIP package
// with a main document.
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
                           [](const archiv::kopf& k) { return k.name == hauptdokument; }))
    return fehler("das Hauptdokument " + std::string(hauptdokument) + " fehlt");
  return paket;
}

// Writes the letter's package into datei, entry by entry. Every entry is
// read whole, which also verifies its checksum, before it goes into the
// letter. A part that is filled is compressed anew, and so is what the
// template stored uncompressed; every other entry keeps the template's
// compressed bytes.
Ergebnis<> packe(const archiv::Leser& vorlage, const felder& f, dateien::Datei& datei) {
  auto brief = archiv::Schreiber::neu([&datei](std::string_view bytes) { return datei.schreibe(bytes); });
  if (!brief) return std::unexpected(brief.error());
  const auto& eintraege = vorlage.eintraege();
  for (std::size_t i = 0; i < eintraege.size(); ++i) {
    const archiv::kopf& k = eintraege[i];
    Ergebnis<> hinzu;
    if (istTextTeil(k.name)) {
      std::string gefuellt;
      {
        const Ergebnis<std::string> inhalt = vorlage.lies(i);
        if (!inhalt) return std::unexpected(inhalt.error());
        gefuellt = fuelleXML(*inhalt, f);
      }  // the template's text is let go before the letter's is compressed
      hinzu = brief->fuegeHinzu(k, gefuellt);
    } else if (k.methode == archiv::deflate) {
      const Ergebnis<archiv::gepackt> gepackt = vorlage.liesGepackt(i);
      if (!gepackt) return std::unexpected(gepackt.error());
      hinzu = brief->uebernimm(k, *gepackt);
    } else {
      const Ergebnis<std::string> inhalt = vorlage.lies(i);
      if (!inhalt) return std::unexpected(inhalt.error());
      hinzu = brief->fuegeHinzu(k, *inhalt);
    }
    if (!hinzu) return hinzu;
  }
  return brief->beende();
}

}  // namespace

Ergebnis<> schreibeBrief(std::string_view vorlage, std::string_view ziel, const felder& f) {
  const Ergebnis<archiv::Leser> paket = oeffneVorlage(vorlage);
  if (!paket)
    return fehler("die Vorlage " + text::zitiert(vorlage) +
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
