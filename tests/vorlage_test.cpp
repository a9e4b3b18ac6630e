#include "vorlage.h"

#include <expat.h>
#include <gtest/gtest.h>
#include <re2/re2.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "absatztexte.h"
#include "archiv.h"
#include "briefwerte.h"
#include "dateien.h"
#include "text.h"
#include "vorlage_intern.h"
#include "zeichenreferenz.h"

namespace {

// --- XML seen through a real parser ----------------------------------------

std::vector<std::string> texteVon(std::string_view xml) {
  auto t = absatzTexte(xml);
  EXPECT_TRUE(t.has_value()) << "not well-formed:\n" << xml;
  return t.value_or(std::vector<std::string>{});
}

// A part around some body XML, so that the parser knows the prefix w:.
std::string teil(std::string_view body) {
  return R"(<w:document xmlns:w="urn:w" xmlns:wps="urn:wps" xmlns:v="urn:v" xmlns:wp="urn:wp"><w:body>)" +
         std::string(body) + "</w:body></w:document>";
}

std::string absatz(std::string_view text) {
  return "<w:p><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>";
}

// What a word processor needs of a part. Of the blocks: every table cell
// ends with a paragraph (a content control it ends with counts by its own
// last block), every text box keeps one, a paragraph's properties come
// first in it. Of the markers: every bookmark, comment, permission and move
// range that is begun ends, by w:id, and every end has its beginning; every
// complex field that begins ends, and none separates or ends outside one.
// Also counts what must never vanish with a paragraph (references to notes
// and comments, floating drawings), lists every marker in document order,
// and notes for each paragraph the markers in it and where it stands.
struct Pruefer {
  struct Rahmen {
    std::string name;
    char letzter = ' ';  // the last block: 'p', 'x' for any other, ' ' none
    int absaetze = 0;
  };
  // A paragraph, in the order the paragraphs start.
  struct Absatz {
    std::string marken;  // the markers in it, without prefix, each followed by a blank
    std::string stil;    // its w:pStyle
    int eltern = 0;      // the element it stands in, by number
    int platz = 0;       // its place among that element's children
    // It holds what keeps an emptied line: a field character, a reference
    // to a note, VML that does not float.
    bool fest = false;
  };
  struct Element {
    int nummer;
    int kinder = 0;
  };
  std::vector<Rahmen> offen;
  std::map<std::string, int> bereiche;  // pair and id: begun and not yet ended
  int felder = 0;                       // complex fields begun and not yet ended
  int verweise = 0;
  std::vector<std::string> folge;  // every marker and anchor: name and w:id
  std::vector<Absatz> absaetze;
  std::vector<std::string> fehler;
  std::vector<Element> elemente{{0}};  // open, the part's root outside
  std::vector<std::size_t> inAbsatz;   // the paragraphs open, by index
  int naechsteNummer = 1;
  int vmlTiefe = 0;  // elements open from the w:pict or w:object read last on
  bool schwebt = false;

  static std::string attribut(const XML_Char** atts, std::string_view name) {
    for (; *atts; atts += 2)
      if (name == atts[0]) return atts[1];
    return "";
  }
  void marke(std::string_view n, const XML_Char** atts) {
    const bool verweis = n == "w:footnoteReference" || n == "w:endnoteReference" ||
                         n == "w:commentReference" || n == "wp:anchor" || n == "w:pict" ||
                         n == "w:object";
    if (verweis) ++verweise;
    if (n == "w:fldChar") {
      const std::string typ = attribut(atts, "w:fldCharType");
      if (typ == "begin") ++felder;
      if ((typ == "separate" || typ == "end") && felder == 0)
        fehler.push_back("w:fldChar " + typ + " außerhalb eines Felds");
      if (typ == "end" && felder > 0) --felder;
    }
    bool paarmarke = false;
    for (const std::string paar :
         {"w:bookmark", "w:commentRange", "w:perm", "w:moveFromRange", "w:moveToRange"}) {
      const std::string id = paar + " " + attribut(atts, "w:id");
      if (n == paar + "Start") ++bereiche[id];
      if (n == paar + "End" && --bereiche[id] < 0) {
        fehler.push_back(id + " endet ohne Anfang");
        bereiche[id] = 0;
      }
      paarmarke = paarmarke || n == paar + "Start" || n == paar + "End";
    }
    if (!verweis && !paarmarke) return;
    folge.push_back(std::string(n) + " " + attribut(atts, "w:id"));
    if (!inAbsatz.empty())
      absaetze[inAbsatz.back()].marken += std::string(n.substr(n.find(':') + 1)) + " ";
  }
  void absatz(std::string_view n, const XML_Char** atts) {
    Element& eltern = elemente.back();
    if (!inAbsatz.empty() && n == "w:pPr" && eltern.kinder != 1)
      fehler.push_back("w:pPr steht nicht vorn im Absatz");
    if (n == "w:p") {
      inAbsatz.push_back(absaetze.size());
      absaetze.push_back({.eltern = eltern.nummer, .platz = eltern.kinder});
    }
    if (inAbsatz.empty()) return;
    Absatz& a = absaetze[inAbsatz.back()];
    if (n == "w:pStyle") a.stil = attribut(atts, "w:val");
    if (n == "w:fldChar" || n == "w:footnoteReference" || n == "w:endnoteReference") a.fest = true;
    if (n == "w:pict" || n == "w:object") {
      vmlTiefe = 1;
      schwebt = false;
    } else if (vmlTiefe > 0) {
      ++vmlTiefe;
      schwebt = schwebt || attribut(atts, "style").find("position:absolute") != std::string::npos;
    }
  }

  static void start(void* d, const XML_Char* name, const XML_Char** atts) {
    auto& p = *static_cast<Pruefer*>(d);
    const std::string_view n = name;
    ++p.elemente.back().kinder;
    p.absatz(n, atts);
    p.elemente.push_back({p.naechsteNummer++});
    if (n == "w:tc" || n == "w:txbxContent" || n == "w:sdtContent")
      p.offen.push_back({std::string(n)});
    p.marke(n, atts);
  }
  static void ende(void* d, const XML_Char* name) {
    auto& p = *static_cast<Pruefer*>(d);
    const std::string_view n = name;
    p.elemente.pop_back();
    if (p.vmlTiefe > 0 && --p.vmlTiefe == 0 && !p.schwebt && !p.inAbsatz.empty())
      p.absaetze[p.inAbsatz.back()].fest = true;
    if (n == "w:p") p.inAbsatz.pop_back();
    if (p.offen.empty()) return;
    if (n == "w:p" || n == "w:tbl") {
      p.offen.back().letzter = n == "w:p" ? 'p' : 'x';
      if (n == "w:p") ++p.offen.back().absaetze;
      return;
    }
    if (n != p.offen.back().name) return;
    const Rahmen r = p.offen.back();
    p.offen.pop_back();
    if (n == "w:tc" && r.letzter != 'p') p.fehler.push_back("w:tc endet nicht mit einem Absatz");
    if (n == "w:txbxContent" && r.absaetze == 0) p.fehler.push_back("w:txbxContent ohne Absatz");
    if (n == "w:sdtContent" && !p.offen.empty()) {
      p.offen.back().letzter = r.letzter == ' ' ? 'x' : r.letzter;
      p.offen.back().absaetze += r.absaetze;
    }
  }
};

// What Pruefer finds in a well-formed part.
Pruefer pruefe(std::string_view xml) {
  Pruefer p;
  XML_Parser x = XML_ParserCreate("UTF-8");
  XML_SetUserData(x, &p);
  XML_SetElementHandler(x, Pruefer::start, Pruefer::ende);
  EXPECT_EQ(XML_Parse(x, xml.data(), static_cast<int>(xml.size()), 1), XML_STATUS_OK);
  XML_ParserFree(x);
  if (p.felder != 0) p.fehler.push_back(std::to_string(p.felder) + " Felder ohne Ende");
  for (const auto& [id, zahl] : p.bereiche)
    if (zahl != 0) p.fehler.push_back(id + " endet nicht");
  return p;
}

// The markers of each paragraph (Pruefer::Absatz::marken), in the order the
// paragraphs start.
std::vector<std::string> markenVon(const Pruefer& p) {
  std::vector<std::string> aus;
  for (const Pruefer::Absatz& a : p.absaetze) aus.push_back(a.marken);
  return aus;
}

std::vector<std::string> blockFehler(std::string_view xml) { return pruefe(xml).fehler; }

// --- One paragraph -------------------------------------------------------------

TEST(Vorlage, BeispielMitDreiLaeufen) {
  const std::string rein =
      "<w:p><w:r><w:t>Bewerbung bei [Fir</w:t></w:r>"
      "<w:r><w:rPr><w:b/></w:rPr><w:t>m</w:t></w:r>"
      "<w:r><w:t xml:space=\"preserve\">a] als [Stelle]</w:t></w:r></w:p>";
  const Fuellung r = fuelleAbsatz(rein, {{"Firma", "Beispiel & Co. KG"}, {"Stelle", "Buchhalter"}});
  EXPECT_EQ(r.text,
            "<w:p><w:r><w:t xml:space=\"preserve\">Bewerbung bei Beispiel &amp; Co. KG</w:t></w:r>"
            "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\"></w:t></w:r>"
            "<w:r><w:t xml:space=\"preserve\"> als Buchhalter</w:t></w:r></w:p>");
  EXPECT_TRUE(r.geaendert);
  EXPECT_FALSE(r.leer);
}

TEST(Vorlage, FuelleAbsatzRandfaelle) {
  struct Fall {
    std::string name;
    std::string rein;
    std::string raus;  // empty: unchanged
    bool leer = false;
  };
  const std::string p = "<w:t xml:space=\"preserve\">";
  const std::string schluessel40(40, 'k');
  std::string umlaute40;
  for (int i = 0; i < 40; ++i) umlaute40 += "ä";
  const felder f = {{"Firma", "ACME"},
                    {"Ansprechpartner", ""},
                    {umlaute40, "ä"},
                    {"a\nb", "Umbruch"},
                    {"Leer", " \t\u00A0"},
                    {"Spitz", "a<b>&c\"d'"},
                    {"Klammer", "[Firma]"},
                    {schluessel40, "vierzig"},
                    {"Steuer",
                     "a\x01"
                     "b\x0B"
                     "c\xEF\xBF\xBE"
                     "d\te\xFF"},
                    {"Zeilen", "Hof 3\nHinterhaus"},
                    {"CRLF", "a\r\nb"},
                    {"CR", "a\rb"},
                    {"EndeCR", "x\r"},
                    {"AnfangLF", "\ny"},
                    {"NurUmbrueche", "\n \r\n"}};
  const std::string br = "</w:t><w:br/>" + p;
  const std::vector<Fall> faelle = {
      {"ohne Platzhalter, Referenzen und Attribute bleiben",
       "<w:p w:rsidR=\"1\"><w:r><w:t xml:space=\"preserve\">A &quot;B&quot; "
       "&amp;</w:t></w:r></w:p>",
       ""},
      {"unbekannte Schlüssel bleiben",
       "<w:p><w:r><w:t>[firma] [ Firma ] [Unbekannt]</w:t></w:r></w:p>", ""},
      // XML lets a line break or tab follow the element's name; the text
      // counts, so the paragraph is not blank.
      {"Textelement mit Leerraum nach dem Namen",
       "<w:p><w:r><w:t>[Ansprechpartner]</w:t></w:r><w:r><w:t\n>Hallo</w:t></w:r></w:p>",
       "<w:p><w:r>" + p + "</w:t></w:r><w:r>" + p + "Hallo</w:t></w:r></w:p>"},
      {"leere Klammern und 41 Zeichen bleiben",
       "<w:p><w:r><w:t>[] [" + std::string(41, 'k') + "]</w:t></w:r></w:p>", ""},
      {"Schlüssel mit 40 Zeichen", "<w:p><w:r><w:t>[" + schluessel40 + "]</w:t></w:r></w:p>",
       "<w:p><w:r>" + p + "vierzig</w:t></w:r></w:p>"},
      {"40 Zeichen zählen als Codepunkte", "<w:p><w:r><w:t>[" + umlaute40 + "]</w:t></w:r></w:p>",
       "<w:p><w:r>" + p + "ä</w:t></w:r></w:p>"},
      {"Zeilenumbruch im Schlüssel", "<w:p><w:r><w:t>[a\nb]</w:t></w:r></w:p>",
       "<w:p><w:r>" + p + "Umbruch</w:t></w:r></w:p>"},
      {"Absatz und Textelement über Zeilenumbrüche und ungültige Bytes hinweg",
       "<w:p>\n<w:r><w:t xml:space=\"preserve\">a\n\xFF</w:t><w:t>[Firma]</w:t></w:r></w:p>",
       "<w:p>\n<w:r>" + p + "a \xEF\xBF\xBD</w:t>" + p + "ACME</w:t></w:r></w:p>"},
      {"gelöschter Text, Tabulator und leeres Textelement zählen nicht",
       "<w:p><w:r><w:tab/><w:delText>[Firma]</w:delText><w:t/><w:instrText>[Firma]</w:instrText></"
       "w:r></w:p>",
       ""},
      {"doppelte Klammern", "<w:p><w:r><w:t>[[Firma]]</w:t></w:r></w:p>",
       "<w:p><w:r>" + p + "[ACME]</w:t></w:r></w:p>"},
      {"zwei in einem Element", "<w:p><w:r><w:t>x[Firma]y[Firma]z</w:t></w:r></w:p>",
       "<w:p><w:r>" + p + "xACMEyACMEz</w:t></w:r></w:p>"},
      {"benachbarte Elemente, keines geleert",
       "<w:p><w:r><w:t>a[Fi</w:t></w:r><w:r><w:t>rma]b</w:t></w:r></w:p>",
       "<w:p><w:r>" + p + "aACME</w:t></w:r><w:r>" + p + "b</w:t></w:r></w:p>"},
      {"über vier Elemente, die mittleren geleert, Markup dazwischen bleibt",
       "<w:p><w:r><w:t>[F</w:t></w:r><w:proofErr "
       "w:type=\"spellStart\"/><w:r><w:tab/><w:t>i</w:t></w:r>"
       "<w:r><w:t>r</w:t></w:r><w:bookmarkStart w:id=\"0\"/><w:r><w:t>ma]!</w:t></w:r></w:p>",
       "<w:p><w:r>" + p + "ACME</w:t></w:r><w:proofErr w:type=\"spellStart\"/><w:r><w:tab/>" + p +
           "</w:t></w:r><w:r>" + p + "</w:t></w:r><w:bookmarkStart w:id=\"0\"/><w:r>" + p +
           "!</w:t></w:r></w:p>"},
      {"Wert mit Spitzklammern und Platzhalter",
       "<w:p><w:r><w:t>[Spitz] [Klammer]</w:t></w:r></w:p>",
       "<w:p><w:r>" + p + "a&lt;b&gt;&amp;c\"d' [Firma]</w:t></w:r></w:p>"},
      {"Referenzen eines geänderten Absatzes werden Zeichen",
       "<w:p><w:r><w:t>&quot;&#65;&amp;</w:t></w:r><w:r><w:t>[Firma]</w:t></w:r></w:p>",
       "<w:p><w:r>" + p + "\"A&amp;</w:t></w:r><w:r>" + p + "ACME</w:t></w:r></w:p>"},
      {"nur Ansprechpartner, leer", "<w:p><w:r><w:t>[Ansprechpartner]</w:t></w:r></w:p>",
       "<w:p><w:r>" + p + "</w:t></w:r></w:p>", true},
      {"nur Leerraum als Wert, mit Tab und Bild",
       "<w:p><w:r><w:tab/><w:t>[Leer]</w:t><w:drawing/></w:r></w:p>",
       "<w:p><w:r><w:tab/>" + p + " \t\u00A0</w:t><w:drawing/></w:r></w:p>", true},
      {"leerer Absatz ohne Platzhalter", "<w:p><w:r><w:t></w:t></w:r></w:p>", ""},
      {"selbstschließendes Textelement mit Attribut bleibt stehen",
       "<w:p><w:r><w:t xml:space=\"preserve\"/></w:r><w:r><w:t>[Firma]</w:t></w:r></w:p>",
       "<w:p><w:r><w:t xml:space=\"preserve\"/></w:r><w:r>" + p + "ACME</w:t></w:r></w:p>"},
      {"Markup im Textinhalt: Absatz bleibt", "<w:p><w:r><w:t>[Firma]<!-- x --></w:t></w:r></w:p>",
       ""},
      {"ungültige Bytes und verbotene Zeichen werden U+FFFD",
       "<w:p><w:r><w:t>\xC3[Steuer]</w:t></w:r></w:p>",
       "<w:p><w:r>" + p +
           "\xEF\xBF\xBD"
           "a\xEF\xBF\xBD"
           "b\xEF\xBF\xBD"
           "c\xEF\xBF\xBD"
           "d\te\xEF\xBF\xBD"
           "</w:t></w:r></w:p>"},
      // A line break of a value is one of the run, which keeps its formatting.
      {"Zeilenumbruch im Wert", "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>[Zeilen]</w:t></w:r></w:p>",
       "<w:p><w:r><w:rPr><w:b/></w:rPr>" + p + "Hof 3" + br + "Hinterhaus</w:t></w:r></w:p>"},
      {"CR LF ist ein Umbruch, ein einzelnes CR auch",
       "<w:p><w:r><w:t>[CRLF]|[CR]</w:t></w:r></w:p>",
       "<w:p><w:r>" + p + "a" + br + "b|a" + br + "b</w:t></w:r></w:p>"},
      {"Wert mit Umbruch in einem zerteilten Platzhalter",
       "<w:p><w:r><w:t>[Zei</w:t></w:r><w:r><w:t>len] x</w:t></w:r></w:p>",
       "<w:p><w:r>" + p + "Hof 3" + br + "Hinterhaus</w:t></w:r><w:r>" + p +
           " x</w:t></w:r></w:p>"},
      {"CR am Ende eines Werts und LF am Anfang des nächsten: ein Umbruch",
       "<w:p><w:r><w:t>[EndeCR][AnfangLF]</w:t></w:r></w:p>",
       "<w:p><w:r>" + p + "x" + br + "y</w:t></w:r></w:p>"},
      {"in zwei Textelementen sind es zwei",
       "<w:p><w:r><w:t>[EndeCR]</w:t></w:r><w:r><w:t>[AnfangLF]</w:t></w:r></w:p>",
       "<w:p><w:r>" + p + "x" + br + "</w:t></w:r><w:r>" + p + br + "y</w:t></w:r></w:p>"},
      {"CR eines Werts und LF der Vorlage dahinter: ein Umbruch",
       "<w:p><w:r><w:t>[EndeCR]\nz</w:t></w:r></w:p>",
       "<w:p><w:r>" + p + "x" + br + "z</w:t></w:r></w:p>"},
      // The template's own raw line breaks are read as XML reads them, as a
      // line feed, which Word and LibreOffice show as a blank; a referenced
      // CR LibreOffice shows as a line break.
      {"Umbrüche der Vorlage",
       "<w:p><w:r><w:t>a\nb\r\nc\rd&#10;e&#13;f&#13;&#10;g[Firma]</w:t></w:r></w:p>",
       "<w:p><w:r>" + p + "a b c d e" + br + "f" + br + "gACME</w:t></w:r></w:p>"},
      {"unvollständiges UTF-8 vor einem Umbruch", "<w:p><w:r><w:t>\xC3[AnfangLF]</w:t></w:r></w:p>",
       "<w:p><w:r>" + p + "\xEF\xBF\xBD" + br + "y</w:t></w:r></w:p>"},
      {"nur Umbrüche und Leerzeichen: leer", "<w:p><w:r><w:t>[NurUmbrueche]</w:t></w:r></w:p>",
       "<w:p><w:r>" + p + br + " " + br + "</w:t></w:r></w:p>", true},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    const Fuellung r = fuelleAbsatz(fall.rein, f);
    const bool geaendert = !fall.raus.empty();
    EXPECT_EQ(r.text, geaendert ? fall.raus : fall.rein);
    EXPECT_EQ(r.geaendert, geaendert);
    EXPECT_EQ(r.leer, fall.leer);
    const auto texte = absatzTexte(teil(r.text));
    ASSERT_TRUE(texte.has_value()) << r.text;
    // A changed paragraph holds no raw line break in its text.
    if (geaendert) {
      EXPECT_EQ(texte->front().find_first_of("\r\n"), std::string::npos);
    }
  }
}

// The filling of one paragraph as the rules describe it, step by step: an
// owner table for every byte of the combined text, placeholders replaced from
// the last to the first in working texts, each working text escaped whole.
// Raw line breaks are read as XML reads them. In a working text, whose bytes
// remember whether they came from a value, CR LF, a lone CR and a value's
// line feed become <w:br/> between text elements, the template's line feed a
// blank. Paragraphs here hold no self-closing text elements and no markup in
// them.
Fuellung nachDenRegeln(const std::string& absatz, const felder& f) {
  RE2::Options aufBytes(RE2::Quiet);
  aufBytes.set_encoding(RE2::Options::EncodingLatin1);
  static const RE2 textMuster("(?s)<w:t(?: [^>]*)?>(.*?)</w:t>", aufBytes);
  static const RE2 platzhalterMuster(R"(\[[^\[\]]{1,40}\])", RE2::Quiet);
  struct Teil {
    std::size_t start, ende;
    std::string text;
  };
  std::vector<Teil> teile;
  std::string gesamt;
  std::vector<std::size_t> besitzer;
  re2::StringPiece rest(absatz), m[2];
  while (textMuster.Match(re2::StringPiece(absatz), rest.data() - absatz.data(), absatz.size(),
                          RE2::UNANCHORED, m, 2)) {
    const auto start = static_cast<std::size_t>(m[0].data() - absatz.data());
    std::string roh(m[1].data(), m[1].size());
    RE2::GlobalReplace(&roh, "\r\n?", "\n");
    teile.push_back({start, start + m[0].size(), zeichenreferenz::dekodiere(roh)});
    besitzer.insert(besitzer.end(), teile.back().text.size(), teile.size() - 1);
    gesamt += teile.back().text;
    rest = re2::StringPiece(m[0].data() + m[0].size(),
                            absatz.data() + absatz.size() - (m[0].data() + m[0].size()));
  }
  std::vector<std::pair<std::size_t, std::size_t>> treffer;
  re2::StringPiece p;
  for (std::size_t pos = 0;
       platzhalterMuster.Match(gesamt, pos, gesamt.size(), RE2::UNANCHORED, &p, 1);) {
    const auto a = static_cast<std::size_t>(p.data() - gesamt.data());
    treffer.emplace_back(a, a + p.size());
    pos = a + p.size();
  }
  std::vector<std::size_t> versatz;
  for (std::size_t i = 0, summe = 0; i < teile.size(); summe += teile[i++].text.size())
    versatz.push_back(summe);
  // A working text, and for each of its bytes 'w' where it came from a
  // value, 'v' where from the template.
  struct Arbeitstext {
    std::string text, herkunft;
  };
  std::vector<Arbeitstext> arbeit;
  for (const Teil& t : teile) arbeit.push_back({t.text, std::string(t.text.size(), 'v')});
  bool geaendert = false;
  for (auto it = treffer.rbegin(); it != treffer.rend(); ++it) {
    const auto [a, b] = *it;
    const auto wert = f.find(gesamt.substr(a + 1, b - a - 2));
    if (wert == f.end()) continue;
    const std::size_t erstes = besitzer[a], letztes = besitzer[b - 1];
    Arbeitstext& e = arbeit[erstes];
    const std::size_t von = a - versatz[erstes];
    const std::size_t bis = erstes == letztes ? b - versatz[erstes] : e.text.size();
    e.text.replace(von, bis - von, wert->second);
    e.herkunft.replace(von, bis - von, std::string(wert->second.size(), 'w'));
    if (erstes != letztes) {
      for (std::size_t i = erstes + 1; i < letztes; ++i) arbeit[i] = {};
      arbeit[letztes].text.erase(0, b - versatz[letztes]);
      arbeit[letztes].herkunft.erase(0, b - versatz[letztes]);
    }
    geaendert = true;
  }
  if (!geaendert) return {absatz};
  const std::string start = "<w:t xml:space=\"preserve\">";
  std::string aus;
  std::size_t pos = 0;
  bool leer = true;
  for (std::size_t i = 0; i < teile.size(); ++i) {
    aus += absatz.substr(pos, teile[i].start - pos) + start;
    const auto& [inhalt, herkunft] = arbeit[i];
    std::string zeile;
    for (std::size_t j = 0; j < inhalt.size(); ++j) {
      const char c = inhalt[j];
      if (c == '\n' && herkunft[j] == 'v') {
        zeile += ' ';
      } else if (c == '\r' || c == '\n') {
        aus += escapeXML(zeile) + "</w:t><w:br/>" + start;
        zeile.clear();
        if (c == '\r' && j + 1 < inhalt.size() && inhalt[j + 1] == '\n') ++j;
      } else {
        zeile += c;
      }
    }
    aus += escapeXML(zeile) + "</w:t>";
    pos = teile[i].ende;
    leer = leer && text::trimme(inhalt).empty();
  }
  return {aus + absatz.substr(pos), true, leer};
}

// Random paragraphs of split placeholders, references, blanks, line breaks
// and UTF-8 sequences cut between runs and values: the filling gives what
// the rules give.
TEST(Vorlage, FuelleAbsatzWieDieRegeln) {
  std::mt19937 zufall(20261217);
  const auto wahl = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(zufall);
  };
  const char* stuecke[] = {"[Firma]",
                           "[Fir",
                           "ma]",
                           "[",
                           "]",
                           "x ",
                           "&amp;",
                           " ",
                           "\u00A0",
                           "[Unbekannt]",
                           "&#91;Firma&#93;",
                           "[Leer]",
                           "\xC3",
                           "\xA4",
                           "\xF0\x9F",
                           "\x98\x80",
                           "[Halb]",
                           "[Rest]",
                           "&lt;",
                           "\t",
                           "ä€",
                           "[Zeilen]",
                           "[CR]",
                           "[LF]",
                           "\n",
                           "\r",
                           "\r\n",
                           "&#10;",
                           "&#13;"};
  const felder f = {{"Firma", "A&B"}, {"Leer", " \u3000"}, {"Halb", "\xA4x"},
                    {"Rest", "\x98"}, {"Unbekannt", ""},   {"Zeilen", "a\r\nb\nc\rd"},
                    {"CR", "\r"},     {"LF", "\n\xA4"}};
  for (int runde = 0; runde < 2000; ++runde) {
    std::string absatz = "<w:p><w:pPr/>";
    for (std::size_t i = wahl(5); i > 0; --i) {
      absatz += wahl(3) ? "<w:r><w:t>" : "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">";
      for (std::size_t j = wahl(4); j > 0; --j) absatz += stuecke[wahl(std::size(stuecke))];
      absatz += "</w:t></w:r>";
      if (wahl(4) == 0) absatz += "<w:bookmarkStart w:id=\"1\"/>";
    }
    absatz += "</w:p>";
    SCOPED_TRACE(absatz);
    const Fuellung soll = nachDenRegeln(absatz, f);
    const Fuellung ist = fuelleAbsatz(absatz, f);
    EXPECT_EQ(ist.text, soll.text);
    EXPECT_EQ(ist.geaendert, soll.geaendert);
    EXPECT_EQ(ist.leer, soll.leer);
  }
}

TEST(Vorlage, EscapeXML) {
  EXPECT_EQ(escapeXML("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d\"e'f");
  EXPECT_EQ(escapeXML("\t\n\r äöü€😀"), "\t\n\r äöü€😀");
  EXPECT_EQ(escapeXML(std::string("x\0y\x1F\x7F", 5)), "x\xEF\xBF\xBDy\xEF\xBF\xBD\x7F");
  EXPECT_EQ(escapeXML("\xEF\xBF\xBF\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

// --- A whole part --------------------------------------------------------------

TEST(Vorlage, FuelleXMLRandfaelle) {
  struct Fall {
    std::string name;
    std::string rein;                   // body content
    std::vector<std::string> sichtbar;  // paragraph texts afterwards
    // The markers in each paragraph afterwards (Pruefer::Absatz::marken),
    // where the case is about them.
    std::vector<std::string> marken = {};
  };
  const felder f = {{"Firma", "ACME"}, {"Ansprechpartner", ""}, {"Name", "Erika"}};
  const std::string kontakt = absatz("[Ansprechpartner]");
  const std::string zelle = "<w:tc><w:tcPr><w:tcW w:w=\"1\"/></w:tcPr>";
  // A paragraph of [Ansprechpartner] with markup before and behind its run.
  const auto kontaktMit = [](const std::string& vorn, const std::string& hinten = "") {
    return "<w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr>" + vorn +
           "<w:r><w:t>[Ansprechpartner]</w:t></w:r>" + hinten + "</w:p>";
  };
  const auto feld = [](const std::string& typ) {
    return "<w:r><w:fldChar w:fldCharType=\"" + typ + "\"/></w:r>";
  };
  const auto textfeld = [](std::string_view innen) {
    return "<w:r><w:drawing><wps:txbx><w:txbxContent>" + std::string(innen) +
           "</w:txbxContent></wps:txbx></w:drawing></w:r>";
  };
  // A bookmark's start and end, as Word sets them on every copy and paste.
  const auto anfang = [](std::string_view id) {
    return "<w:bookmarkStart w:id=\"" + std::string(id) + "\" w:name=\"_Hlk" + std::string(id) +
           "\"/>";
  };
  const auto ende = [](std::string_view id) {
    return "<w:bookmarkEnd w:id=\"" + std::string(id) + "\"/>";
  };
  const std::string lesezeichen = anfang("7") + ende("7");
  // A paragraph with properties, which what moves in goes behind.
  const auto zeile = [](const std::string& inhalt) {
    return "<w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr>" + inhalt + "</w:p>";
  };
  const std::string firma = "<w:r><w:t>[Firma]</w:t></w:r>";
  const std::string tabelle = "<w:tbl><w:tr>" + zelle + absatz("[Name]") + "</w:tc></w:tr></w:tbl>";
  const std::string anker =
      "<w:r><w:drawing><wp:anchor><wp:docPr id=\"1\"/></wp:anchor></w:drawing></w:r>";
  const std::vector<Fall> faelle = {
      {"Platzhalter über zwei Absätze ist keiner",
       absatz("x [Fir") + absatz("ma] y"),
       {"x [Fir", "ma] y"}},
      {"leerer Absatz ohne Platzhalter bleibt, leer gewordener geht",
       "<w:p/>" + absatz("") + kontakt + absatz("[Firma]"),
       {"", "", "ACME"}},
      {"selbstschließender Absatz mit Attributen vor einem Platzhalter",
       "<w:p w:rsidR=\"00A1\" w:rsidRDefault=\"00A1\"/>" + absatz("[Firma]"),
       {"", "ACME"}},
      {"selbstschließender Absatz vor einem leer gewordenen",
       "<w:p w:rsidR=\"00A1\"/>" + kontakt + absatz("[Firma]"),
       {"", "ACME"}},
      {"Zellgrenze im Span: leere Zelle bleibt, einziger Absatz der Zelle bleibt geleert",
       "<w:tbl><w:tr>" + zelle + "<w:p w:rsidR=\"1\"/></w:tc>" + zelle + kontakt +
           "</w:tc></w:tr></w:tbl>" + absatz("[Firma]"),
       {"", "", "ACME"}},
      {"von zwei leer gewordenen Absätzen einer Zelle bleibt der letzte",
       "<w:tbl><w:tr>" + zelle + kontakt +
           "<w:p><w:r><w:t>[Ansprechpartner] </w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:sectPr/>",
       {" "}},
      {"neben anderem Inhalt geht der leere Absatz der Zelle",
       "<w:tbl><w:tr>" + zelle + kontakt + absatz("[Firma]") + "</w:tc></w:tr></w:tbl>",
       {"ACME"}},
      {"nach einer Tabelle bleibt der leer gewordene Absatz, mit dem die Zelle endet",
       "<w:tbl><w:tr>" + zelle + absatz("[Firma]") + "<w:tbl/>" + kontakt + kontakt +
           "</w:tc></w:tr></w:tbl>",
       {"ACME", ""}},
      {"nach einer Tabelle geht der leer gewordene Absatz, dem ein Absatz folgt",
       "<w:tbl><w:tr>" + zelle + "<w:tbl/>" + kontakt + absatz("[Firma]") +
           "</w:tc></w:tr></w:tbl>",
       {"ACME"}},
      {"Inhaltssteuerelement darf leer werden",
       absatz("[Firma]") + "<w:sdt><w:sdtPr/><w:sdtContent>" + kontakt + "</w:sdtContent></w:sdt>" +
           "<w:customXml>" + kontakt + "</w:customXml>",
       {"ACME"}},
      {"Inhaltssteuerelement in der Zellmitte darf leer werden",
       "<w:tbl><w:tr>" + zelle + "<w:sdt><w:sdtContent>" + kontakt + "</w:sdtContent></w:sdt>" +
           absatz("[Firma]") + "</w:tc></w:tr></w:tbl>",
       {"ACME"}},
      {"Inhaltssteuerelement am Zellende behält seinen Absatz",
       "<w:tbl><w:tr>" + zelle + absatz("[Firma]") + "<w:sdt><w:sdtContent>" + kontakt + kontakt +
           "</w:sdtContent></w:sdt></w:tc></w:tr></w:tbl>",
       {"ACME", ""}},
      {"leeres Inhaltssteuerelement am Zellende: der Absatz davor bleibt",
       "<w:tbl><w:tr>" + zelle + kontakt + "<w:sdt><w:sdtContent>" + kontakt +
           "</w:sdtContent></w:sdt><w:sdt><w:sdtPr/></w:sdt></w:tc></w:tr></w:tbl>",
       {""}},
      {"Inhaltssteuerelement im Absatz wird gefüllt, der leere Absatz geht",
       std::string("<w:p><w:sdt><w:sdtContent><w:r><w:t>[Ansprechpartner]</w:t></w:r></"
                   "w:sdtContent></w:sdt></w:p>") +
           "<w:p><w:sdt><w:sdtContent><w:r><w:t>[Firma]</w:t></w:r></w:sdtContent></w:sdt></w:p>",
       {"ACME"}},
      {"leer gewordener Absatz mit Abschnittswechsel bleibt",
       absatz("[Firma]") +
           "<w:p><w:pPr><w:sectPr><w:headerReference "
           "w:id=\"rId1\"/></w:sectPr></w:pPr><w:r><w:t>[Ansprechpartner]</w:t></w:r></w:p>" +
           absatz("[Firma]"),
       {"ACME", "", "ACME"}},
      {"Textfeld: eigener Text und Absätze im Textfeld gefüllt, Leeres im Textfeld entfernt",
       "<w:p><w:r><w:t>Von [Name]</w:t></w:r>" +
           textfeld(absatz("[Firma]") + kontakt + absatz("[Name]")) +
           "<w:r><w:t xml:space=\"preserve\"> und [Firma]</w:t></w:r></w:p>",
       {"Von Erika und ACME", "ACME", "Erika"}},
      {"Textfeld mit nur einem leer gewordenen Absatz behält ihn",
       "<w:p>" + textfeld(kontakt) + "</w:p>",
       {"", ""}},
      {"Absatz mit Textfeld wird nicht entfernt",
       "<w:p><w:r><w:t>[Ansprechpartner]</w:t></w:r>" + textfeld(absatz("[Firma]")) + "</w:p>",
       {"", "ACME"}},
      {"Textfeld mit selbstschließendem Absatz",
       "<w:p><w:r><w:t>[Firma]</w:t></w:r>" + textfeld("<w:p w:rsidR=\"1\"/>") + "</w:p>",
       {"ACME", ""}},
      {"Textfeld im Textfeld",
       "<w:p>" +
           textfeld("<w:p><w:r><w:t>a[Name]</w:t></w:r>" + textfeld(absatz("[Firma]")) + "</w:p>") +
           "</w:p>",
       {"", "aErika", "ACME"}},
      // A blank paragraph goes; the markers it holds move, in their order,
      // to the start of the next paragraph, behind its properties, or to the
      // end of the one before where none follows.
      {"Lesezeichen beginnt in der leer gewordenen Zeile und endet in der nächsten",
       kontaktMit(anfang("1")) + zeile(firma + ende("1")),
       {"ACME"},
       {"bookmarkStart bookmarkEnd "}},
      {"Lesezeichen endet in der leer gewordenen Zeile, der letzten",
       "<w:p>" + anfang("1") + firma + "</w:p>" + kontaktMit("", ende("1")),
       {"ACME"},
       {"bookmarkStart bookmarkEnd "}},
      {"Lesezeichen ganz in der Zeile",
       kontaktMit(lesezeichen) + absatz("[Firma]"),
       {"ACME"},
       {"bookmarkStart bookmarkEnd "}},
      {"Lesezeichen in einem Link",
       kontaktMit("<w:hyperlink w:history=\"1\">" + anfang("1"), ende("1") + "</w:hyperlink>") +
           absatz("[Firma]"),
       {"ACME"},
       {"bookmarkStart bookmarkEnd "}},
      {"zwei leer gewordene Zeilen hintereinander",
       kontaktMit(anfang("1")) + kontaktMit(ende("1"), anker) + zeile(firma),
       {"ACME"},
       {"bookmarkStart bookmarkEnd anchor "}},
      {"zwei leer gewordene Zeilen am Ende",
       absatz("[Firma]") + kontaktMit(anfang("1")) + kontaktMit(ende("1")),
       {"ACME"},
       {"bookmarkStart bookmarkEnd "}},
      {"Kommentarbereich beginnt in der leer gewordenen Zeile",
       kontaktMit("<w:commentRangeStart w:id=\"0\"/>") +
           "<w:p><w:r><w:t>[Firma]</w:t></w:r><w:commentRangeEnd "
           "w:id=\"0\"/><w:r><w:commentReference "
           "w:id=\"0\"/></w:r></w:p>",
       {"ACME"},
       {"commentRangeStart commentRangeEnd commentReference "}},
      {"Kommentar ganz in der Zeile, mit seinem Verweis",
       kontaktMit("<w:commentRangeStart w:id=\"0\"/>",
                  "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r>") +
           absatz("[Firma]"),
       {"ACME"},
       {"commentRangeStart commentRangeEnd commentReference "}},
      // Tables and content controls: the markers cross a content control's
      // bounds, but not a table, and not a marker that stands between the
      // blocks.
      {"vor einer Tabelle: ans Ende der Zeile davor",
       absatz("[Firma]") + kontaktMit(lesezeichen) + tabelle,
       {"ACME", "Erika"},
       {"bookmarkStart bookmarkEnd ", ""}},
      {"nach einer Tabelle: an den Anfang der nächsten Zeile",
       tabelle + kontaktMit(lesezeichen) + zeile(firma),
       {"Erika", "ACME"},
       {"", "bookmarkStart bookmarkEnd "}},
      {"aus einem Inhaltssteuerelement hinaus",
       "<w:sdt><w:sdtContent>" + kontaktMit(lesezeichen) + "</w:sdtContent></w:sdt>" + zeile(firma),
       {"ACME"},
       {"bookmarkStart bookmarkEnd "}},
      {"in ein Inhaltssteuerelement hinein",
       kontaktMit(lesezeichen) + "<w:sdt><w:sdtPr/><w:sdtContent>" + zeile(firma) +
           "</w:sdtContent></w:sdt>",
       {"ACME"},
       {"bookmarkStart bookmarkEnd "}},
      {"Marke zwischen den Blöcken: die Marken bleiben vor ihr",
       absatz("[Firma]") + kontaktMit(anfang("2")) + ende("2") + absatz("[Name]"),
       {"ACME", "Erika"},
       {"bookmarkStart ", ""}},
      {"im Textfeld",
       "<w:p>" + textfeld(kontaktMit(lesezeichen) + zeile(firma)) + "</w:p>",
       {"", "ACME"},
       {"", "bookmarkStart bookmarkEnd "}},
      // Where no paragraph beside it can take what it holds, the line stays,
      // emptied; between two tables it stays anyway, since Word would join
      // them.
      {"einzige Zeile, mit einem Kommentar",
       kontaktMit("<w:commentRangeStart w:id=\"0\"/>",
                  "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r>"),
       {""},
       {"commentRangeStart commentRangeEnd commentReference "}},
      {"zwischen Anfang und Tabelle, mit einem Lesezeichen",
       kontaktMit(lesezeichen) + tabelle,
       {"", "Erika"},
       {"bookmarkStart bookmarkEnd ", ""}},
      {"zwischen Anfang und Tabelle, ohne Marken", kontakt + tabelle, {"Erika"}},
      {"zwischen zwei Tabellen", tabelle + kontakt + tabelle, {"Erika", "", "Erika"}},
      {"zwei Zeilen zwischen zwei Tabellen: die letzte bleibt mit den Marken beider",
       tabelle + kontaktMit(anfang("1")) + kontaktMit(ende("1")) + tabelle,
       {"Erika", "", "Erika"},
       {"", "bookmarkStart bookmarkEnd ", ""}},
      {"Inhaltssteuerelement zwischen zwei Tabellen",
       tabelle + "<w:sdt><w:sdtContent>" + kontakt + "</w:sdtContent></w:sdt>" + tabelle,
       {"Erika", "", "Erika"}},
      {"zwischen Marken außerhalb der Absätze",
       anfang("1") + kontaktMit(ende("1") + anfang("2")) + ende("2"),
       {""},
       {"bookmarkEnd bookmarkStart "}},
      {"Ende und Anfang mit derselben Kennung",
       anfang("1") + kontaktMit(ende("1") + anfang("1")) + ende("1"),
       {""}},
      {"einzige Zeile einer Zelle",
       "<w:tbl><w:tr>" + zelle + kontaktMit(lesezeichen) + "</w:tc></w:tr></w:tbl>",
       {""},
       {"bookmarkStart bookmarkEnd "}},
      {"zwei Zeilen einer Zelle: die letzte bleibt mit den Marken beider",
       "<w:tbl><w:tr>" + zelle + kontaktMit(anfang("1")) + kontaktMit(ende("1")) +
           "</w:tc></w:tr></w:tbl>",
       {""},
       {"bookmarkStart bookmarkEnd "}},
      {"Lesezeichen in gelöschtem Text",
       kontaktMit("<w:del w:id=\"9\">" + lesezeichen + "</w:del>") + absatz("[Firma]"),
       {"", "ACME"}},
      // What the line shows, or what reaches beyond it and cannot be moved
      // alone, keeps it, emptied.
      {"Fußnoten- und Endnotenverweis",
       kontaktMit("<w:r><w:footnoteReference w:id=\"1\"/></w:r>") +
           kontaktMit("", "<w:r><w:endnoteReference w:id=\"1\"/></w:r>"),
       {"", ""}},
      {"Feld beginnt im leer gewordenen Absatz und endet im nächsten",
       kontaktMit(feld("begin") + "<w:r><w:instrText> TOC </w:instrText></w:r>" +
                  feld("separate")) +
           "<w:p><w:r><w:t>[Firma]</w:t></w:r>" + feld("end") + "</w:p>",
       {"", "ACME"}},
      {"Feld trennt sich im leer gewordenen Absatz, ein Absatz ohne Feldzeichen geht",
       "<w:p>" + feld("begin") + "<w:r><w:t>[Firma]</w:t></w:r></w:p>" + kontakt +
           kontaktMit(feld("separate")) + "<w:p><w:r><w:t>[Firma]</w:t></w:r>" + feld("end") +
           "</w:p>",
       {"ACME", "", "ACME"}},
      {"Feld endet im leer gewordenen Absatz, nach einem ganzen Feld darin",
       "<w:p>" + feld("begin") + "<w:r><w:t>[Firma]</w:t></w:r></w:p>" +
           kontaktMit(feld("begin") + feld("separate") + feld("end") + feld("end")),
       {"ACME", ""}},
      {"ganzes Feld ohne Ergebnis geht mit dem Absatz",
       kontaktMit(feld("begin") + "<w:r><w:instrText> DOCVARIABLE x </w:instrText></w:r>" +
                  feld("separate") + feld("end")) +
           absatz("[Firma]"),
       {"ACME"}},
      {"unbekanntes Feldzeichen", kontaktMit(feld("anders")), {""}},
      {"Zeichnung in Ersatzinhalt außerhalb eines Laufs",
       kontaktMit("<mc:AlternateContent><mc:Choice>" + anker +
                  "</mc:Choice></mc:AlternateContent>") +
           absatz("[Firma]"),
       {"", "ACME"},
       {"anchor ", ""}},
      // A floating drawing moves, one in the line keeps it, an inline
      // picture goes with it.
      {"eingebundenes Objekt",
       kontaktMit("<w:r><w:object><v:shape style=\"width:9pt\"/></w:object></w:r>") +
           absatz("[Firma]"),
       {"", "ACME"},
       {"object ", ""}},
      {"eingebundenes Bild geht mit der Zeile",
       kontaktMit("<w:r><w:drawing><wp:inline><wp:docPr id=\"1\"/></wp:inline></w:drawing></w:r>") +
           absatz("[Firma]"),
       {"ACME"}},
      // A paragraph is filled where its tags read "<w:p>" or "<w:p ...>" and
      // "</w:p>" and no other "</w:p>" stands in it.
      {"Kommentar im Absatz", "<w:p><!-- [Name] --><w:r><w:t>[Firma]</w:t></w:r></w:p>", {"ACME"}},
      {"Endtag in Kommentar, CDATA oder Verarbeitungsanweisung: der Absatz bleibt",
       "<w:p><w:r><w:t>[Firma]</w:t></w:r><!-- </w:p> --></w:p>"
       "<w:p><w:r><w:t>[Firma]</w:t></w:r><![CDATA[</w:p>]]></w:p>"
       "<w:p><?x </w:p>?><w:r><w:t>[Firma]</w:t></w:r></w:p>",
       {"[Firma]", "[Firma]", "[Firma]"}},
      {"Endtag mit Leerzeichen, Starttag mit Zeilenumbruch: der Absatz bleibt",
       "<w:p><w:r><w:t>[Firma]</w:t></w:r></w:p >"
       "<w:p\nw:rsidR=\"1\"><w:r><w:t>[Firma]</w:t></w:r></w:p>",
       {"[Firma]", "[Firma]"}},
      {"Endtag im Kommentar eines Absatzes mit Textfeld: er wird gefüllt",
       "<w:p><!-- </w:p> --><w:r><w:t>[Firma]</w:t></w:r>" + textfeld(absatz("[Name]")) + "</w:p>",
       {"ACME", "Erika"}},
      {"Kommentar, der mit \"<!-->\" beginnt, endet erst an \"-->\"",
       "<!--> <w:p> -->" + absatz("[Firma]"),
       {"ACME"}},
  };
  std::vector<Fall> alle = faelle;
  // The other pairs by w:id: permission and move ranges.
  for (const std::string paar : {"w:perm", "w:moveFromRange", "w:moveToRange"}) {
    const std::string kurz = paar.substr(2);
    alle.push_back({paar + " beginnt in der leer gewordenen Zeile",
                    kontaktMit("<" + paar + "Start w:id=\"3\"/>") + "<w:p><" + paar +
                        "End w:id=\"3\"/><w:r><w:t>[Firma]</w:t></w:r></w:p>",
                    {"ACME"},
                    {kurz + "Start " + kurz + "End "}});
    alle.push_back(
        {paar + " endet in der einzigen Zeile, vor ihr beginnt er außerhalb der Absätze",
         "<" + paar + "Start w:id=\"3\"/>" + kontaktMit("", "<" + paar + "End w:id=\"3\"/>"),
         {""},
         {kurz + "End "}});
    alle.push_back({paar + " ganz in der Zeile",
                    kontaktMit("<" + paar + "Start w:id=\"3\"/>", "<" + paar + "End w:id=\"3\"/>") +
                        absatz("[Firma]"),
                    {"ACME"},
                    {kurz + "Start " + kurz + "End "}});
  }
  // Floating drawings: a DrawingML anchor, VML placed absolutely (in
  // w:pict or, as an object, in w:object), a shape with its VML fallback.
  for (const auto& [art, lauf, marken] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"verankerte Zeichnung", anker, "anchor "},
           {"schwebende VML-Form",
            "<w:r><w:pict><v:shape style=\"position:absolute;margin-left:9pt\"/></w:pict></w:r>",
            "pict "},
           {"schwebendes Objekt",
            "<w:r><w:object><v:shape style=\"width:9pt; position : absolute\"/></w:object></w:r>",
            "object "},
           {"Form mit Ersatzdarstellung",
            "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor/></"
            "w:drawing></mc:Choice><mc:Fallback><w:pict><v:rect "
            "style=\"position:absolute\"/></w:pict></mc:Fallback></mc:AlternateContent></w:r>",
            "anchor pict "}}) {
    alle.push_back(
        {art + " zieht in die nächste Zeile", kontaktMit(lauf) + zeile(firma), {"ACME"}, {marken}});
    alle.push_back({art + " zieht ans Ende der Zeile davor",
                    absatz("[Firma]") + kontaktMit("", lauf),
                    {"ACME"},
                    {marken}});
  }
  for (const Fall& fall : alle) {
    SCOPED_TRACE(fall.name);
    const std::string rein = teil(fall.rein);
    const std::string raus = fuelleXML(rein, f);
    EXPECT_EQ(texteVon(raus), fall.sichtbar) << raus;
    const Pruefer vorher = pruefe(rein);
    const Pruefer nachher = pruefe(raus);
    EXPECT_EQ(nachher.fehler, std::vector<std::string>{}) << raus;
    EXPECT_EQ(nachher.verweise, vorher.verweise) << raus;
    EXPECT_EQ(nachher.folge, vorher.folge) << raus;
    if (!fall.marken.empty()) {
      EXPECT_EQ(markenVon(nachher), fall.marken) << raus;
    }
  }
}

// What an emptied line hands on, byte for byte: its markers whole and, of
// a run with a floating drawing or a comment reference, the run's tags, its
// properties and that child, not its text or tab. It goes behind the
// properties of the next paragraph (a record of their changes included) or
// its start tag, or before the end tag of the one before; a paragraph
// written "<w:p .../>" opens for it.
TEST(Vorlage, LeereZeileGibtWeiter) {
  struct Fall {
    std::string name;
    std::string rein;  // body content
    std::string raus;
  };
  const felder f = {{"Firma", "ACME"}, {"Ansprechpartner", ""}};
  const std::string acme = "<w:r><w:t xml:space=\"preserve\">ACME</w:t></w:r>";
  const std::string zeichnung =
      "<w:drawing><wp:anchor><wp:docPr id=\"1\"/></wp:anchor></w:drawing>";
  const std::string eigenschaften =
      "<w:pPr><w:jc w:val=\"left\"/><w:pPrChange w:id=\"2\"><w:pPr><w:jc "
      "w:val=\"right\"/></w:pPr></w:pPrChange></w:pPr>";
  const std::vector<Fall> faelle = {
      {"Lauf mit Zeichnung hinter die Eigenschaften der nächsten Zeile",
       "<w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr><w:bookmarkStart w:id=\"1\" "
       "w:name=\"_Hlk1\"/><w:r "
       "w:rsidR=\"1\"><w:rPr><w:b/></w:rPr><w:t>[Ansprechpartner]</w:t><w:tab/>" +
           zeichnung + "</w:r><w:proofErr w:type=\"spellStart\"/></w:p><w:p>" + eigenschaften +
           "<w:r><w:t>[Firma]</w:t></w:r><w:bookmarkEnd w:id=\"1\"/></w:p>",
       "<w:p>" + eigenschaften +
           "<w:bookmarkStart w:id=\"1\" w:name=\"_Hlk1\"/><w:r "
           "w:rsidR=\"1\"><w:rPr><w:b/></w:rPr>" +
           zeichnung + "</w:r>" + acme + "<w:bookmarkEnd w:id=\"1\"/></w:p>"},
      {"Kommentar ans Ende der Zeile davor",
       "<w:p><w:commentRangeStart w:id=\"0\"/><w:r><w:t>[Firma]</w:t></w:r></w:p><w:p><w:r><w:t>["
       "Ansprechpartner]</w:t></w:r><w:commentRangeEnd w:id=\"0\"/><w:r><w:rPr><w:rStyle "
       "w:val=\"K\"/></w:rPr><w:t xml:space=\"preserve\"> </w:t><w:commentReference "
       "w:id=\"0\"/></w:r></w:p><w:sectPr/>",
       "<w:p><w:commentRangeStart w:id=\"0\"/>" + acme +
           "<w:commentRangeEnd w:id=\"0\"/><w:r><w:rPr><w:rStyle "
           "w:val=\"K\"/></w:rPr><w:commentReference w:id=\"0\"/></w:r></w:p><w:sectPr/>"},
      {"Zeile ohne Eigenschaften: hinter ihren Starttag",
       "<w:p><w:r><w:t>[Ansprechpartner]</w:t></w:r><w:bookmarkStart w:id=\"1\"/><w:bookmarkEnd "
       "w:id=\"1\"/></w:p><w:p w:rsidR=\"2\"><w:r><w:t>[Firma]</w:t></w:r></w:p>",
       "<w:p w:rsidR=\"2\"><w:bookmarkStart w:id=\"1\"/><w:bookmarkEnd w:id=\"1\"/>" + acme +
           "</w:p>"},
      {"Zeile ohne Platzhalter, mit leeren Eigenschaften",
       "<w:p><w:r><w:t>[Ansprechpartner]</w:t></w:r><w:bookmarkStart w:id=\"1\"/><w:bookmarkEnd "
       "w:id=\"1\"/></w:p><w:p><w:pPr/><w:r><w:t>Text</w:t></w:r></w:p>",
       "<w:p><w:pPr/><w:bookmarkStart w:id=\"1\"/><w:bookmarkEnd "
       "w:id=\"1\"/><w:r><w:t>Text</w:t></w:r></w:p>"},
      {"selbstschließende Zeile nimmt von beiden Seiten auf",
       "<w:p><w:bookmarkStart w:id=\"1\"/><w:r><w:t>[Ansprechpartner]</w:t></w:r></w:p><w:p "
       "w:rsidR=\"1\"/><w:p><w:r><w:t>[Ansprechpartner]</w:t></w:r><w:bookmarkEnd "
       "w:id=\"1\"/></w:p>",
       "<w:p w:rsidR=\"1\"><w:bookmarkStart w:id=\"1\"/><w:bookmarkEnd w:id=\"1\"/></w:p>"},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    EXPECT_EQ(fuelleXML(teil(fall.rein), f), teil(fall.raus));
  }
}

// Both writers of filled text break a value's lines: the one for a
// paragraph around text boxes and the one for the paragraphs inside them.
TEST(Vorlage, UmbruchImAbsatzUmEinTextfeldUndDarin) {
  const auto mitTextfeld = [](const std::string& text) {
    return teil("<w:p><w:r>" + text + "</w:r><w:r><w:drawing><wps:txbx><w:txbxContent><w:p><w:r>" +
                text + "</w:r></w:p></w:txbxContent></wps:txbx></w:drawing></w:r></w:p>");
  };
  EXPECT_EQ(fuelleXML(mitTextfeld("<w:t>[Zeilen]</w:t>"), {{"Zeilen", "a\r\nb"}}),
            mitTextfeld("<w:t xml:space=\"preserve\">a</w:t><w:br/><w:t "
                        "xml:space=\"preserve\">b</w:t>"));
}

TEST(Vorlage, FuelleXMLLaesstAllesAusserhalbDerAbsaetzeStehen) {
  const std::string vorn =
      "<?xml version=\"1.0\"?>\n<w:hdr xmlns:w=\"urn:w\"><!-- <w:p> --><w:sdt><w:sdtContent>";
  const std::string hinten = "</w:sdtContent></w:sdt></w:hdr>";
  const std::string rein = vorn + absatz("[Firma] &amp; [Firma]") + hinten;
  EXPECT_EQ(fuelleXML(rein, {{"Firma", "A"}}),
            vorn + "<w:p><w:r><w:t xml:space=\"preserve\">A &amp; A</w:t></w:r></w:p>" + hinten);
  // A header keeps a paragraph: its only one stays, emptied, also beside a
  // table, and so does the last of its paragraphs in content controls.
  for (const std::string& innen : {absatz("[Firma]"), "<w:tbl/>" + absatz("[Firma]"),
                                   "<w:sdt><w:sdtContent>" + absatz("[Firma]") + absatz("[Firma]") +
                                       "</w:sdtContent></w:sdt>"}) {
    SCOPED_TRACE(innen);
    const std::string kopf = "<w:hdr xmlns:w=\"urn:w\">" + innen + "</w:hdr>";
    EXPECT_EQ(texteVon(fuelleXML(kopf, {{"Firma", ""}})), std::vector<std::string>{""});
  }
  // Markup that does not nest is left alone rather than guessed at.
  const std::string kaputt = "<w:body>" + absatz("[Firma]") + "</w:tc>";
  EXPECT_EQ(fuelleXML(kaputt, {{"Firma", "A"}}), kaputt);
}

// Random bodies built from the shapes word processors write: split runs,
// self-closing paragraphs and text elements, tables, text boxes in both
// renderings; among them contact lines that empty, holding markers,
// anchors and references. Whatever the mix, the filled part is well-formed,
// every cell and text box keeps a block-level element, no markup turns into
// text, no known placeholder within one paragraph survives, every marker
// and anchor is still there in its order, and an emptied contact line that
// holds nothing to keep it is gone where another paragraph stands beside
// it.
struct ZufallsTeil {
  std::mt19937 zufall{20261216};
  int wahl(int n) { return std::uniform_int_distribution<int>(0, n - 1)(zufall); }
  int naechsteId = 0;
  // For each flow of blocks being written (the body, a cell, a text box):
  // the ends of the ranges and fields begun in it, the latest last.
  std::vector<std::vector<std::string>> enden;

  static std::string feldzeichen(std::string_view typ) {
    return "<w:r><w:fldChar w:fldCharType=\"" + std::string(typ) + "\"/></w:r>";
  }
  // A range or field begun here ends in a later paragraph of the same flow,
  // or in this one; next to them stand ranges and fields wholly inside one
  // paragraph, references and drawings.
  std::string marke() {
    std::vector<std::string>& offen = enden.back();
    if (!offen.empty() && wahl(2)) {
      std::string ende = std::move(offen.back());
      offen.pop_back();
      return ende;
    }
    const std::string id = "w:id=\"" + std::to_string(naechsteId++) + "\"";
    static const char* paare[] = {"w:bookmark", "w:perm", "w:moveFromRange", "w:moveToRange"};
    static const char* einzeln[] = {
        "<w:r><w:footnoteReference w:id=\"1\"/></w:r>",
        "<w:r><w:endnoteReference w:id=\"2\"/></w:r>",
        "<w:r><w:drawing><wp:anchor><wp:docPr id=\"1\"/></wp:anchor></w:drawing></w:r>",
        "<w:r><w:pict><v:shape style=\"position:absolute\"/></w:pict></w:r>",
        "<w:r><w:object><v:shape/></w:object></w:r>",
        "<w:r><w:object><v:shape style=\"position:absolute\"/></w:object></w:r>",
        "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor><wp:docPr "
        "id=\"3\"/></wp:anchor></w:drawing></mc:Choice><mc:Fallback><w:pict><v:rect "
        "style=\"position:absolute\"/></w:pict></mc:Fallback></mc:AlternateContent></w:r>",
        "<w:r><w:rPr><w:rStyle w:val=\"K\"/></w:rPr><w:commentReference w:id=\"9\"/></w:r>",
        "<w:r><w:drawing><wp:inline><wp:docPr id=\"2\"/></wp:inline></w:drawing></w:r>"};
    switch (wahl(6)) {
      case 0: {
        const std::string paar = paare[wahl(std::size(paare))];
        offen.push_back("<" + paar + "End " + id + "/>");
        return "<" + paar + "Start " + id + "/>";
      }
      case 1:
        offen.push_back("<w:commentRangeEnd " + id + "/><w:r><w:commentReference " + id +
                        "/></w:r>");
        return "<w:commentRangeStart " + id + "/>";
      case 2:
        offen.push_back(feldzeichen("end"));
        offen.push_back(feldzeichen("separate"));
        return feldzeichen("begin") + "<w:r><w:instrText> PAGE </w:instrText></w:r>";
      case 3: return "<w:bookmarkStart " + id + " w:name=\"_GoBack\"/><w:bookmarkEnd " + id + "/>";
      case 4: return feldzeichen("begin") + feldzeichen("separate") + feldzeichen("end");
      default: return einzeln[wahl(std::size(einzeln))];
    }
  }
  std::string lauf() {
    static const char* stuecke[] = {
        "[Firma]",     "[Ansprechpartner]", "[Fir",     "ma]", "[", "]", "x ", "&amp;", " ",
        "[Unbekannt]", "&#91;Firma&#93;",   "[Strasse]"};
    switch (wahl(6)) {
      case 0: return "<w:r><w:t xml:space=\"preserve\"/></w:r>";
      case 1: return "<w:r><w:tab/></w:r>" + marke();
      default: {
        const std::string tag = wahl(2) ? "<w:t>" : "<w:t xml:space=\"preserve\">";
        return "<w:r><w:rPr><w:b/></w:rPr>" + tag + stuecke[wahl(std::size(stuecke))] +
               "</w:t></w:r>";
      }
    }
  }
  // A paragraph; the last of a flow ends all that is still open in it.
  std::string absatz(int tiefe, bool letzter = false) {
    if (!letzter && wahl(6) == 0) return "<w:p w:rsidR=\"00A1\" w:rsidRDefault=\"00A1\"/>";
    if (!letzter && wahl(4) == 0) {
      std::string k = "<w:p><w:pPr><w:pStyle w:val=\"Kontakt\"/></w:pPr>";
      if (wahl(3)) k += marke();
      k += "<w:r><w:t>[Ansprechpartner]</w:t></w:r>";
      if (wahl(2)) k += marke();
      return k + "</w:p>";
    }
    std::string p = "<w:p w:rsidR=\"00A1\"><w:pPr><w:pStyle w:val=\"S\"/></w:pPr>";
    for (int i = wahl(4); i >= 0; --i) {
      if (tiefe < 2 && wahl(8) == 0) {
        const std::string innen = fluss(tiefe + 1);
        p += "<w:r><mc:AlternateContent><mc:Choice><w:drawing><wps:txbx><w:txbxContent>" + innen +
             "</w:txbxContent></wps:txbx></w:drawing></mc:Choice><mc:Fallback><w:pict><v:textbox>"
             "<w:txbxContent>" +
             innen +
             "</w:txbxContent></v:textbox></w:pict></mc:Fallback>"
             "</mc:AlternateContent></w:r>";
      }
      p += lauf();
    }
    for (; letzter && !enden.back().empty(); enden.back().pop_back()) p += enden.back().back();
    return p + "</w:p>";
  }
  // Blocks as word processors write them: a cell ends with a paragraph,
  // possibly one inside a content control.
  std::string bloecke(int tiefe) {
    std::string b;
    for (int i = wahl(3); i >= 0; --i) {
      if (tiefe < 2 && wahl(5) == 0) {
        b += "<w:tbl><w:tr>";
        for (int j = wahl(3); j >= 0; --j) b += "<w:tc><w:tcPr/>" + fluss(tiefe + 1) + "</w:tc>";
        b += "</w:tr></w:tbl>";
      } else {
        b += absatz(tiefe);
      }
      if (wahl(6) == 0) b = "<w:sdt><w:sdtPr/><w:sdtContent>" + b + "</w:sdtContent></w:sdt>";
    }
    return b;
  }
  // The blocks of a body, cell or text box, ending with a paragraph.
  std::string fluss(int tiefe) {
    enden.emplace_back();
    std::string b = bloecke(tiefe);
    b += absatz(tiefe, true);
    enden.pop_back();
    return b;
  }
};

TEST(Vorlage, ZufaelligeTeileBleibenGueltig) {
  ZufallsTeil z;
  const felder f = {
      {"Firma", "ACME"}, {"Ansprechpartner", " "}, {"Strasse", "Hof 3\r\nHinterhaus"}};
  for (int runde = 0; runde < 300; ++runde) {
    const std::string rein =
        R"(<w:document xmlns:w="urn:w" xmlns:wps="urn:wps" xmlns:v="urn:v" xmlns:mc="urn:mc"><w:body>)" +
        z.fluss(0) + "<w:sectPr/></w:body></w:document>";
    const std::string raus = fuelleXML(rein, f);
    SCOPED_TRACE(rein);
    const auto texte = absatzTexte(raus);
    ASSERT_TRUE(texte.has_value()) << raus;
    for (const std::string& t : *texte) {
      EXPECT_EQ(t.find('<'), std::string::npos) << t;
      EXPECT_EQ(t.find("[Firma]"), std::string::npos) << t;
      EXPECT_EQ(t.find("[Ansprechpartner]"), std::string::npos) << t;
      EXPECT_EQ(t.find_first_of("\r\n"), std::string::npos) << t;
    }
    const Pruefer vorher = pruefe(rein);
    ASSERT_EQ(vorher.fehler, std::vector<std::string>{});
    const Pruefer nachher = pruefe(raus);
    EXPECT_EQ(nachher.fehler, std::vector<std::string>{}) << raus;
    EXPECT_EQ(nachher.verweise, vorher.verweise) << raus;
    EXPECT_EQ(nachher.folge, vorher.folge) << raus;
    std::set<std::pair<int, int>> plaetze;
    for (const Pruefer::Absatz& a : nachher.absaetze) plaetze.insert({a.eltern, a.platz});
    for (const Pruefer::Absatz& a : nachher.absaetze) {
      if (a.stil != "Kontakt" || a.fest) continue;
      EXPECT_FALSE(plaetze.contains({a.eltern, a.platz - 1}) ||
                   plaetze.contains({a.eltern, a.platz + 1}))
          << raus;
    }
  }
}

TEST(Vorlage, IstTextTeil) {
  for (const char* name :
       {"word/document.xml", "word/header1.xml", "word/footer2.xml", "word/header"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(istTextTeil(name));
  }
  for (const char* name :
       {"word/footnotes.xml", "word/endnotes.xml", "word/_rels/header1.xml.rels",
        "Word/Document.xml", "word/document2.xml", "word/styles.xml", "/word/document.xml"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(istTextTeil(name));
  }
}

// --- Data parts ----------------------------------------------------------------

TEST(Vorlage, IstDatenTeil) {
  for (const char* name :
       {"docProps/core.xml", "docProps/app.xml", "customXml/item1.xml", "customXml/item12.xml"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(istDatenTeil(name));
    EXPECT_FALSE(istTextTeil(name));
  }
  for (const char* name :
       {"customXml/itemProps1.xml", "customXml/_rels/item1.xml.rels", "customXml/item.xml",
        "customXml/itemA.xml", "customXml/item1.xml.rels", "customXml/item1.xmlx",
        "CustomXml/item1.xml", "customXml/Item1.xml", "docProps/Core.xml", "docProps/custom.xml",
        "/docProps/core.xml", "docProps/core.xml.rels", "word/document.xml"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(istDatenTeil(name));
  }
}

TEST(Vorlage, FuelleElementtexte) {
  struct Fall {
    std::string name;
    std::string rein;
    std::string raus;  // empty: unchanged
  };
  const felder f = {{"Firma", "A & B <C>"},
                    {"Name", "Erika"},
                    {"Leer", ""},
                    {"Klammer", "[Firma]"},
                    {"Zeilen", "eins\r\nzwei\rdrei\nvier"},
                    {"Steuer",
                     "a\x01"
                     "b\xFF"}};
  const std::string erklaerung = "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n";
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
    EXPECT_EQ(raus, fall.raus.empty() ? fall.rein : fall.raus);
    EXPECT_EQ(fuelleElementtexte(fall.rein, {}), fall.rein);
  }
}

// --- Link targets ------------------------------------------------------------

TEST(Vorlage, IstBeziehungsTeil) {
  for (const char* name : {"word/_rels/document.xml.rels", "word/_rels/header1.xml.rels",
                           "word/_rels/footer3.xml.rels"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(istBeziehungsTeil(name));
    EXPECT_FALSE(istTextTeil(name) || istDatenTeil(name));
  }
  for (const char* name :
       {"_rels/.rels", "word/_rels/settings.xml.rels", "word/_rels/footnotes.xml.rels",
        "word/_rels/Document.xml.rels", "word/_rels/document.xml", "customXml/_rels/item1.xml.rels",
        "word/document.xml", "word/header1.xml"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(istBeziehungsTeil(name));
  }
}

// Values that a link target must escape: blanks, umlauts, "&", "?", "#",
// "/", a line break, brackets; and an address as it is.
const felder linkwerte = {{"Meine E-Mail", "erika+jobs@example.org"},
                          {"Firma", "Müller & Söhne"},
                          {"Stelle", "Koch/Köchin?#1"},
                          {"Ort", "Hof 3\r\nHinterhaus"},
                          {"Klammer", "[Firma]"},
                          {"Leer", ""}};

// The external targets of a relationship part: a placeholder is found with
// its brackets and blanks as typed or escaped, its value written escaped,
// the rest of the target as the template wrote it; nothing else changes.
TEST(Vorlage, FuelleBeziehungen) {
  struct Fall {
    std::string name;
    std::string ziel;  // Target="..." of an external relationship
    std::string raus;  // empty: unchanged
  };
  const std::string mail = "mailto:erika+jobs@example.org";
  const std::string firma = "M%C3%BCller%20%26%20S%C3%B6hne";
  const std::vector<Fall> faelle = {
      {"wie getippt", "mailto:[Meine E-Mail]", mail},
      {"wie LibreOffice es schreibt", "mailto:%5BMeine E-Mail%5D", mail},
      {"ganz kodiert, Kleinbuchstaben", "mailto:%5bMeine%20E-Mail%5d", mail},
      {"geschütztes Leerzeichen, kodiert", "mailto:%5BMeine%C2%A0E-Mail%5D", mail},
      {"Betreff: der Wert kodiert, der Text der Vorlage wie geschrieben",
       "mailto:%5BMeine E-Mail%5D?subject=Bewerbung als [Stelle] bei [Firma]&amp;body=x y",
       mail + "?subject=Bewerbung als Koch%2FK%C3%B6chin%3F%231 bei " + firma + "&amp;body=x y"},
      {"Zeilenumbruch im Wert wird ein Leerzeichen", "https://example.org/?ort=[Ort]",
       "https://example.org/?ort=Hof%203%20Hinterhaus"},
      {"Klammern im Wert und um den Platzhalter", "x:[[Klammer]]/[Leer]", "x:[%5BFirma%5D]/"},
      {"Prozentzeichen ohne Hexziffern bleiben", "x:%[Firma]%2%zz%", "x:%" + firma + "%2%zz%"},
      {"Referenzen im geänderten Ziel", "x:&quot;&#91;Firma&#93;&quot; &lt;",
       "x:&quot;" + firma + "&quot; &lt;"},
      {"unbekannter Schlüssel bleibt", "mailto:%5BFrima%5D", ""},
      {"ohne Platzhalter bleibt es", "https://example.org/impressum?a=1&amp;b=%5B", ""},
  };
  const std::string vorn =
      R"(<?xml version="1.0" encoding="UTF-8"?>)"
      "\n"
      R"(<Relationships xmlns="urn:r"><Relationship Id="rId1" Type="urn:styles" Target="[Firma].xml"/>)"
      R"(<Relationship Id="rId2" Type="urn:hyperlink" Target=")";
  const std::string hinten =
      R"(" TargetMode="External"/><Relationship Id="rId3" Type="urn:hyperlink" Target="[Firma]" TargetMode="Internal"/></Relationships>)";
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    const std::string rein = vorn + fall.ziel + hinten;
    EXPECT_EQ(fuelleBeziehungen(rein, linkwerte),
              fall.raus.empty() ? rein : vorn + fall.raus + hinten);
    EXPECT_EQ(fuelleBeziehungen(rein, {}), rein);
  }
  // Attributes in single quotes, in another order; a quote in the target.
  EXPECT_EQ(
      fuelleBeziehungen("<R><Relationship TargetMode='External' Target='x:[Firma]&apos;\"'/></R>",
                        linkwerte),
      "<R><Relationship TargetMode='External' Target='x:" + firma + "&apos;\"'/></R>");
  // A part that does not nest stays as it is.
  const std::string kaputt =
      "<R><Relationship Target=\"mailto:[Meine E-Mail]\" TargetMode=\"External\"></R>";
  EXPECT_EQ(fuelleBeziehungen(kaputt, linkwerte), kaputt);
}

// The targets of HYPERLINK fields: the address and the place (\l), also
// where the instruction is split over several w:instrText elements, in a
// complex and in a simple field; not the screen tip, not other fields, not
// the field's result, which is filled as text.
TEST(Vorlage, FuelleXMLFuelltLinkfelder) {
  struct Fall {
    std::string name;
    std::string rein;
    std::string raus;  // empty: unchanged
  };
  const std::string mail = "mailto:erika+jobs@example.org";
  const std::string p = "<w:t xml:space=\"preserve\">";
  const auto feld = [](std::string_view befehl, std::string_view ergebnis = "<w:t>x</w:t>") {
    return "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>" + std::string(befehl) +
           "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r>" + std::string(ergebnis) +
           "</w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
  };
  const auto befehl = [](std::string_view text) {
    return "<w:r><w:instrText xml:space=\"preserve\">" + std::string(text) + "</w:instrText></w:r>";
  };
  const std::vector<Fall> faelle = {
      {"wie LibreOffice es schreibt",
       feld(befehl(
           " HYPERLINK &quot;https://example.org/%5BFirma%5D&quot; \\l &quot;[Stelle]&quot;")),
       feld(befehl(" HYPERLINK \"https://example.org/M%C3%BCller%20%26%20S%C3%B6hne\" \\l "
                   "\"Koch%2FK%C3%B6chin%3F%231\""))},
      {"über drei Textelemente, das Ergebnis als Text gefüllt",
       feld(befehl(" HYPERLINK \"mailto:[Mei") + befehl("ne E-") + befehl("Mail]\" "),
            "<w:t>[Meine E-Mail]</w:t>"),
       feld(befehl(" HYPERLINK \"" + mail) + befehl("") + befehl("\" "),
            p + "erika+jobs@example.org</w:t>")},
      {"ohne Anführungszeichen endet die Adresse am Leerzeichen",
       feld(befehl("hyperlink mailto:[Meine E-Mail]")), ""},
      {"ohne Anführungszeichen, in Kleinbuchstaben", feld(befehl("hyperlink mailto:%5BFirma%5D")),
       feld(befehl("hyperlink mailto:M%C3%BCller%20%26%20S%C3%B6hne"))},
      {"Quickinfo und Zielfenster bleiben, die Adresse nach \\m wird gefüllt",
       feld(befehl(" HYPERLINK \\o \"[Firma]\" \\m \"[Stelle]\" \\t \"[Firma]\"")),
       feld(
           befehl(" HYPERLINK \\o \"[Firma]\" \\m \"Koch%2FK%C3%B6chin%3F%231\" \\t \"[Firma]\""))},
      {"anderes Feld bleibt", feld(befehl(" MERGEFIELD [Firma] ")), ""},
      {"Befehl mit Markup bleibt",
       feld("<w:r><w:instrText> HYPERLINK \"[Firma]<!-- -->\"</w:instrText></w:r>"), ""},
      {"verschachteltes Feld im Befehl",
       feld(befehl(" HYPERLINK \"[Firma]/") + "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>" +
            befehl(" HYPERLINK \"[Stelle]\" ") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" +
            befehl("[Stelle]\"")),
       feld(befehl(" HYPERLINK \"M%C3%BCller%20%26%20S%C3%B6hne/") +
            "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>" +
            befehl(" HYPERLINK \"Koch%2FK%C3%B6chin%3F%231\" ") +
            "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" +
            befehl("Koch%2FK%C3%B6chin%3F%231\""))},
      {"einfaches Feld",
       "<w:p><w:fldSimple w:instr=\" HYPERLINK &quot;mailto:[Meine E-Mail]&quot; \"><w:r><w:t>"
       "[Meine E-Mail]</w:t></w:r></w:fldSimple></w:p>",
       "<w:p><w:fldSimple w:instr=\" HYPERLINK &quot;" + mail + "&quot; \"><w:r>" + p +
           "erika+jobs@example.org</w:t></w:r></w:fldSimple></w:p>"},
      {"einfaches Feld ohne Link bleibt", "<w:p><w:fldSimple w:instr=\" AUTHOR [Firma] \"/></w:p>",
       ""},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    const std::string rein = teil(fall.rein);
    EXPECT_EQ(fuelleXML(rein, linkwerte), fall.raus.empty() ? rein : teil(fall.raus));
    EXPECT_EQ(fuelleXML(rein, {}), rein);
  }
}

// --- Keys typed with look-alike characters ----------------------------------

// A key typed with a character Word shows as a blank or a hyphen, or with
// an invisible one, is filled as the key it looks like, in a paragraph and
// in a data part alike; a key that still differs stays as typed.
TEST(Vorlage, AehnlicheSchluessel) {
  struct Fall {
    std::string name;
    std::string schluessel;           // as typed between the brackets
    std::optional<std::string> wert;  // nullopt: stays as typed
  };
  const felder f = {{"Mein Name", "Erika Mustermann"},
                    {"Meine E-Mail", "erika@example.org"},
                    {"Meine PLZ und Ort", "04109 Leipzig"},
                    {"Stelle", "Buchhalter"},
                    {"Datum", "16.12.2026"},
                    {"Da\u200Btum", "genau so"}};
  const std::vector<Fall> faelle = {
      {"geschütztes Leerzeichen", "Mein\u00A0Name", "Erika Mustermann"},
      {"schmales geschütztes Leerzeichen und geschütztes", "Meine\u202FPLZ und\u00A0Ort",
       "04109 Leipzig"},
      {"geschützter Bindestrich", "Meine E\u2011Mail", "erika@example.org"},
      {"bedingter Trennstrich", "Stel\u00ADle", "Buchhalter"},
      {"Leerzeichen der Breite null vorn", "\u200BStelle", "Buchhalter"},
      {"Nichtverbinder", "Ste\u200Clle", "Buchhalter"},
      {"Verbinder hinten", "Stelle\u200D", "Buchhalter"},
      {"Wortverbinder", "St\u2060elle", "Buchhalter"},
      {"Byte-Order-Mark", "\uFEFFStelle", "Buchhalter"},
      {"alles zusammen", "Meine\u00A0E\u2011Mail\u00AD\u200B", "erika@example.org"},
      {"der genaue Schlüssel geht vor", "Da\u200Btum", "genau so"},
      {"geschütztes Leerzeichen, wo der Schlüssel keines hat", "Stelle\u00A0", std::nullopt},
      {"geschützter Bindestrich für ein Leerzeichen", "Mein\u2011Name", std::nullopt},
      {"bedingter Trennstrich für einen Bindestrich", "Meine E\u00ADMail", std::nullopt},
      {"andere Groß- und Kleinschreibung", "mein\u00A0name", std::nullopt},
      {"nur unsichtbare Zeichen", "\u200B\u00AD", std::nullopt},
  };
  const std::string p = "<w:t xml:space=\"preserve\">";
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    const std::optional<std::string_view> wert = wertFuer(f, fall.schluessel);
    EXPECT_EQ(wert ? std::optional<std::string>(*wert) : std::nullopt, fall.wert);
    const std::string platzhalter = "[" + fall.schluessel + "]";
    const std::string rein = "<w:p><w:r><w:t>" + platzhalter + "</w:t></w:r></w:p>";
    EXPECT_EQ(fuelleAbsatz(rein, f).text,
              fall.wert ? "<w:p><w:r>" + p + *fall.wert + "</w:t></w:r></w:p>" : rein);
    EXPECT_EQ(fuelleElementtexte("<a>" + platzhalter + "</a>", f),
              "<a>" + fall.wert.value_or(platzhalter) + "</a>");
  }
}

// Word and LibreOffice write a non-breaking and an optional hyphen as
// elements of their own: read as the characters they stand for, they make
// a placeholder look-alike; inside a placeholder they go with it, outside
// they stay.
TEST(Vorlage, BindestricheAlsElemente) {
  struct Fall {
    std::string name;
    std::string rein;  // the runs of one paragraph
    std::string raus;  // empty: unchanged
  };
  const felder f = {{"Meine E-Mail", "erika@example.org"}, {"Stelle", "Buchhalter"}};
  const std::string p = "<w:t xml:space=\"preserve\">";
  const std::vector<Fall> faelle = {
      {"geschützter Bindestrich im Platzhalter",
       "<w:r><w:t>[Meine E</w:t><w:noBreakHyphen/><w:t>Mail] x</w:t></w:r>",
       "<w:r>" + p + "erika@example.org</w:t>" + p + " x</w:t></w:r>"},
      {"bedingter Trennstrich im Platzhalter, in einem Lauf für sich",
       "<w:r><w:t>[Stel</w:t></w:r><w:r><w:softHyphen /></w:r><w:r><w:t>le]</w:t></w:r>",
       "<w:r>" + p + "Buchhalter</w:t></w:r><w:r></w:r><w:r>" + p + "</w:t></w:r>"},
      {"außerhalb des Platzhalters bleiben sie",
       "<w:r><w:t>E</w:t><w:noBreakHyphen/><w:t>Mail: [Stelle]</w:t><w:softHyphen/></w:r>",
       "<w:r>" + p + "E</w:t><w:noBreakHyphen/>" + p +
           "Mail: Buchhalter</w:t><w:softHyphen/></w:r>"},
      {"als Bindestrich für ein Leerzeichen bleibt der Platzhalter",
       "<w:r><w:t>[Meine</w:t><w:noBreakHyphen/><w:t>E-Mail]</w:t></w:r>", ""},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    const std::string rein = "<w:p>" + fall.rein + "</w:p>";
    EXPECT_EQ(fuelleAbsatz(rein, f).text,
              fall.raus.empty() ? rein : "<w:p>" + fall.raus + "</w:p>");
  }
}

// How a key is shown to a user: what Word shows as a blank or a hyphen,
// and what it does not show at all, by its German name; other characters
// that are not printable escaped; the rest as typed.
TEST(Vorlage, Sichtbar) {
  const std::vector<std::pair<std::string, std::string>> faelle = {
      {"Mein\u00A0Name", "Mein<geschütztes Leerzeichen>Name"},
      {"Meine\u202FPLZ", "Meine<schmales geschütztes Leerzeichen>PLZ"},
      {"Stel\u00ADle", "Stel<bedingter Trennstrich>le"},
      {"Meine E\u2011Mail", "Meine E<geschützter Bindestrich>Mail"},
      {"\u200B\u200C\u200D\u2060\uFEFFFirma",
       "<unsichtbares Zeichen><unsichtbares Zeichen><unsichtbares Zeichen>"
       "<unsichtbares Zeichen><unsichtbares Zeichen>Firma"},
      {"Mein Telefon ", "Mein Telefon "},
      {"Frima", "Frima"},
      {"Straße \"Süd\" \\ 2", "Straße \"Süd\" \\ 2"},
      {"Fir\tma\n", "Fir\\tma\\n"},
      {"a\u2009b\u200Ec", "a\\u2009b\\u200ec"},
      {"x\xFFy", "x\\xffy"},
  };
  for (const auto& [schluessel, gezeigt] : faelle) {
    SCOPED_TRACE(gezeigt);
    EXPECT_EQ(sichtbar(schluessel), gezeigt);
  }
}

// --- Letters -------------------------------------------------------------------

class Brief : public ::testing::Test {
 protected:
  void SetUp() override {
    ordner_ = std::filesystem::temp_directory_path() /
              ("vorlage_test_" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(ordner_);
    std::filesystem::create_directories(ordner_);
  }
  void TearDown() override { std::filesystem::remove_all(ordner_); }

  std::string pfad(std::string_view name) const {
    return dateien::text(ordner_ / dateien::pfad(name));
  }
  static std::string vorlage(std::string_view name) {
    return std::string(TESTDATEN) + "/vorlage/" + std::string(name);
  }
  // The template of this name, opened; one that fails to open ends the test
  // with the exception of value().
  static Vorlage geoeffnet(std::string_view name) { return Vorlage::oeffne(vorlage(name)).value(); }
  std::vector<std::string> dateienImOrdner() const {
    std::vector<std::string> namen;
    for (const auto& e : std::filesystem::directory_iterator(ordner_))
      namen.push_back(dateien::text(e.path().filename()));
    std::sort(namen.begin(), namen.end());
    return namen;
  }

  // The document name in ordner_ as LibreOffice converts it to text (into
  // a .txt file beside it); empty when the conversion fails.
  std::string alsText(std::string_view name) const {
    return umgewandelt(name, "txt:Text (encoded):UTF8", ".txt");
  }

  // The same as a flat OpenDocument text (.fodt), which holds what
  // LibreOffice read, links and their targets included.
  std::string alsFodt(std::string_view name) const { return umgewandelt(name, "fodt", ".fodt"); }

  // The document name in ordner_ as LibreOffice prints it (into a .pdf file
  // beside it), read back by pdftotext with its layout, so that an empty
  // line shows as one; empty when a step fails.
  std::string alsPdfText(std::string_view name) const {
    if (umgewandelt(name, "pdf", ".pdf").empty()) return "";
    const std::string stamm(name.substr(0, name.rfind('.')));
    const std::string befehl = "cd '" + dateien::text(ordner_) + "' && pdftotext -layout '" +
                               stamm + ".pdf' '" + stamm + ".txt'";
    EXPECT_EQ(std::system(befehl.c_str()), 0);
    return dateien::liesGanz(pfad(stamm + ".txt")).value_or("");
  }

  // The document name in ordner_ converted by LibreOffice with the filter,
  // into a file with the endung beside it; empty when that fails.
  std::string umgewandelt(std::string_view name, std::string_view filter,
                          std::string_view endung) const {
    const std::string befehl = "cd '" + dateien::text(ordner_) +
                               "' && timeout 60 soffice --headless -env:UserInstallation=file://" +
                               dateien::text(ordner_) + "/profil --convert-to '" +
                               std::string(filter) + "' '" + std::string(name) +
                               "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(befehl.c_str()), 0);
    const std::string stamm(name.substr(0, name.rfind('.')));
    return dateien::liesGanz(pfad(stamm + std::string(endung))).value_or("");
  }

  std::filesystem::path ordner_;
};

archiv::Leser oeffne(const std::string& pfad) {
  auto bytes = dateien::liesGanz(pfad);
  EXPECT_TRUE(bytes.has_value());
  auto l = archiv::Leser::oeffne(bytes.value_or(""));
  EXPECT_TRUE(l.has_value()) << (l ? "" : l.error().text);
  return std::move(*l);
}

// The letter holds the template's entries in order with their headers, all
// Deflate; unselected contents are byte-identical, text parts well-formed.
// Returns the letter's text parts and changed data parts by name; a data part
// that did not change is checked like an unselected entry.
std::map<std::string, std::string> pruefePaket(const std::string& vorlagePfad,
                                               const std::string& briefPfad) {
  const archiv::Leser v = oeffne(vorlagePfad);
  const archiv::Leser b = oeffne(briefPfad);
  std::map<std::string, std::string> gefuellt;
  EXPECT_EQ(b.eintraege().size(), v.eintraege().size());
  for (std::size_t i = 0; i < std::min(v.eintraege().size(), b.eintraege().size()); ++i) {
    const archiv::Kopf& kv = v.eintraege()[i];
    const archiv::Kopf& kb = b.eintraege()[i];
    SCOPED_TRACE(kv.name);
    EXPECT_EQ(kb.name, kv.name);
    EXPECT_EQ(kb.kommentar, kv.kommentar);
    EXPECT_EQ(kb.schalter & zipformat::utf8Schalter, kv.schalter & zipformat::utf8Schalter);
    EXPECT_EQ(kb.dosZeit, kv.dosZeit);
    EXPECT_EQ(kb.dosDatum, kv.dosDatum);
    EXPECT_EQ(kb.erstelltMit, kv.erstelltMit);
    EXPECT_EQ(kb.attribute, kv.attribute);
    EXPECT_EQ(kb.zentral, kv.zentral);
    EXPECT_EQ(kb.lokal, kv.lokal);
    EXPECT_EQ(b.angabenVon(i).methode, archiv::deflate);
    const auto inhaltV = v.lies(i);
    const auto inhaltB = b.lies(i);
    EXPECT_TRUE(inhaltV && inhaltB);
    if (!inhaltV || !inhaltB) continue;
    if (istTextTeil(kv.name)) {
      EXPECT_TRUE(absatzTexte(*inhaltB).has_value()) << *inhaltB;
      gefuellt[kv.name] = *inhaltB;
    } else if ((istDatenTeil(kv.name) || istBeziehungsTeil(kv.name)) && *inhaltB != *inhaltV) {
      gefuellt[kv.name] = *inhaltB;
    } else {
      EXPECT_EQ(*inhaltB, *inhaltV);
      // What the template holds compressed is passed on as it is.
      if (v.angabenVon(i).methode == archiv::deflate) {
        EXPECT_EQ(b.liesGepackt(i)->daten, v.liesGepackt(i)->daten);
      }
    }
  }
  return gefuellt;
}

TEST_F(Brief, LibreOfficeVorlageMitAllemDrum) {
  const std::string ziel = pfad("Anschreiben Erika Mustermann – Beispiel (Buchhalter).docx");
  ASSERT_TRUE(schreibeBrief(geoeffnet("brief.docx"), ziel, briefwerte));
  EXPECT_EQ(dateienImOrdner(), std::vector<std::string>{dateien::letzterTeil(ziel)});

  auto teile = pruefePaket(vorlage("brief.docx"), ziel);
  EXPECT_EQ(texteVon(teile["word/header1.xml"]),
            std::vector<std::string>{"Erika Mustermann · Ringweg 2 · 04109 Leipzig"});
  EXPECT_EQ(texteVon(teile["word/footer1.xml"]),
            std::vector<std::string>{"Telefon 0341 12345 – E-Mail erika@example.org"});
  // Both renderings of the text box (drawing and VML fallback) are filled;
  // the empty contact lines vanish except as the only paragraph of a cell.
  const std::vector<std::string> box = {"Beispiel & Co. KG", "Hauptstraße 1", "01067 Dresden"};
  std::vector<std::string> erwartet = {"Absender: Erika Mustermann"};
  erwartet.insert(erwartet.end(), box.begin(), box.end());
  erwartet.insert(erwartet.end(), box.begin(), box.end());
  erwartet.insert(
      erwartet.end(),
      {"", "Beispiel & Co. KG", "Hauptstraße 1", "01067 Dresden", "Leipzig, den 16.12.2026",
       "Bewerbung bei Beispiel & Co. KG als Buchhalter", "Sehr geehrte Damen und Herren,",
       "Hier steht, warum ich zu Beispiel & Co. KG passe.", "", "Beispiel & Co. KG",
       "Mit freundlichen Grüßen & [Unbekannt] <Ende>", "Erika Mustermann"});
  EXPECT_EQ(texteVon(teile["word/document.xml"]), erwartet);
  // The highlight stays on the filled run.
  EXPECT_NE(
      teile["word/document.xml"].find("<w:shd w:fill=\"FFFF00\" w:val=\"clear\"/></w:rPr><w:t "
                                      "xml:space=\"preserve\">Hier steht"),
      std::string::npos);
}

// LibreOffice Writer's table whose first cell ends with a nested table and
// an [Ansprechpartner] paragraph: with no contact the paragraph stays,
// emptied, so the cell still ends with a paragraph; in the second cell it
// goes.
TEST_F(Brief, ZelleEndetNachInnererTabelleMitAbsatz) {
  const std::string ziel = pfad("tabelle.docx");
  ASSERT_TRUE(schreibeBrief(geoeffnet("tabelle.docx"), ziel, briefwerte));
  const std::string dokument = pruefePaket(vorlage("tabelle.docx"), ziel)["word/document.xml"];
  EXPECT_EQ(texteVon(dokument),
            (std::vector<std::string>{"Beispiel & Co. KG", "Beispiel & Co. KG", "Buchhalter", "",
                                      "Dresden", "Erika Mustermann"}));
  EXPECT_EQ(blockFehler(dokument), std::vector<std::string>{});
}

// LibreOffice Writer's template whose [Ansprechpartner] lines hold the
// start of a bookmark, the start of a comment's range, a picture anchored to
// the line and the begin of a table of contents: with no contact the first
// three lines go and what they hold moves to the start of the next line,
// so every pair is complete and the picture and the comment's reference are
// still there; the line that begins the table of contents stays, emptied.
// The line whose field lies wholly inside it goes, field and all.
TEST_F(Brief, LeereZeilenGehenMarkenUndBilderBleiben) {
  const std::string ziel = pfad("marken.docx");
  ASSERT_TRUE(schreibeBrief(geoeffnet("marken.docx"), ziel, briefwerte));
  const std::string dokument = pruefePaket(vorlage("marken.docx"), ziel)["word/document.xml"];
  EXPECT_EQ(texteVon(dokument),
            (std::vector<std::string>{"Beispiel & Co. KG", "Hauptstraße 1", "01067 Dresden", "",
                                      "Bewerbung bei Beispiel & Co. KG", "Erika Mustermann"}));
  const Pruefer brief = pruefe(dokument);
  EXPECT_EQ(brief.fehler, std::vector<std::string>{});
  EXPECT_EQ(markenVon(brief),
            (std::vector<std::string>{"", "bookmarkStart bookmarkEnd ",
                                      "commentRangeStart commentRangeEnd commentReference ",
                                      "anchor ", "", ""}));
  const archiv::Leser v = oeffne(vorlage("marken.docx"));
  const auto& e = v.eintraege();
  const auto i = std::ranges::find(e, "word/document.xml", &archiv::Kopf::name) - e.begin();
  const Pruefer vorher = pruefe(v.lies(static_cast<std::size_t>(i)).value());
  EXPECT_EQ(vorher.verweise, 2);  // the comment's reference and the anchored picture
  EXPECT_EQ(brief.folge, vorher.folge);
  for (const char* marke : {"<w:bookmarkStart w:id=\"0\" w:name=\"Anschrift\"/>",
                            "<w:commentRangeStart w:id=\"0\"/>", "<wp:anchor ", " TOC "}) {
    SCOPED_TRACE(marke);
    EXPECT_NE(dokument.find(marke), std::string::npos);
  }
  EXPECT_EQ(dokument.find("DOCVARIABLE"), std::string::npos);
}

TEST_F(Brief, VorlageOhnePlatzhalterGibtGleicheInhalte) {
  const std::string ziel = pfad("ohne.docx");
  ASSERT_TRUE(schreibeBrief(geoeffnet("ohne_platzhalter.docx"), ziel, briefwerte));
  const archiv::Leser v = oeffne(vorlage("ohne_platzhalter.docx"));
  const archiv::Leser b = oeffne(ziel);
  ASSERT_EQ(b.eintraege().size(), v.eintraege().size());
  for (std::size_t i = 0; i < v.eintraege().size(); ++i) {
    SCOPED_TRACE(v.eintraege()[i].name);
    EXPECT_EQ(b.lies(i).value(), v.lies(i).value());
  }
}

// One opened template gives any number of letters: it is read whole when
// it is opened, so the letters need its file no more, each letter holds its
// own values, and a letter written after another is the same as the first.
TEST_F(Brief, EineGeoeffneteVorlageFuerVieleBriefe) {
  const std::string kopie = pfad("Anschreiben_Vorlage.docx");
  std::filesystem::copy_file(vorlage("brief.docx"), kopie);
  const Vorlage v = Vorlage::oeffne(kopie).value();
  ASSERT_TRUE(dateien::loesche(kopie));
  felder andere = briefwerte;
  andere["Firma"] = "Zweite GmbH";
  ASSERT_TRUE(schreibeBrief(v, pfad("erster.docx"), briefwerte));
  ASSERT_TRUE(schreibeBrief(v, pfad("zweiter.docx"), andere));
  ASSERT_TRUE(schreibeBrief(v, pfad("dritter.docx"), briefwerte));
  EXPECT_EQ(dateienImOrdner(),
            (std::vector<std::string>{"dritter.docx", "erster.docx", "zweiter.docx"}));
  EXPECT_EQ(dateien::liesGanz(pfad("dritter.docx")).value(),
            dateien::liesGanz(pfad("erster.docx")).value());
  const std::string erster =
      pruefePaket(vorlage("brief.docx"), pfad("erster.docx"))["word/document.xml"];
  const std::string zweiter =
      pruefePaket(vorlage("brief.docx"), pfad("zweiter.docx"))["word/document.xml"];
  EXPECT_NE(erster.find("Beispiel &amp; Co. KG"), std::string::npos);
  EXPECT_EQ(erster.find("Zweite GmbH"), std::string::npos);
  EXPECT_NE(zweiter.find("Zweite GmbH"), std::string::npos);
  EXPECT_EQ(zweiter.find("Beispiel &amp; Co. KG"), std::string::npos);
}

// The keys of a template made by LibreOffice: in the title (core
// properties), the body, the header and the footer, in the package's
// order; a misspelt key that Word split over runs once and whole, a key
// typed with a no-break space as typed; none from the footnote, which is
// not filled.
TEST_F(Brief, SchluesselDerVorlage) {
  EXPECT_EQ(geoeffnet("schluessel.docx").schluessel(),
            (std::vector<std::string>{"Stelle", "Firma", "Ansprechpartner", "Frima",
                                      "Mein\u00A0Name", "Mein Name", "Meine E-Mail", "Datum"}));
}

// The value of the attribute name of each element elementName of a
// well-formed part, in order, as a parser reads it.
std::vector<std::string> attributeVon(std::string_view xml, std::string_view elementName,
                                      std::string_view name) {
  struct Sammler {
    std::string_view element, name;
    std::vector<std::string> werte;
  } s{elementName, name, {}};
  XML_Parser p = XML_ParserCreate("UTF-8");
  XML_SetUserData(p, &s);
  XML_SetStartElementHandler(p, [](void* d, const XML_Char* n, const XML_Char** atts) {
    auto& s = *static_cast<Sammler*>(d);
    if (n != s.element) return;
    for (; *atts; atts += 2)
      if (atts[0] == s.name) s.werte.emplace_back(atts[1]);
  });
  EXPECT_EQ(XML_Parse(p, xml.data(), static_cast<int>(xml.size()), 1), XML_STATUS_OK);
  XML_ParserFree(p);
  return s.werte;
}

// The text of each w:instrText of a well-formed part, in order.
std::vector<std::string> befehleVon(std::string_view xml) {
  std::vector<std::string> befehle;
  re2::StringPiece rest(xml.data(), xml.size());
  std::string befehl;
  while (RE2::FindAndConsume(&rest, R"(<w:instrText[^>]*>([^<]*)</w:instrText>)", &befehl))
    befehle.push_back(zeichenreferenz::dekodiere(befehl));
  return befehle;
}

// A template made by LibreOffice whose links' targets hold placeholders,
// typed in the header, the body and the footer: each target holds the
// values, escaped, in the relationship parts and in the HYPERLINK field
// LibreOffice wrote for a link to a place; the link without placeholders
// and every other relationship keep their targets.
TEST_F(Brief, LinksFolgenIhremText) {
  const std::string ziel = pfad("links.docx");
  ASSERT_TRUE(schreibeBrief(geoeffnet("links.docx"), ziel, briefwerte));
  auto teile = pruefePaket(vorlage("links.docx"), ziel);
  const std::string mail = "mailto:erika@example.org";
  EXPECT_EQ(attributeVon(teile["word/_rels/header1.xml.rels"], "Relationship", "Target"),
            std::vector<std::string>{mail});
  EXPECT_EQ(attributeVon(teile["word/_rels/footer1.xml.rels"], "Relationship", "Target"),
            (std::vector<std::string>{"tel:0341%2012345", mail}));
  EXPECT_EQ(attributeVon(teile["word/_rels/document.xml.rels"], "Relationship", "Target"),
            (std::vector<std::string>{
                "styles.xml", mail,
                mail + "?subject=Bewerbung als Buchhalter bei Beispiel%20%26%20Co.%20KG",
                "https://example.org/impressum", "header1.xml", "footer1.xml", "fontTable.xml",
                "settings.xml"}));
  const std::string& dokument = teile["word/document.xml"];
  EXPECT_EQ(befehleVon(dokument),
            std::vector<std::string>{
                " HYPERLINK \"https://example.org/stellen/Beispiel%20%26%20Co.%20KG\" \\l "
                "\"Buchhalter\""});
  EXPECT_EQ(texteVon(dokument),
            (std::vector<std::string>{"Beispiel & Co. KG", "E-Mail: erika@example.org",
                                      "Antwort an Erika Mustermann", "Anzeige: Buchhalter",
                                      "Impressum"}));
}

// The keys of the links count where they stand: the relationship parts
// come first in LibreOffice's package, the field's keys before the
// paragraphs' of its part.
TEST_F(Brief, SchluesselDerLinks) {
  EXPECT_EQ(
      geoeffnet("links.docx").schluessel(),
      (std::vector<std::string>{"Mein Telefon", "Meine E-Mail", "Stelle", "Firma", "Mein Name"}));
}

// A template made by LibreOffice with placeholders typed as Word lets
// them be typed by mistake: a no-break space, a narrow one, a
// non-breaking hyphen and an optional hyphen (which LibreOffice, like Word,
// writes as elements of their own) and zero-width characters. Every one is
// filled, and none of the hyphens stays behind.
TEST_F(Brief, AehnlicheSchluesselAusLibreOffice) {
  const std::string ziel = pfad("aehnlich.docx");
  ASSERT_TRUE(schreibeBrief(geoeffnet("aehnlich.docx"), ziel, briefwerte));
  const std::string dokument = pruefePaket(vorlage("aehnlich.docx"), ziel)["word/document.xml"];
  EXPECT_EQ(texteVon(dokument),
            (std::vector<std::string>{"Erika Mustermann", "erika@example.org", "Buchhalter",
                                      "Beispiel & Co. KG", "04109 Leipzig", "16.12.2026"}));
  EXPECT_EQ(dokument.find("Hyphen"), std::string::npos);
}

TEST_F(Brief, KopfdatenUndAuswahlDerTeile) {
  const std::string ziel = pfad("kopf.docx");
  ASSERT_TRUE(schreibeBrief(geoeffnet("kopfdaten.docx"), ziel, briefwerte));
  auto teile = pruefePaket(vorlage("kopfdaten.docx"), ziel);
  EXPECT_EQ(teile.size(), 7u);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(texteVon(teile["word/header" + std::to_string(i) + ".xml"]),
              std::vector<std::string>{"Kopf " + std::to_string(i) + " Beispiel & Co. KG"});
    EXPECT_EQ(texteVon(teile["word/footer" + std::to_string(i) + ".xml"]),
              std::vector<std::string>{"Fuß " + std::to_string(i) + " Beispiel & Co. KG"});
  }
  EXPECT_EQ(texteVon(teile["word/document.xml"]),
            std::vector<std::string>{"Beispiel & Co. KG in Dresden"});

  const archiv::Leser b = oeffne(ziel);
  const archiv::Kopf& dokument = b.eintraege()[1];
  EXPECT_EQ(dokument.kommentar, "Hauptteil");
  ASSERT_EQ(dokument.zentral.size(), 2u);
  EXPECT_EQ(dokument.zentral[1].id, 0xCAFE);
  EXPECT_EQ(dokument.zentral[1].daten, "abc");
  // The archive comment is not carried over.
  const std::string bytes = dateien::liesGanz(ziel).value();
  EXPECT_EQ(bytes.find("Archivkommentar"), std::string::npos);

  // Later letters of one opened template take its unfilled entries, the
  // stored picture among them, as the first letter prepared them: the same
  // bytes as a letter from a freshly opened one.
  const Vorlage v = geoeffnet("kopfdaten.docx");
  for (const char* name : {"erster.docx", "zweiter.docx"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(schreibeBrief(v, pfad(name), briefwerte));
    EXPECT_EQ(dateien::liesGanz(pfad(name)).value(), bytes);
  }
}

// Templates as ZIP tools write them: each letter keeps the headers as
// stored (pruefePaket), among them a name in code page 437 with its Info-ZIP
// Unicode Path field, whose checksum refers to the stored name, and the
// local extra fields in the order Info-ZIP zip wrote them.
TEST_F(Brief, VorlagenAusZipProgrammen) {
  struct Fall {
    std::string vorlage;
    std::size_t eintrag;
    std::string name;  // as stored
    std::vector<std::uint16_t> lokal;
  };
  const std::vector<Fall> faelle = {
      {"unicode_name.docx",
       2,
       "word/media/Gr\x81\xe1"
       "e.txt",
       {0x5455, 0x7075}},
      {"infozip.docx", 2, "word/document.xml", {0x5455, 0x7875}},
      {"kommentar_signatur.docx", 1, "word/document.xml", {}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.vorlage);
    const std::string ziel = pfad("brief.docx");
    const auto r = schreibeBrief(geoeffnet(f.vorlage), ziel, briefwerte);
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(dateienImOrdner(), std::vector<std::string>{"brief.docx"});
    auto teile = pruefePaket(vorlage(f.vorlage), ziel);
    EXPECT_NE(teile["word/document.xml"].find("Beispiel &amp; Co. KG"), std::string::npos);
    const archiv::Leser b = oeffne(ziel);
    ASSERT_GT(b.eintraege().size(), f.eintrag);
    EXPECT_EQ(b.eintraege()[f.eintrag].name, f.name);
    std::vector<std::uint16_t> lokal;
    for (const archiv::Zusatzfeld& z : b.eintraege()[f.eintrag].lokal) lokal.push_back(z.id);
    EXPECT_EQ(lokal, f.lokal);
    ASSERT_TRUE(dateien::loesche(ziel));
  }
}

// Every template that no letter can be written from is refused at opening,
// by its cause told from the bytes, in words that say what to do.
TEST_F(Brief, FehlerDerVorlage) {
  struct Fall {
    std::string vorlage;
    std::string grund;
  };
  // The platform's own text stands unchanged behind the colon. Beside the
  // letters' folder, which opening must leave empty: what Explorer's "New >
  // Word document" leaves until Word first saves it, and a package without
  // any entry.
  const std::string fehlt = vorlage("fehlt.docx");
  const std::string leer = dateien::text(ordner_) + "_leer.docx";
  const std::string ohneEintraege = dateien::text(ordner_) + "_ohne.docx";
  ASSERT_TRUE(dateien::Datei::erzeuge(leer).value().schliesse());
  ASSERT_TRUE(dateien::Datei::erzeuge(ohneEintraege)
                  .value()
                  .schreibe(std::string("PK\x05\x06", 4) + std::string(18, '\0')));
  const std::string reparieren =
      "Öffnen Sie die Vorlage in Word, lassen Sie Word sie wiederherstellen und speichern Sie sie "
      "noch einmal als .docx, oder nehmen Sie eine heile Kopie, etwa aus einer Sicherung.";
  const auto beschaedigt = [&](std::string_view eintrag, std::string_view was) {
    return "der Eintrag \"" + std::string(eintrag) + "\" ist beschädigt: " + std::string(was) +
           ". " + reparieren;
  };
  const auto keinWord = [](std::string_view was) {
    return "die Datei ist " + std::string(was) +
           ", kein Word-Dokument. Nehmen Sie als Vorlage ein Word-Dokument (.docx), etwa wieder "
           "die Beispielvorlage.";
  };
  const std::string unbekannt =
      " ist mit einem unbekannten Verfahren gepackt. Nehmen Sie die Vorlage, wie Word sie "
      "gespeichert hat, oder packen Sie sie mit dem Verfahren „Deflate“ neu.";
  const std::vector<Fall> faelle = {
      {fehlt, dateien::liesGanz(fehlt).error().text},
      {leer,
       "die Datei ist leer. Öffnen Sie sie in Word, schreiben Sie Ihren Brief hinein und "
       "speichern Sie sie, oder nehmen Sie wieder die Beispielvorlage."},
      // Compound files: Word 97-2003, as LibreOffice writes it, and a .docx
      // that Word encrypted with a password to open.
      {vorlage("alt.docx"),
       "die Datei ist ein Word-Dokument im alten Format .doc, sie trägt nur die Endung .docx. "
       "Öffnen Sie sie in Word und speichern Sie sie mit Datei → Speichern unter als "
       "„Word-Dokument (*.docx)“."},
      {vorlage("verschluesselt.docx"),
       "die Datei ist mit einem Kennwort zum Öffnen verschlüsselt. Öffnen Sie sie in Word mit dem "
       "Kennwort, löschen Sie es unter Datei → Informationen → Dokument schützen → Mit Kennwort "
       "verschlüsseln und speichern Sie die Vorlage."},
      // No ZIP archive: cut off, its directory damaged, or RTF.
      {vorlage("abgeschnitten.docx"),
       "die Datei ist unvollständig: ihr Ende fehlt, wohl weil sie nicht ganz kopiert oder "
       "heruntergeladen wurde. Kopieren Sie die Vorlage noch einmal von dort, wo sie herkommt, "
       "oder nehmen Sie eine heile Kopie, etwa aus einer Sicherung."},
      {vorlage("verzeichnis.docx"),
       "die Datei ist beschädigt: ihr Inhaltsverzeichnis lässt sich nicht lesen. " + reparieren},
      {vorlage("rtf.docx"),
       "die Datei ist kein Word-Dokument im Format .docx, sie trägt nur diese Endung. Öffnen Sie "
       "sie in dem Programm, mit dem sie geschrieben wurde, und speichern Sie sie dort als "
       "Word-Dokument (.docx)."},
      // ZIP archives without word/document.xml.
      {vorlage("opendocument.docx"),
       "die Datei ist ein OpenDocument-Text (.odt), etwa aus LibreOffice, sie trägt nur die "
       "Endung .docx. Öffnen Sie sie in LibreOffice Writer und speichern Sie sie mit Datei → "
       "Speichern unter als „Word 2007–365 (.docx)“."},
      {vorlage("calc.docx"), keinWord("eine Tabelle aus LibreOffice Calc (.ods)")},
      {std::string(TESTDATEN) + "/mappe/allerlei.xlsx",
       keinWord("eine Excel-Arbeitsmappe (.xlsx)")},
      {vorlage("praesentation.docx"), keinWord("eine PowerPoint-Präsentation (.pptx)")},
      {vorlage("ordner.docx"),
       "die Datei ist ein ZIP-Archiv mit dem ganzen Ordner \"Anschreiben_Vorlage\" darin, kein "
       "Word-Dokument. Nehmen Sie die ursprüngliche .docx-Datei, oder packen Sie nur den Inhalt "
       "dieses Ordners (alles darin markieren, dann „Senden an → ZIP-komprimierter Ordner“) und "
       "benennen Sie die neue ZIP-Datei in .docx um."},
      {ohneEintraege,
       "die Datei ist ein ZIP-Archiv, aber kein Word-Dokument: das Hauptdokument "
       "word/document.xml fehlt. Nehmen Sie als Vorlage ein Word-Dokument (.docx), etwa wieder "
       "die Beispielvorlage."},
      // Entries no letter can take; the first in the template's order is
      // named.
      {vorlage("deflate64.docx"), "der Eintrag \"word/document.xml\"" + unbekannt},
      {vorlage("lzma.docx"), "der Eintrag \"word/media/bild.bin\"" + unbekannt},
      {vorlage("bzip2.docx"), "der Eintrag \"word/media/bild.bin\"" + unbekannt},
      {vorlage("kennwort.docx"),
       "der Eintrag \"word/settings.xml\" ist mit einem Kennwort geschützt, das ein Packprogramm "
       "wie 7-Zip gesetzt hat. Nehmen Sie die Vorlage ohne Kennwort, wie Word sie gespeichert "
       "hat."},
      {vorlage("doppelt.docx"),
       "der Eintrag \"word/styles.xml\" steht zweimal darin. " + reparieren},
      // Entries whose content is damaged: a stored one and a compressed one
      // that letters would take as they are, both verified.
      {vorlage("kaputt.docx"), beschaedigt("word/media/bild.bin", "seine Prüfsumme stimmt nicht")},
      {vorlage("kaputt_gepackt.docx"),
       beschaedigt("word/falsche_summe.xml", "seine Prüfsumme stimmt nicht")},
      {vorlage("styles_daten.docx"),
       beschaedigt("word/styles.xml", "seine gepackten Daten sind ungültig")},
      {vorlage("styles_gross.docx"),
       beschaedigt("word/styles.xml", "er ist entpackt größer, als die Datei angibt")},
      {vorlage("styles_klein.docx"),
       beschaedigt("word/styles.xml", "er ist entpackt kleiner, als die Datei angibt")},
      {vorlage("styles_unlesbar.docx"),
       beschaedigt("word/styles.xml", "er lässt sich nicht lesen")},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.vorlage);
    const auto r = Vorlage::oeffne(f.vorlage);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "die Vorlage " + dateien::zitiert(f.vorlage) +
                                  " lässt sich nicht öffnen: " + f.grund);
    EXPECT_TRUE(dateienImOrdner().empty());
  }
  (void)dateien::loesche(leer);
  (void)dateien::loesche(ohneEintraege);
}

// An entry over the size the program reads (archiv::groessterEintrag), in
// words; a fixture would inflate to more than 1 GiB.
TEST(Vorlage, EintragUeberDerGrenze) {
  const archiv::Mangel m{archiv::Mangel::Art::ueberGrenze, {}};
  EXPECT_EQ(mangelhaft("word/media/film.mp4", m).error().text,
            "der Eintrag \"word/media/film.mp4\" ist entpackt größer als 1 GB, mehr, als das "
            "Programm liest. Nehmen Sie große Bilder oder Videos aus der Vorlage heraus und "
            "speichern Sie sie noch einmal.");
}

// A letter that fails while it is written, here on a full disk (its ".tmp"
// file a link to /dev/full), leaves neither itself nor its ".tmp" file; the
// letters before it stay.
TEST_F(Brief, FehlerBeimSchreibenLoeschtNurDieTemporaereDatei) {
#ifdef _WIN32
  GTEST_SKIP() << "/dev/full gibt es nur unter POSIX";
#else
  ASSERT_TRUE(schreibeBrief(geoeffnet("brief.docx"), pfad("erster.docx"), briefwerte));
  std::filesystem::create_symlink("/dev/full", ordner_ / "zweiter.docx.tmp");
  const auto r = schreibeBrief(geoeffnet("realistisch.docx"), pfad("zweiter.docx"), briefwerte);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text,
            "write " + pfad("zweiter.docx.tmp") + ": " + std::string(std::strerror(ENOSPC)));
  EXPECT_EQ(dateienImOrdner(), std::vector<std::string>{"erster.docx"});
#endif
}

TEST_F(Brief, UebrigeTemporaereDateiWirdUeberschrieben) {
  ASSERT_TRUE(
      dateien::Datei::erzeuge(pfad("b.docx.tmp")).value().schreibe(std::string(100000, 'x')));
  ASSERT_TRUE(schreibeBrief(geoeffnet("ohne_platzhalter.docx"), pfad("b.docx"), briefwerte));
  EXPECT_EQ(dateienImOrdner(), std::vector<std::string>{"b.docx"});
  EXPECT_EQ(oeffne(pfad("b.docx")).eintraege().size(),
            oeffne(vorlage("ohne_platzhalter.docx")).eintraege().size());
}

TEST_F(Brief, FehlerBeimAnlegenUndUmbenennen) {
  // The temporary file cannot be created in a missing folder.
  const std::string ziel = pfad("fehlt/brief.docx");
  auto r = schreibeBrief(geoeffnet("brief.docx"), ziel, briefwerte);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, dateien::Datei::erzeuge(ziel + ".tmp").error().text);
  EXPECT_TRUE(dateienImOrdner().empty());
  // A folder in the letter's place makes the rename fail; the complete
  // temporary file stays.
  std::filesystem::create_directories(ordner_ / "ordner.docx" / "drin");
  r = schreibeBrief(geoeffnet("brief.docx"), pfad("ordner.docx"), briefwerte);
  ASSERT_FALSE(r);
  EXPECT_EQ(dateienImOrdner(), (std::vector<std::string>{"ordner.docx", "ordner.docx.tmp"}));
  EXPECT_EQ(oeffne(pfad("ordner.docx.tmp")).eintraege().size(),
            oeffne(vorlage("brief.docx")).eintraege().size());
}

bool ohneLibreOffice() { return std::system("command -v soffice >/dev/null 2>&1") != 0; }
bool ohnePdftotext() { return std::system("command -v pdftotext >/dev/null 2>&1") != 0; }

// LibreOffice opens the letter and finds the values in it. Skipped where
// LibreOffice is not installed.
TEST_F(Brief, LibreOfficeLiestDenBrief) {
  if (ohneLibreOffice()) GTEST_SKIP() << "soffice fehlt";
  ASSERT_TRUE(schreibeBrief(geoeffnet("brief.docx"), pfad("brief.docx"), briefwerte));
  const std::string text = alsText("brief.docx");
  ASSERT_FALSE(text.empty());
  for (const char* wert :
       {"Bewerbung bei Beispiel & Co. KG als Buchhalter", "Leipzig, den 16.12.2026",
        "Hauptstraße 1", "01067 Dresden", "Sehr geehrte Damen und Herren,"}) {
    SCOPED_TRACE(wert);
    EXPECT_NE(text.find(wert), std::string::npos) << text;
  }
  EXPECT_EQ(text.find("[Firma]"), std::string::npos);
}

// LibreOffice follows the letter's links to the values: a hyperlinked
// e-mail address in the header, the body and the footer writes to the
// e-mail address, the web address of the field goes to the company's page
// and its place. Skipped where LibreOffice is not installed.
TEST_F(Brief, LibreOfficeFolgtDenLinks) {
  if (ohneLibreOffice()) GTEST_SKIP() << "soffice fehlt";
  ASSERT_TRUE(schreibeBrief(geoeffnet("links.docx"), pfad("links.docx"), briefwerte));
  const std::string mail = "mailto:erika@example.org";
  EXPECT_EQ(attributeVon(alsFodt("links.docx"), "text:a", "xlink:href"),
            (std::vector<std::string>{
                mail, "tel:0341%2012345", mail, mail,
                mail + "?subject=Bewerbung als Buchhalter bei Beispiel%20%26%20Co.%20KG",
                "https://example.org/stellen/Beispiel%20%26%20Co.%20KG#Buchhalter",
                "https://example.org/impressum"}));
}

// LibreOffice Writer's template whose contact line holds the anchor of a
// logo and the start of a bookmark that ends in the next line, to which a
// reference field points: with no contact the line goes, the logo and the
// bookmark's start move to the street's line, and LibreOffice prints the
// address without a gap, the reference with the bookmark's text and the
// logo. The printing is skipped where LibreOffice or pdftotext is not
// installed.
TEST_F(Brief, LibreOfficeDrucktAnschriftOhneLuecke) {
  ASSERT_TRUE(schreibeBrief(geoeffnet("anschrift.docx"), pfad("anschrift.docx"), briefwerte));
  auto teile = pruefePaket(vorlage("anschrift.docx"), pfad("anschrift.docx"));
  const Pruefer brief = pruefe(teile["word/document.xml"]);
  EXPECT_EQ(brief.fehler, std::vector<std::string>{});
  EXPECT_EQ(texteVon(teile["word/document.xml"]),
            (std::vector<std::string>{"Beispiel & Co. KG", "Hauptstraße 1", "01067 Dresden", "",
                                      "Anschrift oben: Anschrift", "Sehr geehrte Damen und Herren,",
                                      "Erika Mustermann"}));
  EXPECT_EQ(markenVon(brief), (std::vector<std::string>{"", "anchor bookmarkStart bookmarkEnd ", "",
                                                        "", "", "", ""}));
  EXPECT_EQ(texteVon(teile["word/header1.xml"]),
            std::vector<std::string>{"Erika Mustermann · erika@example.org"});
  // The letterhead's link leads to the e-mail address, not to its placeholder.
  EXPECT_NE(teile["word/_rels/header1.xml.rels"].find("Target=\"mailto:erika@example.org\""),
            std::string::npos);
  if (ohneLibreOffice() || ohnePdftotext()) GTEST_SKIP() << "soffice oder pdftotext fehlt";
  EXPECT_EQ(attributeVon(alsFodt("anschrift.docx"), "text:a", "xlink:href"),
            std::vector<std::string>{"mailto:erika@example.org"});
  const std::string text = alsPdfText("anschrift.docx");
  for (const char* zeilen : {"\nBeispiel & Co. KG\nHauptstraße 1\n01067 Dresden\n",
                             "\nAnschrift oben: Hauptstraße 1\n"}) {
    SCOPED_TRACE(zeilen);
    EXPECT_NE(text.find(zeilen), std::string::npos) << text;
  }
  EXPECT_NE(dateien::liesGanz(pfad("anschrift.pdf")).value_or("").find("/Subtype/Image"),
            std::string::npos);
}

// --- Letters with bound data -------------------------------------------------

// The placeholder key and the element of gebunden.docx's custom XML part
// that holds it; a content control is bound to each.
const std::vector<std::pair<std::string, std::string>> datenfelder = {
    {"Firma", "Firma"},
    {"Ansprechpartner", "Ansprechpartner"},
    {"Strasse", "Strasse"},
    {"PLZ", "PLZ"},
    {"Ort", "Ort"},
    {"Stelle", "Stelle"},
    {"Briefanrede", "Briefanrede"},
    {"Datum", "Datum"},
    {"Mein Wohnort", "MeinWohnort"},
    {"Mein Name", "MeinName"},
    {"Meine Straße", "MeineStrasse"},
    {"Meine PLZ und Ort", "MeinePLZundOrt"},
    {"Mein Telefon", "MeinTelefon"},
    {"Meine E-Mail", "MeineEMail"},
};

// A data part as expat reads it: the text of each element by the path of
// element names ("cp:coreProperties/dc:creator"), CDATA sections included;
// and the part's bytes cut where expat reports markup (declaration, tags,
// comments, CDATA delimiters, processing instructions), raw text at even
// and markup at odd indices.
struct Datenteil {
  std::map<std::string, std::string> texte;
  std::vector<std::string> stuecke;

  [[nodiscard]] std::string text(const std::string& pfad) const {
    const auto t = texte.find(pfad);
    return t == texte.end() ? "" : t->second;
  }
};

std::optional<Datenteil> zerlege(std::string_view xml) {
  struct Zerleger {
    Datenteil d;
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
    z.d.texte[z.pfad.back()].append(s, n);
  });
  XML_SetCommentHandler(p, [](void* arg, const XML_Char*) { merke(arg); });
  XML_SetCdataSectionHandler(
      p, [](void* arg) { merke(arg); }, [](void* arg) { merke(arg); });
  XML_SetProcessingInstructionHandler(
      p, [](void* arg, const XML_Char*, const XML_Char*) { merke(arg); });
  XML_SetXmlDeclHandler(p, [](void* arg, const XML_Char*, const XML_Char*, int) { merke(arg); });
  const bool gut = XML_Parse(p, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(p);
  if (!gut) return std::nullopt;
  std::size_t pos = 0;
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
  const std::string text = zeichenreferenz::dekodiere(roh);
  return std::ranges::any_of(
      f, [&](const auto& e) { return text.find("[" + e.first + "]") != std::string::npos; });
}

// The letter's part differs from the template's only in raw texts that held
// a known placeholder; markup, CDATA sections and all other texts are the
// same bytes.
void pruefeNurTexteGeaendert(const Datenteil& vorher, const Datenteil& nachher, const felder& f) {
  ASSERT_EQ(nachher.stuecke.size(), vorher.stuecke.size());
  for (std::size_t i = 0; i < vorher.stuecke.size(); ++i) {
    const bool markup = i % 2 == 1;
    const bool cdata = i > 0 && vorher.stuecke[i - 1].starts_with("<![CDATA[");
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
  for (const auto& [schluessel, element] : datenfelder)
    absaetze.push_back(element + ": " + briefwerte.at(schluessel));
  EXPECT_EQ(texteVon(teile["word/document.xml"]), absaetze);

  const archiv::Leser v = oeffne(vorlage("gebunden.docx"));
  std::map<std::string, Datenteil> daten;
  for (const char* name : {"docProps/core.xml", "docProps/app.xml", "customXml/item1.xml"}) {
    SCOPED_TRACE(name);
    const auto vorher = zerlege(v.lies(*v.findeOhneGross(name)).value());
    const auto nachher = zerlege(teile[name]);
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
  EXPECT_EQ(kern.text("cp:coreProperties/cp:keywords"), "[Unbekannt]");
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
  EXPECT_NE(teile["customXml/item1.xml"].find(
                "<Bewerbung xmlns=\"urn:anschreibmeister:bewerbung\" quelle=\"[Firma]\">"
                "<!-- [Firma] aus der Liste -->"),
            std::string::npos);
}

// LibreOffice shows a bound control's data, not its text in the document:
// the letter shows the values only because the bound data hold them.
// Skipped where LibreOffice is not installed.
TEST_F(Brief, LibreOfficeZeigtGebundeneDaten) {
  if (ohneLibreOffice()) GTEST_SKIP() << "soffice fehlt";
  ASSERT_TRUE(schreibeBrief(geoeffnet("gebunden.docx"), pfad("gebunden.docx"), briefwerte));
  const std::string text = alsText("gebunden.docx");
  ASSERT_FALSE(text.empty());
  std::vector<std::string> zeilen = {"Autor: Erika Mustermann",
                                     "Titel: Bewerbung bei Beispiel & Co. KG <Entwurf>",
                                     "Firma: Beispiel & Co. KG"};
  for (const auto& [schluessel, element] : datenfelder)
    zeilen.push_back(element + ": " + briefwerte.at(schluessel));
  for (const std::string& zeile : zeilen) {
    SCOPED_TRACE(zeile);
    EXPECT_NE(text.find(zeile + "\n"), std::string::npos) << text;
  }
  for (const auto& [schluessel, wert] : briefwerte)
    EXPECT_EQ(text.find("[" + schluessel + "]"), std::string::npos) << text;
}

// A value typed on two lines (Alt+Enter in Excel, or pasted with CR LF)
// stands on two lines in the letter, in the address block and in the text
// box alike; the line after the company name keeps its place.
TEST_F(Brief, LibreOfficeZeigtZweiZeilen) {
  if (ohneLibreOffice()) GTEST_SKIP() << "soffice fehlt";
  felder f = briefwerte;
  f["Firma"] = "Beispiel GmbH\nEinkauf";
  f["Strasse"] = "Hof 3\r\nHinterhaus";
  ASSERT_TRUE(schreibeBrief(geoeffnet("brief.docx"), pfad("zeilen.docx"), f));
  const std::string text = alsText("zeilen.docx");
  for (const char* zeilen : {"\nBeispiel GmbH\nEinkauf\nHof 3\nHinterhaus\n01067 Dresden\n",
                             "Hier steht, warum ich zu Beispiel GmbH\nEinkauf passe."}) {
    SCOPED_TRACE(zeilen);
    EXPECT_NE(text.find(zeilen), std::string::npos) << text;
  }
  EXPECT_EQ(text.find("Hof 3 Hinterhaus"), std::string::npos) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos) << text;
}

}  // namespace
