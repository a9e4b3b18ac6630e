// Workbook from bytes: opening it and reading both sheets, directly and
// through the sheet readers of the run. Any input must end in rows or an
// error, never in a crash, a hang or unbounded memory, and the rows stay
// within the reader's limits (mappe.h). Every application's template is a
// file name in the program's folder, or refused.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bewerbungsliste.h"
#include "mappe.h"
#include "namen.h"
#include "paketmutator.h"
#include "pruefe.h"
#include "text.h"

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

// The template's file name ends in ".docx" in any letter case and is no
// path: no "/", "\" or ":" in it, and no stem "." or "..". An empty cell
// gives the usual template.
void pruefeVorlage(const zeile& z) {
  const Ergebnis<std::string> datei = vorlagendatei(z);
  if (!datei) {
    PRUEFE(datei.error().text.starts_with("in der Spalte „Vorlage“ steht für "));
    return;
  }
  if (z.vorlage.empty()) PRUEFE(*datei == vorlagenName);
  PRUEFE(datei->starts_with(z.vorlage) && datei->size() >= 5);
  const std::string_view stamm = std::string_view(*datei).substr(0, datei->size() - 5);
  PRUEFE(text::gleichOhneGross(std::string_view(*datei).substr(stamm.size()), ".docx"));
  PRUEFE(datei->find_first_of("/\\:") == std::string::npos && stamm != "." && stamm != "..");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  auto mappe = mappe::Mappe::ausBytes(std::string(reinterpret_cast<const char*>(daten), groesse));
  if (!mappe) return 0;
  pruefeGrenzen(mappe->zeilen(blattMeineDaten));
  pruefeGrenzen(mappe->zeilen(blattBewerbungen));
  (void)leseMeineDaten(*mappe);
  if (const auto liste = leseBewerbungen(*mappe)) {
    std::size_t vorige = 1;  // rows are numbered from the header on, in sheet order
    for (const zeile& z : liste->zeilen) {
      PRUEFE(!z.firma.empty() && z.nummer > vorige);
      vorige = z.nummer;
      pruefeVorlage(z);
    }
    for (const std::size_t nummer : liste->ohneFirma) PRUEFE(nummer >= 2);
  }
  mappe->schliesse();
  return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* daten, std::size_t groesse,
                                               std::size_t hoechstens, unsigned saat) {
  return paketmutator::mutiere(daten, groesse, hoechstens, saat);
}
