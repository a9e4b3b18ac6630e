// The POSIX stand-in for konsole_windows.cpp: no code page to switch, and
// the folder shown with the desktop's "xdg-open".
#include "konsole_windows.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "aufraeumen.h"
#include "dateien.h"

extern char** environ;

namespace {

constexpr const char* oeffnerName = "xdg-open";

// The first absolute entry of PATH that holds an executable file of that name.
// Empty and relative entries mean the current folder and are skipped.
std::string findeImSuchpfad(std::string_view name) {
  const char* suchpfad = std::getenv("PATH");
  if (suchpfad == nullptr) return {};
  std::string_view rest = suchpfad;
  for (;;) {
    const std::size_t ende = rest.find(':');
    const std::string_view eintrag = rest.substr(0, ende);
    if (!eintrag.empty() && eintrag.front() == '/') {
      const std::string kandidat = dateien::verbinde(eintrag, name);
      struct stat st {};
      if (::stat(kandidat.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          ::access(kandidat.c_str(), X_OK) == 0)
        return kandidat;
    }
    if (ende == std::string_view::npos) return {};
    rest.remove_prefix(ende + 1);
  }
}

// The opener is never waited for. So that it leaves no zombie behind when it
// ends while this process still runs (it waits for Enter), the system is told
// to reap ended children itself. The disposition stays the default one, so no
// handler interrupts the read of standard input.
void kinderNichtAufheben() {
  struct sigaction aktion {};
  aktion.sa_handler = SIG_DFL;
  sigemptyset(&aktion.sa_mask);
  aktion.sa_flags = SA_NOCLDWAIT;
  ::sigaction(SIGCHLD, &aktion, nullptr);
}

}  // namespace

void konsoleVorbereiten() { ::signal(SIGPIPE, SIG_IGN); }

void ordnerZeigen(std::string_view ordner) {
  const std::string programm = findeImSuchpfad(oeffnerName);
  if (programm.empty()) return;
  kinderNichtAufheben();

  posix_spawn_file_actions_t aktionen;
  if (posix_spawn_file_actions_init(&aktionen) != 0) return;
  Aufraeumen aktionenWeg([&] { posix_spawn_file_actions_destroy(&aktionen); });
  // The opener and whatever it starts stay off this console and off the
  // pipes of whoever started this program.
  if (posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0) != 0 ||
      posix_spawn_file_actions_addopen(&aktionen, 1, "/dev/null", O_WRONLY, 0) != 0 ||
      posix_spawn_file_actions_addopen(&aktionen, 2, "/dev/null", O_WRONLY, 0) != 0)
    return;

  posix_spawnattr_t eigenschaften;
  if (posix_spawnattr_init(&eigenschaften) != 0) return;
  Aufraeumen eigenschaftenWeg([&] { posix_spawnattr_destroy(&eigenschaften); });
  // The child gets the usual signal behaviour back (this process ignores
  // SIGPIPE and reaps its children) and a process group of its own, so that
  // Ctrl+C in this console does not end the file manager.
  sigset_t standard;
  sigemptyset(&standard);
  sigaddset(&standard, SIGCHLD);
  sigaddset(&standard, SIGPIPE);
  sigset_t keine;
  sigemptyset(&keine);
  if (posix_spawnattr_setsigdefault(&eigenschaften, &standard) != 0 ||
      posix_spawnattr_setsigmask(&eigenschaften, &keine) != 0 ||
      posix_spawnattr_setpgroup(&eigenschaften, 0) != 0 ||
      posix_spawnattr_setflags(&eigenschaften, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                                   POSIX_SPAWN_SETPGROUP) != 0)
    return;

  std::string name = oeffnerName;
  std::string argument(ordner);
  char* argumente[] = {name.data(), argument.data(), nullptr};
  pid_t kind = 0;
  (void)posix_spawn(&kind, programm.c_str(), &aktionen, &eigenschaften, argumente, environ);
}
