/*
 * Converts between text and times held as whole milliseconds from 2000-01-01, negative before it,
 * and formats durations. Input enters through ReadTimeBound, which tries the formats of the
 * settings in force first and then ParseTimeBound, where a leading '+' selects an offset and
 * anything else must be a date in fixed notation. An offset stays unresolved in its TTimeBound
 * until BoundTimeMs adds it to the first row's time. AppendTimeText goes the other way and splits
 * the count into a day and a time of day.
 */
#include "notation/TimeText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "notation/CivilDate.h"
#include "notation/DateTimeText.h"

namespace qel {
namespace {

constexpr int64_t kDays1970To2000 = 10957;

// Reads exactly n digits at pos.
bool Digits(std::string_view s, size_t& pos, size_t n, int64_t& value) {
  // Advances pos only on success, though value may already hold the digits read before a bad one.
  if (pos + n > s.size()) return false;
  value = 0;
  for (size_t i = 0; i < n; ++i) {
    const char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  pos += n;
  return true;
}

bool Expect(std::string_view s, size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

std::optional<TTimeBound> ParseAbsolute(std::string_view s) {
  size_t pos = 0;
  int64_t y, mo, d, h, mi, se, ms = 0;
  if (!Digits(s, pos, 4, y) || !Expect(s, pos, '-') || !Digits(s, pos, 2, mo) || !Expect(s, pos, '-') ||
      !Digits(s, pos, 2, d)) {
    return std::nullopt;
  }
  h = mi = se = 0;  // a date alone: its midnight
  if (pos < s.size()) {
    if (s[pos] != ' ' && s[pos] != 'T') return std::nullopt;
    ++pos;
    if (!Digits(s, pos, 2, h) || !Expect(s, pos, ':') || !Digits(s, pos, 2, mi)) return std::nullopt;
    // Seconds may be left out ("14:07"), and then no fraction follows.
    if (pos < s.size() && (!Expect(s, pos, ':') || !Digits(s, pos, 2, se))) return std::nullopt;
  }
  if (pos < s.size()) {
    if (!Expect(s, pos, '.')) return std::nullopt;
    const size_t digits = s.size() - pos;
    if (digits < 1 || digits > 3 || !Digits(s, pos, digits, ms)) return std::nullopt;
    // Scales the fraction by its digit count: ".5" reads as 5 and becomes 500, ".25" becomes 250.
    for (size_t i = digits; i < 3; ++i) ms *= 10;
  }
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > civil::DaysInMonth(y, mo) || h > 23 || mi > 59 || se > 59) {
    return std::nullopt;
  }
  const int64_t days = civil::DaysFromCivil(y, mo, d) - kDays1970To2000;
  // 1999-12-31 23:00 is day -1, so the sum is -86400000 + 82800000 = -3600000.
  return TTimeBound{false, days * kMsPerDay + ((h * 60 + mi) * 60 + se) * 1000 + ms};
}

std::optional<TTimeBound> ParseRelative(std::string_view s) {
  // The order of this table is the order the units must have in the text, because nextUnit only
  // moves forward: "+1h30m" gives 3600000 + 30 * 60000 = 5400000, while "+30m1h" fails.
  static constexpr struct {
    char unit;
    int64_t ms;
  } kUnits[] = {{'d', kMsPerDay}, {'h', 3600000}, {'m', 60000}, {'s', 1000}};
  constexpr int64_t kMaxMs = int64_t{10000} * 366 * kMsPerDay;  // beyond any recording
  size_t pos = 1;                                               // after '+'
  size_t nextUnit = 0;
  int64_t total = 0;
  while (pos < s.size()) {
    const size_t start = pos;
    int64_t number = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      number = number * 10 + (s[pos] - '0');
      if (number > kMaxMs) return std::nullopt;
      ++pos;
    }
    // Fails on a unit without a number ("+h") and on a number without a unit ("+90").
    if (pos == start || pos >= s.size()) return std::nullopt;
    while (nextUnit < std::size(kUnits) && kUnits[nextUnit].unit != s[pos]) ++nextUnit;
    if (nextUnit == std::size(kUnits)) return std::nullopt;          // unknown, repeated or out of order
    if (number > kMaxMs / kUnits[nextUnit].ms) return std::nullopt;  // before the product can overflow
    total += number * kUnits[nextUnit].ms;
    if (total > kMaxMs) return std::nullopt;
    ++nextUnit;
    ++pos;
  }
  if (nextUnit == 0) return std::nullopt;  // "+" alone
  return TTimeBound{true, total};
}

}  // namespace

int64_t BoundTimeMs(const TTimeBound& bound, int64_t firstRowMs) {
  if (!bound.bRelative) return bound.ms;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max(), kMin = std::numeric_limits<int64_t>::min();
  // Saturates at the ends of int64_t, since signed overflow is undefined; the limit is moved by
  // bound.ms instead of adding first, so the test itself cannot overflow.
  if (bound.ms > 0 && firstRowMs > kMax - bound.ms) return kMax;
  if (bound.ms < 0 && firstRowMs < kMin - bound.ms) return kMin;
  return firstRowMs + bound.ms;
}

std::optional<TTimeBound> ParseTimeBound(std::string_view sText) {
  if (!sText.empty() && sText[0] == '+') return ParseRelative(sText);
  return ParseAbsolute(sText);
}

std::optional<TTimeBound> ReadTimeBound(std::string_view sText) {
  // Days since 1899-12-30 of 2000-01-01, the day the record's times count from.
  constexpr double kDateTimeOf2000 = 36526.0;
  std::optional<double> value;
  // As the programs print a time, then the shorter forms people type: a date
  // alone (its midnight), a time without seconds.
  for (const uint8_t kind : {dkDateTime, dkDateTimeMs, dkDate, dkDateShortTime}) {
    // The first format that fits wins; later kinds are not tried once value is set.
    if (!value) value = TextToDateTime(GetDateTimeFormat(kind), sText);
  }
  // A value of 36526.5 is half a day past the base, 43200000 ms; rounding absorbs the error of the
  // binary fraction.
  if (value) return TTimeBound{false, std::llround((*value - kDateTimeOf2000) * static_cast<double>(kMsPerDay))};
  return ParseTimeBound(sText);
}

namespace {

// The n decimal digits of v (0 <= v < 10^n) at p.
void PutDigits(char* p, int64_t v, int n) {
  for (int i = n - 1; i >= 0; --i, v /= 10) p[i] = static_cast<char>('0' + v % 10);
}

}  // namespace

// By hand, not through printf: the CSV export writes one per row.
void AppendTimeText(std::string& sOut, int64_t ms, char cDecimal) {
  int64_t days = ms / kMsPerDay;
  int64_t rest = ms % kMsPerDay;
  // Division truncates toward zero, so a time before 2000 can leave a negative remainder: -1 ms
  // gives days 0 and rest -1, corrected to day -1 and 86399999, which is 1999-12-31 23:59:59.999.
  if (rest < 0) {
    rest += kMsPerDay;
    --days;
  }
  int64_t y, m, d;
  civil::CivilFromDays(days + kDays1970To2000, y, m, d);
  if (y < 0 || y > 9999) {  // outside the contract: what printf makes of it
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld%c%03lld", static_cast<long long>(y),
                  static_cast<long long>(m), static_cast<long long>(d), static_cast<long long>(rest / 3600000),
                  static_cast<long long>(rest / 60000 % 60), static_cast<long long>(rest / 1000 % 60), cDecimal,
                  static_cast<long long>(rest % 1000));
    sOut += buf;
    return;
  }
  // Holds exactly 23 characters and no terminating null, hence the append by length below.
  char buf[23];  // YYYY-MM-DD HH:MM:SS.mmm
  PutDigits(buf, y, 4);
  buf[4] = '-';
  PutDigits(buf + 5, m, 2);
  buf[7] = '-';
  PutDigits(buf + 8, d, 2);
  buf[10] = ' ';
  PutDigits(buf + 11, rest / 3600000, 2);
  buf[13] = ':';
  PutDigits(buf + 14, rest / 60000 % 60, 2);
  buf[16] = ':';
  PutDigits(buf + 17, rest / 1000 % 60, 2);
  buf[19] = cDecimal;
  PutDigits(buf + 20, rest % 1000, 3);
  sOut.append(buf, sizeof buf);
}

std::string TimeText(int64_t ms) {
  std::string s;
  AppendTimeText(s, ms);
  return s;
}

int64_t RowTimeMs(double days) { return std::llround(days * static_cast<double>(kMsPerDay)); }

// Zero, negative and NaN input all fail the comparison and show as 0:00:00. Rounding comes before
// the split, so 59.6 becomes 60 and shows as 0:01:00.
std::string DurationText(double seconds) {
  // The bound keeps llround within its range.
  const long long total = seconds > 0 ? std::llround(std::min(seconds, kMaxDurationSeconds)) : 0;
  // 93784 splits into 1, 2, 3 and 4, written "1d 02:03:04".
  const long long d = total / 86400, h = total / 3600 % 24, m = total / 60 % 60, s = total % 60;
  char buf[64];
  if (d > 0) {
    std::snprintf(buf, sizeof buf, "%lldd %02lld:%02lld:%02lld", d, h, m, s);
  } else {
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", h, m, s);
  }
  return buf;
}

}  // namespace qel
