// The rows' digest: one fingerprint of the rows a record file holds (or a
// split writes), independent of the compressed bytes and of how the rows are
// spread over blocks and files.
//
// Definition, version 1: XXH3-128 (seed 0) over the byte stream
//
//   "qelrows1"                   8 ASCII bytes naming this definition
//   channels                     uint32 little-endian: the cells per row
//   then per row, in the order the rows are written:
//     time                       the row's double (days since 2000-01-01),
//                                its 8 bytes little-endian as stored
//     cell[0] .. cell[channels-1]  each float's 4 bytes little-endian as stored
//                                (the empty-cell marker and NaN payloads kept)
//
// The rows counted are those a split keeps: a plausible time and a value in
// at least one of the channels counted. Written as "xxh3-128:" and the
// 128-bit value as 32 lowercase hex digits, high half first (XXH3's
// canonical form, what Python's xxhash.xxh3_128_hexdigest gives).
//
// Thread affinity: a value; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qel {

class TRowsDigest {
 public:
  TRowsDigest();
  ~TRowsDigest();
  TRowsDigest(const TRowsDigest&) = delete;
  TRowsDigest& operator=(const TRowsDigest&) = delete;

  // Takes whole rows of `channels` cells each, as a data block holds them
  // (time, cells, time, cells, ...). The first call (or Text on none) fixes
  // the prefix; every later one must name the same channels.
  void AddRows(uint32_t channels, std::span<const uint8_t> rows);
  // The digest of the rows taken so far; a digest that took no row names
  // `channels` in its prefix. The digest goes on taking rows afterwards.
  std::string Text(uint32_t channels);
  int64_t Rows() const { return FRows; }
  // Starts again with no row.
  void Reset();

  // Appends one row in the digest's (and a data block's) bytes.
  static void AppendRow(std::vector<uint8_t>& bytes, double time, std::span<const float> cells);

 private:
  void Begin(uint32_t channels);

  struct TState;
  std::unique_ptr<TState> FState;
  bool FBegun = false;
  uint32_t FChannels = 0;
  int64_t FRows = 0;
};

// The digest's text prefix, "xxh3-128:".
inline constexpr const char* kRowsDigestPrefix = "xxh3-128:";

}  // namespace qel
