// The process-wide date, time and number notation.
//
// The family writes dates, times and decimal numbers in one of a few fixed
// notations that the user picks once in the shared settings, independent of
// the regional settings; alternatively in fixed English notations, or in the
// notation of the user's own locale. FormatSettings is the one record that all
// conversions between values and text use.
//
// Lifecycle and threads: SetFormatSettings fills the record once, on the main
// thread at start-up, before any worker thread exists (thread creation orders
// the writes before every later read). Afterwards nothing changes it and any
// thread reads it without a lock. Before SetFormatSettings runs, the record
// holds the family's first notation with English names (yyyy-MM-dd HH:mm:ss,
// point as decimal separator).
//
// Texts are UTF-8. A separator is one character, which may take several bytes
// (a locale's digit-group separator is often U+202F or U+00A0).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/Locale.h"

namespace qel {

struct TFormatSettings {
  std::string ShortDateFormat = "yyyy-MM-dd";
  std::string LongDateFormat = "yyyy-MM-dd";
  std::string ShortTimeFormat = "HH:mm";
  std::string LongTimeFormat = "HH:mm:ss";
  std::string DateSeparator = "-";  // written where a date format holds '/'
  std::string TimeSeparator = ":";  // written where a time format holds ':'
  std::string DecimalSeparator = ".";
  std::string ThousandSeparator = ",";
  std::string ListSeparator = ",";
  std::string CurrencyString;
  uint8_t CurrencyFormat = 0;  // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  uint8_t NegCurrFormat = 0;   // 0..15, the Windows numbering of negative amounts
  uint8_t CurrencyDecimals = 0;
  std::string TimeAMString = "am";
  std::string TimePMString = "pm";
  std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};
  std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};  // Sunday first
  std::array<std::string, 7> LongDayNames{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  uint16_t TwoDigitYearCenturyWindow = 50;
};

// The record in force; read-only for everyone but the functions below.
extern const TFormatSettings& FormatSettings;

// Format modes of SetFormatSettings.
inline constexpr uint8_t kFormatFamily = 0;   // 0 and 1: the family notation chosen in the settings
inline constexpr uint8_t kFormatEnglish = 2;  // fixed English notation
inline constexpr uint8_t kFormatLocale = 3;   // 3..255: the user's locale

// Fills the record: first from the user's locale (names, marks, separators,
// currency), then by mode. Modes 0 and 1 take the date format index
// (0 yyyy-MM-dd, 1 dd/MM/yyyy, 2 MM/dd/yyyy, 3 dd.MM.yyyy, 4 dd-MMM-yyyy,
// 5 yyyy-MMM-dd, others as 0) and the decimal choice (1 comma, others point)
// from the shared settings; mode 2 ignores both. The settings' own
// SetFormatSettings(mode) passes them in.
void SetFormatSettings(uint8_t iMode, int iLocDate, int iLocDecimalSeparator);

// Date format of an index 0..5 above; "" for any other index.
std::string GetDateFormatText(int iIndex);

// ShortMonthNames := JAN .. DEC.
void SetEnglishMonthNames();

// What the system tells about one locale, and how it is read: platform/Locale.h.
using os::ReadLocaleData;
using os::TLocaleData;

// Fills separators, date formats, AM/PM marks and currency fields from the
// locale data and composes the time formats from its clock (12 or 24 hours),
// the leading hour zero and the position of the AM/PM mark. An entry the
// locale lacks takes its default (",", ".", "/", ":", "am", "pm", 0, ""; the
// date formats keep their values). TwoDigitYearCenturyWindow becomes 50.
void LoadLocaleFormats(const TLocaleData& Data);
// The same for a locale by name ("" the user's default); never fails: a
// locale that is not installed lacks every entry.
void LoadLocaleFormats(const std::string& sLocale);

}  // namespace qel
