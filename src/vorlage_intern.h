// What the files of the unit vorlage share among themselves; nothing outside
// the unit and its tests includes it.
//
//   vorlage_platzhalter.cpp  placeholders and the values of their keys
//                            (wertFuer, sichtbar), escaping (escapeXML),
//                            line ends as XML reads them
//   vorlage_absatz.cpp       the text elements of a paragraph (fuelleAbsatz)
//   vorlage_tagleser.cpp     the markup of a part, piece by piece
//   vorlage_bloecke.cpp      the blocks of a part and which blank paragraphs
//                            go (fuelleXML)
//   vorlage_linkziele.cpp    the targets of links: relationship parts and
//                            HYPERLINK fields (fuelleBeziehungen)
//   vorlage_daten.cpp        data parts (fuelleElementtexte)
//   vorlage_brief.cpp        the letter's package (Vorlage, schreibeBrief)
//   vorlage_pruefen.cpp      why a template cannot be used, in the user's words
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "puffer.h"
#include "vorlage.h"

namespace archiv {
class Leser;
struct Mangel;
}  // namespace archiv

// s[start, ende): a stretch of the bytes of a part.
struct Spanne {
  std::size_t start;
  std::size_t ende;
};

// --- Placeholders (vorlage_platzhalter.cpp) ----------------------------------

// The keys a template's placeholders have, each once, in the order first
// found.
class Fundliste {
 public:
  void merke(std::string_view schluessel);
  [[nodiscard]] std::vector<std::string> liste() && { return std::move(liste_); }

 private:
  struct Streuung : std::hash<std::string_view> {
    using is_transparent = void;
  };
  std::vector<std::string> liste_;
  std::unordered_set<std::string, Streuung, std::equal_to<>> bekannt_;
};

// Where the filling takes the values of placeholders from: a letter's
// felder, through wertFuer(); or, to learn which keys a template holds,
// from nowhere: every key asked for goes into a Fundliste, and nothing is
// filled, so the part comes back as it was.
class Werte {
 public:
  // Implicit, since but for learning the keys the filling takes a letter's
  // felder.
  Werte(const felder& f) : felder_(&f) {}
  explicit Werte(Fundliste& funde) : funde_(&funde) {}

  [[nodiscard]] std::optional<std::string_view> fuer(std::string_view schluessel) const;

 private:
  const felder* felder_ = nullptr;
  Fundliste* funde_ = nullptr;
};

// A placeholder with a value: text[start, ende) from its "[" to its "]",
// and the value.
struct Platzhalter {
  std::size_t start;
  std::size_t ende;
  std::string_view wert;
};

// The next placeholder from text[von] on that w has a value for, passing
// over the others. Placeholders do not overlap: to go through a text, start
// at 0 and go on from the end of each one found.
[[nodiscard]] std::optional<Platzhalter> naechsterPlatzhalter(std::string_view text,
                                                              std::size_t von, const Werte& w);

// Appends s to aus as escapeXML() writes it; whether s holds only white space.
bool haengeMaskiertAn(Puffer& aus, std::string_view s);

// s with each raw CR LF and each lone CR written as LF, as XML reads them.
[[nodiscard]] std::string mitZeilenvorschueben(std::string_view s);

// --- One paragraph's texts (vorlage_absatz.cpp) ------------------------------

// What filling a paragraph's text elements gave: whether a known
// placeholder was replaced, and whether then every working text is blank.
struct Ersetzung {
  bool geaendert = false;
  bool leer = false;
};

// Appends the paragraph absatz filled from w to aus, as fuelleAbsatz()
// writes it: unchanged where it holds no known placeholder or where the
// content of a text element holds markup.
[[nodiscard]] Ersetzung fuelleAbsatzIn(Puffer& aus, std::string_view absatz, const Werte& w);

// A stretch of a part filled (a text element, or a piece of a link
// target): the text that replaces s[start, ende).
struct Aenderung {
  std::size_t start;
  std::size_t ende;
  std::string text;
};

// The text elements that lie in the spannen of s (in order, not
// overlapping), read as the text of one paragraph and filled from w: each
// element's replacement, in order. Nothing when no known placeholder is
// found or the content of a text element holds markup.
[[nodiscard]] std::vector<Aenderung> fuelleTexteIn(std::string_view s,
                                                   const std::vector<Spanne>& spannen,
                                                   const Werte& w);

// --- Markup (vorlage_tagleser.cpp) -------------------------------------------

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
  [[nodiscard]] std::optional<Tag> naechstesMarkup();
  // The next tag, passing over comments, CDATA sections and processing
  // instructions; nullopt as naechstesMarkup() gives it.
  [[nodiscard]] std::optional<Tag> naechster();

  [[nodiscard]] bool kaputt() const { return kaputt_; }

 private:
  std::optional<Tag> unlesbar();

  std::string_view s_;
  std::size_t pos_ = 0;
  bool kaputt_ = false;
};

// Follows how the elements that a TagLeser reads nest.
class Verschachtelung {
 public:
  // Takes the next piece of markup; false where it breaks the nesting: an
  // end tag that does not end the element begun last, or a tag without a
  // name.
  [[nodiscard]] bool nimm(const Tag& t);
  // Whether no element is open: before the root element and after it. At
  // the end of the markup, whether every element begun was ended.
  [[nodiscard]] bool zu() const { return offen_.empty(); }

 private:
  std::vector<std::string_view> offen_;  // names of the open elements
};

// The value of the attribute name of the start or empty-element tag t of s,
// as it is written (references not decoded, without its quotes, which
// s[start - 1] is); nullopt when the tag has no such attribute, or where
// its attributes cannot be read up to it.
[[nodiscard]] std::optional<Spanne> attributwert(std::string_view s, const Tag& t,
                                                 std::string_view name);

// --- Blocks (vorlage_bloecke.cpp) --------------------------------------------

// The part filled, as fuelleXML() describes it, in the buffer it was
// written into.
[[nodiscard]] Puffer fuelleTeil(std::string_view xml, const Werte& w);

// --- Link targets (vorlage_linkziele.cpp) ------------------------------------

// A text part filled, as fuelleXML() describes it: the targets of its
// HYPERLINK fields, then its paragraphs.
[[nodiscard]] Puffer fuelleTextteil(std::string_view xml, const Werte& w);

// The relationship part filled from w, as fuelleBeziehungen() describes it.
[[nodiscard]] std::string fuelleBeziehungen(std::string_view xml, const Werte& w);

// --- Data parts (vorlage_daten.cpp) ------------------------------------------

// The data part filled from w, as fuelleElementtexte() describes it.
[[nodiscard]] std::string fuelleElementtexte(std::string_view xml, const Werte& w);

// --- Why a template cannot be used (vorlage_pruefen.cpp) ---------------------
//
// Each gives the <grund> of the message of Vorlage::oeffne(), as vorlage.h
// lists them.

// For the bytes of a file that archiv::Leser refused: an empty file, a
// compound file (a .doc, or a .docx that Word encrypted), a cut-off or
// damaged archive, or a file of another kind.
[[nodiscard]] std::unexpected<Fehler> keinPaket(std::string_view bytes);

// For a package without word/document.xml: an OpenDocument text, another
// OpenDocument or Office package, a folder zipped as a whole, or any other
// ZIP archive.
[[nodiscard]] std::unexpected<Fehler> ohneHauptdokument(const archiv::Leser& paket);

// Whether entry i of paket can go into a letter by its header: not
// encrypted, Stored or Deflate, and its name, byte for byte, not one of
// namen, to which it is added.
[[nodiscard]] Ergebnis<> pruefeKopf(const archiv::Leser& paket, std::size_t i,
                                    std::unordered_set<std::string_view>& namen);

// For the entry name (as stored) that cannot be read whole, by why.
[[nodiscard]] std::unexpected<Fehler> mangelhaft(std::string_view name, const archiv::Mangel& m);
