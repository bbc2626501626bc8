// The merge: the round trip over random recordings (a split's series merged
// back is the recording restricted to the split's choice, row for row and bit
// for bit, with one digest throughout), daily files in time order, the
// channel sets, overlapping rows, and the refusals that write nothing.
#include <algorithm>
#include <bit>
#include <filesystem>
#include <random>

#include "engine/tests/EngineFixture.h"
#include "notation/TimeText.h"
#include "storage/ByteOrder.h"
#include "util/Values.h"

namespace qel::test {
namespace {

// The strings of a per-channel block of strings.
int CountEntries(const Bytes& payload) {
  int n = 0;
  for (size_t p = 0; p + 1 < payload.size(); ++n) p += 2 + (payload[p] | (payload[p + 1] << 8));
  return n;
}

// The rows a split of `path` with `chosen` and the range keeps, in the
// stored bytes (time, chosen cells), worked out from the blocks alone.
Bytes KeptRows(const std::string& path, const std::vector<int>& chosen, const TTimeRange& range = {}) {
  Bytes out;
  int width = 0;
  std::optional<int64_t> firstMs;
  for (const Block& b : ReadBlocks(path)) {
    if (b.type == btModules) width += CountEntries(b.payload);
    if (b.type != btData) continue;
    const size_t row = 8 + 4 * static_cast<size_t>(width);
    for (size_t at = 0; at + row <= b.payload.size(); at += row) {
      const double t = LoadLittle<double>(b.payload.data() + at);
      if (!IsPlausibleTime(t)) break;
      const int64_t ms = RowTimeMs(t);
      if (!firstMs) firstMs = ms;
      if ((range.from && ms < BoundTimeMs(*range.from, *firstMs)) ||
          (range.to && ms >= BoundTimeMs(*range.to, *firstMs))) {
        continue;
      }
      bool bValue = false;
      for (int c : chosen) bValue = bValue || LoadLittle<uint32_t>(b.payload.data() + at + 8 + 4 * c) != kEmptyCellBits;
      if (!bValue) continue;
      out.insert(out.end(), b.payload.begin() + static_cast<std::ptrdiff_t>(at),
                 b.payload.begin() + static_cast<std::ptrdiff_t>(at + 8));
      for (int c : chosen) {
        const auto cell = b.payload.begin() + static_cast<std::ptrdiff_t>(at + 8 + 4 * static_cast<size_t>(c));
        out.insert(out.end(), cell, cell + 4);
      }
    }
  }
  return out;
}

// Every data row of a series of files, in order.
Bytes SeriesRows(const std::vector<std::string>& files) {
  Bytes out;
  for (const std::string& f : files) {
    for (const Block& b : ReadBlocks(f)) {
      if (b.type == btData) out.insert(out.end(), b.payload.begin(), b.payload.end());
    }
  }
  return out;
}

std::vector<int> Every(int channels) {
  std::vector<int> all(static_cast<size_t>(channels));
  for (int i = 0; i < channels; ++i) all[static_cast<size_t>(i)] = i;
  return all;
}

class MergePassTest : public EngineTest {
 protected:
  uint32_t Merge(const std::string& out, const std::vector<std::string>& inputs, TChannelSet set = TChannelSet::Same,
                 bool bKeep = false, TTimeRange range = {}, int32_t limit = 0) {
    record = TChannelList();
    record.sOutFile = out;
    record.Merge = {inputs, set, bKeep};
    record.Range = range;
    record.MaxFileAmount = limit;
    return Run(TSplitMode::smMerge);
  }
  uint32_t Split(const std::string& in, const std::string& out, const std::vector<int>& chosen, TTimeRange range,
                 int32_t limit) {
    record = TChannelList();
    record.sInpFile = in;
    EXPECT_EQ(Run(TSplitMode::smRead), rcScanDone);
    for (int i : chosen) record.GetItem(i).bActive = true;
    record.sOutFile = out;
    record.Range = range;
    record.MaxFileAmount = limit;
    return Run(TSplitMode::smSplit);
  }
  std::string DigestOf(const std::string& path) {
    record = TChannelList();
    record.sInpFile = path;
    record.OutFormat = TOutputFormat::Digest;
    EXPECT_EQ(Run(TSplitMode::smAutoSplit), rcSplitDone);
    return stats.RowsDigest;
  }
  std::vector<std::string> Sensors(const std::string& path) {
    record = TChannelList();
    record.sInpFile = path;
    EXPECT_EQ(Run(TSplitMode::smRead), rcScanDone);
    std::vector<std::string> names;
    for (int i = 0; i < record.Count(); ++i) names.push_back(record.GetItem(i).sModul + "/" + record.GetItem(i).sName);
    return names;
  }
  // A recording of hand-made definitions: the channels in two modules blocks,
  // no units, the names given again before the rows.
  std::string TwoModulesBlocks(const std::string& name, double start) {
    const float empty = std::bit_cast<float>(kEmptyCellBits);
    std::vector<std::vector<double>> rows;
    for (int r = 0; r < 300; ++r) {
      const double t = start + r / 86400.0;
      rows.push_back({t, r % 3 == 0 ? empty : r * 0.5, r % 5 == 0 ? empty : -r, r % 2 == 0 ? empty : 1e30});
    }
    RecordBuilder(dir / name)
        .StartTime(start)
        .Strings(btModules, {"A", "A"})
        .Strings(btModules, {"B"})
        .Strings(btSensorNames, {"x", "y", "z"})
        .Strings(btSensorNames, {"x", "y", "z"})
        .Data({rows.begin(), rows.begin() + 100})
        .Data({rows.begin() + 100, rows.end()})
        .Close();
    return dir / name;
  }
};

// merge(split(x)) is x restricted to the split's channels and range, row for
// row and bit for bit; the split's digest, the merge's and a read of the
// merged files agree.
TEST_F(MergePassTest, RoundTripOverRandomRecordings) {
  std::mt19937_64 random(20260318);
  const auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(random); };
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string input;
    int channels = 3;
    if (round == 5) {
      input = TwoModulesBlocks("x.qel", 9000.0);
    } else {
      TGenOptions gen;
      gen.channels = static_cast<int>(pick(1, 12));
      gen.rows = pick(0, 240000);
      gen.rowsPerBlock = static_cast<int>(pick(0, 3)) == 0 ? 0 : static_cast<int>(pick(1, 500));
      gen.emptyShare = static_cast<double>(pick(0, 90)) / 100.0;
      gen.intervalSeconds = static_cast<double>(pick(1, 4000)) / 1000.0;
      gen.seed = static_cast<uint64_t>(pick(1, 1 << 30));
      input = Generate("x" + std::to_string(round) + ".qel", gen).path;
      channels = gen.channels;
    }
    std::vector<int> chosen;
    for (int c = 0; c < channels; ++c) {
      if (pick(0, 1) == 1) chosen.push_back(c);
    }
    if (chosen.empty()) chosen.push_back(static_cast<int>(pick(0, channels - 1)));
    TTimeRange range;
    if (pick(0, 1) == 1) range.from = TTimeBound{true, pick(0, 60000)};
    if (pick(0, 1) == 1) range.to = TTimeBound{true, pick(60001, 200000000)};
    const auto limit = static_cast<int32_t>(pick(100000, 130000));

    const std::string part = dir / ("part" + std::to_string(round) + ".qel");
    ASSERT_EQ(Split(input, part, chosen, range, limit), rcSplitDone);
    const TPassStats split = stats;
    const std::string merged = dir / ("merged" + std::to_string(round) + ".qel");
    ASSERT_EQ(Merge(merged, {part}, TChannelSet::Same, false, {}, static_cast<int32_t>(pick(100000, 200000))),
              rcSplitDone)
        << stats.sError;
    const TPassStats merge = stats;
    EXPECT_EQ(merge.InputFiles, split.OutFiles);

    const Bytes expected = KeptRows(input, chosen, range);
    EXPECT_TRUE(SeriesRows(merge.OutFiles) == expected);
    EXPECT_EQ(merge.RowsWritten, split.RowsWritten);
    EXPECT_EQ(merge.RowsDigest, split.RowsDigest);
    for (size_t i = 0; i < merge.OutFiles.size(); ++i) EXPECT_EQ(DigestOf(merge.OutFiles[i]), merge.OutFileDigests[i]);
    if (merge.OutFiles.size() == 1) {
      EXPECT_EQ(DigestOf(merge.OutFiles[0]), split.RowsDigest);
    }
    std::vector<std::string> names;
    const std::vector<std::string> all = Sensors(input);
    for (int c : chosen) names.push_back(all[static_cast<size_t>(c)]);
    EXPECT_EQ(Sensors(merged), names);
  }
}

// Daily files given in any order come out in time order, each whole.
TEST_F(MergePassTest, DailyFilesComeOutInTimeOrder) {
  std::vector<std::string> days;
  for (int d : {2, 0, 1}) {
    TGenOptions gen;
    gen.rows = 3000;
    gen.startTime = 9000.0 + d;
    gen.seed = static_cast<uint64_t>(d + 1);
    days.push_back(Generate("day" + std::to_string(d) + ".qel", gen).path);
  }
  ASSERT_EQ(Merge(dir / "all.qel", days), rcSplitDone) << stats.sError;
  const Bytes expected = [&] {
    Bytes b;
    for (int i : {1, 2, 0}) {
      const Bytes day = KeptRows(days[static_cast<size_t>(i)], Every(8));
      b.insert(b.end(), day.begin(), day.end());
    }
    return b;
  }();
  EXPECT_TRUE(SeriesRows(stats.OutFiles) == expected);
  EXPECT_EQ(stats.InputFiles, (std::vector<std::string>{days[1], days[2], days[0]}));

  // A range across two of them: the rows of each inside it.
  const int64_t day1 = RowTimeMs(9001.0);
  const TTimeRange range{TTimeBound{false, day1 + 500 * 1000}, TTimeBound{false, day1 + 86400 * 1000 + 100 * 1000}};
  ASSERT_EQ(Merge(dir / "part.qel", days, TChannelSet::Same, false, range), rcSplitDone) << stats.sError;
  Bytes inRange = KeptRows(days[2], Every(8), range);
  const Bytes day2 = KeptRows(days[0], Every(8), range);
  inRange.insert(inRange.end(), day2.begin(), day2.end());
  EXPECT_EQ(stats.RowsWritten, 3000 - 500 + 100);
  EXPECT_TRUE(SeriesRows(stats.OutFiles) == inRange);
}

// Union takes every channel (empty cells where an input lacks one), common
// those of every input; the output's definitions are the earliest input's.
TEST_F(MergePassTest, ChannelSets) {
  TGenOptions early, late;
  early.channels = 3;
  early.rows = 100;
  early.emptyShare = 0;
  late = early;
  late.channels = 4;
  late.startTime += 1.0;
  const std::string a = Generate("a.qel", early).path, b = Generate("b.qel", late).path;
  struct Case {
    TChannelSet set;
    size_t channels;
    uint32_t result;
  };
  for (const Case& c : {Case{TChannelSet::Union, 4, rcSplitDone}, Case{TChannelSet::Common, 3, rcSplitDone},
                        Case{TChannelSet::Same, 0, rcNoResult}}) {
    const std::string out = dir / ("out" + std::to_string(static_cast<int>(c.set)) + ".qel");
    ASSERT_EQ(Merge(out, {b, a}, c.set), c.result);
    if (c.result != rcSplitDone) {
      EXPECT_TRUE(stats.bRefused);
      EXPECT_NE(stats.sError.find(GenChannelInfo(3).sensor), std::string::npos);
      EXPECT_FALSE(std::filesystem::exists(out));
      continue;
    }
    const std::vector<std::string> files = stats.OutFiles;
    ASSERT_EQ(Sensors(out).size(), c.channels);
    Bytes expected = KeptRows(a, Every(3));
    if (c.channels == 4) {  // a's rows get the empty cell of channel 4
      Bytes widened;
      for (size_t at = 0; at < expected.size(); at += 20) {
        widened.insert(widened.end(), expected.begin() + static_cast<std::ptrdiff_t>(at),
                       expected.begin() + static_cast<std::ptrdiff_t>(at + 20));
        widened.insert(widened.end(), 4, 0xFF);
      }
      expected = widened;
    }
    const Bytes bRows = KeptRows(b, c.channels == 4 ? Every(4) : Every(3));
    expected.insert(expected.end(), bRows.begin(), bRows.end());
    EXPECT_TRUE(SeriesRows(files) == expected);
  }
}

// Rows that overlap in time: refused, nothing written, both files and their
// times named; with keep merged by time, of equal times the input given first.
TEST_F(MergePassTest, OverlappingRows) {
  TGenOptions gen;
  gen.rows = 50;
  gen.emptyShare = 0;
  const std::string a = Generate("a.qel", gen).path;
  gen.seed = 2;
  gen.intervalSeconds = 2.0;
  const std::string b = Generate("b.qel", gen).path;
  ASSERT_EQ(Merge(dir / "out.qel", {a, b}), rcNoResult);
  EXPECT_TRUE(stats.bRefused);
  EXPECT_NE(stats.sError.find("a.qel"), std::string::npos);
  EXPECT_NE(stats.sError.find("b.qel"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "out.qel"));

  ASSERT_EQ(Merge(dir / "out.qel", {b, a}, TChannelSet::Same, true), rcSplitDone);
  const Bytes rows = SeriesRows(stats.OutFiles);
  const Bytes ra = KeptRows(a, Every(8)), rb = KeptRows(b, Every(8));
  ASSERT_EQ(rows.size(), ra.size() + rb.size());
  const size_t row = 8 + 4 * 8;
  // Row by row: the smaller time next; of equal times b's (given first).
  size_t ia = 0, ib = 0;
  for (size_t at = 0; at < rows.size(); at += row) {
    const bool bFromB =
        ib < rb.size() && (ia >= ra.size() || LoadLittle<double>(rb.data() + ib) <= LoadLittle<double>(ra.data() + ia));
    const Bytes& from = bFromB ? rb : ra;
    size_t& i = bFromB ? ib : ia;
    EXPECT_TRUE(std::equal(rows.begin() + static_cast<std::ptrdiff_t>(at),
                           rows.begin() + static_cast<std::ptrdiff_t>(at + row),
                           from.begin() + static_cast<std::ptrdiff_t>(i)));
    i += row;
  }
}

// A series is followed through its continuation files; a gap ends it with a
// warning; an input named twice is taken once; an output whose series holds
// an input is refused before anything is read.
TEST_F(MergePassTest, SeriesGapsTwiceAndTheInput) {
  TGenOptions gen;
  gen.rows = 230000;
  gen.channels = 2;
  const std::string x = Generate("x.qel", gen).path;
  ASSERT_EQ(Split(x, dir / "s.qel", {0, 1}, {}, 100000), rcSplitDone);
  ASSERT_EQ(stats.OutFiles.size(), 3u);
  ASSERT_EQ(Merge(dir / "m.qel", {dir / "s.qel", dir / "s_E001.qel"}), rcSplitDone);
  EXPECT_EQ(stats.InputFiles.size(), 3u);
  EXPECT_EQ(stats.Warnings.size(), 1u);
  EXPECT_TRUE(SeriesRows(stats.OutFiles) == KeptRows(x, {0, 1}));

  std::filesystem::remove(dir / "s_E001.qel");
  ASSERT_EQ(Merge(dir / "m2.qel", {dir / "s.qel"}), rcSplitDone);
  EXPECT_EQ(stats.InputFiles.size(), 1u);
  ASSERT_EQ(stats.Warnings.size(), 1u);
  EXPECT_NE(stats.Warnings[0].find("s_E002.qel"), std::string::npos);

  EXPECT_EQ(Merge(dir / "s.qel", {dir / "s.qel"}), rcSameFile);
}

}  // namespace
}  // namespace qel::test
