// Progress of a pass as the front ends show it: the share of the input
// consumed, and the time left once the rate is known well enough (shown with
// DurationText, notation/TimeText.h). Qt-free.
#pragma once

#include <cstdint>
#include <optional>

namespace qel {

// Share of the input consumed, 0..1; 0 when the size is unknown (0).
double ConsumedShare(uint64_t consumed, uint64_t size);

// Seconds left at a constant rate, or nothing while the estimate is not
// reliable: before kProgressMinShare of the input and kProgressMinSeconds
// have passed (the start of a pass reads the definitions and fills buffers).
inline constexpr double kProgressMinShare = 0.02;
inline constexpr double kProgressMinSeconds = 1.0;
std::optional<double> SecondsLeft(double share, double elapsedSeconds);

}  // namespace qel
