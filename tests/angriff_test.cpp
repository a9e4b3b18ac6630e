// Hostile inputs and a letter writer whose disk or folder fails it. Every
// case ends in a clear error or a normal result; letters written before a
// failure stay, the inputs stay untouched, and no ".tmp" file is left behind.
//
// The run-level cases start the built program in a folder of its own (see
// programmlauf.h). A full disk is a ".tmp" path that leads to /dev/full, and
// where the system lets us mount (root outside a restricted container) also a
// real tmpfs that fills up; a read-only output folder is a read-only tmpfs for
// root, for whom mode bits mean nothing, and mode 0555 for everyone else.
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archiv.h"
#include "bewerbungsliste.h"
#include "dateiname.h"
#include "mappe.h"
#include "namen.h"
#include "programmlauf.h"
#include "testmappe.h"
#include "vorlage.h"
#include "xmlstrom.h"

namespace {

namespace fs = std::filesystem;
using programmlauf::Ausgang;
using programmlauf::beispielVorlage;
using programmlauf::fehlschlag;
using programmlauf::lies;
using programmlauf::namenIn;

const mappe::Zeilen meineDatenBlatt = meineDatenZeilen(
    {"Lena Bergmann", "Gartenweg 7", "04109 Leipzig", "0341 2345678", "lena.bergmann@example.de"});

// Three open applications.
const std::vector<zeile> bewerbungen = {
    {"Müller & Söhne GmbH", "Frau", "Anna", "Schäfer", "Königstraße 12", "70173", "Stuttgart",
     "Buchhalterin", ""},
    {"Bäckerei Weiß KG", "", "", "", "Hauptstraße 5", "01067", "Dresden", "Filialleitung", "offen"},
    {"Stadtwerke Lüneburg GmbH", "", "", "", "Am Sande 9", "21335", "Lüneburg", "Sachbearbeitung",
     ""},
};

std::string briefName(const zeile& z) { return dateiname("Lena Bergmann", z); }

std::string bewerbungsliste() {
  mappe::Zeilen zeilen;
  for (const zeile& z : bewerbungen)
    zeilen.push_back(
        {z.firma, z.anrede, z.vorname, z.nachname, z.strasse, z.plz, z.ort, z.stelle, z.status});
  return bewerbungsmappe(meineDatenBlatt, zeilen);
}

struct Eingaben;

class Angriff : public programmlauf::Pruefstand {
 protected:
  void TearDown() override {
    for (const fs::path& p : mounts_) umount2(p.c_str(), MNT_DETACH);
    Pruefstand::TearDown();
  }

  // A tmpfs of groesse bytes at ordner; false where the system forbids mounting.
  bool tmpfs(const fs::path& ordner, std::size_t groesse, bool nurLesen) {
    const std::string optionen = "size=" + std::to_string(groesse) + ",mode=0755";
    if (mount("tmpfs", ordner.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | (nurLesen ? MS_RDONLY : 0),
              optionen.c_str()) != 0)
      return false;
    mounts_.push_back(ordner);
    return true;
  }

  // The program with the sample template and a workbook of three open
  // applications, in a folder of its own whose output folder exists already.
  fs::path ordnerMitBewerbungen() {
    const fs::path ordner = mitEingaben(bewerbungsliste(), "Programm");
    fs::create_directories(ordner / ausgabeName);
    return fs::canonical(ordner);
  }

  static std::string neu(const zeile& z) { return "  NEU:       " + briefName(z) + "\n"; }

  // Runs the program, whose second letter meets a full disk: the first letter
  // stays complete, nothing else is left, the inputs are unchanged.
  void pruefeVollePlatte(const fs::path& ordner, const Eingaben& vorher);

  std::vector<fs::path> mounts_;
};

// The inputs as they were before the run.
struct Eingaben {
  std::string mappe, vorlage;
  explicit Eingaben(const fs::path& ordner)
      : mappe(lies(ordner / mappenName)), vorlage(lies(ordner / vorlagenName)) {}
  void unveraendert(const fs::path& ordner) const {
    EXPECT_EQ(lies(ordner / mappenName), mappe);
    EXPECT_EQ(lies(ordner / vorlagenName), vorlage);
  }
};

// Whether the file is a complete letter: a package with the template's entries.
void istBrief(const fs::path& p) {
  auto leser = archiv::Leser::oeffne(lies(p));
  ASSERT_TRUE(leser) << p;
  auto vorlage = archiv::Leser::oeffne(lies(beispielVorlage));
  ASSERT_TRUE(vorlage);
  EXPECT_EQ(leser->eintraege().size(), vorlage->eintraege().size());
  for (std::size_t i = 0; i < leser->eintraege().size(); ++i) EXPECT_TRUE(leser->lies(i)) << i;
}

void Angriff::pruefeVollePlatte(const fs::path& ordner, const Eingaben& vorher) {
  const fs::path ausgabe = ordner / ausgabeName;
  const std::string tmp = (ausgabe / briefName(bewerbungen[1])).string() + ".tmp";
  const Ausgang a = starte(ordner);
  EXPECT_EQ(a.aus, fehlschlag(neu(bewerbungen[0]),
                              "Der Brief an Bäckerei Weiß KG ließ sich nicht schreiben: write " +
                                  tmp + ": No space left on device"));
  EXPECT_EQ(a.code, 1);
  EXPECT_EQ(namenIn(ausgabe), std::vector<std::string>{briefName(bewerbungen[0])});
  istBrief(ausgabe / briefName(bewerbungen[0]));
  vorher.unveraendert(ordner);
}

TEST_F(Angriff, VolleFestplatteBeimZweitenBrief) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "/dev/full fehlt";
  const fs::path ordner = ordnerMitBewerbungen();
  const Eingaben vorher(ordner);
  const fs::path ausgabe = ordner / ausgabeName;
  // Every write to the second letter's temporary file fails as on a full disk.
  const std::string tmp = (ausgabe / briefName(bewerbungen[1])).string() + ".tmp";
  fs::create_symlink("/dev/full", tmp);

  pruefeVollePlatte(ordner, vorher);
}

TEST_F(Angriff, TmpfsLaeuftMittenImBriefVoll) {
  const fs::path ordner = ordnerMitBewerbungen();
  const Eingaben vorher(ordner);
  const fs::path ausgabe = ordner / ausgabeName;
  // Room for the first letter (two pages) and half of the second.
  if (!tmpfs(ausgabe, 3 * 4096, false)) GTEST_SKIP() << "tmpfs lässt sich nicht einhängen";
  ASSERT_LE(vorher.vorlage.size() + 1024, 2 * 4096u) << "the sample template outgrew the tmpfs";

  pruefeVollePlatte(ordner, vorher);
}

TEST_F(Angriff, SchreibgeschuetzterAusgabeordner) {
  const fs::path ordner = ordnerMitBewerbungen();
  const Eingaben vorher(ordner);
  const fs::path ausgabe = ordner / ausgabeName;
  std::string grund;
  if (geteuid() == 0) {
    if (!tmpfs(ausgabe, 1 << 20, true)) GTEST_SKIP() << "tmpfs lässt sich nicht einhängen";
    grund = "Read-only file system";
  } else {
    fs::permissions(ausgabe, fs::perms(0555));
    grund = "Permission denied";
  }

  const Ausgang a = starte(ordner);
  const std::string tmp = (ausgabe / briefName(bewerbungen[0])).string() + ".tmp";
  EXPECT_EQ(a.aus,
            fehlschlag("", "Der Brief an Müller & Söhne GmbH ließ sich nicht schreiben: open " +
                               tmp + ": " + grund));
  EXPECT_EQ(a.code, 1);
  EXPECT_TRUE(namenIn(ausgabe).empty());
  vorher.unveraendert(ordner);
}

// --- Hostile workbooks and templates -----------------------------------------

// A workbook whose sheet "Bewerbungen" (or shared strings) is the given XML,
// declared with size angegeben.
std::string mappeMitTeil(const std::string& teil, std::string xml, std::uint32_t angegeben) {
  Mappenteile teile;
  teile.blaetter = {{std::string(blattMeineDaten), blattXml(meineDatenBlatt)},
                    {std::string(blattBewerbungen), blattXml({bewerbungsKopf()})}};
  if (teil == "xl/sharedStrings.xml") teile.sharedStrings = "<sst/>";
  std::vector<ZipEintrag> eintraege = mappenTeile(teile);
  for (ZipEintrag& e : eintraege) {
    if (e.name != teil) continue;
    e.inhalt = std::move(xml);
    e.angegebeneGroesse = angegeben;
  }
  return zip(eintraege);
}

// Sheet XML of one row of cells at these references.
std::string zeileMit(const std::vector<std::pair<std::string, std::string>>& zellen) {
  std::string xml = "<worksheet><sheetData><row r=\"1\">";
  for (const auto& [ref, text] : zellen)
    xml += "<c r=\"" + ref + "1\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
  return xml + "</row></sheetData></worksheet>";
}

TEST(AngriffMappe, EntpacktGroesserAlsAngegeben) {
  // 8 MiB of blanks where the header promises 1000 bytes.
  const std::string riesig =
      "<worksheet><sheetData>" + std::string(8 << 20, ' ') + "</sheetData></worksheet>";
  const std::string blatt = mappeMitTeil("xl/worksheets/sheet2.xml", riesig, 1000);
  auto m = mappe::Mappe::ausBytes(blatt);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->zeilen(blattBewerbungen).error().text,
            "xl/worksheets/sheet2.xml ist entpackt größer als angegeben");
  EXPECT_EQ(leseBewerbungen(*m).error().text,
            "in Bewerbungsliste.xlsx fehlt das Blatt \"Bewerbungen\"");

  const std::string texte =
      mappeMitTeil("xl/sharedStrings.xml", "<sst>" + std::string(8 << 20, ' ') + "</sst>", 1000);
  EXPECT_EQ(mappe::Mappe::ausBytes(texte).error().text,
            "xl/sharedStrings.xml ist entpackt größer als angegeben");
}

TEST(AngriffMappe, SpalteXFDIstDieLetzte) {
  struct Fall {
    std::string ref;
    std::string ergebnis;  // the last cell's text, or the reader's error
  };
  for (const Fall& f : std::vector<Fall>{
           {"XFD", "ganz rechts"},
           {"XFE", "das Blatt \"Bewerbungen\" hat einen ungültigen Zellbezug \"XFE1\""},
           {"AAAAA", "das Blatt \"Bewerbungen\" hat einen ungültigen Zellbezug \"AAAAA1\""}}) {
    SCOPED_TRACE(f.ref);
    Mappenteile teile;
    teile.blaetter = {{std::string(blattMeineDaten), blattXml(meineDatenBlatt)},
                      {std::string(blattBewerbungen),
                       zeileMit({{"A", std::string(spalte::firma)}, {f.ref, "ganz rechts"}})}};
    auto mappe = mappe::Mappe::ausBytes(zip(mappenTeile(teile)));
    ASSERT_TRUE(mappe);
    auto zeilen = mappe->zeilen(blattBewerbungen);
    if (!zeilen) {
      EXPECT_EQ(zeilen.error().text, f.ergebnis);
      continue;
    }
    ASSERT_EQ(zeilen->size(), 1u);
    ASSERT_EQ((*zeilen)[0].size(), static_cast<std::size_t>(mappe::hoechsteSpalte));
    EXPECT_EQ((*zeilen)[0].back(), f.ergebnis);
  }
}

TEST(AngriffMappe, TiefVerschachtelteZelle) {
  // expat holds every open element, so depth costs memory: the reader stops
  // at xmlstrom::hoechsteTiefe levels. Below that a cell is read like any
  // other; only its text counts.
  struct Fall {
    std::size_t tiefe;
    std::string ergebnis;  // the cell's text, or the reader's error
  };
  for (const Fall& f : std::vector<Fall>{
           {xmlstrom::hoechsteTiefe - 10, "Firma"},
           {100000, "xl/worksheets/sheet2.xml ist zu tief verschachtelt (mehr als 1000 Ebenen)"}}) {
    SCOPED_TRACE(f.tiefe);
    std::string tief;
    for (std::size_t i = 0; i < f.tiefe; ++i) tief += "<x>";
    tief += "<t>Firma</t>";
    for (std::size_t i = 0; i < f.tiefe; ++i) tief += "</x>";
    Mappenteile teile;
    teile.blaetter = {{std::string(blattMeineDaten), blattXml(meineDatenBlatt)},
                      {std::string(blattBewerbungen),
                       "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>" +
                           tief + "</is></c></row></sheetData></worksheet>"}};
    auto mappe = mappe::Mappe::ausBytes(zip(mappenTeile(teile)));
    ASSERT_TRUE(mappe);
    auto zeilen = mappe->zeilen(blattBewerbungen);
    if (zeilen)
      EXPECT_EQ(*zeilen, (mappe::Zeilen{{f.ergebnis}}));
    else
      EXPECT_EQ(zeilen.error().text, f.ergebnis);
  }
}

// Text boxes nest paragraphs in paragraphs; a hostile template nests them
// deep. Every level is filled in its own text.
TEST(AngriffVorlage, TiefVerschachtelteAbsaetzeWerdenAlleGefuellt) {
  const felder f = {{"Firma", "Muster GmbH"}};
  std::string vorher = "<w:body>", nachher = "<w:body>";
  for (int i = 0; i < 300; ++i) {
    vorher += "<w:p><w:r><w:t>[Firma]</w:t></w:r>";
    nachher += "<w:p><w:r><w:t xml:space=\"preserve\">Muster GmbH</w:t></w:r>";
  }
  for (int i = 0; i < 300; ++i) {
    vorher += "</w:p>";
    nachher += "</w:p>";
  }
  EXPECT_EQ(fuelleXML(vorher + "</w:body>", f), nachher + "</w:body>");
}

// Many placeholders in one text element, and one of them split over the
// next element, which holds many more.
TEST(AngriffVorlage, VielePlatzhalterInEinemTextelement) {
  const felder f = {{"Firma", "Muster & Co"}, {"Ort", "Dresden"}};
  std::string erster, zweiter, erwartetErster, erwartetZweiter;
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
  EXPECT_EQ(fuelleXML("<w:body>" + absatz + "</w:body>", f), "<w:body>" + erwartet + "</w:body>");
}

}  // namespace
