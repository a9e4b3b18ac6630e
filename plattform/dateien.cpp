/*
 * Wraps the file calls of Windows and POSIX behind one set of functions; _WIN32 picks which of the
 * two halves is compiled. Paths and texts cross the interface as UTF-8, with pfad() and text()
 * converting to and from std::filesystem. Operations that can fail return an Ergebnis whose Fehler
 * names the failed call, its path and the system's reason. A Datei owns one open handle in griff_:
 * erzeuge() opens it, schreibe() may follow repeatedly, and schliesse() ends it and reports the
 * close error, which the destructor would drop.
 */
#include "dateien.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dateien {
namespace {

#ifdef _WIN32
constexpr char trenner = '\\';

std::wstring breit(std::string_view utf8) {
  return pfad(utf8).wstring();
}

std::string systemText(DWORD code) {
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text itself and stores its
  // address here, hence the cast of a pointer to the pointer below.
  wchar_t* puffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&puffer), 0, nullptr);
  if (n == 0 || puffer == nullptr) return "Fehler " + std::to_string(code);
  // Copied first, because the system's buffer must go back through LocalFree. System messages
  // usually end in a full stop and a line break, which are cut so that the text can stand inside a
  // longer message.
  std::wstring w(puffer, n);
  LocalFree(puffer);
  while (!w.empty() && (w.back() == L'\n' || w.back() == L'\r' || w.back() == L'.')) w.pop_back();
  return text(std::filesystem::path(w));
}

// The default argument is evaluated at each call, so call this before anything else can change the
// thread's last error, or pass a code saved earlier.
Fehler systemFehler(std::string_view was, std::string_view pfad, DWORD code = GetLastError()) {
  return Fehler{std::string(was) + " " + std::string(pfad) + ": " + systemText(code)};
}
#else
constexpr char trenner = '/';

// As a default argument errno is read at the call itself; a cleanup call made before it could
// replace the value.
Fehler systemFehler(std::string_view was, std::string_view pfad, int code = errno) {
  return Fehler{std::string(was) + " " + std::string(pfad) + ": " + std::strerror(code)};
}
#endif

}  // namespace

std::filesystem::path pfad(std::string_view utf8) {
  // A path built from char8_t is taken as UTF-8 on every platform; from plain char, Windows would
  // use the active code page.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string text(const std::filesystem::path& p) {
  const std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}

std::string verbinde(std::string_view ordner, std::string_view name) {
  std::string aus(ordner);
  // An empty folder adds no separator, so the name stays relative: "" and "b" give "b", "a" and
  // "b" give "a/b" on POSIX, and "a/" gives the same. The forward slash is accepted on Windows
  // too.
  if (!aus.empty() && aus.back() != trenner && aus.back() != '/') aus += trenner;
  aus += name;
  return aus;
}

std::string letzterTeil(std::string_view p) {
  // A path that ends in a separator has an empty last part: "a/b" gives "b", "a/b/" gives "".
  return text(pfad(p).filename());
}

bool gibtEs(std::string_view p) {
  std::error_code fehlerCode;
  // The error_code overload does not throw for a failed query; a path that cannot be examined
  // counts as missing.
  return std::filesystem::exists(pfad(p), fehlerCode);
}

#ifdef _WIN32

Ergebnis<> legeOrdnerAn(std::string_view p) {
  // A new folder gets the default attributes; an existing one keeps its own.
  std::error_code code;
  std::filesystem::create_directories(pfad(p), code);
  if (code) return std::unexpected(Fehler{"mkdir " + std::string(p) + ": " + code.message()});
  return {};
}

Ergebnis<std::string> liesGanz(std::string_view p) {
  // Sharing read, write and delete lets the file be read while another program has it open, and
  // does not block that program meanwhile.
  HANDLE h = CreateFileW(breit(p).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::unexpected(systemFehler("open", p));
  std::string inhalt;
  char puffer[1 << 16];
  DWORD gelesen = 0;
  for (;;) {
    if (!ReadFile(h, puffer, sizeof puffer, &gelesen, nullptr)) {
      // The message is built before CloseHandle, which could overwrite the last error.
      const Fehler f = systemFehler("read", p);
      CloseHandle(h);
      return std::unexpected(f);
    }
    if (gelesen == 0) break;
    inhalt.append(puffer, gelesen);
  }
  CloseHandle(h);
  return inhalt;
}

Ergebnis<Datei> Datei::erzeuge(std::string_view p) {
  // Share mode 0 keeps others from opening the file while this handle lives; CREATE_ALWAYS empties
  // an existing file.
  HANDLE h = CreateFileW(breit(p).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::unexpected(systemFehler("open", p));
  return Datei(std::string(p), reinterpret_cast<std::intptr_t>(h));
}

Ergebnis<> Datei::schreibe(std::string_view inhalt) {
  while (!inhalt.empty()) {
    // WriteFile takes a 32-bit length, so larger contents go out in pieces of at most 1 GiB: 2.5
    // GiB takes at least three calls.
    const DWORD stueck = static_cast<DWORD>(std::min<std::size_t>(inhalt.size(), 1u << 30));
    DWORD geschrieben = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(griff_), inhalt.data(), stueck, &geschrieben, nullptr))
      return std::unexpected(systemFehler("write", pfad_));
    inhalt.remove_prefix(geschrieben);
  }
  return {};
}

Ergebnis<> Datei::schliesse() {
  if (griff_ == -1) return {};
  const HANDLE h = reinterpret_cast<HANDLE>(griff_);
  // Cleared before closing, so a failed close is not tried again by a second call or the
  // destructor.
  griff_ = -1;
  if (!CloseHandle(h)) return std::unexpected(systemFehler("close", pfad_));
  return {};
}

Ergebnis<> loesche(std::string_view p) {
  if (!DeleteFileW(breit(p).c_str())) return std::unexpected(systemFehler("remove", p));
  return {};
}

Ergebnis<> benenneUm(std::string_view von, std::string_view nach) {
  // MOVEFILE_REPLACE_EXISTING gives the replacing behaviour that rename() has on POSIX; without it
  // an existing target would be an error.
  if (!MoveFileExW(breit(von).c_str(), breit(nach).c_str(), MOVEFILE_REPLACE_EXISTING))
    return std::unexpected(systemFehler("rename", std::string(von) + " " + std::string(nach)));
  return {};
}

Ergebnis<std::string> programmPfad() {
  std::wstring puffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, puffer.data(), static_cast<DWORD>(puffer.size()));
    if (n == 0) return std::unexpected(systemFehler("GetModuleFileName", ""));
    // A result equal to the buffer size means the path was cut off, so the buffer doubles (260,
    // 520, 1040 characters) until the length is strictly smaller.
    if (n < puffer.size()) {
      puffer.resize(n);
      return text(std::filesystem::path(puffer));
    }
    puffer.resize(puffer.size() * 2);
  }
}

Ergebnis<std::string> aufgeloest(std::string_view p) {
  // Access 0 is enough to ask for the name and needs no read permission on the contents;
  // FILE_FLAG_BACKUP_SEMANTICS is required for opening folders.
  HANDLE h = CreateFileW(breit(p).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::unexpected(systemFehler("open", p));
  std::wstring puffer(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, puffer.data(), static_cast<DWORD>(puffer.size()), 0);
  // On success n is the length without the terminating null; when the buffer is too small it is
  // the size needed, so one retry normally suffices.
  if (n >= puffer.size()) {
    puffer.resize(n + 1);
    n = GetFinalPathNameByHandleW(h, puffer.data(), static_cast<DWORD>(puffer.size()), 0);
  }
  // Saved before CloseHandle, which could replace it; it is used only if the query failed.
  const DWORD code = GetLastError();
  CloseHandle(h);
  if (n == 0 || n >= puffer.size()) return std::unexpected(systemFehler("GetFinalPathName", p, code));
  puffer.resize(n);
  // The final path comes as \\?\C:\... or \\?\UNC\server\...; give back the usual form.
  if (puffer.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    puffer = L"\\\\" + puffer.substr(8);
  } else if (puffer.rfind(L"\\\\?\\", 0) == 0) {
    puffer = puffer.substr(4);
  }
  return text(std::filesystem::path(puffer));
}

std::string heute() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char puffer[32];
  std::snprintf(puffer, sizeof puffer, "%02u.%02u.%04u", t.wDay, t.wMonth, t.wYear);
  return puffer;
}

#else

// mkdir with 0755 applies the umask, as the system's own tools do, and
// touches only folders it creates: an existing folder keeps its mode.
Ergebnis<> legeOrdnerAn(std::string_view p) {
  // The system calls need a null-terminated string, which a string_view does not promise.
  const std::string name(p);
  const auto istOrdner = [&] {
    struct stat st {};
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  };
  if (::mkdir(name.c_str(), 0755) == 0) return {};
  // Parents are made only when the system reports one missing. For "a/b/c" with only "a" present,
  // the recursion creates "a/b" and the second mkdir then adds "c".
  if (errno == ENOENT) {
    const std::filesystem::path eltern = pfad(p).parent_path();
    // Ends the recursion: a single relative name has an empty parent, and the root is its own
    // parent.
    if (!eltern.empty() && eltern != pfad(p)) {
      if (Ergebnis<> e = legeOrdnerAn(text(eltern)); !e) return e;
      if (::mkdir(name.c_str(), 0755) == 0) return {};
    }
  }
  // errno comes from the last mkdir. EEXIST can still mean success: for "a/x/" the recursion has
  // already created "a/x", and another process may have been quicker.
  if (errno != EEXIST) return std::unexpected(systemFehler("mkdir", p));
  if (istOrdner()) return {};
  return std::unexpected(systemFehler("mkdir", p, ENOTDIR));
}

Ergebnis<std::string> liesGanz(std::string_view p) {
  const std::string name(p);
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(systemFehler("open", p));
  std::string inhalt;
  char puffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, puffer, sizeof puffer);
    if (n < 0) {
      // A signal interrupted the call before any data arrived; that is no failure, so read again.
      if (errno == EINTR) continue;
      const Fehler f = systemFehler("read", p);
      ::close(fd);
      return std::unexpected(f);
    }
    if (n == 0) break;
    inhalt.append(puffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return inhalt;
}

Ergebnis<Datei> Datei::erzeuge(std::string_view p) {
  const std::string name(p);
  // Mode 0666 is reduced by the umask and applies only to a new file; an existing one is emptied
  // and keeps its mode. O_CLOEXEC keeps the descriptor out of programs started later.
  const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(systemFehler("open", p));
  return Datei(name, fd);
}

Ergebnis<> Datei::schreibe(std::string_view inhalt) {
  while (!inhalt.empty()) {
    const ssize_t n = ::write(static_cast<int>(griff_), inhalt.data(), inhalt.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(systemFehler("write", pfad_));
    }
    // write may accept fewer bytes than offered; the loop goes on with the remainder.
    inhalt.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Ergebnis<> Datei::schliesse() {
  if (griff_ == -1) return {};
  const int fd = static_cast<int>(griff_);
  // Cleared even if close fails: the number may already belong to another open file, so closing it
  // twice could hit that one.
  griff_ = -1;
  if (::close(fd) != 0) return std::unexpected(systemFehler("close", pfad_));
  return {};
}

Ergebnis<> loesche(std::string_view p) {
  const std::string name(p);
  if (::unlink(name.c_str()) != 0) return std::unexpected(systemFehler("remove", p));
  return {};
}

Ergebnis<> benenneUm(std::string_view von, std::string_view nach) {
  const std::string a(von), b(nach);
  if (::rename(a.c_str(), b.c_str()) != 0)
    return std::unexpected(systemFehler("rename", a + " " + b));
  return {};
}

Ergebnis<std::string> programmPfad() {
  std::error_code code;
  const auto p = std::filesystem::read_symlink("/proc/self/exe", code);
  if (code) return std::unexpected(Fehler{"readlink /proc/self/exe: " + code.message()});
  return text(p);
}

Ergebnis<std::string> aufgeloest(std::string_view p) {
  std::error_code code;
  // canonical resolves links and dot parts and fails if the path does not exist.
  const auto echt = std::filesystem::canonical(pfad(p), code);
  if (code) return std::unexpected(Fehler{"realpath " + std::string(p) + ": " + code.message()});
  return text(echt);
}

std::string heute() {
  const std::time_t jetzt = std::time(nullptr);
  std::tm t{};
  localtime_r(&jetzt, &t);
  char puffer[32];
  // tm_mon counts from 0 and tm_year from 1900, so 11 and 124 print as 12 and 2024.
  std::snprintf(puffer, sizeof puffer, "%02d.%02d.%04d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
  return puffer;
}

#endif

// The source is left with -1, so its destructor closes nothing and the handle keeps a single
// owner.
Datei::Datei(Datei&& andere) noexcept
    : pfad_(std::move(andere.pfad_)), griff_(std::exchange(andere.griff_, -1)) {}

// A close error is lost here; a caller that must know whether the data was written calls
// schliesse() first, after which this does nothing.
Datei::~Datei() { (void)schliesse(); }

}  // namespace dateien
