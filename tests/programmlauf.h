// The built program, run as a user runs it, for tests: a Pruefstand is a
// fixture with a temporary folder of its own, in which each test puts copies
// of the program with their inputs, starts them and reads what they wrote.
// POSIX only (posix_spawn, mkdtemp); the Windows program is tested under Wine
// by scripts/windows/test.sh instead.
//
// Every run starts with the environment of the tests, except PATH, from a
// working directory of its own, and writes standard output and error to
// files; the stand-in file manager "xdg-open" it finds on PATH does nothing
// but write down how it was called (aufrufe()).
#pragma once

#include <sys/types.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "namen.h"

namespace programmlauf {

// The program of this build, empty where it is not built (the fixture then
// skips every test), and the sample's template and workbook.
#ifdef PROGRAMM
inline const std::filesystem::path programm = PROGRAMM;
#else
inline const std::filesystem::path programm;
#endif
inline const std::filesystem::path beispielVorlage =
    std::filesystem::path(TESTDATEN) / ".." / ".." / "beispiel" / vorlagenName;
inline const std::filesystem::path beispielMappe =
    std::filesystem::path(TESTDATEN) / ".." / ".." / "beispiel" / mappenName;

// The program's screen, as whole texts: the banner it prints first, the line
// that closes every run, and the whole output of a run that prints vorher
// after the banner and then fails with meldung.
inline const std::string banner = "Anschreibmeister\n================\n\n";
inline const std::string aufforderung =
    "Drücken Sie die Eingabetaste (Enter), um das Fenster zu schließen.";
[[nodiscard]] std::string fehlschlag(std::string_view vorher, std::string_view meldung);

// A file's bytes; a file that cannot be read is a test failure and "".
[[nodiscard]] std::string lies(const std::filesystem::path& p);
// Writes inhalt as the whole file; a failure is a test failure.
void schreibe(const std::filesystem::path& p, std::string_view inhalt);
// The names in a folder (not below it), sorted.
[[nodiscard]] std::vector<std::string> namenIn(const std::filesystem::path& ordner);

// How a run is started. Standard input comes from a file holding eingabe,
// unless eingabeFd names a descriptor to pass instead; standard output goes to
// a file, read back as Ausgang::aus or ausgabe(), unless ausgabeFd names a
// descriptor.
struct Aufruf {
  std::string eingabe = "";
  int eingabeFd = -1;
  int ausgabeFd = -1;
  std::string pfad = "";                     // PATH; empty: the stand-in opener, /usr/bin, /bin
  std::vector<std::string> argumente = {};   // after the program's path
  std::filesystem::path arbeitsordner = {};  // empty: a folder of its own, outside the program's
};

// How a run ended: standard output and error, and the exit code (128 plus
// the signal for a killed process; -1 when it did not start).
struct Ausgang {
  std::string aus;
  std::string err;
  int code = -1;
};

class Pruefstand : public ::testing::Test {
 protected:
  // Makes the temporary folder and the stand-in opener; skips the test when
  // the program is not built.
  void SetUp() override;
  // Removes the folder, read-only subfolders included.
  void TearDown() override;

  // A fresh folder named name in the temporary folder, with a copy of the
  // program in it. The default name holds blanks, an en dash and an umlaut,
  // as a Windows user's folder may.
  std::filesystem::path programmOrdner(const std::string& name = "Bewerbung 2027 – Köln");
  // The same with the workbook's bytes as Bewerbungsliste.xlsx and the
  // sample template beside it.
  std::filesystem::path mitEingaben(const std::string& mappe,
                                    const std::string& name = "Bewerbung 2027 – Köln");

  // Runs ordner/Anschreibmeister and waits for it. Checks what every run
  // must keep: nothing on standard error, and the workbook and template in
  // ordner and the working directory as they were.
  Ausgang starte(const std::filesystem::path& ordner, const Aufruf& wie = {});

  // Starts programmDatei without waiting: its process id, or -1 after a test
  // failure. Its output is read with ausgabe() and fehlerausgabe().
  pid_t spawne(const std::filesystem::path& programmDatei, const Aufruf& wie = {});
  // Waits for a started process: its exit code as in Ausgang.
  static int warte(pid_t pid);
  // What the last started program wrote to standard output (where that went
  // to the file) and to standard error.
  [[nodiscard]] std::string ausgabe() const;
  [[nodiscard]] std::string fehlerausgabe() const;

  // The calls of the stand-in opener so far: per call the argument count,
  // then the arguments, one per line; "" when it was never called.
  [[nodiscard]] std::string aufrufe() const;

  // The temporary folder, and the folder that holds the stand-in opener.
  [[nodiscard]] const std::filesystem::path& wurzel() const { return wurzel_; }
  [[nodiscard]] const std::filesystem::path& oeffner() const { return oeffner_; }

 private:
  std::filesystem::path wurzel_;
  std::filesystem::path woanders_;
  std::filesystem::path oeffner_;
};

}  // namespace programmlauf
