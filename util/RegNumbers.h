// Numbers in the text form in which the family's settings store keeps them.
// Locale-independent: the decimal separator is always '.'.
#pragma once

#include <string>
#include <string_view>

namespace qel {

// Fixed width 23: sign or blank, d.dddddddddddddd, 'E', exponent sign, four
// exponent digits (1 -> " 1.00000000000000E+0000", -0.5 ->
// "-5.00000000000000E-0001"; -0 keeps its minus). 15 significant digits,
// correctly rounded. NaN: 20 blanks + "Nan"; infinities: 19 blanks +
// "+Inf"/"-Inf" (RegStrToFloat does not read these back).
std::string FloatToRegStr(double dValue, std::string_view sFallback);
// Leading blanks, optional sign, digits with optional point and fraction (one
// digit at least), optional exponent, then end of text. Anything else, an empty
// text or an overflow gives dFallback. A non-zero number too small for a
// double (underflow, e.g. "1E-999") is no error and gives the signed zero.
double RegStrToFloat(std::string_view sText, double dFallback);

// The decimal number reader behind RegStrToFloat and the validating edit:
// leading blanks, optional sign, digits with an optional separator and
// fraction (one digit at least), optional exponent ('E'/'e', optional sign,
// one digit at least), trailing blanks when allowed, then end of text. False
// for anything else and on overflow; an underflow gives the signed zero.
bool ParseDecimal(std::string_view sText, std::string_view sDecimalSeparator, bool bTrailingBlanks, double& dValue);

}  // namespace qel
