/*
 * Converts numbers to text and back, with the decimal separator passed in by the caller. Whole
 * numbers are parsed by hand, decimal numbers go to ParseDecimal, and output is rebuilt from the
 * digits and the exponent of a scientific std::to_chars result. StrToInt32 writes its result only
 * on success.
 */
#include "notation/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "util/RegNumbers.h"

namespace qel {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool StrToInt32(std::string_view sText, int32_t& iValue) {
  size_t i = 0;
  const size_t n = sText.size();
  while (i < n && sText[i] == ' ') ++i;
  bool bNegative = false;
  if (i < n && (sText[i] == '+' || sText[i] == '-')) {
    bNegative = sText[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < n && (sText[i] == '$' || sText[i] == 'x' || sText[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < n && sText[i] == '0' && (sText[i + 1] == 'x' || sText[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == n) return false;
  // The magnitude may reach 2^31 for a negative number; stop as soon as it
  // passes that, so no digit count can overflow.
  constexpr int64_t kLimit = int64_t{1} << 31;
  int64_t magnitude = 0;
  for (; i < n; ++i) {
    const int digit = base == 16 ? HexDigit(sText[i]) : (IsDigit(sText[i]) ? sText[i] - '0' : -1);
    if (digit < 0) return false;
    magnitude = magnitude * base + digit;
    if (magnitude > kLimit) return false;
  }
  // Only the negative side may reach 2^31: "-2147483648" is accepted, "2147483648" is not. The
  // negation below is done in 64 bits, so it cannot overflow.
  if (!bNegative && magnitude == kLimit) return false;
  iValue = static_cast<int32_t>(bNegative ? -magnitude : magnitude);
  return true;
}

bool TextToFloat(std::string_view sText, std::string_view sDecimalSeparator, double& dValue) {
  return ParseDecimal(sText, sDecimalSeparator, true, dValue);
}

std::string FloatToText(double dValue, std::string_view sDecimalSeparator) {
  if (std::isnan(dValue)) return "NAN";
  if (std::isinf(dValue)) return dValue < 0 ? "-INF" : "INF";
  // Negative zero compares equal to 0 as well, so it loses its sign here.
  if (dValue == 0) return "0";

  // d.dddddddddddddde[+-]x: 15 significant digits, correctly rounded.
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(dValue), std::chars_format::scientific, 14);
  if (ec != std::errc()) return "";
  const std::string_view s(buf, static_cast<size_t>(end - buf));
  const size_t ePos = s.find('e');
  std::string digits;
  digits += s[0];
  digits += s.substr(2, ePos - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int x = 0;
  // std::from_chars does not accept a leading '+', so it is skipped; a '-' is left in for it to
  // read.
  std::from_chars(s.data() + ePos + (s[ePos + 1] == '+' ? 2 : 1), s.data() + s.size(), x);
  // 123.5 gives the digits "1235" and x = 2, so e = 3 and the separator goes after three digits.
  const int e = x + 1;  // value = 0.d1d2... x 10^e

  std::string out = dValue < 0 ? "-" : "";
  if (e >= -3 && e <= 15) {
    if (e <= 0) {
      out += "0";
      out += sDecimalSeparator;
      // 0.0001 has e = -3: three zeros, then the digit 1.
      out.append(static_cast<size_t>(-e), '0');
      out += digits;
    } else {
      const size_t whole = static_cast<size_t>(e);
      if (digits.size() <= whole) {
        out += digits;
        // 1500 leaves the digits "15" with e = 4, so two dropped zeros come back.
        out.append(whole - digits.size(), '0');
      } else {
        out += digits.substr(0, whole);
        out += sDecimalSeparator;
        out += digits.substr(whole);
      }
    }
  } else {
    out += digits[0];
    if (digits.size() > 1) {
      out += sDecimalSeparator;
      out += digits.substr(1);
    }
    out += 'E';
    out += std::to_string(e - 1);
  }
  return out;
}

}  // namespace qel
