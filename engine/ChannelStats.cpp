#include "engine/ChannelStats.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/ChannelList.h"
#include "util/Values.h"

namespace qel {
namespace {

constexpr float kNoLow = std::numeric_limits<float>::infinity();
constexpr float kNoHigh = -std::numeric_limits<float>::infinity();

}  // namespace

int EnvelopeBuckets(int channels) {
  const size_t perChannel = kEnvelopeBudgetBytes / (sizeof(TValueRange) * static_cast<size_t>(std::max(channels, 1)));
  const size_t clamped = std::clamp<size_t>(perChannel, kEnvelopeMinBuckets, kEnvelopeMaxBuckets);
  return static_cast<int>(std::bit_floor(clamped));
}

void TChannelStatsCollector::AddRow(double seconds, const uint8_t* cells, int channels) {
  if (channels > FChannels || FBuckets == 0) Grow(std::max(channels, FChannels));
  if (FGrid.Width == 0.0) {
    FGrid.Start = seconds;
    FGrid.Width = kEnvelopeFirstWidth;
    FPerSecond = 1.0 / FGrid.Width;
  }
  double offset = (seconds - FGrid.Start) * FPerSecond;
  while (offset >= FBuckets) {  // the recording outgrew the buckets
    MergePairs();
    offset = (seconds - FGrid.Start) * FPerSecond;
  }
  const int bucket = offset > 0.0 ? static_cast<int>(offset) : 0;
  FGrid.Buckets = std::max(FGrid.Buckets, bucket + 1);
  if (FRowsNow == UINT32_MAX) FoldFilled();
  ++FRowsNow;

  const size_t at = static_cast<size_t>(bucket) * static_cast<size_t>(FChannels);
  float* low = FLow.data() + at;
  float* high = FHigh.data() + at;
  uint32_t* filled = FFilledNow.data();
  for (int c = 0; c < channels; ++c) {
    uint32_t bits;
    float v;
    std::memcpy(&bits, cells + 4 * static_cast<size_t>(c), sizeof bits);
    std::memcpy(&v, cells + 4 * static_cast<size_t>(c), sizeof v);
    filled[c] += bits != kEmptyCellBits;
    // The marker and every other NaN compare false: they leave the range alone.
    low[c] = v < low[c] ? v : low[c];
    high[c] = v > high[c] ? v : high[c];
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
