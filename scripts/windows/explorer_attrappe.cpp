// Stands in for the Windows "explorer" in the tests run under Wine: appends
// each of its arguments, as UTF-8, on a line of its own to "aufrufe.txt"
// beside itself, after a line "aufruf <anzahl>", and ends; if a file
// "schlafen" stands beside it, only after a minute, as a file manager that
// stays open.
#include <windows.h>

#include <string>

namespace {

std::string utf8(const wchar_t* w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string aus(static_cast<std::size_t>(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, -1, aus.data(), n, nullptr, nullptr);
  return aus;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring ordner(MAX_PATH, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, ordner.data(), MAX_PATH);
  ordner.resize(n);
  ordner.resize(ordner.find_last_of(L'\\') + 1);
  const std::wstring protokoll = ordner + L"aufrufe.txt";

  std::string zeilen = "aufruf " + std::to_string(argc - 1) + "\n";
  for (int i = 1; i < argc; ++i) zeilen += utf8(argv[i]) + "\n";

  const HANDLE h = CreateFileW(protokoll.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  DWORD geschrieben = 0;
  WriteFile(h, zeilen.data(), static_cast<DWORD>(zeilen.size()), &geschrieben, nullptr);
  CloseHandle(h);
  if (GetFileAttributesW((ordner + L"schlafen").c_str()) != INVALID_FILE_ATTRIBUTES) Sleep(60000);
  return 0;
}
