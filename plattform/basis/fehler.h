// Fehler: the error type of the program.
//
// A function that can fail returns Ergebnis<T>: either its value or a Fehler
// holding a message. The program's own messages are German sentences for the
// user; the platform's texts (the operating system's, libzip's "Not a zip
// archive", the workbook reader's "EOF") are passed on as they come, and the
// run puts them inside a German message of its own. An empty message is
// still an error. Messages travel upwards unchanged or wrapped by a caller
// that adds context in front; only the entry point prints one.
//
// Every error is built with fehler("…"); one that comes from below is passed
// on as std::unexpected(e.error()). Where a caller words a fault of the
// ZIP layer itself, that layer gives a reason (archiv.h): archiv::Lesefehler,
// why a stream of an entry's content stopped, and archiv::Mangel, why an
// entry cannot be read whole (beside the layer's own text).
#pragma once

#include <expected>
#include <string>
#include <utility>

struct Fehler {
  std::string text;
};

template <class T = void>
using Ergebnis = std::expected<T, Fehler>;

// fehler("…") builds the error side of any Ergebnis<T>.
[[nodiscard]] inline std::unexpected<Fehler> fehler(std::string text) {
  return std::unexpected<Fehler>(Fehler{std::move(text)});
}
