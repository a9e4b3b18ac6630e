// The built program, run as a user runs it (see programmlauf.h): copied with
// its two inputs into a folder of its own, started from another working
// directory, standard input from a file, and a stand-in file manager
// "xdg-open" on the search path that writes down how it was called.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "absatztexte.h"
#include "archiv.h"
#include "namen.h"
#include "programmlauf.h"
#include "testmappe.h"

namespace {

namespace fs = std::filesystem;
using programmlauf::aufforderung;
using programmlauf::Ausgang;
using programmlauf::banner;
using programmlauf::beispielMappe;
using programmlauf::beispielVorlage;
using programmlauf::fehlschlag;
using programmlauf::lies;
using programmlauf::namenIn;
using programmlauf::programm;
using programmlauf::schreibe;

const std::string hinweis =
    "\nJetzt: Öffnen Sie jeden neuen Brief und ersetzen Sie den gelb markierten Text durch Ihre "
    "eigenen Sätze.\n";

const mappe::Zeilen meineDaten = meineDatenZeilen(
    {"Lena Bergmann", "Gartenweg 7", "04109 Leipzig", "0341 2345678", "lena.bergmann@example.de"});

std::string mappeMit(const mappe::Zeilen& bewerbungen, const mappe::Zeilen& daten = meineDaten) {
  return bewerbungsmappe(daten, bewerbungen);
}

// Four applications: three open (one without a contact person), one declined.
const mappe::Zeilen vierBewerbungen = {
    {"Müller & Söhne GmbH", "Frau", "Anna", "Schäfer", "Königstraße 12", "70173", "Stuttgart",
     "Buchhalterin", ""},
    {"Bäckerei Weiß KG", "Herr", "Jürgen", "Weiß", "Hauptstraße 5", "1067", "Dresden",
     "Filialleitung", "offen"},
    {"Brückner Logistik AG", "Herr", "Thomas", "Brückner", "Leipziger Straße 44", "10117", "Berlin",
     "Assistenz", "abgesagt"},
    {"Stadtwerke Lüneburg GmbH", "", "", "", "Am Sande 9", "21335", "Lüneburg", "Sachbearbeitung",
     " Offen "},
};
const std::string briefA = "Anschreiben Lena Bergmann – Müller & Söhne GmbH (Buchhalterin).docx";
const std::string briefB = "Anschreiben Lena Bergmann – Bäckerei Weiß KG (Filialleitung).docx";
const std::string briefD =
    "Anschreiben Lena Bergmann – Stadtwerke Lüneburg GmbH (Sachbearbeitung).docx";
// What a first run on them prints.
const std::string dreiNeue = banner + "  NEU:       " + briefA + "\n  NEU:       " + briefB +
                             "\n  NEU:       " + briefD +
                             "\n\nFertig: 3 neue Bewerbungen im Ordner \"Bewerbungen\".\n"
                             "1 Firma übersprungen, weil der Status nicht „offen“ ist.\n" +
                             hinweis + "\n" + aufforderung;

// The row with wert in its cell "Vorlage", which the rows above leave out.
std::vector<std::string> mitVorlage(std::vector<std::string> reihe, std::string_view wert) {
  const std::vector<std::string> kopf = bewerbungsKopf();
  const auto i = static_cast<std::size_t>(std::ranges::find(kopf, spalte::vorlage) - kopf.begin());
  reihe.resize(std::max(reihe.size(), i + 1));
  reihe[i] = wert;
  return reihe;
}

// The message of a run whose open row names a template that is not there,
// as the console shows it.
std::string fehlendeVorlage(std::string_view datei, std::string_view firma) {
  return "Die Vorlage \"" + std::string(datei) + "\" für " + std::string(firma) +
         " fehlt. Legen Sie die Datei in den Ordner mit Bewerbungsliste.xlsx, oder tragen Sie in "
         "der Spalte „Vorlage“ den richtigen Namen ein.";
}

// The entry of a DOCX (ZIP) file, or "" when it has none.
std::string eintrag(const fs::path& docx, std::string_view name) {
  auto leser = archiv::Leser::oeffne(lies(docx));
  if (!leser) return "";
  for (std::size_t i = 0; i < leser->eintraege().size(); ++i) {
    if (leser->eintraege()[i].name != name) continue;
    auto inhalt = leser->lies(i);
    return inhalt ? *inhalt : "";
  }
  return "";
}

// The processes whose parent is pid, as "pid state" words.
std::string kinderVon(pid_t eltern) {
  std::string aus;
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::ifstream stat(e.path() / "stat");
    std::string zeile;
    if (!std::getline(stat, zeile)) continue;
    // pid (comm) state ppid ...; comm may hold blanks and parentheses.
    const std::size_t klammer = zeile.rfind(')');
    if (klammer == std::string::npos) continue;
    std::istringstream rest(zeile.substr(klammer + 1));
    char zustand = 0;
    pid_t ppid = 0;
    rest >> zustand >> ppid;
    if (ppid == eltern) aus += e.path().filename().string() + " " + zustand + " ";
  }
  return aus;
}

// A run that fails: what its folder holds besides the program, and the
// message it ends with after the lines vorher. mappe and vorlage are the
// inputs' bytes, std::nullopt for a missing one; the template is the sample
// unless a row says otherwise. neueOrdner and leereDateien are made at these
// paths in the folder. In meldung, "{ordner}" stands for the folder's full
// path.
struct Fehlerfall {
  std::string name;
  std::optional<std::string> mappe;
  std::optional<std::string> vorlage = lies(beispielVorlage);
  std::vector<fs::path> neueOrdner = {};
  std::vector<fs::path> leereDateien = {};
  std::string vorher = "";
  std::string meldung;
  bool keinBrief = false;   // the output folder is made and stays empty
  bool keinOrdner = false;  // the run ends before it makes the output folder
};

// The message with the folder's full path in place of "{ordner}".
std::string imOrdner(std::string text, const fs::path& ordner) {
  const std::string platzhalter = "{ordner}";
  const std::string pfad = fs::canonical(ordner).string();
  for (std::size_t i = text.find(platzhalter); i != std::string::npos;
       i = text.find(platzhalter, i + pfad.size())) {
    text.replace(i, platzhalter.size(), pfad);
  }
  return text;
}

class EndeZuEnde : public programmlauf::Pruefstand {
 protected:
  // A folder with the program and, under the names it looks for, the list
  // and the template at these paths below tests/daten.
  fs::path mitDaten(const fs::path& liste, const fs::path& vorlage) {
    const fs::path ordner = programmOrdner();
    fs::copy_file(fs::path(TESTDATEN) / liste, ordner / mappenName);
    fs::copy_file(fs::path(TESTDATEN) / vorlage, ordner / vorlagenName);
    return ordner;
  }

  // A folder named name with the program and what f puts beside it.
  fs::path bereite(const Fehlerfall& f, const std::string& name) {
    const fs::path ordner = programmOrdner(name);
    if (f.mappe) schreibe(ordner / mappenName, *f.mappe);
    if (f.vorlage) schreibe(ordner / vorlagenName, *f.vorlage);
    for (const fs::path& p : f.neueOrdner) fs::create_directories(ordner / p);
    for (const fs::path& p : f.leereDateien) schreibe(ordner / p, "");
    return ordner;
  }
};

TEST_F(EndeZuEnde, ErsterLaufSchreibtBriefeZweiterFindetSie) {
  const fs::path ordner = mitEingaben(mappeMit(vierBewerbungen));
  const fs::path briefe = ordner / ausgabeName;

  const Ausgang erster = starte(ordner);
  EXPECT_EQ(erster.aus, dreiNeue);
  EXPECT_EQ(erster.code, 0);
  // The opener got the output folder, by its full path, as its one argument.
  EXPECT_EQ(aufrufe(), "1\n" + fs::canonical(briefe).string() + "\n");

  const std::vector<std::string> namen = namenIn(briefe);
  EXPECT_EQ(namen, (std::vector<std::string>{briefB, briefA, briefD}));

  // The letter carries the row's, the run's and the applicant's values.
  const std::string dokument = eintrag(briefe / briefA, "word/document.xml");
  for (const std::string wert :
       {"Müller &amp; Söhne GmbH", "Frau Anna Schäfer", "Königstraße 12", "70173 Stuttgart",
        "Bewerbung als Buchhalterin", "Sehr geehrte Frau Schäfer,", "Leipzig, "}) {
    EXPECT_NE(dokument.find(wert), std::string::npos) << wert;
  }
  EXPECT_EQ(dokument.find("[Firma]"), std::string::npos);
  EXPECT_EQ(dokument.find("[Datum]"), std::string::npos);
  EXPECT_NE(eintrag(briefe / briefA, "word/header1.xml").find("Lena Bergmann"), std::string::npos);
  const std::string ohneKontakt = eintrag(briefe / briefD, "word/document.xml");
  EXPECT_EQ(ohneKontakt.find("[Ansprechpartner]"), std::string::npos);
  EXPECT_NE(ohneKontakt.find("Sehr geehrte Damen und Herren,"), std::string::npos);
  EXPECT_NE(eintrag(briefe / briefB, "word/document.xml").find("01067 Dresden"), std::string::npos);

  std::vector<std::string> vorher;
  for (const auto& n : namen) vorher.push_back(lies(briefe / n));

  // Typed text and arguments change nothing.
  const Ausgang zweiter =
      starte(ordner, {.eingabe = "weiter bitte\nund noch etwas\n", .argumente = {"--hilfe", "x"}});
  EXPECT_EQ(zweiter.aus, banner + "  schon da:  " + briefA + "\n  schon da:  " + briefB +
                             "\n  schon da:  " + briefD +
                             "\n\nFertig: 0 neue Bewerbungen im Ordner \"Bewerbungen\".\n"
                             "3 Briefe gab es schon – sie wurden nicht verändert.\n"
                             "1 Firma übersprungen, weil der Status nicht „offen“ ist.\n"
                             "\n" +
                             aufforderung);
  EXPECT_EQ(zweiter.code, 0);
  EXPECT_EQ(aufrufe(), "1\n" + fs::canonical(briefe).string() + "\n") << "opener started again";
  for (std::size_t i = 0; i < namen.size(); ++i) {
    EXPECT_EQ(lies(briefe / namen[i]), vorher[i]) << namen[i];
  }
}

// The sample's second template, for its unsolicited application.
const fs::path beispielInitiativ =
    fs::path(TESTDATEN) / ".." / ".." / "beispiel" / "Anschreiben_Initiativ.docx";

// A letter of the sample: its file name between "Anschreiben Lena Bergmann – "
// and ".docx", paragraphs it holds as they are, the sentence its template's
// first paragraph begins with, and a text that none of its paragraphs holds:
// the mark of the other template.
struct Beispielbrief {
  std::string name;
  std::vector<std::string> absaetze;
  std::string anfang;
  std::string nie;

  [[nodiscard]] std::string datei() const {
    return "Anschreiben Lena Bergmann – " + name + ".docx";
  }
};

const std::string initiativAnfang =
    "mit großem Interesse bewerbe ich mich initiativ bei Ihnen und sende Ihnen meine Unterlagen.";
std::string stellenAnfang(const std::string& stelle) {
  return "mit großem Interesse bewerbe ich mich bei Ihnen als " + stelle +
         " und sende Ihnen meine Unterlagen.";
}

// The sample as a user first runs it, and with the row that the guide's
// second run adds: each letter comes from its row's template, and the
// template's fixed sentences read right around every company, contact
// person and position of the list. No value ends in a doubled full stop (a
// name ending in "e. V." before the sentence's own), and no placeholder is
// left unfilled in the text, the header or the footer.
TEST_F(EndeZuEnde, BeispielbriefeLesenSichRichtig) {
  const std::vector<Beispielbrief> beispiel = {
      {"Müller & Söhne GmbH (Buchhalterin)",
       {"Frau Dr. Anna Schäfer", "Königstraße 12", "70173 Stuttgart", "Bewerbung als Buchhalterin",
        "Sehr geehrte Frau Dr. Schäfer,"},
       stellenAnfang("Buchhalterin"),
       "initiativ"},
      {"Bäckerei Weiß KG (Leitung der Filiale Altmarkt)",
       {"Herr Jürgen Weiß", "01067 Dresden", "Bewerbung als Leitung der Filiale Altmarkt",
        "Sehr geehrter Herr Weiß,"},
       stellenAnfang("Leitung der Filiale Altmarkt"),
       "initiativ"},
      // The unsolicited application: no position, no contact person, the
      // field from the list's own column "Bereich" in the subject.
      {"Stadtwerke Lüneburg GmbH",
       {"Stadtwerke Lüneburg GmbH", "Am Sande 9", "21335 Lüneburg",
        "Initiativbewerbung im Bereich Kundenservice", "Sehr geehrte Damen und Herren,"},
       initiativAnfang,
       "Bewerbung als"},
      {"Ökohof Sommerfeld e. V. (Büroleitung (Teilzeit))",
       {"Frau Marie Öztürk", "14776 Brandenburg an der Havel",
        "Bewerbung als Büroleitung (Teilzeit)", "Sehr geehrte Frau Öztürk,"},
       stellenAnfang("Büroleitung (Teilzeit)"),
       "initiativ"},
      // Abroad, to a contact neither Frau nor Herr: the postal code as typed,
      // the country in capitals.
      {"Kaffeerösterei Novak GmbH (Buchhaltung)",
       {"Kaffeerösterei Novak GmbH", "Kim Novak", "Mariahilfer Straße 20", "1070 Wien",
        "ÖSTERREICH", "Bewerbung als Buchhaltung", "Guten Tag Kim Novak,"},
       stellenAnfang("Buchhaltung"),
       "initiativ"},
  };
  // A title and no first name.
  std::vector<Beispielbrief> ergaenzt = beispiel;
  ergaenzt.push_back({"Autohaus Lange GmbH (Buchhalterin)",
                      {"Herr Dr. Lange", "Torgauer Straße 80", "04347 Leipzig",
                       "Bewerbung als Buchhalterin", "Sehr geehrter Herr Dr. Lange,"},
                      stellenAnfang("Buchhalterin"),
                      "initiativ"});

  struct Fall {
    std::string name;
    fs::path mappe;
    std::vector<Beispielbrief> briefe;
  };
  const std::vector<Fall> faelle = {
      {"Beispiel", beispielMappe, beispiel},
      {"ergänzt", fs::path(TESTDATEN) / "beispiel" / "Bewerbungsliste_ergaenzt.xlsx", ergaenzt},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    const fs::path ordner = mitEingaben(lies(f.mappe), f.name);
    schreibe(ordner / beispielInitiativ.filename(), lies(beispielInitiativ));
    ASSERT_EQ(starte(ordner).code, 0);
    const fs::path briefe = ordner / ausgabeName;

    std::vector<std::string> erwartet;
    for (const Beispielbrief& b : f.briefe) erwartet.push_back(b.datei());
    std::ranges::sort(erwartet);
    ASSERT_EQ(namenIn(briefe), erwartet);

    for (const Beispielbrief& b : f.briefe) {
      const fs::path brief = briefe / b.datei();
      for (const std::string teil : {"word/document.xml", "word/header1.xml", "word/footer1.xml"}) {
        SCOPED_TRACE(b.name + ", " + teil);
        const auto absaetze = absatzTexte(eintrag(brief, teil));
        ASSERT_TRUE(absaetze.has_value());
        EXPECT_FALSE(absaetze->empty());
        for (const std::string& absatz : *absaetze) {
          EXPECT_EQ(absatz.find(".."), std::string::npos) << absatz;
          EXPECT_EQ(absatz.find('['), std::string::npos) << absatz;
          EXPECT_EQ(absatz.find(b.nie), std::string::npos) << absatz;
        }
        if (teil != "word/document.xml") continue;
        for (const std::string& absatz : b.absaetze) {
          EXPECT_NE(std::ranges::find(*absaetze, absatz), absaetze->end()) << absatz;
        }
        EXPECT_TRUE(std::ranges::any_of(*absaetze, [&](const std::string& absatz) {
          return absatz.starts_with(b.anfang);
        })) << b.anfang;
      }
    }
  }
}

// A list that LibreOffice Calc wrote, with the columns "Titel" and
// "Vorlage" (tests/daten/lauf/): two templates in one run, each letter from
// the one its row names ("Anschreiben_Initiativ", " Anschreiben_Initiativ.docx "
// with blanks, "Anschreiben_Vorlage", or nothing), the title in the contact
// line and the salutation. The closed rows name a template that is gone and
// a path, which no run looks at. The second run writes nothing and opens no
// template: they may be anything by then.
TEST_F(EndeZuEnde, TitelUndVorlageAusLibreOffice) {
  const fs::path daten = fs::path(TESTDATEN) / "lauf";
  const fs::path ordner = programmOrdner();
  fs::copy_file(daten / "titel_und_vorlage.xlsx", ordner / mappenName);
  fs::copy_file(daten / "stelle.docx", ordner / vorlagenName);
  fs::copy_file(daten / "initiativ.docx", ordner / "Anschreiben_Initiativ.docx");
  const fs::path briefe = ordner / ausgabeName;

  struct Brief {
    std::string datei;
    std::vector<std::string> zeilen;  // paragraphs the letter holds
    std::string nicht;                // the other template's sentence
  };
  const std::string stelle = "mit großem Interesse habe ich Ihre Stellenanzeige gelesen.";
  const std::string initiativ = "ich bewerbe mich unaufgefordert bei ";
  const std::vector<Brief> erwartet = {
      {"Anschreiben Lena Bergmann – Klinikum Nord gGmbH (Stationsleitung).docx",
       {"Frau Dr. Anna Schäfer", "Bewerbung als Stationsleitung", "Sehr geehrte Frau Dr. Schäfer,",
        stelle},
       initiativ},
      {"Anschreiben Lena Bergmann – Institut Berg & Partner.docx",
       {"Herr Prof. Dr. Berg", "04109 Leipzig", "Initiativbewerbung",
        "Sehr geehrter Herr Prof. Dr. Berg,",
        initiativ + "Institut Berg & Partner, weil mich Ihre Arbeit überzeugt."},
       stelle},
      {"Anschreiben Lena Bergmann – Stadtbibliothek Plauen.docx",
       {"Stadtbibliothek Plauen", "Initiativbewerbung", "Sehr geehrte Damen und Herren,",
        initiativ + "Stadtbibliothek Plauen, weil mich Ihre Arbeit überzeugt."},
       stelle},
      {"Anschreiben Lena Bergmann – Praxis am See (Praxismanagement).docx",
       {"Frau Dr. med. Eva von Bülow", "Bewerbung als Praxismanagement",
        "Sehr geehrte Frau Dr. von Bülow,", stelle},
       initiativ},
  };

  const Ausgang erster = starte(ordner);
  std::string zeilen;
  for (const Brief& b : erwartet) zeilen += "  NEU:       " + b.datei + "\n";
  EXPECT_EQ(erster.aus, banner + zeilen +
                            "\nFertig: 4 neue Bewerbungen im Ordner \"Bewerbungen\".\n"
                            "2 Firmen übersprungen, weil der Status nicht „offen“ ist.\n" +
                            hinweis + "\n" + aufforderung);
  EXPECT_EQ(erster.code, 0);
  std::vector<std::string> namen;
  for (const Brief& b : erwartet) {
    SCOPED_TRACE(b.datei);
    namen.push_back(b.datei);
    const auto absaetze = absatzTexte(eintrag(briefe / b.datei, "word/document.xml"));
    ASSERT_TRUE(absaetze.has_value());
    for (const std::string& zeile : b.zeilen)
      EXPECT_NE(std::ranges::find(*absaetze, zeile), absaetze->end()) << zeile;
    for (const std::string& absatz : *absaetze) {
      EXPECT_EQ(absatz.find(b.nicht), std::string::npos) << absatz;
      EXPECT_EQ(absatz.find('['), std::string::npos) << absatz;
    }
  }
  std::ranges::sort(namen);
  EXPECT_EQ(namenIn(briefe), namen);

  std::vector<std::string> vorher;
  for (const std::string& n : namen) vorher.push_back(lies(briefe / n));
  schreibe(ordner / vorlagenName, "keine Vorlage mehr");
  schreibe(ordner / "Anschreiben_Initiativ.docx", "");
  const Ausgang zweiter = starte(ordner);
  zeilen.clear();
  for (const Brief& b : erwartet) zeilen += "  schon da:  " + b.datei + "\n";
  EXPECT_EQ(zweiter.aus, banner + zeilen +
                             "\nFertig: 0 neue Bewerbungen im Ordner \"Bewerbungen\".\n"
                             "4 Briefe gab es schon – sie wurden nicht verändert.\n"
                             "2 Firmen übersprungen, weil der Status nicht „offen“ ist.\n\n" +
                             aufforderung);
  EXPECT_EQ(zweiter.code, 0);
  for (std::size_t i = 0; i < namen.size(); ++i) EXPECT_EQ(lies(briefe / namen[i]), vorher[i]);
}

// A list as people keep it, written by LibreOffice Calc (tests/daten/lauf/
// wie_im_leben.*): two branches of one company, two unsolicited
// applications to one company, a lookup that failed (#N/A), a company cell
// merged over two rows, an empty row, a closed row with a failed formula, a
// count under the list, and formulas filled down below it; the template has
// a misspelt placeholder that Word-like formatting split over runs and one
// with a blank too many. Every row that gets no letter is named with its
// number, every letter with gaps says so, and the whole console text is
// what the user reads.
TEST_F(EndeZuEnde, ListeWieImLebenAusLibreOffice) {
  const fs::path ordner = mitDaten("lauf/wie_im_leben.xlsx", "lauf/vertippt.docx");
  const std::string brief = "  NEU:       Anschreiben Lena Bergmann – ";
  const auto gleicherName = [](int zeile, int erste, const std::string& firma) {
    return "  Zeile " + std::to_string(zeile) + ":   kein Brief an " + firma +
           ": Er hätte denselben Namen wie der für Zeile " + std::to_string(erste) +
           ". Ist es dieselbe Bewerbung, löschen Sie eine der Zeilen; sonst unterscheiden Sie die "
           "beiden in der Spalte „Stelle“, etwa durch den Ort.\n";
  };
  const std::string erwartet =
      banner +
      "  Vorlage:   Anschreiben_Vorlage.docx: [Frima] und [Mein Telefon ] bleiben in jedem Brief "
      "stehen: So heißt kein Platzhalter des Programms, keine Spalte in „Bewerbungen“ und keine "
      "Angabe in „Meine Daten“. Prüfen Sie die Schreibweise in der Vorlage.\n" +
      brief + "Müller & Söhne GmbH (Buchhalterin).docx\n" + brief +
      "Bäckerei Weiß KG (Verkauf).docx\n" + gleicherName(4, 3, "Bäckerei Weiß KG") + brief +
      "Stadtwerke Lüneburg GmbH.docx\n"
      "             leer geblieben: [Stelle] – bitte im Brief ergänzen.\n" +
      gleicherName(6, 5, "Stadtwerke Lüneburg GmbH") +
      "  Zeile 7:   kein Brief an Brückner Logistik AG: In der Spalte „Nachname“ steht der "
      "Fehlerwert #NV. Berichtigen Sie dort die Formel oder tragen Sie den Wert ein.\n" +
      brief + "Ökohof Sommerfeld e. V. (Büroleitung).docx\n" +
      "  Zeile 9:   kein Brief: Die Spalte „Firma“ ist leer. Tragen Sie die Firma ein (eine "
      "verbundene Zelle gilt nur für ihre erste Zeile) oder löschen Sie die Zeile.\n" +
      brief + "Anzahl offen 2.docx\n" +
      "             leer geblieben: [Strasse], [PLZ], [Ort] und [Stelle] – bitte im Brief "
      "ergänzen.\n"
      "\nFertig: 5 neue Bewerbungen im Ordner \"Bewerbungen\".\n"
      "1 Firma übersprungen, weil der Status nicht „offen“ ist.\n"
      "4 Zeilen der Liste bekamen keinen Brief – warum, steht oben.\n" +
      hinweis + "\n" + aufforderung;
  const Ausgang a = starte(ordner);
  EXPECT_EQ(a.aus, erwartet);
  EXPECT_EQ(a.code, 0);

  // Each letter says what its row says, the unknown placeholders as typed.
  const std::vector<std::pair<std::string, std::vector<std::string>>> briefe = {
      {"Müller & Söhne GmbH (Buchhalterin)",
       {"Müller & Söhne GmbH", "Frau Anna Schäfer", "Königstraße 12", "70173 Stuttgart",
        "Bewerbung als Buchhalterin", "Sehr geehrte Frau Schäfer,"}},
      {"Bäckerei Weiß KG (Verkauf)",
       {"Herr Jürgen Weiß", "Hauptstraße 5", "01067 Dresden", "Sehr geehrter Herr Weiß,"}},
      {"Stadtwerke Lüneburg GmbH",
       {"Am Sande 9", "21335 Lüneburg", "Bewerbung als ", "Sehr geehrte Damen und Herren,"}},
      {"Ökohof Sommerfeld e. V. (Büroleitung)",
       {"Dorfstraße 1", "16321 Bernau", "Bewerbung als Büroleitung"}},
      {"Anzahl offen 2", {"Anzahl offen: 2", "Bewerbung als ", "Sehr geehrte Damen und Herren,"}},
  };
  std::vector<std::string> namen;
  for (const auto& [name, absaetze] : briefe) {
    SCOPED_TRACE(name);
    const fs::path datei = ordner / ausgabeName / ("Anschreiben Lena Bergmann – " + name + ".docx");
    namen.push_back(datei.filename());
    const auto gelesen = absatzTexte(eintrag(datei, "word/document.xml"));
    ASSERT_TRUE(gelesen.has_value());
    for (const std::string& absatz : absaetze)
      EXPECT_NE(std::ranges::find(*gelesen, absatz), gelesen->end()) << absatz;
    EXPECT_TRUE(std::ranges::any_of(*gelesen, [](const std::string& absatz) {
      return absatz.ends_with("Ich freue mich auf ein Gespräch bei [Frima].");
    }));
    const auto kopf = absatzTexte(eintrag(datei, "word/header1.xml"));
    ASSERT_TRUE(kopf.has_value());
    EXPECT_EQ(*kopf, std::vector<std::string>{"Lena Bergmann · Gartenweg 7 · 04109 Leipzig · "
                                              "Telefon [Mein Telefon ]"});
  }
  std::ranges::sort(namen);
  EXPECT_EQ(namenIn(ordner / ausgabeName), namen);
}

// Addresses abroad, forms of address and titles as people type them, and
// the user's own columns and labels as placeholders, from a list LibreOffice
// Calc wrote (tests/daten/lauf/eigene_spalten.*): a salary in a column
// formatted as euros arrives as a German spreadsheet shows it. The list's
// column "Datum" and the label "Firma" of "Meine Daten" are keys the program
// fills itself, which the run says once; a letter whose own columns are
// empty says so under its line.
TEST_F(EndeZuEnde, EigeneSpaltenUndAnschriftenAusLibreOffice) {
  const fs::path ordner = mitDaten("lauf/eigene_spalten.xlsx", "lauf/eigene.docx");
  const std::string brief = "  NEU:       Anschreiben Lena Bergmann – ";
  const std::string erwartet =
      banner +
      "  Spalte:    Ihre Spalte „Datum“ kommt in keinen Brief: [Datum] füllt das Programm mit "
      "dem Datum des Tages. Geben Sie der Spalte einen anderen Namen, wenn ein Brief sie "
      "braucht.\n"
      "  Angabe:    Ihre Angabe „Firma“ in „Meine Daten“ kommt in keinen Brief: [Firma] füllt "
      "das Programm aus der Spalte „Firma“. Geben Sie der Angabe einen anderen Namen, wenn ein "
      "Brief sie braucht.\n" +
      brief + "Wiener Stadtwerke GmbH (Sachbearbeitung).docx\n" + brief +
      "Zürcher Kantonalbank (Buchhaltung).docx\n"
      "             leer geblieben: [Quelle] und [Gehalt] – bitte im Brief ergänzen.\n" +
      brief + "Müller & Söhne GmbH (Buchhalter).docx\n" +
      "\nFertig: 3 neue Bewerbungen im Ordner \"Bewerbungen\".\n" + hinweis + "\n" + aufforderung;
  const Ausgang a = starte(ordner);
  EXPECT_EQ(a.aus, erwartet);
  EXPECT_EQ(a.code, 0);

  const std::string linkedIn =
      "Lena Bergmann · Gartenweg 7 · 04109 Leipzig · linkedin.com/in/lena-bergmann";
  // Each letter's address block, then the lines that hold own columns.
  const std::vector<std::pair<std::string, std::vector<std::string>>> briefe = {
      {"Wiener Stadtwerke GmbH (Sachbearbeitung)",
       {"Wiener Stadtwerke GmbH", "Frau Dr. med. Eva Huber", "Thomas-Klestil-Platz 14", "1030 Wien",
        "ÖSTERREICH", "", "Bewerbung als Sachbearbeitung, Kennziffer WS-2027-17",
        "Sehr geehrte Frau Dr. Huber,",
        "mit großem Interesse habe ich Ihre Stellenanzeige in karriere.at gelesen. Meine "
        "Gehaltsvorstellung liegt bei 45.000 € im Jahr."}},
      {"Zürcher Kantonalbank (Buchhaltung)",
       {"Zürcher Kantonalbank", "Kim Meyer", "Bahnhofstrasse 9", "8001 Zürich", "SCHWEIZ", "",
        "Bewerbung als Buchhaltung, Kennziffer ZKB-88", "Guten Tag Kim Meyer,",
        "mit großem Interesse habe ich Ihre Stellenanzeige in  gelesen. Meine "
        "Gehaltsvorstellung liegt bei  im Jahr."}},
      {"Müller & Söhne GmbH (Buchhalter)",
       {"Müller & Söhne GmbH", "Herrn Prof. Dr.-Ing. Jonas Berg", "Königstraße 12", "01067 Dresden",
        "", "Bewerbung als Buchhalter, Kennziffer K-1", "Sehr geehrter Herr Prof. Dr. Berg,",
        "mit großem Interesse habe ich Ihre Stellenanzeige in der Zeitung gelesen. Meine "
        "Gehaltsvorstellung liegt bei 52.000 € im Jahr."}},
  };
  for (const auto& [name, folge] : briefe) {
    SCOPED_TRACE(name);
    const fs::path datei = ordner / ausgabeName / ("Anschreiben Lena Bergmann – " + name + ".docx");
    const auto gelesen = absatzTexte(eintrag(datei, "word/document.xml"));
    ASSERT_TRUE(gelesen.has_value());
    // The address block as it stands, the country's line gone in Germany.
    const std::vector<std::string> anfang(
        gelesen->begin(), gelesen->begin() + std::min(gelesen->size(), std::size_t{6}));
    const std::size_t zeilen = std::ranges::find(folge, "") - folge.begin();
    EXPECT_EQ(std::vector<std::string>(anfang.begin(), anfang.begin() + zeilen),
              std::vector<std::string>(folge.begin(), folge.begin() + zeilen));
    for (auto z = folge.begin() + zeilen + 1; z != folge.end(); ++z)
      EXPECT_NE(std::ranges::find(*gelesen, *z), gelesen->end()) << *z;
    const auto kopf = absatzTexte(eintrag(datei, "word/header1.xml"));
    ASSERT_TRUE(kopf.has_value());
    EXPECT_EQ(*kopf, std::vector<std::string>{linkedIn});
  }
}

// Numbers the user formatted in LibreOffice Calc set to German (tests/daten/
// mappe/zahlen.*: a salary, a decimal and an amount with cents in the own
// column "Betrag") reach the letter as LibreOffice itself shows them.
TEST_F(EndeZuEnde, ZahlenImBriefWieLibreOfficeSieDeutschZeigt) {
  const fs::path ordner = mitDaten("mappe/zahlen.xlsx", "lauf/betrag.docx");
  ASSERT_EQ(starte(ordner).code, 0);
  const std::vector<std::pair<std::string, std::string>> briefe = {
      {"Müller & Söhne GmbH (Buchhalterin)", "45.000 €"},
      {"Stadtwerke Leipzig (Sachbearbeiter)", "3,50"},
      {"Rhein-Logistik AG (Disponentin)", "45.000,50 €"},
  };
  for (const auto& [name, betrag] : briefe) {
    SCOPED_TRACE(name);
    const auto absaetze = absatzTexte(
        eintrag(ordner / ausgabeName / ("Anschreiben Lena Bergmann – " + name + ".docx"),
                "word/document.xml"));
    ASSERT_TRUE(absaetze.has_value());
    const std::string satz =
        "mit großem Interesse habe ich Ihre Stellenanzeige gelesen. Meine Vorstellung: " + betrag +
        ".";
    EXPECT_NE(std::ranges::find(*absaetze, satz), absaetze->end()) << satz;
  }
}

// A template that the check finds but that cannot be opened ends the run
// before the first letter, also where it is the template of a later row:
// every template a letter needs is opened first.
TEST_F(EndeZuEnde, VorlageScheitertVorDemErstenBrief) {
  const fs::path ordner = mitEingaben(
      mappeMit({vierBewerbungen[0],
                mitVorlage(vierBewerbungen[1], "Alt"),
                mitVorlage(vierBewerbungen[3], "Kaputt"),
                {"Danach GmbH", "", "", "", "Weg 1", "12345", "Ort", "Stelle", "offen"}}));
  fs::copy_file(beispielVorlage, ordner / "Alt.docx");
  schreibe(ordner / "Kaputt.docx", "");
  const Ausgang a = starte(ordner);
  EXPECT_EQ(a.aus, fehlschlag("", imOrdner("Die Vorlage \"{ordner}/Kaputt.docx\" lässt sich "
                                           "nicht öffnen: die Datei ist leer. Öffnen Sie sie in "
                                           "Word, schreiben Sie Ihren Brief hinein und speichern "
                                           "Sie sie, oder nehmen Sie wieder die Beispielvorlage.",
                                           ordner)));
  EXPECT_EQ(a.code, 1);
  EXPECT_TRUE(fs::is_empty(ordner / ausgabeName));
}

// A list without the columns "Titel" and "Vorlage" gives the letters it gave
// before they existed, all from the usual template.
TEST_F(EndeZuEnde, OhneTitelUndVorlageWieBisher) {
  mappe::Zeilen blatt = {
      {"Firma", "Anrede", "Vorname", "Nachname", "Strasse", "PLZ", "Ort", "Stelle", "Status"}};
  blatt.insert(blatt.end(), vierBewerbungen.begin(), vierBewerbungen.end());
  const fs::path ordner = mitEingaben(testmappe(
      {{std::string(blattMeineDaten), meineDaten}, {std::string(blattBewerbungen), blatt}}));
  EXPECT_EQ(starte(ordner).aus, dreiNeue);
  const std::string dokument = eintrag(ordner / ausgabeName / briefA, "word/document.xml");
  EXPECT_NE(dokument.find("Frau Anna Schäfer"), std::string::npos);
  EXPECT_NE(dokument.find("Sehr geehrte Frau Schäfer,"), std::string::npos);
}

TEST_F(EndeZuEnde, ZusammenfassungInEinzahlUndOhneOffeneZeilen) {
  // One new letter, one present, one skipped whose letter exists as well: a
  // skipped row never counts as present.
  const fs::path ordner = mitEingaben(mappeMit({
      {"Firma A", "", "", "", "Weg 1", "12345", "Ort", "Stelle", ""},
      {"Firma B", "", "", "", "Weg 2", "12345", "Ort", "Stelle", ""},
      {"Firma C", "", "", "", "Weg 3", "12345", "Ort", "Stelle", "erledigt"},
  }));
  fs::create_directories(ordner / ausgabeName);
  schreibe(ordner / ausgabeName / "Anschreiben Lena Bergmann – Firma A (Stelle).docx", "alt");
  // Something that is no file counts as present too.
  fs::create_directories(ordner / ausgabeName /
                         "Anschreiben Lena Bergmann – Firma C (Stelle).docx");

  const Ausgang a = starte(ordner);
  EXPECT_EQ(a.aus, banner +
                       "  schon da:  Anschreiben Lena Bergmann – Firma A (Stelle).docx\n"
                       "  NEU:       Anschreiben Lena Bergmann – Firma B (Stelle).docx\n"
                       "\nFertig: 1 neue Bewerbung im Ordner \"Bewerbungen\".\n"
                       "1 Brief gab es schon – er wurde nicht verändert.\n"
                       "1 Firma übersprungen, weil der Status nicht „offen“ ist.\n" +
                       hinweis + "\n" + aufforderung);
  EXPECT_EQ(a.code, 0);
  EXPECT_EQ(lies(ordner / ausgabeName / "Anschreiben Lena Bergmann – Firma A (Stelle).docx"),
            "alt");

  // Nothing open: the folder is made all the same, the opener is not started.
  const fs::path leer =
      mitEingaben(mappeMit({{"Firma X", "", "", "", "Weg", "1", "Ort", "S", "abgesagt"},
                            {"Firma Y", "", "", "", "Weg", "1", "Ort", "S", "Absage"}}),
                  "nichts offen");
  const Ausgang b = starte(leer);
  EXPECT_EQ(b.aus, banner +
                       "\nFertig: 0 neue Bewerbungen im Ordner \"Bewerbungen\".\n"
                       "2 Firmen übersprungen, weil der Status nicht „offen“ ist.\n"
                       "\n" +
                       aufforderung);
  EXPECT_EQ(b.code, 0);
  EXPECT_TRUE(fs::is_directory(leer / ausgabeName));

  const fs::path ohneZeilen = mitEingaben(mappeMit({}), "ohne Zeilen");
  EXPECT_EQ(starte(ohneZeilen).aus,
            banner + "\nFertig: 0 neue Bewerbungen im Ordner \"Bewerbungen\".\n\n" + aufforderung);
  EXPECT_EQ(aufrufe(), "1\n" + fs::canonical(ordner / ausgabeName).string() + "\n");
}

// Of two open rows whose letters would have the same file name, in any
// letter case as Windows compares names, the upper one has or gets the
// letter and the lower one gets none: also when the letter is there from an
// earlier run, which then stays "schon da" for the upper row.
TEST_F(EndeZuEnde, ZweiZeilenMitDemselbenDateinamen) {
  const auto zweiter = [](std::size_t zeile, std::string_view firma) {
    return "  Zeile " + std::to_string(zeile) + ":   kein Brief an " + std::string(firma) +
           ": Er hätte denselben Namen wie der für Zeile 2. Ist es dieselbe Bewerbung, löschen Sie "
           "eine der Zeilen; sonst unterscheiden Sie die beiden in der Spalte „Stelle“, etwa durch "
           "den Ort.\n";
  };
  const std::string brief = "Anschreiben Lena Bergmann – Firma A (Stelle).docx";
  const std::string summe = "1 Zeile der Liste bekam keinen Brief – warum, steht oben.\n";
  const fs::path ordner = mitEingaben(mappeMit({
      {"Firma A", "Frau", "", "Erste", "Weg 1", "12345", "Ort", "Stelle", ""},
      {"FIRMA a", "Herr", "", "Zweiter", "Weg 2", "12345", "Ort", "stelle", ""},
  }));
  const Ausgang a = starte(ordner);
  EXPECT_EQ(a.aus, banner + "  NEU:       " + brief + "\n" + zweiter(3, "FIRMA a") +
                       "\nFertig: 1 neue Bewerbung im Ordner \"Bewerbungen\".\n" + summe + hinweis +
                       "\n" + aufforderung);
  EXPECT_EQ(namenIn(ordner / ausgabeName), std::vector<std::string>{brief});
  EXPECT_NE(
      eintrag(ordner / ausgabeName / brief, "word/document.xml").find("Sehr geehrte Frau Erste,"),
      std::string::npos);

  // The second run finds the letter for row 2; row 3 still gets none.
  const Ausgang b = starte(ordner);
  EXPECT_EQ(b.aus, banner + "  schon da:  " + brief + "\n" + zweiter(3, "FIRMA a") +
                       "\nFertig: 0 neue Bewerbungen im Ordner \"Bewerbungen\".\n"
                       "1 Brief gab es schon – er wurde nicht verändert.\n" +
                       summe + "\n" + aufforderung);
}

TEST_F(EndeZuEnde, FehlerBeendenDenLaufOhneZusammenfassung) {
  const std::string fehlt =
      " fehlt. Legen Sie das Programm in den Ordner mit Bewerbungsliste.xlsx und "
      "Anschreiben_Vorlage.docx.";
  const std::string gueltig = mappeMit(vierBewerbungen);
  const std::string zweiBriefe = "  NEU:       " + briefA + "\n  NEU:       " + briefB + "\n";
  const std::string vorlageFehlt =
      "Die Vorlage \"{ordner}/Anschreiben_Vorlage.docx\" lässt sich nicht öffnen: ";
  std::vector<Fehlerfall> faelle = {
      {.name = "beide Eingaben fehlen",
       .mappe = std::nullopt,
       .vorlage = std::nullopt,
       .meldung = "Die Datei \"Bewerbungsliste.xlsx\"" + fehlt},
      {.name = "nur die Vorlage fehlt",
       .mappe = gueltig,
       .vorlage = std::nullopt,
       .meldung = "Die Datei \"Anschreiben_Vorlage.docx\"" + fehlt},
      {.name = "Mappe ist kein ZIP",
       .mappe = "<html>Bewerbungen</html>",
       .meldung = "Bewerbungsliste.xlsx lässt sich nicht lesen (zip: not a valid zip file). "
                  "Ist die Datei in Excel gespeichert?"},
      {.name = "Ordner statt Mappe",
       .mappe = std::nullopt,
       .neueOrdner = {mappenName},
       .meldung = "Bewerbungsliste.xlsx lässt sich nicht lesen (read "
                  "{ordner}/Bewerbungsliste.xlsx: " +
                  std::string(std::strerror(EISDIR)) + "). Ist die Datei in Excel gespeichert?"},
      {.name = "Blatt Meine Daten fehlt",
       .mappe = testmappe({{std::string(blattBewerbungen), {bewerbungsKopf()}}}),
       .meldung = "In Bewerbungsliste.xlsx fehlt das Blatt \"Meine Daten\""},
      {.name = "Meine Daten unvollständig",
       .mappe = mappeMit(vierBewerbungen,
                         meineDatenZeilen({"Lena Bergmann", "Gartenweg 7", "04109 Leipzig"})),
       .meldung = "Bitte füllen Sie zuerst das Blatt \"Meine Daten\" aus. "
                  "Es fehlt: Telefon, E-Mail.\n"
                  "Speichern Sie Excel danach und starten Sie das Programm noch einmal."},
      {.name = "Spalte fehlt",
       .mappe = testmappe({{std::string(blattMeineDaten), meineDaten},
                           {std::string(blattBewerbungen), {{"Firma", "Strasse", "PLZ", "Ort"}}}}),
       .meldung = "Im Blatt „Bewerbungen“ fehlt die Spalte \"Stelle\" in Zeile 1"},
      {.name = "Datei statt Ausgabeordner",
       .mappe = gueltig,
       .leereDateien = {ausgabeName},
       .meldung = "Der Ordner \"Bewerbungen\" lässt sich nicht anlegen: "
                  "mkdir {ordner}/Bewerbungen: " +
                  std::string(std::strerror(ENOTDIR))},
      // What Explorer's "New > Microsoft Word document" leaves until Word
      // first saves it; a workbook under the template's name.
      {.name = "Vorlage mit 0 Bytes",
       .mappe = gueltig,
       .vorlage = "",
       .meldung = vorlageFehlt +
                  "die Datei ist leer. Öffnen Sie sie in Word, schreiben Sie Ihren Brief hinein "
                  "und speichern Sie sie, oder nehmen Sie wieder die Beispielvorlage.",
       .keinBrief = true},
      {.name = "Arbeitsmappe als Vorlage",
       .mappe = gueltig,
       .vorlage = gueltig,
       .meldung = vorlageFehlt +
                  "die Datei ist eine Excel-Arbeitsmappe (.xlsx), kein Word-Dokument. Nehmen Sie "
                  "als Vorlage ein Word-Dokument (.docx), etwa wieder die Beispielvorlage.",
       .keinBrief = true},
      // The column "Vorlage": every open row's template is checked before
      // the first letter, in list order; a closed row's is not.
      {.name = "Vorlage fehlt",
       .mappe = mappeMit({mitVorlage(vierBewerbungen[0], ""), mitVorlage(vierBewerbungen[2], "Alt"),
                          mitVorlage(vierBewerbungen[1], "Initiativ")}),
       .meldung = fehlendeVorlage("Initiativ.docx", "Bäckerei Weiß KG"),
       .keinOrdner = true},
      {.name = "Vorlage mit Endung fehlt",
       .mappe = mappeMit({mitVorlage(vierBewerbungen[0], " Initiativ.docx ")}),
       .meldung = fehlendeVorlage("Initiativ.docx", "Müller & Söhne GmbH"),
       .keinOrdner = true},
      {.name = "erste Vorlage in der Liste zählt",
       .mappe = mappeMit({mitVorlage(vierBewerbungen[2], "../Alt"),
                          mitVorlage(vierBewerbungen[0], "Fehlt"),
                          mitVorlage(vierBewerbungen[1], "../Initiativ")}),
       .meldung = fehlendeVorlage("Fehlt.docx", "Müller & Söhne GmbH"),
       .keinOrdner = true},
      {.name = "dritter Brief scheitert",
       .mappe = gueltig,
       .neueOrdner = {fs::path(ausgabeName) / (briefD + ".tmp")},
       .vorher = zweiBriefe,
       .meldung = "Der Brief an Stadtwerke Lüneburg GmbH ließ sich nicht schreiben: open "
                  "{ordner}/Bewerbungen/" +
                  briefD + ".tmp: " + std::strerror(EISDIR)},
  };
  // A value that names no file beside the program, the other rows as they
  // are: each is refused before anything is created.
  const std::vector<std::pair<std::string, std::string>> abgelehnt = {
      {"Vorlagen/Initiativ", "\"Vorlagen/Initiativ\""},
      {"Vorlagen\\Initiativ", "\"Vorlagen\\\\Initiativ\""},
      {"C:Initiativ.docx", "\"C:Initiativ.docx\""},
      {".", "\".\""},
      {"..", "\"..\""},
      {"..docx", "\"..docx\""},
      {"CON", "\"CON\""},
      {"nul.DOCX", "\"nul.DOCX\""},
  };
  for (const auto& [wert, gezeigt] : abgelehnt) {
    // Before the last case, whose letters are looked at below.
    faelle.insert(
        std::prev(faelle.end()),
        {.name = "abgelehnt: " + wert,
         .mappe = mappeMit(
             {vierBewerbungen[0], vierBewerbungen[1], mitVorlage(vierBewerbungen[3], wert)}),
         .meldung = "In der Spalte „Vorlage“ steht für Stadtwerke Lüneburg GmbH " + gezeigt +
                    ". Dort darf nur der Name einer Vorlage im Ordner des Programms stehen, "
                    "ohne Ordner davor, zum Beispiel \"Anschreiben_Initiativ\".",
         .keinOrdner = true});
  }
  int nummer = 0;
  for (const Fehlerfall& f : faelle) {
    SCOPED_TRACE(f.name);
    const fs::path ordner = bereite(f, "Fall " + std::to_string(++nummer));
    const Ausgang a = starte(ordner);
    EXPECT_EQ(a.aus, fehlschlag(f.vorher, imOrdner(f.meldung, ordner)));
    EXPECT_EQ(a.code, 1);
    if (f.keinBrief) {
      EXPECT_TRUE(fs::is_empty(ordner / ausgabeName));
    }
    if (f.keinOrdner) {
      EXPECT_FALSE(fs::exists(ordner / ausgabeName));
    }
    // The same with a typed line instead of the end of input.
    EXPECT_EQ(starte(ordner, {.eingabe = "\n"}).code, 1);
  }
  EXPECT_EQ(aufrufe(), "") << "the opener was started after a failure";

  // Letters written before the failure stay; the failed one leaves nothing.
  const fs::path briefe = wurzel() / ("Fall " + std::to_string(nummer)) / ausgabeName;
  EXPECT_TRUE(fs::is_regular_file(briefe / briefA));
  EXPECT_TRUE(fs::is_regular_file(briefe / briefB));
  EXPECT_FALSE(fs::exists(briefe / briefD));
}

// The output folder is made rwxr-xr-x less the umask; one that exists keeps
// its permissions, private or shared with the group.
TEST_F(EndeZuEnde, AusgabeordnerBehaeltSeineRechte) {
  struct Fall {
    std::string name;
    std::optional<fs::perms> vorher;
    fs::perms nachher;
  };
  const std::vector<Fall> faelle = {
      {"neu", std::nullopt, fs::perms(0755)},
      {"privat", fs::perms(0700), fs::perms(0700)},
      {"Gruppe", fs::perms(0750), fs::perms(0750)},
  };
  const mode_t maske = umask(022);
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    const fs::path ordner = mitEingaben(mappeMit({vierBewerbungen[0]}), f.name);
    if (f.vorher) {
      fs::create_directory(ordner / ausgabeName);
      fs::permissions(ordner / ausgabeName, *f.vorher);
    }
    EXPECT_EQ(starte(ordner).code, 0);
    EXPECT_TRUE(fs::is_regular_file(ordner / ausgabeName / briefA));
    EXPECT_EQ(fs::status(ordner / ausgabeName).permissions(), f.nachher);
  }
  umask(maske);
}

TEST_F(EndeZuEnde, VorlageAlsOrdnerScheitertVorDemErstenBrief) {
  const fs::path ordner = programmOrdner();
  schreibe(ordner / mappenName, mappeMit(vierBewerbungen));
  fs::create_directories(ordner / vorlagenName);
  const Ausgang a = starte(ordner);
  const std::string anfang = banner + "\nFEHLER: Die Vorlage \"" +
                             (fs::canonical(ordner) / vorlagenName).string() +
                             "\" lässt sich nicht öffnen: ";
  EXPECT_EQ(a.aus.substr(0, anfang.size()), anfang);
  EXPECT_GT(a.aus.size(), anfang.size() + ("\n\n" + aufforderung).size());
  EXPECT_TRUE(a.aus.ends_with("\n\n" + aufforderung));
  EXPECT_EQ(a.code, 1);
  EXPECT_TRUE(fs::is_empty(ordner / ausgabeName));
}

TEST_F(EndeZuEnde, OhneProgrammpfadFehlerVorDemBanner) {
  // Started from memory, the program has no path on disk to resolve. It is
  // executed through the descriptor's /proc/self/fd link, as fexecve does.
  const int fd = memfd_create("Anschreibmeister", 0);
  ASSERT_GE(fd, 0);
  const std::string bytes = lies(programm);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  const pid_t pid = spawne("/proc/self/fd/" + std::to_string(fd));
  close(fd);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(warte(pid), 1);
  const std::string text = ausgabe();
  const std::string vorn = "\nFEHLER: ";
  const std::string hinten = "\n\n" + aufforderung;
  ASSERT_TRUE(text.starts_with(vorn)) << text;
  ASSERT_TRUE(text.ends_with(hinten)) << text;
  const std::string meldung = text.substr(vorn.size(), text.size() - vorn.size() - hinten.size());
  EXPECT_NE(meldung.find("memfd:Anschreibmeister"), std::string::npos) << meldung;
  EXPECT_EQ(meldung.find('\n'), std::string::npos) << meldung;
  EXPECT_EQ(fehlerausgabe(), "");
}

TEST_F(EndeZuEnde, ProgrammUeberVerknuepfungFindetSeinenOrdner) {
  const fs::path ordner = mitEingaben(mappeMit({vierBewerbungen[0]}));
  const fs::path verweise = wurzel() / "Verknüpfungen";
  fs::create_directories(verweise);
  fs::create_symlink(ordner / "Anschreibmeister", verweise / "Anschreibmeister");
  const Ausgang a = starte(verweise);
  EXPECT_EQ(a.code, 0);
  EXPECT_TRUE(fs::is_regular_file(ordner / ausgabeName / briefA));
  EXPECT_FALSE(fs::exists(verweise / ausgabeName));
}

TEST_F(EndeZuEnde, OeffnerNurAusAbsolutenSuchpfaden) {
  // An opener in the working directory is never started, whether PATH names
  // it by "." or by an empty entry; without an opener the run ends as usual.
  const fs::path gepflanzt = wurzel() / "mit Oeffner";
  fs::create_directories(gepflanzt);
  fs::copy_file(oeffner() / "xdg-open", gepflanzt / "xdg-open");
  const std::string leer = (wurzel() / "leer").string();
  fs::create_directories(leer);
  int nummer = 0;
  for (const std::string& pfad :
       {".:" + leer, ":" + leer, leer + ":", leer + "::/bin", "xyz:" + leer}) {
    SCOPED_TRACE(pfad);
    const fs::path ordner =
        mitEingaben(mappeMit({vierBewerbungen[0]}), "Pfad " + std::to_string(++nummer));
    const Ausgang a = starte(ordner, {.pfad = pfad, .arbeitsordner = gepflanzt});
    EXPECT_EQ(a.code, 0);
    EXPECT_TRUE(a.aus.ends_with(hinweis + "\n" + aufforderung)) << a.aus;
  }
  EXPECT_EQ(aufrufe(), "");
}

TEST_F(EndeZuEnde, OeffnerWirdNichtAbgewartetUndHinterlaesstKeinenZombie) {
  const fs::path ordner = mitEingaben(mappeMit({vierBewerbungen[0]}));
  int rohr[2];
  ASSERT_EQ(pipe2(rohr, O_CLOEXEC), 0);
  const pid_t pid = spawne(ordner / "Anschreibmeister", {.eingabeFd = rohr[0]});
  close(rohr[0]);
  ASSERT_GT(pid, 0);

  // The program waits for Enter while the opener has run and ended.
  const auto bis = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (aufrufe().empty() && std::chrono::steady_clock::now() < bis)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(aufrufe(), "1\n" + fs::canonical(ordner / ausgabeName).string() + "\n");
  bool kinder = true;
  while (kinder && std::chrono::steady_clock::now() < bis) {
    kinder = !kinderVon(pid).empty();
    if (kinder) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(kinder) << "the ended opener is still a child of the program: " << kinderVon(pid);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the program did not wait for Enter";

  ASSERT_EQ(write(rohr[1], "\n", 1), 1);
  close(rohr[1]);
  EXPECT_EQ(warte(pid), 0);
  EXPECT_EQ(fehlerausgabe(), "");
}

TEST_F(EndeZuEnde, GeschlosseneAusgabeAendertDenExitCodeNicht) {
  // Nobody reads standard output any more: writing fails silently, and the
  // letters and the exit code are those of a run that was read.
  int rohr[2];
  ASSERT_EQ(pipe2(rohr, O_CLOEXEC), 0);
  close(rohr[0]);
  const fs::path ordner = mitEingaben(mappeMit({vierBewerbungen[0]}));
  const pid_t pid = spawne(ordner / "Anschreibmeister", {.ausgabeFd = rohr[1]});
  close(rohr[1]);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(warte(pid), 0);
  EXPECT_TRUE(fs::is_regular_file(ordner / ausgabeName / briefA));
  EXPECT_EQ(fehlerausgabe(), "");
}

}  // namespace
