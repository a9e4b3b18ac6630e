// Writing a letter from any template package.
//
// The input is written as the template, which is opened; then schreibeBrief
// writes a letter from it. A template that opens gives its letter: whatever
// is wrong with a template is found at opening, and said there in German
// words that end with what to do (a sentence's full stop). A failure leaves
// neither the letter nor its ".tmp" file; a success leaves the letter and
// no ".tmp" file, and the letter is a package with the template's entry
// names in the template's order.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "archiv.h"
#include "briefwerte.h"
#include "dateien.h"
#include "paketmutator.h"
#include "pruefe.h"
#include "vorlage.h"

namespace {

// A folder of this process's own, in memory where the system offers one.
const std::string& ordner() {
  static const std::string o = [] {
    const std::filesystem::path basis = std::filesystem::is_directory("/dev/shm")
                                            ? "/dev/shm"
                                            : std::filesystem::temp_directory_path();
    const auto pfad = basis / ("brief_fuzz." + std::to_string(::getpid()));
    std::filesystem::create_directories(pfad);
    return pfad.string();
  }();
  // libFuzzer ends with exit(); the folder goes with it. Registered after o
  // is made, so it runs before o is destroyed.
  static const bool aufraeumen = [] {
    return std::atexit([] {
             std::error_code egal;
             std::filesystem::remove_all(ordner(), egal);
           }) == 0;
  }();
  (void)aufraeumen;
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  const std::string vorlage = ordner() + "/Anschreiben_Vorlage.docx";
  const std::string ziel = ordner() + "/Anschreiben Anna Beispiel – Firma.docx";
  const std::string bytes(reinterpret_cast<const char*>(daten), groesse);
  {
    auto datei = dateien::Datei::erzeuge(vorlage);
    PRUEFE(datei && datei->schreibe(bytes) && datei->schliesse());
  }

  const Ergebnis<Vorlage> geoeffnet = Vorlage::oeffne(vorlage);
  const Ergebnis<> geschrieben = geoeffnet ? schreibeBrief(*geoeffnet, ziel, schwereBriefwerte)
                                           : std::unexpected(geoeffnet.error());
  PRUEFE(!dateien::gibtEs(ziel + ".tmp"));
  PRUEFE(geoeffnet ? geschrieben.has_value() : geoeffnet.error().text.ends_with("."));
  if (!geschrieben) {
    PRUEFE(!dateien::gibtEs(ziel));
    return 0;
  }
  auto brief = dateien::liesGanz(ziel);
  PRUEFE(brief.has_value());
  auto neu = archiv::Leser::oeffne(std::move(*brief));
  auto alt = archiv::Leser::oeffne(bytes);
  PRUEFE(neu && alt && neu->eintraege().size() == alt->eintraege().size());
  for (std::size_t i = 0; i < alt->eintraege().size(); ++i)
    PRUEFE(neu->eintraege()[i].name == alt->eintraege()[i].name);
  PRUEFE(dateien::loesche(ziel).has_value());
  return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* daten, std::size_t groesse,
                                               std::size_t hoechstens, unsigned saat) {
  return paketmutator::mutiere(daten, groesse, hoechstens, saat);
}
