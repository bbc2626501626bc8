/*
 * Generates record files with GenerateRecordFile in a temporary folder and checks them by reading
 * them back. ReadBack walks the blocks with TDataFile into a TReadBack, and the tests compare that
 * with the options given, with the returned TGenResult and with what GenChannelInfo says about
 * each channel. Some tests write two files from slightly different options and compare bytes or
 * cells. The last group checks ParseGenStartTime alone, without a file.
 */
#include "tools/RecordGen.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "storage/DataFile.h"
#include "storage/RecordFormat.h"
#include "util/Values.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

// What a generated file holds, read back with TDataFile as a scan would.
struct TReadBack {
  bool loadOk = false;
  std::vector<uint16_t> types;      // block types after the header, in order
  // A type appears here only if it had at least one entry, so looking it up with at() throws when
  // the block was missing or empty.
  std::map<uint16_t, int> entries;  // per-channel block type -> entry count
  std::vector<int> rowsPerDataBlock;
  bool dataBlocksWholeRows = true;  // every data payload a multiple of the row size
  // Stays -1 when the file holds no start time block.
  double startTime = -1;
  std::vector<double> times;
  std::vector<std::vector<float>> values;            // [channel][row]
  std::vector<std::string> modules, sensors, units;  // UTF-8
};

// The channels argument must be the count the file was generated with. It sets how many floats are
// taken per row, so a wrong count would shift every cell after the first row.
TReadBack ReadBack(const std::string& path, int channels) {
  TReadBack rb;
  rb.values.resize(static_cast<size_t>(channels));
  auto f = TDataFile::CreateLoad(path);
  rb.loadOk = f->IsLoadOk();
  // A row is one 8-byte time followed by a 4-byte float per channel, so 8 channels give 40 bytes.
  const int rowBytes = 8 + 4 * channels;
  while (f->ReadBlock()) {
    const uint16_t type = f->BlockType();
    rb.types.push_back(type);
    const auto more = [&] { return f->EntryFollows(); };
    int n = 0;
    switch (type) {
      case btStartTime: rb.startTime = f->ReadDouble(); break;
      case btModules:
        for (; more(); ++n) rb.modules.push_back(f->ReadText());
        break;
      case btSensorNames:
        for (; more(); ++n) rb.sensors.push_back(f->ReadText());
        break;
      case btUnits:
        for (; more(); ++n) rb.units.push_back(f->ReadText());
        break;
      case btChannelTexts:
        for (; more(); ++n) f->ReadString();
        break;
      case btChannelIntegers:
        for (; more(); ++n) f->ReadLongint();
        break;
      case btChannelWordPairs:
        // The comma operator runs its operands from left to right, so each pass consumes one whole
        // entry of two words.
        for (; more(); ++n) f->ReadWord(), f->ReadWord();
        break;
      case btChannelRecords:
        for (; more(); ++n) f->ReadWord(), f->ReadWord(), f->ReadSingle(), f->ReadSingle();
        break;
      case btData:
        rb.dataBlocksWholeRows = rb.dataBlocksWholeRows && f->BlockSize() % rowBytes == 0;
        for (; more(); ++n) {
          rb.times.push_back(f->ReadDouble());
          // The columns are filled in channel order, which is the order of the floats within a
          // row.
          for (auto& column : rb.values) column.push_back(f->ReadSingle());
        }
        rb.rowsPerDataBlock.push_back(n);
        break;
      // Other types are only recorded in rb.types; their payload is not looked at.
      default: break;
    }
    // Data blocks can occur many times, so their counts go to rowsPerDataBlock instead of one map
    // entry that each block would overwrite.
    if (type != btData && n > 0) rb.entries[type] = n;
  }
  return rb;
}

// Binary mode keeps the bytes as stored, with no line end conversion, so that two files can be
// compared exactly.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares bits, not values: a pattern such as 0xFFFFFFFF is a NaN as a float, and a NaN compares
// unequal even to itself.
bool IsEmptyCell(float v) { return std::bit_cast<uint32_t>(v) == kEmptyCellBits; }

// Gives each test a folder of its own, emptied before the test and deleted after it.
class RecordGenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name is part of the folder name, so tests run at the same time in separate
    // processes do not delete each other's files.
    FDir = fs::temp_directory_path() /
           ("qel_gen_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted earlier run may have left, so that checks for a missing file
    // start from an empty folder.
    fs::remove_all(FDir);
    fs::create_directories(FDir);
  }
  void TearDown() override { fs::remove_all(FDir); }
  std::string Path(const std::string& name) const { return (FDir / name).string(); }

  // Base options for the file tests. The tests pass 8 to ReadBack and loop over 8 channels, so a
  // different channel count here has to be changed there too.
  static TGenOptions Small() {
    TGenOptions o;
    o.channels = 8;
    o.rows = 1000;
    return o;
  }

  fs::path FDir;
};

// Fails as soon as anything outside the options, such as the clock or an unseeded random source,
// gets into the file.
TEST_F(RecordGenTest, SameSeedGivesSameBytes) {
  GenerateRecordFile(Path("a.qel"), Small());
  GenerateRecordFile(Path("b.qel"), Small());
  EXPECT_EQ(FileBytes(Path("a.qel")), FileBytes(Path("b.qel")));
}

TEST_F(RecordGenTest, DifferentSeedGivesDifferentBytes) {
  TGenOptions o = Small();
  GenerateRecordFile(Path("a.qel"), o);
  // The first file uses the default seed, so this value has to differ from that default.
  o.seed = 2;
  GenerateRecordFile(Path("b.qel"), o);
  EXPECT_NE(FileBytes(Path("a.qel")), FileBytes(Path("b.qel")));
}

TEST_F(RecordGenTest, FileReadsBackWithEveryBlockTypeInWriterOrder) {
  const TGenResult r = GenerateRecordFile(Path("a.qel"), Small());
  const TReadBack rb = ReadBack(Path("a.qel"), 8);
  ASSERT_TRUE(rb.loadOk);
  const std::vector<uint16_t> head = {btCreatorText,     btCreatorVersion,   btStartTime,   btModules,
                                      btChannelIntegers, btChannelWordPairs, btSensorNames, btUnits,
                                      btChannelRecords,  btChannelTexts,     btExtra23,     btExtra24};
  // Must stop the test when it fails, because the next line forms an iterator head.size() elements
  // into rb.types.
  ASSERT_GT(rb.types.size(), head.size());
  EXPECT_EQ(std::vector<uint16_t>(rb.types.begin(), rb.types.begin() + static_cast<long>(head.size())), head);
  for (size_t i = head.size(); i < rb.types.size(); ++i) EXPECT_EQ(rb.types[i], btData);
  for (uint16_t t :
       {btModules, btChannelIntegers, btChannelWordPairs, btSensorNames, btUnits, btChannelRecords, btChannelTexts}) {
    // Each of these blocks carries one entry per channel, hence 8.
    EXPECT_EQ(rb.entries.at(t), 8) << "block type " << t;
  }
  EXPECT_TRUE(rb.dataBlocksWholeRows);
  EXPECT_EQ(rb.times.size(), 1000u);
  // The generator's count also includes the header, which ReadBack does not list, hence the extra
  // one.
  EXPECT_EQ(r.blocks, static_cast<int64_t>(rb.types.size()) + 1);
  EXPECT_EQ(r.dataBlocks, static_cast<int64_t>(rb.rowsPerDataBlock.size()));
  EXPECT_EQ(r.compressedBytes, fs::file_size(Path("a.qel")));
}

TEST_F(RecordGenTest, RowTimesStartAtStartTimeAndStepByInterval) {
  TGenOptions o = Small();
  o.intervalSeconds = 0.5;
  GenerateRecordFile(Path("a.qel"), o);
  const TReadBack rb = ReadBack(Path("a.qel"), 8);
  EXPECT_EQ(rb.startTime, kGenDefaultStartTime);
  ASSERT_EQ(rb.times.size(), 1000u);
  EXPECT_EQ(rb.times.front(), kGenDefaultStartTime);
  // Times are in days, so the difference is scaled by 86400 to seconds. 1000 rows have 999 steps
  // between them, here 499.5 s; the tolerance absorbs the rounding of day fractions.
  EXPECT_NEAR((rb.times.back() - rb.times.front()) * 86400.0, 999 * 0.5, 1e-3);
}

TEST_F(RecordGenTest, EmptyShareIsRoughlyHonouredOutsideSparseChannels) {
  TGenOptions o = Small();
  o.rows = 5000;
  o.emptyShare = 0.2;
  const TGenResult r = GenerateRecordFile(Path("a.qel"), o);
  const TReadBack rb = ReadBack(Path("a.qel"), 8);
  int64_t cells = 0, empty = 0, allEmpty = 0;
  for (int c = 0; c < 8; ++c) {
    for (float v : rb.values[static_cast<size_t>(c)]) {
      // Counted before sparse channels are skipped, because r.emptyCells covers all channels while
      // the share is checked without the sparse ones.
      allEmpty += IsEmptyCell(v);
      if (GenChannelInfo(c).kind == TGenChannelKind::Sparse) continue;
      ++cells;
      empty += IsEmptyCell(v);
    }
  }
  // Cells are left empty at random, so the share only has to lie between 0.18 and 0.22.
  EXPECT_NEAR(static_cast<double>(empty) / static_cast<double>(cells), 0.2, 0.02);
  EXPECT_EQ(r.emptyCells, allEmpty);
}

TEST_F(RecordGenTest, ZeroEmptyShareLeavesOnlySparseChannelsWithGaps) {
  TGenOptions o = Small();
  o.emptyShare = 0.0;
  GenerateRecordFile(Path("a.qel"), o);
  const TReadBack rb = ReadBack(Path("a.qel"), 8);
  for (int c = 0; c < 8; ++c) {
    int empty = 0;
    for (float v : rb.values[static_cast<size_t>(c)]) empty += IsEmptyCell(v);
    if (GenChannelInfo(c).kind == TGenChannelKind::Sparse) {
      // Sparse channels keep their gaps whatever the share: more than 900 of the 1000 rows must be
      // empty.
      EXPECT_GT(empty, 900) << "channel " << c;
    } else {
      EXPECT_EQ(empty, 0) << "channel " << c;
    }
  }
}

TEST_F(RecordGenTest, ValuesLookLikeLoggerData) {
  TGenOptions o = Small();
  o.emptyShare = 0.0;
  GenerateRecordFile(Path("a.qel"), o);
  const TReadBack rb = ReadBack(Path("a.qel"), 8);
  for (int c = 0; c < 8; ++c) {
    const std::vector<float>& column = rb.values[static_cast<size_t>(c)];
    switch (GenChannelInfo(c).kind) {
      case TGenChannelKind::Constant:
        for (float v : column) EXPECT_EQ(v, column.front());
        break;
      case TGenChannelKind::Quantised:
        // Quantised values are multiples of a tenth: 21.3 times 10 must be close to 213. The
        // tolerance is needed because a float cannot hold most tenths exactly.
        for (float v : column) EXPECT_NEAR(v * 10.0, std::round(v * 10.0), 1e-3);
        break;
      case TGenChannelKind::Sine:
      case TGenChannelKind::Noise:
        for (size_t i = 1; i < column.size(); ++i) EXPECT_TRUE(std::isfinite(column[i]));
        EXPECT_NE(column.front(), column.back());
        break;
      default: break;
    }
  }
}

// A smooth recording has the same rows and empty cells, and its signal
// channels fewer distinct values, each a multiple of a tenth.
TEST_F(RecordGenTest, SmoothRecordingHasFewerDistinctValues) {
  TGenOptions o = Small();
  GenerateRecordFile(Path("a.qel"), o);
  o.bSmooth = true;
  GenerateRecordFile(Path("b.qel"), o);
  const TReadBack a = ReadBack(Path("a.qel"), 8), b = ReadBack(Path("b.qel"), 8);
  EXPECT_EQ(a.times, b.times);
  const float empty = std::bit_cast<float>(0xFFFFFFFFu);
  for (int c = 0; c < 8; ++c) {
    SCOPED_TRACE(c);
    const auto& x = a.values[static_cast<size_t>(c)];
    const auto& y = b.values[static_cast<size_t>(c)];
    ASSERT_EQ(x.size(), y.size());
    // The sets hold bit patterns because a NaN would break the ordering that std::set relies on.
    std::set<uint32_t> distinctA, distinctB;
    for (size_t i = 0; i < x.size(); ++i) {
      // Smoothing may change values but must not add, remove or move an empty cell.
      EXPECT_EQ(std::bit_cast<uint32_t>(x[i]) == 0xFFFFFFFFu, std::bit_cast<uint32_t>(y[i]) == 0xFFFFFFFFu);
      distinctA.insert(std::bit_cast<uint32_t>(x[i]));
      distinctB.insert(std::bit_cast<uint32_t>(y[i]));
      if (std::bit_cast<uint32_t>(y[i]) != std::bit_cast<uint32_t>(empty)) {
        EXPECT_NEAR(y[i] * 10.0, std::round(y[i] * 10.0), 1e-2);
      }
    }
    const TGenChannelKind kind = GenChannelInfo(c).kind;
    // Only the signal kinds have to lose values; a constant channel, for instance, has none to
    // lose.
    if (kind == TGenChannelKind::Sine || kind == TGenChannelKind::Noise) {
      EXPECT_LT(distinctB.size(), distinctA.size());
    }
  }
}

TEST_F(RecordGenTest, RowsPerBlockIsHonoured) {
  TGenOptions o = Small();
  o.rows = 100;
  o.rowsPerBlock = 7;
  const TGenResult r = GenerateRecordFile(Path("a.qel"), o);
  const TReadBack rb = ReadBack(Path("a.qel"), 8);
  // 100 rows in blocks of 7 make 14 full blocks with 98 rows, and a fifteenth with the remaining
  // 2.
  ASSERT_EQ(rb.rowsPerDataBlock.size(), 15u);
  for (size_t i = 0; i + 1 < rb.rowsPerDataBlock.size(); ++i) EXPECT_EQ(rb.rowsPerDataBlock[i], 7);
  EXPECT_EQ(rb.rowsPerDataBlock.back(), 2);
  EXPECT_EQ(r.rowsPerBlock, 7);
}

TEST_F(RecordGenTest, DefaultRowsPerBlockFillsBlocks) {
  TGenOptions o = Small();
  o.rows = 2000;
  const TGenResult r = GenerateRecordFile(Path("a.qel"), o);
  const TReadBack rb = ReadBack(Path("a.qel"), 8);
  // With 8 channels a row has 40 bytes, so 65535 / 40 gives 1638 rows per block. The 2000 rows
  // then split into 1638 and 362.
  EXPECT_EQ(r.rowsPerBlock, 65535 / (8 + 4 * 8));
  EXPECT_EQ(rb.rowsPerDataBlock, (std::vector<int>{r.rowsPerBlock, 2000 - r.rowsPerBlock}));
}

TEST_F(RecordGenTest, RowsPerBlockDoesNotChangeTheRows) {
  TGenOptions o = Small();
  GenerateRecordFile(Path("a.qel"), o);
  o.rowsPerBlock = 3;
  GenerateRecordFile(Path("b.qel"), o);
  const TReadBack a = ReadBack(Path("a.qel"), 8), b = ReadBack(Path("b.qel"), 8);
  EXPECT_EQ(a.times, b.times);
  for (size_t c = 0; c < 8; ++c) {
    for (size_t i = 0; i < a.values[c].size(); ++i) {
      // Compared as bits so that empty cells count as equal. ASSERT ends the test at the first
      // difference instead of reporting thousands.
      ASSERT_EQ(std::bit_cast<uint32_t>(a.values[c][i]), std::bit_cast<uint32_t>(b.values[c][i]));
    }
  }
}

TEST_F(RecordGenTest, NamesAreStoredAsWindows1252AndReadBackAsGenerated) {
  GenerateRecordFile(Path("a.qel"), Small());
  const TReadBack rb = ReadBack(Path("a.qel"), 8);
  for (int c = 0; c < 8; ++c) {
    const TGenChannelInfo info = GenChannelInfo(c);
    EXPECT_EQ(rb.modules[static_cast<size_t>(c)], info.module);
    EXPECT_EQ(rb.sensors[static_cast<size_t>(c)], info.sensor);
    EXPECT_EQ(rb.units[static_cast<size_t>(c)], info.unit);
  }
  // Fixed texts with characters outside ASCII, each one byte in Windows-1252 but two in UTF-8, so
  // a missing conversion on either side shows up here.
  EXPECT_EQ(rb.units[0], "°C");
  EXPECT_EQ(rb.units[1], "µA");
  EXPECT_EQ(rb.sensors[2], "Druck ü 3");
}

TEST_F(RecordGenTest, ChannelNamesDependOnTheIndexOnly) {
  EXPECT_EQ(GenChannelInfo(9).sensor, "Strom 10");
  // Channels 9 and 15 share a module while 7 and 8 do not, which fits modules of eight consecutive
  // channels.
  EXPECT_EQ(GenChannelInfo(9).module, GenChannelInfo(15).module);
  EXPECT_NE(GenChannelInfo(7).module, GenChannelInfo(8).module);
}

TEST_F(RecordGenTest, TooManyChannelsThrowsAndCreatesNoFile) {
  TGenOptions o = Small();
  // One row would take 8 + 4 * 30000 = 120008 bytes, far above the 65535 that bound a block in the
  // test of the default block size.
  o.channels = 30000;
  EXPECT_THROW(GenerateRecordFile(Path("a.qel"), o), std::invalid_argument);
  // The options have to be rejected before the output file is opened, or an empty file would stay
  // behind.
  EXPECT_FALSE(fs::exists(Path("a.qel")));
}

TEST_F(RecordGenTest, TooManyRowsPerBlockThrows) {
  TGenOptions o = Small();
  // The smallest count that has to be refused.
  o.rowsPerBlock = MaxRowsPerBlock(8) + 1;
  EXPECT_THROW(GenerateRecordFile(Path("a.qel"), o), std::invalid_argument);
}

TEST_F(RecordGenTest, ZeroRowsWritesNoDataBlock) {
  TGenOptions o = Small();
  // No rows is valid input: the file must still load, just without data blocks.
  o.rows = 0;
  const TGenResult r = GenerateRecordFile(Path("a.qel"), o);
  const TReadBack rb = ReadBack(Path("a.qel"), 8);
  EXPECT_TRUE(rb.loadOk);
  EXPECT_EQ(r.dataBlocks, 0);
  EXPECT_TRUE(rb.times.empty());
}

TEST(ParseGenStartTimeTest, DefaultTextGivesDefaultTime) {
  EXPECT_EQ(ParseGenStartTime("2024-03-05 14:07:09"), kGenDefaultStartTime);
  // Times count in days from 2000-01-01 00:00, so noon on that day is 0.5, and 1 March is 31 + 29
  // = 60.
  EXPECT_EQ(ParseGenStartTime("2000-01-01 12:00:00"), 0.5);
  EXPECT_EQ(ParseGenStartTime("2000-03-01 00:00:00"), 60.0);  // 2000 is a leap year
}

TEST(ParseGenStartTimeTest, RejectsMalformedAndImpossibleTimes) {
  // Covers missing parts, missing leading zeros, wrong separators, and well-formed texts whose
  // day, hour or minute does not exist.
  for (const char* s : {"", "2024-03-05", "2024-3-5 14:07:09", "2024-02-30 00:00:00", "2023-02-29 00:00:00",
                        "2024-03-05 24:00:00", "2024-03-05 14:60:09", "2024/03/05 14:07:09"}) {
    EXPECT_THROW(ParseGenStartTime(s), std::invalid_argument) << s;
  }
}

}  // namespace
}  // namespace qel
