// Letters per second from a realistic template (header, footer, styles, a
// text-box address field, a picture stored uncompressed; about 30 KB),
// against floors that re-deflate every entry without filling; and the
// filling speed on a large main document.
//
//   build/<dir>/vorlage_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <zip.h>

#include <filesystem>
#include <string>
#include <vector>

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

// The naive floor: the template read and every entry deflated anew by
// libzip on its own (its default level, a stream per entry), no filling;
// the letter written the same way.
void BodenLibzip(benchmark::State& state) {
  const std::string ziel = dateien::verbinde(zielordner(), "boden_libzip.docx");
  for (auto _ : state) {
    auto leser = archiv::Leser::oeffne(dateien::liesGanz(vorlage).value()).value();
    std::vector<std::string> inhalte;
    for (std::size_t i = 0; i < leser.eintraege().size(); ++i) inhalte.push_back(leser.lies(i).value());
    zip_source_t* puffer = zip_source_buffer_create(nullptr, 0, 0, nullptr);
    zip_source_keep(puffer);
    zip_t* za = zip_open_from_source(puffer, ZIP_TRUNCATE, nullptr);
    for (std::size_t i = 0; i < inhalte.size(); ++i) {
      const zip_int64_t j = zip_file_add(
          za, leser.eintraege()[i].name.c_str(),
          zip_source_buffer(za, inhalte[i].data(), inhalte[i].size(), 0), ZIP_FL_ENC_UTF_8);
      zip_set_file_compression(za, static_cast<zip_uint64_t>(j), ZIP_CM_DEFLATE, 0);
    }
    zip_close(za);
    zip_stat_t st;
    zip_source_stat(puffer, &st);
    std::string bytes(st.size, '\0');
    zip_source_open(puffer);
    zip_source_read(puffer, bytes.data(), st.size);
    zip_source_close(puffer);
    zip_source_free(puffer);
    auto datei = dateien::Datei::erzeuge(ziel + ".tmp").value();
    if (!datei.schreibe(bytes) || !datei.schliesse() || !dateien::benenneUm(ziel + ".tmp", ziel))
      state.SkipWithError("write");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BodenLibzip)->Iterations(1000)->Unit(benchmark::kMillisecond);

// The same with this program's writer, which deflates with one reused
// stream: what is left when only the copying of unchanged entries is taken
// away.
void Boden(benchmark::State& state) {
  const std::string ziel = dateien::verbinde(zielordner(), "boden.docx");
  for (auto _ : state) {
    auto leser = archiv::Leser::oeffne(dateien::liesGanz(vorlage).value()).value();
    std::string bytes;
    auto neu = archiv::Schreiber::neu(archiv::anhaengen(bytes)).value();
    for (std::size_t i = 0; i < leser.eintraege().size(); ++i)
      if (!neu.fuegeHinzu(leser.eintraege()[i], leser.lies(i).value())) state.SkipWithError("add");
    if (!neu.beende()) state.SkipWithError("end");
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
