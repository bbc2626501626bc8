// What the scan learns about the values of each channel: how many cells are
// filled, the smallest and the largest value, and a min/max envelope over
// time for a preview.
//
// Values: a filled cell is any cell whose bits are not the empty-cell marker
// (kEmptyCellBits). NaN cells count as filled but have no order, so they
// change neither min nor max nor the envelope; a channel whose filled cells
// are all NaN has no range. +inf and -inf are ordered like any value and do
// become max or min.
//
// Memory: bounded and independent of the number of rows. The envelope has
// a fixed number of time buckets per channel, shared by all channels (one
// grid); when a row falls behind the last bucket, neighbouring buckets merge
// in pairs and each bucket covers twice the time. The bucket count comes from
// a total budget split over the channels:
//   buckets = clamp(kEnvelopeBudgetBytes / (8 B x channels), 16, 512),
// rounded down to a power of two: 512 buckets up to 1024 channels, at most
// 4 MiB up to 32768 channels and 128 B a channel beyond (8 MiB at the
// 65535-channel limit), plus 8 B a channel for the filled count. Publish
// copies the buckets in use into the job record once, at the end of the
// scan. Channels that appear after the first row make the buckets merge
// until the budget holds again.
//
// Thread affinity: a collector belongs to the worker that scans; the results
// are copied into the job record, which the front end reads in the final
// answer (engine/ChannelList.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace qel {

class TChannelList;

// Smallest and largest ordered value of a set of cells; empty while Min > Max.
struct TValueRange {
  float Min = std::numeric_limits<float>::infinity();
  float Max = -std::numeric_limits<float>::infinity();
  bool Empty() const { return !(Min <= Max); }
  void Merge(const TValueRange& other) {
    Min = other.Min < Min ? other.Min : Min;
    Max = other.Max > Max ? other.Max : Max;
  }
};

// The time buckets of the envelope: bucket b covers the rows with
// Start + b * Width <= t < Start + (b + 1) * Width, t in seconds since
// 2000-01-01. A row earlier than Start (rows out of order) counts into
// bucket 0.
struct TEnvelopeGrid {
  double Start = 0.0;  // seconds since 2000-01-01: the first row's time
  double Width = 0.0;  // seconds per bucket; 0 before the first row
  int Buckets = 0;     // buckets in use: the last one holds the latest row
};

// Per channel, as the scan leaves it in TChannel.
struct TChannelStats {
  int64_t Filled = 0;                 // cells other than the empty-cell marker (NaN included)
  TValueRange Range;                  // over every ordered value (not NaN)
  std::vector<TValueRange> Envelope;  // one entry per bucket of the grid in use
};

inline constexpr size_t kEnvelopeBudgetBytes = size_t{4} << 20;
inline constexpr int kEnvelopeMaxBuckets = 512;
inline constexpr int kEnvelopeMinBuckets = 16;
// Width of a bucket at the first row; buckets widen by doubling from there.
inline constexpr double kEnvelopeFirstWidth = 0.001;

// Buckets per channel for a number of channels, by the budget above.
int EnvelopeBuckets(int channels);

// Collects the statistics during the scan, a data block's rows at a time.
class TChannelStatsCollector {
 public:
  // `count` rows as a data block holds them, `stride` bytes apart: each a
  // little-endian double time in days since 2000-01-01, then `channels` raw
  // little-endian 32-bit cells. Rows of one bucket are taken together, 16
  // channels at a time with the ranges held in vector registers: per cell a
  // load, a compare, a min and a max, no branch on the value.
  void AddBlockRows(const uint8_t* rows, size_t stride, int64_t count, int channels);
  // One row: its time in seconds since 2000-01-01 and its cells.
  void AddRow(double seconds, const uint8_t* cells, int channels);
  // Copies the results into the channels of `list` (index i gets channel i's
  // statistics; channels never met keep empty ones) and the grid into
  // list.Grid. Channels beyond the list are dropped.
  void Publish(TChannelList& list) const;

  int Buckets() const { return FBuckets; }
  int Channels() const { return FChannels; }
  // Bytes held by the envelope and the counts.
  size_t MemoryBytes() const;

 private:
  void Grow(int channels);
  // The bucket of a row at `seconds`, merging buckets in pairs first when the
  // row lies behind the last one. Sets up the grid at the first row.
  int BucketOf(double seconds);
  // The bucket at an offset within the buckets (a row before the grid's
  // start counts into bucket 0); notes it as in use.
  int BucketAt(double offset);
  // A row's place on the grid in buckets (may lie behind the last bucket).
  double Offset(double seconds);
  // Adds `rows` rows of one bucket (cells `stride` bytes apart) to the
  // bucket's ranges and to the filled counts.
  void AddRun(int bucket, const uint8_t* cells, size_t stride, int64_t rows, int channels);
  void MergePairs();
  void FoldFilled();
  TValueRange Cell(int bucket, int channel) const;

  int FChannels = 0;
  int FBuckets = 0;  // capacity per channel, a power of two
  TEnvelopeGrid FGrid;
  double FPerSecond = 0.0;  // 1 / FGrid.Width: a product per row, not a quotient
  // Bucket-major, [bucket * FChannels + channel], low and high apart, so
  // that the loop over a row's cells runs on whole vectors.
  std::vector<float> FLow, FHigh;
  std::vector<uint32_t> FFilledNow;  // per channel, since the last fold into FFilled
  std::vector<int64_t> FFilled;      // per channel
  uint32_t FRowsNow = 0;             // rows counted in FFilledNow
};

}  // namespace qel
