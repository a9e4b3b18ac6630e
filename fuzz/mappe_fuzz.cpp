// Workbook from bytes: opening it and reading both sheets, directly and
// through the sheet readers of the run. Any input must end in rows or an
// error, never in a crash, a hang or unbounded memory.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bewerbungsliste.h"
#include "mappe.h"
#include "paketmutator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  auto mappe = mappe::Mappe::ausBytes(std::string(reinterpret_cast<const char*>(daten), groesse));
  if (!mappe) return 0;
  (void)mappe->zeilen("Meine Daten");
  (void)mappe->zeilen("Bewerbungen");
  (void)leseMeineDaten(*mappe);
  (void)leseBewerbungen(*mappe);
  mappe->schliesse();
  return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* daten, std::size_t groesse,
                                               std::size_t hoechstens, unsigned saat) {
  return paketmutator::mutiere(daten, groesse, hoechstens, saat);
}
