// The user's locale as the system tells it: the names of months and days,
// the date and time formats, separators and the currency. PosixLocale.cpp
// reads the C library's locale data (newlocale, nl_langinfo_l, iconv);
// Win32Locale.cpp reads the system's (GetLocaleInfoEx) on Windows and turns
// its date and time pictures into the same strftime formats.
#pragma once

#include <array>
#include <string>

namespace qel::os {

// What the C library tells about one locale, as it tells it: strftime-style
// formats and texts in UTF-8. An empty text or a negative number means the
// locale has no entry.
struct TLocaleData {
  std::string sDateFmt;      // D_FMT, e.g. "%d.%m.%Y"
  std::string sTimeFmt;      // T_FMT, e.g. "%H:%M:%S" or "%r"
  std::string sTimeFmtAmPm;  // T_FMT_AMPM, what "%r" stands for
  std::string sAm, sPm;
  std::array<std::string, 12> ShortMonths, LongMonths;
  std::array<std::string, 7> ShortDays, LongDays;  // Sunday first
  std::string sDecimalPoint, sThousandsSep, sCurrencySymbol;
  int iFracDigits = -1;
  int iCsPrecedes = -1, iSepBySpace = -1;                           // positive amounts
  int iNegCsPrecedes = -1, iNegSepBySpace = -1, iNegSignPosn = -1;  // negative amounts
};

// Reads a locale through newlocale (the process's global locale is neither
// used nor changed; on Windows: "C", or a locale name such as "de_DE" or
// "de-DE" the system knows). "" is the user's default from LC_ALL, LC_* and LANG; a
// category whose locale is not installed falls back to "C" there, as the C
// library itself would run. A named locale that is not installed gives false.
bool ReadLocaleData(const std::string& sLocale, TLocaleData& Data);

}  // namespace qel::os
