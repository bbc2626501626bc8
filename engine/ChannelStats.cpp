#include "engine/ChannelStats.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/ChannelList.h"
#include "util/Values.h"

namespace qel {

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
  }
  double offset = (seconds - FGrid.Start) / FGrid.Width;
  while (offset >= FBuckets) {  // the recording outgrew the buckets
    MergePairs();
    offset = (seconds - FGrid.Start) / FGrid.Width;
  }
  const int bucket = offset > 0.0 ? static_cast<int>(offset) : 0;
  FGrid.Buckets = std::max(FGrid.Buckets, bucket + 1);
  TValueRange* row = FCells.data() + static_cast<size_t>(bucket) * static_cast<size_t>(FChannels);
  int64_t* filled = FFilled.data();
  for (int c = 0; c < channels; ++c) {
    uint32_t bits;
    std::memcpy(&bits, cells + 4 * static_cast<size_t>(c), sizeof bits);
    filled[c] += bits != kEmptyCellBits;
    // The marker and every other NaN compare false: they leave the range alone.
    const float v = std::bit_cast<float>(bits);
    TValueRange& r = row[c];
    r.Min = v < r.Min ? v : r.Min;
    r.Max = v > r.Max ? v : r.Max;
  }
}

// Bucket b takes buckets 2b and 2b+1; every bucket covers twice the time.
void TChannelStatsCollector::MergePairs() {
  const size_t n = static_cast<size_t>(FChannels);
  const int used = FGrid.Buckets;
  const int merged = (used + 1) / 2;
  for (int b = 0; b < merged; ++b) {
    TValueRange* to = FCells.data() + static_cast<size_t>(b) * n;
    const TValueRange* a = FCells.data() + static_cast<size_t>(2 * b) * n;
    const TValueRange* z = a + n;
    for (size_t c = 0; c < n; ++c) {
      TValueRange r = a[c];
      if (2 * b + 1 < used) r.Merge(z[c]);
      to[c] = r;
    }
  }
  std::fill(FCells.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(merged) * n),
            FCells.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(used) * n), TValueRange{});
  FGrid.Buckets = merged;
  FGrid.Width *= 2.0;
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
  std::vector<TValueRange> cells(static_cast<size_t>(FBuckets) * newN);
  for (int b = 0; b < FGrid.Buckets; ++b) {
    std::copy_n(FCells.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(b) * oldN), oldN,
                cells.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(b) * newN));
  }
  FCells = std::move(cells);
  FFilled.resize(newN, 0);
  FChannels = channels;
}

void TChannelStatsCollector::Publish(TChannelList& list) const {
  list.Grid = FGrid;
  for (int i = 0; i < list.Count(); ++i) {
    TChannelStats& s = list.GetItem(i).Stats;
    s = TChannelStats{};
    if (i >= FChannels) continue;
    s.Filled = FFilled[static_cast<size_t>(i)];
    s.Envelope.resize(static_cast<size_t>(FGrid.Buckets));
    for (int b = 0; b < FGrid.Buckets; ++b) {
      s.Envelope[static_cast<size_t>(b)] = FCells[static_cast<size_t>(b) * static_cast<size_t>(FChannels) + static_cast<size_t>(i)];
      s.Range.Merge(s.Envelope[static_cast<size_t>(b)]);
    }
  }
}

size_t TChannelStatsCollector::MemoryBytes() const {
  return FCells.capacity() * sizeof(TValueRange) + FFilled.capacity() * sizeof(int64_t);
}

}  // namespace qel
