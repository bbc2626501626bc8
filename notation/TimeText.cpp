#include "notation/TimeText.h"

#include <cmath>
#include <cstdio>

namespace qel {
namespace {

// Days of the proleptic Gregorian calendar since 2000-01-01 (after Howard
// Hinnant's days_from_civil, shifted to our epoch).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 - 10957;
}

void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
  z += 719468 + 10957;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = yoe + era * 400 + (m <= 2);
}

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int64_t DaysInMonth(int64_t y, int64_t m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Reads exactly n digits at pos.
bool Digits(std::string_view s, size_t& pos, size_t n, int64_t& value) {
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
  if (pos >= s.size() || (s[pos] != ' ' && s[pos] != 'T')) return std::nullopt;
  ++pos;
  if (!Digits(s, pos, 2, h) || !Expect(s, pos, ':') || !Digits(s, pos, 2, mi) || !Expect(s, pos, ':') ||
      !Digits(s, pos, 2, se)) {
    return std::nullopt;
  }
  if (pos < s.size()) {
    if (!Expect(s, pos, '.')) return std::nullopt;
    const size_t digits = s.size() - pos;
    if (digits < 1 || digits > 3 || !Digits(s, pos, digits, ms)) return std::nullopt;
    for (size_t i = digits; i < 3; ++i) ms *= 10;
  }
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 || se > 59) {
    return std::nullopt;
  }
  return TTimeBound{false, DaysFromCivil(y, mo, d) * kMsPerDay + ((h * 60 + mi) * 60 + se) * 1000 + ms};
}

std::optional<TTimeBound> ParseRelative(std::string_view s) {
  static constexpr struct {
    char unit;
    int64_t ms;
  } kUnits[] = {{'d', kMsPerDay}, {'h', 3600000}, {'m', 60000}, {'s', 1000}};
  constexpr int64_t kMaxMs = int64_t{10000} * 366 * kMsPerDay;  // beyond any recording
  size_t pos = 1;  // after '+'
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
    if (pos == start || pos >= s.size()) return std::nullopt;
    while (nextUnit < std::size(kUnits) && kUnits[nextUnit].unit != s[pos]) ++nextUnit;
    if (nextUnit == std::size(kUnits)) return std::nullopt;  // unknown, repeated or out of order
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

std::optional<TTimeBound> ParseTimeBound(std::string_view sText) {
  if (!sText.empty() && sText[0] == '+') return ParseRelative(sText);
  return ParseAbsolute(sText);
}

std::string TimeText(int64_t ms) {
  int64_t days = ms / kMsPerDay;
  int64_t rest = ms % kMsPerDay;
  if (rest < 0) {
    rest += kMsPerDay;
    --days;
  }
  int64_t y, m, d;
  CivilFromDays(days, y, m, d);
  char buf[96];  // room for any int64 year; a valid one takes 23
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld.%03lld", static_cast<long long>(y),
                static_cast<long long>(m), static_cast<long long>(d), static_cast<long long>(rest / 3600000),
                static_cast<long long>(rest / 60000 % 60), static_cast<long long>(rest / 1000 % 60),
                static_cast<long long>(rest % 1000));
  return buf;
}

int64_t RowTimeMs(double days) { return std::llround(days * static_cast<double>(kMsPerDay)); }

}  // namespace qel
