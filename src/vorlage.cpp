#include "vorlage.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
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

// --- The element structure of a part ------------------------------------
//
// The patterns alone cannot tell a paragraph from a span that is none: a
// "<w:p .../>" runs on into the next paragraph, a paragraph holding a text
// box ends at the first "</w:p>" inside the box. So the part's tags are
// walked once to learn where each paragraph really ends, which paragraphs
// lie inside others, and how many block-level elements each parent holds.

struct absatzOrt {
  std::size_t start = 0;
  std::size_t ende = 0;            // just past "</w:p>" or "/>"
  bool selbstschliessend = false;
  std::size_t eltern = 0;          // id of the parent element
  std::vector<std::size_t> innere; // paragraphs directly inside (text boxes)
};

struct gliederung {
  std::vector<absatzOrt> absaetze;  // in document order
  std::vector<int> bloecke;         // block-level children per element id
};

bool istBlock(std::string_view name) {
  return name == "w:p" || name == "w:tbl" || name == "w:sdt" || name == "w:customXml" ||
         name == "w:altChunk";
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

std::optional<gliederung> gliedere(std::string_view s) {
  struct offen {
    std::string_view name;
    std::size_t id;
  };
  gliederung g;
  g.bloecke.push_back(0);  // id 0: the document itself
  std::vector<offen> stapel;
  std::vector<std::size_t> offeneAbsaetze;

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
      stapel.pop_back();
      if (name == "w:p") {
        g.absaetze[offeneAbsaetze.back()].ende = gt;
        offeneAbsaetze.pop_back();
      }
      continue;
    }

    const std::string_view name = tagName(s.substr(lt + 1, gt - lt - 1));
    const bool selbst = s[gt - 2] == '/';
    const std::size_t eltern = stapel.empty() ? 0 : stapel.back().id;
    const std::size_t id = g.bloecke.size();
    g.bloecke.push_back(0);
    if (istBlock(name)) ++g.bloecke[eltern];
    if (name == "w:p") {
      if (!offeneAbsaetze.empty()) g.absaetze[offeneAbsaetze.back()].innere.push_back(g.absaetze.size());
      g.absaetze.push_back({lt, selbst ? gt : 0, selbst, eltern, {}});
      if (!selbst) offeneAbsaetze.push_back(g.absaetze.size() - 1);
    }
    if (!selbst) stapel.push_back({name, id});
  }
  if (!stapel.empty()) return std::nullopt;
  return g;
}

struct aenderung {
  std::size_t start;
  std::size_t ende;
  std::string text;
};

// A paragraph holding text boxes: its own text elements, those outside the
// paragraphs inside it, are filled in place. It is never removed, since
// that would take the text boxes with it.
void fuelleAeusseren(std::string_view s, const gliederung& g, const absatzOrt& a, const felder& f,
                     std::vector<aenderung>& aenderungen) {
  texte t;
  std::size_t von = a.start;
  for (const std::size_t i : a.innere) {
    findeTexte(s, von, g.absaetze[i].start, t);
    von = g.absaetze[i].ende;
  }
  findeTexte(s, von, a.ende, t);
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
  const std::optional<gliederung> g = gliedere(xml);
  if (!g) return std::string(xml);

  std::vector<aenderung> aenderungen;
  // Blank paragraphs to remove, by parent; each keeps its filled text in
  // case the parent would be left without a block-level element.
  std::unordered_map<std::size_t, std::vector<aenderung>> leere;
  const re2::StringPiece ganz = stueck(xml);
  for (const absatzOrt& a : g->absaetze) {
    if (a.selbstschliessend) continue;
    // A paragraph around others spans all of them; only its own stretches
    // are looked at, so that paragraphs nested deep stay linear.
    if (!a.innere.empty()) {
      const std::string_view anfang = xml.substr(a.start, 5);
      if (anfang == "<w:p " || anfang == "<w:p>") fuelleAeusseren(xml, *g, a, f, aenderungen);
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
    aenderung neu{a.start, a.ende, std::move(r.text)};
    // A paragraph that carries a section break in its properties ends a
    // section; removing it would merge two sections and lose the first
    // one's page settings, headers and footers.
    const bool abschnittsende = span.find("<w:sectPr") != std::string_view::npos;
    if (r.leer && !abschnittsende)
      leere[a.eltern].push_back(std::move(neu));
    else
      aenderungen.push_back(std::move(neu));
  }

  for (auto& [eltern, liste] : leere) {
    const bool letzterBleibt = static_cast<std::size_t>(g->bloecke[eltern]) == liste.size();
    for (std::size_t i = 0; i < liste.size(); ++i) {
      if (!(letzterBleibt && i + 1 == liste.size())) liste[i].text.clear();
      aenderungen.push_back(std::move(liste[i]));
    }
  }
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

// Writes the letter's package into datei, entry by entry.
Ergebnis<> packe(const archiv::Leser& vorlage, const felder& f, dateien::Datei& datei) {
  auto brief = archiv::Schreiber::neu([&datei](std::string_view bytes) { return datei.schreibe(bytes); });
  if (!brief) return std::unexpected(brief.error());
  const auto& eintraege = vorlage.eintraege();
  for (std::size_t i = 0; i < eintraege.size(); ++i) {
    const archiv::kopf& k = eintraege[i];
    // Every entry is read whole, which also verifies its checksum, before it
    // goes into the letter.
    auto inhalt = vorlage.lies(i);
    if (!inhalt) return std::unexpected(inhalt.error());
    const Ergebnis<> hinzu = istTextTeil(k.name) ? brief->fuegeHinzu(k, fuelleXML(*inhalt, f))
                                                 : brief->fuegeHinzu(k, *inhalt);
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
