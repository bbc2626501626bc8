// The preview plot: the columns it draws from the scan's buckets and from a
// detail read's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/window/PlotColumns.h"
#include "util/Values.h"

namespace qel::test {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kEmpty = std::bit_cast<float>(kEmptyCellBits);

TValueRange R(float lo, float hi) { return {lo, hi}; }

std::string Show(const std::vector<TValueRange>& columns) {
  std::string s;
  for (const TValueRange& r : columns) {
    s += r.Empty() ? std::string(" -") : " " + std::to_string(r.Min) + ".." + std::to_string(r.Max);
  }
  return s;
}

bool Same(const std::vector<TValueRange>& a, const std::vector<TValueRange>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TValueRange& x, const TValueRange& y) {
    return (x.Empty() && y.Empty()) || (x.Min == y.Min && x.Max == y.Max);
  });
}

// Buckets of 10 s from 100 s on.
TEST(PlotColumns, EachColumnHoldsTheRangeOfTheBucketsItOverlaps) {
  const TValueRange none;
  const std::vector<TValueRange> four{R(1, 2), R(3, 5), R(-1, 0), R(7, 7)};
  struct Case {
    const char* what;
    std::vector<TValueRange> buckets;
    TTimeWindow window;
    int columns;
    std::vector<TValueRange> want;
  };
  for (const Case& c : {
           Case{"two buckets a column", four, {100, 140}, 2, {R(1, 5), R(-1, 7)}},
           Case{"one column", four, {100, 140}, 1, {R(-1, 7)}},
           Case{"a bucket over two columns",
                four,
                {100, 140},
                8,
                {R(1, 2), R(1, 2), R(3, 5), R(3, 5), R(-1, 0), R(-1, 0), R(7, 7), R(7, 7)}},
           Case{"columns across bucket edges", four, {105, 135}, 3, {R(1, 5), R(-1, 5), R(-1, 7)}},
           Case{"a window inside one bucket", four, {111, 113}, 2, {R(3, 5), R(3, 5)}},
           Case{"before the first bucket", four, {90, 110}, 2, {none, R(1, 2)}},
           Case{"past the last bucket", four, {150, 160}, 2, {none, none}},
           Case{"no value, NaN, infinite ends",
                {R(1, 2), none, R(-kInf, 4), R(kInf, kInf), R(kNaN, kNaN)},
                {100, 150},
                5,
                {R(1, 2), none, R(4, 4), none, none}},
       }) {
    const TEnvelopeGrid grid{100.0, 10.0, static_cast<int>(c.buckets.size())};
    const std::vector<TValueRange> got = ColumnRanges(grid, c.buckets, c.window, c.columns);
    EXPECT_TRUE(Same(got, c.want)) << c.what << ":" << Show(got);
  }
}

// However many columns, each is one range (two points), and together they
// keep the buckets' lowest and highest value: nothing is lost on the way.
TEST(PlotColumns, ColumnsKeepTheTrueLowAndHigh) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
  std::vector<TValueRange> buckets(512);
  for (TValueRange& b : buckets) {
    const float a = value(random), z = value(random);
    b = R(std::min(a, z), std::max(a, z));
  }
  buckets[77] = R(-5000.0f, -4999.0f);  // the lowest, in one narrow bucket
  buckets[401] = R(4999.0f, 5000.0f);   // the highest
  const TEnvelopeGrid grid{0.0, 0.5, 512};
  for (const int columns : {1, 7, 300, 511, 513, 2000}) {
    const std::vector<TValueRange> got = ColumnRanges(grid, buckets, {0.0, 256.0}, columns);
    ASSERT_EQ(got.size(), static_cast<size_t>(columns));
    const TValueRange all = OverallRange(got);
    EXPECT_EQ(all.Min, -5000.0f) << columns;
    EXPECT_EQ(all.Max, 5000.0f) << columns;
  }
}

// A detail read's rows into columns: the empty-cell marker, NaN and the
// infinities are no values; rows outside the window are left out.
TEST(PlotColumns, CollectorTakesTheRowsOfItsWindow) {
  TColumnCollector collector({10.0, 14.0}, 4, 2);  // a column a second
  const std::vector<int64_t> times{9999, 10000, 10500, 11999, 12000, 13000, 13999, 14000};
  const std::vector<float> values{
      50,     50,      // before the window
      1,      kEmpty,  // column 0
      3,      kNaN,    //
      -2,     7,       // column 1
      kInf,   -kInf,   // column 2: no value
      kEmpty, 8,       // column 3
      5,      9,       //
      60,     60,      // the window's end
  };
  collector.Add(times, values);
  EXPECT_TRUE(Same(collector.Channel(0), {R(1, 3), R(-2, -2), TValueRange{}, R(5, 5)})) << Show(collector.Channel(0));
  EXPECT_TRUE(Same(collector.Channel(1), {TValueRange{}, R(7, 7), TValueRange{}, R(8, 9)}))
      << Show(collector.Channel(1));
  const TEnvelopeGrid grid = collector.Grid();
  EXPECT_EQ(grid.Start, 10.0);
  EXPECT_EQ(grid.Width, 1.0);
  EXPECT_EQ(grid.Buckets, 4);
}

}  // namespace
}  // namespace qel::test
