// The wording of errors that the reader and the writer of archiv.h share:
// libzip's texts, taken from libzip, and the form of an entry's error.
#pragma once

#include <zip.h>

#include <string>
#include <string_view>

#include "fehler.h"

namespace archiv {

// A libzip error record, finished on every way out.
struct Fehlerwert {
  Fehlerwert() { zip_error_init(&wert); }
  explicit Fehlerwert(int code) { zip_error_init_with_code(&wert, code); }
  Fehlerwert(const Fehlerwert&) = delete;
  Fehlerwert& operator=(const Fehlerwert&) = delete;
  ~Fehlerwert() { zip_error_fini(&wert); }

  // libzip's text for the error it holds.
  [[nodiscard]] std::string text() { return zip_error_strerror(&wert); }

  zip_error_t wert;
};

// libzip's own text for one of its error codes (ZIP_ER_...).
[[nodiscard]] inline std::string libzipText(int code) { return Fehlerwert(code).text(); }

// "<was> <name>: <grund>", the error of one entry.
[[nodiscard]] inline std::unexpected<Fehler> eintragFehler(std::string_view was,
                                                           std::string_view name,
                                                           std::string_view grund) {
  return fehler(std::string(was) + " " + std::string(name) + ": " + std::string(grund));
}

}  // namespace archiv
