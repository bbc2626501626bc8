// What the preview plot draws of a channel's values: per pixel column of a
// time window, the range of the values in that column's time, taken from an
// envelope (the scan's buckets, engine/ChannelStats.h, or the finer columns
// of a detail read, PreviewDetail.h). However many rows a channel has, its
// lane is at most two points per pixel column, its low and its high, and is
// redrawn from a few hundred buckets at once.
//
// Values without order (NaN) and the empty-cell marker are no values here;
// an infinite end is left out as the list's sparkline leaves it out, so that
// the finite values keep their scale.
//
// Thread affinity: none (plain data and pure functions); a TColumnCollector
// belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/ChannelStats.h"

namespace qel {

// A time window: seconds since 2000-01-01 (the recording's wall clock, as
// TEnvelopeGrid counts), from < to for a window in use.
struct TTimeWindow {
  double from = 0.0;
  double to = 0.0;
  double Span() const { return to - from; }
  bool Contains(const TTimeWindow& w) const { return from <= w.from && w.to <= to; }
  bool operator==(const TTimeWindow&) const = default;
};

// The finite part of a bucket: an infinite end takes the other end's value;
// false when nothing finite is left (an empty bucket, one of infinities only).
bool FiniteBucket(const TValueRange& r, double& lo, double& hi);

// Per column c of `columns` equal columns over `window` (column c covers
// from + c * w .. from + (c + 1) * w, w = span / columns): the finite ranges
// of the buckets of `grid` whose time overlaps the column, merged; an empty
// range where none has a value. A bucket wider than a column gives each
// column it overlaps its whole range (the envelope knows no more); one
// narrower gives its range to the one or two columns it touches.
// buckets[b] is bucket b of the grid. Nothing for columns < 1.
std::vector<TValueRange> ColumnRanges(const TEnvelopeGrid& grid, std::span<const TValueRange> buckets,
                                      const TTimeWindow& window, int columns);

// The range over every column; empty when none has a value.
TValueRange OverallRange(std::span<const TValueRange> columns);

// Reduces the rows of a detail read to column ranges as they arrive: per
// channel, `columns` equal columns over the window, each the finite range of
// the values whose row time lies in its time. Rows outside the window are
// left out.
class TColumnCollector {
 public:
  TColumnCollector(const TTimeWindow& window, int columns, int channels);

  // Rows as TRowReceiver::TakeRows hands them: times in ms since 2000-01-01;
  // values row after row, one per channel (the empty-cell marker as stored).
  void Add(std::span<const int64_t> timesMs, std::span<const float> values);

  // The columns as an envelope grid: they begin at the window's start, each
  // span / columns wide.
  TEnvelopeGrid Grid() const;
  // The columns of channel i (0 <= i < channels).
  const std::vector<TValueRange>& Channel(int i) const { return FRanges[static_cast<size_t>(i)]; }
  std::vector<std::vector<TValueRange>> Take() { return std::move(FRanges); }

 private:
  TTimeWindow FWindow;
  int FColumns;
  int FChannels;
  double FPerMs;  // columns per millisecond
  std::vector<std::vector<TValueRange>> FRanges;
};

}  // namespace qel
