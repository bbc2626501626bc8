// A growable byte buffer with a position: the block buffer of a container and
// the header store of the split pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qel {

class TMemoryStream {
 public:
  size_t Size() const { return FData.size(); }
  size_t Position() const { return FPos; }
  // Positions past the end are clamped to the end.
  void SetPosition(size_t pos) { FPos = pos < FData.size() ? pos : FData.size(); }
  // Empties the stream and sets the position to 0; keeps the capacity.
  void Clear() {
    FData.clear();
    FPos = 0;
  }
  const uint8_t* Data() const { return FData.data(); }
  uint8_t* Data() { return FData.data(); }
  size_t Remaining() const { return FData.size() - FPos; }

  // Writes at the position, growing the stream as needed, and advances.
  void Write(const void* src, size_t n) {
    if (FPos + n > FData.size()) FData.resize(FPos + n);
    if (n != 0) std::memcpy(FData.data() + FPos, src, n);
    FPos += n;
  }
  // Reads up to n bytes from the position and advances; returns the count read.
  size_t Read(void* dst, size_t n) {
    const size_t k = n < Remaining() ? n : Remaining();
    if (k != 0) std::memcpy(dst, FData.data() + FPos, k);
    FPos += k;
    return k;
  }
  // Sets the size (the position is clamped) without touching the first bytes.
  void Resize(size_t n) {
    FData.resize(n);
    if (FPos > n) FPos = n;
  }

 private:
  std::vector<uint8_t> FData;
  size_t FPos = 0;
};

}  // namespace qel
