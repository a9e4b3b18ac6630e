// Holds a file open the way a spreadsheet program holds the workbook it shows:
// for reading and writing, letting others only read. Prints "offen" once the
// file is open and keeps it until it is ended.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  const HANDLE h = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  std::puts("offen");
  std::fflush(stdout);
  Sleep(INFINITE);
  return 0;
}
