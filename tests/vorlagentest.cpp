/*
 * Reads the XML of document parts with expat, gives each test a folder for its letters and
 * compares a finished letter's archive with its template entry by entry. pruefe drives
 * Pruefer::start and Pruefer::ende, which share stacks of open elements, paragraphs and frames;
 * what is still open in fields and ranges is reported only after the parse. markenVon and
 * blockFehler pick their lists from that result. The checks are EXPECT macros, so a failed one is
 * recorded without ending the test.
 */
#include "vorlagentest.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "absatztexte.h"
#include "dateien.h"
#include "zipformat.h"

std::vector<std::string> texteVon(std::string_view xml) {
  auto t = absatzTexte(xml);
  EXPECT_TRUE(t.has_value()) << "not well-formed:\n" << xml;
  return t.value_or(std::vector<std::string>{});
}

std::string teil(std::string_view body) {
  return R"(<w:document xmlns:w="urn:w" xmlns:wps="urn:wps" xmlns:v="urn:v" xmlns:wp="urn:wp"><w:body>)" +
         std::string(body) + "</w:body></w:document>";
}

// The text goes in unescaped: for a well-formed part, an ampersand or less-than sign must already
// be written as an entity.
std::string absatz(std::string_view text) {
  return "<w:p><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>";
}

// expat hands over names and values in turn, closed by a null pointer, hence the steps of two. A
// missing attribute and an empty one both give "".
std::string Pruefer::attribut(const XML_Char** atts, std::string_view name) {
  for (; *atts; atts += 2)
    if (name == atts[0]) return atts[1];
  return "";
}

void Pruefer::marke(std::string_view n, const XML_Char** atts) {
  const bool verweis = n == "w:footnoteReference" || n == "w:endnoteReference" ||
                       n == "w:commentReference" || n == "wp:anchor" || n == "w:pict" ||
                       n == "w:object";
  if (verweis) ++verweise;
  if (n == "w:fldChar") {
    const std::string typ = attribut(atts, "w:fldCharType");
    if (typ == "begin") ++felder;
    // An end without a beginning is reported and leaves the count at 0; going below would let it
    // cancel the next field's begin.
    if ((typ == "separate" || typ == "end") && felder == 0)
      fehler.push_back("w:fldChar " + typ + " außerhalb eines Felds");
    if (typ == "end" && felder > 0) --felder;
  }
  bool paarmarke = false;
  for (const std::string paar :
       {"w:bookmark", "w:commentRange", "w:perm", "w:moveFromRange", "w:moveToRange"}) {
    // The key joins pair and id, as in "w:bookmark 5", so a bookmark and a comment range may both
    // use id 5.
    const std::string id = paar + " " + attribut(atts, "w:id");
    if (n == paar + "Start") ++bereiche[id];
    if (n == paar + "End" && --bereiche[id] < 0) {
      fehler.push_back(id + " endet ohne Anfang");
      // Back to 0, so that pruefe doesn't report the same stray end again as a range left open.
      bereiche[id] = 0;
    }
    paarmarke = paarmarke || n == paar + "Start" || n == paar + "End";
  }
  if (!verweis && !paarmarke) return;
  folge.push_back(std::string(n) + " " + attribut(atts, "w:id"));
  // Only the innermost open paragraph gets the marker: one in a text box isn't credited to the
  // paragraph around the box. "w:bookmarkStart" is noted as "bookmarkStart ".
  if (!inAbsatz.empty())
    absaetze[inAbsatz.back()].marken += std::string(n.substr(n.find(':') + 1)) + " ";
}

void Pruefer::absatz(std::string_view n, const XML_Char** atts) {
  Element& eltern = elemente.back();
  // start has already counted this element, so a w:pPr that comes first sees kinder at 1.
  if (!inAbsatz.empty() && n == "w:pPr" && eltern.kinder != 1)
    fehler.push_back("w:pPr steht nicht vorn im Absatz");
  if (n == "w:p") {
    // The index is taken before the push, so it is the new paragraph's own. Indices stay valid
    // while absaetze grows; pointers to its elements would not.
    inAbsatz.push_back(absaetze.size());
    // Elements are numbered as they start, places count from 1. In a part made by teil, w:document
    // is 1 and w:body is 2, so the body's first two paragraphs get eltern 2 with platz 1 and 2.
    absaetze.push_back({.marken = {}, .stil = {}, .eltern = eltern.nummer, .platz = eltern.kinder});
  }
  if (inAbsatz.empty()) return;
  Absatz& a = absaetze[inAbsatz.back()];
  if (n == "w:pStyle") a.stil = attribut(atts, "w:val");
  if (n == "w:fldChar" || n == "w:footnoteReference" || n == "w:endnoteReference") a.fest = true;
  // The depth counts the elements open from here, so that ende knows when the drawing closes. A
  // v:shape inside with position:absolute raises it to 2 and sets schwebt; the style of the w:pict
  // itself isn't looked at.
  if (n == "w:pict" || n == "w:object") {
    vmlTiefe = 1;
    schwebt = false;
  } else if (vmlTiefe > 0) {
    ++vmlTiefe;
    schwebt = schwebt || attribut(atts, "style").find("position:absolute") != std::string::npos;
  }
}

void Pruefer::start(void* d, const XML_Char* name, const XML_Char** atts) {
  auto& p = *static_cast<Pruefer*>(d);
  const std::string_view n = name;
  // Counting and absatz come before the push because both need the parent on top of elemente. The
  // stack starts with an entry numbered 0, so even the root element finds a parent.
  ++p.elemente.back().kinder;
  p.absatz(n, atts);
  p.elemente.push_back({p.naechsteNummer++});
  if (n == "w:tc" || n == "w:txbxContent" || n == "w:sdtContent")
    p.offen.push_back({std::string(n)});
  // Runs after absatz, which has by then opened a new paragraph if this element is one.
  p.marke(n, atts);
}

void Pruefer::ende(void* d, const XML_Char* name) {
  auto& p = *static_cast<Pruefer*>(d);
  const std::string_view n = name;
  p.elemente.pop_back();
  // Reaching 0 means the w:pict or w:object itself has closed. Paragraphs in a text box within it
  // are closed by then, so the top of inAbsatz is the paragraph that holds the drawing.
  if (p.vmlTiefe > 0 && --p.vmlTiefe == 0 && !p.schwebt && !p.inAbsatz.empty())
    p.absaetze[p.inAbsatz.back()].fest = true;
  if (n == "w:p") p.inAbsatz.pop_back();
  if (p.offen.empty()) return;
  // A finished block counts for the innermost frame only. Paragraphs of a nested table belong to
  // that table's cells; the outer cell sees just the w:tbl, as 'x'.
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
  // A content control hands its result to the frame around it: a cell whose only block is a
  // control with one paragraph gets 'p' and passes. An empty control counts as 'x'; if it stands
  // inside a paragraph, the end of that paragraph sets 'p' again.
  if (n == "w:sdtContent" && !p.offen.empty()) {
    p.offen.back().letzter = r.letzter == ' ' ? 'x' : r.letzter;
    p.offen.back().absaetze += r.absaetze;
  }
}

Pruefer pruefe(std::string_view xml) {
  Pruefer p;
  // Without namespace processing, names arrive as written, prefix included, which is why the
  // handlers compare with "w:p" literally.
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

std::vector<std::string> markenVon(const Pruefer& p) {
  std::vector<std::string> aus;
  // Paragraphs without markers give an empty string, so positions match those in p.absaetze.
  for (const Pruefer::Absatz& a : p.absaetze) aus.push_back(a.marken);
  return aus;
}

// Errors come in the order they are met, then fields left open, then open ranges sorted by key. An
// empty list means nothing was found.
std::vector<std::string> blockFehler(std::string_view xml) { return pruefe(xml).fehler; }

std::vector<std::string> attributeVon(std::string_view xml, std::string_view elementName,
                                      std::string_view name) {
  struct Sammler {
    std::string_view element, name;
    std::vector<std::string> werte;
  } s{elementName, name, {}};
  XML_Parser p = XML_ParserCreate("UTF-8");
  XML_SetUserData(p, &s);
  // expat takes a plain function pointer, so the lambda can't capture; the search terms and the
  // results travel through the user data.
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

void Brief::SetUp() {
  // The clock value keeps tests of the same name in different suites or runs apart.
  ordner_ = std::filesystem::temp_directory_path() /
            ("vorlage_test_" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(ordner_);
  std::filesystem::create_directories(ordner_);
}

void Brief::TearDown() { std::filesystem::remove_all(ordner_); }

std::string Brief::pfad(std::string_view name) const {
  return dateien::text(ordner_ / dateien::pfad(name));
}

std::string Brief::vorlage(std::string_view name) {
  return std::string(TESTDATEN) + "/vorlage/" + std::string(name);
}

Vorlage Brief::geoeffnet(std::string_view name) { return Vorlage::oeffne(vorlage(name)).value(); }

std::vector<std::string> Brief::dateienImOrdner() const {
  std::vector<std::string> namen;
  for (const auto& e : std::filesystem::directory_iterator(ordner_))
    namen.push_back(dateien::text(e.path().filename()));
  // A directory iterator promises no order; sorting lets tests compare with a fixed list.
  std::sort(namen.begin(), namen.end());
  return namen;
}

archiv::Leser oeffne(const std::string& pfad) {
  auto bytes = dateien::liesGanz(pfad);
  EXPECT_TRUE(bytes.has_value());
  auto l = archiv::Leser::oeffne(bytes.value_or(""));
  EXPECT_TRUE(l.has_value()) << (l ? "" : l.error().text);
  return std::move(*l);
}

std::map<std::string, std::string> pruefePaket(const std::string& vorlagePfad,
                                               const std::string& briefPfad) {
  const archiv::Leser v = oeffne(vorlagePfad);
  const archiv::Leser b = oeffne(briefPfad);
  std::map<std::string, std::string> gefuellt;
  EXPECT_EQ(b.eintraege().size(), v.eintraege().size());
  // The shorter length keeps the index valid in both archives when the counts differ, which has
  // already been reported above.
  for (std::size_t i = 0; i < std::min(v.eintraege().size(), b.eintraege().size()); ++i) {
    const archiv::Kopf& kv = v.eintraege()[i];
    const archiv::Kopf& kb = b.eintraege()[i];
    SCOPED_TRACE(kv.name);
    EXPECT_EQ(kb.name, kv.name);
    EXPECT_EQ(kb.kommentar, kv.kommentar);
    // Only the UTF-8 bit has to agree; the other flag bits may differ between the two archives.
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
    // EXPECT goes on after a failure, so contents that couldn't be read must be skipped before
    // they are dereferenced.
    if (!inhaltV || !inhaltB) continue;
    // Text parts are returned changed or not, data and relationship parts only when they differ.
    // Anything else has to match the template.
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

// XML element names can't contain blanks, so keys and elements part ways: "Meine PLZ und Ort" is
// held by MeinePLZundOrt, "Meine Straße" by MeineStrasse.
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
