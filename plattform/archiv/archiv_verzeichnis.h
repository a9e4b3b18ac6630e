// The reader's own reading of the entries' headers (archiv.h,
// Koepfe::alle): the central directory and each entry's local header, as
// the archive stores them.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "archiv.h"

namespace archiv {

// The headers of the archive's entries in the order of its central
// directory; none where no end record describes a directory that is there
// (Koepfe::alle says which end record counts), or where a record of the
// directory lacks its signature or runs past the archive. A local header
// that is not where the directory says gives no extra fields.
[[nodiscard]] std::optional<std::vector<Kopf>> leseVerzeichnis(std::string_view archiv);

}  // namespace archiv
