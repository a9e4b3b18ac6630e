/*
 * Checks how paths are shown in messages and how folders are created. The tests of the fixture
 * Ordner work on real files in a temporary folder of their own, which SetUp creates and TearDown
 * removes with everything in it. Where Windows and other systems differ, the expected text is
 * chosen at compile time.
 */
#include "dateien.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
constexpr bool windows = true;
#else
constexpr bool windows = false;
#endif

// A message shows a path as the user's file manager does: on Windows with
// single backslashes; every other escape of a quoted text stays.
TEST(Dateien, ZitiertePfade) {
  struct Fall {
    std::string pfad;
    std::string posix;
    std::string windows;
  };
  const std::vector<Fall> faelle = {
      {R"(C:\Users\Lena\Documents\Anschreiben_Vorlage.docx)",
       R"("C:\\Users\\Lena\\Documents\\Anschreiben_Vorlage.docx")",
       R"("C:\Users\Lena\Documents\Anschreiben_Vorlage.docx")"},
      {"/home/lena/Bewerbung 2026 – Jörg/Anschreiben_Vorlage.docx",
       "\"/home/lena/Bewerbung 2026 – Jörg/Anschreiben_Vorlage.docx\"",
       "\"/home/lena/Bewerbung 2026 – Jörg/Anschreiben_Vorlage.docx\""},
      {"a\"b\tc\xFF", R"("a\"b\tc\xff")", R"("a\"b\tc\xff")"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.pfad);
    EXPECT_EQ(dateien::zitiert(f.pfad), windows ? f.windows : f.posix);
  }
}

class Ordner : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock's tick count gives each test a name of its own, so it doesn't meet leftovers of
    // another run.
    basis_ = dateien::text(
        std::filesystem::temp_directory_path() /
        ("dateien_test_" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())));
    std::filesystem::create_directories(dateien::pfad(basis_));
  }
  void TearDown() override { std::filesystem::remove_all(dateien::pfad(basis_)); }

  std::string basis_;
};

TEST_F(Ordner, LegtFehlendeElternAnUndLaesstVorhandeneStehen) {
  // Two levels are missing at once, one of them with characters beyond ASCII.
  const std::string tief = dateien::verbinde(dateien::verbinde(basis_, "a – ä"), "Bewerbungen");
  ASSERT_TRUE(dateien::legeOrdnerAn(tief));
  EXPECT_TRUE(std::filesystem::is_directory(dateien::pfad(tief)));
  // The second call finds the folder in place, which has to count as success.
  EXPECT_TRUE(dateien::legeOrdnerAn(tief));
}

// A file where the folder belongs: the reason is the system's own text, on
// Windows in the user's language, as for every other file operation.
TEST_F(Ordner, DateiAnSeinerStelle) {
  const std::string ordner = dateien::verbinde(basis_, "Bewerbungen");
  // A plain file now holds the name; it is closed before legeOrdnerAn meets it.
  ASSERT_TRUE(dateien::Datei::erzeuge(ordner).value().schliesse());
  const Ergebnis<> r = dateien::legeOrdnerAn(ordner);
  ASSERT_FALSE(r);
#ifdef _WIN32
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, ERROR_ALREADY_EXISTS, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  ASSERT_GT(n, 0u);
  // Copied first, since LocalFree releases the buffer that FormatMessageW allocated.
  std::wstring grund(text, n);
  LocalFree(text);
  // System messages end in a full stop and a line break, which the expected text leaves out.
  while (!grund.empty() && (grund.back() == L'\n' || grund.back() == L'\r' || grund.back() == L'.'))
    grund.pop_back();
  EXPECT_EQ(r.error().text, "mkdir " + ordner + ": " + dateien::text(std::filesystem::path(grund)));
#else
  EXPECT_EQ(r.error().text, "mkdir " + ordner + ": Not a directory");
#endif
}

}  // namespace
