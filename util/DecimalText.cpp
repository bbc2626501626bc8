/*
 * Turns decimal integer text into one canonical form by working on characters alone, so no length
 * can overflow.
 */
#include "util/DecimalText.h"

namespace qel {

std::optional<std::string> CanonicalDecimal(std::string_view sText) {
  bool bNegative = false;
  if (!sText.empty() && (sText.front() == '+' || sText.front() == '-')) {
    bNegative = sText.front() == '-';
    sText.remove_prefix(1);
  }
  if (sText.empty()) return std::nullopt;
  for (const char c : sText) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  while (sText.size() > 1 && sText.front() == '0') sText.remove_prefix(1);
  // Tested before the sign goes back, so -0 comes out as 0.
  if (sText == "0") return std::string("0");
  return (bNegative ? "-" : "") + std::string(sText);
}

}  // namespace qel
