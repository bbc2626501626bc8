/*
 * Writes doubles as fixed-width text and reads decimal text back, both through std::to_chars and
 * std::from_chars. FloatToRegStr takes the scientific form apart and rebuilds it with a sign
 * column and a padded exponent. Reading goes from RegStrToFloat to ParseDecimal, which checks the
 * whole text itself, copies it into a plain spelling and only then has it converted. Neither
 * direction throws on unsuitable input: the caller gets its fallback, or false from ParseDecimal.
 * No state is kept between calls.
 */
#include "util/RegNumbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

// std::to_chars / std::from_chars are locale-independent by definition, so the
// decimal separator is always '.' whatever LC_NUMERIC says.

namespace qel {
namespace {

// Sign column 1 + mantissa 16 ("d." and 14 digits) + 'E' 1 + exponent sign 1 + exponent digits 4 =
// 23. A change to kFractionDigits or kExponentDigits must change this too, or the final size check
// turns each finite number into the fallback.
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
  // Pads on the left: "05" becomes "0005", "308" becomes "0308". The size check above keeps this
  // subtraction from wrapping below zero.
  out.append(kExponentDigits - exponent.size(), '0');
  out += exponent;
  if (out.size() != kRegStrWidth) return std::string(sFallback);
  return out;
}

bool ParseDecimal(std::string_view sText, std::string_view sDecimalSeparator, bool bTrailingBlanks, double& dValue) {
  size_t i = 0;
  const size_t n = sText.size();
  while (i < n && sText[i] == ' ') ++i;
  // The number in the one spelling from_chars reads: [-]digits[.digits][e[-]digits].
  std::string canon;
  bool bNegative = false;
  if (i < n && (sText[i] == '+' || sText[i] == '-')) {
    bNegative = sText[i] == '-';
    ++i;
  }
  // A leading '+' is dropped, because from_chars does not accept one.
  if (bNegative) canon += '-';
  size_t digits = 0;
  // Index of the first non-zero digit, to tell an underflow from an overflow.
  size_t firstNonZero = 0;
  bool bNonZero = false;
  size_t intDigits = 0;
  bool bPoint = false;
  while (i < n) {
    if (IsDigit(sText[i])) {
      if (!bPoint) ++intDigits;
      if (sText[i] != '0' && !bNonZero) {
        bNonZero = true;
        // Counts digits across the point: in "0.001" the first non-zero digit has index 3.
        firstNonZero = digits;
      }
      canon += sText[i];
      ++digits;
      ++i;
    } else if (!bPoint && !sDecimalSeparator.empty() &&
               sText.substr(i, sDecimalSeparator.size()) == sDecimalSeparator) {
      bPoint = true;
      canon += '.';
      i += sDecimalSeparator.size();
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  int64_t exponent = 0;
  if (i < n && (sText[i] == 'E' || sText[i] == 'e')) {
    ++i;
    bool bExpNegative = false;
    if (i < n && (sText[i] == '+' || sText[i] == '-')) {
      bExpNegative = sText[i] == '-';
      ++i;
    }
    size_t expDigits = 0;
    while (i < n && IsDigit(sText[i])) {
      // The value stops growing at six digits, so a very long exponent cannot overflow the
      // integer; the further digits are still consumed and counted.
      if (exponent < 100000) exponent = exponent * 10 + (sText[i] - '0');  // far beyond any double already
      ++expDigits;
      ++i;
    }
    if (expDigits == 0) return false;
    if (bExpNegative) exponent = -exponent;
    canon += 'e';
    canon += std::to_string(exponent);
  }
  while (bTrailingBlanks && i < n && sText[i] == ' ') ++i;
  if (i != n) return false;

  double d = 0;
  const auto [end, ec] = std::from_chars(canon.data(), canon.data() + canon.size(), d, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // The value is 0.d x 10^order with order as below: positive is too big.
    const int64_t order = static_cast<int64_t>(intDigits) - static_cast<int64_t>(firstNonZero) + exponent;
    if (!bNonZero || order > 0) return false;  // overflow
    d = bNegative ? -0.0 : 0.0;                // underflow
  } else if (ec != std::errc() || end != canon.data() + canon.size() || !std::isfinite(d)) {
    return false;
  }
  // Written on success only, so a caller's value survives a false result.
  dValue = d;
  return true;
}

double RegStrToFloat(std::string_view sText, double dFallback) {
  double dValue = 0;
  return ParseDecimal(sText, ".", false, dValue) ? dValue : dFallback;
}

}  // namespace qel
