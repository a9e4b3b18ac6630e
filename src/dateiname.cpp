/*
 * Composes a letter's file name from applicant, company and position, then cleans and shortens it
 * so that the ending always survives.
 */
#include "dateiname.h"

#include "dateien.h"
#include "namen.h"
#include "text.h"

namespace {

// The first n code points of s (an invalid byte counts as one).
std::string_view anfang(std::string_view s, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < n && pos < s.size(); ++i) pos += text::dekodiere(s, pos).laenge;
  return s.substr(0, pos);
}

}  // namespace

std::string dateiname(std::string_view name, const zeile& z) {
  std::string roh = "Anschreiben " + std::string(name) + " – " + z.firma;
  if (!z.stelle.empty()) roh += " (" + z.stelle + ")";
  // Runs before blanks are collapsed, since a removed character can leave two: "A / B" becomes "A
  // B" only afterwards.
  std::erase_if(roh, [](char c) {
    return dateien::istSteuerzeichen(c) ||
           dateien::verboteneZeichen.find(c) != std::string_view::npos;
  });

  const std::string einfach = text::einfacheLeerzeichen(roh);
  // Cutting comes before trimming because the cut can expose a blank or dot.
  std::string_view kurz = anfang(einfach, dateinamenHoechstlaenge);
  while (!kurz.empty() && (kurz.back() == '.' || kurz.back() == ' ')) kurz.remove_suffix(1);
  return std::string(kurz) + std::string(docxEndung);
}
