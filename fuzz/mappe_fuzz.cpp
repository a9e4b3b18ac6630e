// Workbook from bytes: opening it and reading both sheets, directly and
// through the sheet readers of the run. Any input must end in rows or an
// error, never in a crash, a hang or unbounded memory, and the rows stay
// within the reader's limits (mappe.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include "bewerbungsliste.h"
#include "mappe.h"
#include "namen.h"
#include "paketmutator.h"
#include "pruefe.h"

namespace {

void pruefeGrenzen(const Ergebnis<mappe::Zeilen>& zeilen) {
  if (!zeilen) return;
  PRUEFE(zeilen->size() <= static_cast<std::size_t>(mappe::hoechsteZeile));
  std::size_t eintraege = zeilen->size(), textbytes = 0;
  for (const auto& reihe : *zeilen) {
    PRUEFE(reihe.size() <= static_cast<std::size_t>(mappe::hoechsteSpalte));
    eintraege += reihe.size();
    for (const std::string& zelle : reihe) textbytes += zelle.size();
  }
  PRUEFE(eintraege <= mappe::hoechstensEintraege);
  PRUEFE(textbytes <= mappe::hoechstensTextbytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  auto mappe = mappe::Mappe::ausBytes(std::string(reinterpret_cast<const char*>(daten), groesse));
  if (!mappe) return 0;
  pruefeGrenzen(mappe->zeilen(blattMeineDaten));
  pruefeGrenzen(mappe->zeilen(blattBewerbungen));
  (void)leseMeineDaten(*mappe);
  (void)leseBewerbungen(*mappe);
  mappe->schliesse();
  return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* daten, std::size_t groesse,
                                               std::size_t hoechstens, unsigned saat) {
  return paketmutator::mutiere(daten, groesse, hoechstens, saat);
}
