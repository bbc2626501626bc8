/*
 * Formats into a stack buffer with std::to_chars, then swaps the point for the caller's separator;
 * NaN and infinities are written out before that step.
 */
#include "notation/FloatText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qel {

void AppendFloatText(std::string& sLine, float value, char cDecimal) {
  if (std::isnan(value)) {
    sLine += "NaN";
    return;
  }
  if (std::isinf(value)) {
    sLine += value > 0 ? "inf" : "-inf";
    return;
  }
  char buf[32];
  const auto result = std::to_chars(buf, buf + sizeof buf, value);
  if (cDecimal != '.') std::replace(buf, result.ptr, '.', cDecimal);
  sLine.append(buf, result.ptr);
}

}  // namespace qel
