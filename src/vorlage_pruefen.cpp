// Why a template cannot be used, told from its bytes, in the user's words:
// what happened, then what to do.
#include "vorlage_intern.h"

#include <array>
#include <string>
#include <utility>

#include "archiv.h"
#include "text.h"

namespace {

// What to do about a damaged template: Word offers to repair a package it
// cannot read, and a copy from before the damage is whole.
constexpr std::string_view reparieren =
    "Öffnen Sie die Vorlage in Word, lassen Sie Word sie wiederherstellen und speichern Sie sie "
    "noch einmal als .docx, oder nehmen Sie eine heile Kopie, etwa aus einer Sicherung.";

// What to do about a file that is no Word document at all.
constexpr std::string_view wordDokumentNehmen =
    "Nehmen Sie als Vorlage ein Word-Dokument (.docx), etwa wieder die Beispielvorlage.";

// The first bytes of a compound file, the container of Word 97-2003 and of
// a document that Word encrypted with a password to open.
constexpr std::string_view verbundSignatur = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// Whether the compound file b holds a stream of this (ASCII) name. A
// directory entry takes 128 bytes, and every directory sector lies behind
// the 512-byte header at a multiple of 128 bytes, so each such slot is
// looked at: the name in UTF-16LE with its terminating zero, its length in
// bytes at offset 64, and the type "stream" (2) at offset 66.
bool hatStrom(std::string_view b, std::string_view name) {
  constexpr std::size_t kopf = 512, eintrag = 128, laengeFeld = 64, artFeld = 66;
  constexpr char strom = 2;
  std::string utf16;
  for (const char c : name) utf16 += {c, '\0'};
  utf16 += {'\0', '\0'};
  const auto byte = [b](std::size_t i) { return std::size_t{static_cast<unsigned char>(b[i])}; };
  for (std::size_t pos = kopf; pos + eintrag <= b.size(); pos += eintrag) {
    const std::size_t laenge = byte(pos + laengeFeld) | byte(pos + laengeFeld + 1) << 8;
    if (b.compare(pos, utf16.size(), utf16) == 0 && laenge == utf16.size() &&
        b[pos + artFeld] == strom)
      return true;
  }
  return false;
}

// A compound file: an encrypted .docx holds the streams of its encryption
// (MS-OFFCRYPTO); anything else with this signature is taken for a .doc.
std::unexpected<Fehler> verbunddatei(std::string_view bytes) {
  if (hatStrom(bytes, "EncryptionInfo") && hatStrom(bytes, "EncryptedPackage"))
    return fehler(
        "die Datei ist mit einem Kennwort zum Öffnen verschlüsselt. Öffnen Sie sie in Word mit "
        "dem Kennwort, löschen Sie es unter Datei → Informationen → Dokument schützen → Mit "
        "Kennwort verschlüsseln und speichern Sie die Vorlage.");
  return fehler(
      "die Datei ist ein Word-Dokument im alten Format .doc, sie trägt nur die Endung .docx. "
      "Öffnen Sie sie in Word und speichern Sie sie mit Datei → Speichern unter als "
      "„Word-Dokument (*.docx)“.");
}

// OpenDocument packages other than text, by the start of their mimetype
// entry, and other Office packages, by the part only they have.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> odfArten = {{
    {"application/vnd.oasis.opendocument.spreadsheet", "eine Tabelle aus LibreOffice Calc (.ods)"},
    {"application/vnd.oasis.opendocument.presentation",
     "eine Präsentation aus LibreOffice Impress (.odp)"},
}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> officeArten = {{
    {"xl/workbook.xml", "eine Excel-Arbeitsmappe (.xlsx)"},
    {"ppt/presentation.xml", "eine PowerPoint-Präsentation (.pptx)"},
}};

std::unexpected<Fehler> anderesDokument(std::string_view was) {
  return fehler("die Datei ist " + std::string(was) + ", kein Word-Dokument. " +
                std::string(wordDokumentNehmen));
}

// The content of an OpenDocument package's mimetype entry; empty where
// there is none.
std::string mimetype(const archiv::Leser& paket) {
  for (std::size_t i = 0; i < paket.eintraege().size(); ++i) {
    if (paket.eintraege()[i].name != "mimetype") continue;
    constexpr std::uint64_t laengster = 256;
    auto gelesen = paket.liesGanz(i, laengster);
    return gelesen ? std::move(gelesen->inhalt) : std::string();
  }
  return {};
}

}  // namespace

std::unexpected<Fehler> keinPaket(std::string_view bytes) {
  if (bytes.starts_with(verbundSignatur)) return verbunddatei(bytes);
  switch (archiv::keinArchiv(bytes)) {
    case archiv::KeinArchiv::leer:
      return fehler(
          "die Datei ist leer. Öffnen Sie sie in Word, schreiben Sie Ihren Brief hinein und "
          "speichern Sie sie, oder nehmen Sie wieder die Beispielvorlage.");
    case archiv::KeinArchiv::abgeschnitten:
      return fehler(
          "die Datei ist unvollständig: ihr Ende fehlt, wohl weil sie nicht ganz kopiert oder "
          "heruntergeladen wurde. Kopieren Sie die Vorlage noch einmal von dort, wo sie herkommt, "
          "oder nehmen Sie eine heile Kopie, etwa aus einer Sicherung.");
    case archiv::KeinArchiv::beschaedigt:
      return fehler("die Datei ist beschädigt: ihr Inhaltsverzeichnis lässt sich nicht lesen. " +
                    std::string(reparieren));
    case archiv::KeinArchiv::fremd: break;
  }
  return fehler(
      "die Datei ist kein Word-Dokument im Format .docx, sie trägt nur diese Endung. Öffnen Sie "
      "sie in dem Programm, mit dem sie geschrieben wurde, und speichern Sie sie dort als "
      "Word-Dokument (.docx).");
}

std::unexpected<Fehler> ohneHauptdokument(const archiv::Leser& paket) {
  const std::string art = mimetype(paket);
  if (art.starts_with("application/vnd.oasis.opendocument.text"))
    return fehler(
        "die Datei ist ein OpenDocument-Text (.odt), etwa aus LibreOffice, sie trägt nur die "
        "Endung .docx. Öffnen Sie sie in LibreOffice Writer und speichern Sie sie mit Datei → "
        "Speichern unter als „Word 2007–365 (.docx)“.");
  for (const auto& [merkmal, was] : odfArten)
    if (art.starts_with(merkmal)) return anderesDokument(was);
  constexpr std::string_view imOrdner = "/word/document.xml";
  for (const archiv::Kopf& k : paket.eintraege()) {
    if (!k.name.ends_with(imOrdner)) continue;
    const std::string ordner = k.name.substr(0, k.name.size() - imOrdner.size());
    return fehler("die Datei ist ein ZIP-Archiv mit dem ganzen Ordner " + text::zitiert(ordner) +
                  " darin, kein Word-Dokument. Nehmen Sie die ursprüngliche .docx-Datei, oder "
                  "packen Sie nur den Inhalt dieses Ordners (alles darin markieren, dann „Senden "
                  "an → ZIP-komprimierter Ordner“) und benennen Sie die neue ZIP-Datei in .docx "
                  "um.");
  }
  for (const auto& [teil, was] : officeArten)
    for (const archiv::Kopf& k : paket.eintraege())
      if (k.name == teil) return anderesDokument(was);
  return fehler(
      "die Datei ist ein ZIP-Archiv, aber kein Word-Dokument: das Hauptdokument "
      "word/document.xml fehlt. " +
      std::string(wordDokumentNehmen));
}

// Word writes and reads only Stored and Deflate in a .docx; what else
// libzip reads depends on how it was built (Debian's reads bzip2, the
// Windows build does not), so nothing else is read anywhere. The writer
// takes each name once.
Ergebnis<> pruefeKopf(const archiv::Leser& paket, std::size_t i,
                      std::unordered_set<std::string_view>& namen) {
  const std::string& name = paket.eintraege()[i].name;
  const archiv::Angaben a = paket.angabenVon(i);
  if (a.verschluesselt)
    return fehler("der Eintrag " + text::zitiert(name) +
                  " ist mit einem Kennwort geschützt, das ein Packprogramm wie 7-Zip gesetzt hat. "
                  "Nehmen Sie die Vorlage ohne Kennwort, wie Word sie gespeichert hat.");
  if (a.methode != archiv::gespeichert && a.methode != archiv::deflate)
    return fehler("der Eintrag " + text::zitiert(name) +
                  " ist mit einem unbekannten Verfahren gepackt. Nehmen Sie die Vorlage, wie Word "
                  "sie gespeichert hat, oder packen Sie sie mit dem Verfahren „Deflate“ neu.");
  if (!namen.insert(name).second)
    return fehler("der Eintrag " + text::zitiert(name) + " steht zweimal darin. " +
                  std::string(reparieren));
  return {};
}

std::unexpected<Fehler> mangelhaft(std::string_view name, const archiv::Mangel& m) {
  const std::string eintrag = "der Eintrag " + text::zitiert(name);
  switch (m.art) {
    case archiv::Mangel::Art::unlesbar: break;
    case archiv::Mangel::Art::daten:
      return fehler(eintrag + " ist beschädigt: seine gepackten Daten sind ungültig. " +
                    std::string(reparieren));
    case archiv::Mangel::Art::pruefsumme:
      return fehler(eintrag + " ist beschädigt: seine Prüfsumme stimmt nicht. " +
                    std::string(reparieren));
    case archiv::Mangel::Art::ueberAngabe:
      return fehler(eintrag + " ist beschädigt: er ist entpackt größer, als die Datei angibt. " +
                    std::string(reparieren));
    case archiv::Mangel::Art::unterAngabe:
      return fehler(eintrag + " ist beschädigt: er ist entpackt kleiner, als die Datei angibt. " +
                    std::string(reparieren));
    case archiv::Mangel::Art::ueberGrenze:
      return fehler(eintrag +
                    " ist entpackt größer als 1 GB, mehr, als das Programm liest. Nehmen Sie "
                    "große Bilder oder Videos aus der Vorlage heraus und speichern Sie sie noch "
                    "einmal.");
  }
  return fehler(eintrag + " ist beschädigt: er lässt sich nicht lesen. " + std::string(reparieren));
}
