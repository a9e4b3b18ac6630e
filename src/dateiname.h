// The file name of one letter, without a folder.
#pragma once

#include <string>
#include <string_view>

#include "bewerbungsliste.h"

// "Anschreiben <name> – <firma> (<stelle>).docx", without the parenthesis when
// stelle is empty. The characters that Windows forbids in file names
// (< > : " / \ | ? * and the controls U+0000 to U+001F) are removed, not
// replaced; white space runs become one blank, the text is cut to 120 code
// points and then loses trailing dots and blanks before ".docx" is appended.
// So the same inputs always give the same name, and the name is at most 125
// code points.
[[nodiscard]] std::string dateiname(std::string_view name, const zeile& z);
