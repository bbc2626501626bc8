// Stored measurement values and the two marker bit patterns.
#pragma once

#include <bit>
#include <cstdint>

namespace qel {

inline constexpr uint32_t kEmptyCellBits = 0xFFFFFFFFu;     // no value in this row
inline constexpr uint32_t kSecondMarkerBits = 0xFFFFFFFEu;  // counts as a value

// 0 ordinary number, 1 empty-cell marker, 2 second marker; by the bits alone.
inline int GetValueKind(float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  if (bits == kEmptyCellBits) return 1;
  if (bits == kSecondMarkerBits) return 2;
  return 0;
}

// False exactly for the empty-cell marker; NaNs and infinities are values.
inline bool IsValidValue(float value) { return std::bit_cast<uint32_t>(value) != kEmptyCellBits; }

}  // namespace qel
