// What a word-processing part says, read through a real XML parser (expat):
// for tests that look at the text of a template or a letter rather than at
// its markup.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The visible text of each paragraph (the character data of its w:t
// elements), in the order the paragraphs start; nested paragraphs (text
// boxes) are paragraphs of their own. std::nullopt when xml is not
// well-formed.
[[nodiscard]] std::optional<std::vector<std::string>> absatzTexte(std::string_view xml);
