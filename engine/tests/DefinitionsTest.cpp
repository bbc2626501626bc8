// Definitions of every shape: every pass reads the rows at one width, the
// number of channels; definitions that repeat add none; where they do not fit
// the rows, the rows end there with a warning; the split's output reads back
// with the rows it wrote. And a split of the channels a scan listed reads the
// file that was scanned, or none.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/Definitions.h"
#include "engine/PassReport.h"
#include "engine/tests/EngineFixture.h"
#include "settings/OwnText.h"

namespace qel::test {
namespace {

namespace fs = std::filesystem;

// One step of a recording: a strings block, or a data block of `rows` rows of
// `width` values (row r at day 1 + r/86400, values r + column/10).
struct Step {
  uint16_t type;
  std::vector<std::string> entries;  // strings blocks
  int width = 0, rows = 0;           // data blocks
};
Step Mods(std::vector<std::string> e) { return {btModules, std::move(e)}; }
Step Names(std::vector<std::string> e) { return {btSensorNames, std::move(e)}; }
Step Units(std::vector<std::string> e) { return {btUnits, std::move(e)}; }
Step Rows(int width, int rows) { return {btData, {}, width, rows}; }

class DefinitionsTest : public EngineTest {
 protected:
  std::string Write(const std::string& name, const std::vector<Step>& steps) {
    const std::string path = dir / name;
    RecordBuilder b(path);
    int row = 0;
    for (const Step& s : steps) {
      if (s.type != btData) {
        b.Strings(s.type, s.entries);
        continue;
      }
      std::vector<std::vector<double>> rows;
      for (int r = 0; r < s.rows; ++r, ++row) {
        std::vector<double> values{1.0 + row / 86400.0};
        for (int c = 0; c < s.width; ++c) values.push_back(row + c / 10.0);
        rows.push_back(values);
      }
      b.Data(rows);
    }
    b.Close();
    return path;
  }
  uint32_t Pass(TSplitMode mode, const std::string& in, const std::string& out = "",
                TOutputFormat format = TOutputFormat::Record) {
    if (mode != TSplitMode::smSplit) job().Clear();
    job().sInpFile = in;
    job().sOutFile = out;
    job().MaxFileAmount = 0;
    job().OutFormat = format;
    return Run(mode);
  }
};

const std::vector<std::string> k3 = {"M1", "M2", "M3"}, kS3 = {"a", "b", "c"}, kU3 = {"V", "A", "W"};

TEST_F(DefinitionsTest, EveryPassReadsTheRowsAtOneWidth) {
  const struct {
    const char* what;
    std::vector<Step> steps;
    int channels;       // listed by the scan
    int64_t rows;       // read by every pass (and written: every row has values)
    TInputEndKind end;  // how the rows ended
    std::string why;    // Definitions: what disagrees
  } cases[] = {
      {"one set of definitions",
       {Mods(k3), Names(kS3), Units(kU3), Rows(3, 6), Rows(3, 4)},
       3,
       10,
       TInputEndKind::Complete,
       ""},
      {"the definitions twice before the data",
       {Mods(k3), Names(kS3), Units(kU3), Mods(k3), Names(kS3), Units(kU3), Rows(3, 6), Rows(3, 4)},
       3,
       10,
       TInputEndKind::Complete,
       ""},
      {"the definitions again between data blocks",
       {Mods(k3), Names(kS3), Units(kU3), Rows(3, 6), Mods(k3), Names(kS3), Units(kU3), Rows(3, 4)},
       3,
       10,
       TInputEndKind::Complete,
       ""},
      {"no sensor names: the width is the modules'", {Mods(k3), Rows(3, 6)}, 3, 6, TInputEndKind::Complete, ""},
      {"modules in two blocks before the data",
       {Mods({"M1", "M2"}), Mods({"M3"}), Names(kS3), Rows(3, 6)},
       3,
       6,
       TInputEndKind::Complete,
       ""},
      {"sensor names renamed after the data",
       {Mods(k3), Names(kS3), Rows(3, 6), Names({"x", "y", "z"}), Rows(3, 4)},
       3,
       10,
       TInputEndKind::Complete,
       ""},
      {"4 modules, 3 sensor names",
       {Mods({"M1", "M2", "M3", "M4"}), Names(kS3), Rows(3, 6)},
       4,
       0,
       TInputEndKind::Definitions,
       FormatOwnText(otWidthDisagrees, {"4", "3"})},
      {"3 modules, 4 sensor names",
       {Mods(k3), Names({"a", "b", "c", "d"}), Rows(4, 6)},
       3,
       0,
       TInputEndKind::Definitions,
       FormatOwnText(otWidthDisagrees, {"3", "4"})},
      {"sensor names of another count after the data",
       {Mods(k3), Names(kS3), Rows(3, 6), Names({"a", "b"}), Rows(3, 4)},
       3,
       6,
       TInputEndKind::Definitions,
       FormatOwnText(otWidthDisagrees, {"3", "2"})},
      {"other channels after the data",
       {Mods(k3), Names(kS3), Rows(3, 6), Mods({"N1", "N2"}), Rows(5, 4)},
       3,
       6,
       TInputEndKind::Definitions,
       FormatOwnText(otChannelsChange, {"3", "5"})},
      {"a modules block twice that the sensor names count twice",
       {Mods({"M1", "M2"}), Mods({"M1", "M2"}), Names({"a", "b", "c", "d"}), Rows(4, 6)},
       2,
       0,
       TInputEndKind::Definitions,
       FormatOwnText(otModulesTwiceByNames, {"2", "4"})},
      {"a modules block twice that the rows count twice",
       {Mods({"M1", "M2"}), Mods({"M1", "M2"}), Units({"V", "V", "V", "V"}), Rows(4, 10)},
       2,
       0,
       TInputEndKind::Definitions,
       FormatOwnText(otModulesTwiceByRows, {"2", "4"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string in = Write("in.qel", c.steps);

    ASSERT_EQ(Pass(TSplitMode::smRead, in), rcScanDone);
    EXPECT_EQ(job().Count(), c.channels);
    for (int i = 0; i < job().Count(); ++i) EXPECT_EQ(job().GetItem(i).Amount, c.rows);
    EXPECT_EQ(stats.RowsRead, c.rows);
    EXPECT_EQ(stats.InputEnd.kind, c.end);
    EXPECT_EQ(stats.InputEnd.sCause, c.why);
    if (c.end == TInputEndKind::Definitions) {
      EXPECT_TRUE(EndedEarly(stats.InputEnd));
      EXPECT_NE(PassProblemLines("qel-split", rcScanDone, stats, in).find(c.why), std::string::npos);
      EXPECT_EQ(InputEndShort(stats), OwnText(otShortDefinitions));
    }

    // The split of the last channel after a scan, the unattended split and
    // the export read the same rows; the split's output reads back complete
    // with them and with the channels kept.
    const std::string out = dir / "out.qel";
    for (TSplitMode mode : {TSplitMode::smSplit, TSplitMode::smAutoSplit}) {
      SCOPED_TRACE(mode == TSplitMode::smSplit ? "the last channel after a scan" : "unattended split");
      std::string lastModule;
      if (mode == TSplitMode::smSplit) {
        ASSERT_EQ(Pass(TSplitMode::smRead, in), rcScanDone);
        job().GetItem(c.channels - 1).bActive = true;
        lastModule = job().GetItem(c.channels - 1).sModul;
      }
      ASSERT_EQ(Pass(mode, in, out), rcSplitDone) << stats.sError;
      EXPECT_EQ(stats.RowsWritten, c.rows);
      EXPECT_EQ(stats.InputEnd.kind, c.end);
      ASSERT_EQ(Pass(TSplitMode::smRead, out), rcScanDone);
      EXPECT_EQ(stats.RowsRead, c.rows);
      if (mode == TSplitMode::smSplit) {
        ASSERT_EQ(job().Count(), 1);
        EXPECT_EQ(job().GetItem(0).sModul, lastModule);
      } else {
        EXPECT_EQ(job().Count(), c.channels);
      }
      EXPECT_EQ(stats.InputEnd.kind, TInputEndKind::Complete);
    }
    // The output holds each definition once: as many module blocks as the
    // input has before its first data block, repeats left out.
    int moduleBlocks = 0;
    for (const Block& b : ReadBlocks(out)) moduleBlocks += b.type == btModules;
    EXPECT_EQ(moduleBlocks, std::string(c.what) == "modules in two blocks before the data" ? 2 : 1);

    ASSERT_EQ(Pass(TSplitMode::smAutoSplit, in, dir / "out.csv", TOutputFormat::Csv), rcSplitDone);
    EXPECT_EQ(stats.RowsWritten, c.rows);
    EXPECT_EQ(stats.InputEnd.kind, c.end);
    job().OutFormat = TOutputFormat::Record;
  }
}

// Rows of a block, as a pass hands them to a reader: times and the values'
// bits, row after row.
struct TRowsSeen final : TRowReceiver {
  std::vector<int64_t> times;
  std::vector<uint32_t> bits;
  void TakeRows(std::span<const int64_t> timesMs, std::span<const float> values) override {
    times.insert(times.end(), timesMs.begin(), timesMs.end());
    for (const float v : values) bits.push_back(std::bit_cast<uint32_t>(v));
  }
};

// A split keeps some channels of a recording whose modules come in several
// blocks. The entries kept of different blocks may be the same bytes, which a
// reader would take for a repeat; the output must read back with exactly the
// channels kept and the rows the input holds for them, value for value.
TEST_F(DefinitionsTest, ASubsetReadsBackWithItsChannelsAndRows) {
  const struct {
    const char* what;
    std::vector<Step> steps;
    std::vector<int> kept;
  } cases[] = {
      {"two blocks keeping the same module",
       {Mods({"A", "B"}), Mods({"A", "C"}), Names({"a", "b", "a", "c"}), Units({"V", "V", "V", "V"}), Rows(4, 300)},
       {0, 2}},
      {"the same without sensor names",
       {Mods({"A", "B"}), Mods({"A", "C"}), Units({"V", "A", "V", "W"}), Rows(4, 300)},
       {0, 2}},
      {"an empty module and a blank one", {Mods({""}), Mods({" "}), Rows(2, 5)}, {0, 1}},
      {"the first block again after another",
       {Mods({"A", "B"}), Mods({"C"}), Mods({"A", "B"}), Names({"a", "b", "c", "a", "b"}), Rows(5, 20)},
       {0, 3}},
      {"three blocks keeping the same module",
       {Mods({"A", "B"}), Mods({"A", "C"}), Mods({"A", "D"}), Rows(6, 10)},
       {0, 2, 4}},
      {"sensor names between the modules blocks",
       {Mods({"A", "B"}), Names({"a", "b"}), Mods({"A", "C"}), Names({"a", "b", "a", "c"}), Rows(4, 10)},
       {0, 2}},
      {"a block without a kept entry between", {Mods({"A"}), Mods({"B"}), Mods({"A"}), Rows(3, 10)}, {0, 2}},
      {"names again once more channels were declared",
       {Mods({"A"}), Names({"a", "a", "A"}), Mods({"B", "C"}), Names({"a", "a", "A"}), Rows(3, 10)},
       {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string in = Write("in.qel", c.steps), out = dir / "out.qel";
    ASSERT_EQ(Pass(TSplitMode::smRead, in), rcScanDone);
    ASSERT_EQ(stats.InputEnd.kind, TInputEndKind::Complete) << stats.InputEnd.sCause;
    std::vector<std::string> listed;
    for (const int i : c.kept) {
      const TChannel& ch = job().GetItem(i);
      listed.push_back(ch.sModul + "/" + ch.sName + "/" + ch.sUnit);
    }
    for (const int i : c.kept) job().GetItem(i).bActive = true;
    TRowsSeen promised;
    job().Rows = &promised;
    ASSERT_EQ(Pass(TSplitMode::smSplit, in, "", TOutputFormat::Rows), rcSplitDone) << stats.sError;
    job().OutFormat = TOutputFormat::Record;
    ASSERT_EQ(Pass(TSplitMode::smSplit, in, out), rcSplitDone) << stats.sError;

    ASSERT_EQ(Pass(TSplitMode::smRead, out), rcScanDone);
    EXPECT_EQ(stats.InputEnd.kind, TInputEndKind::Complete) << stats.InputEnd.sCause;
    std::vector<std::string> found;
    for (int i = 0; i < job().Count(); ++i) {
      const TChannel& ch = job().GetItem(i);
      found.push_back(ch.sModul + "/" + ch.sName + "/" + ch.sUnit);
    }
    EXPECT_EQ(found, listed);
    TRowsSeen read;
    job().Rows = &read;
    ASSERT_EQ(Pass(TSplitMode::smAutoSplit, out, "", TOutputFormat::Rows), rcSplitDone) << stats.sError;
    job().OutFormat = TOutputFormat::Record;
    job().Rows = nullptr;
    EXPECT_FALSE(promised.times.empty());
    EXPECT_EQ(read.times, promised.times);
    EXPECT_EQ(read.bits, promised.bits);
  }
}

// A names block of the same bytes as the last one names the channels declared
// since, as the family reads it: it is a repeat only while the channels are
// as many as then.
TEST_F(DefinitionsTest, NamesAgainNameTheChannelsDeclaredSince) {
  const std::string in = Write("in.qel", {Mods({"A"}), Names({"a", "b"}), Units({"V", "W"}), Mods({"B"}),
                                          Names({"a", "b"}), Units({"V", "W"}), Names({"a", "b"}), Rows(2, 4)});
  ASSERT_EQ(Pass(TSplitMode::smRead, in), rcScanDone);
  ASSERT_EQ(job().Count(), 2);
  EXPECT_EQ(job().GetItem(1).sName, "b");
  EXPECT_EQ(job().GetItem(1).sUnit, "W");
  EXPECT_EQ(stats.RowsRead, 4);
  job().GetItem(1).bActive = true;
  ASSERT_EQ(Pass(TSplitMode::smSplit, in, dir / "out.qel"), rcSplitDone) << stats.sError;
  std::vector<uint16_t> types;
  for (const Block& b : ReadBlocks(dir / "out.qel")) types.push_back(b.type);
  // The first names and units keep the entry of channel B, declared only
  // after them (as the family writes it; every reader drops it there); the
  // second ones name it; the third names block repeats the second and is not
  // written.
  EXPECT_EQ(types, (std::vector<uint16_t>{btSensorNames, btUnits, btModules, btSensorNames, btUnits, btData}));
  ASSERT_EQ(Pass(TSplitMode::smRead, dir / "out.qel"), rcScanDone);
  ASSERT_EQ(job().Count(), 1);
  EXPECT_EQ(job().GetItem(0).sName, "b");
  EXPECT_EQ(stats.RowsRead, 4);
}

// Data and sensor names before the module block belong to no channel: every
// pass skips them alike and counts them, and the channel choice after a scan
// of the definitions finds the channels declared after them.
TEST_F(DefinitionsTest, BlocksBeforeTheModulesBelongToNoChannel) {
  const std::string in =
      Write("early.qel", {Rows(3, 4), Names({"x", "y", "z"}), Mods(k3), Names(kS3), Units(kU3), Rows(3, 6)});
  job().Clear();
  job().sInpFile = in;
  ASSERT_EQ(Run(TSplitMode::smRead, {.bDefinitionsOnly = true}), rcScanDone);
  ASSERT_EQ(job().Count(), 3);
  EXPECT_EQ(job().GetItem(2).sName, "c");
  job().GetItem(2).bActive = true;
  ASSERT_EQ(Pass(TSplitMode::smSplit, in, dir / "out.qel"), rcSplitDone) << stats.sError;
  EXPECT_EQ(stats.RowsWritten, 6);
  EXPECT_EQ(stats.BlocksBeforeChannels, 2);
  std::vector<uint16_t> types;
  for (const Block& b : ReadBlocks(dir / "out.qel")) types.push_back(b.type);
  EXPECT_EQ(types, (std::vector<uint16_t>{btModules, btSensorNames, btUnits, btData}));
  for (TSplitMode mode : {TSplitMode::smRead, TSplitMode::smAutoSplit}) {
    ASSERT_EQ(Pass(mode, in, dir / "all.qel"), mode == TSplitMode::smRead ? rcScanDone : rcSplitDone);
    EXPECT_EQ(stats.RowsRead, 6);
    EXPECT_EQ(stats.BlocksBeforeChannels, 2);
    EXPECT_NE(PassProblemLines("qel-split", rcScanDone, stats, in).find(FormatOwnText(otBeforeChannels, {"2"})),
              std::string::npos);
  }
  EXPECT_DOUBLE_EQ(job().FirstTime, 1.0 * 86400 + 4);  // the skipped rows' times count for nothing
}

// A small file of long names must not make a pass hold gigabytes: past the
// bound every pass ends with a cause.
TEST_F(DefinitionsTest, TheNamesHeldAreBounded) {
  std::vector<Step> steps;
  const size_t names = TDefinitions::kMaxTextBytes / 65533 + 2;
  for (size_t i = 0; i < names; ++i) steps.push_back(Mods({std::string(65533, static_cast<char>('a' + i % 2))}));
  steps.push_back(Rows(static_cast<int>(names), 1));
  const std::string in = Write("long.qel", steps);
  const std::string cause = FormatOwnText(otDefinitionsTooLarge, {std::to_string(TDefinitions::kMaxTextBytes)});
  EXPECT_EQ(Pass(TSplitMode::smRead, in), rcNoResult);
  EXPECT_EQ(stats.sError, cause);
  EXPECT_EQ(stats.sErrorFile, in);
  EXPECT_EQ(Pass(TSplitMode::smAutoSplit, in, dir / "out.csv", TOutputFormat::Csv), rcNoResult);
  // The input's fault: the export is finished with what came before.
  EXPECT_EQ(stats.sError,
            cause + "; " + FormatOwnText(otKeptRows, {dir / "out.csv", "0", std::to_string(stats.BlocksRead)}));
  EXPECT_EQ(stats.OutFiles, std::vector<std::string>{dir / "out.csv"});
}

// Between the scan and the split the name may come to hold another file, or
// the file other channels: the split refuses to read it, and its output does
// not take the name (an earlier file there stays).
TEST_F(DefinitionsTest, ASplitReadsTheFileThatWasScannedOrNone) {
  const std::string in = dir / "in.qel", out = dir / "out.qel";
  const std::string same = Write("same.qel", {Mods(k3), Names(kS3), Rows(3, 5)});
  const std::string other = Write("other.qel", {Mods({"X1", "X2", "X3"}), Names(kS3), Rows(3, 7)});
  const struct {
    const char* what;
    std::function<void()> change;
    uint32_t code;
    std::string cause;
  } cases[] = {
      {"unchanged", [] {}, rcSplitDone, ""},
      {"another file renamed over it",
       [&] {
         fs::copy_file(other, dir / "new.qel");
         fs::rename(dir / "new.qel", in);
       },
       rcNoResult, OwnText(otInputReplaced)},
      {"rewritten in place with other channels", [&] { WriteAll(in, ReadAll(other)); }, rcNoResult,
       OwnText(otInputRedefined)},
      {"rewritten in place with the same channels", [&] { WriteAll(in, ReadAll(same)); }, rcSplitDone, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(in);
    fs::copy_file(same, in);
    WriteAll(out, Bytes{'e', 'a', 'r', 'l', 'i', 'e', 'r'});
    ASSERT_EQ(Pass(TSplitMode::smRead, in), rcScanDone);
    job().GetItem(1).bActive = true;
    c.change();
    EXPECT_EQ(Pass(TSplitMode::smSplit, in, out), c.code);
    EXPECT_EQ(stats.sError.substr(0, c.cause.size()), c.cause);
    if (c.code == rcSplitDone) {
      EXPECT_EQ(CountRows(ReadBlocks(out), 1), 5);
    } else {
      EXPECT_EQ(ReadAll(out), (Bytes{'e', 'a', 'r', 'l', 'i', 'e', 'r'}));  // the earlier file stays
      EXPECT_TRUE(stats.OutFiles.empty());
    }
  }
}

#ifndef _WIN32
// A FIFO as input is refused at once, not read (which would wait for a
// writer for ever).
TEST_F(DefinitionsTest, AnInputThatIsNotARegularFileIsRefused) {
  const std::string fifo = dir / "fifo.qel";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (TSplitMode mode : {TSplitMode::smRead, TSplitMode::smAutoSplit}) {
    EXPECT_EQ(Pass(mode, fifo, dir / "out.qel"), rcInputFailed);
    EXPECT_EQ(stats.sError, NotRegularFileText(S_IFIFO));
    EXPECT_FALSE(fs::exists(dir / "out.qel"));
  }
}
#endif

}  // namespace
}  // namespace qel::test
