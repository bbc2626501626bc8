// A growable byte buffer with a position: the block buffer of a container and
// the header store of the split pass. Growing never initialises the new bytes
// it is about to overwrite, so typed writes cost a bounds check and a copy.
//
// A reading container's block can also be a view of bytes held elsewhere
// (View: the reader's inflate window, without a copy). A view is read like
// owned bytes; Clear ends it; anything that changes the bytes (Write,
// Resize, the writable Data) first copies them into owned storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace qel {

class TMemoryStream {
 public:
  size_t Size() const { return FSize; }
  size_t Position() const { return FPos; }
  // Positions past the end are clamped to the end.
  void SetPosition(size_t pos) { FPos = pos < FSize ? pos : FSize; }
  // Empties the stream and sets the position to 0; keeps the capacity.
  void Clear() {
    FView = nullptr;
    FSize = FPos = 0;
  }
  // Makes the stream the n bytes at p (position 0) without copying them;
  // they must stay unchanged until Clear or a change of the bytes.
  void View(const uint8_t* p, size_t n) {
    FView = p;
    FSize = n;
    FPos = 0;
  }
  const uint8_t* Data() const { return FView ? FView : FData.get(); }
  uint8_t* Data() {
    if (FView) Own();
    return FData.get();
  }
  size_t Remaining() const { return FSize - FPos; }

  // Writes at the position, growing the stream as needed, and advances.
  void Write(const void* src, size_t n) {
    if (FView) Own();
    if (FPos + n > FSize) Resize(FPos + n);
    if (n != 0) std::memcpy(FData.get() + FPos, src, n);
    FPos += n;
  }
  // Reads up to n bytes from the position and advances; returns the count read.
  size_t Read(void* dst, size_t n) {
    const size_t k = n < Remaining() ? n : Remaining();
    if (k != 0) std::memcpy(dst, std::as_const(*this).Data() + FPos, k);
    FPos += k;
    return k;
  }
  // Sets the size (the position is clamped). Bytes up to the old size keep
  // their values; bytes beyond it are unspecified until written.
  void Resize(size_t n) {
    if (FView) Own();
    if (n > FCapacity) Grow(n);
    FSize = n;
    if (FPos > n) FPos = n;
  }

 private:
  // The viewed bytes become owned ones.
  void Own() {
    const uint8_t* view = FView;
    FView = nullptr;
    const size_t size = FSize;
    FSize = 0;
    if (size > FCapacity) Grow(size);
    if (size != 0) std::memcpy(FData.get(), view, size);
    FSize = size;
  }
  void Grow(size_t atLeast) {
    size_t capacity = FCapacity < 256 ? 256 : FCapacity;
    while (capacity < atLeast) capacity *= 2;
    std::unique_ptr<uint8_t[]> data(new uint8_t[capacity]);
    if (FSize != 0) std::memcpy(data.get(), FData.get(), FSize);
    FData = std::move(data);
    FCapacity = capacity;
  }

  std::unique_ptr<uint8_t[]> FData;
  const uint8_t* FView = nullptr;  // the bytes when they are a view
  size_t FSize = 0;
  size_t FCapacity = 0;
  size_t FPos = 0;
};

}  // namespace qel
