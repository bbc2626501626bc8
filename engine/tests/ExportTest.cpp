// The time range of a split and the CSV export.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "engine/tests/EngineFixture.h"
#include "notation/TimeText.h"
#include "platform/Files.h"
#include "platform/tests/TestSystem.h"

namespace qel::test {
namespace {

const double kEmpty = static_cast<double>(std::bit_cast<float>(0xFFFFFFFFu));
constexpr double kDay0 = 8830.5;  // 2024-03-05 12:00:00, days since 2000-01-01

// Row k of the test recordings: one second apart from kDay0.
double At(int k) { return kDay0 + k / 86400.0; }
TTimeBound Abs(int k) { return {false, RowTimeMs(At(k))}; }
TTimeBound Rel(int64_t seconds) { return {true, seconds * 1000}; }
constexpr int64_t kMaxMs = std::numeric_limits<int64_t>::max(), kMinMs = std::numeric_limits<int64_t>::min();

class RangeAndExportTest : public EngineTest {
 protected:
  // Ten rows 0..9, one second apart; channel A holds k, channel B is empty in
  // odd rows.
  std::string TenRows() {
    const std::string path = dir / "in.qel";
    std::vector<std::vector<double>> rows;
    for (int k = 0; k < 10; ++k) rows.push_back({At(k), static_cast<double>(k), k % 2 ? kEmpty : 100.0 + k});
    RecordBuilder(path)
        .Strings(btModules, {"M1", "M2"})
        .Strings(btSensorNames, {"A", "B"})
        .Strings(btUnits, {"V", "A"})
        .Data(rows)
        .Close();
    return path;
  }
  uint32_t Process(const std::string& in, const std::string& out, TTimeRange range, TOutputFormat format) {
    job().Clear();
    job().sInpFile = in;
    job().sOutFile = out;
    job().Range = range;
    job().OutFormat = format;
    return Run(TSplitMode::smAutoSplit);
  }
  // The first value (channel A) of every row of a record file.
  std::vector<float> FirstValues(const std::string& path) {
    std::vector<float> values;
    for (const Block& b : ReadBlocks(path)) {
      if (b.type != btData) continue;
      for (size_t p = 0; p + 16 <= b.payload.size(); p += 16) {
        values.push_back(std::bit_cast<float>(LoadLittle<uint32_t>(&b.payload[p + 8])));
      }
    }
    return values;
  }
  std::vector<std::string> Lines(const std::string& path) {
    const Bytes bytes = ReadAll(path);
    std::vector<std::string> lines;
    const std::string all(bytes.begin(), bytes.end());
    for (size_t at = 0; at < all.size();) {
      const size_t end = all.find("\r\n", at);
      lines.push_back(all.substr(at, end - at));
      at = end == std::string::npos ? all.size() : end + 2;
    }
    return lines;
  }
};

// [from, to): a row exactly at `from` is kept, one exactly at `to` dropped;
// relative ends count from the first row; an empty range writes the
// definitions and no row.
TEST_F(RangeAndExportTest, TimeRangeKeepsTheRowsInside) {
  const std::string in = TenRows();
  const struct {
    const char* what;
    TTimeRange range;
    std::vector<float> kept;
  } cases[] = {
      {"no range", {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"both ends, absolute", {Abs(2), Abs(5)}, {2, 3, 4}},
      {"from only", {Abs(7), std::nullopt}, {7, 8, 9}},
      {"to only", {std::nullopt, Abs(3)}, {0, 1, 2}},
      {"relative", {Rel(4), Rel(6)}, {4, 5}},
      {"relative from, absolute to", {Rel(8), Abs(9)}, {8}},
      {"between rows", {TTimeBound{false, RowTimeMs(At(2)) + 500}, TTimeBound{false, RowTimeMs(At(4)) + 1}}, {3, 4}},
      {"no row inside", {Abs(20), std::nullopt}, {}},
      // Offsets at the ends of int64_t, as a caller may pass them: after or
      // before every row, never round to the other side.
      {"relative from near 2^63", {TTimeBound{true, kMaxMs}, std::nullopt}, {}},
      {"relative to near 2^63", {std::nullopt, TTimeBound{true, kMaxMs - 5}}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"relative from near -2^63", {TTimeBound{true, kMinMs}, Rel(2)}, {0, 1}},
      {"relative to near -2^63", {std::nullopt, TTimeBound{true, kMinMs + 5}}, {}},
      {"absolute from, relative to near 2^63", {Abs(8), TTimeBound{true, kMaxMs}}, {8, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Process(in, dir / "out.qel", c.range, TOutputFormat::Record), rcSplitDone);
    EXPECT_EQ(FirstValues(dir / "out.qel"), c.kept);
    EXPECT_EQ(stats.RowsWritten, static_cast<int64_t>(c.kept.size()));
    EXPECT_EQ(stats.Values, 2 * static_cast<int64_t>(c.kept.size()));
    EXPECT_EQ(LastText(), FormatText(rsConverted, std::to_string(stats.Values)));
  }
  // The definitions are there even when no row is.
  EXPECT_FALSE(ReadBlocks(dir / "out.qel").empty());
}

// Every value reads back equal; empty cells are empty fields; NaN and the
// infinities have their names; names that need quotes get them.
TEST_F(RangeAndExportTest, CsvRoundTripsValuesAndNames) {
  const std::string in = dir / "in.qel";
  const float values[] = {0.1f, -3.25e-7f, 16777217.0f, std::numeric_limits<float>::max(), 1e-45f};
  std::vector<std::vector<double>> rows;
  for (int k = 0; k < 5; ++k) rows.push_back({At(k), values[k], k == 1 ? kEmpty : -values[k]});
  rows.push_back(
      {At(5) + 0.25 / 86400.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()});
  rows.push_back({At(6), -std::numeric_limits<double>::infinity(), kEmpty});
  RecordBuilder(in)
      .Strings(btModules, {"Kessel 1", "Süd, Halle \"B\""})
      .Strings(btSensorNames, {"Temperatur", "Druck"})
      .Strings(btUnits, {"°C", "bar"})
      .Data(rows)
      .Close();

  ASSERT_EQ(Process(in, dir / "out.csv", {}, TOutputFormat::Csv), rcSplitDone);
  EXPECT_EQ(stats.OutFiles, std::vector<std::string>{dir / "out.csv"});
  const std::vector<std::string> lines = Lines(dir / "out.csv");
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "time,Kessel 1/Temperatur [°C],\"Süd, Halle \"\"B\"\"/Druck [bar]\"");
  for (int k = 0; k < 5; ++k) {
    std::istringstream fields(lines[static_cast<size_t>(k) + 1]);
    std::string time, a, b;
    std::getline(fields, time, ',');
    std::getline(fields, a, ',');
    std::getline(fields, b, ',');
    EXPECT_EQ(time, TimeText(RowTimeMs(At(k))));
    float back = 0;
    ASSERT_EQ(std::from_chars(a.data(), a.data() + a.size(), back).ec, std::errc()) << a;
    EXPECT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(values[k])) << a;
    if (k == 1) {
      EXPECT_EQ(b, "");
    } else {
      ASSERT_EQ(std::from_chars(b.data(), b.data() + b.size(), back).ec, std::errc()) << b;
      EXPECT_EQ(back, -values[k]);
    }
  }
  EXPECT_EQ(lines[6], "2024-03-05 12:00:05.250,NaN,inf");
  EXPECT_EQ(lines[7], "2024-03-05 12:00:06.000,-inf,");
  EXPECT_EQ(lines[1].substr(0, 23), "2024-03-05 12:00:00.000");
}

TEST_F(RangeAndExportTest, CsvForGermanSpreadsheetsWithRangeAndBom) {
  const std::string in = TenRows();
  job().Csv = {';', ',', true};
  ASSERT_EQ(Process(in, dir / "out.csv", {Abs(2), Abs(4)}, TOutputFormat::Csv), rcSplitDone);
  const Bytes bytes = ReadAll(dir / "out.csv");
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 3), (Bytes{0xEF, 0xBB, 0xBF}));
  const std::string text(bytes.begin() + 3, bytes.end());
  EXPECT_EQ(text,
            "time;M1/A [V];M2/B [A]\r\n"
            "2024-03-05 12:00:02,000;2;102\r\n"  // the seconds' fraction after the decimal sign too
            "2024-03-05 12:00:03,000;3;\r\n");
  EXPECT_EQ(stats.RowsWritten, 2);

  // Only the header when no row is in the range.
  job().Csv = {';', ',', false};
  ASSERT_EQ(Process(in, dir / "none.csv", {Abs(50), std::nullopt}, TOutputFormat::Csv), rcSplitDone);
  EXPECT_EQ(Lines(dir / "none.csv"), std::vector<std::string>{"time;M1/A [V];M2/B [A]"});
}

TEST_F(RangeAndExportTest, CsvFailuresEndAsTheSplitsDo) {
  const std::string in = TenRows();
  EXPECT_EQ(Process(in, in, {}, TOutputFormat::Csv), rcSameFile);
  EXPECT_EQ(LastText(), LoadText(rsSameFile));
  EXPECT_EQ(Process(in, dir / "no/such/out.csv", {}, TOutputFormat::Csv), rcOutputFailed);
  EXPECT_EQ(LastText(), FormatText(rsCannotOpenOutput, dir / "no/such/out.csv"));
  EXPECT_EQ(stats.sError, os::ErrorText(test::kErrNoFolder));
  if (!test::kLinuxDevices) return;
  EXPECT_EQ(Process(in, "/dev/full", {}, TOutputFormat::Csv), rcNoResult);
  EXPECT_EQ(LastText(), LoadText(rsError));
  EXPECT_EQ(stats.sError, std::strerror(ENOSPC));
}

// The rows handed to a receiver are the rows a split of the same choice
// writes, value for value (the empty-cell marker and NaN kept apart), a
// block's at a time; the pass names no output file.
TEST_F(RangeAndExportTest, RowsPassHandsOverTheRowsASplitWrites) {
  struct Receiver final : TRowReceiver {
    std::vector<int64_t> times;
    std::vector<uint32_t> bits;
    int calls = 0;
    void TakeRows(std::span<const int64_t> t, std::span<const float> v) override {
      ++calls;
      times.insert(times.end(), t.begin(), t.end());
      for (float x : v) bits.push_back(std::bit_cast<uint32_t>(x));
    }
  };
  TGenOptions o;
  o.channels = 6;
  o.rows = 3000;
  o.rowsPerBlock = 70;
  o.emptyShare = 0.4;
  const std::string in = Generate("in.qel", o).path;
  const TTimeRange range = {std::optional<TTimeBound>(Rel(200)), std::optional<TTimeBound>(Rel(2500))};
  const auto choose = [&] {
    job().Clear();
    job().sInpFile = in;
    ASSERT_EQ(Run(TSplitMode::smRead, {.bDefinitionsOnly = true}), rcScanDone);
    for (int i = 0; i < job().Count(); ++i) job().GetItem(i).bActive = i == 1 || i == 4;
    job().Range = range;
  };
  choose();
  job().sOutFile = dir / "out.qel";
  ASSERT_EQ(Run(TSplitMode::smSplit), rcSplitDone);
  const int64_t splitRows = stats.RowsWritten;
  std::vector<int64_t> times;
  std::vector<uint32_t> bits;
  for (const Block& b : ReadBlocks(dir / "out.qel")) {
    if (b.type != btData) continue;
    for (size_t p = 0; p + 16 <= b.payload.size(); p += 16) {
      times.push_back(RowTimeMs(std::bit_cast<double>(LoadLittle<uint64_t>(&b.payload[p]))));
      bits.push_back(LoadLittle<uint32_t>(&b.payload[p + 8]));
      bits.push_back(LoadLittle<uint32_t>(&b.payload[p + 12]));
    }
  }

  Receiver receiver;
  choose();
  job().sOutFile.clear();
  job().OutFormat = TOutputFormat::Rows;
  job().Rows = &receiver;
  ASSERT_EQ(Run(TSplitMode::smSplit), rcSplitDone);
  EXPECT_TRUE(stats.OutFiles.empty());
  EXPECT_EQ(stats.RowsWritten, splitRows);
  EXPECT_GT(receiver.calls, 1);
  EXPECT_EQ(receiver.times, times);
  EXPECT_EQ(receiver.bits, bits);
  EXPECT_NE(std::count(bits.begin(), bits.end(), 0xFFFFFFFFu), 0);
  EXPECT_LT(splitRows, 3000);
}

}  // namespace
}  // namespace qel::test
