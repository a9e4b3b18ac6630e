// Data parts: document properties and custom XML data.
//
// They hold no paragraphs and no runs: each element text is filled on its
// own. The part's markup is walked once to make sure it nests and to find
// the texts that may hold a placeholder; those are then filled and written
// in place, the bytes between them copied.
#include "vorlage_intern.h"

#include <optional>

#include "text.h"
#include "zeichenreferenz.h"

namespace {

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
std::optional<std::vector<Spanne>> findeElementtexte(std::string_view s) {
  std::vector<Spanne> texte;
  Verschachtelung elemente;
  std::size_t pos = 0;  // end of the markup before
  TagLeser leser(s);
  while (const std::optional<Tag> t = leser.naechstesMarkup()) {
    if (!elemente.zu() &&
        s.substr(pos, t->start - pos).find_first_of("[&") != std::string_view::npos)
      texte.push_back({pos, t->start});
    pos = t->ende;
    if (!elemente.nimm(*t)) return std::nullopt;
  }
  if (leser.kaputt() || !elemente.zu()) return std::nullopt;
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

// The element text roh, filled from w, as character data; nullopt when it
// holds no placeholder w has a value for. Literal line ends become LF
// before the references are decoded, as a parser reads them, so that a
// carriage return left over came from a reference.
std::optional<std::string> fuelleElementtext(std::string_view roh, const Werte& w) {
  const std::string text = zeichenreferenz::dekodiere(mitZeilenvorschueben(roh));
  const std::string_view t = text;
  std::optional<std::string> aus;
  std::size_t pos = 0;  // the bytes of text before it are written
  for (auto p = naechsterPlatzhalter(t, 0, w); p; p = naechsterPlatzhalter(t, p->ende, w)) {
    if (!aus) aus.emplace();
    haengeZeichendatenAn(*aus, t.substr(pos, p->start - pos));
    haengeZeichendatenAn(*aus, mitZeilenvorschueben(p->wert));
    pos = p->ende;
  }
  if (aus) haengeZeichendatenAn(*aus, t.substr(pos));
  return aus;
}

}  // namespace

std::string fuelleElementtexte(std::string_view xml, const Werte& w) {
  const std::optional<std::vector<Spanne>> texte =
      inUtf8(xml) ? findeElementtexte(xml) : std::nullopt;
  if (!texte) return std::string(xml);
  std::string aus;
  std::size_t pos = 0;  // the bytes of xml before it are written
  for (const Spanne& t : *texte) {
    const std::optional<std::string> neu =
        fuelleElementtext(xml.substr(t.start, t.ende - t.start), w);
    if (!neu) continue;
    aus.append(xml, pos, t.start - pos);
    aus += *neu;
    pos = t.ende;
  }
  aus.append(xml, pos);
  return aus;
}

std::string fuelleElementtexte(std::string_view xml, const felder& f) {
  return fuelleElementtexte(xml, Werte(f));
}
