// XML-Strom: one XML document streamed through expat into a handler, chunk
// by chunk, so that memory holds what the handler keeps and one chunk of
// the document, never the whole of it.
//
//   struct Zellen : xmlstrom::Leser {
//     int anzahl = 0;
//     void start(std::string_view name, const XML_Char**) { if (name == "c") ++anzahl; }
//     void ende(std::string_view) {}
//     void text(std::string_view) {}
//   };
//   Zellen z;
//   auto e = xmlstrom::lies("xl/worksheets/sheet1.xml", quelle, z, "das ist hier nicht erlaubt");
//
// A handler derives from Leser and has three members, called in document
// order: start(name, atts) for a start tag, ende(name) for an end tag, and
// text(s) for character data, which may come in several pieces. Names come
// without their namespace prefix ("c" for "x:c"); atts is expat's list of
// name and value pairs, ending in a null pointer, names with their prefix
// (attribut() looks one up without it). The document is read in the
// encoding it declares, UTF-8 by default, and the handler sees UTF-8.
//
// lies() fails, naming the document by the teil it is given, with
//   "<teil> ist kein gültiges XML (Zeile 1: mismatched tag)"   (expat's text)
//   "<teil> enthält eine DTD; <dtdVerbot>"   (the caller's words for why it
//                                            refuses one)
//   "<teil> ist zu tief verschachtelt (mehr als <hoechsteTiefe> Ebenen)"
//   "<teil>: kein Speicher für den XML-Parser"
// with the text a handler gave brichAb(), and with the Quelle's errors as
// they are. A document with a DTD is always refused, at its DOCTYPE, so
// entities are never declared and cannot expand; nesting is bounded because
// expat keeps every open element.
#pragma once

#include <expat.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "fehler.h"

namespace xmlstrom {

// Writes the next bytes of the document to ziel, at most n, and returns how
// many; 0 at the end.
using Quelle = std::function<Ergebnis<std::size_t>(char* ziel, std::size_t n)>;

// Bytes asked of the Quelle at a time.
inline constexpr std::size_t stueck = 64 * 1024;

// Deepest nesting of elements accepted; no part of an office package nests
// more than a few dozen levels.
inline constexpr std::size_t hoechsteTiefe = 1000;

// The base of every handler: how it ends the reading early.
class Leser {
 protected:
  // Ends the reading with this error; the first one given counts.
  void brichAb(std::string text);
  // Ends the reading without error: the handler has all it needs, and the
  // rest of the document is neither read nor checked.
  void genug();

 private:
  template <class H>
  friend struct Rueckrufe;
  friend struct Lauf;  // the frame, in xmlstrom.cpp

  std::optional<std::string> fehler_;  // set by brichAb()
  bool fertig_ = false;                // set by genug()
  bool dtd_ = false;
  std::size_t tiefe_ = 0;  // elements open at this point
  XML_Parser parser_ = nullptr;
};

// The name without its namespace prefix, in one pass (this runs for every
// element and attribute of a sheet).
inline std::string_view lokal(const XML_Char* name) {
  const char* anfang = name;
  const char* p = name;
  for (; *p; ++p)
    if (*p == ':') anfang = p + 1;
  return {anfang, static_cast<std::size_t>(p - anfang)};
}

// An attribute value as a view, measured inline, and names compared inline:
// both are short, and a call to strlen or memcmp for each costs more than
// the loop (this runs for every cell).
inline std::string_view ansicht(const XML_Char* s) {
  const char* p = s;
  while (*p) ++p;
  return {s, static_cast<std::size_t>(p - s)};
}

template <std::size_t N>
bool ist(std::string_view a, const char (&b)[N]) {
  if (a.size() != N - 1) return false;
  for (std::size_t i = 0; i + 1 < N; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The value of the attribute whose name without prefix is name; "" if there
// is none.
inline std::string_view attribut(const XML_Char** atts, std::string_view name) {
  for (; *atts; atts += 2)
    if (lokal(atts[0]) == name) return atts[1];
  return {};
}

// expat's callbacks for a handler of type H: the user data is the handler
// as a Leser.
template <class H>
struct Rueckrufe {
  static void XMLCALL start(void* daten, const XML_Char* name, const XML_Char** atts) {
    Leser& l = *static_cast<Leser*>(daten);
    if (++l.tiefe_ > hoechsteTiefe) return l.brichAb("");
    static_cast<H&>(l).start(lokal(name), atts);
  }
  static void XMLCALL ende(void* daten, const XML_Char* name) {
    Leser& l = *static_cast<Leser*>(daten);
    --l.tiefe_;
    static_cast<H&>(l).ende(lokal(name));
  }
  static void XMLCALL text(void* daten, const XML_Char* s, int laenge) {
    static_cast<H&>(*static_cast<Leser*>(daten))
        .text(std::string_view(s, static_cast<std::size_t>(laenge)));
  }
};

// The frame of lies() for any handler, given the callbacks of its type.
[[nodiscard]] Ergebnis<> liesMit(std::string_view teil, const Quelle& quelle, Leser& leser,
                                 std::string_view dtdVerbot, XML_StartElementHandler start,
                                 XML_EndElementHandler ende, XML_CharacterDataHandler text);

// Streams the document that quelle gives, stueck bytes at a time, into h.
// dtdVerbot ends the message for a document with a DTD. Errors: see above.
template <class H>
[[nodiscard]] Ergebnis<> lies(std::string_view teil, const Quelle& quelle, H& h,
                              std::string_view dtdVerbot) {
  return liesMit(teil, quelle, h, dtdVerbot, Rueckrufe<H>::start, Rueckrufe<H>::ende,
                 Rueckrufe<H>::text);
}

}  // namespace xmlstrom
