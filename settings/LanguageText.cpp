/*
 * Answers texts by number from a fixed table in three languages, with a second array of pointers
 * laid over it row by row. LoadText finds the row with RowOf, takes the pointer PatchResText has
 * stored there, and without one falls back to StringTableText. kLanguageRes and gPatched share the
 * same row index, so they must keep the same size. PatchResText stores the pointer alone, which is
 * why the text behind it has to outlive later LoadText calls; FormatText edits the copy that
 * LoadText returns.
 */
#include "settings/LanguageText.h"

#include <array>
#include <atomic>
#include <unordered_map>

namespace qel {
namespace {

// Columns follow TLanguageRes: number, English, German, French. Language index 0 is German all the
// same, and two texts swapped here would still compile. The size is fixed at 49: a further row
// needs it raised, and a size above the list's length would add rows of number 0 with null texts.
constexpr std::array<TLanguageRes, 49> kLanguageRes = {{
    {rsError, "ERROR!", "FEHLER !", "ERREUR !"},
    {rsStart, "&Start", "&Start", "&Démarrer"},
    {rsExit, "&Exit", "Be&enden", "&Quitter"},
    {rsStartTime, "Start time", "Startzeit", "Temps de démarrage"},
    {rsLimit, "Limitation parameter", "Grössenbegrenzung", "Limitation paramètre"},
    {rsNext, "&Next", "&Weiter", "&Suivant"},
    {rsStatus, "Status :", "Status :", "État :"},
    {rsModule, "Module", "Modul", "Module"},
    {rsSensor, "Sensor", "Sensor", "Capteur"},
    {rsUnit, "Unit", "Einheit", "Unité"},
    {rsValues, "Measurement parameter", "Messwerte", "Paramètres de mesure"},
    {rsLeavingValidated, "You are leaving the area of validation !", "Sie verlassen den validierten Bereich !",
     "Vous quittez le domaine de validation !"},
    {rsQelFile, "QEL file", "QEL Datei", "Fichier QEL"},
    {rsQelTemplate, "QEL template", "QEL Vorlage", "Modèle QEL"},
    {rsCannotOpenFile, "Cannot open file [%s] !", "Kann Datei [%s] nicht öffnen !",
     "Impossible d\u2019ouvrir le fichier [%s] !"},
    {rsQel, "QEL", "QEL", "QEL"},
    {rsV, "V", "V", "V"},
    {rsSameFile, "ERROR: Input and output files must be different!",
     "FEHLER: Eingabe- und Ausgabedatei müssen verschieden sein !",
     "ERREUR: Fichiers d\u2019entrée et de sortie doivent être différents!"},
    {rsCannotOpenInput, "ERROR: Cannot open input file [%s] !",
     "FEHLER: Eingabedatei [%s] kann nicht geöffnet werden !",
     "ERREUR: Impossible d\u2019ouvrir le fichier d\u2019entrée [%s] !"},
    {rsCannotOpenOutput, "ERROR: Cannot open output file [%s] !",
     "FEHLER: Ausgabedatei [%s] kann nicht geöffnet werden !",
     "ERREUR: Impossible d\u2019ouvrir le fichier de sortie [%s] !"},
    {rsBlockRead, "Block %s read ..", "Block %s gelesen ..", "Lecture du bloc %s .."},
    {rsConverted, "%s measurement parameters converted.", "%s Messwerte konvertiert.",
     "Conversion des paramètres de mesure %s."},
    {rsValuesRead, "Read %s measurement parameters..", "%s Messwerte gelesen..", "Lecture paramètres de mesure %s.."},
    {rsCancel, "Cancel..", "Abbruch..", "Annuler.."},
    {tkMsgWarning, "Warning", "Warnung", "Avertissement"},
    {tkMsgError, "Error", "Fehler", "Erreur"},
    {tkMsgInformation, "Information", "Informationen", "Information"},
    {tkMsgConfirm, "Confirm", "Bestätigung", "Confirmer"},
    {tkMsgYes, "&Yes", "&Ja", "&Oui"},
    {tkMsgNo, "&No", "&Nein", "&Non"},
    {tkMsgOK, "OK", "OK", "OK"},
    {tkMsgCancel, "Cancel", "Abbrechen", "Annuler"},
    {tkMsgHelp, "&Help", "&Hilfe", "&Aide"},
    {tkMsgAbort, "&Abort", "&Abbrechen", "&Annuler"},
    {tkMsgRetry, "&Retry", "&Wiederholen", "&Renouveler"},
    {tkMsgIgnore, "&Ignore", "&Ignorieren", "&Ignorer"},
    {tkMsgAll, "&All", "&Alle", "&Tout"},
    {tkMsgNoToAll, "N&o to All", "&Alle Nein", "N&on pour tout"},
    {tkMsgYesToAll, "Yes to &All", "A&lle Ja", "Oui pour &tout"},
    {tkBtnOK, "OK", "OK", "OK"},
    {tkBtnCancel, "Cancel", "Abbrechen", "Annuler"},
    {tkBtnYes, "&Yes", "&Ja", "&Oui"},
    {tkBtnNo, "&No", "&Nein", "&Non"},
    {tkBtnHelp, "&Help", "&Hilfe", "&Aide"},
    {tkBtnClose, "&Close", "&Schließen", "&Fermer"},
    {tkBtnIgnore, "&Ignore", "&Ignorieren", "&Ignorer"},
    {tkBtnRetry, "&Retry", "&Wiederholen", "&Renouveler"},
    {tkBtnAbort, "&Abort", "&Abbrechen", "&Annuler"},
    {tkBtnAll, "&All", "&Alle", "&Tout"},
}};

// The German string table as built into the program: the table's German texts
// with the few entries that differ before redirection.
const char* StringTableText(uint32_t id) {
  // These cases must come before the table search, which would answer the other German wording:
  // rsLimit reads "max. Anzahl" until it is redirected and "Grössenbegrenzung" once German has
  // been chosen.
  switch (id) {
    case rsLimit: return "max. Anzahl";
    case rsValues: return "Anzahl";
    case rsQel: return "QEL ";
    case rsCannotOpenFile: return "Kann Datei \"%s\" nicht öffnen !";
    case rsCannotOpenInput: return "FEHLER: Eingabedatei \"%s\" kann nicht geöffnet werden !";
    case rsCannotOpenOutput: return "FEHLER: Ausgabedatei \"%s\" kann nicht geöffnet werden !";
    default: break;
  }
  for (const TLanguageRes& row : kLanguageRes) {
    if (row.PTR == id) return row.DEU;
  }
  return nullptr;
}

// Redirected texts, indexed by row of kLanguageRes. Each slot is written at
// most by start-up on the main thread and read by any thread afterwards; the
// atomic pointer makes a late read well-defined as either text.
std::array<std::atomic<const char*>, kLanguageRes.size()> gPatched{};

// The first row with the number wins. -1 tells both callers that there is no slot, so they must
// test for it before they cast the result to an index.
int RowOf(uint32_t id) {
  for (size_t i = 0; i < kLanguageRes.size(); ++i) {
    if (kLanguageRes[i].PTR == id) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

std::span<const TLanguageRes> LanguageRes() { return kLanguageRes; }

std::string LoadText(uint32_t id) {
  const int row = RowOf(id);
  if (row >= 0) {
    // The acquire load pairs with the release store in PatchResText. A null slot means that the
    // text is not redirected, and the lookup goes on to the string table.
    if (const char* patched = gPatched[static_cast<size_t>(row)].load(std::memory_order_acquire)) return patched;
  }
  const char* text = StringTableText(id);
  // A number found in neither the switch nor the table leaves a null pointer here, and a
  // std::string must not be built from that.
  return text ? text : "";
}

void PatchResText(uint32_t id, const char* sText) {
  const int row = RowOf(id);
  if (row < 0 || sText == nullptr) return;  // a missing record is skipped
  gPatched[static_cast<size_t>(row)].store(sText, std::memory_order_release);
}

std::string FormatText(uint32_t id, const std::string& sArg) {
  std::string text = LoadText(id);
  const size_t at = text.find("%s");
  // Only one search is made, so a "%s" inside sArg stays as it is. rsBlockRead in English with
  // "12" gives "Block 12 read ..", and a text without the mark comes back unchanged.
  if (at != std::string::npos) text.replace(at, 2, sArg);
  return text;
}

}  // namespace qel
