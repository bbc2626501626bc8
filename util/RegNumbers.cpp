#include "util/RegNumbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

// std::to_chars / std::from_chars are locale-independent by definition, so the
// decimal separator is always '.' whatever LC_NUMERIC says.

namespace qel {
namespace {

constexpr std::size_t kRegStrWidth = 23;
constexpr int kFractionDigits = 14;  // 15 significant digits in all
constexpr int kExponentDigits = 4;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string FloatToRegStr(double dValue, std::string_view sFallback) {
  if (std::isnan(dValue)) return std::string(kRegStrWidth - 3, ' ') + "Nan";
  if (std::isinf(dValue)) return std::string(kRegStrWidth - 4, ' ') + (dValue < 0 ? "-Inf" : "+Inf");

  // "-d.ddddddddddddddde+dd" (the exponent has two digits at least, three at most).
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, dValue, std::chars_format::scientific, kFractionDigits);
  if (ec != std::errc()) return std::string(sFallback);
  const std::string_view s(buf, static_cast<std::size_t>(end - buf));

  std::size_t i = 0;
  std::string out;
  out.reserve(kRegStrWidth);
  if (i < s.size() && s[i] == '-') {
    out += '-';
    ++i;
  } else {
    out += ' ';
  }
  // One digit, the point and the fraction digits.
  constexpr std::size_t kMantissaLen = 2 + kFractionDigits;
  if (s.size() < i + kMantissaLen) return std::string(sFallback);
  const std::string_view mantissa = s.substr(i, kMantissaLen);
  if (!IsDigit(mantissa[0]) || mantissa[1] != '.') return std::string(sFallback);
  out += mantissa;
  i += kMantissaLen;
  if (i + 2 > s.size() || s[i] != 'e' || (s[i + 1] != '+' && s[i + 1] != '-')) return std::string(sFallback);
  out += 'E';
  out += s[i + 1];
  const std::string_view exponent = s.substr(i + 2);
  if (exponent.empty() || exponent.size() > static_cast<std::size_t>(kExponentDigits)) {
    return std::string(sFallback);
  }
  out.append(kExponentDigits - exponent.size(), '0');
  out += exponent;
  if (out.size() != kRegStrWidth) return std::string(sFallback);
  return out;
}

double RegStrToFloat(std::string_view sText, double dFallback) {
  std::size_t i = 0;
  const std::size_t n = sText.size();
  while (i < n && sText[i] == ' ') ++i;

  bool bNegative = false;
  if (i < n && (sText[i] == '+' || sText[i] == '-')) {
    bNegative = sText[i] == '-';
    ++i;
  }
  // from_chars takes a '-' but no '+': start at the sign only when it is '-'.
  const std::size_t numberStart = bNegative ? i - 1 : i;

  // Mantissa: digits, optional point, digits; one digit at least. Remember
  // where the first non-zero digit is, relative to the point, so that an
  // out-of-range result can be told apart as overflow or underflow.
  std::size_t intDigits = 0;
  std::size_t fracDigits = 0;
  std::size_t significantIntDigits = 0;  // integer digits from the first non-zero one on
  bool bNonZero = false;
  int64_t leadPos = 0;  // decimal exponent of the first non-zero digit, before the written exponent
  while (i < n && IsDigit(sText[i])) {
    if (sText[i] != '0') bNonZero = true;
    if (bNonZero) ++significantIntDigits;
    ++intDigits;
    ++i;
  }
  if (bNonZero) leadPos = static_cast<int64_t>(significantIntDigits) - 1;
  if (i < n && sText[i] == '.') {
    ++i;
    while (i < n && IsDigit(sText[i])) {
      ++fracDigits;
      if (!bNonZero && sText[i] != '0') {
        bNonZero = true;
        leadPos = -static_cast<int64_t>(fracDigits);
      }
      ++i;
    }
  }
  if (intDigits + fracDigits == 0) return dFallback;

  // Exponent: 'E' or 'e', optional sign, one digit at least.
  int64_t exponent = 0;
  if (i < n && (sText[i] == 'E' || sText[i] == 'e')) {
    ++i;
    bool bExpNegative = false;
    if (i < n && (sText[i] == '+' || sText[i] == '-')) {
      bExpNegative = sText[i] == '-';
      ++i;
    }
    std::size_t expDigits = 0;
    while (i < n && IsDigit(sText[i])) {
      if (exponent < 1000000000) exponent = exponent * 10 + (sText[i] - '0');  // saturates far out of range
      ++expDigits;
      ++i;
    }
    if (expDigits == 0) return dFallback;
    if (bExpNegative) exponent = -exponent;
  }
  if (i != n) return dFallback;  // any other character, trailing blanks included

  const char* const first = sText.data() + numberStart;
  const char* const last = sText.data() + n;
  double dValue = 0;
  const auto [ptr, ec] = std::from_chars(first, last, dValue, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Non-zero digits whose magnitude is out of range: an overflow gives the
    // fallback, an underflow the (signed) zero it rounds to.
    if (bNonZero && leadPos + exponent >= 0) return dFallback;
    return bNegative ? -0.0 : 0.0;
  }
  if (ec != std::errc() || ptr != last) return dFallback;
  return dValue;
}

}  // namespace qel
