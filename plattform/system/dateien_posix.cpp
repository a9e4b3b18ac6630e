// Files, folders and the program's own path on POSIX systems (Linux), the
// stand-in that lets the program be built, run and tested away from Windows.
#include "dateien.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "aufraeumen.h"

namespace dateien {
namespace {

// The default argument reads errno at the call, before the string building in the body could
// overwrite it. Callers that already know the code pass it themselves.
std::unexpected<Fehler> systemFehler(std::string_view was, std::string_view pfad,
                                     int code = errno) {
  return fehler(std::string(was) + " " + std::string(pfad) + ": " + std::strerror(code));
}

}  // namespace

// mkdir with 0755 applies the umask, as the system's own tools do, and
// touches only folders it creates: an existing folder keeps its mode.
Ergebnis<> legeOrdnerAn(std::string_view p) {
  const std::string name(p);
  // stat follows symbolic links, so a link that leads to a folder counts as a folder.
  const auto istOrdner = [&] {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  };
  if (::mkdir(name.c_str(), 0755) == 0) return {};
  // ENOENT means that a parent is missing. With only "a" present, "a/b/c" fails here, the
  // recursion creates "a/b", and the second mkdir creates "c".
  if (errno == ENOENT) {
    const std::filesystem::path eltern = pfad(p).parent_path();
    // Both tests end the recursion: a plain relative name has an empty parent, and the root is its
    // own parent.
    if (!eltern.empty() && eltern != pfad(p)) {
      if (Ergebnis<> e = legeOrdnerAn(text(eltern)); !e) return e;
      if (::mkdir(name.c_str(), 0755) == 0) return {};
    }
  }
  if (errno != EEXIST) return systemFehler("mkdir", p);
  // EEXIST also comes for a plain file of that name, so the kind of the entry decides between
  // success and ENOTDIR.
  if (istOrdner()) return {};
  return systemFehler("mkdir", p, ENOTDIR);
}

Ergebnis<std::string> liesGanz(std::string_view p) {
  const std::string name(p);
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return systemFehler("open", p);
  Aufraeumen schliessen([&] { ::close(fd); });
  std::string inhalt;
  char puffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, puffer, sizeof puffer);
    // A signal interrupted the call before it delivered a byte, so the same read is simply
    // repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return systemFehler("read", p);
    // Zero bytes mean end of file; an empty file therefore gives an empty string, not an error.
    if (n == 0) return inhalt;
    inhalt.append(puffer, static_cast<std::size_t>(n));
  }
}

Ergebnis<Datei> Datei::erzeuge(std::string_view p) {
  const std::string name(p);
  // O_TRUNC empties an existing file at once, and the umask narrows 0666 for a new one.
  const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return systemFehler("open", p);
  return Datei(name, fd);
}

Ergebnis<> Datei::schreibe(std::string_view inhalt) {
  while (!inhalt.empty()) {
    const ssize_t n = ::write(static_cast<int>(griff_), inhalt.data(), inhalt.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return systemFehler("write", pfad_);
    }
    // write may take fewer bytes than offered; the loop goes on with what is left.
    inhalt.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Ergebnis<> Datei::schliesse() {
  if (griff_ == -1) return {};
  const int fd = static_cast<int>(griff_);
  // The handle is marked closed before close runs, so a second call after a failure cannot close a
  // descriptor number that has since been given to another file.
  griff_ = -1;
  if (::close(fd) != 0) return systemFehler("close", pfad_);
  return {};
}

Ergebnis<> loesche(std::string_view p) {
  const std::string name(p);
  if (::unlink(name.c_str()) != 0) return systemFehler("remove", p);
  return {};
}

Ergebnis<> benenneUm(std::string_view von, std::string_view nach) {
  const std::string a(von), b(nach);
  // An existing target is replaced; a target on another file system is an error, since rename does
  // not copy.
  if (::rename(a.c_str(), b.c_str()) != 0) return systemFehler("rename", a + " " + b);
  return {};
}

Ergebnis<std::string> programmPfad() {
  std::error_code code;
  const auto p = std::filesystem::read_symlink("/proc/self/exe", code);
  if (code) return fehler("readlink /proc/self/exe: " + code.message());
  return text(p);
}

Ergebnis<std::string> aufgeloest(std::string_view p) {
  std::error_code code;
  // canonical resolves links and dot segments and needs the path to exist. The error_code overload
  // reports a failure instead of throwing.
  const auto echt = std::filesystem::canonical(pfad(p), code);
  if (code) return fehler("realpath " + std::string(p) + ": " + code.message());
  return text(echt);
}

}  // namespace dateien
