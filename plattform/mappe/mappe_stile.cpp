// The number format of each cell style, from the workbook's styles part.
#include "mappe_intern.h"

#include <map>

namespace mappe {

namespace {

using xmlstrom::attribut;

struct StilLeser : xmlstrom::Leser {
  std::map<int, std::string> eigene;  // numFmtId → formatCode
  std::vector<int> xfFormate;         // cellXfs in order → numFmtId
  bool inZellstilen = false;
  void start(std::string_view name, const XML_Char** atts) {
    if (name == "numFmt") {
      int id = 0;
      if (zahl(attribut(atts, "numFmtId"), id))
        eigene[id] = std::string(attribut(atts, "formatCode"));
    } else if (name == "cellXfs") {
      inZellstilen = true;
    } else if (name == "xf" && inZellstilen) {
      int id = 0;
      if (!zahl(attribut(atts, "numFmtId"), id)) id = 0;
      xfFormate.push_back(id);
    }
  }
  void ende(std::string_view name) {
    if (name == "cellXfs") genug();
  }
  void text(std::string_view) {}
};

}  // namespace

Ergebnis<Stile> liesStile(const Mappe::Inhalt& m, const std::string& teil) {
  StilLeser leser;
  if (auto e = m.lies(teil, leser); !e) return std::unexpected(e.error());
  // Each code is parsed once, however many styles share it; every code that
  // is General shares formate[0].
  Stile stile;
  stile.formate.emplace_back("");
  std::map<std::string, std::size_t> nachCode;
  for (const int id : leser.xfFormate) {
    const auto eigen = leser.eigene.find(id);
    const std::string code =
        eigen != leser.eigene.end() ? eigen->second : std::string(zahlformat::eingebaut(id));
    auto [platz, neu] = nachCode.try_emplace(code, stile.formate.size());
    if (neu) {
      stile.formate.emplace_back(code);
      if (stile.formate.back().istAllgemein()) {
        stile.formate.pop_back();
        platz->second = 0;
      }
    }
    stile.xfFormat.push_back(platz->second);
  }
  return stile;
}

}  // namespace mappe
