// The cause of every failure and the end of the input in the pass's figures,
// beside the family's result codes and status texts, which stay as they are.
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/PassReport.h"
#include "engine/tests/EngineFixture.h"
#include "platform/Files.h"
#include "platform/tests/TestSystem.h"
#include "settings/OwnText.h"

namespace qel::test {
namespace {

namespace fs = std::filesystem;

class CauseTest : public EngineTest {
 protected:
  uint32_t Pass(TSplitMode mode, const std::string& in, const std::string& out) {
    job().Clear();
    job().sInpFile = in;
    job().sOutFile = out;
    job().MaxFileAmount = 0;
    return Run(mode);
  }
  TGenResult Recording() {
    TGenOptions o;
    o.channels = 4;
    o.rows = 1000;
    o.rowsPerBlock = 100;
    return Generate("in.qel", o);
  }
};

std::string NotARecordFile(TOwnText reason) { return FormatOwnText(otNotARecordFile, {OwnText(reason)}); }

TEST_F(CauseTest, EveryEndKeepsItsCauseBesideTheResultCode) {
  const TGenResult gen = Recording();
  const Bytes whole = ReadAll(gen.path);
  const std::string cut = dir / "cut.qel", trailing = dir / "trailing.qel", text = dir / "notes.txt";
  const std::string pastBlock = dir / "past.qel", out = dir / "out.qel";
  const size_t fifth = whole.size() / 5;
  WriteAll(cut, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(fifth)));
  Bytes withTail = whole;
  withTail.insert(withTail.end(), 7, 'x');
  WriteAll(trailing, withTail);
  const std::string notes = "Shopping: milk, bread\n";
  WriteAll(text, Bytes(notes.begin(), notes.end()));
  {
    RecordBuilder b(pastBlock);
    b.Strings(btModules, {"M1", "M2"}).Strings(btSensorNames, {"s1", "s2"});
    b.file().NewBlock(btData);
    b.file().WriteDouble(1.0);
    b.file().WriteSingle(1.0f);  // the row's second value is missing
    b.file().WriteBlock();
    b.Close();
  }
  fs::create_directories(dir / "folder");

  const struct {
    const char* what;
    std::string in, out;
    uint32_t scanCode, splitCode;  // 0: the pass does not apply
    std::string errorFile, cause;
    TInputEndKind kind;
  } cases[] = {
      {"complete", gen.path, out, rcScanDone, rcSplitDone, "", "", TInputEndKind::Complete},
      {"cut to a fifth", cut, out, rcScanDone, rcSplitDone, "", "", TInputEndKind::CutOff},
      {"7 trailing bytes", trailing, out, rcScanDone, rcSplitDone, "", "", TInputEndKind::Complete},
      {"text file", text, out, rcNoResult, rcNoResult, text, NotARecordFile(otNoHeaderBlock), TInputEndKind::Damaged},
      {"folder", dir / "folder", out, rcInputFailed, rcInputFailed, dir / "folder", os::ErrorText(os::kErrIsFolder),
       TInputEndKind::None},
      {"missing", dir / "missing.qel", out, rcInputFailed, rcInputFailed, dir / "missing.qel",
       os::ErrorText(test::kErrNoFile), TInputEndKind::None},
      {"row past its block", pastBlock, out, rcNoResult, rcNoResult, pastBlock,
       FormatOwnText(otDamagedBlock, {"3", std::to_string(btData)}), TInputEndKind::None},
      {"same file", gen.path, gen.path, 0, rcSameFile, gen.path, OwnText(otIsTheInput), TInputEndKind::None},
      {"output folder missing", gen.path, dir / "none/out.qel", 0, rcOutputFailed, dir / "none/out.qel",
       os::ErrorText(test::kErrNoFolder), TInputEndKind::None},
  };
  for (const auto& c : cases) {
    for (TSplitMode mode : {TSplitMode::smRead, TSplitMode::smAutoSplit}) {
      const uint32_t expected = mode == TSplitMode::smRead ? c.scanCode : c.splitCode;
      if (expected == 0) continue;
      SCOPED_TRACE(std::string(c.what) + (mode == TSplitMode::smRead ? ", scan" : ", split"));
      EXPECT_EQ(Pass(mode, c.in, c.out), expected);
      // A split ended by a damaged block says too what its output holds.
      const bool bKept = mode != TSplitMode::smRead && std::string(c.what) == "row past its block";
      EXPECT_EQ(stats.sError, bKept ? c.cause + "; " + FormatOwnText(otKeptRows, {c.out, "0", "3"}) : c.cause);
      EXPECT_EQ(stats.sErrorFile, c.errorFile);
      EXPECT_EQ(stats.InputEnd.kind, c.kind);
    }
  }
}

// A cut-off recording ends like a complete one (the family's texts and
// codes), and its end tells where: at the file's last byte, after the blocks
// and rows that were read, the same in both passes.
TEST_F(CauseTest, CutOffEndsLikeACompleteFileAndSaysWhere) {
  const TGenResult gen = Recording();
  const Bytes whole = ReadAll(gen.path);
  const std::string cut = dir / "cut.qel";
  const size_t fifth = whole.size() / 5;
  WriteAll(cut, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(fifth)));

  ASSERT_EQ(Pass(TSplitMode::smRead, cut, ""), rcScanDone);
  const TPassStats scan = stats;
  EXPECT_EQ(LastText(), FormatText(rsValuesRead, std::to_string(scan.Values)));
  EXPECT_EQ(scan.InputEnd.kind, TInputEndKind::CutOff);
  EXPECT_EQ(scan.InputEnd.compressedOffset, fifth);
  EXPECT_EQ(scan.InputEnd.fileSize, fifth);
  EXPECT_GT(scan.RowsRead, 0);
  EXPECT_LT(scan.RowsRead, gen.rows);
  EXPECT_EQ(scan.RowsRead % 100, 0);  // whole blocks only
  EXPECT_EQ(scan.Values, scan.RowsRead * 4);

  ASSERT_EQ(Pass(TSplitMode::smAutoSplit, cut, dir / "out.qel"), rcSplitDone);
  EXPECT_EQ(LastText(), FormatText(rsConverted, std::to_string(stats.Values)));
  EXPECT_EQ(stats.InputEnd.kind, TInputEndKind::CutOff);
  EXPECT_EQ(stats.BlocksRead, scan.BlocksRead);
  EXPECT_EQ(stats.RowsRead, scan.RowsRead);
  EXPECT_EQ(CountRows(ReadBlocks(dir / "out.qel"), 4), stats.RowsRead);  // every row before the cut was kept
  EXPECT_TRUE(stats.sError.empty());

  // The warning names the offset, the size, the block and the rows.
  EXPECT_EQ(InputEndDetail(stats),
            FormatOwnText(otEndCutOff, {std::to_string(fifth), std::to_string(fifth), std::to_string(stats.BlocksRead),
                                        std::to_string(stats.RowsRead)}));
  EXPECT_EQ(InputEndShort(stats), OwnText(otShortCutOff));
}

// A full device: the write error's system text reaches the figures, with the
// family's "FEHLER !" and rcNoResult unchanged.
TEST_F(CauseTest, FullDeviceNamesTheSystemsText) {
  if (!test::kLinuxDevices || !fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const TGenResult gen = Recording();
  EXPECT_EQ(Pass(TSplitMode::smAutoSplit, gen.path, "/dev/full"), rcNoResult);
  EXPECT_EQ(LastText(), LoadText(rsError));
  EXPECT_EQ(stats.sError, std::strerror(ENOSPC));
  EXPECT_EQ(stats.sErrorFile, "/dev/full");
  EXPECT_EQ(PassProblemLines("qel-split", rcNoResult, stats, gen.path),
            "qel-split: /dev/full: " + std::string(std::strerror(ENOSPC)) + "\n");
}

// The lines at the end of a pass: nothing after a clean one, a note about
// bytes after the record, a warning about an early end, the line of a stop.
TEST_F(CauseTest, ProblemLinesPerEnd) {
  TPassStats clean;
  clean.InputEnd.kind = TInputEndKind::Complete;
  TPassStats tail = clean;
  tail.InputEnd.trailingBytes = 12;
  TPassStats cut;
  cut.InputEnd = {TInputEndKind::CutOff, 400, 400, 0, ""};
  cut.BlocksRead = 3;
  cut.RowsRead = 50;
  const std::string early = FormatOwnText(otEndCutOff, {"400", "400", "3", "50"});
  const struct {
    const char* what;
    uint32_t code;
    TPassStats stats;
    std::string lines;
  } cases[] = {
      {"clean", rcScanDone, clean, ""},
      {"trailing", rcScanDone, tail, "p: in.qel: " + FormatOwnText(otTrailingBytes, {"12"}) + "\n"},
      {"cut off", rcSplitDone, cut, "p: in.qel: " + OwnText(otWarning) + ": " + early + "\n"},
      {"stopped", rcStopped, TPassStats{}, "p: in.qel: " + OwnText(otStopped) + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PassProblemLines("p", c.code, c.stats, "in.qel"), c.lines);
  }
}

}  // namespace
}  // namespace qel::test
