#include "xmlstrom.h"

#include "aufraeumen.h"

namespace xmlstrom {

void Leser::brichAb(std::string text) {
  if (!fehler_) fehler_ = std::move(text);
  XML_StopParser(parser_, XML_FALSE);
}

void Leser::genug() {
  fertig_ = true;
  XML_StopParser(parser_, XML_FALSE);
}

// The part of the frame that is the same for every handler.
struct Lauf {
  // Documents with a DTD are refused: internal entities are the way to
  // expansion bombs, and no part of an office package needs one.
  static void XMLCALL beiDoctype(void* daten, const XML_Char*, const XML_Char*, const XML_Char*,
                                 int) {
    Leser& l = *static_cast<Leser*>(daten);
    l.dtd_ = true;
    l.brichAb("");
  }
  static void XMLCALL beiEntity(void* daten, const XML_Char*, int, const XML_Char*, int,
                                const XML_Char*, const XML_Char*, const XML_Char*,
                                const XML_Char*) {
    beiDoctype(daten, nullptr, nullptr, nullptr, 0);
  }

  // Why expat stopped. A DTD and too deep nesting also set an empty
  // fehler_, through brichAb(), so they are asked first.
  static Ergebnis<> abbruch(std::string_view teil, std::string_view dtdVerbot, const Leser& l,
                            XML_Parser p) {
    const std::string name(teil);
    if (l.fertig_) return {};
    if (l.dtd_) return fehler(name + " enthält eine DTD; " + std::string(dtdVerbot));
    if (l.tiefe_ > hoechsteTiefe)
      return fehler(name + " ist zu tief verschachtelt (mehr als " + std::to_string(hoechsteTiefe) +
                    " Ebenen)");
    if (l.fehler_) return fehler(*l.fehler_);
    return fehler(name + " ist kein gültiges XML (Zeile " +
                  std::to_string(XML_GetCurrentLineNumber(p)) + ": " +
                  XML_ErrorString(XML_GetErrorCode(p)) + ")");
  }

  // The Quelle writes straight into expat's buffer: no copy of the document
  // is made on the way.
  static Ergebnis<> parse(std::string_view teil, std::string_view dtdVerbot, const Quelle& quelle,
                          Leser& l, XML_Parser p) {
    for (;;) {
      void* puffer = XML_GetBuffer(p, static_cast<int>(stueck));
      if (!puffer) return fehler(std::string(teil) + ": kein Speicher für den XML-Parser");
      const Ergebnis<std::size_t> n = quelle(static_cast<char*>(puffer), stueck);
      if (!n) return std::unexpected(n.error());
      if (XML_ParseBuffer(p, static_cast<int>(*n), *n == 0) != XML_STATUS_OK)
        return abbruch(teil, dtdVerbot, l, p);
      if (*n == 0) return {};
    }
  }

  static Ergebnis<> lies(std::string_view teil, const Quelle& quelle, Leser& l,
                         std::string_view dtdVerbot, XML_StartElementHandler start,
                         XML_EndElementHandler ende, XML_CharacterDataHandler text) {
    XML_Parser p =
        XML_ParserCreate(nullptr);  // the encoding the document declares (UTF-8 by default)
    if (!p) return fehler(std::string(teil) + ": kein Speicher für den XML-Parser");
    Aufraeumen parserFrei([&] { XML_ParserFree(p); });
    l.parser_ = p;
    XML_SetUserData(p, &l);
    XML_SetElementHandler(p, start, ende);
    XML_SetCharacterDataHandler(p, text);
    XML_SetStartDoctypeDeclHandler(p, beiDoctype);
    XML_SetEntityDeclHandler(p, beiEntity);
    return parse(teil, dtdVerbot, quelle, l, p);
  }
};

Ergebnis<> liesMit(std::string_view teil, const Quelle& quelle, Leser& leser,
                   std::string_view dtdVerbot, XML_StartElementHandler start,
                   XML_EndElementHandler ende, XML_CharacterDataHandler text) {
  return Lauf::lies(teil, quelle, leser, dtdVerbot, start, ende, text);
}

}  // namespace xmlstrom
