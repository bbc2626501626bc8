// Choice of the language of all texts, and of the notation with it.
//
// Language index: 0 German, 1 English, 2 French. SetLanguage runs once at
// start-up, on the main thread before any worker thread exists; it redirects
// every text of the translation table (LanguageText.h) to the chosen language
// and sets the process-wide date, time and number notation. Both stay for the
// whole run.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "settings/LanguageText.h"
#include "settings/SettingsRecord.h"

namespace qel {

// The language index in force; -1 until SetLanguage has run.
extern const int& iLanguage;

// The user's default language from the locale environment (LC_ALL, then
// LC_MESSAGES, then LANG; the first that is set and not empty): German,
// English or French by the language part of the locale name; any other
// language, "C", "POSIX" or nothing set gives English.
int UserLanguageIndex();

// iSetting when it is 0, 1 or 2, else the user's default language.
int GetLanguageIndex(int iSetting);

// Chooses the language (English whatever the setting in format mode 2),
// redirects every row of Table to it, and applies the notation of the format
// mode with the settings record's date and decimal choice. Returns the
// language index. The table's texts must live as long as the process.
int SetLanguage(std::span<const TLanguageRes> Table, int iSetting, uint8_t iFormatMode);

// The notation of a format mode (see FormatSettings.h), with the date format
// index and decimal choice of RegSettings.
void SetFormatSettings(uint8_t iMode);

// Start-up of every front end of this program: the registry root, the
// settings loaded under the program name sProgram (kProgramName; the data
// folder created or not as dataFolder says), the language of iRegLanguage
// with format mode 0.
void InitSettingsAndLanguage(const std::string& sProgram, TDataFolder dataFolder);

}  // namespace qel
