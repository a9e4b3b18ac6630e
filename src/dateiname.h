// The file name of one letter, without a folder.
#pragma once

#include <string>
#include <string_view>

#include "bewerbungsliste.h"

// "Anschreiben <name> – <firma> (<stelle>).docx": characters that Windows
// forbids (< > : " / \ | ? * and U+0000..U+001F) removed, white space runs
// made one blank, cut to 120 code points, trailing dots and blanks removed.
// The same inputs always give the same name; the part before ".docx" is at
// most 120 code points long.
[[nodiscard]] std::string dateiname(std::string_view name, const zeile& z);
