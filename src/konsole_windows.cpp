#include "konsole_windows.h"

#include <windows.h>

#include <iostream>
#include <streambuf>
#include <string>

#include "dateien.h"
#include "text.h"

namespace {

bool istAbsolut(std::wstring_view p) {
  const bool laufwerk = p.size() >= 3 && p[1] == L':' && (p[2] == L'\\' || p[2] == L'/');
  const bool unc = p.size() >= 2 && p[0] == L'\\' && p[1] == L'\\';
  return laufwerk || unc;
}

// PATH without its relative entries. An empty or relative entry would make
// SearchPathW look in (or below) the current folder, where anyone who can put
// a file named explorer.exe would have it started.
std::wstring absoluteSuchpfade() {
  std::wstring pfad(GetEnvironmentVariableW(L"PATH", nullptr, 0), L'\0');
  if (pfad.empty()) return {};
  const DWORD n = GetEnvironmentVariableW(L"PATH", pfad.data(), static_cast<DWORD>(pfad.size()));
  if (n == 0 || n >= pfad.size()) return {};
  pfad.resize(n);

  std::wstring aus;
  std::size_t anfang = 0;
  while (anfang <= pfad.size()) {
    std::size_t ende = pfad.find(L';', anfang);
    if (ende == std::wstring::npos) ende = pfad.size();
    std::wstring eintrag = pfad.substr(anfang, ende - anfang);
    // Entries may stand in quotes, as in "C:\Program Files\x".
    if (eintrag.size() >= 2 && eintrag.front() == L'"' && eintrag.back() == L'"')
      eintrag = eintrag.substr(1, eintrag.size() - 2);
    if (istAbsolut(eintrag)) {
      if (!aus.empty()) aus += L';';
      aus += eintrag;
    }
    anfang = ende + 1;
  }
  return aus;
}

// The argument quoted so that the usual Windows rules (CommandLineToArgvW and
// the C runtime) read it back as one unchanged argument: quotes around it when
// it holds a blank, a tab or a quote; backslashes doubled before a quote and
// before the closing quote.
std::wstring alsArgument(const std::wstring& a) {
  if (!a.empty() && a.find_first_of(L" \t\n\v\"") == std::wstring::npos) return a;
  std::wstring aus = L"\"";
  std::size_t schraegstriche = 0;
  for (const wchar_t c : a) {
    if (c == L'\\') {
      ++schraegstriche;
      continue;
    }
    aus.append(c == L'"' ? 2 * schraegstriche + 1 : schraegstriche, L'\\');
    schraegstriche = 0;
    aus += c;
  }
  aus.append(2 * schraegstriche, L'\\');
  aus += L'"';
  return aus;
}

// Standard output while it is a console: whole lines, converted to UTF-16,
// through WriteConsoleW. UTF-8 bytes written to a console come out garbled in
// some consoles (Wine's among them) even with the UTF-8 code page; pipes and
// files keep getting the bytes.
class KonsolenPuffer : public std::streambuf {
 public:
  explicit KonsolenPuffer(HANDLE konsole) : konsole_(konsole) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    zeile_ += traits_type::to_char_type(c);
    if (zeile_.back() == '\n') schreibe();
    return c;
  }

  int sync() override {
    schreibe();
    return 0;
  }

 private:
  // Writes what is collected, except a UTF-8 sequence cut off at its end,
  // which waits for its remaining bytes.
  void schreibe() {
    const std::size_t ganz = zeile_.size() - text::offenesEnde(zeile_);
    if (ganz == 0) return;
    // Invalid bytes become U+FFFD.
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, zeile_.data(), static_cast<int>(ganz), nullptr, 0);
    std::wstring breit(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, zeile_.data(), static_cast<int>(ganz), breit.data(), n);
    DWORD geschrieben = 0;
    WriteConsoleW(konsole_, breit.data(), static_cast<DWORD>(breit.size()), &geschrieben, nullptr);
    zeile_.erase(0, ganz);
  }

  HANDLE konsole_;
  std::string zeile_;
};

std::wstring findeExplorer() {
  const std::wstring suchpfade = absoluteSuchpfade();
  if (suchpfade.empty()) return {};
  std::wstring puffer(MAX_PATH, L'\0');
  for (int versuch = 0; versuch < 2; ++versuch) {
    const DWORD n = SearchPathW(suchpfade.c_str(), L"explorer.exe", nullptr,
                                static_cast<DWORD>(puffer.size()), puffer.data(), nullptr);
    if (n == 0) return {};
    if (n < puffer.size()) {
      puffer.resize(n);
      return puffer;
    }
    puffer.resize(n);  // n is the size needed, terminating zero included
  }
  return {};
}

}  // namespace

void konsoleVorbereiten() {
  SetConsoleOutputCP(65001);
  const HANDLE aus = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD modus = 0;
  if (aus == nullptr || aus == INVALID_HANDLE_VALUE || !GetConsoleMode(aus, &modus)) return;
  static KonsolenPuffer puffer(aus);
  std::cout.flush();
  std::cout.rdbuf(&puffer);
}

void ordnerZeigen(std::string_view ordner) {
  const std::wstring programm = findeExplorer();
  if (programm.empty()) return;
  std::wstring befehlszeile =
      alsArgument(programm) + L" " + alsArgument(dateien::pfad(ordner).wstring());
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION prozess{};
  if (!CreateProcessW(programm.c_str(), befehlszeile.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &start, &prozess))
    return;
  CloseHandle(prozess.hThread);
  CloseHandle(prozess.hProcess);
}
