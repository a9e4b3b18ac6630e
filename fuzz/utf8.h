// istUtf8(s): whether s is valid UTF-8, for the fuzz targets' checks. A
// byte that text::dekodiere reads as an invalid one makes it false.
#pragma once

#include <cstddef>
#include <string_view>

#include "text.h"

inline bool istUtf8(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    const text::Zeichen z = text::dekodiere(s, pos);
    if (z.wert == text::ersatzzeichen && z.laenge == 1) return false;
    pos += z.laenge;
  }
  return true;
}
