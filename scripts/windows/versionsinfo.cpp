// For the Windows tests: prints the version resource of a program as
// Explorer's properties dialog reads it, through version.dll, one
// "Name=Wert" line each, in UTF-8:
//   Dateiversion=1.0.0.0 and Produktversion=1.0.0.0 from the fixed part,
//   then each text of the first translation (FileDescription=..., ...).
// Exit code 1 when the program has no version resource.
//
//   versionsinfo.exe C:\Pfad\Anschreibmeister.exe
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string utf8(const wchar_t* w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  return s;
}

std::string version(DWORD hoch, DWORD tief) {
  return std::to_string(HIWORD(hoch)) + "." + std::to_string(LOWORD(hoch)) + "." +
         std::to_string(HIWORD(tief)) + "." + std::to_string(LOWORD(tief));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  DWORD griff = 0;
  const DWORD groesse = GetFileVersionInfoSizeW(argv[1], &griff);
  if (groesse == 0) return 1;
  std::vector<char> daten(groesse);
  if (!GetFileVersionInfoW(argv[1], 0, groesse, daten.data())) return 1;

  VS_FIXEDFILEINFO* fest = nullptr;
  UINT laenge = 0;
  if (!VerQueryValueW(daten.data(), L"\\", reinterpret_cast<void**>(&fest), &laenge)) return 1;
  std::printf("Dateiversion=%s\n", version(fest->dwFileVersionMS, fest->dwFileVersionLS).c_str());
  std::printf("Produktversion=%s\n",
              version(fest->dwProductVersionMS, fest->dwProductVersionLS).c_str());

  struct uebersetzung {
    WORD sprache, codepage;
  }* u = nullptr;
  if (!VerQueryValueW(daten.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&u),
                      &laenge) ||
      laenge < sizeof(uebersetzung))
    return 1;
  for (const wchar_t* name :
       {L"FileDescription", L"FileVersion", L"InternalName", L"LegalCopyright", L"OriginalFilename",
        L"ProductName", L"ProductVersion"}) {
    wchar_t pfad[128];
    swprintf(pfad, 128, L"\\StringFileInfo\\%04x%04x\\%ls", u->sprache, u->codepage, name);
    wchar_t* wert = nullptr;
    if (VerQueryValueW(daten.data(), pfad, reinterpret_cast<void**>(&wert), &laenge) && laenge > 0)
      std::printf("%s=%s\n", utf8(name).c_str(), utf8(wert).c_str());
  }
  return 0;
}
