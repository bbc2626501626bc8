// Whole and decimal numbers as the validating edit reads and writes them (and
// the unattended limit on the command line): the family's number text, with
// the decimal separator in force passed in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qel {

// Whole number: leading blanks, an optional '+' or '-', then decimal digits,
// or hexadecimal digits after "$", "x" or "0x" (either case), up to the end
// of the text. Fails on anything else, on an empty number and outside
// -2147483648..2147483647.
bool StrToInt32(std::string_view sText, int32_t& iValue);

// Decimal number: leading blanks, optional sign, digits with at most one
// sDecimalSeparator (one digit at least), an optional exponent ('E' or 'e',
// optional sign, digits), trailing blanks. Fails on anything else and on
// overflow; a number too small for a double reads as 0.
bool TextToFloat(std::string_view sText, std::string_view sDecimalSeparator, double& dValue);

// The general number format with 15 significant digits: fixed notation for
// decimal exponents -4..14 (0.0001, 123.5, 100000000000000), else scientific
// ("1E-5", "1,5E15", never a '+' nor leading exponent zeros); trailing zeros
// dropped, zero as "0". NaN and infinities give "NAN", "INF", "-INF".
std::string FloatToText(double dValue, std::string_view sDecimalSeparator);

}  // namespace qel
