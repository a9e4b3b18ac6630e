/*
 * Gathers the relationships of a package part and works out part names by string handling alone,
 * without asking whether a part exists. A caller reads the part that beziehungenVon() names
 * through BeziehungsLeser, then hands each target to teilname() with the folder from ordnerVon().
 */
#include "paket.h"

#include <vector>

namespace paket {

void BeziehungsLeser::start(std::string_view name, const XML_Char** atts) {
  if (name != "Relationship") return;
  // Copied into strings, since expat's attribute list lasts only for this callback.
  nachId[std::string(xmlstrom::attribut(atts, "Id"))] = {
      std::string(xmlstrom::attribut(atts, "Type")),
      std::string(xmlstrom::attribut(atts, "Target"))};
}

std::string teilname(std::string_view ordner, std::string_view ziel) {
  // ordner is put in front as it stands, so it needs its final "/".
  std::string pfad =
      ziel.starts_with('/') ? std::string(ziel.substr(1)) : std::string(ordner) + std::string(ziel);
  std::vector<std::string> teile;
  std::size_t beginn = 0;
  while (beginn <= pfad.size()) {
    auto ende = pfad.find('/', beginn);
    if (ende == std::string::npos) ende = pfad.size();
    const auto teil = pfad.substr(beginn, ende - beginn);
    if (teil == "..") {
      // "xl/" with "../media/a.png" drops xl here and ends as "media/a.png".
      if (!teile.empty()) teile.pop_back();
    } else if (!teil.empty() && teil != ".") {
      teile.push_back(teil);
    }
    beginn = ende + 1;
  }
  std::string aus;
  for (const auto& t : teile) aus += (aus.empty() ? "" : "/") + t;
  return aus;
}

std::string ordnerVon(std::string_view teil) {
  const auto strich = teil.rfind('/');
  return strich == std::string_view::npos ? std::string() : std::string(teil.substr(0, strich + 1));
}

std::string beziehungenVon(std::string_view teil) {
  const auto strich = teil.rfind('/');
  const auto ordner =
      strich == std::string_view::npos ? std::string_view() : teil.substr(0, strich + 1);
  const auto name = strich == std::string_view::npos ? teil : teil.substr(strich + 1);
  return std::string(ordner) + "_rels/" + std::string(name) + ".rels";
}

}  // namespace paket
