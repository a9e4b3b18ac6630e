// klammerDarin(s): whether s holds a "[", as it is or percent-escaped as in
// a link target ("%5B", "%5b"), for the fuzz targets that fill parts: a part
// without one comes back byte for byte.
#pragma once

#include <cstddef>
#include <string_view>

inline bool klammerDarin(std::string_view s) {
  if (s.find('[') != std::string_view::npos) return true;
  for (std::size_t p = s.find("%5"); p != std::string_view::npos; p = s.find("%5", p + 1))
    if (p + 2 < s.size() && (s[p + 2] == 'B' || s[p + 2] == 'b')) return true;
  return false;
}
