// Paket: the relationships and part names of an Open Packaging Conventions
// package (.xlsx, .docx): which part a relationship points to, and where a
// part keeps its own relationships.
//
//   paket::beziehungenVon("xl/workbook.xml")            == "xl/_rels/workbook.xml.rels"
//   paket::ordnerVon("xl/workbook.xml")                 == "xl/"
//   paket::teilname("xl/", "worksheets/sheet1.xml")     == "xl/worksheets/sheet1.xml"
//   paket::teilname("xl/", "/buch/../blatt.xml")        == "blatt.xml"
//
// Part names here are ZIP entry names: no leading "/", no percent-decoding;
// looking them up without case is the archive's business
// (archiv::Leser::findeOhneGross).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "xmlstrom.h"

namespace paket {

// One <Relationship>: its Type (a URI; the kind is its last segment, as in
// ".../relationships/worksheet") and its Target as written.
struct Beziehung {
  std::string art, ziel;
};

// The handler for a relationships part (xmlstrom::lies): every
// <Relationship> by its Id; of several with one Id the last counts, and a
// missing attribute reads as "".
struct BeziehungsLeser : xmlstrom::Leser {
  std::map<std::string, Beziehung, std::less<>> nachId;

  void start(std::string_view name, const XML_Char** atts);
  void ende(std::string_view) {}
  void text(std::string_view) {}
};

// The part a relationship's target names: relative to ordner, the folder of
// the relationship's source part (ordnerVon()), or from the package root
// when it begins with "/". "." steps and empty steps drop out, ".." steps
// go up a folder and stop at the root.
[[nodiscard]] std::string teilname(std::string_view ordner, std::string_view ziel);

// The folder of a part with its final "/"; "" for a part at the root.
[[nodiscard]] std::string ordnerVon(std::string_view teil);

// The relationships part of a part: "_rels/<name>.rels" in its folder. The
// package's own relationships, "_rels/.rels", are those of the part "".
[[nodiscard]] std::string beziehungenVon(std::string_view teil);

}  // namespace paket
