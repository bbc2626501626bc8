#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#endif

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "engine/OutputSeries.h"
#include "engine/PassReport.h"
#include "engine/tests/EngineFixture.h"
#include "platform/Files.h"
#include "settings/OwnText.h"
#include "storage/RecordFormat.h"
#include "util/FileUtils.h"
#include "util/Version.h"

namespace qel::test {
namespace {

namespace fs = std::filesystem;
const double kEmpty = static_cast<double>(std::bit_cast<float>(0xFFFFFFFFu));

class SplitPassTest : public EngineTest {
 protected:
  uint32_t Split(const std::string& in, const std::string& out, int32_t limit = 0, std::vector<int> selected = {}) {
    job().sInpFile = in;
    job().sOutFile = out;
    job().MaxFileAmount = limit;
    if (selected.empty()) {
      job().Clear();
      return Run(TSplitMode::smAutoSplit);
    }
    for (int i = 0; i < job().Count(); ++i) job().GetItem(i).bActive = false;
    for (int i : selected) job().GetItem(i).bActive = true;
    return Run(TSplitMode::smSplit);
  }
  void ScanInto(const std::string& in) {
    job().Clear();
    job().sInpFile = in;
    ASSERT_EQ(Run(TSplitMode::smRead), rcScanDone);
  }
  std::vector<uint16_t> Types(const std::vector<Block>& blocks, bool withData = false) {
    std::vector<uint16_t> t;
    for (const Block& b : blocks)
      if (withData || b.type != btData) t.push_back(b.type);
    return t;
  }
};

// Reads one block's strings.
std::vector<std::string> Strings(const Block& b) {
  std::vector<std::string> out;
  size_t p = 0;
  while (p + 1 < b.payload.size()) {
    const size_t n = b.payload[p] | (b.payload[p + 1] << 8);
    out.emplace_back(b.payload.begin() + static_cast<std::ptrdiff_t>(p + 2),
                     b.payload.begin() + static_cast<std::ptrdiff_t>(p + 2 + n));
    p += 2 + n;
  }
  return out;
}

const Block& First(const std::vector<Block>& blocks, uint16_t type) {
  for (const Block& b : blocks)
    if (b.type == type) return b;
  static const Block none{0, {}};
  return none;
}

TEST_F(SplitPassTest, AutoSplitKeepsEveryChannelAndReplacesTheCreator) {
  TGenOptions o;
  o.channels = 4;
  o.rows = 500;
  o.rowsPerBlock = 100;
  o.emptyShare = 0.0;
  const TGenResult gen = Generate("in.qel", o);
  ASSERT_EQ(Split(gen.path, dir / "out.qel", 5), rcSplitDone);
  EXPECT_EQ(job().MaxFileAmount, 100000);  // raised, and kept in the record
  EXPECT_EQ(job().Count(), 4);
  EXPECT_TRUE(job().GetItem(3).bActive);
  EXPECT_EQ(LastText(), FormatText(rsConverted, "2000"));
  EXPECT_EQ(stats.OutFiles, std::vector<std::string>{dir / "out.qel"});

  const auto in = ReadBlocks(gen.path);
  const auto out = ReadBlocks(dir / "out.qel");
  EXPECT_EQ(Types(out, true), Types(in, true));
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i].type != btCreatorText && in[i].type != btCreatorVersion) {
      EXPECT_EQ(out[i].payload, in[i].payload) << i;
    }
  }
  const std::string exe = GetExeName();
  EXPECT_EQ(Strings(First(out, btCreatorText)), (std::vector<std::string>{GetFileName(exe), GetFileVersionText(exe)}));
  const Block& version = First(out, btCreatorVersion);
  const uint32_t v = GetFileVersion(exe);
  const size_t n = version.payload.size();
  ASSERT_GE(n, 4u);
  EXPECT_EQ(version.payload[n - 4] | (version.payload[n - 3] << 8), static_cast<int>(v >> 16));
  EXPECT_EQ(version.payload[n - 2] | (version.payload[n - 1] << 8), static_cast<int>(v & 0xFFFF));
}

TEST_F(SplitPassTest, SelectionKeepsItsEntriesAndRowsWithAValue) {
  {
    RecordBuilder b(dir / "in.qel");
    b.Strings(btModules, {"M0", "M1", "M2"})
        .Strings(btSensorNames, {"s0", "", "s2"})
        .Strings(btUnits, {"°C", "V", "A"});
    b.file().NewBlock(btChannelWordPairs);
    for (uint16_t i = 0; i < 3; ++i) {
      b.file().WriteWord(i);
      b.file().WriteWord(static_cast<uint16_t>(10 + i));
    }
    b.file().WriteBlock();
    b.Data({{1.0, 1, 2, 3},
            {1.1, 5, kEmpty, kEmpty},       // only an unselected channel has a value: dropped
            {1.2, kEmpty, kEmpty, kEmpty},  // nothing at all: dropped
            {1.3, kEmpty, 7, kEmpty},       // one selected value: kept with the empty marker
            {-1.0, 1, 1, 1},                // implausible: ends the block
            {1.4, 1, 1, 1}});
    b.Data({{1.5, 1, 2, 3}});
  }
  ScanInto(dir / "in.qel");
  ASSERT_EQ(Split(dir / "in.qel", dir / "out.qel", 0, {1, 2}), rcSplitDone);
  EXPECT_EQ(LastText(), FormatText(rsConverted, "6"));
  const auto out = ReadBlocks(dir / "out.qel");
  EXPECT_EQ(Strings(First(out, btModules)), (std::vector<std::string>{"M1", "M2"}));
  EXPECT_EQ(Strings(First(out, btSensorNames)), (std::vector<std::string>{" ", "s2"}));  // empty becomes one blank
  EXPECT_EQ(First(out, btChannelWordPairs).payload, (Bytes{1, 0, 11, 0, 2, 0, 12, 0}));
  EXPECT_EQ(CountRows(out, 2), 3);
  EXPECT_TRUE(First(out, btCreatorText).payload.empty());  // none in the input: none in the output

  // Read the kept rows back through the scan of the output.
  job().Clear();
  job().sInpFile = dir / "out.qel";
  ASSERT_EQ(Run(TSplitMode::smRead), rcScanDone);
  EXPECT_EQ(job().GetItem(0).Amount, 3);
}

TEST_F(SplitPassTest, SeveralCreatorBlocksBecomeOnePairAtThePlaceOfTheFirst) {
  {
    RecordBuilder b(dir / "in.qel");
    b.Strings(btModules, {"M"});
    b.Strings(btCreatorText, {"old.exe", "0.01.00"});
    b.StartTime(1.0);
    b.Strings(btCreatorText, {"older.exe", "0.00.01"});
    b.Strings(btCreatorVersion, {"x"});
    b.Strings(btSensorNames, {"s"});
  }
  ASSERT_EQ(Split(dir / "in.qel", dir / "out.qel"), rcSplitDone);
  EXPECT_EQ(Types(ReadBlocks(dir / "out.qel")),
            (std::vector<uint16_t>{btModules, btCreatorText, btCreatorVersion, btStartTime, btSensorNames}));
}

TEST_F(SplitPassTest, ContinuationFilesPassTheLimitAndRepeatTheDefinitions) {
  TGenOptions o;
  o.channels = 3;
  o.rows = 250000;
  o.rowsPerBlock = 100;
  o.emptyShare = 0.0;
  const TGenResult gen = Generate("in.qel", o);
  const std::string outName = dir / "run.txt";
  WriteAll(dir / "run_E002.qel", Bytes{'o', 'l', 'd'});  // replaced, and named so
  ASSERT_EQ(Split(gen.path, outName, 100000), rcSplitDone);
  const std::vector<std::string> files = {outName, dir / "run_E001.qel", dir / "run_E002.qel"};
  EXPECT_EQ(stats.OutFiles, files);
  EXPECT_EQ(stats.ReplacedFiles, std::vector<std::string>{dir / "run_E002.qel"});
  EXPECT_FALSE(fs::exists(dir / "run_E003.qel"));

  const auto first = ReadBlocks(files[0]);
  const auto second = ReadBlocks(files[1]);
  const auto third = ReadBlocks(files[2]);
  EXPECT_EQ(CountRows(first, 3), 100100);
  EXPECT_EQ(CountRows(second, 3), 100100);
  EXPECT_EQ(CountRows(third, 3), 49800);
  const auto definitions = Types(first);
  EXPECT_EQ(Types(second), definitions);
  EXPECT_EQ(Types(third), definitions);
  for (size_t i = 0; i < definitions.size(); ++i) EXPECT_EQ(second[i].payload, first[i].payload);
  EXPECT_EQ(LastText(), FormatText(rsConverted, "750000"));
}

TEST_F(SplitPassTest, ContinuationNames) {
  TGenOptions o;
  o.channels = 1;
  o.rows = 110000;  // the first file closes after the block that passes 100000 rows
  o.emptyShare = 0.0;
  const TGenResult gen = Generate("in.qel", o);
  fs::create_directory(dir / "a.b");
  ASSERT_EQ(Split(gen.path, dir / "a.b/run", 100000), rcSplitDone);
  EXPECT_EQ(stats.OutFiles.back(), dir / "a.b/run_E001.qel");
}

TEST_F(SplitPassTest, OpeningFailures) {
  const TGenResult gen = Generate("in.qel");
  WriteAll(dir / "text.qel", Bytes{'x'});
  const struct {
    std::string in, out;
    uint32_t code;
    std::vector<std::string> texts;
  } cases[] = {
      {gen.path, gen.path, rcSameFile, {LoadText(rsSameFile)}},
      {dir / "missing.qel", dir / "o.qel", rcInputFailed, {FormatText(rsCannotOpenInput, dir / "missing.qel")}},
      {dir / "text.qel", dir / "o.qel", rcNoResult, {}},
      {gen.path, dir / "no/such/o.qel", rcOutputFailed, {FormatText(rsCannotOpenOutput, dir / "no/such/o.qel")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(Split(c.in, c.out), c.code);
    EXPECT_EQ(Texts(), c.texts);
  }
  EXPECT_FALSE(fs::exists(dir / "o.qel"));
}

#ifdef _WIN32
// An output that another program holds open without sharing (as a viewer
// that locks its file): the new file, written beside it, cannot take its
// place. The split fails with the system's text and says so, the file keeps
// its bytes and nothing else is left in the folder.
TEST_F(SplitPassTest, ALockedOutputFailsAndStaysAsItWas) {
  const TGenResult gen = Generate("in.qel");
  const std::string locked = dir / "locked.qel";
  WriteAll(locked, Bytes{'e', 'a', 'r', 'l', 'i', 'e', 'r'});
  int fd = -1;
  ASSERT_EQ(::_wsopen_s(&fd, fs::path(locked).c_str(), _O_RDONLY | _O_BINARY, _SH_DENYRW, 0), 0);
  const uint32_t code = Split(gen.path, locked);
  const std::string error = stats.sError;
  ::_close(fd);
  EXPECT_EQ(code, rcNoResult);
  EXPECT_EQ(error, os::ErrorText(5) + "; " + FormatOwnText(otNotWritten, {locked}));  // ERROR_ACCESS_DENIED
  EXPECT_EQ(ReadAll(locked), (Bytes{'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"in.qel", "locked.qel"}));
}
#endif

TEST_F(SplitPassTest, TheInputUnderAnotherNameIsRefusedAndKept) {
  const TGenResult gen = Generate("in.qel");
  const Bytes original = ReadAll(gen.path);
  fs::create_hard_link(gen.path, dir / "hard.qel");
  std::vector<std::string> outs = {"in.qel", "./in.qel", dir / "hard.qel", dir / "sub/../in.qel"};
#ifdef _WIN32
  // The same name in other spellings: letter case, either slash, ".\", "x\..".
  std::string backslashed = dir / "sub\\..\\IN.qel";
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  outs.insert(outs.end(), {"IN.QEL", ".\\in.qel", backslashed});
#else
  fs::create_symlink(gen.path, dir / "link.qel");
  outs.push_back(dir / "link.qel");
#endif
  const fs::path cwd = fs::current_path();
  fs::current_path(dir.path());
  for (const std::string& out : outs) {
    SCOPED_TRACE(out);
    fs::create_directories(dir / "sub");
    EXPECT_EQ(Split(gen.path, out), rcSameFile);
    EXPECT_EQ(Texts(), std::vector<std::string>{LoadText(rsSameFile)});
    EXPECT_EQ(ReadAll(gen.path), original);
  }
  fs::current_path(cwd);
}

// An input that a name of the output's series would overwrite (a
// continuation name, also by a hard link there) is refused before anything
// is written, with that name and the cause; names that only look alike
// (another letter case here, another folder) are no such names.
TEST_F(SplitPassTest, AnInputInTheOutputsSeriesIsRefusedBeforeWriting) {
  TGenOptions o;
  o.channels = 1;
  o.rows = 120000;
  o.emptyShare = 0.0;
  const TGenResult gen = Generate("run_E002.qel", o);
  const Bytes original = ReadAll(gen.path);
  fs::create_directories(dir / "ser");
  fs::create_directories(dir / "sub");
  fs::create_hard_link(gen.path, dir / "ser/day_E1000.qel");
  const struct {
    std::string out, name;
  } refused[] = {
      {dir / "run.qel", gen.path},
      {dir / "run.txt", gen.path},  // the extension is replaced
      {dir / "ser/day.qel", dir / "ser/day_E1000.qel"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(Split(gen.path, c.out, 100000), rcSameFile);
    EXPECT_EQ(Texts(), std::vector<std::string>{LoadText(rsSameFile)});
    EXPECT_EQ(stats.sErrorFile, c.name);
    EXPECT_EQ(stats.sError, FormatOwnText(otSeriesHoldsInput, {c.out}));
    EXPECT_FALSE(fs::exists(c.out));
    EXPECT_EQ(ReadAll(gen.path), original);
  }
  // Another folder, and other letter case where names keep it apart; on
  // Windows "RUN_E002.qel" is the input.
#ifdef _WIN32
  EXPECT_EQ(Split(gen.path, dir / "RUN.qel", 100000), rcSameFile);
  EXPECT_FALSE(fs::exists(dir / "RUN.qel"));
  for (const std::string& out : {dir / "sub/run.qel"}) {
#else
  for (const std::string& out : {dir / "RUN.qel", dir / "sub/run.qel"}) {
#endif
    SCOPED_TRACE(out);
    EXPECT_EQ(Split(gen.path, out, 100000), rcSplitDone);
    EXPECT_EQ(stats.OutFiles.size(), 2u);
  }
  EXPECT_EQ(ReadAll(gen.path), original);
}

// Continuation names longer than the folder takes are refused before the
// first file is written; one byte shorter, the split writes its series.
TEST_F(SplitPassTest, ContinuationNamesTooLongForTheFolderAreRefusedBeforeWriting) {
  TGenOptions o;
  o.channels = 1;
  o.rows = 120000;
  o.emptyShare = 0.0;
  const TGenResult gen = Generate("in.qel", o);
  const size_t maxName = os::MaxNameLength(dir.path().string());
  const std::string tooLong(maxName - 8, 'n');  // + "_E001.qel": one byte too many
  // The input could need some hundred files: three digits still.
  const std::string longest =
      GetFileName(LongestContinuationName(dir / (tooLong + ".qel"), fs::file_size(gen.path), 100000));
  ASSERT_EQ(longest.size(), maxName + 1);
  ASSERT_EQ(Split(gen.path, dir / (tooLong + ".qel"), 100000), rcOutputFailed);
  EXPECT_EQ(stats.sErrorFile, dir / (tooLong + ".qel"));
  EXPECT_EQ(stats.sError,
            FormatOwnText(otNamesTooLong, {longest, std::to_string(maxName + 1), std::to_string(maxName)}));
  EXPECT_FALSE(fs::exists(dir / (tooLong + ".qel")));
  const std::string fits(maxName - 9, 'n');
  ASSERT_EQ(Split(gen.path, dir / (fits + ".qel"), 100000), rcSplitDone);
  EXPECT_EQ(stats.OutFiles.back(), dir / (fits + "_E001.qel"));
}

TEST_F(SplitPassTest, AContinuationThatCannotBeCreatedEndsAtOnce) {
  TGenOptions o;
  o.channels = 1;
  o.rows = 120000;
  o.emptyShare = 0.0;
  const TGenResult gen = Generate("in.qel", o);
  fs::create_directory(dir / "run_E001.qel");  // a folder in the way
  ASSERT_EQ(Split(gen.path, dir / "run.qel", 100000), rcOutputFailed);
  EXPECT_EQ(LastText(), FormatText(rsCannotOpenOutput, dir / "run_E001.qel"));
  EXPECT_GT(CountRows(ReadBlocks(dir / "run.qel"), 1), 100000);
}

TEST_F(SplitPassTest, FullDiskIsAnErrorNeverASuccess) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const TGenResult gen = Generate("in.qel");
  const Bytes original = ReadAll(gen.path);
  // With every writer: one deflate thread, several, ISA-L.
  std::vector<TStorageOptions> writers(3);
  writers[0].deflateThreads = 1;
  writers[1].deflateThreads = 3;
  writers[2].compressor = TCompressor::Isal;
  for (const TStorageOptions& storage : writers) {
    SCOPED_TRACE(std::to_string(storage.deflateThreads) + (storage.compressor == TCompressor::Isal ? " isal" : ""));
    job().Storage = storage;
    EXPECT_EQ(Split(gen.path, "/dev/full"), rcNoResult);
    EXPECT_EQ(LastText(), LoadText(rsError));
    EXPECT_EQ(ReadAll(gen.path), original);
  }
}

TEST_F(SplitPassTest, StopLeavesCompleteFilesAsFarAsWritten) {
  TGenOptions o;
  o.channels = 2;
  o.rows = 150000;
  o.rowsPerBlock = 100;
  const TGenResult gen = Generate("in.qel", o);
  for (int stop : {1, 20, 1005, 1400}) {
    SCOPED_TRACE(stop);
    stopAt = stop;
    EXPECT_EQ(Split(gen.path, dir / "out.qel", 100000), rcStopped);
    EXPECT_EQ(LastText(), LoadText(rsCancel));
    ASSERT_FALSE(stats.OutFiles.empty());  // the stopped file too took its name
    for (const std::string& f : stats.OutFiles) EXPECT_FALSE(Decompress(ReadAll(f)).empty()) << f;
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      EXPECT_NE(e.path().filename().string().front(), '.') << e.path();  // no hidden file left
      files += e.path().filename().string().rfind("out", 0) == 0;
    }
    EXPECT_GE(files, stats.OutFiles.size());
  }
}

// The writer thread must not change a byte: with one deflate thread every
// file is the one-call level-1 zlib stream of its content, continuation files
// and a stopped split included. The parallel writer gives the same blocks.
TEST_F(SplitPassTest, OneDeflateThreadWritesThePlainStream) {
  TGenOptions o;
  o.channels = 6;
  o.rows = 230000;
  o.rowsPerBlock = 500;
  const TGenResult gen = Generate("in.qel", o);
  for (int stop : {-1, 300}) {
    SCOPED_TRACE(stop);
    std::vector<Bytes> oneThread;
    job().Storage = TStorageOptions();
    job().Storage.deflateThreads = 1;
    stopAt = stop;
    EXPECT_EQ(Split(gen.path, dir / "out.qel", 100000), stop > 0 ? rcStopped : rcSplitDone);
    for (const std::string& f : stats.OutFiles) oneThread.push_back(ReadAll(f));
    EXPECT_EQ(oneThread.size(), stop > 0 ? 2u : 3u);
    for (const Bytes& file : oneThread) EXPECT_TRUE(file == Compress(Decompress(file), 1));

    // The parallel and the ISA-L writer: every file a complete stream of
    // the same content, continuation files and the stopped split included.
    std::vector<TStorageOptions> others(1);
    others[0].deflateThreads = 3;
    if (HaveIsal()) {
      others.emplace_back();
      others.back().compressor = TCompressor::Isal;
    }
    for (const TStorageOptions& storage : others) {
      job().Storage = storage;
      stopAt = stop;
      EXPECT_EQ(Split(gen.path, dir / "out.qel", 100000), stop > 0 ? rcStopped : rcSplitDone);
      ASSERT_EQ(stats.OutFiles.size(), oneThread.size());
      size_t size = 0, oneThreadSize = 0;
      for (size_t i = 0; i < stats.OutFiles.size(); ++i) {
        const Bytes file = ReadAll(stats.OutFiles[i]);
        const Bytes content = Decompress(file);
        EXPECT_FALSE(content.empty());
        EXPECT_TRUE(content == Decompress(oneThread[i])) << stats.OutFiles[i];
        size += file.size();
        oneThreadSize += oneThread[i].size();
      }
      // On a recording the parallel stream stays within 1 % of the one-thread
      // size; ISA-L's within the few percent the README states.
      const double bound = storage.compressor == TCompressor::Isal ? 1.10 : 1.01;
      EXPECT_LE(static_cast<double>(size), bound * static_cast<double>(oneThreadSize));
    }
  }
}

TEST_F(SplitPassTest, EntryRunningPastItsBlockIsAnError) {
  {
    RecordBuilder b(dir / "in.qel");
    b.Strings(btModules, {"M0", "M1"});
    b.file().NewBlock(btChannelIntegers);
    b.file().WriteLongint(1);
    b.file().WriteWord(2);  // half an entry
    b.file().WriteBlock();
  }
  EXPECT_EQ(Split(dir / "in.qel", dir / "out.qel"), rcNoResult);
  EXPECT_EQ(LastText(), LoadText(rsError));
  // The input's fault: the output is closed as far as written, a finished
  // file with the blocks before the damaged one.
  EXPECT_EQ(stats.OutFiles, std::vector<std::string>{dir / "out.qel"});
  EXPECT_EQ(Types(ReadBlocks(dir / "out.qel")), std::vector<uint16_t>{btModules});
  EXPECT_EQ(stats.sError, FormatOwnText(otDamagedBlock, {"2", std::to_string(btChannelIntegers)}) + "; " +
                              FormatOwnText(otKeptRows, {dir / "out.qel", "0", "2"}));
  EXPECT_EQ(stats.OutputAtFailure, TOutputAtFailure::Kept);
}

// A recording whose last data block holds a row cut by the block's end: the
// split answers "FEHLER !" with 1000, as the family's program does, and its
// files stay finished with every row of the blocks before, the only way to
// salvage such a recording; the cause says what they hold. The export keeps
// its rows the same way.
TEST_F(SplitPassTest, ADamagedBlockKeepsTheRowsBeforeIt) {
  const std::string in = dir / "damaged.qel";
  constexpr int kBlocks = 60, kRows = 2000;  // 120000 rows: one continuation file at the smallest limit
  {
    RecordBuilder b(in);
    b.Strings(btModules, {"M0", "M1"}).Strings(btSensorNames, {"s0", "s1"});
    for (int k = 0; k < kBlocks; ++k) {
      std::vector<std::vector<double>> rows;
      for (int r = 0; r < kRows; ++r) rows.push_back({1.0 + (k * kRows + r) / 86400.0, 1.0 * r, 2.0 * r});
      b.Data(rows);
    }
    b.file().NewBlock(btData);
    b.file().WriteDouble(2.0);  // a whole row, lost with its block ...
    b.file().WriteSingle(1.0f);
    b.file().WriteSingle(2.0f);
    b.file().WriteDouble(2.1);  // ... and one whose second value is missing
    b.file().WriteSingle(1.0f);
    b.file().WriteBlock();
    b.Close();
  }
  const std::string damaged = std::to_string(kBlocks + 3);  // after the modules and names blocks
  const std::string cause = FormatOwnText(otDamagedBlock, {damaged, std::to_string(btData)});

  EXPECT_EQ(Split(in, dir / "out.qel", 100000), rcNoResult);
  EXPECT_EQ(LastText(), LoadText(rsError));
  const std::vector<std::string> files = {dir / "out.qel", dir / "out_E001.qel"};
  ASSERT_EQ(stats.OutFiles, files);
  EXPECT_EQ(stats.RowsWritten, kBlocks * kRows);
  EXPECT_EQ(stats.Values, 2 * stats.RowsWritten);
  EXPECT_EQ(stats.OutputAtFailure, TOutputAtFailure::Kept);
  EXPECT_EQ(stats.sError,
            cause + "; " +
                FormatOwnText(otKeptRowsSeries, {files[0], files[1], "2", std::to_string(kBlocks * kRows), damaged}));
  int64_t rows = 0;
  for (const std::string& f : files) {
    ScanInto(f);
    EXPECT_EQ(stats.InputEnd.kind, TInputEndKind::Complete);
    rows += stats.RowsRead;
  }
  EXPECT_EQ(rows, kBlocks * kRows);

  job().Clear();
  job().sInpFile = in;
  job().sOutFile = dir / "out.csv";
  job().OutFormat = TOutputFormat::Csv;
  EXPECT_EQ(Run(TSplitMode::smAutoSplit), rcNoResult);
  job().OutFormat = TOutputFormat::Record;
  EXPECT_EQ(stats.OutFiles, std::vector<std::string>{dir / "out.csv"});
  EXPECT_EQ(stats.sError,
            cause + "; " + FormatOwnText(otKeptRows, {dir / "out.csv", std::to_string(kBlocks * kRows), damaged}));
  const Bytes csv = ReadAll(dir / "out.csv");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + kBlocks * kRows);  // the header and every row before
}

// Continuation files of an earlier run beside the series this run wrote are
// named, in the order of their numbers, and left alone; other names are not
// taken for them.
TEST_F(SplitPassTest, AnEarlierRunsContinuationFilesAreNamed) {
  const TGenResult gen = Generate("in.qel");
  for (const char* name : {"out_E010.qel", "out_E002.qel", "out_E01.qel", "out_E002.QEL", "other_E001.qel"}) {
    WriteAll(dir / name, Bytes{'o', 'l', 'd'});
  }
  ASSERT_EQ(Split(gen.path, dir / "out.qel"), rcSplitDone);
  EXPECT_EQ(stats.OutFiles, std::vector<std::string>{dir / "out.qel"});
  EXPECT_EQ(stats.OtherSeriesFiles, (std::vector<std::string>{dir / "out_E002.qel", dir / "out_E010.qel"}));
  EXPECT_EQ(ReadAll(dir / "out_E002.qel"), (Bytes{'o', 'l', 'd'}));
  const std::string line = OtherSeriesText(stats);
  EXPECT_EQ(line, FormatOwnText(otOtherSeriesFiles, {"2", "out_E002.qel, out_E010.qel"}));
  EXPECT_NE(PassProblemLines("qel-split", rcSplitDone, stats, gen.path).find(line), std::string::npos);
  fs::remove(dir / "out_E002.qel");
  fs::remove(dir / "out_E010.qel");
  ASSERT_EQ(Split(gen.path, dir / "out.qel"), rcSplitDone);
  EXPECT_TRUE(stats.OtherSeriesFiles.empty());
  EXPECT_EQ(PassProblemLines("qel-split", rcSplitDone, stats, gen.path), "");
}

// Two series of one stem ("plant.temps" and "plant.press" both continue in
// plant_E001.qel): the second names every earlier file it replaced and the
// ones it left; asked to keep them, it refuses before writing anything.
TEST_F(SplitPassTest, ContinuationFilesThatLayThereBeforeAreNamedOrKept) {
  TGenOptions o;
  o.channels = 2;
  o.rows = 250000;
  o.rowsPerBlock = 100;
  o.emptyShare = 0.0;
  const TGenResult big = Generate("big.qel", o);
  o.rows = 150000;
  const TGenResult small = Generate("small.qel", o);
  ASSERT_EQ(Split(big.path, dir / "plant.temps", 100000), rcSplitDone);
  ASSERT_EQ(stats.OutFiles.size(), 3u);
  EXPECT_TRUE(stats.ReplacedFiles.empty());

  ASSERT_EQ(Split(small.path, dir / "plant.press", 100000), rcSplitDone);
  EXPECT_EQ(stats.ReplacedFiles, std::vector<std::string>{dir / "plant_E001.qel"});
  EXPECT_EQ(stats.OtherSeriesFiles, std::vector<std::string>{dir / "plant_E002.qel"});
  const std::string line = ReplacedFilesText(stats);
  EXPECT_EQ(line, FormatOwnText(otReplacedFiles, {"1", "plant_E001.qel"}));
  EXPECT_NE(PassProblemLines("qel-split", rcSplitDone, stats, small.path).find(line), std::string::npos);

  const Bytes first = ReadAll(dir / "plant_E001.qel");
  const Bytes second = ReadAll(dir / "plant_E002.qel");
  fs::remove(dir / "plant.press");
  job().bKeepSeriesFiles = true;
  EXPECT_EQ(Split(big.path, dir / "plant.press", 100000), rcOutputFailed);
  job().bKeepSeriesFiles = false;
  EXPECT_EQ(stats.sErrorFile, dir / "plant.press");
  EXPECT_EQ(stats.sError, FormatOwnText(otSeriesThere, {"2", "plant_E001.qel, plant_E002.qel"}));
  EXPECT_TRUE(stats.OutFiles.empty());
  EXPECT_FALSE(fs::exists(dir / "plant.press"));
  EXPECT_EQ(ReadAll(dir / "plant_E001.qel"), first);
  EXPECT_EQ(ReadAll(dir / "plant_E002.qel"), second);
}

#ifndef _WIN32
// An output that is no regular file (a named pipe) is one stream: it takes
// every row past the limit, no file is made beside it, and the note says
// that the limit did not apply.
TEST_F(SplitPassTest, AnOutputThatIsNoRegularFileTakesEveryRowInOneStream) {
  TGenOptions o;
  o.channels = 1;
  o.rows = 250000;
  o.emptyShare = 0.0;
  const TGenResult gen = Generate("in.qel", o);
  const std::string fifo = dir / "pipe.qel";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Bytes got;
  std::thread reader([&] { got = ReadAll(fifo); });
  const uint32_t code = Split(gen.path, fifo, 100000);
  reader.join();
  ASSERT_EQ(code, rcSplitDone);
  EXPECT_EQ(stats.OutFiles, std::vector<std::string>{fifo});
  EXPECT_TRUE(stats.bLimitPassedInStream);
  WriteAll(dir / "got.qel", got);
  EXPECT_EQ(CountRows(ReadBlocks(dir / "got.qel"), 1), 250000);
  EXPECT_FALSE(fs::exists(dir / "pipe_E001.qel"));
  EXPECT_NE(PassProblemLines("qel-split", code, stats, gen.path).find(OwnText(otOneStream)), std::string::npos);
}
#endif

// Which names a series of output files can take, and when two series meet.
TEST(OutputSeriesNames, ContinuationNumbersAndMeetingSeries) {
  const struct {
    const char* name;
    int32_t number;  // as a continuation name of the stem "day"
  } numbers[] = {
      {"day_E001.qel", 1},  {"day_E999.qel", 999}, {"day_E1000.qel", 1000}, {"day_E12345.qel", 12345},
      {"day_E01.qel", 0},   {"day_E0001.qel", 0},  {"day_E000.qel", 0},     {"dayE001.qel", 0},
      {"day_E001.QEL", 0},  {"Day_E001.qel", 0},   {"day.qel", 0},          {"day_E00a.qel", 0},
      {"day_E001.qel.", 0}, {"xday_E001.qel", 0},
  };
  for (const auto& n : numbers) EXPECT_EQ(ContinuationNumber("day", n.name), n.number) << n.name;
  for (const int32_t k : {1, 9, 10, 999, 1000, 4711}) {
    EXPECT_EQ(ContinuationNumber("day", GetFileName(ContinuationName("o/day.qel", k))), k);
  }

  const struct {
    const char *a, *b;
    bool bSeriesA, bSeriesB, bMeet;
  } pairs[] = {
      {"o/day.qel", "o/day.qel", true, true, true},       // the same name
      {"o/day.qel", "o/day.QEL", true, true, true},       // both continue in day_E001.qel
      {"o/day.qel", "o/day", true, true, true},           // no extension: the same stem
      {"o/day.qel", "o/day_E001.qel", true, true, true},  // the other's first name is a continuation
      {"o/day_E1000.qel", "o/day.qel", true, true, true},
      {"o/day.qel", "o/day_E01.qel", true, true, false},  // not a continuation name
      {"o/day.qel", "o/dayE001.qel", true, true, false},
      {"o/day.qel", "o/night.qel", true, true, false},
      {"o/day.qel", "p/day.qel", true, true, false},      // other folders
      {"o/day.a.qel", "o/day.b.qel", true, true, false},  // stems day.a and day.b
      {"o/day.csv", "o/day.csv", false, false, true},     // exports: the one name only
      {"o/day.csv", "o/day.CSV", false, false, false},
      {"o/day.csv", "o/day_E001.csv", false, false, false},
      {"o/day.qel", "o/day_E001.qel", false, false, false},
  };
  for (const auto& p : pairs) {
    EXPECT_EQ(SeriesCanMeet(p.a, p.bSeriesA, p.b, p.bSeriesB), p.bMeet) << p.a << " " << p.b;
    EXPECT_EQ(SeriesCanMeet(p.b, p.bSeriesB, p.a, p.bSeriesA), p.bMeet) << p.b << " " << p.a;
  }
}

// The longest name a series could need: more than limit rows in every file
// but the last, 8 bytes a row at the least, 1032 bytes out of one byte.
TEST(OutputSeriesNames, LongestContinuationName) {
  const struct {
    uint64_t size;
    int32_t limit;
    const char* longest;
  } cases[] = {
      {0, 100000, "d/r_E001.qel"},
      {775201, 100000, "d/r_E999.qel"},
      {775202, 100000, "d/r_E1000.qel"},
      {UINT64_MAX, 100000, "d/r_E2147483647.qel"},
  };
  for (const auto& c : cases) EXPECT_EQ(LongestContinuationName("d/r.qel", c.size, c.limit), c.longest) << c.size;
}

// Abandon removes the file being written; the file finished before stays and
// the abandoned name keeps what it held.
TEST_F(SplitPassTest, AbandonLeavesFinishedFilesAndTheNameAsItWas) {
  TGenOptions o;
  o.channels = 1;
  o.rows = 10;
  const TGenResult gen = Generate("in.qel", o);
  const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  WriteAll(dir / "out_E001.qel", earlier);
  std::vector<std::string> created, replaced;
  {
    TOutputSeries series(dir / "out.qel", gen.path, TStorageOptions{}, created, replaced);
    ASSERT_TRUE(series.OpenFirst());
    series.File().NewBlock(btModules);
    series.File().WriteString("M");
    series.WriteRepeatedBlock();
    ASSERT_TRUE(series.OpenNext());
    EXPECT_EQ(created, std::vector<std::string>{dir / "out.qel"});
    series.File().NewBlock(btData);
    series.File().WriteDouble(1.0);
    series.File().WriteBlock();
    series.Abandon();
    EXPECT_FALSE(series.IsOpen());
    series.Close();  // nothing left to close
  }
  EXPECT_EQ(created, std::vector<std::string>{dir / "out.qel"});
  EXPECT_EQ(ReadAll(dir / "out_E001.qel"), earlier);
  EXPECT_TRUE(replaced.empty());  // the abandoned file never took the name
  EXPECT_FALSE(Decompress(ReadAll(dir / "out.qel")).empty());
  size_t hidden = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) hidden += e.path().filename().string().front() == '.';
  EXPECT_EQ(hidden, 0u);
}

// Passes on different job records share nothing: a split, an export and a
// scan running at the same moment (each waits at its first block until all
// three have begun) give what each gives alone: the same answers, the same
// files byte for byte, the same channels.
TEST_F(SplitPassTest, PassesOnDifferentJobsRunAtOnceAsAlone) {
  struct Job {
    TSplitMode mode;
    TOutputFormat format;
    std::string in, out;
    TChannelList record = {};
    std::vector<Answer> answers = {};
    TWorkerResult result = {};
  };
  TGenOptions a, b, c;
  a.channels = 5, a.rows = 30000, a.rowsPerBlock = 40, a.seed = 1;
  b.channels = 9, b.rows = 20000, b.rowsPerBlock = 25, b.seed = 2;
  c.channels = 3, c.rows = 25000, c.rowsPerBlock = 30, c.seed = 3;
  Job jobs[3] = {{TSplitMode::smAutoSplit, TOutputFormat::Record, Generate("a.qel", a).path, dir / "a_out.qel"},
                 {TSplitMode::smAutoSplit, TOutputFormat::Csv, Generate("b.qel", b).path, dir / "b_out.csv"},
                 {TSplitMode::smRead, TOutputFormat::Record, Generate("c.qel", c).path, ""}};
  const auto run = [](Job& job, const std::function<void()>& atFirstBlock) {
    job.record = TChannelList();
    job.record.sInpFile = job.in;
    job.record.sOutFile = job.out;
    job.record.OutFormat = job.format;
    job.answers.clear();
    job.result = RunWorker(job.mode, job.record, [&](uint32_t index, const std::string& text, const TPassStats&) {
      if (job.answers.empty() && atFirstBlock) atFirstBlock();
      job.answers.push_back({index, text});
    });
  };
  struct Alone {
    std::vector<Answer> answers;
    Bytes output;
    std::vector<std::string> channels;
  };
  const auto take = [](const Job& job) {
    Alone r{job.answers, job.out.empty() ? Bytes() : ReadAll(job.out), {}};
    for (int i = 0; i < job.record.Count(); ++i) {
      const TChannel& ch = job.record.GetItem(i);
      r.channels.push_back(ch.sModul + "/" + ch.sName + "/" + std::to_string(ch.Amount) + "/" +
                           std::to_string(ch.Stats.Filled));
    }
    return r;
  };
  std::vector<Alone> alone;
  for (Job& job : jobs) {
    run(job, {});
    alone.push_back(take(job));
    if (!job.out.empty()) fs::remove(job.out);
  }

  // A latch of a mutex and a condition: std::latch of mingw-w64's GCC 12
  // library (an emulated atomic wait, no futex there) now and then missed the
  // last arrival under wine and hung this test; this one never did.
  std::mutex mutex;
  std::condition_variable allBegun;
  int begun = 0;
  const auto arriveAndWait = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (++begun == 3) allBegun.notify_all();
    allBegun.wait(lock, [&] { return begun == 3; });
  };
  std::vector<std::thread> threads;
  for (Job& job : jobs) threads.emplace_back([&] { run(job, arriveAndWait); });
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Alone together = take(jobs[i]);
    EXPECT_EQ(jobs[i].result.code, i == 2 ? rcScanDone : rcSplitDone);
    ASSERT_EQ(together.answers.size(), alone[i].answers.size());
    for (size_t k = 0; k < together.answers.size(); ++k) {
      EXPECT_EQ(together.answers[k].index, alone[i].answers[k].index);
      EXPECT_EQ(together.answers[k].text, alone[i].answers[k].text);
    }
    EXPECT_EQ(together.output, alone[i].output);
    EXPECT_EQ(together.channels, alone[i].channels);
  }
  EXPECT_FALSE(alone[0].output.empty());
  EXPECT_EQ(alone[2].channels.size(), 3u);
}

}  // namespace
}  // namespace qel::test
