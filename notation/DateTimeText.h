// Date-time values as text.
//
// A date-time value is a double: the integer part counts days since
// 1899-12-30, the fraction is the time of day (0.5 = 12:00). For a negative
// value the fraction's magnitude is the time of day of that day.
//
// Formats are texts of tokens; a run of the same letter is one token, letters
// match without regard to case:
//   yyyy  year, four digits (y, yy: two digits)
//   M MM  month; MMM short, MMMM long month name
//   d dd  day; ddd short, dddd long day name
//   H HH  hour (h the same); 12-hour clock when the format holds AMPM
//   m mm  minute when the last letter token before it was an hour, else month
//   s ss  second          z zzz  millisecond (zzz three digits)
//   AMPM  TimeAMString for hours 0..11, else TimePMString
//   /     DateSeparator   :  TimeSeparator
//   "..." '...'  the text inside          anything else: itself
// An empty format gives the general form: the short date, and a space and the
// long time when the time of day (without milliseconds) is not 00:00:00.
//
// Safe on any thread once the format settings are set (see FormatSettings.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "notation/FormatSettings.h"

namespace qel {

// Text kinds of GetDateTimeFormat and DateTimeToText.
enum TDateTimeKind : uint8_t {
  dkDateTime = 0,       // short date + " " + long time
  dkDateTimeMs = 1,     // ... + decimal separator + zzz
  dkTime = 2,           // long time
  dkTimeMs = 3,         // long time + decimal separator + zzz
  dkDate = 4,           // short date
  dkShortTime = 5,      // short time
  dkDateShortTime = 6,  // short date + " " + short time
  dkGeneral = 7,        // empty format: the general form
  dkUsDateTime = 8,     // "MM/dd/yyyy HH:mm:ss"
};

// The format text of a kind from the settings in force; "" for kind 7 and
// every kind above 8.
std::string GetDateTimeFormat(uint8_t iKind);

// dValue rounded to the nearest whole millisecond and written by the format
// of the kind. A value that is not a number or lies outside the years
// 1..9999 gives "".
std::string DateTimeToText(uint8_t iKind, double dValue);

// dValue in whole milliseconds since 1899-12-30, rounded as DateTimeToText
// rounds it, when it is a time from 1899-12-30 00:00 to 9999-12-31
// 23:59:59.999; nothing for NaN, the infinities and every other value. In
// this range a value's days and its time of day both count forward, so that
// the text in the notation, ISO 8601 and Unix time agree on it; a record's
// start time outside it is shown as out of range.
std::optional<int64_t> DateTimeMsInRange(double dValue);

// The same for any format and any settings record.
std::string FormatDateTime(std::string_view sFormat, double dValue, const TFormatSettings& Settings = FormatSettings);

// The reverse of FormatDateTime for a non-empty format: the date-time value of
// a text written in it, to the millisecond, or nothing when the text does not
// follow the format or names an impossible date or time. Numbers may have
// fewer digits than the format writes ("5.3.2024" for dd.MM.yyyy; "zzz" of
// fewer digits is a fraction of a second, ",5" half a second); names
// (months, days, AM/PM marks) match regardless of ASCII case; a day name is
// read but not checked against the date; two-digit years below
// TwoDigitYearCenturyWindow are 20yy, the others 19yy.
std::optional<double> TextToDateTime(std::string_view sFormat, std::string_view sText,
                                     const TFormatSettings& Settings = FormatSettings);

}  // namespace qel
