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

    // Time ranges, CSV export and many files (300..399).
    {otNoRowInRange, "keine Zeile im Zeitbereich", "no row in the time range", "aucune ligne dans la plage horaire"},
    {otNoChannelMatches, "kein Kanal passt zu --select", "no channel matches --select",
     "aucun canal ne correspond à --select"},
    {otFilesDone, "%1 von %2 Dateien", "%1 of %2 files", "%1 fichiers sur %2"},
    {otRangeFrom, "Von", "From", "De"},
    {otRangeTo, "Bis", "To", "À"},

    // Packaging and installation (400..499).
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
