// The local calendar date, the one date the program takes from the system.
// kalender_windows.cpp asks Windows, kalender_posix.cpp the C library.
#pragma once

namespace kalender {

struct Datum {
  int tag;    // 1..31
  int monat;  // 1..12
  int jahr;   // four digits
};

// Today in the local time zone.
[[nodiscard]] Datum heute();

}  // namespace kalender
