// The workbook's shared strings, and the escapes of any cell text.
#include "mappe_intern.h"

namespace mappe {

namespace {

using xmlstrom::ist;

// Shared strings: <si> with a <t>, or rich-text runs <r><t>; phonetic runs
// <rPh> are readings, not text.
struct TextLeser : xmlstrom::Leser {
  Texte texte;
  std::string aktuell;
  // These are depth counters, not flags: a reading's own <t> inside <rPh> raises inT as well, so
  // text() has to ask for both.
  int inT = 0, inPhonetik = 0;
  void start(std::string_view name, const XML_Char**) {
    if (ist(name, "t"))
      ++inT;
    else if (ist(name, "rPh"))
      ++inPhonetik;
    else if (ist(name, "si"))
      aktuell.clear();
  }
  void ende(std::string_view name) {
    if (ist(name, "t")) {
      --inT;
    } else if (ist(name, "rPh")) {
      --inPhonetik;
    } else if (ist(name, "si")) {
      // Decoding waits for the end of the <si>, because character data may come in pieces that
      // split an escape.
      aktuell = entschluesselt(std::move(aktuell));
      if (texte.size() >= hoechstensEintraege ||
          texte.puffer.size() + aktuell.size() > hoechstensTextbytes)
        return brichAb("die gemeinsamen Texte der Mappe sind zu groß");
      // The start is the buffer's size before the text goes in, so this entry has to come before
      // the append. An empty <si> gets one too, with length 0, which keeps later indexes right.
      texte.stellen.emplace_back(static_cast<std::uint32_t>(texte.puffer.size()),
                                 static_cast<std::uint32_t>(aktuell.size()));
      texte.puffer += aktuell;
      aktuell.clear();
    }
  }
  void text(std::string_view s) {
    if (inT == 0 || inPhonetik > 0) return;
    // Checked for each piece, so that one endless text cannot outgrow the limit before its </si>.
    if (texte.puffer.size() + aktuell.size() + s.size() > hoechstensTextbytes)
      return brichAb("die gemeinsamen Texte der Mappe sind zu groß");
    aktuell.append(s);
  }
};

}  // namespace

std::string entschluesselt(std::string s) {
  if (s.find("_x") == std::string::npos) return s;
  // Seven bytes from i, with all four digits consumed: "_x12G4_" stops at G and is no escape. wert
  // counts only on true.
  const auto einheit = [&](std::size_t i, unsigned& wert) {
    if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return false;
    const auto [p, ec] = std::from_chars(s.data() + i + 2, s.data() + i + 6, wert, 16);
    return ec == std::errc() && p == s.data() + i + 6;
  };
  std::string aus;
  aus.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    unsigned wert = 0;
    if (!einheit(i, wert)) {
      aus += s[i++];
      continue;
    }
    // Decoded output is not scanned again: "_x005F_x0041_" becomes "_" and then the plain rest,
    // "_x0041_".
    i += 7;
    unsigned tief = 0;
    if (wert >= 0xD800 && wert < 0xDC00 && einheit(i, tief) && tief >= 0xDC00 && tief < 0xE000) {
      // For "_xD83D__xDE00_" this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      wert = 0x10000 + ((wert - 0xD800) << 10) + (tief - 0xDC00);
      i += 7;
    }
    text::haengeAn(aus, static_cast<char32_t>(wert));
  }
  return aus;
}

Ergebnis<Texte> liesTexte(const Mappe::Inhalt& m, const std::string& teil) {
  TextLeser leser;
  if (auto e = m.lies(teil, leser, hoechstensEntpackt); !e) return std::unexpected(e.error());
  return std::move(leser.texte);
}

}  // namespace mappe
