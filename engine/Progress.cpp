/*
 * Turns bytes consumed and elapsed time into a capped share and a constant-rate estimate.
 */
#include "engine/Progress.h"

#include <algorithm>

namespace qel {

double ConsumedShare(uint64_t consumed, uint64_t size) {
  if (size == 0) return 0.0;
  return std::min(1.0, static_cast<double>(consumed) / static_cast<double>(size));
}

std::optional<double> SecondsLeft(double share, double elapsedSeconds) {
  // The negated comparisons reject NaN too; 0.25 after 10 s leaves 30 s.
  if (!(share >= kProgressMinShare) || !(elapsedSeconds >= kProgressMinSeconds)) return std::nullopt;
  return std::max(0.0, elapsedSeconds * (1.0 - share) / share);
}

}  // namespace qel
