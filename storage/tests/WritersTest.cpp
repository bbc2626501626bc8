// The writers chosen by TStorageOptions: the one-thread zlib stream, the
// parallel zlib writer and the ISA-L writer. Every one must give a zlib stream
// that zlib and our reader read back to the same blocks.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "storage/ByteOrder.h"
#include "storage/DataFile.h"
#include "storage/Errors.h"
#include "storage/ParallelDeflateSink.h"
#include "storage/RecordFormat.h"
#include "storage/tests/TestFiles.h"

namespace qel::test {
namespace {

struct WriterCase {
  const char* name;
  TStorageOptions options;
};

TStorageOptions Writer(TCompressor compressor, int threads) {
  TStorageOptions o;
  o.compressor = compressor;
  o.deflateThreads = threads;
  return o;
}

// Every writer the options can choose; ISA-L only where the build has it.
std::vector<WriterCase> AllWriters() {
  std::vector<WriterCase> cases = {
      {"zlib, writer thread", Writer(TCompressor::Zlib, 1)},
      {"zlib, 2 threads", Writer(TCompressor::Zlib, 2)},
      {"zlib, 5 threads", Writer(TCompressor::Zlib, 5)},
  };
  if (HaveIsal()) {
    cases.push_back({"isal, writer thread", Writer(TCompressor::Isal, 2)});
  }
  return cases;
}

constexpr size_t kChunk = TParallelDeflateSink::kChunkBytes;
constexpr size_t kHeaderBlock = 4 + kHeaderBlockSize;  // what CreateSave writes first

// Payload sizes that end blocks exactly at the first two chunk edges of the
// content, then blocks of every size class that straddle the following ones.
std::vector<size_t> EdgeThenStraddle() {
  std::vector<size_t> sizes;
  size_t content = kHeaderBlock;
  for (size_t edge : {kChunk, 2 * kChunk}) {
    while (content < edge) {
      const size_t payload = std::min<size_t>(kMaxBlockSize, edge - content - 4);
      sizes.push_back(payload);
      content += 4 + payload;
    }
  }
  for (size_t s : {1u, 3u, 7000u, 65535u, 12u, 40000u, 65535u, 65535u, 999u}) sizes.push_back(s);
  return sizes;
}

// Writes blocks of the given payload sizes, compressible and random payloads
// in turn, and returns the content that the file must decompress to.
Bytes WriteBlocks(const std::string& path, const TStorageOptions& options, const std::vector<size_t>& sizes) {
  Bytes content;
  PutBlock(content, btHeader, HeaderPayload());
  std::mt19937 rng(7);
  auto f = TDataFile::CreateSave(path, options);
  for (size_t i = 0; i < sizes.size(); ++i) {
    Bytes payload(sizes[i]);
    for (size_t k = 0; k < payload.size(); ++k) {
      payload[k] = i % 2 == 0 ? static_cast<uint8_t>(k / 16 + i) : static_cast<uint8_t>(rng());
    }
    // Any payload size, odd ones too: through a header-store record.
    TMemoryStream store;
    uint8_t head[8];
    StoreLittle<uint32_t>(head, static_cast<uint32_t>(btData + i % 3));
    StoreLittle<uint32_t>(head + 4, static_cast<uint32_t>(payload.size()));
    store.Write(head, sizeof head);
    store.Write(payload.data(), payload.size());
    store.SetPosition(0);
    EXPECT_TRUE(f->restoreBufStream(store));
    f->WriteBlock();
    PutBlock(content, static_cast<uint16_t>(btData + i % 3), payload);
  }
  f->Close();
  return content;
}

// What our reader makes of a file: every block's head and payload again.
Bytes ReadBack(const std::string& path) {
  Bytes content;
  auto f = TDataFile::CreateLoad(path);
  if (!f->IsLoadOk()) return content;
  PutBlock(content, btHeader, HeaderPayload());
  while (f->ReadBlock()) {
    PutBlock(content, f->BlockType(), Bytes(f->Buffer().Data(), f->Buffer().Data() + f->BlockSize()));
  }
  return content;
}

// The one-thread zlib stream of the content: deflate level 1, window 15,
// memory level 8, default strategy, in one call.
Bytes OneThreadZlib(const Bytes& content) {
  z_stream s{};
  deflateInit2(&s, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&s, content.size()));
  s.next_in = const_cast<Bytef*>(content.data());
  s.avail_in = static_cast<uInt>(content.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
  out.resize(out.size() - s.avail_out);
  deflateEnd(&s);
  return out;
}

class WritersTest : public ::testing::Test {
 protected:
  TempDir dir;
};

// Chunk edges at block ends and inside blocks, a content of exactly one
// chunk, and the header block alone: zlib and our reader find the blocks
// written, behind the family's header bytes.
TEST_F(WritersTest, EveryWriterIsReadBackByZlibAndTheReaderToTheSameBlocks) {
  const struct {
    const char* what;
    std::vector<size_t> sizes;
  } contents[] = {
      {"edges, then straddling", EdgeThenStraddle()},
      {"exactly one chunk", {kMaxBlockSize, kChunk - kHeaderBlock - (4 + kMaxBlockSize) - 4}},
      {"header block only", {}},
  };
  for (const WriterCase& w : AllWriters()) {
    for (const auto& c : contents) {
      SCOPED_TRACE(std::string(w.name) + ", " + c.what);
      const std::string path = dir / "out.qel";
      const Bytes content = WriteBlocks(path, w.options, c.sizes);
      const Bytes file = ReadAll(path);
      ASSERT_GE(file.size(), 6u);
      EXPECT_EQ(file[0], 0x78);
      EXPECT_EQ(file[1], 0x01);
      EXPECT_TRUE(Decompress(file) == content);
      EXPECT_TRUE(ReadBack(path) == content);
    }
  }
  // The edge case must really end blocks at the chunk edges.
  size_t content = kHeaderBlock, edges = 0;
  for (size_t s : EdgeThenStraddle()) edges += (content += 4 + s) % kChunk == 0;
  EXPECT_EQ(edges, 2u);
}

// One deflate thread writes today's stream byte for byte on its writer
// thread; the parallel stream is the same whatever the number of threads
// (its size on recordings: SplitPassTest).
TEST_F(WritersTest, OneThreadIsTodaysStreamAndTheParallelOneStaysClose) {
  std::vector<size_t> sizes(120, 60000);  // some 7 MB, 55 chunks
  const Bytes content = WriteBlocks(dir / "threaded.qel", Writer(TCompressor::Zlib, 1), sizes);
  const Bytes today = OneThreadZlib(content);
  EXPECT_TRUE(ReadAll(dir / "threaded.qel") == today);

  WriteBlocks(dir / "p2.qel", Writer(TCompressor::Zlib, 2), sizes);
  WriteBlocks(dir / "p3.qel", Writer(TCompressor::Zlib, 3), sizes);
  const Bytes parallel = ReadAll(dir / "p2.qel");
  EXPECT_TRUE(ReadAll(dir / "p3.qel") == parallel);
  EXPECT_FALSE(parallel == today);
}

// A full device fails every writer: Close raises, again on a second call, a
// large write raises before Close at the latest, the destructor stays quiet.
TEST_F(WritersTest, FullDeviceFailsEveryWriter) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const WriterCase& w : AllWriters()) {
    SCOPED_TRACE(w.name);
    {
      auto f = TDataFile::CreateSave("/dev/full", w.options);
      f->NewBlock(btData);
      f->WriteDouble(1.0);
      f->WriteBlock();
      EXPECT_THROW(f->Close(), EWriteError);
      EXPECT_THROW(f->Close(), EWriteError);
    }
    {
      auto f = TDataFile::CreateSave("/dev/full", w.options);
      std::mt19937 rng(1);
      EXPECT_THROW(
          {
            for (int b = 0; b < 64; ++b) {
              f->NewBlock(btData);
              for (int i = 0; i < 16000; ++i) f->WriteLongint(static_cast<int32_t>(rng()));
              f->WriteBlock();
            }
            f->Close();
          },
          EWriteError);
    }
    {
      auto f = TDataFile::CreateSave("/dev/full", w.options);
      f->NewBlock(btData);
      f->WriteDouble(1.0);
      f->WriteBlock();
    }  // the destructor: no exception escapes
  }
}

}  // namespace
}  // namespace qel::test

namespace qel::test {
namespace {

// Every writer writes beside the name: while it writes and after Abandon the
// name holds the earlier file, Close puts the whole new one there, and an
// abandoned writer refuses to finish.
TEST_F(WritersTest, EveryWriterLeavesTheNameAsItWasUntilClose) {
  const std::string path = dir / "out.qel";
  const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  const std::vector<size_t> sizes = {65535, 65535, 65535, 65535, 12};  // past a chunk of every writer
  for (const WriterCase& w : AllWriters()) {
    SCOPED_TRACE(w.name);
    WriteAll(path, earlier);
    {
      auto f = TDataFile::CreateSave(path, w.options);
      for (const size_t n : sizes) {
        f->NewBlock(btData);
        for (size_t i = 0; i < n / 4; ++i) f->WriteLongint(static_cast<int32_t>(i * 2654435761u));
        f->WriteBlock();
      }
      EXPECT_EQ(ReadAll(path), earlier);
      f->Abandon();
      EXPECT_THROW(f->Close(), EWriteError);
      f->Abandon();
    }
    EXPECT_EQ(ReadAll(path), earlier);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    const Bytes content = WriteBlocks(path, w.options, sizes);
    EXPECT_TRUE(Decompress(ReadAll(path)) == content);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  }
}

}  // namespace
}  // namespace qel::test
