/*
 * Walks XML text from one piece of markup to the next without building a tree. TagLeser keeps a
 * read position in its text and hands out tags as offsets into it, which attributwert then uses to
 * find an attribute's value in the same text. Verschachtelung takes the tags in document order and
 * checks that they nest.
 */
#include "vorlage_intern.h"

#include <optional>
#include <string_view>
#include <utility>

namespace {

// The end of the tag that begins at s[lt] == '<' (one past its '>'), with
// quoted attribute values passed over; npos if it does not end.
std::size_t tagEnde(std::string_view s, std::size_t lt) {
  char zitat = 0;
  for (std::size_t i = lt + 1; i < s.size(); ++i) {
    const char c = s[i];
    if (zitat != 0) {
      if (c == zitat) zitat = 0;
    } else if (c == '"' || c == '\'') {
      zitat = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

std::string_view tagName(std::string_view tag) {
  std::size_t ende = 0;
  while (ende < tag.size() && tag[ende] != ' ' && tag[ende] != '>' && tag[ende] != '/' &&
         tag[ende] != '\t' && tag[ende] != '\r' && tag[ende] != '\n')
    ++ende;
  return tag.substr(0, ende);
}

// Markup that is no tag: how it begins, and what ends it. It cannot end
// inside its own beginning, so "<!-->" does not end there.
constexpr std::pair<std::string_view, std::string_view> ohneTag[] = {
    {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};

}  // namespace

std::optional<Tag> TagLeser::naechstesMarkup() {
  const std::size_t lt = s_.find('<', pos_);
  if (lt == std::string_view::npos) return std::nullopt;
  const std::string_view rest = s_.substr(lt);
  for (const auto& [anfang, schluss] : ohneTag) {
    if (!rest.starts_with(anfang)) continue;
    const std::size_t e = s_.find(schluss, lt + anfang.size());
    if (e == std::string_view::npos) return unlesbar();
    pos_ = e + schluss.size();
    return Tag{
        .start = lt, .ende = pos_, .name = {}, .schluss = false, .leer = false, .tag = false};
  }
  // Comments and CDATA sections were matched above, so only declarations such as DOCTYPE get here.
  if (rest.starts_with("<!")) return unlesbar();  // no DTDs in a package part
  const std::size_t gt = tagEnde(s_, lt);
  if (gt == std::string_view::npos) return unlesbar();
  pos_ = gt;
  const bool schluss = rest.starts_with("</");
  const std::size_t name = lt + (schluss ? 2 : 1);
  // Even "<>" has two characters, so gt - 2 never falls before lt.
  return Tag{.start = lt,
             .ende = gt,
             .name = tagName(s_.substr(name, gt - name)),
             .schluss = schluss,
             .leer = !schluss && s_[gt - 2] == '/'};
}

// An empty result means either the end of the markup or unreadable markup; only kaputt_ tells them
// apart.
std::optional<Tag> TagLeser::naechster() {
  for (;;) {
    std::optional<Tag> t = naechstesMarkup();
    if (!t || t->tag) return t;
  }
}

// Moving pos_ to the end makes every later call find nothing, so reading cannot resume behind the
// broken spot.
std::optional<Tag> TagLeser::unlesbar() {
  kaputt_ = true;
  pos_ = s_.size();
  return std::nullopt;
}

// True means no contradiction so far: elements not yet closed remain in offen_.
bool Verschachtelung::nimm(const Tag& t) {
  if (!t.tag) return true;
  if (t.schluss) {
    if (offen_.empty() || offen_.back() != t.name) return false;
    offen_.pop_back();
    return true;
  }
  if (t.name.empty()) return false;
  if (!t.leer) offen_.push_back(t.name);
  return true;
}

// The span excludes the quotes and the value stays escaped as written: <a b="c"> at offset 0 gives
// 6 to 7. The tag must be an opening or empty one from this same s.
std::optional<Spanne> attributwert(std::string_view s, const Tag& t, std::string_view name) {
  constexpr std::string_view leer = " \t\r\n";
  std::size_t pos = t.start + 1 + t.name.size();
  for (;;) {
    pos = s.find_first_not_of(leer, pos);
    // npos is larger than any t.ende, so this comparison also covers a failed search, here and
    // below.
    if (pos >= t.ende || s[pos] == '/' || s[pos] == '>') return std::nullopt;
    const std::size_t gleich = s.find('=', pos);
    if (gleich >= t.ende) return std::nullopt;
    const std::string_view gefunden = s.substr(pos, gleich - pos);
    const std::size_t zitat = s.find_first_not_of(leer, gleich + 1);
    if (zitat >= t.ende || (s[zitat] != '"' && s[zitat] != '\'')) return std::nullopt;
    const std::size_t ende = s.find(s[zitat], zitat + 1);
    if (ende >= t.ende) return std::nullopt;
    // Cutting at the first blank lets b = "c" match the name b.
    if (gefunden.substr(0, gefunden.find_first_of(leer)) == name) return Spanne{zitat + 1, ende};
    pos = ende + 1;
  }
}
