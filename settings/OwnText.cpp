#include "settings/OwnText.h"

#include "settings/Language.h"

namespace qel {
namespace {

struct TOwnRow {
  TOwnText id;
  const char* DEU;
  const char* ENG;
  const char* FRA;
};

// One row per text. Keep each feature's rows in its own block.
constexpr TOwnRow kOwnTexts[] = {
    {otNone, "", "", ""},

    // Causes of failures and early ends of an input (100..199).
    {otNotARecordFile, "keine Aufzeichnungsdatei (%1)", "not a record file (%1)",
     "pas un fichier d’enregistrement (%1)"},
    {otNoHeaderBlock, "kein Kopfblock", "no header block", "pas de bloc d’en-tête"},
    {otWrongSignature, "falsche Signatur", "wrong signature", "signature incorrecte"},
    {otDamagedHeader, "Kopfblock beschädigt", "damaged header block", "bloc d’en-tête endommagé"},
    {otIsTheInput, "ist die Eingabedatei", "is the input file", "est le fichier d’entrée"},
    {otDamagedBlock, "Block %1 (Typ %2) beschädigt: ein Wert reicht über sein Ende hinaus",
     "block %1 (type %2) is damaged: a value runs past its end",
     "bloc %1 (type %2) endommagé : une valeur dépasse sa fin"},
    {otTooManyChannels, "mehr als %1 Kanäle", "more than %1 channels", "plus de %1 voies"},
    {otStopped, "auf Wunsch abgebrochen", "stopped on request", "arrêté à la demande"},
    {otWarning, "Warnung", "warning", "avertissement"},
    {otEndCutOff,
     "abgeschnitten bei Byte %1 von %2, nach Block %3 und %4 Zeilen; jede Zeile davor wurde übernommen",
     "cut off at byte %1 of %2, after block %3 and %4 rows; every row before it was kept",
     "tronqué à l’octet %1 sur %2, après le bloc %3 et %4 lignes ; toutes les lignes précédentes sont "
     "conservées"},
    {otEndDamaged,
     "beschädigt bei Byte %1 von %2, nach Block %3 und %4 Zeilen; jede Zeile davor wurde übernommen",
     "damaged at byte %1 of %2, after block %3 and %4 rows; every row before it was kept",
     "endommagé à l’octet %1 sur %2, après le bloc %3 et %4 lignes ; toutes les lignes précédentes sont "
     "conservées"},
    {otEndReadError,
     "Lesefehler bei Byte %1 von %2 (%5), nach Block %3 und %4 Zeilen; jede Zeile davor wurde übernommen",
     "read error at byte %1 of %2 (%5), after block %3 and %4 rows; every row before it was kept",
     "erreur de lecture à l’octet %1 sur %2 (%5), après le bloc %3 et %4 lignes ; toutes les lignes "
     "précédentes sont conservées"},
    {otTrailingBytes, "%1 Bytes nach dem Ende der Aufzeichnung übergangen",
     "%1 bytes after the end of the record ignored", "%1 octets après la fin de l’enregistrement ignorés"},
    {otShortCutOff, "Eingabe abgeschnitten", "Input cut off", "Entrée tronquée"},
    {otShortDamaged, "Eingabe beschädigt", "Input damaged", "Entrée endommagée"},
    {otShortReadError, "Lesefehler der Eingabe", "Input read error", "Erreur de lecture"},

    // Channel finding, statistics, preview and progress (200..299).
    {otFilterHint, "Filter: Modul, Sensor, Einheit", "Filter: module, sensor, unit", "Filtre : module, capteur, unité"},
    {otTickedOf, "%1 von %2 Kanälen", "%1 of %2 channels", "%1 canaux sur %2"},
    {otTickShown, "Alle", "All", "Tous"},
    {otUntickShown, "Keine", "None", "Aucun"},
    {otInvertShown, "Umkehren", "Invert", "Inverser"},
    {otTickModule, "Alle Kanäle von %1 anhaken", "Tick every channel of %1", "Cocher tous les canaux de %1"},
    {otUntickModule, "Kein Kanal von %1", "Untick every channel of %1", "Décocher tous les canaux de %1"},
    {otFilled, "Gefüllt", "Filled", "Remplies"},
    {otMin, "Min", "Min", "Min"},
    {otMax, "Max", "Max", "Max"},
    {otTrend, "Verlauf", "Trend", "Allure"},
    {otRowSpan, "Zeilen %1 bis %2, Dauer %3", "rows %1 to %2, duration %3", "lignes du %1 au %2, durée %3"},
    {otPreview, "Vorschau", "Preview", "Aperçu"},
    {otTimeLeft, "%1 %, noch %2", "%1 %, %2 left", "%1 %, reste %2"},
    {otDropRefused, "Nur eine .qel-Datei kann hier abgelegt werden", "Only one .qel file can be dropped here",
     "Seul un fichier .qel peut être déposé ici"},
    {otDragToRange, "Ziehen wählt den Zeitbereich", "Drag to choose the time range",
     "Faites glisser pour choisir la plage horaire"},
    {otFirstRow, "Erste Zeile", "First row", "Première ligne"},
    {otLastRow, "Letzte Zeile", "Last row", "Dernière ligne"},
    {otDuration, "Dauer", "Duration", "Durée"},

    // Time ranges, CSV export and many files (300..399).
    {otNoRowInRange, "keine Zeile im Zeitbereich", "no row in the time range", "aucune ligne dans la plage horaire"},
    {otNoChannelMatches, "kein Kanal passt zu --select", "no channel matches --select",
     "aucun canal ne correspond à --select"},
    {otFilesDone, "%1 von %2 Dateien", "%1 of %2 files", "%1 fichiers sur %2"},
    {otRangeFrom, "Von", "From", "De"},
    {otRangeTo, "Bis", "To", "À"},

    // Packaging and installation (400..499).

    // Whole output files and batches (600..699).
    {otNotWritten, "%1 nicht geschrieben; eine frühere Datei dieses Namens bleibt unverändert",
     "%1 not written; an earlier file of that name is untouched",
     "%1 non écrit ; un fichier antérieur de ce nom reste intact"},
    {otFinishedBefore, "davor fertiggestellte Dateien: %1", "files finished before it: %1",
     "fichiers terminés avant : %1"},
    {otOutputsMeet, "%1 und %2 würden beide %3 schreiben", "%1 and %2 would both write %3",
     "%1 et %2 écriraient tous deux %3"},
    {otInputInOutputs, "die Ausgabe von %2 würde die Eingabe %1 überschreiben",
     "the output of %2 would overwrite the input %1", "la sortie de %2 écraserait l’entrée %1"},
};

}  // namespace

std::string OwnText(TOwnText id) {
  for (const TOwnRow& row : kOwnTexts) {
    if (row.id != id) continue;
    switch (iLanguage) {
      case 1: return row.ENG;
      case 2: return row.FRA;
      default: return row.DEU;
    }
  }
  return std::string();
}

std::string FormatOwnText(TOwnText id, std::initializer_list<std::string> args) {
  std::string text = OwnText(id);
  int number = 1;
  for (const std::string& arg : args) {
    const std::string mark = "%" + std::to_string(number++);
    if (const size_t at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), arg);
  }
  return text;
}

}  // namespace qel
