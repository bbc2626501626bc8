/*
 * Turns the stored language choice and the locale into one index, then passes it on: PatchResText
 * gets one column of each table row, and the notation follows from RegSettings.
 * InitSettingsAndLanguage keeps the order this needs, since ReadRegSettings has to fill
 * RegSettings before SetLanguage reads it.
 */
#include "settings/Language.h"

#include <cstdlib>
#include <string_view>

#include "notation/FormatSettings.h"
#include "settings/RegistryStore.h"
#include "settings/SettingsRecord.h"

namespace qel {
namespace {

int gLanguage = -1;

}  // namespace

const int& iLanguage = gLanguage;

int UserLanguageIndex() {
  std::string_view locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) {
      locale = value;
      break;
    }
  }
  // Language part of language[_territory][.codeset][@modifier].
  const std::string_view lang = locale.substr(0, locale.find_first_of("_.@"));
  if (lang == "de") return 0;
  if (lang == "fr") return 2;
  return 1;
}

int GetLanguageIndex(int iSetting) {
  // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295, which is above
  // 2, and so falls back to the locale just as 3 does.
  const auto setting = static_cast<uint32_t>(iSetting);
  return setting <= 2 ? static_cast<int>(setting) : UserLanguageIndex();
}

int SetLanguage(std::span<const TLanguageRes> Table, int iSetting, uint8_t iFormatMode) {
  gLanguage = iFormatMode == 2 ? 1 : GetLanguageIndex(iSetting);
  for (const TLanguageRes& row : Table) {
    PatchResText(row.PTR, gLanguage == 0 ? row.DEU : gLanguage == 1 ? row.ENG : row.FRA);
  }
  SetFormatSettings(iFormatMode);
  return gLanguage;
}

void SetFormatSettings(uint8_t iMode) {
  SetFormatSettings(iMode, RegSettings.iRegLocDate, RegSettings.iRegLocDecimalSeparator);
}

void InitSettingsAndLanguage(const std::string& sProgram, TDataFolder dataFolder) {
  SelectRegRoot();
  ReadRegSettings(sProgram, dataFolder);
  SetLanguage(LanguageRes(), RegSettings.iRegLanguage, 0);
}

}  // namespace qel
