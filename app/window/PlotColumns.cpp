/*
 * Reduces time-stamped values to one minimum and maximum per plot column of a time window.
 * ColumnRanges does it from ready-made buckets, while a TColumnCollector does it from raw rows
 * handed to Add, in one call or several, with separate ranges per channel. The collector's Grid
 * describes its columns as buckets, so collected ranges can go through ColumnRanges again for
 * another window.
 */
#include "app/window/PlotColumns.h"

#include <algorithm>
#include <cmath>

#include "util/Values.h"

namespace qel {
namespace {

// A bucket edge that falls on a column edge within this share of a column
// counts as that edge, so that rounding never hands a bucket to a column it
// only touches.
constexpr double kEdgeSlack = 1e-6;

void MergeFinite(TValueRange& into, double lo, double hi) {
  into.Merge(TValueRange{static_cast<float>(lo), static_cast<float>(hi)});
}

}  // namespace

// A bucket with one infinite end shrinks to its finite end: -inf..5 becomes 5..5. On false, lo and
// hi may already be overwritten.
bool FiniteBucket(const TValueRange& r, double& lo, double& hi) {
  if (r.Empty()) return false;
  lo = r.Min;
  hi = r.Max;
  if (!std::isfinite(lo) && !std::isfinite(hi)) return false;
  if (!std::isfinite(lo)) lo = hi;
  if (!std::isfinite(hi)) hi = lo;
  return true;
}

std::vector<TValueRange> ColumnRanges(const TEnvelopeGrid& grid, std::span<const TValueRange> buckets,
                                      const TTimeWindow& window, int columns) {
  if (columns < 1) return {};
  std::vector<TValueRange> out(static_cast<size_t>(columns));
  const double span = window.Span();
  // The negated tests also catch NaN; the caller still gets one range per column.
  if (!(grid.Width > 0.0) || !(span > 0.0)) return out;
  const double perSecond = columns / span;
  const auto count = static_cast<double>(buckets.size());
  // Only the buckets that can reach into the window.
  const double first = std::clamp(std::floor((window.from - grid.Start) / grid.Width), 0.0, count);
  // The lower bound of -1 keeps the loop from running when the window ends before the grid or
  // there are no buckets.
  const double last = std::clamp(std::floor((window.to - grid.Start) / grid.Width), -1.0, count - 1.0);
  for (auto b = static_cast<size_t>(first); static_cast<double>(b) <= last; ++b) {
    double lo = 0.0, hi = 0.0;
    if (!FiniteBucket(buckets[b], lo, hi)) continue;
    const double start = grid.Start + static_cast<double>(b) * grid.Width;
    const double c0 = std::floor((start - window.from) * perSecond + kEdgeSlack);
    // Last column touched, end exclusive. With 1 s buckets and 5 columns over 0..10 s, bucket 3
    // ends at 2.0 columns, so it stays in column 1.
    const double c1 = std::ceil((start + grid.Width - window.from) * perSecond - kEdgeSlack) - 1.0;
    const auto from = static_cast<int>(std::max(c0, 0.0));
    const auto to = static_cast<int>(std::min(c1, static_cast<double>(columns - 1)));
    for (int c = from; c <= to; ++c) MergeFinite(out[static_cast<size_t>(c)], lo, hi);
  }
  return out;
}

TValueRange OverallRange(std::span<const TValueRange> columns) {
  TValueRange all;
  for (const TValueRange& r : columns) {
    if (!r.Empty()) all.Merge(r);
  }
  return all;
}

// FRanges is sized from the clamped counts, so FColumns and FChannels must be initialized before
// it.
TColumnCollector::TColumnCollector(const TTimeWindow& window, int columns, int channels)
    : FWindow(window),
      FColumns(std::max(columns, 1)),
      FChannels(std::max(channels, 0)),
      FPerMs(window.Span() > 0.0 ? FColumns / (window.Span() * 1000.0) : 0.0),
      FRanges(static_cast<size_t>(FChannels), std::vector<TValueRange>(static_cast<size_t>(FColumns))) {}

void TColumnCollector::Add(std::span<const int64_t> timesMs, std::span<const float> values) {
  if (FChannels == 0) return;
  const double fromMs = FWindow.from * 1000.0;
  const size_t channels = static_cast<size_t>(FChannels);
  // Values lie row by row, one cell per channel; a last row with missing cells is ignored.
  for (size_t row = 0; row < timesMs.size() && (row + 1) * channels <= values.size(); ++row) {
    const double column = std::floor((static_cast<double>(timesMs[row]) - fromMs) * FPerMs);
    // The window's end is exclusive: with 5 columns over 0..10 s, 3999 ms falls in column 1 and
    // 10000 ms is dropped.
    if (!(column >= 0.0 && column < FColumns)) continue;
    const auto c = static_cast<size_t>(column);
    const float* cells = values.data() + row * channels;
    for (size_t i = 0; i < channels; ++i) {
      // The empty-cell marker is a NaN's bits: told apart by its bits, as stored.
      if (std::bit_cast<uint32_t>(cells[i]) == kEmptyCellBits || !std::isfinite(cells[i])) continue;
      FRanges[i][c].Merge(TValueRange{cells[i], cells[i]});
    }
  }
}

TEnvelopeGrid TColumnCollector::Grid() const {
  return TEnvelopeGrid{FWindow.from, FWindow.Span() / FColumns, FColumns};
}

}  // namespace qel
