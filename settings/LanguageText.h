// Numbered resource texts and their translation table.
//
// Every user-visible text is fetched by number with LoadText at the moment it
// is shown. Before SetLanguage runs, LoadText answers the German string-table
// text; SetLanguage redirects each text of LanguageRes to the chosen language
// with PatchResText. Redirection is a plain lookup table of our own.
//
// Thread affinity: PatchResText runs on the main thread before any worker
// exists; afterwards the texts are only read, from any thread, without a lock.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qel {

// Resource text numbers.
enum TResText : uint32_t {
  rsError = 65168,  // "FEHLER !"
  rsStart = 65169,
  rsExit = 65170,
  rsStartTime = 65171,
  rsLimit = 65172,
  rsNext = 65173,
  rsStatus = 65174,
  rsModule = 65175,
  rsSensor = 65176,
  rsUnit = 65177,
  rsValues = 65178,
  rsLeavingValidated = 65187,
  rsQelFile = 65188,
  rsQelTemplate = 65189,
  rsCannotOpenFile = 65190,
  rsQel = 65191,
  rsV = 65192,
  rsSameFile = 65193,          // rcSameFile
  rsCannotOpenInput = 65194,   // rcInputFailed, %s = input
  rsCannotOpenOutput = 65195,  // rcOutputFailed, %s = output
  rsBlockRead = 65196,         // %s = blocks read
  rsConverted = 65197,         // %s = values written
  rsValuesRead = 65198,        // %s = values counted
  rsCancel = 65199,            // "Abbruch.."
};

// The toolkit's own texts (message-box titles and buttons, bitmap buttons),
// numbered above the system's texts so that one table serves both.
enum TToolkitText : uint32_t {
  tkMsgWarning = 70001,
  tkMsgError,
  tkMsgInformation,
  tkMsgConfirm,
  tkMsgYes,
  tkMsgNo,
  tkMsgOK,
  tkMsgCancel,
  tkMsgHelp,
  tkMsgAbort,
  tkMsgRetry,
  tkMsgIgnore,
  tkMsgAll,
  tkMsgNoToAll,
  tkMsgYesToAll,
  tkBtnOK,
  tkBtnCancel,
  tkBtnYes,
  tkBtnNo,
  tkBtnHelp,
  tkBtnClose,
  tkBtnIgnore,
  tkBtnRetry,
  tkBtnAbort,
  tkBtnAll,
};

// One row of the translation table (UTF-8 texts).
struct TLanguageRes {
  uint32_t PTR;
  const char* ENG;
  const char* DEU;
  const char* FRA;
};

// The 49 rows.
std::span<const TLanguageRes> LanguageRes();

// Current text of a resource text (UTF-8): the redirected text, else the
// German string-table text, else "".
std::string LoadText(uint32_t id);
// Redirects one text for the rest of the process. sText must live as long as
// the process (the table's texts do). An unknown number is skipped.
void PatchResText(uint32_t id, const char* sText);

// LoadText(id) with its first "%s" replaced by sArg.
std::string FormatText(uint32_t id, const std::string& sArg);

}  // namespace qel
