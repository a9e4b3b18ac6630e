// How fast letters are written from a realistic template (header, footer,
// styles, a text-box address field, a picture stored uncompressed; about
// 32 KB), measured against a naive floor in the same run:
//
//   Boden      the template read once (inflated by libzip); per letter every
//              entry deflated anew by one reused zlib stream at level 6, no
//              filling, the plainest ZIP written to a .tmp file and renamed;
//   Oeffnen    Vorlage::oeffne, what a run spends once per template;
//   Brief      schreibeBrief from the opened template, the whole letter
//              writer as a run uses it for each letter;
//   Programm   the release program on a workbook of 1,000 rows, 800 of them
//              open, with the same template: wall time per letter and the
//              program's peak memory;
//   ProgrammZweiVorlagen  the same, the rows naming in turn the usual
//              template and a copy of it under another name (column
//              "Vorlage"): what a second template costs per letter;
//   ProgrammEigeneSpalten  the same with ten own columns in the list, each
//              filled into a paragraph the template adds for them: what
//              the user's own placeholders cost per letter;
//   FuelleXML  the filling alone on a main document of about 1 MB;
//   FuelleElementtexte  the filling of a data part of 1 and 16 MB.
//
// At the end the ratios of Brief and the three whole-program measurements
// to Boden per letter, and of ProgrammZweiVorlagen and ProgrammEigeneSpalten
// to Programm. Each process
// works in a temporary folder of its own, removed at its end.
//
//   build/release/vorlage_bench --benchmark_counters_tabular=true
//
// The two whole-program measurements compare best with their repetitions
// interleaved, so that a change in the machine's load meets both alike:
// --benchmark_filter=Programm --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <zip.h>
#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "briefwerte.h"
#include "dateien.h"
#include "namen.h"
#include "testmappe.h"
#include "vorlage.h"
#include "zipformat.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string vorlage = std::string(TESTDATEN) + "/vorlage/realistisch.docx";

// This process's own folder, so that runs side by side do not meet.
const fs::path& arbeitsordner() {
  static const fs::path ordner = [] {
    const fs::path o = fs::temp_directory_path() / ("vorlage_bench_" + std::to_string(::getpid()));
    fs::create_directories(o);
    return o;
  }();
  return ordner;
}

struct Eintrag {
  std::string name, inhalt;
};

// The template's entries, inflated by libzip.
std::vector<Eintrag> vorlagenInhalt() {
  std::vector<Eintrag> aus;
  zip_t* za = zip_open(vorlage.c_str(), ZIP_RDONLY, nullptr);
  for (zip_int64_t i = 0; za != nullptr && i < zip_get_num_entries(za, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
    std::string inhalt(st.size, '\0');
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    zip_fread(f, inhalt.data(), st.size);
    zip_fclose(f);
    aus.push_back({st.name, std::move(inhalt)});
  }
  if (za != nullptr) zip_discard(za);
  return aus;
}

// The floor's letter: every entry deflated anew by one reused zlib stream at
// level 6, in the plainest ZIP the format allows.
std::string bodenZip(const std::vector<Eintrag>& eintraege, z_stream& z) {
  using zipformat::setze;
  std::string zip, verzeichnis;
  for (const Eintrag& e : eintraege) {
    deflateReset(&z);
    std::string daten(deflateBound(&z, static_cast<uLong>(e.inhalt.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(e.inhalt.data()));
    z.avail_in = static_cast<uInt>(e.inhalt.size());
    z.next_out = reinterpret_cast<Bytef*>(daten.data());
    z.avail_out = static_cast<uInt>(daten.size());
    deflate(&z, Z_FINISH);
    daten.resize(z.total_out);
    const zipformat::Eintragsfelder felder{
        .benoetigt = zipformat::versionDeflate,
        .methode = zipformat::deflate,
        .crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.inhalt.data()),
                                                static_cast<uInt>(e.inhalt.size()))),
        .gepacktGroesse = daten.size(),
        .groesse = e.inhalt.size(),
        .nameLaenge = e.name.size(),
    };
    std::string satz = zipformat::neuerSatz<zipformat::ZentralerSatz>();
    setze(satz, zipformat::ZentralerSatz::erstelltMit, zipformat::versionDeflate);
    setze<zipformat::ZentralerSatz>(satz, felder);
    setze(satz, zipformat::ZentralerSatz::lokalerOrt, zip.size());
    verzeichnis += satz + e.name;
    std::string kopf = zipformat::neuerSatz<zipformat::LokalerKopf>();
    setze<zipformat::LokalerKopf>(kopf, felder);
    zip += kopf + e.name + daten;
  }
  const std::size_t beginn = zip.size();
  zip += verzeichnis;
  zip += zipformat::archivEnde(eintraege.size(), beginn, verzeichnis.size());
  return zip;
}

void Boden(benchmark::State& state) {
  const std::vector<Eintrag> eintraege = vorlagenInhalt();
  const std::string ziel = (arbeitsordner() / "boden.docx").string();
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  for (auto _ : state) {
    const std::string bytes = bodenZip(eintraege, z);
    auto datei = dateien::Datei::erzeuge(ziel + ".tmp").value();
    if (!datei.schreibe(bytes) || !datei.schliesse() || !dateien::benenneUm(ziel + ".tmp", ziel))
      state.SkipWithError("write");
  }
  deflateEnd(&z);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Boden)->Iterations(2000)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void Oeffnen(benchmark::State& state) {
  for (auto _ : state)
    if (!Vorlage::oeffne(vorlage)) state.SkipWithError("Vorlage::oeffne");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Oeffnen)->Iterations(2000)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void Brief(benchmark::State& state) {
  const std::string ziel = (arbeitsordner() / "brief.docx").string();
  const Ergebnis<Vorlage> geoeffnet = Vorlage::oeffne(vorlage);
  if (!geoeffnet) return state.SkipWithError("Vorlage::oeffne");
  for (auto _ : state)
    if (!schreibeBrief(*geoeffnet, ziel, briefwerte)) state.SkipWithError("schreibeBrief");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Brief)->Iterations(2000)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef PROGRAMM
constexpr int zeilen = 1000, offen = 800;
// The second template's name in the column "Vorlage", without ".docx".
constexpr std::string_view zweiteVorlage = "Anschreiben_Zweite";

// The number of own columns of ProgrammEigeneSpalten, and the name of the
// i-th.
constexpr int eigene = 10;
std::string eigeneSpalte(int i) { return "Eigene Spalte " + std::to_string(i + 1); }

// The template with one more paragraph before its section properties that
// holds the placeholder of every own column.
std::string vorlageMitEigenenSpalten() {
  std::string absatz = "<w:p><w:r><w:t xml:space=\"preserve\">";
  for (int i = 0; i < eigene; ++i) absatz += "[" + eigeneSpalte(i) + "] ";
  absatz += "</w:t></w:r></w:p>";
  std::vector<ZipEintrag> eintraege;
  for (Eintrag& e : vorlagenInhalt()) {
    if (e.name == "word/document.xml") e.inhalt.insert(e.inhalt.rfind("<w:sectPr"), absatz);
    eintraege.emplace_back(e.name, e.inhalt);
  }
  return zip(eintraege);
}

void schreibeDatei(const fs::path& pfad, std::string_view inhalt) {
  auto datei = dateien::Datei::erzeuge(pfad.string()).value();
  if (!datei.schreibe(inhalt) || !datei.schliesse()) std::abort();
}

// What a folder of programmOrdner() holds beside the program.
enum class Art { eineVorlage, zweiVorlagen, eigeneSpalten };

// A folder, named name, with the program, the template and a workbook of
// 1,000 applications, 800 of them open; the letters go to its
// "Bewerbungen". With zweiVorlagen, a copy of the template lies beside it as
// zweiteVorlage, which every second row names; with eigeneSpalten, the list
// has ten own columns and the template a paragraph that uses them.
fs::path programmOrdner(const std::string& name, Art art) {
  const bool zwei = art == Art::zweiVorlagen;
  const fs::path ordner = arbeitsordner() / name;
  fs::remove_all(ordner);
  fs::create_directories(ordner);
  fs::copy_file(PROGRAMM, ordner / "Anschreibmeister");
  if (art == Art::eigeneSpalten)
    schreibeDatei(ordner / vorlagenName, vorlageMitEigenenSpalten());
  else
    fs::copy_file(vorlage, ordner / vorlagenName);
  if (zwei) fs::copy_file(vorlage, ordner / (std::string(zweiteVorlage) + ".docx"));
  mappe::Zeilen bewerbungen = {bewerbungsKopf()};
  for (int i = 0; i < eigene && art == Art::eigeneSpalten; ++i)
    bewerbungen[0].push_back(eigeneSpalte(i));
  for (int i = 0; i < zeilen; ++i) {
    std::vector<std::string> reihe = {"Firma " + std::to_string(i) + " GmbH",
                                      i % 2 ? "Frau" : "Herr",
                                      "Vorname",
                                      "Nachname " + std::to_string(i),
                                      "Hauptstraße " + std::to_string(i),
                                      "1067",
                                      "Dresden",
                                      "Buchhalter",
                                      i < offen ? "offen" : "abgesagt",
                                      "",
                                      zwei && i % 2 ? std::string(zweiteVorlage) : "",
                                      ""};
    for (int j = 0; j < eigene && art == Art::eigeneSpalten; ++j)
      reihe.push_back("Wert " + std::to_string(j) + " der Zeile " + std::to_string(i));
    bewerbungen.push_back(std::move(reihe));
  }
  const std::string mappe =
      testmappe({{std::string(blattMeineDaten),
                  meineDatenZeilen({"Erika Mustermann", "Ringweg 2", "04109 Leipzig", "0341 12345",
                                    "erika@example.org"})},
                 {std::string(blattBewerbungen), bewerbungen}});
  schreibeDatei(ordner / mappenName, mappe);
  return ordner;
}

// The whole program, started as a user starts it: standard input at its end,
// no file manager on the search path. Time per letter; peak memory in MB.
void laufe(benchmark::State& state, const fs::path& ordner) {
  const std::string programm = (ordner / "Anschreibmeister").string();
  double spitze = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(ordner / ausgabeName);
    state.ResumeTiming();
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&aktionen, 1, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(programm.c_str()), nullptr};
    char pfad[] = "PATH=/nirgends";
    char* envp[] = {pfad, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, programm.c_str(), &aktionen, nullptr, argv, envp) != 0)
      state.SkipWithError("spawn");
    posix_spawn_file_actions_destroy(&aktionen);
    int status = 0;
    rusage nutzung{};
    wait4(pid, &status, 0, &nutzung);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("exit code");
    spitze = std::max(spitze, nutzung.ru_maxrss / 1024.0);
  }
  state.SetItemsProcessed(state.iterations() * offen);
  state.counters["Spitze_MB"] = spitze;
}

// Eight repetitions each: the two medians are compared with each other, on
// a machine whose load changes while they run.
void Programm(benchmark::State& state) {
  laufe(state, programmOrdner("eine Vorlage", Art::eineVorlage));
}
BENCHMARK(Programm)->Iterations(3)->Repetitions(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void ProgrammZweiVorlagen(benchmark::State& state) {
  laufe(state, programmOrdner("zwei Vorlagen", Art::zweiVorlagen));
}
BENCHMARK(ProgrammZweiVorlagen)
    ->Iterations(3)
    ->Repetitions(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void ProgrammEigeneSpalten(benchmark::State& state) {
  laufe(state, programmOrdner("eigene Spalten", Art::eigeneSpalten));
}
BENCHMARK(ProgrammEigeneSpalten)
    ->Iterations(3)
    ->Repetitions(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

// The template's main document with its body repeated to about 1 MB.
void FuelleXML(benchmark::State& state) {
  std::string xml;
  for (const Eintrag& e : vorlagenInhalt())
    if (e.name == "word/document.xml") xml = e.inhalt;
  const std::size_t anfang = xml.find("<w:body>") + 8, ende = xml.find("<w:sectPr");
  const std::string body = xml.substr(anfang, ende - anfang);
  std::string gross = xml.substr(0, anfang);
  while (gross.size() < (1u << 20)) gross += body;
  gross += xml.substr(ende);
  for (auto _ : state) benchmark::DoNotOptimize(fuelleXML(gross, briefwerte));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(gross.size()));
}
BENCHMARK(FuelleXML)->Unit(benchmark::kMillisecond);

// A custom XML data part of 1 and 16 MB: elements with a placeholder, with
// references and no placeholder, and without either. Bytes per second stay
// the same when the filling is linear.
void FuelleElementtexte(benchmark::State& state) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Bewerbung xmlns=\"urn:b\">";
  while (xml.size() < static_cast<std::size_t>(state.range(0)) << 20)
    xml +=
        "<Firma typ=\"[Firma]\">[Firma] in [Ort]</Firma><Notiz>Text &amp; mehr</Notiz>"
        "<!-- [Firma] --><Leer/><Zeit>2024-01-15T09:30:00Z</Zeit>";
  xml += "</Bewerbung>";
  for (auto _ : state) benchmark::DoNotOptimize(fuelleElementtexte(xml, briefwerte));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(xml.size()));
}
BENCHMARK(FuelleElementtexte)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

// Remembers the median time per letter of each benchmark, for the ratios.
class Bericht : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& laeufe) override {
    ConsoleReporter::ReportRuns(laeufe);
    for (const Run& l : laeufe) {
      if (l.aggregate_name != "median") continue;
      const auto stueck = l.counters.find("items_per_second");
      if (stueck != l.counters.end() && stueck->second.value > 0)
        proBrief[l.run_name.function_name] = 1000.0 / stueck->second.value;
    }
  }
  std::map<std::string, double> proBrief;  // milliseconds
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Bericht bericht;
  benchmark::RunSpecifiedBenchmarks(&bericht);
  std::error_code egal;
  fs::remove_all(arbeitsordner(), egal);
  const auto& proBrief = bericht.proBrief;
  if (const auto boden = proBrief.find("Boden"); boden != proBrief.end()) {
    std::printf("\nMedian je Brief: Boden %.3f ms", boden->second);
    for (const char* name :
         {"Brief", "Programm", "ProgrammZweiVorlagen", "ProgrammEigeneSpalten"}) {
      const auto b = proBrief.find(name);
      if (b != proBrief.end())
        std::printf(", %s %.3f ms (%.2f × Boden)", name, b->second, b->second / boden->second);
    }
    std::printf("\n");
  }
  const auto eine = proBrief.find("Programm");
  for (const auto& [name, text] : {std::pair{"ProgrammZweiVorlagen", "Zwei Vorlagen im Wechsel"},
                                   std::pair{"ProgrammEigeneSpalten", "Zehn eigene Spalten"}}) {
    const auto b = proBrief.find(name);
    if (eine != proBrief.end() && b != proBrief.end())
      std::printf("%s: %.3f ms je Brief, %.3f × Programm\n", text, b->second,
                  b->second / eine->second);
  }
  return 0;
}
