#include <algorithm>
#include <bit>
#include <cmath>
#include <thread>

#include "engine/tests/EngineFixture.h"
#include "settings/Language.h"
#include "settings/LanguageText.h"

namespace qel::test {
namespace {

const double kEmpty = static_cast<double>(std::bit_cast<float>(0xFFFFFFFFu));

class ScanPassTest : public EngineTest {
 protected:
  uint32_t Scan(const std::string& path, TPassOptions options = {}) {
    job().Clear();
    job().sInpFile = path;
    return Run(TSplitMode::smRead, options);
  }
};

TEST_F(ScanPassTest, GeneratedFileListsEveryChannelWithCountsAndTimes) {
  TGenOptions o;
  o.channels = 5;
  o.rows = 1000;
  o.rowsPerBlock = 100;
  const TGenResult gen = Generate("in.qel", o);
  ASSERT_EQ(Scan(gen.path), rcScanDone);

  ASSERT_EQ(job().Count(), 5);
  for (int i = 0; i < 5; ++i) {
    const TGenChannelInfo info = GenChannelInfo(i);
    EXPECT_EQ(job().GetItem(i).sModul, info.module);
    EXPECT_EQ(job().GetItem(i).sName, info.sensor);
    EXPECT_EQ(job().GetItem(i).sUnit, info.unit);
    EXPECT_EQ(job().GetItem(i).Amount, 1000);  // empty cells count too
    EXPECT_FALSE(job().GetItem(i).bActive);
  }
  EXPECT_DOUBLE_EQ(job().StartTime, 36526.0 + o.startTime);
  EXPECT_NEAR(job().FirstTime, o.startTime * 86400.0, 1e-3);
  EXPECT_NEAR(job().LastTime, o.startTime * 86400.0 + 999.0, 1e-3);

  const auto texts = Texts();
  ASSERT_EQ(texts.size(), static_cast<size_t>(gen.blocks));  // one per block after the header, plus the total
  EXPECT_EQ(texts.front(), FormatText(rsBlockRead, "1"));
  EXPECT_EQ(texts[texts.size() - 2], FormatText(rsBlockRead, std::to_string(gen.blocks - 1)));
  EXPECT_EQ(texts.back(), FormatText(rsValuesRead, "5000"));
}

// The answers of RunWorker run on the calling thread, where the pass runs,
// one after the other while the worker waits: each block text names the block that the
// figures of that moment count, in every language, for block numbers of one
// to four digits (the text is built without the table after the first).
TEST_F(ScanPassTest, BlockAnswersRunOnTheCallingThreadWithTheTextOfTheLanguage) {
  TGenOptions o;
  o.channels = 1;
  o.rows = 1200;
  o.rowsPerBlock = 1;
  const TGenResult gen = Generate("in.qel", o);
  for (int language : {0, 1, 2}) {
    SCOPED_TRACE(language);
    SetLanguage(LanguageRes(), language, 0);
    job().Clear();
    job().sInpFile = gen.path;
    std::vector<std::thread::id> threads;
    int64_t mismatches = 0, blocks = 0;
    const TWorkerResult result =
        RunWorker(TSplitMode::smRead, job(), [&](uint32_t index, const std::string& text, const TPassStats& now) {
          threads.push_back(std::this_thread::get_id());
          if (index != 0 || now.BlocksRead == blocks) return;  // the closing total
          ++blocks;
          if (now.BlocksRead != blocks || text != FormatText(rsBlockRead, std::to_string(blocks))) ++mismatches;
        });
    SetLanguage(LanguageRes(), 0, 0);
    EXPECT_EQ(result.code, rcScanDone);
    EXPECT_EQ(blocks, gen.blocks - 1);
    EXPECT_EQ(mismatches, 0);
    ASSERT_FALSE(threads.empty());
    EXPECT_EQ(std::count(threads.begin(), threads.end(), std::this_thread::get_id()),
              static_cast<std::ptrdiff_t>(threads.size()));
  }
}

// The definitions only: a completed scan that ends where the data begins, with
// every channel named and nothing counted; the definitions blocks are reported
// as usual, the data blocks and the closing total are not.
TEST_F(ScanPassTest, DefinitionsOnlyEndsAtTheFirstDataBlockAsACompletedScan) {
  TGenOptions o;
  o.channels = 4;
  o.rows = 1000;
  o.rowsPerBlock = 100;
  const TGenResult gen = Generate("in.qel", o);
  ASSERT_EQ(Scan(gen.path, {.bDefinitionsOnly = true}), rcScanDone);
  ASSERT_EQ(job().Count(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(job().GetItem(i).sName, GenChannelInfo(i).sensor);
    EXPECT_EQ(job().GetItem(i).sUnit, GenChannelInfo(i).unit);
    EXPECT_EQ(job().GetItem(i).Amount, 0);
  }
  EXPECT_FALSE(stats.bRowSeen);
  EXPECT_TRUE(stats.bStartTimeSeen);
  EXPECT_EQ(stats.Values, 0);
  const int64_t definitions = gen.blocks - 1 - gen.dataBlocks;
  EXPECT_EQ(stats.BlocksRead, definitions);
  EXPECT_EQ(Texts().size(), static_cast<size_t>(definitions));
  EXPECT_EQ(LastText(), FormatText(rsBlockRead, std::to_string(definitions)));
}

TEST_F(ScanPassTest, FailuresEndWithTheirCodesAndTexts) {
  const std::string notRecord = dir / "text.qel";
  WriteAll(notRecord, Bytes{'a', 'b', 'c'});
  Bytes badHeader;
  Bytes payload = HeaderPayload();
  payload[0] = payload[1] = 0xFF;
  PutBlock(badHeader, btHeader, payload);
  WriteAll(dir / "badheader.qel", Compress(badHeader));
  {
    RecordBuilder b(dir / "cutrow.qel");
    b.Strings(btModules, {"M1", "M2"}).Strings(btSensorNames, {"a", "b"});
    b.file().NewBlock(btData);
    b.file().WriteDouble(1.0);
    b.file().WriteSingle(1.0f);  // second value missing
    b.file().WriteBlock();
  }
  const struct {
    std::string path;
    uint32_t code;
    std::vector<std::string> texts;
  } cases[] = {
      {dir / "missing.qel", rcInputFailed, {FormatText(rsCannotOpenInput, dir / "missing.qel")}},
      {notRecord, rcNoResult, {}},
      {dir / "badheader.qel", rcInputFailed, {FormatText(rsCannotOpenInput, dir / "badheader.qel")}},
      {dir / "cutrow.qel",
       rcNoResult,
       {FormatText(rsBlockRead, "1"), FormatText(rsBlockRead, "2"), FormatText(rsBlockRead, "3"), LoadText(rsError)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Scan(c.path), c.code);
    EXPECT_EQ(Texts(), c.texts);
  }
}

TEST_F(ScanPassTest, HeaderOnlyFileIsAnEmptyRecording) {
  TDataFile::CreateSave(dir / "empty.qel")->Close();
  EXPECT_EQ(Scan(dir / "empty.qel"), rcScanDone);
  EXPECT_EQ(Texts(), std::vector<std::string>{FormatText(rsValuesRead, "0")});
  EXPECT_EQ(job().Count(), 0);
}

// Rows are read one value per channel, the channels being the module
// entries; blocks before the first module entry belong to no channel; an
// implausible time ends its block, and what it skipped is counted.
TEST_F(ScanPassTest, RowsHoldOneValuePerChannel) {
  {
    RecordBuilder b(dir / "in.qel");
    b.Data({{0.5, 1, 2}, {0.6, 3, 4}});    // before any channel: skipped, its times too
    b.Strings(btSensorNames, {"x", "y"});  // the same
    b.Strings(btModules, {"M1", "M2", "M3"});
    b.Strings(btModules, {"M4"});  // a second module block before the rows appends
    b.Strings(btSensorNames, {"s1", "", "s3", "s4"});
    b.Strings(btUnits, {"°C", "µA", "V"});  // fewer units: the last channel has none
    b.Data({{1.5, 1, kEmpty, 3, 4}, {std::nan(""), 3, 4, 5, 6}, {2.0, 5, 6, 7, 8}});  // NaN ends the block
    b.Data({{1.0, 7, 8, 9, 10}});
    b.StartTime(0.5);
  }
  job().StartTime = 99.0;
  ASSERT_EQ(Scan(dir / "in.qel"), rcScanDone);
  ASSERT_EQ(job().Count(), 4);
  EXPECT_EQ(job().GetItem(0).sName, "s1");
  EXPECT_EQ(job().GetItem(1).sName, " ");  // stored empty reads as one blank
  EXPECT_EQ(job().GetItem(2).sUnit, "V");
  EXPECT_EQ(job().GetItem(3).sUnit, "");  // no entry: stays empty
  for (int i = 0; i < 4; ++i) EXPECT_EQ(job().GetItem(i).Amount, 2);
  EXPECT_EQ(LastText(), FormatText(rsValuesRead, "8"));
  EXPECT_EQ(stats.InputEnd.kind, TInputEndKind::Complete);
  EXPECT_EQ(stats.BlocksBeforeChannels, 2);
  EXPECT_DOUBLE_EQ(job().FirstTime, 1.0 * 86400);
  EXPECT_DOUBLE_EQ(job().LastTime, 1.5 * 86400);
  EXPECT_DOUBLE_EQ(job().FileOrderFirstTime, 1.5 * 86400);
  EXPECT_DOUBLE_EQ(job().StartTime, 36526.5);
  // One block ended early: 48 bytes from the NaN on (two rows of 24 bytes).
  EXPECT_EQ(stats.ImplausibleBlocks, 1);
  EXPECT_EQ(stats.ImplausibleBytes, 48);
}

TEST_F(ScanPassTest, FileWithoutStartTimeOrRowsKeepsThePreviousTimes) {
  RecordBuilder(dir / "in.qel").Strings(btModules, {"M"});
  job().StartTime = 40000.0;
  job().FirstTime = 1.0;
  job().LastTime = 2.0;
  ASSERT_EQ(Scan(dir / "in.qel"), rcScanDone);
  EXPECT_EQ(job().StartTime, 40000.0);
  EXPECT_EQ(job().FirstTime, 1.0);
  EXPECT_EQ(job().LastTime, 2.0);
}

TEST_F(ScanPassTest, DamagedTailEndsLikeACompleteFile) {
  TGenOptions o;
  o.rows = 5000;
  o.rowsPerBlock = 50;
  const TGenResult gen = Generate("in.qel", o);
  Bytes z = ReadAll(gen.path);
  z.resize(z.size() * 2 / 3);
  WriteAll(gen.path, z);
  ASSERT_EQ(Scan(gen.path), rcScanDone);
  EXPECT_GT(job().GetItem(0).Amount, 0);
  EXPECT_LT(job().GetItem(0).Amount, 5000);
}

TEST_F(ScanPassTest, StopRequestEndsWithTheCancelText) {
  TGenOptions o;
  o.rows = 2000;
  o.rowsPerBlock = 100;
  const TGenResult gen = Generate("in.qel", o);
  stopAt = 3;
  EXPECT_EQ(Scan(gen.path), rcStopped);
  EXPECT_EQ(Texts().size(), 4u);
  EXPECT_EQ(LastText(), LoadText(rsCancel));
}

TEST_F(ScanPassTest, StopWhileTheLastBlockIsHandledStillCompletes) {
  TGenOptions o;
  o.rows = 300;
  o.rowsPerBlock = 100;
  const TGenResult gen = Generate("in.qel", o);
  stopAt = gen.blocks - 1;
  EXPECT_EQ(Scan(gen.path), rcScanDone);
}

}  // namespace
}  // namespace qel::test
