/*
 * Holds the path helpers and the ownership rules of Datei that need no system interface of their
 * own. Text enters std::filesystem through pfad() and returns through text().
 */
#include "dateien.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

#include "text.h"

namespace dateien {

std::filesystem::path pfad(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string text(const std::filesystem::path& p) {
  const std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}

std::string verbinde(std::string_view ordner, std::string_view name) {
  constexpr auto trenner = static_cast<char>(std::filesystem::path::preferred_separator);
  std::string aus(ordner);
  // An empty folder gets no separator, which would turn a relative name into one at the root.
  if (!aus.empty() && aus.back() != trenner && aus.back() != '/') aus += trenner;
  aus += name;
  return aus;
}

std::string letzterTeil(std::string_view p) { return text(pfad(p).filename()); }

std::string zitiert(std::string_view p) {
  constexpr bool windows = std::filesystem::path::preferred_separator == '\\';
  // Before "::" only namespaces and types are looked up, so the function text() above does not
  // hide the namespace.
  return text::zitiert(p, windows ? text::Rueckstrich::einfach : text::Rueckstrich::doppelt);
}

bool istGeraet(std::string_view name) {
  constexpr std::array<std::string_view, 22> geraete = {
      "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
      "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
  // "Con .Brief" is cut to "Con " and then "Con", and matches in lower case; "com10" does not
  // match.
  std::string_view vorn = name.substr(0, name.find('.'));
  while (vorn.ends_with(' ')) vorn.remove_suffix(1);
  return std::ranges::find(geraete, text::klein(vorn)) != geraete.end();
}

bool gibtEs(std::string_view p) {
  std::error_code fehlerCode;
  return std::filesystem::exists(pfad(p), fehlerCode);
}

// The source is left at -1, closed, so its destructor cannot close the handle that moved here.
Datei::Datei(Datei&& andere) noexcept
    : pfad_(std::move(andere.pfad_)), griff_(std::exchange(andere.griff_, -1)) {}

// A destructor cannot report failure; whoever needs the result calls schliesse() first.
Datei::~Datei() { (void)schliesse(); }

}  // namespace dateien
