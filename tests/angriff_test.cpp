// The program whose disk or output folder fails it while it writes its
// letters. Every case ends in a clear error; letters written before a
// failure stay, the inputs stay untouched, and no ".tmp" file is left behind.
// (Hostile workbooks and templates are the readers' own tests: mappe_test.cpp
// and the vorlage tests.)
//
// The cases start the built program in a folder of its own (see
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

}  // namespace
