/*
 * Tests how placeholders in square brackets are filled within a paragraph, even where one is split
 * over several text elements. Hand-written tables fix the exact output for single cases. For the
 * rest, nachDenRegeln() fills a paragraph in a slow and direct way, and random paragraphs must
 * come out of fuelleAbsatz() with the same text and the same flags for changed and blank. A change
 * to the filling rules therefore has to be made in the tables and in nachDenRegeln() as well. The
 * last tests cover hyphens written as elements and a paragraph with thousands of placeholders.
 */
#include "vorlage.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "absatztexte.h"
#include "text.h"
#include "vorlagentest.h"
#include "zeichenreferenz.h"

namespace {

// The placeholder is split as "[Fir", "m", "a]". The whole value goes into the element where it
// starts, the bold run in the middle stays with empty text, and the last element keeps what
// follows the bracket. The ampersand of the value is escaped on the way.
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

// An empty raus expects the paragraph back byte for byte with geaendert false, so a case whose
// result differs must spell it out in full.
TEST(Vorlage, FuelleAbsatzRandfaelle) {
  struct Fall {
    std::string name;
    std::string rein;
    std::string raus;  // empty: unchanged
    bool leer = false;
  };
  const std::string p = "<w:t xml:space=\"preserve\">";
  const std::string schluessel40(40, 'k');
  // Forty code points but eighty bytes: a limit counted in bytes would refuse this key.
  std::string umlaute40;
  for (int i = 0; i < 40; ++i) umlaute40 += "ä";
  // The values aim at special rules: Ansprechpartner and Leer make a paragraph blank, Klammer
  // yields a text that looks like a placeholder and must not be filled again, and Steuer mixes
  // characters XML forbids with a tab, which it allows. The literal of Steuer is cut into pieces
  // because a hex escape would otherwise swallow the letters b and c after it.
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
  // What a line break in a value turns into: the text element is closed, the break follows, and a
  // new text element opens in the same run.
  const std::string br = "</w:t><w:br/>" + p;
  // Once one placeholder is filled, all text elements with content of their own are rewritten,
  // with xml:space and with references turned into characters; this is why rows without a known
  // key expect the original and the others a new form throughout. Markup between the elements is
  // never touched. A CR and an LF that meet within one text element make a single break even if
  // they come from different values, but two when an element boundary lies between them.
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
    // The result must be readable again, for unchanged rows too. ASSERT rather than EXPECT,
    // because the value is dereferenced below; a failure here ends the test and leaves out the
    // remaining rows.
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
  // Latin-1 makes each byte one character for the pattern. In UTF-8 mode the dot would not match
  // an invalid byte, and a text element holding one would be missed.
  RE2::Options aufBytes(RE2::Quiet);
  aufBytes.set_encoding(RE2::Options::EncodingLatin1);
  // After the name only a blank or the closing bracket may follow, which keeps w:tab out. The (?s)
  // lets the content run over line breaks, and the lazy group stops at the first closing tag.
  static const RE2 textMuster("(?s)<w:t(?: [^>]*)?>(.*?)</w:t>", aufBytes);
  // Stays in UTF-8 mode so that the limit of 40 counts code points. Brackets are barred inside, so
  // "[[Firma]]" matches only from the inner bracket.
  static const RE2 platzhalterMuster(R"(\[[^\[\]]{1,40}\])", RE2::Quiet);
  struct Teil {
    std::size_t start, ende;
    std::string text;
  };
  std::vector<Teil> teile;
  std::string gesamt;
  std::vector<std::size_t> besitzer;
  re2::StringPiece rest(absatz), m[2];
  // Searches the whole paragraph from a start position instead of a shortened copy, so the
  // positions found are offsets into absatz; rest only marks where to go on.
  while (textMuster.Match(re2::StringPiece(absatz), rest.data() - absatz.data(), absatz.size(),
                          RE2::UNANCHORED, m, 2)) {
    const auto start = static_cast<std::size_t>(m[0].data() - absatz.data());
    std::string roh(m[1].data(), m[1].size());
    // Must come before the references are decoded: only raw line breaks are unified here, while a
    // CR written as &#13; survives and later becomes a break.
    RE2::GlobalReplace(&roh, "\r\n?", "\n");
    teile.push_back({start, start + m[0].size(), zeichenreferenz::dekodiere(roh)});
    // One entry per decoded byte, holding the index of its text element. The texts "[Fir", "m" and
    // "a]" give 0 0 0 0 1 2 2.
    besitzer.insert(besitzer.end(), teile.back().text.size(), teile.size() - 1);
    gesamt += teile.back().text;
    rest = re2::StringPiece(m[0].data() + m[0].size(),
                            absatz.data() + absatz.size() - (m[0].data() + m[0].size()));
  }
  // Half-open ranges in the combined text. They are all found before anything is replaced, so the
  // text of a value is never searched for placeholders.
  std::vector<std::pair<std::size_t, std::size_t>> treffer;
  re2::StringPiece p;
  for (std::size_t pos = 0;
       platzhalterMuster.Match(gesamt, pos, gesamt.size(), RE2::UNANCHORED, &p, 1);) {
    const auto a = static_cast<std::size_t>(p.data() - gesamt.data());
    treffer.emplace_back(a, a + p.size());
    pos = a + p.size();
  }
  std::vector<std::size_t> versatz;
  // The offset at which each element's text starts in the combined text: lengths 4, 1 and 2 give
  // 0, 4 and 5. It turns a position in gesamt into one in a working text.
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
  // From the last to the first, because a replacement moves only what lies behind its start; the
  // positions of the placeholders still to come stay valid without correction.
  for (auto it = treffer.rbegin(); it != treffer.rend(); ++it) {
    const auto [a, b] = *it;
    // Takes the key without its two brackets. An unknown key leaves the placeholder standing,
    // brackets included.
    const auto wert = f.find(gesamt.substr(a + 1, b - a - 2));
    if (wert == f.end()) continue;
    const std::size_t erstes = besitzer[a], letztes = besitzer[b - 1];
    Arbeitstext& e = arbeit[erstes];
    const std::size_t von = a - versatz[erstes];
    // A placeholder that runs on into another element takes everything up to the end of this one:
    // for "[Fir" the range is 0 to 4.
    const std::size_t bis = erstes == letztes ? b - versatz[erstes] : e.text.size();
    e.text.replace(von, bis - von, wert->second);
    // Has to change in step with the text, since both are later read with the same index.
    e.herkunft.replace(von, bis - von, std::string(wert->second.size(), 'w'));
    if (erstes != letztes) {
      // The elements between the first and the last lie wholly inside the placeholder, so nothing
      // of them remains.
      for (std::size_t i = erstes + 1; i < letztes; ++i) arbeit[i] = {};
      // Removes the placeholder's tail including the closing bracket: in "a]", with an offset of 5
      // and an end of 7, that is two bytes.
      arbeit[letztes].text.erase(0, b - versatz[letztes]);
      arbeit[letztes].herkunft.erase(0, b - versatz[letztes]);
    }
    geaendert = true;
  }
  // Returns the input itself, so references, attributes and raw line breaks keep their original
  // spelling.
  if (!geaendert) return {absatz};
  const std::string start = "<w:t xml:space=\"preserve\">";
  std::string aus;
  std::size_t pos = 0;
  bool leer = true;
  for (std::size_t i = 0; i < teile.size(); ++i) {
    // Copies the markup since the previous element as it stands. Elements without a placeholder
    // get the new opening tag too, because the paragraph as a whole has changed.
    aus += absatz.substr(pos, teile[i].start - pos) + start;
    const auto& [inhalt, herkunft] = arbeit[i];
    std::string zeile;
    // Collects text in zeile up to the next break. Escaping happens piece by piece, so the markup
    // of the break itself is not escaped.
    for (std::size_t j = 0; j < inhalt.size(); ++j) {
      const char c = inhalt[j];
      if (c == '\n' && herkunft[j] == 'v') {
        zeile += ' ';
      } else if (c == '\r' || c == '\n') {
        aus += escapeXML(zeile) + "</w:t><w:br/>" + start;
        zeile.clear();
        // CR LF counts as one break whatever the source of the two characters: a value ending in
        // CR before a line feed of the template skips that line feed, which would otherwise add a
        // blank.
        if (c == '\r' && j + 1 < inhalt.size() && inhalt[j + 1] == '\n') ++j;
      } else {
        zeile += c;
      }
    }
    // Escaping the joined piece lets a UTF-8 sequence begun in the template and completed by a
    // value count as one character; escaped separately, both halves would be invalid.
    aus += escapeXML(zeile) + "</w:t>";
    pos = teile[i].ende;
    // One element with visible text is enough to make the paragraph count as not blank. Breaks are
    // still CR and LF in inhalt, so trimming removes them like other white space.
    leer = leer && text::trimme(inhalt).empty();
  }
  return {aus + absatz.substr(pos), true, leer};
}

// Random paragraphs of split placeholders, references, blanks, line breaks
// and UTF-8 sequences cut between runs and values: the filling gives what
// the rules give.
TEST(Vorlage, FuelleAbsatzWieDieRegeln) {
  // The fixed seed gives the same paragraphs on every run with the same standard library, so a
  // failure can be repeated; the trace below shows the paragraph concerned.
  std::mt19937 zufall(20261217);
  // Yields 0 to n - 1. A zero for n is not allowed, since n - 1 would wrap around.
  const auto wahl = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(zufall);
  };
  // Chosen to collide when joined: halves of a placeholder, brackets written as references, which
  // count as brackets once decoded, and the separate bytes of ä and of a four-byte character. No
  // piece holds a raw angle bracket, so the text elements stay free of markup, as nachDenRegeln()
  // requires.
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
  // Halb starts with a continuation byte, so behind the piece "\xC3" it completes an ä across the
  // border between template and value. Unbekannt does have a value here, an empty one.
  const felder f = {{"Firma", "A&B"}, {"Leer", " \u3000"}, {"Halb", "\xA4x"},
                    {"Rest", "\x98"}, {"Unbekannt", ""},   {"Zeilen", "a\r\nb\nc\rd"},
                    {"CR", "\r"},     {"LF", "\n\xA4"}};
  for (int runde = 0; runde < 2000; ++runde) {
    std::string absatz = "<w:p><w:pPr/>";
    // Up to four runs with up to three pieces each. No run at all and runs with empty text occur
    // as well.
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
  // The first key holds an ordinary hyphen, and the non-breaking one written as an element must
  // match it. The second holds none, so the optional hyphen inside the placeholder must not count
  // as part of the key.
  const felder f = {{"Meine E-Mail", "erika@example.org"}, {"Stelle", "Buchhalter"}};
  const std::string p = "<w:t xml:space=\"preserve\">";
  // Hyphen elements inside a filled placeholder disappear, but the run around them stays, even if
  // empty. In the last row the hyphen stands where the key has a blank, so no key matches and the
  // element has to survive.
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

// Many placeholders in one text element, and one of them split over the
// next element, which holds many more.
TEST(AngriffVorlage, VielePlatzhalterInEinemTextelement) {
  const felder f = {{"Firma", "Muster & Co"}, {"Ort", "Dresden"}};
  std::string erster, zweiter, erwartetErster, erwartetZweiter;
  // With the split one this makes 4001 placeholders in a single paragraph. Each value is two bytes
  // longer than its placeholder, 7 against 5, so a position not adjusted for earlier replacements
  // would show at once.
  for (int i = 0; i < 2000; ++i) {
    erster += "[Ort] ";
    erwartetErster += "Dresden ";
    zweiter += " [Ort]";
    erwartetZweiter += " Dresden";
  }
  const std::string absatz =
      "<w:p><w:r><w:t>" + erster + "[Fir</w:t></w:r><w:r><w:t>ma]" + zweiter + "</w:t></w:r></w:p>";
  const std::string erwartet = "<w:p><w:r><w:t xml:space=\"preserve\">" + erwartetErster +
                               "Muster &amp; Co</w:t></w:r><w:r><w:t xml:space=\"preserve\">" +
                               erwartetZweiter + "</w:t></w:r></w:p>";
  // Goes through fuelleXML(), so finding the paragraph inside its surroundings is tested along
  // with the filling.
  EXPECT_EQ(fuelleXML("<w:body>" + absatz + "</w:body>", f), "<w:body>" + erwartet + "</w:body>");
}

}  // namespace
