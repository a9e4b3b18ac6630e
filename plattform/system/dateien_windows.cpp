// Files, folders and the program's own path on Windows: the wide API, every
// path converted from UTF-8 explicitly.
#include "dateien.h"

#include <windows.h>

#include <algorithm>

#include "aufraeumen.h"

namespace dateien {
namespace {

std::wstring breit(std::string_view utf8) { return pfad(utf8).wstring(); }

// FORMAT_MESSAGE_ALLOCATE_BUFFER makes Windows allocate the text and store its address in puffer,
// which is why a pointer to the pointer is cast to the parameter's type. IGNORE_INSERTS leaves
// placeholders such as %1 alone, as there are no arguments for them.
std::string systemText(DWORD code) {
  wchar_t* puffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&puffer), 0, nullptr);
  // A code without a system message still yields a readable text: 1234 gives "Fehler 1234".
  if (n == 0 || puffer == nullptr) return "Fehler " + std::to_string(code);
  std::wstring w(puffer, n);
  // The text has been copied into w, so the system's buffer can go back by LocalFree, the
  // counterpart of this kind of allocation.
  LocalFree(puffer);
  while (!w.empty() && (w.back() == L'\n' || w.back() == L'\r' || w.back() == L'.')) w.pop_back();
  return text(std::filesystem::path(w));
}

std::unexpected<Fehler> systemFehler(std::string_view was, std::string_view pfad,
                                     DWORD code = GetLastError()) {
  return fehler(std::string(was) + " " + std::string(pfad) + ": " + systemText(code));
}

}  // namespace

// CreateDirectoryW rather than std::filesystem, whose errors come in the C++
// library's English. A new folder gets the default attributes; an existing
// one keeps its own.
Ergebnis<> legeOrdnerAn(std::string_view p) {
  const std::wstring name = breit(p);
  if (CreateDirectoryW(name.c_str(), nullptr)) return {};
  // The code is kept in a variable because the later calls replace the thread's last error.
  DWORD code = GetLastError();
  if (code == ERROR_PATH_NOT_FOUND) {
    const std::filesystem::path eltern = pfad(p).parent_path();
    // An empty parent (a plain relative name) or a parent equal to the path (a drive root) ends
    // the recursion.
    if (!eltern.empty() && eltern != pfad(p)) {
      if (Ergebnis<> e = legeOrdnerAn(text(eltern)); !e) return e;
      if (CreateDirectoryW(name.c_str(), nullptr)) return {};
      code = GetLastError();
    }
  }
  // This code also comes when a file has the name, so the attributes decide. For a file, code
  // still holds ERROR_ALREADY_EXISTS for the message below.
  if (code == ERROR_ALREADY_EXISTS) {
    const DWORD art = GetFileAttributesW(name.c_str());
    if (art != INVALID_FILE_ATTRIBUTES && (art & FILE_ATTRIBUTE_DIRECTORY) != 0) return {};
  }
  return systemFehler("mkdir", p, code);
}

Ergebnis<std::string> liesGanz(std::string_view p) {
  // The sharing flags let the file be read while other programs have it open for writing, and let
  // them rename or delete it meanwhile.
  HANDLE h = CreateFileW(breit(p).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return systemFehler("open", p);
  Aufraeumen schliessen([&] { CloseHandle(h); });
  std::string inhalt;
  char puffer[1 << 16];
  DWORD gelesen = 0;
  for (;;) {
    if (!ReadFile(h, puffer, sizeof puffer, &gelesen, nullptr)) return systemFehler("read", p);
    // A successful read of zero bytes is the end of the file.
    if (gelesen == 0) return inhalt;
    inhalt.append(puffer, gelesen);
  }
}

Ergebnis<Datei> Datei::erzeuge(std::string_view p) {
  // Share mode 0 keeps others from opening the file until it is closed. CREATE_ALWAYS empties an
  // existing file.
  HANDLE h = CreateFileW(breit(p).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return systemFehler("open", p);
  // INVALID_HANDLE_VALUE is -1 as an integer, the value schliesse takes for closed; the check
  // above keeps it from being stored as an open file.
  return Datei(std::string(p), reinterpret_cast<std::intptr_t>(h));
}

Ergebnis<> Datei::schreibe(std::string_view inhalt) {
  while (!inhalt.empty()) {
    // WriteFile counts in 32 bits, so longer text goes out in pieces of at most 1 GiB: 2.5 GiB
    // takes pieces of 1, 1 and 0.5.
    const DWORD stueck = static_cast<DWORD>(std::min<std::size_t>(inhalt.size(), 1u << 30));
    DWORD geschrieben = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(griff_), inhalt.data(), stueck, &geschrieben, nullptr))
      return systemFehler("write", pfad_);
    inhalt.remove_prefix(geschrieben);
  }
  return {};
}

Ergebnis<> Datei::schliesse() {
  if (griff_ == -1) return {};
  const HANDLE h = reinterpret_cast<HANDLE>(griff_);
  // Cleared before CloseHandle, so a repeated call returns success and does not close the handle
  // value twice.
  griff_ = -1;
  if (!CloseHandle(h)) return systemFehler("close", pfad_);
  return {};
}

Ergebnis<> loesche(std::string_view p) {
  if (!DeleteFileW(breit(p).c_str())) return systemFehler("remove", p);
  return {};
}

Ergebnis<> benenneUm(std::string_view von, std::string_view nach) {
  // Without MOVEFILE_REPLACE_EXISTING an existing target would make the call fail. A move to
  // another volume fails, as copying is not allowed by the flags.
  if (!MoveFileExW(breit(von).c_str(), breit(nach).c_str(), MOVEFILE_REPLACE_EXISTING))
    return systemFehler("rename", std::string(von) + " " + std::string(nach));
  return {};
}

Ergebnis<std::string> programmPfad() {
  std::wstring puffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, puffer.data(), static_cast<DWORD>(puffer.size()));
    if (n == 0) return systemFehler("GetModuleFileName", "");
    // A path that does not fit is cut and n equals the buffer size; only a smaller n is the whole
    // path. Otherwise the buffer doubles, from 260 to 520 and so on.
    if (n < puffer.size()) {
      puffer.resize(n);
      return text(std::filesystem::path(puffer));
    }
    puffer.resize(puffer.size() * 2);
  }
}

Ergebnis<std::string> aufgeloest(std::string_view p) {
  // Access 0 asks for no read right, enough to query the path, and FILE_FLAG_BACKUP_SEMANTICS is
  // what lets CreateFileW open a folder.
  HANDLE h =
      CreateFileW(breit(p).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return systemFehler("open", p);
  std::wstring puffer(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, puffer.data(), static_cast<DWORD>(puffer.size()), 0);
  // On success n is the length without the terminator; if the buffer is too small, it is the size
  // needed with it. So n >= size means a second try.
  if (n >= puffer.size()) {
    puffer.resize(n + 1);
    n = GetFinalPathNameByHandleW(h, puffer.data(), static_cast<DWORD>(puffer.size()), 0);
  }
  // Fetched before CloseHandle, which could replace the last error.
  const DWORD code = GetLastError();
  CloseHandle(h);
  // The second test catches a path that grew between the two calls.
  if (n == 0 || n >= puffer.size()) return systemFehler("GetFinalPathName", p, code);
  puffer.resize(n);
  // The final path comes as \\?\C:\... or \\?\UNC\server\...; give back the usual form.
  if (puffer.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    // The prefix is 8 characters long: \\?\UNC\server\x becomes \\server\x.
    puffer = L"\\\\" + puffer.substr(8);
  } else if (puffer.rfind(L"\\\\?\\", 0) == 0) {
    puffer = puffer.substr(4);
  }
  return text(std::filesystem::path(puffer));
}

}  // namespace dateien
