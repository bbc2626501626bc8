// How the reading of a record file ends, with both inflate engines, on the
// reader's thread and ahead of it: the kind,
// the compressed offset, the blocks delivered before it and the bytes after a
// complete stream; and the causes that the storage errors keep apart.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/Files.h"
#include "platform/tests/TestSystem.h"
#include "storage/DataFile.h"
#include "storage/Errors.h"
#include "storage/RecordFormat.h"
#include "storage/tests/TestFiles.h"

namespace qel {
namespace {

using test::Bytes;

// A zlib stream of a header block and kBlocks blocks, with a full flush after
// each block: the compressed offset where each block's data ends is known,
// so a cut there is a cut at a block boundary.
constexpr int kBlocks = 12;
struct Flushed {
  Bytes z;
  std::vector<size_t> boundary;  // compressed bytes after the header and after each block
};

Flushed FlushedSample() {
  std::vector<Bytes> blocks;
  Bytes header;
  test::PutBlock(header, btHeader, test::HeaderPayload());
  blocks.push_back(header);
  for (int b = 0; b < kBlocks; ++b) {
    Bytes payload(400 + 50 * b);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>((i * 7 + b) % 251);
    Bytes block;
    test::PutBlock(block, static_cast<uint16_t>(btData), payload);
    blocks.push_back(block);
  }
  Flushed f;
  f.z = test::CompressFlushed(blocks, f.boundary);
  return f;
}

struct Read {
  bool bHeaderOk = false;
  THeaderFault fault = THeaderFault::None;
  int blocks = 0;  // after the header
  TInputEnd end;
};

// Both engines, each on the reader's thread and ahead of it.
struct Reader {
  TInflateEngine engine;
  TReadMode mode;
};
std::vector<Reader> Readers() {
  std::vector<Reader> readers;
  for (TInflateEngine engine : {TInflateEngine::Zlib, TInflateEngine::Isal}) {
    if (engine == TInflateEngine::Isal && !HaveIsal()) continue;
    for (TReadMode mode : {TReadMode::Serial, TReadMode::Ahead}) readers.push_back({engine, mode});
  }
  return readers;
}
std::string Name(const Reader& r) {
  return std::string(r.engine == TInflateEngine::Zlib ? "zlib" : "ISA-L") +
         (r.mode == TReadMode::Ahead ? ", read ahead" : "");
}

Read ReadFile(const std::string& path, const Reader& reader) {
  Read r;
  auto f = TDataFile::CreateLoad(path, reader.engine, reader.mode);
  r.bHeaderOk = f->IsLoadOk();
  r.fault = f->HeaderFault();
  if (r.bHeaderOk) {
    while (f->ReadBlock()) ++r.blocks;
  }
  r.end = f->InputEnd();
  return r;
}

class InputEndTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string path = dir / "a.qel";
};

// Every file here gives the same kind, offset and blocks with both engines.
TEST_F(InputEndTest, KindOffsetBlocksAndTrailingBytes) {
  const Flushed f = FlushedSample();
  const size_t size = f.z.size();
  const size_t middle = (f.boundary[4] + f.boundary[5]) / 2;  // inside block 5's data
  Bytes trailing = f.z;
  trailing.insert(trailing.end(), {0x78, 0x01, 'x', 'y', 'z'});

  Bytes endsInBlock;  // a proper stream whose content stops inside a block
  test::PutBlock(endsInBlock, btHeader, test::HeaderPayload());
  test::PutBlock(endsInBlock, btStartTime, Bytes(8, 1));
  endsInBlock.insert(endsInBlock.end(), {8, 0, 100, 0, 1, 2, 3});
  Bytes zeroSize;  // a block of size 0, then more blocks that are never read
  test::PutBlock(zeroSize, btHeader, test::HeaderPayload());
  test::PutBlock(zeroSize, btStartTime, Bytes(8, 1));
  zeroSize.insert(zeroSize.end(), {8, 0, 0, 0});
  test::PutBlock(zeroSize, btStartTime, Bytes(8, 1));

  const struct {
    const char* what;
    Bytes file;
    TInputEndKind kind;
    uint64_t offset;
    int blocks;
    uint64_t trailingBytes;
  } cases[] = {
      {"complete", f.z, TInputEndKind::Complete, size, kBlocks, 0},
      {"5 bytes after the stream", trailing, TInputEndKind::Complete, size, kBlocks, 5},
      {"cut inside a block", Bytes(f.z.begin(), f.z.begin() + static_cast<std::ptrdiff_t>(middle)),
       TInputEndKind::CutOff, middle, 4, 0},
      {"cut at a block boundary", Bytes(f.z.begin(), f.z.begin() + static_cast<std::ptrdiff_t>(f.boundary[7])),
       TInputEndKind::CutOff, f.boundary[7], 7, 0},
      {"cut inside the trailer", Bytes(f.z.begin(), f.z.end() - 2), TInputEndKind::CutOff, size - 2, kBlocks, 0},
      {"stream ends inside a block", test::Compress(endsInBlock), TInputEndKind::Damaged,
       test::Compress(endsInBlock).size(), 1, 0},
      {"block of size 0", test::Compress(zeroSize), TInputEndKind::Damaged, 0, 1, 0},
  };
  for (const auto& c : cases) {
    test::WriteAll(path, c.file);
    for (const Reader& reader : Readers()) {
      SCOPED_TRACE(std::string(c.what) + ", " + Name(reader));
      const Read r = ReadFile(path, reader);
      ASSERT_TRUE(r.bHeaderOk);
      EXPECT_EQ(r.blocks, c.blocks);
      EXPECT_EQ(r.end.kind, c.kind);
      EXPECT_EQ(r.end.fileSize, c.file.size());
      EXPECT_EQ(r.end.trailingBytes, c.trailingBytes);
      EXPECT_TRUE(r.end.sCause.empty());
      // The size-0 block is found wherever the engine has got to by then.
      if (c.offset != 0) {
        EXPECT_EQ(r.end.compressedOffset, c.offset);
      }
      EXPECT_LE(r.end.compressedOffset, c.file.size());
    }
  }
}

// A file that grows while it is read (a logger still writing) and then ends
// cut off: the end names the size the file had then, never an offset past
// the size it had when it was opened.
TEST_F(InputEndTest, AFileThatGrowsIsMeasuredAtItsEnd) {
  const Flushed f = FlushedSample();
  const auto upTo = [&](size_t n) { return Bytes(f.z.begin(), f.z.begin() + static_cast<std::ptrdiff_t>(n)); };
  for (const Reader& reader : Readers()) {
    SCOPED_TRACE(Name(reader));
    test::WriteAll(path, upTo(f.boundary[3]));
    auto file = TDataFile::CreateLoad(path, reader.engine, reader.mode);
    ASSERT_TRUE(file->IsLoadOk());
    ASSERT_TRUE(file->ReadBlock());
    {  // the open file grows
      std::ofstream grow(path, std::ios::binary | std::ios::app);
      grow.write(reinterpret_cast<const char*>(f.z.data() + f.boundary[3]),
                 static_cast<std::streamsize>(f.boundary[8] - f.boundary[3]));
    }
    while (file->ReadBlock()) {
    }
    const TInputEnd& end = file->InputEnd();
    EXPECT_EQ(end.kind, TInputEndKind::CutOff);
    EXPECT_LE(end.compressedOffset, end.fileSize);
    // Read on the reader's thread, every byte read came after the growth.
    if (reader.mode == TReadMode::Serial) {
      EXPECT_EQ(end.compressedOffset, f.boundary[8]);
      EXPECT_EQ(end.fileSize, f.boundary[8]);
    }
  }
}

// One damaged byte: the start of block 6's deflate data made a reserved block
// type. Both engines deliver blocks 1..5 and call it damage, found past the
// damaged byte; zlib places it one byte on, ISA-L (which takes its input
// eight bytes at a time) up to a few bytes further, so the offsets are
// checked against the byte, not against each other. A damaged checksum
// is found only at the stream's end, after every block.
TEST_F(InputEndTest, DamagedByteAndDamagedChecksum) {
  const Flushed f = FlushedSample();
  const size_t at = f.boundary[5];
  Bytes badBlock = f.z;
  badBlock[at] = 0x07;  // final block, type 3: reserved
  Bytes badCheck = f.z;
  badCheck.back() ^= 0x55;
  const struct {
    const char* what;
    Bytes file;
    size_t damagedAt;
    int blocks;
  } cases[] = {
      {"reserved block type in the middle", badBlock, at, 5},
      {"wrong Adler-32", badCheck, f.z.size() - 4, kBlocks},
  };
  for (const auto& c : cases) {
    test::WriteAll(path, c.file);
    for (const Reader& reader : Readers()) {
      SCOPED_TRACE(std::string(c.what) + ", " + Name(reader));
      const Read r = ReadFile(path, reader);
      ASSERT_TRUE(r.bHeaderOk);
      EXPECT_EQ(r.blocks, c.blocks);
      EXPECT_EQ(r.end.kind, TInputEndKind::Damaged);
      EXPECT_GT(r.end.compressedOffset, c.damagedAt);
      EXPECT_LE(r.end.compressedOffset, c.file.size());
      if (reader.engine == TInflateEngine::Zlib && c.blocks == 5) {
        EXPECT_EQ(r.end.compressedOffset, c.damagedAt + 1);
      }
    }
  }
}

// Files that are no record file: why the header was refused, and how the
// reading ended when no header block came.
TEST_F(InputEndTest, RefusedHeaders) {
  const std::string text = "Notes of the day\nnothing here is compressed\n";
  Bytes otherSignature;
  test::PutBlock(otherSignature, btHeader, test::HeaderPayload("VARENTIKZ"));
  test::PutBlock(otherSignature, btStartTime, Bytes(8, 1));
  Bytes notHeader;
  test::PutBlock(notHeader, btStartTime, Bytes(8, 1));
  const struct {
    const char* what;
    Bytes file;
    THeaderFault fault;
    TInputEndKind kind;
  } cases[] = {
      {"text file", Bytes(text.begin(), text.end()), THeaderFault::NoHeaderBlock, TInputEndKind::Damaged},
      {"empty file", Bytes{}, THeaderFault::NoHeaderBlock, TInputEndKind::CutOff},
      {"other signature", test::Compress(otherSignature), THeaderFault::WrongSignature, TInputEndKind::None},
      {"first block no header", test::Compress(notHeader), THeaderFault::NoHeaderBlock, TInputEndKind::None},
  };
  for (const auto& c : cases) {
    test::WriteAll(path, c.file);
    for (const Reader& reader : Readers()) {
      SCOPED_TRACE(std::string(c.what) + ", " + Name(reader));
      const Read r = ReadFile(path, reader);
      EXPECT_FALSE(r.bHeaderOk);
      EXPECT_EQ(r.fault, c.fault);
      EXPECT_EQ(r.end.kind, c.kind);
      if (c.kind != TInputEndKind::None) {
        EXPECT_LE(r.end.compressedOffset, 2u);  // the zlib header is wrong
      }
    }
  }
}

// A read that fails: /proc/self/mem at offset 0 answers EIO. The system's
// text is kept; the offset is the bytes read before (none).
TEST_F(InputEndTest, ReadErrorKeepsTheSystemText) {
  if (!test::kLinuxDevices || !std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
  for (const Reader& reader : Readers()) {
    SCOPED_TRACE(Name(reader));
    const Read r = ReadFile("/proc/self/mem", reader);
    EXPECT_FALSE(r.bHeaderOk);
    EXPECT_EQ(r.end.kind, TInputEndKind::ReadError);
    EXPECT_EQ(r.end.sCause, os::ErrorText(EIO));
    EXPECT_EQ(r.end.compressedOffset, 0u);
  }
}

// Open, create and write failures keep the file and the system's text apart.
TEST_F(InputEndTest, StorageErrorsKeepFileAndCause) {
  struct Case {
    const char* what;
    std::function<void()> act;
    std::string file;
    int err;
  };
  const std::string missing = dir / "missing.qel";
  const std::string folder = dir.path().string();
  const std::string noFolder = dir / "none/out.qel";
  std::vector<Case> cases = {
      {"missing input", [&] { TDataFile::CreateLoad(missing); }, missing, test::kErrNoFile},
      {"folder as input", [&] { TDataFile::CreateLoad(folder); }, folder, os::kErrIsFolder},
      {"output in a missing folder", [&] { TDataFile::CreateSave(noFolder); }, noFolder, test::kErrNoFolder},
  };
  if (test::kLinuxDevices && std::filesystem::exists("/dev/full")) {
    // The failure met on a writer's thread, raised on the caller's.
    const struct {
      const char* what;
      TCompressor compressor;
      int threads;
    } writers[] = {{"full device, zlib writer thread", TCompressor::Zlib, 1},
                   {"full device, zlib on 2 threads", TCompressor::Zlib, 2},
                   {"full device, isal writer thread", TCompressor::Isal, 1}};
    for (const auto& w : writers) {
      if (w.compressor == TCompressor::Isal && !HaveIsal()) continue;
      TStorageOptions options;
      options.compressor = w.compressor;
      options.deflateThreads = w.threads;
      cases.push_back(
          {w.what, [options] { TDataFile::CreateSave("/dev/full", options)->Close(); }, "/dev/full", ENOSPC});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.act();
      ADD_FAILURE() << "no error";
    } catch (const EQelError& e) {
      EXPECT_EQ(e.FileName(), c.file);
      EXPECT_EQ(e.Cause(), os::ErrorText(c.err));
      EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos);  // the whole message as before
    }
  }
}

}  // namespace
}  // namespace qel
