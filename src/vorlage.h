// Filling a letter's values into the template and writing the letter.
//
// The filling works on the raw XML text of one package part. Each paragraph
// ("<w:p ...>" or "<w:p>" up to its "</w:p>") reads the contents of its text
// elements ("<w:t>", "<w:t ...>"; not deleted text, tabs or field codes) as
// one string, in which every placeholder that felder has a value for is
// replaced, also when the word processor split it over several runs. A
// placeholder is "[", a key of 1 to 40 characters (code points, line breaks
// included) without square brackets, and "]"; its value is the one
// wertFuer() gives for the key, exactly or as it looks. The value takes the
// formatting of the run that holds the "[". Everything else stays byte for
// byte; bytes that are not UTF-8 are carried along in unchanged paragraphs.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fehler.h"

// Placeholder key ("Firma", "Mein Name", ...) to the value of one letter.
using felder = std::map<std::string, std::string, std::less<>>;

// The value for a placeholder whose key was typed as schluessel (the text
// between the brackets): the value of that key exactly; where f has none,
// the value of the key schluessel looks like, which it differs from only by
// characters Word types where the eye sees a blank or a hyphen: a no-break
// space (U+00A0) or narrow no-break space (U+202F) for a blank, a
// non-breaking hyphen (U+2011) for "-", an optional hyphen (U+00AD) or a
// zero-width character (U+200B, U+200C, U+200D, U+2060, U+FEFF) where the
// key has nothing. So "[Mein Name]" typed with Ctrl+Shift+Space is filled
// as "Mein Name". nullopt when neither is a key of f. Every filling looks
// values up so.
[[nodiscard]] std::optional<std::string_view> wertFuer(const felder& f,
                                                       std::string_view schluessel);

// The key as a console line shows it to a user, so that one typed with
// invisible characters reads as typed: each of the characters wertFuer()
// looks through written as its German name, "<geschütztes Leerzeichen>"
// (U+00A0), "<schmales geschütztes Leerzeichen>" (U+202F), "<bedingter
// Trennstrich>" (U+00AD, Word's name for the optional hyphen),
// "<geschützter Bindestrich>" (U+2011), "<unsichtbares Zeichen>" (the
// zero-width ones); every other character that text::zitiert() escapes as
// not printable written as it escapes it ("\t", "\u2009", "\xff" for a byte
// that is no UTF-8); everything else, the blank, quotes and backslashes
// included, as it is. Without brackets: "Mein Telefon " keeps its blank.
[[nodiscard]] std::string sichtbar(std::string_view schluessel);

struct Fuellung {
  std::string text;        // the paragraph's new XML, the input when unchanged
  bool geaendert = false;  // at least one known placeholder was replaced
  bool leer = false;       // changed, and every text element now blank
};

// Fills one paragraph, "<w:p" up to its "</w:p>". In a changed paragraph every
// text element is written anew with the start tag <w:t xml:space="preserve">
// and its text through escapeXML; the bytes between the elements stay. The
// elements that Word and LibreOffice write for a non-breaking and an
// optional hyphen, <w:noBreakHyphen/> and <w:softHyphen/>, count as the
// characters they stand for (U+2011, U+00AD), so "[Meine E-Mail]" typed
// with Ctrl+Shift+- is a placeholder (see wertFuer()); one inside a
// placeholder that is replaced goes with it, any other stays as it is.
// No text element of a changed paragraph keeps a line break in its text:
// - a line break of a value (LF, CR LF or a lone CR, as a cell with
//   Alt+Enter holds it) becomes a line break of the run: the text element
//   ends, <w:br/> follows, and a new text element with the preserving start
//   tag goes on, so the value keeps the run's formatting;
// - the template's own raw line breaks are read as XML reads them, as one
//   line feed each (CR LF included), which Word and LibreOffice show as a
//   blank, and are written as that blank; a CR the template writes as a
//   reference (&#13;) shows as a line break and becomes <w:br/>;
// - a CR directly followed by a LF is one break, also where the CR ends one
//   value and the LF begins the next placeholder's value or the template's
//   text behind it in the same text element.
// Breaks count as white space for the blank flag. A text element written
// self-closing with attributes (<w:t xml:space="x"/>) is empty and stays as
// it is. If any text element's content holds markup (a "<"), the paragraph
// cannot be filled safely and comes back unchanged.
[[nodiscard]] Fuellung fuelleAbsatz(std::string_view absatz, const felder& f);

// Fills every paragraph of one package part. A changed paragraph that
// became blank is removed whole, with its text, tabs, breaks, inline
// pictures and any complex field wholly inside it, also where it is the only
// block of a content control (w:sdtContent may be empty). What it holds that
// must not vanish moves, in its order, to a paragraph beside it:
// - the markers of pairs, each whole: w:bookmarkStart/End,
//   w:commentRangeStart/End, w:permStart/End, w:moveFromRangeStart/End,
//   w:moveToRangeStart/End;
// - of each run with a comment reference (w:commentReference) or a floating
//   drawing (wp:anchor, or VML in w:pict or w:object styled
//   "position:absolute"): the run's tags, its w:rPr and those children.
// They go to the start of the next paragraph of the same cell, text box,
// header, footer or body, behind its w:pPr, else to the end of the previous
// one; content controls between are passed, tables are not, nor markers
// of pairs, references to comments or notes, or drawings (wp:anchor,
// w:pict, w:object) that stand between blocks. Blank paragraphs that follow one another go
// together, and all they hold moves so; a "<w:p .../>" that takes markers
// is written open. Text outside paragraphs changes only there.
// A blank paragraph stays, emptied (its text elements as filled, all else as
// it was):
// - as the last block of a table cell (or of the content control the cell
//   ends with), which must end with a paragraph, or as the last paragraph
//   left in a text box, header or footer;
// - where no paragraph that stays stands beside it (or beside the blank
//   ones it goes with), only tables, such things between blocks or the ends
//   of its cell, text box, header, footer or body: the last of them stays,
//   with what the others hold, if any holds something to move or tables or
//   such things lie on both sides (Word would join two tables); else all go;
// - when it ends a section (a w:sectPr in it), holds a footnote or endnote
//   reference (which shows), or a w:fldChar of a complex field not begun
//   and ended inside it (a separate or end without its begin, a begin
//   without its end, a type other than begin, separate and end);
// - when it holds VML in w:pict or w:object that does not float, or
//   something to move where it cannot be moved alone: a marker, drawing or
//   comment reference inside anything but hyperlinks, smart tags, inline
//   content controls and custom XML, simple fields, insertions (w:ins,
//   w:moveTo) and text direction (w:dir, w:bdo), such as deleted text or
//   alternative content; a marker inside a run; a drawing or comment
//   reference outside one.
// Paragraphs holding text boxes have their own text filled and the text
// boxes' paragraphs filled one by one; such a paragraph is never removed. A
// self-closing "<w:p .../>" is an empty paragraph and stays. A paragraph is
// filled only where its start tag reads "<w:p>" or "<w:p " and attributes;
// one without text boxes also only where its end tag reads "</w:p>" and no
// other "</w:p>" stands inside it (in a comment, a CDATA section, a
// processing instruction or a tag). Other paragraphs stay as they are. A
// part whose markup is not well nested comes back unchanged.
//
// Before the paragraphs, the targets of the part's HYPERLINK fields are
// filled: in a complex field the instruction read from its w:instrText
// elements as one text (up to its w:fldChar "separate"; a placeholder may
// reach over several of them), in a simple one its attribute w:instr. Of
// an instruction "HYPERLINK" (in any case), its address (the first
// argument that is no switch) and the argument of \l are targets, filled
// as fuelleBeziehungen() fills a target; its screen tip (\o) and every
// other field stay as they are. A w:instrText that a value went into, or
// whose placeholder reached into it, is written anew through escapeXML();
// a w:instr as an attribute value. A field whose w:instrText holds markup
// stays as it is.
[[nodiscard]] std::string fuelleXML(std::string_view xml, const felder& f);

// "&" as "&amp;", "<" as "&lt;", ">" as "&gt;"; quotes stay. Each byte that is
// not valid UTF-8, and each character XML does not allow (U+0000..U+0008,
// U+000B, U+000C, U+000E..U+001F, U+FFFE, U+FFFF), becomes U+FFFD, so the
// result is always valid character data.
[[nodiscard]] std::string escapeXML(std::string_view s);

// Whether the package entry of this name is filled: exactly
// "word/document.xml", or beginning with "word/header" or "word/footer"
// (case-sensitive, bytes).
[[nodiscard]] bool istTextTeil(std::string_view name);

// Whether the package entry of this name is a data part, whose element texts
// are filled by fuelleElementtexte(): exactly "docProps/core.xml" (title,
// author, ...), "docProps/app.xml" (company, ...) or "customXml/item" + one
// or more ASCII digits + ".xml" (custom XML data). These are the parts
// content controls are bound to (w:dataBinding), and a word processor shows
// a bound control's data, not its text in the document. Compared
// case-sensitive, as bytes: "customXml/itemProps1.xml", "customXml/_rels/..."
// and "docProps/custom.xml" are no data parts.
[[nodiscard]] bool istDatenTeil(std::string_view name);

// Whether the package entry of this name is the relationship part of a
// text part, whose link targets are filled by fuelleBeziehungen(): exactly
// "word/_rels/document.xml.rels", or beginning with "word/_rels/header" or
// "word/_rels/footer" (case-sensitive, bytes).
[[nodiscard]] bool istBeziehungsTeil(std::string_view name);

// Fills the targets of the external links in a relationship part: the
// Target of each Relationship whose TargetMode is "External" (a hyperlink's
// "mailto:[Meine E-Mail]"). A target is a URI, and the template may write
// its brackets and the blanks of its key as typed or percent-escaped
// ("mailto:%5BMeine E-Mail%5D", as LibreOffice writes it, or
// "%5BMeine%20E-Mail%5D"), in either case of hex digit: a placeholder is
// found in the target with its escapes decoded, its value looked up as in
// a paragraph. Only the placeholder is replaced, by its value escaped as
// data: every byte but A-Z, a-z, 0-9 and "-._~@+" as "%" and two
// upper-case hex digits ("Müller & Söhne" is
// "M%C3%BCller%20%26%20S%C3%B6hne"), and a line end of the value as
// "%20"; "@" and "+" stay, as e-mail addresses and telephone numbers mean
// them (a web server may read a "+" in a query as a blank). The rest of
// the target keeps the template's text; a changed Target is written anew
// as an attribute value (escapeXML(), and &quot; or &apos; for its quote).
// Every other relationship, every target without a placeholder that has a
// value, and every other byte stay; a part whose markup is not well nested
// comes back unchanged.
[[nodiscard]] std::string fuelleBeziehungen(std::string_view xml, const felder& f);

// Fills one data part. There are no paragraphs: each element text, the
// character data between two pieces of markup (tags, comments, CDATA
// sections, processing instructions) inside the root element, is one string,
// so a placeholder never reaches across a tag or a comment. Its character
// references are decoded as in a paragraph, every placeholder whose key is in
// f is replaced by its value, and the text is written back through
// escapeXML(). Line breaks: in a value each line end (CR LF, CR or LF)
// becomes one LF, which a parser reads as the line break it is; in the
// template's text a literal line end is written as the LF a parser reads for
// it, and a carriage return written as a reference (&#13;) stays "&#13;", so
// the text reads as before apart from the values. Texts without a known
// placeholder (their references included), attributes, comments, CDATA
// sections, processing instructions and everything outside the root element
// stay byte for byte. A part whose markup does not nest or does not end,
// that holds a document type declaration, or that is not UTF-8 (a NUL byte,
// as UTF-16 has, or a declaration naming another encoding) comes back
// unchanged.
[[nodiscard]] std::string fuelleElementtexte(std::string_view xml, const felder& f);

// A template opened for letters: the file read whole at opening, every
// entry checked and prepared as its letters take it, so that any number of
// letters is written from it without reading the file again. A run opens
// each of its templates once. schreibeBrief() only reads a Vorlage.
class Vorlage {
 public:
  // Reads, checks and prepares the template at pfad (UTF-8 path). Every
  // entry is read whole: a Deflate entry inflates completely and validly,
  // each entry to its declared size, with its declared checksum. Error, when
  // the template cannot be used:
  //   die Vorlage "<pfad>" lässt sich nicht öffnen: <grund>
  // with the path as dateien::zitiert writes it. <grund> is the platform's
  // own text for a file it cannot read; for the others it says what
  // happened and what to do, each told from the bytes, in this order:
  // - no byte:
  //   "die Datei ist leer. Öffnen Sie sie in Word, schreiben Sie Ihren Brief
  //   hinein und speichern Sie sie, oder nehmen Sie wieder die
  //   Beispielvorlage."
  // - a compound file (D0 CF 11 E0 A1 B1 1A E1) with the streams
  //   EncryptionInfo and EncryptedPackage, a .docx that Word encrypted:
  //   "die Datei ist mit einem Kennwort zum Öffnen verschlüsselt. Öffnen Sie
  //   sie in Word mit dem Kennwort, löschen Sie es unter Datei →
  //   Informationen → Dokument schützen → Mit Kennwort verschlüsseln und
  //   speichern Sie die Vorlage."
  // - any other compound file, taken for a .doc:
  //   "die Datei ist ein Word-Dokument im alten Format .doc, sie trägt nur
  //   die Endung .docx. Öffnen Sie sie in Word und speichern Sie sie mit
  //   Datei → Speichern unter als „Word-Dokument (*.docx)“."
  // - no ZIP archive, beginning as one (a local header) without an end
  //   record (archiv::KeinArchiv::abgeschnitten):
  //   "die Datei ist unvollständig: ihr Ende fehlt, wohl weil sie nicht ganz
  //   kopiert oder heruntergeladen wurde. Kopieren Sie die Vorlage noch
  //   einmal von dort, wo sie herkommt, oder nehmen Sie eine heile Kopie,
  //   etwa aus einer Sicherung."
  // - no ZIP archive, though an end record is there (beschaedigt):
  //   "die Datei ist beschädigt: ihr Inhaltsverzeichnis lässt sich nicht
  //   lesen. <reparieren>"
  // - no ZIP archive otherwise:
  //   "die Datei ist kein Word-Dokument im Format .docx, sie trägt nur diese
  //   Endung. Öffnen Sie sie in dem Programm, mit dem sie geschrieben wurde,
  //   und speichern Sie sie dort als Word-Dokument (.docx)."
  // - a ZIP archive without an entry "word/document.xml", by the first that
  //   fits: a mimetype entry that begins
  //   "application/vnd.oasis.opendocument.text" (an .odt):
  //   "die Datei ist ein OpenDocument-Text (.odt), etwa aus LibreOffice, sie
  //   trägt nur die Endung .docx. Öffnen Sie sie in LibreOffice Writer und
  //   speichern Sie sie mit Datei → Speichern unter als „Word 2007–365
  //   (.docx)“."
  //   one that begins "application/vnd.oasis.opendocument.spreadsheet" or
  //   "...presentation": <anderes> with <was> "eine Tabelle aus LibreOffice
  //   Calc (.ods)" or "eine Präsentation aus LibreOffice Impress (.odp)";
  //   an entry "<ordner>/word/document.xml", a folder zipped as a whole (the
  //   first such entry names it, as stored, quoted as text::zitiert writes
  //   it): "die Datei ist ein ZIP-Archiv mit dem ganzen Ordner "<ordner>"
  //   darin, kein Word-Dokument. Nehmen Sie die ursprüngliche .docx-Datei,
  //   oder packen Sie nur den Inhalt dieses Ordners (alles darin markieren,
  //   dann „Senden an → ZIP-komprimierter Ordner“) und benennen Sie die neue
  //   ZIP-Datei in .docx um."
  //   an entry "xl/workbook.xml" or "ppt/presentation.xml": <anderes> with
  //   <was> "eine Excel-Arbeitsmappe (.xlsx)" or "eine
  //   PowerPoint-Präsentation (.pptx)";
  //   else: "die Datei ist ein ZIP-Archiv, aber kein Word-Dokument: das
  //   Hauptdokument word/document.xml fehlt. Nehmen Sie als Vorlage ein
  //   Word-Dokument (.docx), etwa wieder die Beispielvorlage."
  //   where <anderes> is "die Datei ist <was>, kein Word-Dokument. Nehmen
  //   Sie als Vorlage ein Word-Dokument (.docx), etwa wieder die
  //   Beispielvorlage."
  // - the first entry at fault in the template's order, each entry checked
  //   in this order, <name> as stored, quoted as text::zitiert writes it:
  //   encrypted by a ZIP tool: "der Eintrag "<name>" ist mit einem Kennwort
  //   geschützt, das ein Packprogramm wie 7-Zip gesetzt hat. Nehmen Sie die
  //   Vorlage ohne Kennwort, wie Word sie gespeichert hat."
  //   any method but Stored and Deflate: "der Eintrag "<name>" ist mit einem
  //   unbekannten Verfahren gepackt. Nehmen Sie die Vorlage, wie Word sie
  //   gespeichert hat, oder packen Sie sie mit dem Verfahren „Deflate“ neu."
  //   a name, byte for byte, that an entry before it has: "der Eintrag
  //   "<name>" steht zweimal darin. <reparieren>"
  //   its content, as archiv::Leser::liesGanz reads it (archiv::Mangel):
  //   "der Eintrag "<name>" ist beschädigt: <was>. <reparieren>" with <was>
  //   "seine gepackten Daten sind ungültig" (daten), "seine Prüfsumme stimmt
  //   nicht" (pruefsumme), "er ist entpackt größer, als die Datei angibt"
  //   (ueberAngabe), "er ist entpackt kleiner, als die Datei angibt"
  //   (unterAngabe), "er lässt sich nicht lesen" (unlesbar); and over
  //   archiv::groessterEintrag (ueberGrenze): "der Eintrag "<name>" ist
  //   entpackt größer als 1 GB, mehr, als das Programm liest. Nehmen Sie
  //   große Bilder oder Videos aus der Vorlage heraus und speichern Sie sie
  //   noch einmal."
  // where <reparieren> is "Öffnen Sie die Vorlage in Word, lassen Sie Word
  // sie wiederherstellen und speichern Sie sie noch einmal als .docx, oder
  // nehmen Sie eine heile Kopie, etwa aus einer Sicherung." A stored entry
  // is compressed at opening; should that fail (memory), the ZIP layer's
  // "add <name>: <grund>" stands as <grund>. Opening creates nothing and
  // leaves the file as it is.
  [[nodiscard]] static Ergebnis<Vorlage> oeffne(std::string_view pfad);

  // Every placeholder key the template holds, as typed between the
  // brackets, whether or not a letter has a value for it (a misspelt
  // "Frima" too), each once, in the order first found: the entries in the
  // template's order, each from its start. Found where the filling looks:
  // in the combined text of each paragraph of the text parts (a
  // placeholder Word split over runs counts whole), in the element texts of
  // the data parts, and in link targets (decoded: "Meine E-Mail" of
  // "mailto:%5BMeine%20E-Mail%5D"): those of the relationship parts, and
  // those of a text part's HYPERLINK fields, which count before its
  // paragraphs. Found when the template is opened; an entry that cannot be
  // read adds none (its letter fails at it).
  [[nodiscard]] const std::vector<std::string>& schluessel() const;

  Vorlage(Vorlage&&) noexcept;
  Vorlage& operator=(Vorlage&&) noexcept;
  ~Vorlage();

 private:
  struct Inhalt;  // the prepared entries (vorlage_brief.cpp)
  explicit Vorlage(std::unique_ptr<Inhalt> inhalt);
  friend Ergebnis<> schreibeBrief(const Vorlage& vorlage, std::string_view ziel, const felder& f);

  std::unique_ptr<Inhalt> inhalt_;  // never null but in a moved-from Vorlage
};

// Writes the letter ziel (UTF-8 path) from the opened template: every entry
// of the template in its order and with its header, Deflate-compressed, the
// text parts (istTextTeil), data parts (istDatenTeil) and relationship
// parts (istBeziehungsTeil) filled with f.
// Written to ziel + ".tmp", closed, then renamed to ziel. Errors are the
// platform's, unchanged (creating the ".tmp" file, writing, renaming; the
// ZIP layer's "add <name>: <grund>" where memory fails compressing): the
// template was read and checked whole at opening. A failure before the
// rename leaves neither the ".tmp" file nor a file at ziel; a failed rename
// leaves the complete ".tmp" file. An entry that goes in unfilled is taken
// as prepared at opening: Deflate data as the template holds them, a
// picture the template stores uncompressed compressed once, not once per
// letter; so is a part to fill that holds no placeholder (Vorlage::
// schluessel() finds none in it), which the filling would leave as it is.
[[nodiscard]] Ergebnis<> schreibeBrief(const Vorlage& vorlage, std::string_view ziel,
                                       const felder& f);
