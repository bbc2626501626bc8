#include "engine/Progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qel {

double ConsumedShare(uint64_t consumed, uint64_t size) {
  if (size == 0) return 0.0;
  return std::min(1.0, static_cast<double>(consumed) / static_cast<double>(size));
}

std::optional<double> SecondsLeft(double share, double elapsedSeconds) {
  if (!(share >= kProgressMinShare) || !(elapsedSeconds >= kProgressMinSeconds)) return std::nullopt;
  return std::max(0.0, elapsedSeconds * (1.0 - share) / share);
}

std::string DurationText(double seconds) {
  const long long total = seconds > 0 ? std::llround(seconds) : 0;
  const long long d = total / 86400, h = total / 3600 % 24, m = total / 60 % 60, s = total % 60;
  char buf[64];
  if (d > 0) std::snprintf(buf, sizeof buf, "%lldd %02lld:%02lld:%02lld", d, h, m, s);
  else if (h > 0) std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", h, m, s);
  else if (m > 0) std::snprintf(buf, sizeof buf, "%lld:%02lld", m, s);
  else std::snprintf(buf, sizeof buf, "%lld s", s);
  return buf;
}

}  // namespace qel
