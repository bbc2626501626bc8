// The scan's statistics per channel: filled counts, min and max with empty
// cells, NaN and infinities, the envelope's buckets and its memory bound.
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/ChannelStats.h"
#include "engine/tests/EngineFixture.h"

namespace qel::test {
namespace {

const double kEmpty = static_cast<double>(std::bit_cast<float>(0xFFFFFFFFu));
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
constexpr double kDay0 = 8830.5;  // 2024-03-05 12:00 in days since 2000-01-01

class ChannelStatsTest : public EngineTest {
 protected:
  uint32_t Scan(const std::string& path, TPassOptions options = {}) {
    job().Clear();
    job().sInpFile = path;
    return Run(TSplitMode::smRead, options);
  }
};

// NaN cells are filled but unordered: they change neither min nor max, and a
// channel of NaN only has no range. Infinities are ordered values.
TEST_F(ChannelStatsTest, FilledMinMaxWithEmptyCellsNaNAndInfinities) {
  const std::string path = dir / "values.qel";
  RecordBuilder b(path);
  b.StartTime(kDay0)
      .Strings(btModules, {"M", "M", "M", "M", "M"})
      .Strings(btSensorNames, {"plain", "empty", "nan", "inf", "nan and values"})
      .Strings(btUnits, {"u", "u", "u", "u", "u"});
  const double s = 1.0 / 86400.0;
  b.Data({{kDay0, 1.5, kEmpty, kNaN, 1.0, kNaN}, {kDay0 + s, kEmpty, kEmpty, kNaN, kInf, 5.0}});
  b.Data({{kDay0 + 2 * s, -2.0, kEmpty, kEmpty, kNaN, kEmpty}, {kDay0 + 3 * s, 3.0, kEmpty, kNaN, -kInf, 2.0}});
  b.Close();
  ASSERT_EQ(Scan(path), rcScanDone);
  ASSERT_EQ(job().Count(), 5);

  struct Expect {
    int64_t filled;
    bool bRange;
    float min, max;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Expect expected[] = {{3, true, -2.0f, 3.0f},
                             {0, false, 0, 0},
                             {3, false, 0, 0},
                             {4, true, -inf, inf},
                             {3, true, 2.0f, 5.0f}};
  for (int i = 0; i < 5; ++i) {
    const TChannel& c = job().GetItem(i);
    SCOPED_TRACE(c.sName);
    EXPECT_EQ(c.Amount, 4);  // every cell counts as a value, the empty ones too
    EXPECT_EQ(c.Stats.Filled, expected[i].filled);
    ASSERT_EQ(!c.Stats.Range.Empty(), expected[i].bRange);
    if (expected[i].bRange) {
      EXPECT_EQ(c.Stats.Range.Min, expected[i].min);
      EXPECT_EQ(c.Stats.Range.Max, expected[i].max);
    }
    ASSERT_EQ(c.Stats.Envelope.size(), static_cast<size_t>(job().Grid.Buckets));
  }
  EXPECT_DOUBLE_EQ(job().Grid.Start, kDay0 * 86400.0);
  EXPECT_GE(job().Grid.Width * job().Grid.Buckets, 3.0);  // the four rows lie within the buckets in use
  EXPECT_LE(job().Grid.Buckets, EnvelopeBuckets(5));

  // Without the statistics the scan's counts stay and no statistics appear.
  ASSERT_EQ(Scan(path, {.bChannelStats = false}), rcScanDone);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(job().GetItem(i).Amount, 4);
    EXPECT_EQ(job().GetItem(i).Stats.Filled, 0);
    EXPECT_TRUE(job().GetItem(i).Stats.Envelope.empty());
  }
}

// A long recording: the buckets stay within their number, cover the whole
// time, and every bucket's values lie within its time (the generated counter
// rises with time, the ramp below equals its time).
TEST_F(ChannelStatsTest, EnvelopeStaysBoundedOnALongFile) {
  TGenOptions o;
  o.channels = 24;
  o.rows = 300000;
  o.seed = 3;
  const TGenResult gen = Generate("long.qel", o);
  ASSERT_EQ(Scan(gen.path), rcScanDone);
  const TEnvelopeGrid& g = job().Grid;
  EXPECT_LE(g.Buckets, EnvelopeBuckets(24));
  EXPECT_GT(g.Buckets, EnvelopeBuckets(24) / 2);  // merged only when the next row did not fit
  EXPECT_DOUBLE_EQ(g.Start, job().FirstTime);
  EXPECT_GT(g.Start + g.Width * g.Buckets, job().LastTime);
  int64_t filled = 0;
  for (int i = 0; i < job().Count(); ++i) {
    const TChannelStats& s = job().GetItem(i).Stats;
    TValueRange merged;
    for (const TValueRange& r : s.Envelope) merged.Merge(r);
    EXPECT_EQ(merged.Min, s.Range.Min);
    EXPECT_EQ(merged.Max, s.Range.Max);
    EXPECT_LE(s.Filled, job().GetItem(i).Amount);
    filled += s.Filled;
  }
  EXPECT_EQ(filled, stats.Values - gen.emptyCells);
}

TEST(ChannelStatsCollector, BucketsHoldTheirTimesAfterMerges) {
  TChannelStatsCollector c;
  uint8_t cells[8];
  size_t memory = 0;
  const int rows = 200000;
  for (int k = 0; k < rows; ++k) {
    const double t = 1000.0 + k * 0.01;  // 10 ms apart: many merges from the first width
    const float ramp = static_cast<float>(k * 0.01), nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(cells, &ramp, 4);
    std::memcpy(cells + 4, &nan, 4);
    c.AddRow(t, cells, 2);
    if (k == 0) memory = c.MemoryBytes();
  }
  EXPECT_EQ(c.MemoryBytes(), memory);  // nothing grows with the rows

  TChannelList list;
  list.Add();
  list.Add();
  list.Add();  // a channel that no row reached
  c.Publish(list);
  const TEnvelopeGrid& g = list.Grid;
  ASSERT_EQ(g.Buckets, static_cast<int>(list.GetItem(0).Stats.Envelope.size()));
  EXPECT_LE(g.Buckets, c.Buckets());
  for (int b = 0; b < g.Buckets; ++b) {
    const TValueRange& r = list.GetItem(0).Stats.Envelope[static_cast<size_t>(b)];
    ASSERT_FALSE(r.Empty()) << b;
    EXPECT_GE(r.Min, b * g.Width - 1e-3) << b;
    EXPECT_LT(r.Max, (b + 1) * g.Width + 1e-3) << b;
  }
  EXPECT_EQ(list.GetItem(0).Stats.Filled, rows);
  EXPECT_EQ(list.GetItem(1).Stats.Filled, rows);  // NaN is filled
  EXPECT_TRUE(list.GetItem(1).Stats.Range.Empty());
  EXPECT_EQ(list.GetItem(2).Stats.Filled, 0);
  EXPECT_TRUE(list.GetItem(2).Stats.Envelope.empty());
}

// Rows earlier than the first go into bucket 0; channels that appear later
// shrink the buckets to the budget and keep what was collected.
TEST(ChannelStatsCollector, EarlyRowsAndLateChannels) {
  TChannelStatsCollector c;
  std::vector<uint8_t> cells(4 * 2000);
  const auto row = [&](double t, float v, int channels) {
    for (int i = 0; i < channels; ++i) std::memcpy(cells.data() + 4 * i, &v, 4);
    c.AddRow(t, cells.data(), channels);
  };
  row(100.0, 1.0f, 1);
  row(99.0, -5.0f, 1);
  row(200.0, 7.0f, 1);
  EXPECT_EQ(c.Buckets(), EnvelopeBuckets(1));
  row(300.0, 9.0f, 2000);
  EXPECT_EQ(c.Buckets(), EnvelopeBuckets(2000));
  EXPECT_LT(c.Buckets(), EnvelopeBuckets(1));

  TChannelList list;
  for (int i = 0; i < 2000; ++i) list.Add();
  c.Publish(list);
  EXPECT_LE(list.Grid.Buckets, c.Buckets());
  const TChannelStats& first = list.GetItem(0).Stats;
  EXPECT_EQ(first.Filled, 4);
  EXPECT_EQ(first.Range.Min, -5.0f);
  EXPECT_EQ(first.Range.Max, 9.0f);
  EXPECT_EQ(first.Envelope.front().Min, -5.0f);  // the early row in bucket 0
  EXPECT_EQ(list.GetItem(1999).Stats.Filled, 1);
  EXPECT_EQ(list.GetItem(1999).Stats.Range.Min, 9.0f);
}

// A block's rows taken together (16 channels at a time, then 4, then one)
// give what the rows give one by one, and the plain per-channel count, min
// and max, for channel counts that fill the wide steps, the narrow ones and
// the single ones; with empty cells, NaN, infinities, rows out of order and
// enough time to merge the buckets on the way.
TEST(ChannelStatsCollector, BlockRowsMatchRowsOneByOne) {
  const float cases[] = {std::bit_cast<float>(0xFFFFFFFFu),
                         std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         -0.0f,
                         0.0f,
                         1e-40f,
                         -3.5f,
                         7.25f,
                         1e30f};
  for (const int channels : {1, 3, 4, 16, 21, 37}) {
    SCOPED_TRACE(channels);
    const size_t stride = sizeof(double) + 4 * static_cast<size_t>(channels);
    const int rows = 3000;
    std::vector<uint8_t> block(stride * rows);
    std::vector<int64_t> filled(static_cast<size_t>(channels), 0);
    std::vector<TValueRange> range(static_cast<size_t>(channels));
    uint32_t seed = 7;
    for (int r = 0; r < rows; ++r) {
      // Mostly rising by 0.5 s, every 97th row 40 s back.
      const double seconds = 1000.0 + 0.5 * r - (r % 97 == 0 ? 40.0 : 0.0);
      const double days = seconds / 86400.0;
      std::memcpy(block.data() + r * stride, &days, sizeof days);
      for (int c = 0; c < channels; ++c) {
        seed = seed * 1664525u + 1013904223u;
        const float v = (seed >> 28) < 10 ? cases[seed >> 28] : static_cast<float>(seed >> 8) / 1e5f - 50.0f;
        std::memcpy(block.data() + r * stride + sizeof(double) + 4 * c, &v, sizeof v);
        if (std::bit_cast<uint32_t>(v) != 0xFFFFFFFFu) ++filled[static_cast<size_t>(c)];
        if (!std::isnan(v)) range[static_cast<size_t>(c)].Merge({v, v});
      }
    }
    TChannelStatsCollector together, oneByOne;
    // Blocks of uneven sizes, as a recording's blocks end where they fill.
    for (int r = 0; r < rows;) {
      const int n = std::min(rows - r, 1 + (r * 7) % 450);
      together.AddBlockRows(block.data() + r * stride, stride, n, channels);
      r += n;
    }
    for (int r = 0; r < rows; ++r) {
      double days;
      std::memcpy(&days, block.data() + r * stride, sizeof days);
      oneByOne.AddRow(days * 86400.0, block.data() + r * stride + sizeof(double), channels);
    }
    TChannelList a, b;
    for (int c = 0; c < channels; ++c) {
      a.Add();
      b.Add();
    }
    together.Publish(a);
    oneByOne.Publish(b);
    ASSERT_EQ(a.Grid.Buckets, b.Grid.Buckets);
    EXPECT_EQ(a.Grid.Width, b.Grid.Width);
    EXPECT_GT(a.Grid.Width, kEnvelopeFirstWidth);  // the buckets merged
    for (int c = 0; c < channels; ++c) {
      const TChannelStats& x = a.GetItem(c).Stats;
      const TChannelStats& y = b.GetItem(c).Stats;
      SCOPED_TRACE(c);
      EXPECT_EQ(x.Filled, filled[static_cast<size_t>(c)]);
      EXPECT_EQ(y.Filled, x.Filled);
      EXPECT_EQ(x.Range.Min, range[static_cast<size_t>(c)].Min);
      EXPECT_EQ(x.Range.Max, range[static_cast<size_t>(c)].Max);
      ASSERT_EQ(x.Envelope.size(), y.Envelope.size());
      for (size_t k = 0; k < x.Envelope.size(); ++k) {
        EXPECT_EQ(std::bit_cast<uint32_t>(x.Envelope[k].Min), std::bit_cast<uint32_t>(y.Envelope[k].Min)) << k;
        EXPECT_EQ(std::bit_cast<uint32_t>(x.Envelope[k].Max), std::bit_cast<uint32_t>(y.Envelope[k].Max)) << k;
      }
    }
  }
}

// The budget: 4 MiB up to 512 channels, 16 buckets (128 B) a channel beyond.
TEST(ChannelStatsCollector, BucketBudget) {
  struct Case {
    int channels, buckets;
  };
  for (const Case& c : {Case{0, 512}, Case{1, 512}, Case{120, 512}, Case{1024, 512}, Case{1025, 256}, Case{5000, 64},
                        Case{40000, 16}, Case{TChannelList::kMaxChannels, 16}}) {
    EXPECT_EQ(EnvelopeBuckets(c.channels), c.buckets) << c.channels;
    const size_t bytes = static_cast<size_t>(EnvelopeBuckets(c.channels)) * sizeof(TValueRange) *
                         static_cast<size_t>(std::max(c.channels, 1));
    EXPECT_LE(bytes, std::max<size_t>(kEnvelopeBudgetBytes, 128 * static_cast<size_t>(c.channels)));
  }
}

}  // namespace
}  // namespace qel::test
