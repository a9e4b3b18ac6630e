/*
 * Runs a built program as a child process inside a throwaway folder and hands its exit code and
 * output to GoogleTest checks. SetUp creates the folder with a neutral working directory and a
 * fake xdg-open. A test then fills a program folder, and starte snapshots the inputs, spawns the
 * child, waits, reads the captured files and compares against the snapshots. The captured streams
 * and the opener's log are files under wurzel_, which TearDown deletes.
 */
#include "programmlauf.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace programmlauf {

namespace fs = std::filesystem;

namespace {

// The tests' environment with PATH replaced, so that locale and sanitizer
// settings reach the program while the opener it finds is ours.
std::vector<std::string> umgebung(const std::string& suchpfad) {
  std::vector<std::string> aus;
  for (char** e = environ; *e != nullptr; ++e) {
    // The "=" is part of the comparison and must sit at the start, so LD_LIBRARY_PATH=/x is kept
    // and only PATH itself is dropped.
    if (std::strncmp(*e, "PATH=", 5) != 0) aus.emplace_back(*e);
  }
  aus.push_back("PATH=" + suchpfad);
  return aus;
}

// The pointers borrow from texte, which must outlive them and stay unmodified. The closing null is
// how posix_spawn finds the end of argv and envp.
std::vector<char*> zeiger(std::vector<std::string>& texte) {
  std::vector<char*> aus;
  for (auto& t : texte) aus.push_back(t.data());
  aus.push_back(nullptr);
  return aus;
}

// Every path below ordner, sorted: a run that writes into its working
// directory changes this.
std::vector<std::string> inhalt(const fs::path& ordner) {
  std::vector<std::string> namen;
  for (const auto& e : fs::recursive_directory_iterator(ordner)) namen.push_back(e.path());
  // Directory iteration has no guaranteed order, so two listings are comparable only once sorted.
  std::ranges::sort(namen);
  return namen;
}

// An input that is missing, or a folder in its place, reads as "" and is not
// compared after the run.
std::string liesFallsDa(const fs::path& p) { return fs::is_regular_file(p) ? lies(p) : ""; }

}  // namespace

std::string fehlschlag(std::string_view vorher, std::string_view meldung) {
  return banner + std::string(vorher) + "\nFEHLER: " + std::string(meldung) + "\n\n" + aufforderung;
}

std::string lies(const fs::path& p) {
  std::ifstream ein(p, std::ios::binary);
  if (!ein) {
    ADD_FAILURE() << "cannot read " << p;
    return "";
  }
  std::ostringstream s;
  s << ein.rdbuf();
  return s.str();
}

void schreibe(const fs::path& p, std::string_view inhalt) {
  std::ofstream aus(p, std::ios::binary | std::ios::trunc);
  aus << inhalt;
  // Closing flushes the buffer, so a write that fails only then still shows in the check below.
  aus.close();
  if (!aus) ADD_FAILURE() << "cannot write " << p;
}

std::vector<std::string> namenIn(const fs::path& ordner) {
  std::vector<std::string> namen;
  for (const auto& e : fs::directory_iterator(ordner)) {
    namen.push_back(e.path().filename().string());
  }
  std::ranges::sort(namen);
  return namen;
}

void Pruefstand::SetUp() {
  // Skipping returns here with wurzel_ still empty, which TearDown takes as nothing to delete.
  if (programm.empty()) GTEST_SKIP() << "the program is not built";
  const std::string suite =
      ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
  std::string muster =
      (fs::temp_directory_path() / ("anschreibmeister-" + suite + "-XXXXXX")).string();
  // mkdtemp replaces the X characters in place, so muster holds the real path afterwards and has
  // to be a mutable string.
  ASSERT_NE(mkdtemp(muster.data()), nullptr);
  wurzel_ = muster;
  woanders_ = wurzel_ / "woanders";
  oeffner_ = wurzel_ / "oeffner";
  fs::create_directories(woanders_);
  fs::create_directories(oeffner_);
  // The script appends its argument count and then each argument on its own line. One call with
  // the argument a.html adds "1" and "a.html"; a second call adds to the same file.
  schreibe(oeffner_ / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" +
                                      (wurzel_ / "aufrufe.txt").string() + "'\n");
  fs::permissions(oeffner_ / "xdg-open", fs::perms(0755));
}

void Pruefstand::TearDown() {
  if (wurzel_.empty()) return;
  // A test may have left folders without write permission; remove_all needs it.
  std::error_code egal;
  // The root comes first because it must be readable to be listed. In the loop each folder gets
  // its permissions before the iterator descends into it on the next step.
  fs::permissions(wurzel_, fs::perms::owner_all, fs::perm_options::add, egal);
  for (const auto& e : fs::recursive_directory_iterator(wurzel_, egal)) {
    if (e.is_directory(egal)) {
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, egal);
    }
  }
  fs::remove_all(wurzel_, egal);
}

fs::path Pruefstand::programmOrdner(const std::string& name) {
  const fs::path ordner = wurzel_ / name;
  fs::create_directories(ordner);
  // copy_file throws if the target exists, so a test needs a different name for each program
  // folder.
  fs::copy_file(programm, ordner / "Anschreibmeister");
  return ordner;
}

fs::path Pruefstand::mitEingaben(const std::string& mappe, const std::string& name) {
  const fs::path ordner = programmOrdner(name);
  schreibe(ordner / mappenName, mappe);
  fs::copy_file(beispielVorlage, ordner / vorlagenName);
  return ordner;
}

Ausgang Pruefstand::starte(const fs::path& ordner, const Aufruf& wie) {
  const fs::path mappe = ordner / mappenName;
  const fs::path vorlage = ordner / vorlagenName;
  const fs::path cwd = wie.arbeitsordner.empty() ? woanders_ : wie.arbeitsordner;
  // Both inputs and the directory listing must be captured before the spawn, or the comparisons
  // below would see the state after the run.
  const std::string mappeVorher = liesFallsDa(mappe);
  const std::string vorlageVorher = liesFallsDa(vorlage);
  const auto cwdVorher = inhalt(cwd);

  Ausgang a;
  const pid_t pid = spawne(ordner / "Anschreibmeister", wie);
  if (pid < 0) return a;
  // The output files are complete only once the child has ended, so waiting comes before reading.
  a.code = warte(pid);
  a.aus = ausgabe();
  a.err = fehlerausgabe();

  EXPECT_EQ(a.err, "");
  EXPECT_EQ(inhalt(cwd), cwdVorher) << "the working directory was written to";
  if (!mappeVorher.empty()) {
    EXPECT_EQ(lies(mappe), mappeVorher) << "workbook changed";
  }
  if (!vorlageVorher.empty()) {
    EXPECT_EQ(lies(vorlage), vorlageVorher) << "template changed";
  }
  return a;
}

pid_t Pruefstand::spawne(const fs::path& programmDatei, const Aufruf& wie) {
  if (wie.eingabeFd < 0) schreibe(wurzel_ / "eingabe.txt", wie.eingabe);
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  if (wie.eingabeFd < 0) {
    // Standard input comes from a file, so the child meets end of file after the given text
    // instead of blocking.
    posix_spawn_file_actions_addopen(&aktionen, 0, (wurzel_ / "eingabe.txt").c_str(), O_RDONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&aktionen, wie.eingabeFd, 0);
  }
  if (wie.ausgabeFd < 0) {
    posix_spawn_file_actions_addopen(&aktionen, 1, (wurzel_ / "aus.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  } else {
    posix_spawn_file_actions_adddup2(&aktionen, wie.ausgabeFd, 1);
  }
  posix_spawn_file_actions_addopen(&aktionen, 2, (wurzel_ / "err.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const fs::path cwd = wie.arbeitsordner.empty() ? woanders_ : wie.arbeitsordner;
  // This changes the directory in the child only; the test process keeps its own.
  posix_spawn_file_actions_addchdir_np(&aktionen, cwd.c_str());
  std::vector<std::string> argumente = wie.argumente;
  argumente.insert(argumente.begin(), programmDatei.string());
  auto argv = zeiger(argumente);
  // oeffner_ stands first, so a lookup of xdg-open finds the script before a system one. A given
  // pfad replaces the whole search path, including oeffner_.
  auto env = umgebung(wie.pfad.empty() ? oeffner_.string() + ":/usr/bin:/bin" : wie.pfad);
  auto envp = zeiger(env);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &aktionen, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&aktionen);
  // posix_spawn returns the error number directly, so rc and not errno goes to strerror.
  if (rc != 0) {
    ADD_FAILURE() << "posix_spawn: " << std::strerror(rc);
    return -1;
  }
  return pid;
}

int Pruefstand::warte(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // A signal can interrupt the wait while the child still runs, so EINTR tries again; other
    // errors give -1.
    if (errno != EINTR) return -1;
  }
  // Follows the shell convention: exit(3) gives 3, and death by signal 11 gives 128 + 11 = 139.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Pruefstand::ausgabe() const { return lies(wurzel_ / "aus.txt"); }

std::string Pruefstand::fehlerausgabe() const { return lies(wurzel_ / "err.txt"); }

// Gives "" when the opener was not called, since its log is created by the first call.
std::string Pruefstand::aufrufe() const { return liesFallsDa(wurzel_ / "aufrufe.txt"); }

}  // namespace programmlauf
