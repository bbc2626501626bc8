/*
 * Streams a short prefix and then raw row bytes into one XXH3-128 state. The prefix carries the
 * channel count, so it goes in lazily, with the first AddRows or Text, and Reset returns to the
 * point before it.
 */
#include "engine/RowsDigest.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "storage/ByteOrder.h"

#define XXH_INLINE_ALL
#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

namespace qel {

struct TRowsDigest::TState {
  XXH3_state_t state;
};

TRowsDigest::TRowsDigest() : FState(std::make_unique<TState>()) { Reset(); }

TRowsDigest::~TRowsDigest() = default;

void TRowsDigest::Reset() {
  XXH3_128bits_reset(&FState->state);
  FBegun = false;
  FChannels = 0;
  FRows = 0;
}

void TRowsDigest::Begin(uint32_t channels) {
  uint8_t prefix[12] = {'q', 'e', 'l', 'r', 'o', 'w', 's', '1'};
  const uint32_t little = SwapLittle(channels);
  std::memcpy(prefix + 8, &little, sizeof(little));
  XXH3_128bits_update(&FState->state, prefix, sizeof(prefix));
  FBegun = true;
  FChannels = channels;
}

void TRowsDigest::AddRows(uint32_t channels, std::span<const uint8_t> rows) {
  if (!FBegun) Begin(channels);
  if (channels != FChannels) throw std::logic_error("rows of another width in one digest");
  // Comes after Begin, so an empty span still fixes the width.
  if (rows.empty()) return;
  const size_t rowBytes = sizeof(double) + size_t{channels} * sizeof(float);
  // Needs whole rows: with 3 channels a row is 8 + 12 = 20 bytes, so 60 bytes count as 3.
  FRows += static_cast<int64_t>(rows.size() / rowBytes);
  XXH3_128bits_update(&FState->state, rows.data(), rows.size());
}

std::string TRowsDigest::Text(uint32_t channels) {
  // Once begun, the argument is ignored and the width already hashed stands.
  if (!FBegun) Begin(channels);
  XXH128_canonical_t canonical;
  XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(&FState->state));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = kRowsDigestPrefix;
  for (const unsigned char byte : canonical.digest) {
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

void TRowsDigest::AppendRow(std::vector<uint8_t>& bytes, double time, std::span<const float> cells) {
  const size_t at = bytes.size();
  bytes.resize(at + sizeof(double) + cells.size() * sizeof(float));
  uint8_t* p = bytes.data() + at;
  // Moves the bits without converting the number, so NaN payloads survive and the bytes are the
  // same on every host.
  const uint64_t t = SwapLittle(std::bit_cast<uint64_t>(time));
  std::memcpy(p, &t, sizeof(t));
  p += sizeof(t);
  for (const float cell : cells) {
    const uint32_t c = SwapLittle(std::bit_cast<uint32_t>(cell));
    std::memcpy(p, &c, sizeof(c));
    p += sizeof(c);
  }
}

}  // namespace qel
