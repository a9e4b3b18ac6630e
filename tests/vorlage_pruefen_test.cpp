#include "vorlage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archiv.h"
#include "dateien.h"
#include "vorlage_intern.h"
#include "vorlagentest.h"

namespace {

// Every template that no letter can be written from is refused at opening,
// by its cause told from the bytes, in words that say what to do.
TEST_F(Brief, FehlerDerVorlage) {
  struct Fall {
    std::string vorlage;
    std::string grund;
  };
  // The platform's own text stands unchanged behind the colon. Beside the
  // letters' folder, which opening must leave empty: what Explorer's "New >
  // Word document" leaves until Word first saves it, and a package without
  // any entry.
  const std::string fehlt = vorlage("fehlt.docx");
  const std::string leer = dateien::text(ordner_) + "_leer.docx";
  const std::string ohneEintraege = dateien::text(ordner_) + "_ohne.docx";
  ASSERT_TRUE(dateien::Datei::erzeuge(leer).value().schliesse());
  ASSERT_TRUE(dateien::Datei::erzeuge(ohneEintraege)
                  .value()
                  .schreibe(std::string("PK\x05\x06", 4) + std::string(18, '\0')));
  const std::string reparieren =
      "Öffnen Sie die Vorlage in Word, lassen Sie Word sie wiederherstellen und speichern Sie sie "
      "noch einmal als .docx, oder nehmen Sie eine heile Kopie, etwa aus einer Sicherung.";
  const auto beschaedigt = [&](std::string_view eintrag, std::string_view was) {
    return "der Eintrag \"" + std::string(eintrag) + "\" ist beschädigt: " + std::string(was) +
           ". " + reparieren;
  };
  const auto keinWord = [](std::string_view was) {
    return "die Datei ist " + std::string(was) +
           ", kein Word-Dokument. Nehmen Sie als Vorlage ein Word-Dokument (.docx), etwa wieder "
           "die Beispielvorlage.";
  };
  const std::string unbekannt =
      " ist mit einem unbekannten Verfahren gepackt. Nehmen Sie die Vorlage, wie Word sie "
      "gespeichert hat, oder packen Sie sie mit dem Verfahren „Deflate“ neu.";
  const std::vector<Fall> faelle = {
      {fehlt, dateien::liesGanz(fehlt).error().text},
      {leer,
       "die Datei ist leer. Öffnen Sie sie in Word, schreiben Sie Ihren Brief hinein und "
       "speichern Sie sie, oder nehmen Sie wieder die Beispielvorlage."},
      // Compound files: Word 97-2003, as LibreOffice writes it, and a .docx
      // that Word encrypted with a password to open.
      {vorlage("alt.docx"),
       "die Datei ist ein Word-Dokument im alten Format .doc, sie trägt nur die Endung .docx. "
       "Öffnen Sie sie in Word und speichern Sie sie mit Datei → Speichern unter als "
       "„Word-Dokument (*.docx)“."},
      {vorlage("verschluesselt.docx"),
       "die Datei ist mit einem Kennwort zum Öffnen verschlüsselt. Öffnen Sie sie in Word mit dem "
       "Kennwort, löschen Sie es unter Datei → Informationen → Dokument schützen → Mit Kennwort "
       "verschlüsseln und speichern Sie die Vorlage."},
      // No ZIP archive: cut off, its directory damaged, or RTF.
      {vorlage("abgeschnitten.docx"),
       "die Datei ist unvollständig: ihr Ende fehlt, wohl weil sie nicht ganz kopiert oder "
       "heruntergeladen wurde. Kopieren Sie die Vorlage noch einmal von dort, wo sie herkommt, "
       "oder nehmen Sie eine heile Kopie, etwa aus einer Sicherung."},
      {vorlage("verzeichnis.docx"),
       "die Datei ist beschädigt: ihr Inhaltsverzeichnis lässt sich nicht lesen. " + reparieren},
      {vorlage("rtf.docx"),
       "die Datei ist kein Word-Dokument im Format .docx, sie trägt nur diese Endung. Öffnen Sie "
       "sie in dem Programm, mit dem sie geschrieben wurde, und speichern Sie sie dort als "
       "Word-Dokument (.docx)."},
      // ZIP archives without word/document.xml.
      {vorlage("opendocument.docx"),
       "die Datei ist ein OpenDocument-Text (.odt), etwa aus LibreOffice, sie trägt nur die "
       "Endung .docx. Öffnen Sie sie in LibreOffice Writer und speichern Sie sie mit Datei → "
       "Speichern unter als „Word 2007–365 (.docx)“."},
      {vorlage("calc.docx"), keinWord("eine Tabelle aus LibreOffice Calc (.ods)")},
      {std::string(TESTDATEN) + "/mappe/allerlei.xlsx",
       keinWord("eine Excel-Arbeitsmappe (.xlsx)")},
      {vorlage("praesentation.docx"), keinWord("eine PowerPoint-Präsentation (.pptx)")},
      {vorlage("ordner.docx"),
       "die Datei ist ein ZIP-Archiv mit dem ganzen Ordner \"Anschreiben_Vorlage\" darin, kein "
       "Word-Dokument. Nehmen Sie die ursprüngliche .docx-Datei, oder packen Sie nur den Inhalt "
       "dieses Ordners (alles darin markieren, dann „Senden an → ZIP-komprimierter Ordner“) und "
       "benennen Sie die neue ZIP-Datei in .docx um."},
      {ohneEintraege,
       "die Datei ist ein ZIP-Archiv, aber kein Word-Dokument: das Hauptdokument "
       "word/document.xml fehlt. Nehmen Sie als Vorlage ein Word-Dokument (.docx), etwa wieder "
       "die Beispielvorlage."},
      // Entries no letter can take; the first in the template's order is
      // named.
      {vorlage("deflate64.docx"), "der Eintrag \"word/document.xml\"" + unbekannt},
      {vorlage("lzma.docx"), "der Eintrag \"word/media/bild.bin\"" + unbekannt},
      {vorlage("bzip2.docx"), "der Eintrag \"word/media/bild.bin\"" + unbekannt},
      {vorlage("kennwort.docx"),
       "der Eintrag \"word/settings.xml\" ist mit einem Kennwort geschützt, das ein Packprogramm "
       "wie 7-Zip gesetzt hat. Nehmen Sie die Vorlage ohne Kennwort, wie Word sie gespeichert "
       "hat."},
      {vorlage("doppelt.docx"),
       "der Eintrag \"word/styles.xml\" steht zweimal darin. " + reparieren},
      // Entries whose content is damaged: a stored one and a compressed one
      // that letters would take as they are, both verified.
      {vorlage("kaputt.docx"), beschaedigt("word/media/bild.bin", "seine Prüfsumme stimmt nicht")},
      {vorlage("kaputt_gepackt.docx"),
       beschaedigt("word/falsche_summe.xml", "seine Prüfsumme stimmt nicht")},
      {vorlage("styles_daten.docx"),
       beschaedigt("word/styles.xml", "seine gepackten Daten sind ungültig")},
      {vorlage("styles_gross.docx"),
       beschaedigt("word/styles.xml", "er ist entpackt größer, als die Datei angibt")},
      {vorlage("styles_klein.docx"),
       beschaedigt("word/styles.xml", "er ist entpackt kleiner, als die Datei angibt")},
      {vorlage("styles_unlesbar.docx"),
       beschaedigt("word/styles.xml", "er lässt sich nicht lesen")},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.vorlage);
    const auto r = Vorlage::oeffne(f.vorlage);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "die Vorlage " + dateien::zitiert(f.vorlage) +
                                  " lässt sich nicht öffnen: " + f.grund);
    EXPECT_TRUE(dateienImOrdner().empty());
  }
  (void)dateien::loesche(leer);
  (void)dateien::loesche(ohneEintraege);
}

// An entry over the size the program reads (archiv::groessterEintrag), in
// words; a fixture would inflate to more than 1 GiB.
TEST(Vorlage, EintragUeberDerGrenze) {
  const archiv::Mangel m{archiv::Mangel::Art::ueberGrenze, {}};
  EXPECT_EQ(mangelhaft("word/media/film.mp4", m).error().text,
            "der Eintrag \"word/media/film.mp4\" ist entpackt größer als 1 GB, mehr, als das "
            "Programm liest. Nehmen Sie große Bilder oder Videos aus der Vorlage heraus und "
            "speichern Sie sie noch einmal.");
}

}  // namespace
