// The file name of one letter, without a folder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "bewerbungsliste.h"

// The most code points of a letter's file name before ".docx".
inline constexpr std::size_t dateinamenHoechstlaenge = 120;

// "Anschreiben <name> – <firma> (<stelle>).docx", without the parenthesis when
// stelle is empty. The characters that Windows forbids in file names
// (< > : " / \ | ? * and the controls U+0000 to U+001F, see dateien.h) are
// removed, not replaced; white space runs become one blank, the text is cut to
// dateinamenHoechstlaenge code points and then loses trailing dots and blanks
// before ".docx" is appended. So the same inputs always give the same name,
// and the name is at most dateinamenHoechstlaenge + 5 code points.
[[nodiscard]] std::string dateiname(std::string_view name, const zeile& z);
