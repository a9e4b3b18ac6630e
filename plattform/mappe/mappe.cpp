#include "mappe.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>

#include "archiv.h"
#include "dateien.h"
#include "paket.h"
#include "text.h"
#include "xmlstrom.h"
#include "zahlformat.h"

namespace mappe {

namespace {

using xmlstrom::ansicht;
using xmlstrom::attribut;
using xmlstrom::ist;
using xmlstrom::lokal;

// Why a part with a document type declaration is refused, after its name.
constexpr std::string_view dtdVerbot = "das ist in einer Arbeitsmappe nicht erlaubt";

constexpr std::string_view oleSignatur("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

template <class T>
bool zahl(std::string_view s, T& wert) {
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), wert);
  return ec == std::errc() && p == s.data() + s.size();
}

// _xHHHH_ stands for the UTF-16 unit HHHH; pairs of surrogates join.
std::string entschluesselt(std::string s) {
  if (s.find("_x") == std::string::npos) return s;
  const auto einheit = [&](std::size_t i, unsigned& wert) {
    if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return false;
    const auto [p, ec] = std::from_chars(s.data() + i + 2, s.data() + i + 6, wert, 16);
    return ec == std::errc() && p == s.data() + i + 6;
  };
  std::string aus;
  aus.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    unsigned wert = 0;
    if (!einheit(i, wert)) {
      aus += s[i++];
      continue;
    }
    i += 7;
    unsigned tief = 0;
    if (wert >= 0xD800 && wert < 0xDC00 && einheit(i, tief) && tief >= 0xDC00 && tief < 0xE000) {
      wert = 0x10000 + ((wert - 0xD800) << 10) + (tief - 0xDC00);
      i += 7;
    }
    text::haengeAn(aus, static_cast<char32_t>(wert));
  }
  return aus;
}

// ---------------------------------------------------------------------------
// The small parts: workbook, styles.

struct MappenLeser : xmlstrom::Leser {
  struct Eintrag {
    std::string name, id;
  };
  std::vector<Eintrag> blaetter;
  bool datum1904 = false;
  std::string wurzel;  // the root element: "workbook" in a workbook
  void start(std::string_view name, const XML_Char** atts) {
    if (wurzel.empty()) wurzel = name;
    if (name == "sheet") {
      blaetter.push_back({std::string(attribut(atts, "name")), std::string(attribut(atts, "id"))});
    } else if (name == "workbookPr") {
      const auto wert = attribut(atts, "date1904");
      datum1904 = wert == "1" || wert == "true";
    }
  }
  void ende(std::string_view name) {
    if (name == "sheets") genug();
  }
  void text(std::string_view) {}
};

struct StilLeser : xmlstrom::Leser {
  std::map<int, std::string> eigene;  // numFmtId → formatCode
  std::vector<int> xfFormate;         // cellXfs in order → numFmtId
  bool inZellstilen = false;
  void start(std::string_view name, const XML_Char** atts) {
    if (name == "numFmt") {
      int id = 0;
      if (zahl(attribut(atts, "numFmtId"), id))
        eigene[id] = std::string(attribut(atts, "formatCode"));
    } else if (name == "cellXfs") {
      inZellstilen = true;
    } else if (name == "xf" && inZellstilen) {
      int id = 0;
      if (!zahl(attribut(atts, "numFmtId"), id)) id = 0;
      xfFormate.push_back(id);
    }
  }
  void ende(std::string_view name) {
    if (name == "cellXfs") genug();
  }
  void text(std::string_view) {}
};

// The shared strings, held once: all texts one after another in one buffer,
// which keeps them dense in memory and makes no allocation per text.
struct Texte {
  std::string puffer;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> stellen;  // start, length

  std::size_t size() const { return stellen.size(); }
  std::string_view operator[](std::size_t i) const {
    return {puffer.data() + stellen[i].first, stellen[i].second};
  }
};

// Shared strings: <si> with a <t>, or rich-text runs <r><t>; phonetic runs
// <rPh> are readings, not text.
struct TextLeser : xmlstrom::Leser {
  Texte texte;
  std::string aktuell;
  int inT = 0, inPhonetik = 0;
  void start(std::string_view name, const XML_Char**) {
    if (ist(name, "t"))
      ++inT;
    else if (ist(name, "rPh"))
      ++inPhonetik;
    else if (ist(name, "si"))
      aktuell.clear();
  }
  void ende(std::string_view name) {
    if (ist(name, "t")) {
      --inT;
    } else if (ist(name, "rPh")) {
      --inPhonetik;
    } else if (ist(name, "si")) {
      aktuell = entschluesselt(std::move(aktuell));
      if (texte.size() >= hoechstensEintraege ||
          texte.puffer.size() + aktuell.size() > hoechstensTextbytes)
        return brichAb("die gemeinsamen Texte der Mappe sind zu groß");
      texte.stellen.emplace_back(static_cast<std::uint32_t>(texte.puffer.size()),
                                 static_cast<std::uint32_t>(aktuell.size()));
      texte.puffer += aktuell;
      aktuell.clear();
    }
  }
  void text(std::string_view s) {
    if (inT == 0 || inPhonetik > 0) return;
    if (texte.puffer.size() + aktuell.size() + s.size() > hoechstensTextbytes)
      return brichAb("die gemeinsamen Texte der Mappe sind zu groß");
    aktuell.append(s);
  }
};

}  // namespace

// ---------------------------------------------------------------------------

struct Mappe::Inhalt {
  std::string bytes;                 // never moved: zip reads them where they are
  std::optional<archiv::Leser> zip;  // over bytes, from oeffneZip() on
  struct Blatt {
    std::string name, teil;
  };
  std::vector<Blatt> blaetter;
  Texte texte;
  std::vector<zahlformat::Format> formate;  // [0] is General
  std::vector<std::size_t> xfFormat;        // cell style → index into formate
  bool datum1904 = false;

  bool finde(const std::string& teil) const { return zip->findeOhneGross(teil).has_value(); }

  // Sheets and shared strings stream through with their own limits on what
  // they keep; the other parts are read into maps and lists, so their size
  // is bounded up front.
  template <class H>
  Ergebnis<> lies(const std::string& teil, H& h,
                  std::uint64_t hoechstens = hoechstensKleinerTeil) const {
    const auto i = zip->findeOhneGross(teil);
    if (!i) return fehler("der Teil " + text::zitiert(teil) + " fehlt in der Mappe");
    const std::uint64_t groesse = zip->angabenVon(*i).groesse;
    if (groesse > hoechstens)
      return fehler(teil + " ist zu groß (" + std::to_string(groesse) + " Bytes)");
    auto strom = zip->strom(*i);
    if (!strom) return fehler(teil + ": " + strom.error().grund);
    return xmlstrom::lies(teil, entpackt(teil, *strom), h, dtdVerbot);
  }

  // The part's content as it inflates, the archive's errors worded for it.
  static xmlstrom::Quelle entpackt(const std::string& teil, archiv::Strom& strom) {
    return [&teil, &strom](char* ziel, std::size_t n) -> Ergebnis<std::size_t> {
      const auto gelesen = strom.lies(ziel, n);
      if (gelesen) return *gelesen;
      if (gelesen.error().art == archiv::Lesefehler::Art::libzip)
        return fehler(teil + " lässt sich nicht entpacken: " + gelesen.error().grund);
      return fehler(teil + " ist entpackt größer als angegeben");
    };
  }

  Ergebnis<> oeffneZip();
  Ergebnis<> liesStruktur();
  Ergebnis<Zeilen> zeilen(const Blatt& blatt) const;
};

Ergebnis<> Mappe::Inhalt::oeffneZip() {
  // Only what libzip's directory holds is read: a package of a million
  // entries costs no more than that.
  auto leser = archiv::Leser::ueber(bytes, archiv::Koepfe::keine);
  // Bytes that are no ZIP package may be a compound document (.xls and
  // the like). The signature is looked for only there: a package may hold
  // an embedded compound file stored uncompressed.
  if (!leser)
    return fehler(std::string_view(bytes).find(oleSignatur) != std::string_view::npos
                      ? "unsupported workbook file format"
                      : "zip: not a valid zip file");
  zip.emplace(std::move(*leser));
  const std::size_t anzahl = zip->anzahl();
  std::uint64_t summe = 0;
  for (std::size_t i = 0; i < anzahl; ++i) {
    summe += zip->angabenVon(i).groesse;
    if (summe > hoechstensEntpackt)
      return fehler("unzip size exceeds the " + std::to_string(hoechstensEntpackt) +
                    " bytes limit");
  }
  for (std::size_t i = 0; i < anzahl; ++i) {
    const archiv::Angaben a = zip->angabenVon(i);
    if (a.methode != archiv::gespeichert && a.methode != archiv::deflate)
      return fehler("zip: unsupported compression algorithm");
    // An entry locked by a ZIP password is as unreadable as an encrypted package.
    if (a.verschluesselt) return fehler("zip: not a valid zip file");
  }
  return {};
}

Ergebnis<> Mappe::Inhalt::liesStruktur() {
  std::string mappenteil = "xl/workbook.xml";
  if (finde("_rels/.rels")) {
    paket::BeziehungsLeser paketweit;
    if (auto e = lies("_rels/.rels", paketweit); !e) return e;
    for (const auto& [id, b] : paketweit.nachId)
      if (b.art.ends_with("/officeDocument")) mappenteil = paket::teilname("", b.ziel);
  }
  if (!finde(mappenteil)) return fehler("EOF");

  MappenLeser mappe;
  if (auto e = lies(mappenteil, mappe); !e) return e;
  // The main part of a document or presentation is no workbook.
  if (mappe.wurzel != "workbook") return fehler("EOF");
  datum1904 = mappe.datum1904;

  paket::BeziehungsLeser beziehungen;
  const std::string beziehungsteil = paket::beziehungenVon(mappenteil);
  if (finde(beziehungsteil))
    if (auto e = lies(beziehungsteil, beziehungen); !e) return e;
  const std::string ordner = paket::ordnerVon(mappenteil);
  std::string textteil, stilteil;
  for (const auto& [id, b] : beziehungen.nachId) {
    if (b.art.ends_with("/sharedStrings")) textteil = paket::teilname(ordner, b.ziel);
    if (b.art.ends_with("/styles")) stilteil = paket::teilname(ordner, b.ziel);
  }
  for (auto& eintrag : mappe.blaetter) {
    const auto b = beziehungen.nachId.find(eintrag.id);
    blaetter.push_back({std::move(eintrag.name), b == beziehungen.nachId.end()
                                                     ? ""
                                                     : paket::teilname(ordner, b->second.ziel)});
  }

  if (!textteil.empty() && finde(textteil)) {
    TextLeser leser;
    if (auto e = lies(textteil, leser, hoechstensEntpackt); !e) return e;
    texte = std::move(leser.texte);
  }

  formate.emplace_back("");
  if (!stilteil.empty() && finde(stilteil)) {
    StilLeser leser;
    if (auto e = lies(stilteil, leser); !e) return e;
    std::map<std::string, std::size_t> nachCode;
    for (const int id : leser.xfFormate) {
      const auto eigen = leser.eigene.find(id);
      const std::string code =
          eigen != leser.eigene.end() ? eigen->second : std::string(zahlformat::eingebaut(id));
      auto [platz, neu] = nachCode.try_emplace(code, formate.size());
      if (neu) {
        formate.emplace_back(code);
        if (formate.back().istAllgemein()) {
          formate.pop_back();
          platz->second = 0;
        }
      }
      xfFormat.push_back(platz->second);
    }
  }
  return {};
}

namespace {

// Builds the rows while the sheet XML streams through.
struct BlattLeser : xmlstrom::Leser {
  const Mappe::Inhalt& mappe;
  std::string blattname;
  Zeilen zeilen;
  std::size_t eintraege = 0, textbytes = 0;

  bool inDaten = false, inZelle = false, inWert = false, inInline = false;
  int inT = 0, inPhonetik = 0;
  long long zeile = -1;   // 0-based index of the current row
  long long spalte = -1;  // 0-based index of the current cell
  enum class Typ { zahl, geteilt, inline_, formeltext, logisch, fehlerwert, datum };
  Typ typ = Typ::zahl;
  std::size_t stil = 0;
  bool formel = false;
  std::string wert, inlineText;

  BlattLeser(const Mappe::Inhalt& m, std::string name) : mappe(m), blattname(std::move(name)) {}

  void zuVielText() {
    brichAb("das Blatt " + text::zitiert(blattname) + " enthält mehr als " +
            std::to_string(hoechstensTextGiB) + " GiB Text");
  }

  void zuGross() {
    brichAb("das Blatt " + text::zitiert(blattname) + " ist zu groß (mehr als " +
            std::to_string(hoechstensEintraege) + " Zellen)");
  }

  void start(std::string_view name, const XML_Char** atts) {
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
    spalte = -1;
    const auto r = attribut(atts, "r");
    if (r.empty()) {
      ++zeile;
    } else {
      long long nummer = 0;
      if (!zahl(r, nummer) || nummer < 1 || nummer > hoechsteZeile)
        return brichAb("das Blatt " + text::zitiert(blattname) +
                       " hat eine ungültige Zeilennummer " + text::zitiert(r));
      zeile = nummer - 1;
    }
    if (zeile >= hoechsteZeile)
      return brichAb("das Blatt " + text::zitiert(blattname) + " hat mehr als " +
                     std::to_string(hoechsteZeile) + " Zeilen");
  }

  void beginneZelle(const XML_Char** atts) {
    if (zeile < 0) zeile = 0;  // cells outside any row: treat as row 1
    inZelle = true;
    formel = inWert = inInline = false;
    inT = inPhonetik = 0;
    wert.clear();
    inlineText.clear();
    std::string_view r, t, st;
    for (; *atts; atts += 2) {
      const auto name = lokal(atts[0]);
      if (ist(name, "r"))
        r = ansicht(atts[1]);
      else if (ist(name, "t"))
        t = ansicht(atts[1]);
      else if (ist(name, "s"))
        st = ansicht(atts[1]);
    }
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
      for (; i < r.size() && i < 4; ++i) {
        const char c = r[i];
        if (c >= 'A' && c <= 'Z')
          nummer = nummer * 26 + (c - 'A' + 1);
        else if (c >= 'a' && c <= 'z')
          nummer = nummer * 26 + (c - 'a' + 1);
        else
          break;
      }
      if (i == 0 || nummer > hoechsteSpalte || (i < r.size() && !(r[i] >= '0' && r[i] <= '9')))
        return brichAb("das Blatt " + text::zitiert(blattname) +
                       " hat einen ungültigen Zellbezug " + text::zitiert(r));
      spalte = nummer - 1;
    }
    if (spalte >= hoechsteSpalte)
      return brichAb("das Blatt " + text::zitiert(blattname) + " hat mehr als " +
                     std::to_string(hoechsteSpalte) + " Spalten");
  }

  void ende(std::string_view name) {
    if (!inZelle) {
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
    std::string* ziel = inWert                                   ? &wert
                        : inInline && inT > 0 && inPhonetik == 0 ? &inlineText
                                                                 : nullptr;
    if (!ziel) return;
    if (textbytes + ziel->size() + s.size() > hoechstensTextbytes) return zuVielText();
    ziel->append(s);
  }

  std::string anzeige() {
    if (typ == Typ::geteilt) {
      std::size_t index = 0;
      if (zahl(wert, index) && index < mappe.texte.size()) return std::string(mappe.texte[index]);
      return {};
    }
    if (typ == Typ::inline_)
      return entschluesselt(inlineText.empty() ? std::move(wert) : std::move(inlineText));
    if (typ == Typ::formeltext) return entschluesselt(std::move(wert));
    if (typ == Typ::logisch) return wert == "1" ? "TRUE" : wert == "0" ? "FALSE" : wert;
    if (typ == Typ::fehlerwert || typ == Typ::datum || wert.empty()) return std::move(wert);
    double zahlwert = 0;
    if (!zahl(wert, zahlwert) || !std::isfinite(zahlwert))
      return std::move(wert);  // "inf" is no number here
    const std::size_t format = stil < mappe.xfFormat.size() ? mappe.xfFormat[stil] : 0;
    if (format == 0) return zahlformat::allgemein(zahlwert);
    return mappe.formate[format].anwenden(zahlwert, mappe.datum1904);
  }

  void beendeZelle() {
    inZelle = false;
    std::string inhalt = anzeige();
    if (inhalt.empty() && !formel) return;
    const auto z = static_cast<std::size_t>(zeile);
    const auto s = static_cast<std::size_t>(spalte);
    if (zeilen.size() <= z) {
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
    textbytes += inhalt.size();
    if (textbytes > hoechstensTextbytes) return zuVielText();
    reihe[s] = std::move(inhalt);
  }
};

}  // namespace

Ergebnis<Zeilen> Mappe::Inhalt::zeilen(const Blatt& blatt) const {
  if (blatt.teil.empty())
    return fehler("das Blatt " + text::zitiert(blatt.name) + " hat keinen Teil in der Mappe");
  BlattLeser leser(*this, blatt.name);
  if (auto e = lies(blatt.teil, leser, hoechstensEntpackt); !e) return std::unexpected(e.error());
  return std::move(leser.zeilen);
}

// ---------------------------------------------------------------------------

Mappe::Mappe(std::unique_ptr<Inhalt> inhalt) : inhalt_(std::move(inhalt)) {}
Mappe::Mappe(Mappe&&) noexcept = default;
Mappe& Mappe::operator=(Mappe&&) noexcept = default;
Mappe::~Mappe() = default;

Ergebnis<Mappe> Mappe::oeffne(std::string_view pfad) {
  auto bytes = dateien::liesGanz(pfad);
  if (!bytes) return std::unexpected(bytes.error());
  return ausBytes(std::move(*bytes));
}

Ergebnis<Mappe> Mappe::ausBytes(std::string bytes) {
  // A package encrypted with a password is a compound document that holds
  // the streams EncryptionInfo and EncryptedPackage (names in UTF-16LE).
  const std::string_view b = bytes;
  if (b.starts_with(oleSignatur) &&
      b.find(std::string_view("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32)) !=
          std::string_view::npos)
    return fehler("zip: not a valid zip file");

  auto inhalt = std::make_unique<Inhalt>();
  inhalt->bytes = std::move(bytes);  // never moved again: the ZIP source points into it
  if (auto e = inhalt->oeffneZip(); !e) return std::unexpected(e.error());
  if (auto e = inhalt->liesStruktur(); !e) return std::unexpected(e.error());
  return Mappe(std::move(inhalt));
}

Ergebnis<Zeilen> Mappe::zeilen(std::string_view name) const {
  if (!inhalt_) return fehler("die Mappe ist geschlossen");
  for (const auto& blatt : inhalt_->blaetter)
    if (text::gleichOhneGross(blatt.name, name)) return inhalt_->zeilen(blatt);
  return fehler("das Blatt " + text::zitiert(name) + " gibt es nicht");
}

void Mappe::schliesse() { inhalt_.reset(); }

}  // namespace mappe
