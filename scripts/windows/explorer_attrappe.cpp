// Stands in for the Windows "explorer" in the tests run under Wine: appends
// each of its arguments, as UTF-8, on a line of its own to "aufrufe.txt"
// beside itself, after a line "aufruf <anzahl>", and ends.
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
  std::wstring protokoll(MAX_PATH, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, protokoll.data(), MAX_PATH);
  protokoll.resize(n);
  protokoll.resize(protokoll.find_last_of(L'\\') + 1);
  protokoll += L"aufrufe.txt";

  std::string zeilen = "aufruf " + std::to_string(argc - 1) + "\n";
  for (int i = 1; i < argc; ++i) zeilen += utf8(argv[i]) + "\n";

  const HANDLE h = CreateFileW(protokoll.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  DWORD geschrieben = 0;
  WriteFile(h, zeilen.data(), static_cast<DWORD>(zeilen.size()), &geschrieben, nullptr);
  CloseHandle(h);
  return 0;
}
