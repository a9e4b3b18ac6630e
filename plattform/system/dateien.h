// Files, folders and the program's own path, behind one neutral header.
//
// Paths are UTF-8 text everywhere. On Windows they are converted to the wide
// API explicitly (a std::filesystem::path made from a plain std::string would
// go through the ANSI code page and mangle umlauts and the en dash). Failures
// carry the operating system's own text, in the form "<was> <pfad>: <grund>",
// for example "open /a/b.docx.tmp: Permission denied"; on Windows <grund> is
// the system's message (FormatMessage) in the user's language, for every
// operation, never the C++ library's English wording.
//
// dateien_windows.cpp implements it on the wide API, dateien_posix.cpp for
// the POSIX build; dateien.cpp holds what both share.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "fehler.h"

namespace dateien {

// UTF-8 text to a path and back, never through a code page.
[[nodiscard]] std::filesystem::path pfad(std::string_view utf8);
[[nodiscard]] std::string text(const std::filesystem::path& p);

// The platform's separator between a folder and a name ("\" on Windows).
[[nodiscard]] std::string verbinde(std::string_view ordner, std::string_view name);

// The last component of a path ("Bewerbungsliste.xlsx" of ".../Bewerbungsliste.xlsx").
[[nodiscard]] std::string letzterTeil(std::string_view pfad);

// Windows' rules for the name of a file, which the program keeps on every
// system, so that it names and refuses files alike everywhere:
// - a name holds no control character (U+0000 to U+001F, istSteuerzeichen)
//   and none of verboteneZeichen; of them, pfadzeichen make it a path, with
//   a folder, a drive or a stream;
// - a name whose part before the first ".", without blanks at its end and
//   in any letter case, is CON, PRN, AUX, NUL, COM1 to COM9 or LPT1 to LPT9
//   names a device (istGeraet): "nul.docx", "Con .Brief".
inline constexpr std::string_view verboteneZeichen = "<>:\"/\\|?*";
inline constexpr std::string_view pfadzeichen = "/\\:";
[[nodiscard]] constexpr bool istSteuerzeichen(char c) {
  return static_cast<unsigned char>(c) < 0x20;
}
[[nodiscard]] bool istGeraet(std::string_view name);

// Status query: whether anything (file, folder, link target) stands at pfad.
// Any failure of the query counts as "no".
[[nodiscard]] bool gibtEs(std::string_view pfad);

// pfad in straight double quotes for a message, as text::zitiert writes it,
// except that on Windows its backslashes stay single, so that the user reads
// the path as Explorer shows it: "C:\Users\Lena\Anschreiben_Vorlage.docx".
[[nodiscard]] std::string zitiert(std::string_view pfad);

// Creates the folder and its missing parents (rwxr-xr-x less the umask
// where the file system keeps permissions). An existing folder is success
// and keeps its permissions; a file in its place fails with the system's
// text for it: "mkdir <pfad>: Not a directory" on POSIX, on Windows the
// text of ERROR_ALREADY_EXISTS in the user's language ("Eine Datei kann
// nicht erstellt werden, wenn sie bereits vorhanden ist").
[[nodiscard]] Ergebnis<> legeOrdnerAn(std::string_view pfad);

// The whole content of a file, read at once; the file is closed before return.
// Windows: opened with sharing, so a program that holds it open keeps it.
[[nodiscard]] Ergebnis<std::string> liesGanz(std::string_view pfad);

// A file created for reading and writing (an existing one is emptied),
// permission bits 0666 before the umask. Closed by schliesse() or, ignoring
// the result, by the destructor.
class Datei {
 public:
  [[nodiscard]] static Ergebnis<Datei> erzeuge(std::string_view pfad);
  Datei(Datei&& andere) noexcept;
  Datei& operator=(Datei&&) = delete;
  ~Datei();

  // Writes all of inhalt.
  [[nodiscard]] Ergebnis<> schreibe(std::string_view inhalt);
  // Closes the file; a second call does nothing and succeeds.
  [[nodiscard]] Ergebnis<> schliesse();

 private:
  Datei(std::string pfad, std::intptr_t griff) : pfad_(std::move(pfad)), griff_(griff) {}
  std::string pfad_;
  std::intptr_t griff_;  // a descriptor, or a HANDLE on Windows; -1 when closed
};

[[nodiscard]] Ergebnis<> loesche(std::string_view pfad);

// Renames von to nach, replacing a file that stands at nach.
[[nodiscard]] Ergebnis<> benenneUm(std::string_view von, std::string_view nach);

// The path of the running executable, as the system reports it.
[[nodiscard]] Ergebnis<std::string> programmPfad();

// pfad with every symbolic link in it resolved (the target must exist).
[[nodiscard]] Ergebnis<std::string> aufgeloest(std::string_view pfad);

}  // namespace dateien
