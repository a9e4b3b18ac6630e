// Fehler: the one error type of the program.
//
// A function that can fail returns Ergebnis<T>: either its value or a Fehler
// holding a complete German message for the user. An empty message is still
// an error. Messages travel upwards unchanged or wrapped by a caller that adds
// context in front; only the entry point prints one.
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
