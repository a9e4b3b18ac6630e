// blattzeigen WORKBOOK SHEET: prints the rows of a sheet exactly as the
// workbook reader delivers them, one JSON array of strings per line (row 1
// first, an empty row as []), numbers as the program sees them (mappe.h). On failure prints the
// reader's error text and exits with 1. For support: shows what the program saw in a user's
// workbook.
#include <cstdio>
#include <string>
#include <string_view>

#include "mappe.h"

namespace {

// A JSON string: quotes, backslash and controls escaped, UTF-8 kept as it is.
std::string json(std::string_view s) {
  std::string aus = "\"";
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"': aus += "\\\""; break;
      case '\\': aus += "\\\\"; break;
      case '\n': aus += "\\n"; break;
      case '\r': aus += "\\r"; break;
      case '\t': aus += "\\t"; break;
      case '\b': aus += "\\b"; break;
      case '\f': aus += "\\f"; break;
      default:
        if (b < 0x20 || b == 0x7F) {
          char puffer[8];
          std::snprintf(puffer, sizeof puffer, "\\u%04x", b);
          aus += puffer;
        } else {
          aus += c;
        }
    }
  }
  return aus + "\"";
}

int scheitere(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return scheitere("Aufruf: blattzeigen ARBEITSMAPPE BLATT");
  auto mappe = mappe::Mappe::oeffne(argv[1]);
  if (!mappe) return scheitere(mappe.error().text);
  auto zeilen = mappe->zeilen(argv[2]);
  if (!zeilen) return scheitere(zeilen.error().text);
  for (const auto& zeile : *zeilen) {
    std::string aus = "[";
    for (std::size_t i = 0; i < zeile.size(); ++i) aus += (i ? ", " : "") + json(zeile[i]);
    aus += "]\n";
    std::fwrite(aus.data(), 1, aus.size(), stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
