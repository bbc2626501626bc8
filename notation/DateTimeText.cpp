/*
 * Converts between day-number doubles (days since 1899-12-30, time of day as the fraction) and
 * text driven by format strings. Formatting splits a value into calendar parts with Decode, then
 * AppendFormatted walks the format and writes each field. TextToDateTime walks the same format
 * syntax while a TTextReader consumes the text in step, then checks the parts and puts the number
 * together. The two walkers must treat quotes, the AM/PM mark and letter runs alike, or a written
 * text would no longer read back. GetDateTimeFormat supplies formats by kind, and
 * DateTimeMsInRange gives a value as whole milliseconds without any text.
 */
#include "notation/DateTimeText.h"

#include <cmath>
#include <cstdio>

#include "notation/CivilDate.h"

namespace qel {
namespace {

constexpr int64_t kMsPerDay = 86'400'000;
constexpr int64_t kMinDay = -693'593;    // 0001-01-01
constexpr int64_t kMaxDay = 2'958'465;   // 9999-12-31
constexpr int64_t kDaysTo1970 = 25'569;  // 1899-12-30 .. 1970-01-01

// The zero defaults are no valid date; the parts count only after Decode has returned true.
struct TParts {
  int iYear = 0, iMonth = 0, iDay = 0, iDayOfWeek = 0;  // day of week 0 = Sunday
  int iHour = 0, iMinute = 0, iSecond = 0, iMs = 0;
};

bool Decode(double dValue, TParts& p) {
  if (!std::isfinite(dValue)) return false;
  const double scaled = dValue * static_cast<double>(kMsPerDay);
  // A coarse bound that keeps llround within int64_t; the exact limits are tested on the whole day
  // below. NaN would pass this comparison, hence the isfinite test first.
  if (std::fabs(scaled) > static_cast<double>((kMaxDay + 2) * kMsPerDay)) return false;
  const int64_t ms = std::llround(scaled);
  const int64_t mag = ms < 0 ? -ms : ms;
  // Day and time both come from the magnitude, so the fraction counts forward even before
  // 1899-12-30: -1.25 gives day -1 and 06:00, which is 1899-12-29 06:00. Consequently -0.25 and
  // 0.25 decode to the same moment.
  const int64_t day = ms < 0 ? -(mag / kMsPerDay) : mag / kMsPerDay;
  const int64_t time = mag % kMsPerDay;
  if (day < kMinDay || day > kMaxDay) return false;

  int64_t y, m, d;
  civil::CivilFromDays(day - kDaysTo1970, y, m, d);
  p.iYear = static_cast<int>(y);
  p.iMonth = static_cast<int>(m);
  p.iDay = static_cast<int>(d);
  // The second +7 and % 7 are for negative days, where % yields a negative remainder: day -8 gives
  // -2, then 5, a Friday.
  p.iDayOfWeek = static_cast<int>((((day + 6) % 7) + 7) % 7);  // 1899-12-30 was a Saturday
  p.iHour = static_cast<int>(time / 3'600'000);
  p.iMinute = static_cast<int>(time / 60'000 % 60);
  p.iSecond = static_cast<int>(time / 1000 % 60);
  p.iMs = static_cast<int>(time % 1000);
  return true;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The mark is the four adjacent letters in either case. Both walkers test for it before they
// collect letter runs, since its m would otherwise be taken for a month or minute.
bool IsAmPmAt(std::string_view s, size_t i) {
  if (i + 4 > s.size()) return false;
  return Lower(s[i]) == 'a' && Lower(s[i + 1]) == 'm' && Lower(s[i + 2]) == 'p' && Lower(s[i + 3]) == 'm';
}

// Whether the format holds the AM/PM mark outside quoted text.
bool HasAmPm(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"' || s[i] == '\'') {
      const size_t close = s.find(s[i], i + 1);
      // An unclosed quote makes the rest of the format literal, so no mark can follow.
      if (close == std::string_view::npos) return false;
      i = close;
    } else if (IsAmPmAt(s, i)) {
      return true;
    }
  }
  return false;
}

// Pads with zeros to at least iDigits; a longer value is not cut.
void AppendNumber(std::string& out, int iValue, int iDigits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", iDigits, iValue);
  out += buf;
}

void AppendFormatted(std::string& out, std::string_view fmt, const TParts& p, const TFormatSettings& fs) {
  // Needed before the walk because the mark usually stands after the hour it affects.
  const bool b12 = HasAmPm(fmt);
  char lastLetter = 0;
  size_t i = 0;
  while (i < fmt.size()) {
    const char c = fmt[i];
    if (c == '"' || c == '\'') {
      size_t close = fmt.find(c, i + 1);
      if (close == std::string_view::npos) close = fmt.size();
      out += fmt.substr(i + 1, close - i - 1);
      // For an unclosed quote this is one past the size, which still ends the loop.
      i = close + 1;
      continue;
    }
    if (IsAmPmAt(fmt, i)) {
      out += p.iHour < 12 ? fs.TimeAMString : fs.TimePMString;
      lastLetter = 'a';
      i += 4;
      continue;
    }
    const char lc = Lower(c);
    size_t n = 1;
    while (i + n < fmt.size() && Lower(fmt[i + n]) == lc) ++n;
    const int count = static_cast<int>(n);

    switch (lc) {
      case 'y':
        if (count <= 2) {
          AppendNumber(out, p.iYear % 100, 2);
        } else {
          AppendNumber(out, p.iYear, 4);
        }
        break;
      case 'm':
        // An m run of one or two letters means minutes only if the last letter field was the hour.
        // In "hh:mm" it does, as the colon leaves lastLetter alone; in "mm:ss" it is the month.
        if (lastLetter == 'h' && count <= 2) {
          AppendNumber(out, p.iMinute, count);
        } else if (count <= 2) {
          AppendNumber(out, p.iMonth, count);
        } else {
          out += (count == 3 ? fs.ShortMonthNames : fs.LongMonthNames)[static_cast<size_t>(p.iMonth - 1)];
        }
        break;
      case 'd':
        if (count <= 2) {
          AppendNumber(out, p.iDay, count);
        } else {
          out += (count == 3 ? fs.ShortDayNames : fs.LongDayNames)[static_cast<size_t>(p.iDayOfWeek)];
        }
        break;
      case 'h': {
        int hour = p.iHour;
        if (b12) {
          // Hour 0 becomes 12, 12 stays 12 and 13 becomes 1.
          hour %= 12;
          if (hour == 0) hour = 12;
        }
        AppendNumber(out, hour, count == 1 ? 1 : 2);
        break;
      }
      case 's': AppendNumber(out, p.iSecond, count == 1 ? 1 : 2); break;
      case 'z': AppendNumber(out, p.iMs, count == 1 ? 1 : 3); break;
      case '/':
        for (size_t k = 0; k < n; ++k) out += fs.DateSeparator;
        break;
      case ':':
        for (size_t k = 0; k < n; ++k) out += fs.TimeSeparator;
        break;
      // Copied from the format rather than from lc, so the original case survives.
      default: out += fmt.substr(i, n); break;
    }
    if (IsLetter(c)) lastLetter = lc;
    i += n;
  }
}

// The text reader of TextToDateTime: a position in the text and the parts read.
class TTextReader {
 public:
  explicit TTextReader(std::string_view s) : FText(s) {}
  bool AtEnd() const { return FPos == FText.size(); }
  // Up to maxDigits digits, at least one.
  bool Number(int maxDigits, int& value, int* digits = nullptr) {
    int n = 0;
    value = 0;
    // Digits beyond maxDigits stay in the text, where the next format element or the final AtEnd
    // test must deal with them.
    while (n < maxDigits && FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9') {
      value = value * 10 + (FText[FPos++] - '0');
      ++n;
    }
    if (digits) *digits = n;
    return n > 0;
  }
  bool Literal(std::string_view lit) {
    // Unlike Name, this compares case exactly. FPos never exceeds the text's size, so substr
    // cannot throw.
    if (FText.substr(FPos, lit.size()) != lit) return false;
    FPos += lit.size();
    return true;
  }
  // The longest of names that stands here (ASCII case ignored); its index.
  bool Name(const std::string* names, size_t count, int& index) {
    size_t best = 0;
    for (size_t i = 0; i < count; ++i) {
      const std::string& name = names[i];
      // Only a name longer than the best so far is tried, so "June" wins over "Jun" whatever their
      // order, and the first of two equal names is kept.
      if (name.empty() || name.size() <= best || FPos + name.size() > FText.size()) continue;
      bool bSame = true;
      for (size_t k = 0; k < name.size() && bSame; ++k) bSame = Lower(FText[FPos + k]) == Lower(name[k]);
      if (bSame) {
        best = name.size();
        index = static_cast<int>(i);
      }
    }
    FPos += best;
    return best > 0;
  }

 private:
  std::string_view FText;
  size_t FPos = 0;
};

}  // namespace

std::optional<double> TextToDateTime(std::string_view fmt, std::string_view sText, const TFormatSettings& fs) {
  if (fmt.empty()) return std::nullopt;
  const bool b12 = HasAmPm(fmt);
  TTextReader in(sText);
  // The defaults are day 0, so a format with only time fields yields a pure fraction.
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, ms = 0, dayName = 0, digits = 0;
  bool bPm = false, bTwoDigitYear = false;
  char lastLetter = 0;
  size_t i = 0;
  while (i < fmt.size()) {
    const char c = fmt[i];
    if (c == '"' || c == '\'') {
      size_t close = fmt.find(c, i + 1);
      if (close == std::string_view::npos) close = fmt.size();
      if (!in.Literal(fmt.substr(i + 1, close - i - 1))) return std::nullopt;
      i = close + 1;
      continue;
    }
    if (IsAmPmAt(fmt, i)) {
      const std::string marks[] = {fs.TimeAMString, fs.TimePMString};
      int mark = 0;
      if (!in.Name(marks, 2, mark)) return std::nullopt;
      bPm = mark == 1;
      lastLetter = 'a';
      i += 4;
      continue;
    }
    const char lc = Lower(c);
    size_t n = 1;
    while (i + n < fmt.size() && Lower(fmt[i + n]) == lc) ++n;
    bool ok = true;
    switch (lc) {
      case 'y':
        // Set by the format, not by the digits found: "24" read under "yyyy" is the year 24 and
        // gets no century.
        bTwoDigitYear = n <= 2;
        ok = in.Number(n <= 2 ? 2 : 4, year);
        break;
      case 'm':
        if (lastLetter == 'h' && n <= 2) {
          ok = in.Number(2, minute);
        } else if (n <= 2) {
          ok = in.Number(2, month);
        } else {
          ok = in.Name((n == 3 ? fs.ShortMonthNames : fs.LongMonthNames).data(), 12, month);
          // Name returns an index from 0, months count from 1.
          ++month;
        }
        break;
      case 'd':
        ok = n <= 2 ? in.Number(2, day) : in.Name((n == 3 ? fs.ShortDayNames : fs.LongDayNames).data(), 7, dayName);
        break;
      case 'h': ok = in.Number(2, hour); break;
      case 's': ok = in.Number(2, second); break;
      case 'z':
        // "zzz" follows a decimal separator: fewer digits are a fraction
        // (",5" is 500 ms); "z" is the milliseconds as a number.
        ok = in.Number(3, ms, &digits);
        if (n >= 3) {
          for (; digits < 3; ++digits) ms *= 10;
        }
        break;
      case '/':
        for (size_t k = 0; k < n && ok; ++k) ok = in.Literal(fs.DateSeparator);
        break;
      case ':':
        for (size_t k = 0; k < n && ok; ++k) ok = in.Literal(fs.TimeSeparator);
        break;
      default: ok = in.Literal(fmt.substr(i, n)); break;
    }
    if (!ok) return std::nullopt;
    if (IsLetter(c)) lastLetter = lc;
    i += n;
  }
  // Text left over after the format is used up is an error.
  if (!in.AtEnd()) return std::nullopt;
  // With a window of 50, 49 becomes 2049 and 50 becomes 1950.
  if (bTwoDigitYear) year += year < fs.TwoDigitYearCenturyWindow ? 2000 : 1900;
  if (b12) {
    if (hour < 1 || hour > 12) return std::nullopt;
    // 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13.
    hour = hour % 12 + (bPm ? 12 : 0);
  }
  // The month must be tested before DaysInMonth, which uses it as an array index.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > civil::DaysInMonth(year, month) ||
      hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  const int64_t days = civil::DaysFromCivil(year, month, day) + kDaysTo1970;
  const int64_t timeMs = ((hour * 60 + minute) * 60 + second) * 1000 + ms;
  // A negative value carries the time of day as the fraction's magnitude.
  const double dDays = static_cast<double>(days);
  const double dTime = static_cast<double>(timeMs) / static_cast<double>(kMsPerDay);
  // Mirrors Decode: 1899-12-29 06:00 is day -1 with 0.25, giving -1.25 and not -0.75.
  return days < 0 ? dDays - dTime : dDays + dTime;
}

// Reads the global FormatSettings. An unknown kind gives an empty format, which FormatDateTime
// replaces by its default layout but TextToDateTime rejects.
std::string GetDateTimeFormat(uint8_t iKind) {
  const TFormatSettings& fs = FormatSettings;
  switch (iKind) {
    case dkDateTime: return fs.ShortDateFormat + " " + fs.LongTimeFormat;
    case dkDateTimeMs: return fs.ShortDateFormat + " " + fs.LongTimeFormat + fs.DecimalSeparator + "zzz";
    case dkTime: return fs.LongTimeFormat;
    case dkTimeMs: return fs.LongTimeFormat + fs.DecimalSeparator + "zzz";
    case dkDate: return fs.ShortDateFormat;
    case dkShortTime: return fs.ShortTimeFormat;
    case dkDateShortTime: return fs.ShortDateFormat + " " + fs.ShortTimeFormat;
    case dkUsDateTime: return "MM/dd/yyyy HH:mm:ss";
    default: return "";
  }
}

std::optional<int64_t> DateTimeMsInRange(double dValue) {
  // NaN fails both comparisons; the bounds keep llround within its range.
  const double scaled = dValue * static_cast<double>(kMsPerDay);
  if (!(scaled > -1.0 && scaled < static_cast<double>((kMaxDay + 1) * kMsPerDay))) return std::nullopt;
  const int64_t ms = std::llround(scaled);
  // Tested again because rounding can cross either bound: -0.4 ms rounds to 0 and is accepted,
  // -0.6 ms rounds to -1 and is not.
  if (ms < 0 || ms >= (kMaxDay + 1) * kMsPerDay) return std::nullopt;
  return ms;
}

std::string DateTimeToText(uint8_t iKind, double dValue) { return FormatDateTime(GetDateTimeFormat(iKind), dValue); }

// Returns an empty text for a value that is not finite or lies outside the years 1 to 9999.
std::string FormatDateTime(std::string_view sFormat, double dValue, const TFormatSettings& Settings) {
  TParts p;
  if (!Decode(dValue, p)) return "";
  std::string out;
  if (!sFormat.empty()) {
    AppendFormatted(out, sFormat, p, Settings);
    return out;
  }
  AppendFormatted(out, Settings.ShortDateFormat, p, Settings);
  // With an empty format the time is left out at midnight. Milliseconds do not count, so
  // 00:00:00.500 also shows the date alone.
  if (p.iHour != 0 || p.iMinute != 0 || p.iSecond != 0) {
    out += ' ';
    AppendFormatted(out, Settings.LongTimeFormat, p, Settings);
  }
  return out;
}

}  // namespace qel
