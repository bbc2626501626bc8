// Little-endian values in byte buffers: the byte order of every number in a
// record file and in the header store. Works on hosts of either byte order.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace qel {

// A value between the host's byte order and little-endian (its own inverse).
template <typename T>
T SwapLittle(T v) {
  if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
    auto bytes = std::bit_cast<std::array<uint8_t, sizeof(T)>>(v);
    std::reverse(bytes.begin(), bytes.end());
    return std::bit_cast<T>(bytes);
  } else {
    return v;
  }
}

// The little-endian value at p (no alignment needed).
template <typename T>
T LoadLittle(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return SwapLittle(v);
}

// Stores v at p in little-endian order.
template <typename T>
void StoreLittle(uint8_t* p, T v) {
  v = SwapLittle(v);
  std::memcpy(p, &v, sizeof v);
}

}  // namespace qel
