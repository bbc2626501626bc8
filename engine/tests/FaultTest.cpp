// Faults around the passes: full and read-only file systems, stop requests at
// every block, huge channel counts and hostile inputs, with the peak memory
// of the passes measured.
#include <sys/mount.h>
#include <zlib.h>

#include <bit>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/tests/EngineFixture.h"
#include "settings/OwnText.h"

namespace qel::test {
namespace {

namespace fs = std::filesystem;

std::string CannotOpenOutput(const std::string& name) { return FormatText(rsCannotOpenOutput, name); }

void PutDouble(Bytes& b, double v) {
  const auto bits = std::bit_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}
void PutSingle(Bytes& b, float v) {
  const auto bits = std::bit_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}
Bytes Entries(size_t count, const std::string& s) {
  Bytes p;
  for (size_t i = 0; i < count; ++i) PutString(p, s);
  return p;
}
// Rows of (time, width values) as a data block payload.
Bytes Rows(size_t count, size_t width, double time = 1.0, float value = 1.0f) {
  Bytes p;
  for (size_t r = 0; r < count; ++r) {
    PutDouble(p, time);
    for (size_t c = 0; c < width; ++c) PutSingle(p, value);
  }
  return p;
}
Bytes Header() {
  Bytes c;
  PutBlock(c, btHeader, HeaderPayload());
  return c;
}

// Raw deflate of `raw` ending on a full flush: such pieces can be put one
// after the other in a stream (each ends byte-aligned, none refers back into
// another).
Bytes DeflatePiece(const Bytes& raw, int flush) {
  z_stream s{};
  deflateInit2(&s, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&s, static_cast<uLong>(raw.size())) + 16);
  s.next_in = const_cast<Bytef*>(raw.data());
  s.avail_in = static_cast<uInt>(raw.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, flush);
  out.resize(out.size() - s.avail_out);
  deflateEnd(&s);
  return out;
}

// A zlib stream of `prefix` followed by `copies` times `unit`, built without
// compressing every copy: a small file that inflates to copies x unit bytes.
Bytes Bomb(const Bytes& prefix, const Bytes& unit, uint64_t copies) {
  Bytes z{0x78, 0xDA};
  const Bytes head = DeflatePiece(prefix, Z_FULL_FLUSH);
  const Bytes body = DeflatePiece(unit, Z_FULL_FLUSH);
  const Bytes tail = DeflatePiece({}, Z_FINISH);
  z.insert(z.end(), head.begin(), head.end());
  for (uint64_t i = 0; i < copies; ++i) z.insert(z.end(), body.begin(), body.end());
  z.insert(z.end(), tail.begin(), tail.end());
  uLong adler = adler32(adler32(0, nullptr, 0), prefix.data(), static_cast<uInt>(prefix.size()));
  const uLong unitAdler = adler32(adler32(0, nullptr, 0), unit.data(), static_cast<uInt>(unit.size()));
  for (uint64_t i = 0; i < copies; ++i) adler = adler32_combine(adler, unitAdler, static_cast<z_off_t>(unit.size()));
  for (int shift = 24; shift >= 0; shift -= 8) z.push_back(static_cast<uint8_t>(adler >> shift));
  return z;
}

// A tmpfs of `kib` KiB mounted on a new folder while the object lives. Needs
// the right to mount (CAP_SYS_ADMIN); where it is missing, Why() tells and
// the test skips.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::string& path, size_t kib, bool bReadOnly = false) : FPath(path) {
    fs::create_directories(path);
    const std::string options = "size=" + std::to_string(kib) + "k,mode=0777";
    if (::mount("qel-test", path.c_str(), "tmpfs", bReadOnly ? MS_RDONLY : 0, options.c_str()) == 0) {
      FMounted = true;
    } else {
      FWhy = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    }
  }
  ~SmallFileSystem() {
    if (FMounted) ::umount2(FPath.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return FMounted; }
  const std::string& Why() const { return FWhy; }

 private:
  std::string FPath;
  bool FMounted = false;
  std::string FWhy;
};

class FaultTest : public EngineTest {
 protected:
  // Runs a worker to its final answer, keeping only the last answer. With
  // stop k the worker is stopped inside the answer for block k, with 0 before
  // its first answer.
  uint32_t RunLean(TSplitMode mode, int64_t stop = -1) {
    stopAt = stop;
    return Run(mode, {}, true);
  }
  uint32_t Scan(const std::string& in) {
    job().Clear();
    job().sInpFile = in;
    return RunLean(TSplitMode::smRead);
  }
  uint32_t AutoSplit(const std::string& in, const std::string& out, int32_t limit = 0) {
    job().Clear();
    job().sInpFile = in;
    job().sOutFile = out;
    job().MaxFileAmount = limit;
    return RunLean(TSplitMode::smAutoSplit);
  }
  std::string WriteContent(const std::string& name, const Bytes& content) {
    WriteAll(dir / name, Compress(content, 1));
    return dir / name;
  }
  // True when the file is one complete zlib stream of whole blocks that the
  // container reads to its very end.
  static bool CompleteAndReadable(const std::string& path) {
    const Bytes content = Decompress(ReadAll(path));
    size_t read = 0;
    for (const Block& b : ReadBlocks(path)) read += 4 + b.payload.size();
    return !content.empty() && read + 4 + kHeaderBlockSize == content.size();
  }
};

// ---------------------------------------------------------------- full disk

// Names in a folder that begin with a point: the hidden files of unfinished outputs.
std::vector<std::string> HiddenFiles(const fs::path& folder) {
  std::vector<std::string> hidden;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().filename().string().front() == '.') hidden.push_back(e.path().filename());
  }
  return hidden;
}

// The output fills a small file system: in the first file, or in the first
// continuation file after the first file was completed. Either way the pass
// ends with rsError and rcNoResult, never rcSplitDone; files completed before
// stay whole, the file that failed is removed and an earlier file of its name
// is left as it was, and the cause says so.
TEST_F(FaultTest, FullFileSystemIsAnErrorAndEarlierFilesStayWhole) {
  TGenOptions o;
  o.channels = 2;
  o.rows = 160000;
  o.seed = 5;
  const TGenResult gen = Generate("in.qel", o);
  const Bytes original = ReadAll(gen.path);
  // Sizes of the output files on a disk with room.
  fs::create_directories(dir / "free");
  ASSERT_EQ(AutoSplit(gen.path, dir / "free/out.qel", 100000), rcSplitDone);
  ASSERT_EQ(stats.OutFiles.size(), 2u);
  const size_t first = fs::file_size(stats.OutFiles[0]);
  const size_t second = fs::file_size(stats.OutFiles[1]);
  const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

  const struct {
    const char* what;
    size_t kib;
    size_t wholeFiles;
    const char* failed;  // the file that could not be written
  } cases[] = {
      {"full in the first file", first / 2 / 1024, 0, "out.qel"},
      {"full in the continuation", (first + 4095) / 4096 * 4 + 4 + second / 2 / 1024, 1, "out_E001.qel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string mnt = dir / ("small" + std::to_string(c.wholeFiles));
    SmallFileSystem small(mnt, c.kib);
    if (!small.Mounted()) GTEST_SKIP() << small.Why();
    WriteAll(mnt + "/" + c.failed, earlier);  // what a run before left there
    EXPECT_EQ(AutoSplit(gen.path, mnt + "/out.qel", 100000), rcNoResult);
    EXPECT_EQ(LastText(), LoadText(rsError));
    ASSERT_EQ(stats.OutFiles.size(), c.wholeFiles);
    for (size_t i = 0; i < c.wholeFiles; ++i) EXPECT_TRUE(CompleteAndReadable(stats.OutFiles[i])) << i;
    EXPECT_EQ(ReadAll(mnt + "/" + c.failed), earlier);
    EXPECT_EQ(HiddenFiles(mnt), std::vector<std::string>{});
    EXPECT_EQ(stats.sErrorFile, mnt + "/" + c.failed);
    EXPECT_NE(stats.sError.find(FormatOwnText(otNotWritten, {mnt + "/" + c.failed})), std::string::npos)
        << stats.sError;
    EXPECT_EQ(stats.sError.find(FormatOwnText(otFinishedBefore, {"1"})) != std::string::npos, c.wholeFiles == 1)
        << stats.sError;
    EXPECT_EQ(ReadAll(gen.path), original);
  }
}

// A link planted at a continuation name (to a file of someone else's, to a
// device): the continuation file replaces the link and the target stays as it
// was. The name the user gave may lead to a device (/dev/full: every write fails).
TEST_F(FaultTest, ALinkAtAContinuationNameIsReplacedNotWrittenThrough) {
  TGenOptions o;
  o.channels = 1;
  o.rows = 120000;
  const TGenResult gen = Generate("in.qel", o);
  fs::create_directories(dir / "private");
  const Bytes secret = {'k', 'e', 'e', 'p'};
  WriteAll(dir / "private/victim.conf", secret);
  const struct {
    const char* what;
    std::string target;
  } cases[] = {{"a file", "../private/victim.conf"}, {"a device", "/dev/full"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir / "out_E001.qel");
    fs::create_symlink(c.target, dir / "out_E001.qel");
    EXPECT_EQ(AutoSplit(gen.path, dir / "out.qel", 100000), rcSplitDone) << stats.sError;
    EXPECT_FALSE(fs::is_symlink(dir / "out_E001.qel"));
    EXPECT_TRUE(CompleteAndReadable(dir / "out_E001.qel"));
    EXPECT_EQ(ReadAll(dir / "private/victim.conf"), secret);
  }
  if (!fs::exists("/dev/full")) return;
  fs::create_symlink("/dev/full", dir / "given.qel");
  EXPECT_EQ(AutoSplit(gen.path, dir / "given.qel", 100000), rcNoResult);
  EXPECT_EQ(stats.sError, std::strerror(ENOSPC));  // a device: nothing to say about an earlier file
  EXPECT_TRUE(fs::is_symlink(dir / "given.qel"));
}

// -------------------------------------------------------- unwritable folder

// As root, permissions do not stop a write; a read-only mount and /proc do.
TEST_F(FaultTest, UnwritableOutputFolderIs1003WithTheName) {
  const TGenResult gen = Generate("in.qel");
  SmallFileSystem readOnly(dir / "ro", 64, true);
  struct Case {
    std::string out;
    bool bNeedsMount;
  };
  for (const Case& c : {Case{dir / "ro/out.qel", true}, Case{"/proc/qel-out.qel", false}}) {
    SCOPED_TRACE(c.out);
    if (c.bNeedsMount && !readOnly.Mounted()) {
      std::printf("  skipped %s: %s\n", c.out.c_str(), readOnly.Why().c_str());
      continue;
    }
    job().Clear();
    job().sInpFile = gen.path;
    job().sOutFile = c.out;
    EXPECT_EQ(Run(TSplitMode::smAutoSplit), rcOutputFailed);  // with every answer checked
    EXPECT_EQ(Texts(), std::vector<std::string>{CannotOpenOutput(c.out)});
    EXPECT_FALSE(fs::exists(c.out));
  }
}

// ------------------------------------------------------------- stop request

// Every stage of both passes on a file whose split opens a continuation file:
// a stop before the last block ends with rsCancel and rcStopped; every output file
// is complete and holds every row of the blocks handled before the stop.
TEST_F(FaultTest, StopAtEveryBlockOfBothPasses) {
  TGenOptions o;
  o.channels = 1;
  o.rows = 110000;
  o.emptyShare = 0.0;
  const TGenResult gen = Generate("in.qel", o);
  const std::vector<Block> input = ReadBlocks(gen.path);
  const int64_t last = static_cast<int64_t>(input.size());  // blocks after the header
  ASSERT_GT(last, 20);

  for (TSplitMode mode : {TSplitMode::smRead, TSplitMode::smAutoSplit}) {
    const bool bSplit = mode != TSplitMode::smRead;
    int64_t rowsHandled = 0;
    for (int64_t stopAt = 0; stopAt <= last; ++stopAt) {
      SCOPED_TRACE(std::string(bSplit ? "split" : "scan") + ", stop at block " + std::to_string(stopAt));
      if (stopAt > 0 && input[static_cast<size_t>(stopAt - 1)].type == btData) {
        rowsHandled += static_cast<int64_t>(input[static_cast<size_t>(stopAt - 1)].payload.size() / 12);
      }
      job().Clear();
      job().sInpFile = gen.path;
      job().sOutFile = dir / "out.qel";
      job().MaxFileAmount = 100000;
      const uint32_t code = RunLean(mode, stopAt);
      if (stopAt == last) {
        EXPECT_EQ(code, bSplit ? rcSplitDone : rcScanDone);  // nothing left to stop
      } else {
        EXPECT_EQ(code, rcStopped);
        EXPECT_EQ(LastText(), LoadText(rsCancel));
        if (stopAt == 0) {
          EXPECT_LE(stats.BlocksRead, 1);  // told before its first answer, it may have read block 1
        } else {
          EXPECT_EQ(stats.BlocksRead, stopAt);
        }
      }
      if (!bSplit) continue;
      int64_t rows = 0;
      for (const std::string& f : stats.OutFiles) {
        EXPECT_TRUE(CompleteAndReadable(f)) << f;
        rows += CountRows(ReadBlocks(f), 1);
      }
      EXPECT_EQ(rows, rowsHandled);
      // Blocks of 5461 rows: the first file passes 100000 rows in its 19th
      // data block, and the next one opens the continuation file.
      EXPECT_EQ(stats.OutFiles.size(), rowsHandled > 100000 + 5461 ? 2u : 1u);
    }
  }
}

// --------------------------------------------------------------- huge counts

// The most a block holds: 21845 one-byte strings fill 65535 bytes exactly.
// 30000 empty names fit (2 bytes each) but come back as one blank each and no
// longer fit into one block, which the split reports as an error, never by
// cutting the block. Module blocks of other names append channels up to the
// list's limit; past it both passes end with an error instead of growing with
// the file. (A module block that repeats the last one adds none.)
TEST_F(FaultTest, HugeChannelCounts) {
  const struct {
    const char* what;
    size_t moduleBlocks, channels;
    std::string name;
    uint32_t scanCode, splitCode;
    size_t listed;
  } cases[] = {
      {"21845 one-byte names, a full block", 1, 21845, "x", rcScanDone, rcSplitDone, 21845},
      {"30000 empty names", 1, 30000, "", rcScanDone, rcNoResult, 30000},
      {"four blocks of 21845 modules, each of other names", 4, 21845, "x", rcNoResult, rcNoResult,
       TChannelList::kMaxChannels},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes content = Header();
    for (size_t b = 0; b < c.moduleBlocks; ++b) {
      PutBlock(content, btModules, Entries(c.channels, b == 0 ? c.name : std::string(1, static_cast<char>('a' + b))));
    }
    PutBlock(content, btSensorNames, Entries(c.channels, c.name));
    PutBlock(content, btUnits, Entries(std::min<size_t>(c.channels, 21845), "V"));
    PutBlock(content, btChannelIntegers, Bytes(std::min<size_t>(c.channels, 16383) * 4, 1));
    const std::string in = WriteContent("in.qel", content);

    EXPECT_EQ(Scan(in), c.scanCode);
    ASSERT_EQ(job().Count(), static_cast<int>(c.listed));
    if (c.scanCode == rcScanDone) {
      EXPECT_EQ(job().GetItem(static_cast<int>(c.channels) - 1).sName, c.name.empty() ? " " : c.name);
    }
    EXPECT_EQ(AutoSplit(in, dir / "out.qel"), c.splitCode);
    EXPECT_TRUE(CompleteAndReadable(dir / "out.qel"));
    if (c.splitCode == rcSplitDone) {
      const auto written = ReadBlocks(dir / "out.qel");
      const auto read = ReadBlocks(in);
      ASSERT_EQ(written.size(), read.size());
      EXPECT_EQ(written[0].payload, read[0].payload);
    } else {
      EXPECT_EQ(LastText(), LoadText(rsError));
    }
  }
}

// A measurement: data blocks without rows after many channels must cost
// nothing per channel. Prints the time of both passes for 2000 and 20000
// channels; a cost per channel shows as a tenfold figure.
TEST_F(FaultTest, EmptyDataBlocksCostNothingPerChannel) {
  for (size_t channels : {2000u, 20000u}) {
    Bytes content = Header();
    PutBlock(content, btModules, Entries(channels, "x"));
    PutBlock(content, btSensorNames, Entries(channels, "x"));
    Bytes implausible;
    PutDouble(implausible, -1.0);
    for (int b = 0; b < 10000; ++b) PutBlock(content, btData, implausible);
    const std::string in = WriteContent("in.qel", content);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Scan(in), rcScanDone);
    const auto middle = std::chrono::steady_clock::now();
    ASSERT_EQ(AutoSplit(in, dir / "out.qel"), rcSplitDone);
    const auto end = std::chrono::steady_clock::now();
    EXPECT_EQ(stats.BlocksRead, 10002);
    std::printf("  %5zu channels, 10000 data blocks without rows: scan %6.0f ms, split %6.0f ms\n", channels,
                std::chrono::duration<double, std::milli>(middle - start).count(),
                std::chrono::duration<double, std::milli>(end - middle).count());
  }
}

// ------------------------------------------------------------ hostile inputs

// Each input ends in a result code: the scan's and the split's, with the last
// status text of each.
TEST_F(FaultTest, HostileInputsEndInAResultCode) {
  Bytes longSignature = HeaderPayload();
  longSignature[0] = longSignature[1] = 0xFF;
  Bytes signature65535;
  PutBlock(signature65535, btHeader, longSignature);

  Bytes zeroSize = Header();
  PutBlock(zeroSize, btModules, Entries(2, "M"));
  PutWord(zeroSize, btData);
  PutWord(zeroSize, 0);
  PutBlock(zeroSize, btSensorNames, Entries(2, "never read"));

  Bytes stringPast = Header();
  Bytes past = Entries(1, "ok");
  PutWord(past, 40000);
  past.insert(past.end(), 10, 'x');
  PutBlock(stringPast, btModules, past);

  Bytes endlessRows = Header();  // no channels: the block belongs to none and is skipped
  PutBlock(endlessRows, btData, Bytes(65535, 0));

  Bytes rowPast = Header();
  PutBlock(rowPast, btModules, Entries(3, "M"));
  PutBlock(rowPast, btSensorNames, Entries(3, "s"));
  Bytes rows = Rows(5461, 3);  // 5461 rows of 20 bytes: the last one runs past
  rows.resize(65535);
  PutBlock(rowPast, btData, rows);

  const std::string in = dir / "in.qel";
  const std::string cannotOpen = FormatText(rsCannotOpenInput, in);
  const struct {
    const char* what;
    Bytes content;
    uint32_t scanCode, splitCode;
    std::string scanText, splitText;
  } cases[] = {
      {"signature length 65535", signature65535, rcInputFailed, rcInputFailed, cannotOpen, cannotOpen},
      {"zero-size block, then more", zeroSize, rcScanDone, rcSplitDone, FormatText(rsValuesRead, "0"),
       FormatText(rsConverted, "0")},
      {"string running past its block", stringPast, rcNoResult, rcNoResult, LoadText(rsError), LoadText(rsError)},
      {"a data block of 65535 bytes before any channel", endlessRows, rcScanDone, rcSplitDone,
       FormatText(rsValuesRead, "0"), FormatText(rsConverted, "0")},
      {"last row running past its block", rowPast, rcNoResult, rcNoResult, LoadText(rsError), LoadText(rsError)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(in, Compress(c.content));
    EXPECT_EQ(Scan(in), c.scanCode);
    EXPECT_EQ(LastText(), c.scanText);
    EXPECT_EQ(AutoSplit(in, dir / "out.qel"), c.splitCode);
    EXPECT_EQ(LastText(), c.splitText);
    if (c.splitCode != rcInputFailed) {
      EXPECT_TRUE(CompleteAndReadable(dir / "out.qel"));
    }
  }
  // The zero-size block ended the input: nothing after it reached the output.
  WriteAll(in, Compress(zeroSize));
  ASSERT_EQ(AutoSplit(in, dir / "out.qel"), rcSplitDone);
  EXPECT_EQ(ReadBlocks(dir / "out.qel").size(), 1u);
}

// ------------------------------------------------------------ bounded memory

// This process's resident memory in KiB: "VmRSS" now, "VmHWM" the peak since
// the last ResetPeak.
long StatusKiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  }
  return -1;
}
bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";  // sets the peak to the present resident size
  clear.flush();
  return clear.good();
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Inputs that inflate to far more than they hold, or come in a flood of
// blocks, must end with a result code and with a peak memory within a few
// blocks of a small recording's: nothing may grow with the input. The peak is
// the kernel's high-water mark of this process, reset before each pass.
// Prints the figures. Under ASan and TSan freed memory waits in a quarantine
// or shadow memory grows, so the peak follows the number of allocations: the
// bound is checked in plain builds only, the result codes in all.
TEST_F(FaultTest, BombsAndFloodsKeepMemoryBounded) {
  if (!ResetPeak() || StatusKiB("VmHWM") < 0) GTEST_SKIP() << "no peak memory from /proc/self";
  TGenOptions o;
  o.rows = 2000;
  const std::string small = Generate("small.qel", o).path;

  Bytes definitions = Header();
  PutBlock(definitions, btModules, Entries(1, "M"));
  PutBlock(definitions, btSensorNames, Entries(1, "s"));
  Bytes dataBlock, copiedBlock, moduleBlock;
  PutBlock(dataBlock, btData, Rows(5461, 1));             // 65532 bytes of rows
  PutBlock(copiedBlock, btExtra23, Bytes(65532, 0));      // carried into every output file
  PutBlock(moduleBlock, btModules, Entries(21845, "x"));  // the same 21845 channels again and again
  // Two module blocks of one long name each, taken in turns: each adds a
  // channel whose name of 65533 bytes becomes 196599 bytes of UTF-8.
  Bytes longNames;
  PutBlock(longNames, btModules, Entries(1, std::string(65533, '\x80')));
  PutBlock(longNames, btModules, Entries(1, std::string(65533, '\x81')));
  Bytes flood = Header();
  for (int i = 0; i < 100000; ++i) PutBlock(flood, 99, Bytes{1});

  struct Case {
    const char* what;
    Bytes file;
    uint32_t scanCode, splitCode;
  };
  const Case cases[] = {
      {"a recording of 2000 rows", ReadAll(small), rcScanDone, rcSplitDone},
      {"2 GiB of zeros after the definitions", Bomb(definitions, Bytes(1 << 20, 0), 2048), rcScanDone, rcSplitDone},
      {"64 MiB of data blocks", Bomb(definitions, dataBlock, 1024), rcScanDone, rcSplitDone},
      {"64 MiB of blocks to copy", Bomb(definitions, copiedBlock, 1024), rcScanDone, rcNoResult},
      {"16 MiB of module blocks repeated", Bomb(Header(), moduleBlock, 256), rcScanDone, rcSplitDone},
      {"32 MiB of long module names", Bomb(Header(), longNames, 256), rcNoResult, rcNoResult},
      {"100000 one-byte blocks", Compress(flood), rcScanDone, rcSplitDone},
  };
  constexpr long kSlackKiB = 16 * 1024;  // a few blocks and buffers
  long baseScan = 0, baseSplit = 0;
  std::printf("  %-40s %10s %10s %10s\n", "memory growth (KiB)", "scan", "split", "file KiB");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string in = dir / "in.qel";
    WriteAll(in, c.file);
    ResetPeak();
    long before = StatusKiB("VmRSS");
    EXPECT_EQ(Scan(in), c.scanCode);
    const long scan = StatusKiB("VmHWM") - before;
    job().Clear();
    ResetPeak();
    before = StatusKiB("VmRSS");
    EXPECT_EQ(AutoSplit(in, dir / "out.qel", std::numeric_limits<int32_t>::max()), c.splitCode);
    const long split = StatusKiB("VmHWM") - before;
    std::printf("  %-40s %10ld %10ld %10zu\n", c.what, scan, split, c.file.size() / 1024);
    if (&c == &cases[0]) {
      baseScan = scan;
      baseSplit = split;
    }
    if (!kSanitized) {
      EXPECT_LT(scan, baseScan + kSlackKiB);
      EXPECT_LT(split, baseSplit + kSlackKiB);
    }
  }
}

}  // namespace
}  // namespace qel::test
