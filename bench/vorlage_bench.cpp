// Letters per second from a realistic template (header, footer, styles, a
// text-box address field, a picture stored uncompressed; about 30 KB),
// against a naive floor that re-deflates every entry without filling; and
// the filling speed on a large main document.
//
//   build/<dir>/vorlage_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "archiv.h"
#include "dateien.h"
#include "vorlage.h"

namespace {

const std::string vorlage =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/daten/vorlage/realistisch.docx")
        .string();

const felder werte = {
    {"Firma", "Beispiel & Co. KG"}, {"Ansprechpartner", ""},       {"Strasse", "Hauptstraße 1"},
    {"PLZ", "01067"},                {"Ort", "Dresden"},             {"Stelle", "Buchhalter"},
    {"Briefanrede", "Sehr geehrte Damen und Herren,"},               {"Datum", "16.12.2026"},
    {"Mein Wohnort", "Leipzig"},     {"Mein Name", "Erika Mustermann"}, {"Meine Straße", "Ringweg 2"},
    {"Meine PLZ und Ort", "04109 Leipzig"}, {"Mein Telefon", "0341 12345"},
    {"Meine E-Mail", "erika@example.org"},
};

std::string zielordner() {
  const auto ordner = std::filesystem::temp_directory_path() / "vorlage_bench";
  std::filesystem::create_directories(ordner);
  return ordner.string();
}

void Brief(benchmark::State& state) {
  const std::string ziel = dateien::verbinde(zielordner(), "brief.docx");
  for (auto _ : state)
    if (!schreibeBrief(vorlage, ziel, werte)) state.SkipWithError("schreibeBrief");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Brief)->Iterations(1000)->Unit(benchmark::kMillisecond);

// Reads the template and deflates every entry anew into a letter written
// the same way, with no filling and no copying of compressed bytes.
void Boden(benchmark::State& state) {
  const std::string ziel = dateien::verbinde(zielordner(), "boden.docx");
  for (auto _ : state) {
    auto leser = archiv::Leser::oeffne(dateien::liesGanz(vorlage).value()).value();
    auto neu = archiv::Schreiber::neu().value();
    for (std::size_t i = 0; i < leser.eintraege().size(); ++i)
      if (!neu.fuegeHinzu(leser.eintraege()[i], leser.lies(i).value())) state.SkipWithError("add");
    const std::string bytes = neu.beende().value();
    auto datei = dateien::Datei::erzeuge(ziel + ".tmp").value();
    if (!datei.schreibe(bytes) || !datei.schliesse() || !dateien::benenneUm(ziel + ".tmp", ziel))
      state.SkipWithError("write");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Boden)->Iterations(1000)->Unit(benchmark::kMillisecond);

// The template's main document with its body repeated to about 1 MB.
void FuelleXML(benchmark::State& state) {
  auto leser = archiv::Leser::oeffne(dateien::liesGanz(vorlage).value()).value();
  std::string xml;
  for (std::size_t i = 0; i < leser.eintraege().size(); ++i)
    if (leser.eintraege()[i].name == "word/document.xml") xml = leser.lies(i).value();
  const std::size_t anfang = xml.find("<w:body>") + 8, ende = xml.find("<w:sectPr");
  const std::string body = xml.substr(anfang, ende - anfang);
  std::string gross = xml.substr(0, anfang);
  while (gross.size() < (1u << 20)) gross += body;
  gross += xml.substr(ende);
  for (auto _ : state) benchmark::DoNotOptimize(fuelleXML(gross, werte));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(gross.size()));
}
BENCHMARK(FuelleXML)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
