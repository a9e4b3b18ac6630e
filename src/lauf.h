// The run: from the program folder to the written letters and the summary,
// and the console entry around it.
//
// lauf works in the folder of the executable only, never in the working
// directory: it reads "Bewerbungsliste.xlsx", fills the template of each open
// application, "Anschreiben_Vorlage.docx" or the one its column "Vorlage"
// names, into a letter in the folder "Bewerbungen" (the names of namen.h),
// prints one line per letter and a summary, and shows the folder when it
// wrote a new letter. It never writes to the workbook or to a template.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

#include "bewerbungsliste.h"
#include "fehler.h"
#include "vorlage.h"

// A line for the user about something to look at or to do that does not
// end the run: why a row gets no letter, what a letter left empty. Made with
// hinweis("…"), as errors are with fehler("…"), so that the guide check
// finds every such text.
struct Hinweis {
  std::string text;
};
[[nodiscard]] inline Hinweis hinweis(std::string text) { return Hinweis{std::move(text)}; }

// The whole run, its banner, letter lines and summary printed to aus. Each
// row of "Bewerbungen" in sheet order is skipped (not open: only counted),
// or gets a line: "  NEU:       <datei>" for a letter written,
// "  schon da:  <datei>" for one that is there, or "  Zeile <n>:   " and
// why the row gets no letter:
//   - a row with text but no company (Bewerbungen::ohneFirma);
//   - an open row with an error value in a column the program reads (also
//     in "Status", which then cannot tell whether the row is open);
//   - an open row whose letter would have the file name, in any letter
//     case, of the letter of an open row above it.
// Prints nothing about failures; the first failure ends it
// (letters written before stay) and comes back as one of:
//   the platform's error of programmOrdner(), before anything is printed
//   die Datei "<name>" fehlt. Legen Sie das Programm in den Ordner mit
//     Bewerbungsliste.xlsx und Anschreiben_Vorlage.docx.
//   Bewerbungsliste.xlsx lässt sich nicht lesen (<reader's text>). Ist die
//     Datei in Excel gespeichert?
//   the errors of leseMeineDaten and leseBewerbungen, unchanged
//   the error of vorlagendatei for the first row with or to get a letter
//     whose column "Vorlage" names no file, unchanged
//   die Vorlage "<datei>" für <firma> fehlt. Legen Sie die Datei in den
//     Ordner mit Bewerbungsliste.xlsx, oder tragen Sie in der Spalte
//     „Vorlage“ den richtigen Namen ein.
//   der Ordner "Bewerbungen" lässt sich nicht anlegen: <cause>
//   der Brief an <firma> ließ sich nicht schreiben: <cause>
//   the error of Vorlage::oeffne, unchanged: die Vorlage "<pfad>" lässt
//     sich nicht öffnen: <grund>
// After reading the sheets and before it makes the output folder, the run
// checks the template of every row that has or gets a letter, in sheet
// order: its file name (vorlagendatei, <datei> above) and a status query of
// that file in the program's folder. The first row at fault ends the run
// with nothing created, the output folder neither. Then each template of a
// letter to be written is opened (Vorlage::oeffne) and kept to the run's
// end, so each is read once per run, before the first letter, and never in
// a run without a letter to write. The workbook is closed on every way out.
[[nodiscard]] Ergebnis<> lauf(std::ostream& aus);

// The folder of the running executable, symbolic links resolved. Errors are
// the platform's, unchanged.
[[nodiscard]] Ergebnis<std::string> programmOrdner();

// einzahl when anzahl is exactly 1, otherwise viele (0 takes the plural).
[[nodiscard]] std::string_view mehrzahl(std::size_t anzahl, std::string_view einzahl,
                                        std::string_view viele);

// The console entry without the console: runs laeufer, prints a failure as
// "FEHLER: <text>" with its first character upper-cased, then an empty line
// and the closing prompt (no line break), reads one line from ein and returns
// the exit code, 1 after a failure and 0 otherwise. The end of ein, or a
// failed read, ends the wait like a line feed.
[[nodiscard]] int eingang(const std::function<Ergebnis<>()>& laeufer, std::istream& ein,
                          std::ostream& aus);

// The placeholder values of one letter: the row's own columns (zeile::
// eigene), then every entry of daten (the applicant's five and own labels),
// then the keys of platzhalter::vomLauf (namen.h) in their order, that is
// the row's company, contact line, street, postal code, town, country and
// position, the salutation, the date and the applicant's town ("Mein
// Wohnort"). A later entry replaces an earlier one of the same key, so a key
// the program fills wins over an own label, and an own label over an own
// column. A key missing from daten reads as empty text.
[[nodiscard]] felder briefFelder(const zeile& z, const meineDaten& daten, std::string_view datum);

// What one run counted.
struct Zaehler {
  std::size_t neu = 0;
  std::size_t schonDa = 0;
  std::size_t uebersprungen = 0;
  std::size_t ohneBrief = 0;  // open rows, and rows without a company, that got no letter
};

// The summary after the letter lines: an empty line, the "Fertig:" line, the
// lines for letters already present, for skipped rows and for rows without
// a letter when their counts are above 0, and with new letters an empty line
// and the hint to edit them.
void druckeZusammenfassung(std::ostream& aus, const Zaehler& z);
