/*
 * Checks how placeholders such as [Firma] are filled in the element texts of XML parts, first on
 * short strings from a table of cases, then on a whole letter written from a template with bound
 * data. For the letter, each data part of the template and of the result goes through expat, which
 * yields the texts by element path and the bytes cut into alternating raw text and markup. The two
 * lists of pieces are compared index by index, which shows that nothing but texts with known
 * placeholders changed. The texts by path then show that the right values arrived.
 */
#include "vorlage.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archiv.h"
#include "briefwerte.h"
#include "vorlagentest.h"
#include "zeichenreferenz.h"

namespace {

TEST(Vorlage, FuelleElementtexte) {
  struct Fall {
    std::string name;
    std::string rein;
    std::string raus;  // empty: unchanged
  };
  // The values carry what filling has to handle: characters to be masked, an empty value, a value
  // that looks like a placeholder itself, all three kinds of line end, and bytes that XML or UTF-8
  // does not allow. The literal of "Steuer" is split because b is a hex digit: "\x01b" would be
  // read as a single escape.
  const felder f = {{"Firma", "A & B <C>"},
                    {"Name", "Erika"},
                    {"Leer", ""},
                    {"Klammer", "[Firma]"},
                    {"Zeilen", "eins\r\nzwei\rdrei\nvier"},
                    {"Steuer",
                     "a\x01"
                     "b\xFF"}};
  // Its CRLF lies outside the root element and has to survive, although line ends inside a changed
  // text become LF.
  const std::string erklaerung = "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n";
  // A text is rewritten only if a placeholder in it is filled; then its references become
  // characters and are masked anew, so &quot;[Firma]&quot; &#65; gives "A &amp; B &lt;C&gt;" A,
  // while the &amp; in the neighbouring element keeps its bytes. Values are not searched again:
  // [Klammer] ends as [Firma]. Malformed input, a foreign encoding or a document type returns the
  // whole part unchanged, even where [Name] stands before the error. The case with NUL bytes
  // passes its length, 21, because the literal would otherwise end at the first NUL.
  const std::vector<Fall> faelle = {
      {"ohne Platzhalter bleiben Texte und Referenzen",
       erklaerung + "<a x=\"[Firma]\"><b>T &amp; &#65; &quot; &#91;Unbekannt]</b>" +
           "<c>[Unbekannt] [firma] [] [ Name ]</c>\r\n</a>",
       ""},
      {"Referenzen eines geänderten Textes werden Zeichen, der Wert maskiert",
       erklaerung + "<a><b>&quot;[Firma]&quot; &#65;&amp;&lt;</b><c>&amp;</c></a>",
       erklaerung + "<a><b>\"A &amp; B &lt;C&gt;\" A&amp;&lt;</b><c>&amp;</c></a>"},
      {"Attribute bleiben, auch mit \">\" in Anführungszeichen",
       "<a x=\"[Firma]\"><b y='[Name]>' z=\"&amp;\">[Name]</b></a>",
       "<a x=\"[Firma]\"><b y='[Name]>' z=\"&amp;\">Erika</b></a>"},
      {"Kommentar, CDATA und Verarbeitungsanweisung bleiben",
       "<a><!-- [Firma] --><![CDATA[[Firma] & <b>]]><?pi [Firma]?>[Firma]</a>",
       "<a><!-- [Firma] --><![CDATA[[Firma] & <b>]]><?pi [Firma]?>A &amp; B &lt;C&gt;</a>"},
      {"gemischter Inhalt: jeder Text für sich", "<a>x [Name]<b/>[Name] y<c>[Name]</c></a>",
       "<a>x Erika<b/>Erika y<c>Erika</c></a>"},
      {"über eine Tag-Grenze ist kein Platzhalter", "<a>[Na<b/>me] <c>[Na</c>me]</a>", ""},
      {"über Kommentar und CDATA ist kein Platzhalter",
       "<a>[Na<!-- -->me] [Na<![CDATA[]]>me] [Na<?p?>me]</a>", ""},
      {"außerhalb des Wurzelelements wird nichts gefüllt",
       "<?xml version=\"1.0\"?><!-- [Name] --><a>[Name]</a><?p [Name]?>",
       "<?xml version=\"1.0\"?><!-- [Name] --><a>Erika</a><?p [Name]?>"},
      {"Platzhalter aus Referenzen, doppelte Klammern, Wert mit Klammern",
       "<a>&#91;Na&#109;e&#93; [[Name]] [Klammer]</a>", "<a>Erika [Erika] [Firma]</a>"},
      {"mehrere in einem Text, leerer Wert", "<a>[Leer]x[Name][Name]y[Leer]</a>",
       "<a>xErikaErikay</a>"},
      {"Zeilenumbrüche im Wert werden LF", "<a>[Zeilen]</a>", "<a>eins\nzwei\ndrei\nvier</a>"},
      {"Zeilenenden der Vorlage wie gelesen, Wagenrücklauf als Referenz bleibt",
       "<a>x\r\ny\rz&#13;&#xD;[Name]\r\n</a>", "<a>x\ny\nz&#13;&#13;Erika\n</a>"},
      {"ungültige Bytes und Steuerzeichen werden U+FFFD", "<a>\xC3[Steuer]</a>",
       "<a>\xEF\xBF\xBD"
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD</a>"},
      {"leeres und selbstschließendes Element", "<a><b/><c></c>[Name]</a>",
       "<a><b/><c></c>Erika</a>"},
      {"nicht verschachtelt", "<a><b>[Name]</a></b>", ""},
      {"nicht geschlossen", "<a>[Name]", ""},
      {"Endtag ohne Anfang", "<a>[Name]</a></b>", ""},
      {"Tag endet nicht", "<a>[Name]</a", ""},
      {"Kommentar endet nicht", "<a>[Name]<!-- </a>", ""},
      {"CDATA endet nicht", "<a>[Name]<![CDATA[</a>", ""},
      {"Kommentar, der mit \"<!-->\" beginnt", "<a><!--> [Name] -->[Name]</a>",
       "<a><!--> [Name] -->Erika</a>"},
      {"Tag ohne Namen", "<a>[Name]< /></a>", ""},
      {"NUL-Bytes wie in UTF-16", std::string("\xFF\xFE<\0a\0>\0[Name]</\0a\0>\0", 21), ""},
      {"andere Kodierung erklärt", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>[Name]</a>",
       ""},
      {"UTF-8 erklärt, mit Byte-Order-Mark",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding='utf-8'?><a>[Name]</a>",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding='utf-8'?><a>Erika</a>"},
      {"Dokumenttyp-Deklaration", "<!DOCTYPE a [<!ENTITY n \"[Name]\">]><a>[Name] &n;</a>", ""},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    const std::string raus = fuelleElementtexte(fall.rein, f);
    // An empty raus stands for the input itself, so the table cannot express a case whose result
    // is an empty string.
    EXPECT_EQ(raus, fall.raus.empty() ? fall.rein : fall.raus);
    // Without any values each input has to come back byte for byte, including those whose line
    // ends or references change when a text is filled.
    EXPECT_EQ(fuelleElementtexte(fall.rein, {}), fall.rein);
  }
}

// --- Letters with bound data -------------------------------------------------

// A data part as expat reads it: the text of each element by the path of
// element names ("cp:coreProperties/dc:creator"), CDATA sections included;
// and the part's bytes cut where expat reports markup (declaration, tags,
// comments, CDATA delimiters, processing instructions), raw text at even
// and markup at odd indices.
struct Datenteil {
  // Elements with the same path share one entry, their texts joined in document order.
  std::map<std::string, std::string> texte;
  // With n pieces of markup there are 2n + 1 entries, since empty raw texts are kept:
  // "<a>x<b/></a>" gives "", "<a>", "x", "<b/>", "", "</a>", "".
  std::vector<std::string> stuecke;

  // A missing element and one without text both give "".
  [[nodiscard]] std::string text(const std::string& pfad) const {
    const auto t = texte.find(pfad);
    return t == texte.end() ? "" : t->second;
  }
};

// Gives nullopt if expat rejects the input as not well-formed. The handlers capture nothing,
// because expat takes plain function pointers; they reach their shared state through the parser's
// user data.
std::optional<Datenteil> zerlege(std::string_view xml) {
  struct Zerleger {
    Datenteil d;
    // Holds the full path at each open level, not just the name, so the end tag only has to pop
    // one entry to be back at the parent.
    std::vector<std::string> pfad;
    std::vector<std::pair<std::size_t, std::size_t>> markup;  // start, length
  };
  static constexpr auto merke = [](void* arg) {
    const auto p = static_cast<XML_Parser>(arg);
    auto& z = *static_cast<Zerleger*>(XML_GetUserData(p));
    // The end of an empty-element tag has no bytes of its own.
    if (const int n = XML_GetCurrentByteCount(p); n > 0)
      z.markup.emplace_back(static_cast<std::size_t>(XML_GetCurrentByteIndex(p)), n);
  };
  Zerleger z;
  XML_Parser p = XML_ParserCreate("UTF-8");
  XML_SetUserData(p, &z);
  // The handlers need the parser itself to ask for the position and length of the current event,
  // so it is passed in place of the user data.
  XML_UseParserAsHandlerArg(p);
  XML_SetElementHandler(
      p,
      [](void* arg, const XML_Char* name, const XML_Char**) {
        merke(arg);
        auto& z = *static_cast<Zerleger*>(XML_GetUserData(static_cast<XML_Parser>(arg)));
        z.pfad.push_back(z.pfad.empty() ? name : z.pfad.back() + "/" + name);
      },
      [](void* arg, const XML_Char*) {
        merke(arg);
        static_cast<Zerleger*>(XML_GetUserData(static_cast<XML_Parser>(arg)))->pfad.pop_back();
      });
  XML_SetCharacterDataHandler(p, [](void* arg, const XML_Char* s, int n) {
    auto& z = *static_cast<Zerleger*>(XML_GetUserData(static_cast<XML_Parser>(arg)));
    // expat may deliver one text in several calls, and s is not NUL-terminated, hence the append
    // with a length.
    z.d.texte[z.pfad.back()].append(s, n);
  });
  XML_SetCommentHandler(p, [](void* arg, const XML_Char*) { merke(arg); });
  // The opening and closing delimiters are recorded as separate markup, which leaves the section's
  // content as a raw text of its own at an even index.
  XML_SetCdataSectionHandler(
      p, [](void* arg) { merke(arg); }, [](void* arg) { merke(arg); });
  XML_SetProcessingInstructionHandler(
      p, [](void* arg, const XML_Char*, const XML_Char*) { merke(arg); });
  XML_SetXmlDeclHandler(p, [](void* arg, const XML_Char*, const XML_Char*, int) { merke(arg); });
  // The whole part is passed in one final call, so the byte indices are offsets into xml and an
  // element left open at the end counts as an error.
  const bool gut = XML_Parse(p, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(p);
  if (!gut) return std::nullopt;
  std::size_t pos = 0;
  // The handlers ran in document order, so start never lies before pos; tags that touch give an
  // empty raw text, which keeps markup at odd indices.
  for (const auto& [start, laenge] : z.markup) {
    z.d.stuecke.emplace_back(xml.substr(pos, start - pos));
    z.d.stuecke.emplace_back(xml.substr(start, laenge));
    pos = start + laenge;
  }
  z.d.stuecke.emplace_back(xml.substr(pos));
  return z.d;
}

// Whether the raw text holds, after its references are decoded, a
// placeholder of a key of f.
bool hatPlatzhalter(std::string_view roh, const felder& f) {
  // A bracket or letter of a placeholder may be written as a reference: "&#91;Firma]" is found
  // only once it is decoded to "[Firma]".
  const std::string text = zeichenreferenz::dekodiere(roh);
  return std::ranges::any_of(
      f, [&](const auto& e) { return text.find("[" + e.first + "]") != std::string::npos; });
}

// The letter's part differs from the template's only in raw texts that held
// a known placeholder; markup, CDATA sections and all other texts are the
// same bytes.
void pruefeNurTexteGeaendert(const Datenteil& vorher, const Datenteil& nachher, const felder& f) {
  // A different count ends this function before nachher is indexed out of range, but the calling
  // test goes on.
  ASSERT_EQ(nachher.stuecke.size(), vorher.stuecke.size());
  for (std::size_t i = 0; i < vorher.stuecke.size(); ++i) {
    const bool markup = i % 2 == 1;
    // CDATA content sits at an even index like other text and is recognised by the delimiter
    // before it; a [Firma] inside it must stay.
    const bool cdata = i > 0 && vorher.stuecke[i - 1].starts_with("<![CDATA[");
    // Texts with a known placeholder are passed over here; the caller checks what became of them
    // by their paths.
    if (markup || cdata || !hatPlatzhalter(vorher.stuecke[i], f)) {
      EXPECT_EQ(nachher.stuecke[i], vorher.stuecke[i]) << i;
    }
  }
}

// Word's content controls bound to the core and extended properties and to
// a custom XML part: the letter's bound data hold the values, so a word
// processor shows them, and nothing else in those parts changed.
TEST_F(Brief, GebundeneDatenHaltenDieWerte) {
  const std::string ziel = pfad("gebunden.docx");
  ASSERT_TRUE(schreibeBrief(geoeffnet("gebunden.docx"), ziel, briefwerte));
  auto teile = pruefePaket(vorlage("gebunden.docx"), ziel);
  // The itemProps part, the relationships and the content types were
  // compared byte for byte there; these four are filled.
  std::vector<std::string> namen;
  for (const auto& [name, inhalt] : teile) namen.push_back(name);
  EXPECT_EQ(namen, (std::vector<std::string>{"customXml/item1.xml", "docProps/app.xml",
                                             "docProps/core.xml", "word/document.xml"}));

  // The controls' own text in the document is filled as before.
  std::vector<std::string> absaetze = {"Autor: Erika Mustermann",
                                       "Titel: Bewerbung bei Beispiel & Co. KG <Entwurf>",
                                       "Firma: Beispiel & Co. KG"};
  // Each pair of datenfelder serves twice: here as a paragraph "element: value", below as the
  // element's path under Bewerbung in the custom XML part.
  for (const auto& [schluessel, element] : datenfelder)
    absaetze.push_back(element + ": " + briefwerte.at(schluessel));
  EXPECT_EQ(texteVon(teile["word/document.xml"]), absaetze);

  const archiv::Leser v = oeffne(vorlage("gebunden.docx"));
  std::map<std::string, Datenteil> daten;
  for (const char* name : {"docProps/core.xml", "docProps/app.xml", "customXml/item1.xml"}) {
    SCOPED_TRACE(name);
    const auto vorher = zerlege(v.lies(*v.findeOhneGross(name)).value());
    const auto nachher = zerlege(teile[name]);
    // Both results must exist before they are dereferenced; the message shows the letter's part
    // that may have failed to parse.
    ASSERT_TRUE(vorher && nachher) << teile[name];
    pruefeNurTexteGeaendert(*vorher, *nachher, briefwerte);
    daten[name] = *nachher;
  }
  const Datenteil& kern = daten["docProps/core.xml"];
  const std::string titel = "Bewerbung bei Beispiel & Co. KG <Entwurf>";
  EXPECT_EQ(kern.text("cp:coreProperties/dc:creator"), "Erika Mustermann");
  EXPECT_EQ(kern.text("cp:coreProperties/cp:lastModifiedBy"), "Erika Mustermann");
  EXPECT_EQ(kern.text("cp:coreProperties/dc:title"), titel);
  EXPECT_EQ(kern.text("cp:coreProperties/dc:subject"), "Anschreiben & Lebenslauf");
  // A key without a value stays in the text, brackets included.
  EXPECT_EQ(kern.text("cp:coreProperties/cp:keywords"), "[Unbekannt]");
  // The texts from expat are already decoded, so only the raw bytes show that the ampersand and
  // both angle brackets are written as references.
  EXPECT_NE(teile["docProps/core.xml"].find(
                "<dc:title>Bewerbung bei Beispiel &amp; Co. KG &lt;Entwurf&gt;</dc:title>"),
            std::string::npos);
  const Datenteil& app = daten["docProps/app.xml"];
  EXPECT_EQ(app.text("Properties/Company"), "Beispiel & Co. KG");
  EXPECT_EQ(app.text("Properties/TitlesOfParts/vt:vector/vt:lpstr"), titel);
  const Datenteil& eigene = daten["customXml/item1.xml"];
  for (const auto& [schluessel, element] : datenfelder) {
    SCOPED_TRACE(element);
    EXPECT_EQ(eigene.text("Bewerbung/" + element), briefwerte.at(schluessel));
  }
  // The attribute, the comment and the CDATA section keep their [Firma].
  EXPECT_EQ(eigene.text("Bewerbung/Notiz"), "vor [Firma] nach Beispiel & Co. KG");
  // Attributes and comments are not among the texts by path, so they are looked up in the raw
  // bytes.
  EXPECT_NE(teile["customXml/item1.xml"].find(
                "<Bewerbung xmlns=\"urn:anschreibmeister:bewerbung\" quelle=\"[Firma]\">"
                "<!-- [Firma] aus der Liste -->"),
            std::string::npos);
}

}  // namespace
