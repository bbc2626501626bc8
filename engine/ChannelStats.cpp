#include "engine/ChannelStats.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/ChannelList.h"
#include "storage/ByteOrder.h"
#include "util/Values.h"

namespace qel {
namespace {

constexpr float kNoLow = std::numeric_limits<float>::infinity();
constexpr float kNoHigh = -std::numeric_limits<float>::infinity();
constexpr double kSecondsPerDay = 86400.0;
// A run's filled counts are held in 32-bit lanes.
constexpr int64_t kMaxRunRows = int64_t{1} << 20;

// Four cells at a time, in SSE registers (and in the vector registers of
// any other target: both compilers lower these types to what it has).
using V4f = float __attribute__((vector_size(16)));
using V4i = int32_t __attribute__((vector_size(16)));
constexpr int kLanes = 4;
// 16 channels a tile: 12 accumulators and the loads fit in 16 registers.
constexpr int kTileVectors = 4;
// Rows per chunk of a run: 64 rows of up to 1 KiB stay within a 64 KiB
// first-level cache for common row widths (32 channels: 8.5 KiB).
constexpr int64_t kChunkRows = 64;

// The rows of one run for kVectors * 4 adjacent channels: the ranges and
// counts stay in registers over the rows and are written back once.
// `cells` points at the first channel's cell of the first row.
template <int kVectors>
void AddTile(const uint8_t* cells, size_t stride, int64_t rows, float* low, float* high, uint32_t* filled) {
  V4f lo[kVectors], hi[kVectors];
  V4i count[kVectors];
  const V4i empty = V4i{} + static_cast<int32_t>(kEmptyCellBits);
#pragma GCC unroll 4
  for (int k = 0; k < kVectors; ++k) {
    std::memcpy(&lo[k], low + kLanes * k, sizeof(V4f));
    std::memcpy(&hi[k], high + kLanes * k, sizeof(V4f));
    count[k] = V4i{};
  }
  for (; rows > 0; --rows, cells += stride) {
#pragma GCC unroll 4
    for (int k = 0; k < kVectors; ++k) {
      V4f v;
      V4i bits;
      std::memcpy(&v, cells + sizeof(V4f) * k, sizeof v);
      std::memcpy(&bits, cells + sizeof(V4f) * k, sizeof bits);
      count[k] -= bits != empty;  // a true lane is -1
      // The marker and every other NaN compare false: they leave the range alone.
      lo[k] = v < lo[k] ? v : lo[k];
      hi[k] = v > hi[k] ? v : hi[k];
    }
  }
#pragma GCC unroll 4
  for (int k = 0; k < kVectors; ++k) {
    std::memcpy(low + kLanes * k, &lo[k], sizeof(V4f));
    std::memcpy(high + kLanes * k, &hi[k], sizeof(V4f));
    for (int j = 0; j < kLanes; ++j) filled[kLanes * k + j] += static_cast<uint32_t>(count[k][j]);
  }
}

// One channel of a run, for the channels left over by the tiles.
void AddColumn(const uint8_t* cells, size_t stride, int64_t rows, float& low, float& high, uint32_t& filled) {
  for (; rows > 0; --rows, cells += stride) {
    uint32_t bits;
    float v;
    std::memcpy(&bits, cells, sizeof bits);
    std::memcpy(&v, cells, sizeof v);
    filled += bits != kEmptyCellBits;
    low = v < low ? v : low;
    high = v > high ? v : high;
  }
}

}  // namespace

int EnvelopeBuckets(int channels) {
  const size_t perChannel = kEnvelopeBudgetBytes / (sizeof(TValueRange) * static_cast<size_t>(std::max(channels, 1)));
  const size_t clamped = std::clamp<size_t>(perChannel, kEnvelopeMinBuckets, kEnvelopeMaxBuckets);
  return static_cast<int>(std::bit_floor(clamped));
}

double TChannelStatsCollector::Offset(double seconds) {
  if (FGrid.Width == 0.0) {  // the first row starts the grid
    FGrid.Start = seconds;
    FGrid.Width = kEnvelopeFirstWidth;
    FPerSecond = 1.0 / FGrid.Width;
  }
  return (seconds - FGrid.Start) * FPerSecond;
}

int TChannelStatsCollector::BucketOf(double seconds) {
  double offset = Offset(seconds);
  while (offset >= FBuckets) {  // the recording outgrew the buckets
    MergePairs();
    offset = Offset(seconds);
  }
  return BucketAt(offset);
}

int TChannelStatsCollector::BucketAt(double offset) {
  const int bucket = offset > 0.0 ? static_cast<int>(offset) : 0;
  FGrid.Buckets = std::max(FGrid.Buckets, bucket + 1);
  return bucket;
}

void TChannelStatsCollector::AddRow(double seconds, const uint8_t* cells, int channels) {
  if (channels > FChannels || FBuckets == 0) Grow(std::max(channels, FChannels));
  AddRun(BucketOf(seconds), cells, 0, 1, channels);
}

void TChannelStatsCollector::AddBlockRows(const uint8_t* rows, size_t stride, int64_t count, int channels) {
  if (count <= 0) return;
  if (channels > FChannels || FBuckets == 0) Grow(std::max(channels, FChannels));
  const uint8_t* runCells = nullptr;
  int64_t runRows = 0;
  int runBucket = -1;
  const auto endRun = [&] {
    if (runRows > 0) AddRun(runBucket, runCells, stride, runRows, channels);
    runRows = 0;
    runBucket = -1;
  };
  for (const uint8_t* row = rows; count > 0; --count, row += stride) {
    const double seconds = std::bit_cast<double>(LoadLittle<uint64_t>(row)) * kSecondsPerDay;
    const double offset = Offset(seconds);
    if (offset >= FBuckets) endRun();  // the merges ahead renumber the buckets
    const int bucket = offset < FBuckets ? BucketAt(offset) : BucketOf(seconds);
    if (bucket != runBucket || runRows == kMaxRunRows) {
      endRun();
      runBucket = bucket;
      runCells = row + sizeof(double);
    }
    ++runRows;
  }
  endRun();
}

void TChannelStatsCollector::AddRun(int bucket, const uint8_t* cells, size_t stride, int64_t rows, int channels) {
  if (UINT32_MAX - FRowsNow < rows) FoldFilled();
  FRowsNow += static_cast<uint32_t>(rows);
  const size_t at = static_cast<size_t>(bucket) * static_cast<size_t>(FChannels);
  float* low = FLow.data() + at;
  float* high = FHigh.data() + at;
  uint32_t* filled = FFilledNow.data();
  // A chunk of rows at a time, so that the tiles after the first find the
  // rows in the first-level cache.
  for (; rows > 0; rows -= kChunkRows, cells += kChunkRows * stride) {
    const int64_t n = std::min(rows, kChunkRows);
    int c = 0;
    for (; c + kLanes * kTileVectors <= channels; c += kLanes * kTileVectors) {
      AddTile<kTileVectors>(cells + 4 * static_cast<size_t>(c), stride, n, low + c, high + c, filled + c);
    }
    for (; c + kLanes <= channels; c += kLanes) {
      AddTile<1>(cells + 4 * static_cast<size_t>(c), stride, n, low + c, high + c, filled + c);
    }
    for (; c < channels; ++c) AddColumn(cells + 4 * static_cast<size_t>(c), stride, n, low[c], high[c], filled[c]);
  }
}

void TChannelStatsCollector::FoldFilled() {
  for (size_t c = 0; c < FFilledNow.size(); ++c) {
    FFilled[c] += FFilledNow[c];
    FFilledNow[c] = 0;
  }
  FRowsNow = 0;
}

TValueRange TChannelStatsCollector::Cell(int bucket, int channel) const {
  const size_t at = static_cast<size_t>(bucket) * static_cast<size_t>(FChannels) + static_cast<size_t>(channel);
  return {FLow[at], FHigh[at]};
}

// Bucket b takes buckets 2b and 2b+1; every bucket covers twice the time.
void TChannelStatsCollector::MergePairs() {
  const size_t n = static_cast<size_t>(FChannels);
  const int used = FGrid.Buckets;
  const int merged = (used + 1) / 2;
  for (int b = 0; b < merged; ++b) {
    const size_t to = static_cast<size_t>(b) * n, a = static_cast<size_t>(2 * b) * n, z = a + n;
    const bool bPair = 2 * b + 1 < used;
    for (size_t c = 0; c < n; ++c) {
      FLow[to + c] = bPair ? std::min(FLow[a + c], FLow[z + c]) : FLow[a + c];
      FHigh[to + c] = bPair ? std::max(FHigh[a + c], FHigh[z + c]) : FHigh[a + c];
    }
  }
  const auto from = static_cast<ptrdiff_t>(static_cast<size_t>(merged) * n);
  const auto end = static_cast<ptrdiff_t>(static_cast<size_t>(used) * n);
  std::fill(FLow.begin() + from, FLow.begin() + end, kNoLow);
  std::fill(FHigh.begin() + from, FHigh.begin() + end, kNoHigh);
  FGrid.Buckets = merged;
  FGrid.Width *= 2.0;
  FPerSecond = 1.0 / FGrid.Width;
}

// More channels than before (the first row, or a definitions block after
// rows): fewer buckets when the budget asks for it, merged in pairs first.
void TChannelStatsCollector::Grow(int channels) {
  const int target = EnvelopeBuckets(channels);
  if (FBuckets == 0) FBuckets = target;
  while (FBuckets > target) {
    if (FGrid.Buckets > FBuckets / 2) MergePairs();
    FBuckets /= 2;
  }
  const size_t oldN = static_cast<size_t>(FChannels), newN = static_cast<size_t>(channels);
  std::vector<float> low(static_cast<size_t>(FBuckets) * newN, kNoLow), high(low.size(), kNoHigh);
  for (int b = 0; b < FGrid.Buckets; ++b) {
    const auto from = static_cast<ptrdiff_t>(static_cast<size_t>(b) * oldN);
    const auto to = static_cast<ptrdiff_t>(static_cast<size_t>(b) * newN);
    std::copy_n(FLow.begin() + from, oldN, low.begin() + to);
    std::copy_n(FHigh.begin() + from, oldN, high.begin() + to);
  }
  FLow = std::move(low);
  FHigh = std::move(high);
  FFilledNow.resize(newN, 0);
  FFilled.resize(newN, 0);
  FChannels = channels;
}

void TChannelStatsCollector::Publish(TChannelList& list) const {
  list.Grid = FGrid;
  for (int i = 0; i < list.Count(); ++i) {
    TChannelStats& s = list.GetItem(i).Stats;
    s = TChannelStats{};
    if (i >= FChannels) continue;
    s.Filled = FFilled[static_cast<size_t>(i)] + FFilledNow[static_cast<size_t>(i)];
    s.Envelope.resize(static_cast<size_t>(FGrid.Buckets));
    for (int b = 0; b < FGrid.Buckets; ++b) {
      s.Envelope[static_cast<size_t>(b)] = Cell(b, i);
      s.Range.Merge(s.Envelope[static_cast<size_t>(b)]);
    }
  }
}

size_t TChannelStatsCollector::MemoryBytes() const {
  return (FLow.capacity() + FHigh.capacity()) * sizeof(float) + FFilledNow.capacity() * sizeof(uint32_t) +
         FFilled.capacity() * sizeof(int64_t);
}

}  // namespace qel
