// Integers of a command line: decimal, whatever they look like. The usual C
// readers take "0300000" for octal and "0x10" for hex; a user who writes
// leading zeros means the decimal number.
//
// Thread affinity: none (pure function).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qel {

// sText as the canonical text of a decimal integer: an optional sign ('+' or
// '-') and at least one digit 0-9, nothing else (no blank, no base prefix, no
// digit separator, no exponent). Leading zeros are dropped ("0300000" ->
// "300000", "-007" -> "-7", "+0" and "-0" -> "0"), so that any reader, in
// any base detection, reads the decimal number. Nothing when sText is of
// another form. Does not check a range.
std::optional<std::string> CanonicalDecimal(std::string_view sText);

}  // namespace qel
