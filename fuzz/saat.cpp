// Seeds for the fuzz targets that take one package part: writes every part
// of the given packages that a letter fills (document, headers, footers,
// document properties, custom XML data, the relationship parts of the
// document, headers and footers) as a file of its own into the folder
// given first.
//
//   saat <ordner> <paket.docx>...
#include <cstdio>
#include <string>

#include "archiv.h"
#include "dateien.h"
#include "vorlage.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("saat <ordner> <paket.docx>...\n", stdout);
    return 2;
  }
  int nummer = 0;
  for (int a = 2; a < argc; ++a) {
    auto bytes = dateien::liesGanz(argv[a]);
    auto paket = bytes ? archiv::Leser::oeffne(std::move(*bytes)) : std::unexpected(bytes.error());
    if (!paket) continue;  // not a package: nothing to take from it
    for (std::size_t i = 0; i < paket->eintraege().size(); ++i) {
      const std::string& name = paket->eintraege()[i].name;
      if (!istTextTeil(name) && !istDatenTeil(name) && !istBeziehungsTeil(name)) continue;
      auto inhalt = paket->lies(i);
      if (!inhalt) continue;
      auto datei = dateien::Datei::erzeuge(
          dateien::verbinde(argv[1], "teil" + std::to_string(++nummer) + ".xml"));
      if (!datei || !datei->schreibe(*inhalt) || !datei->schliesse()) {
        std::fputs("saat: kann nicht schreiben\n", stdout);
        return 1;
      }
    }
  }
  return 0;
}
