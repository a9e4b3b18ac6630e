// A sheet's rows, built while its XML streams through.
#include "mappe_intern.h"

#include <algorithm>
#include <cmath>

namespace mappe {

namespace {

using xmlstrom::ansicht;
using xmlstrom::attribut;
using xmlstrom::ist;
using xmlstrom::lokal;

// What the reader says of a sheet: "das Blatt "<name>" <was>".
std::string ueberBlatt(std::string_view name, std::string_view was) {
  return "das Blatt " + text::zitiert(name) + " " + std::string(was);
}

// Builds the rows while the sheet XML streams through.
struct BlattLeser : xmlstrom::Leser {
  // Only a reference: the workbook's contents must outlive the reader, as anzeige() takes shared
  // texts and number formats from them.
  const Mappe::Inhalt& mappe;
  std::string blattname;
  Zeilen zeilen;
  // Running totals for the whole sheet, held against hoechstensEintraege and hoechstensTextbytes.
  // Entries are counted before each resize, so a sheet over the limit is refused before the memory
  // is taken.
  std::size_t eintraege = 0, textbytes = 0;

  bool inDaten = false, inZelle = false, inWert = false, inInline = false;
  // Nesting depths of t and rPh; inline text counts only inside a t that lies in no rPh.
  int inT = 0, inPhonetik = 0;
  // Both indexes start at -1, so that a first row or cell without an r attribute lands on 0 when
  // incremented.
  long long zeile = -1;   // 0-based index of the current row
  long long spalte = -1;  // 0-based index of the current cell
  enum class Typ { zahl, geteilt, inline_, formeltext, logisch, fehlerwert, datum };
  Typ typ = Typ::zahl;
  std::size_t stil = 0;
  bool formel = false;
  std::string wert, inlineText;

  BlattLeser(const Mappe::Inhalt& m, std::string name) : mappe(m), blattname(std::move(name)) {}

  void brichAbImBlatt(std::string_view was) { brichAb(ueberBlatt(blattname, was)); }

  void zuVielText() {
    brichAbImBlatt("enthält mehr als " + std::to_string(hoechstensTextGiB) + " GiB Text");
  }

  void zuGross() {
    brichAbImBlatt("ist zu groß (mehr als " + std::to_string(hoechstensEintraege) + " Zellen)");
  }

  void start(std::string_view name, const XML_Char** atts) {
    // Value elements matter only inside a cell, and rows and cells only within sheetData, so the
    // same names elsewhere have no effect.
    if (inZelle) {
      if (ist(name, "v")) {
        inWert = true;
      } else if (ist(name, "f")) {
        formel = true;
      } else if (ist(name, "is")) {
        inInline = true;
      } else if (ist(name, "t")) {
        ++inT;
      } else if (ist(name, "rPh")) {
        ++inPhonetik;
      }
    } else if (ist(name, "c") && inDaten) {
      beginneZelle(atts);
    } else if (ist(name, "row") && inDaten) {
      beginneZeile(atts);
    } else if (ist(name, "sheetData")) {
      inDaten = true;
    }
  }

  void beginneZeile(const XML_Char** atts) {
    // Each row starts before column A, whatever the last row's width.
    spalte = -1;
    const auto r = attribut(atts, "r");
    if (r.empty()) {
      ++zeile;
    } else {
      long long nummer = 0;
      if (!zahl(r, nummer) || nummer < 1 || nummer > hoechsteZeile)
        return brichAbImBlatt("hat eine ungültige Zeilennummer " + text::zitiert(r));
      // A number may go back to an earlier row; its cells then go into the row already there.
      zeile = nummer - 1;
    }
    // Only a row without r can get here, by counting past the last row; an explicit number was
    // checked above.
    if (zeile >= hoechsteZeile)
      return brichAbImBlatt("hat mehr als " + std::to_string(hoechsteZeile) + " Zeilen");
  }

  void beginneZelle(const XML_Char** atts) {
    if (zeile < 0) zeile = 0;  // cells outside any row: treat as row 1
    inZelle = true;
    formel = inWert = inInline = false;
    inT = inPhonetik = 0;
    wert.clear();
    inlineText.clear();
    std::string_view r, t, st;
    // Expat passes names and values in turn, ended by a null pointer.
    for (; *atts; atts += 2) {
      const auto name = lokal(atts[0]);
      if (ist(name, "r"))
        r = ansicht(atts[1]);
      else if (ist(name, "t"))
        t = ansicht(atts[1]);
      else if (ist(name, "s"))
        st = ansicht(atts[1]);
    }
    // A missing or unknown type counts as a number; anzeige() still returns text that does not
    // parse as one unchanged.
    typ = ist(t, "s")           ? Typ::geteilt
          : ist(t, "inlineStr") ? Typ::inline_
          : ist(t, "str")       ? Typ::formeltext
          : ist(t, "b")         ? Typ::logisch
          : ist(t, "e")         ? Typ::fehlerwert
          : ist(t, "d")         ? Typ::datum
                                : Typ::zahl;
    stil = 0;
    if (!st.empty() && !zahl(st, stil)) stil = 0;
    if (r.empty()) {
      ++spalte;
    } else {
      // Only the column letters count; the row is the enclosing row's.
      long long nummer = 0;
      std::size_t i = 0;
      // Reads the letters as a base-26 number: "AB12" gives 1 * 26 + 2 = 28, so index 27. XFD is
      // 16384 and XFE 16385. Four letters are enough to refuse any longer reference, since AAAA is
      // already 18279, and the bound keeps the number from overflowing.
      for (; i < r.size() && i < 4; ++i) {
        const char c = r[i];
        if (c >= 'A' && c <= 'Z')
          nummer = nummer * 26 + (c - 'A' + 1);
        else if (c >= 'a' && c <= 'z')
          nummer = nummer * 26 + (c - 'a' + 1);
        else
          break;
      }
      // Refuses a reference without letters, one beyond the last column, and one whose letters are
      // followed by something other than a digit. Letters alone pass.
      if (i == 0 || nummer > hoechsteSpalte || (i < r.size() && !(r[i] >= '0' && r[i] <= '9')))
        return brichAbImBlatt("hat einen ungültigen Zellbezug " + text::zitiert(r));
      spalte = nummer - 1;
    }
    if (spalte >= hoechsteSpalte)
      return brichAbImBlatt("hat mehr als " + std::to_string(hoechsteSpalte) + " Spalten");
  }

  void ende(std::string_view name) {
    if (!inZelle) {
      // All rows lie within sheetData, so the rest of the part is not needed.
      if (ist(name, "sheetData")) genug();
      return;
    }
    if (ist(name, "v"))
      inWert = false;
    else if (ist(name, "is"))
      inInline = false;
    else if (ist(name, "t"))
      --inT;
    else if (ist(name, "rPh"))
      --inPhonetik;
    else if (ist(name, "c"))
      beendeZelle();
  }

  void text(std::string_view s) {
    // Text outside these two places, such as the formula itself, is dropped. The parser may
    // deliver one text in several pieces, hence the appending.
    std::string* ziel = inWert                                   ? &wert
                        : inInline && inT > 0 && inPhonetik == 0 ? &inlineText
                                                                 : nullptr;
    if (!ziel) return;
    // Adds the unfinished cell's text to the finished total, so a single huge cell is stopped
    // while it grows and not only at its end.
    if (textbytes + ziel->size() + s.size() > hoechstensTextbytes) return zuVielText();
    ziel->append(s);
  }

  // Turns the collected raw text into the display text. It may move wert and inlineText away, so
  // it can run only once per cell.
  std::string anzeige() {
    if (typ == Typ::geteilt) {
      std::size_t index = 0;
      // Copied, since the shared text stays with the workbook for other cells. An unreadable index
      // or one out of range gives an empty text.
      if (zahl(wert, index) && index < mappe.texte.size()) return std::string(mappe.texte[index]);
      return {};
    }
    // An inline cell without inline text falls back to its v element.
    if (typ == Typ::inline_)
      return entschluesselt(inlineText.empty() ? std::move(wert) : std::move(inlineText));
    if (typ == Typ::formeltext) return entschluesselt(std::move(wert));
    if (typ == Typ::logisch) return wert == "1" ? "TRUE" : wert == "0" ? "FALSE" : wert;
    if (typ == Typ::fehlerwert || typ == Typ::datum || wert.empty()) return std::move(wert);
    double zahlwert = 0;
    if (!zahl(wert, zahlwert) || !std::isfinite(zahlwert))
      return std::move(wert);  // "inf" is no number here
    const Stile& s = mappe.stile;
    // The cell's style number selects an entry in xfFormat, which in turn is an index into
    // formate. Unknown styles get 0, the General display.
    const std::size_t format = stil < s.xfFormat.size() ? s.xfFormat[stil] : 0;
    if (format == 0) return zahlformat::allgemein(zahlwert);
    return s.formate[format].anwenden(zahlwert, mappe.datum1904);
  }

  void beendeZelle() {
    inZelle = false;
    std::string inhalt = anzeige();
    // An empty cell without a formula stores nothing. That drops trailing empty cells and rows;
    // gaps are filled only when a later cell forces the resize.
    if (inhalt.empty() && !formel) return;
    const auto z = static_cast<std::size_t>(zeile);
    const auto s = static_cast<std::size_t>(spalte);
    if (zeilen.size() <= z) {
      // With 2 rows present, a cell at row index 4 adds 3 entries. A lone cell in the last row and
      // column needs 1048576 + 16384 = 1064960, well within the limit.
      eintraege += z + 1 - zeilen.size();
      if (eintraege > hoechstensEintraege) return zuGross();
      zeilen.resize(z + 1);
    }
    auto& reihe = zeilen[z];
    // Rows are mostly as wide as the one before: one allocation, not five.
    // (Bounded, so that one very wide row does not widen all that follow.)
    if (reihe.empty() && z > 0)
      reihe.reserve(std::max(s + 1, std::min<std::size_t>(zeilen[z - 1].size(), 64)));
    if (reihe.size() <= s) {
      eintraege += s + 1 - reihe.size();
      if (eintraege > hoechstensEintraege) return zuGross();
      reihe.resize(s + 1);
    }
    // If a cell occurs twice, the later text replaces the earlier one, but both stay counted.
    textbytes += inhalt.size();
    if (textbytes > hoechstensTextbytes) return zuVielText();
    reihe[s] = std::move(inhalt);
  }
};

}  // namespace

Ergebnis<Zeilen> liesBlatt(const Mappe::Inhalt& m, std::string_view name) {
  // Takes the first match. From here on messages use the name as spelled in the workbook, not as
  // asked for.
  const auto blatt = std::ranges::find_if(m.blaetter, [name](const Mappe::Inhalt::Blatt& b) {
    return text::gleichOhneGross(b.name, name);
  });
  if (blatt == m.blaetter.end()) return fehler(ueberBlatt(name, "gibt es nicht"));
  if (blatt->teil.empty()) return fehler(ueberBlatt(blatt->name, "hat keinen Teil in der Mappe"));
  BlattLeser leser(m, blatt->name);
  // Sheets get the large limit explicitly, because they are streamed and not held whole.
  if (auto e = m.lies(blatt->teil, leser, hoechstensEntpackt); !e)
    return std::unexpected(e.error());
  return std::move(leser.zeilen);
}

}  // namespace mappe
