// Reading ahead on a thread of its own: the same blocks and end as on the
// reader's thread and positions that only move forward, over many chunks (so
// that the inflate thread waits for room); a reader that stops early ends the
// thread.
#include <gtest/gtest.h>

#include <random>

#include "storage/DataFile.h"
#include "storage/RecordFormat.h"
#include "storage/tests/TestFiles.h"

namespace qel {
namespace {

using test::Bytes;

struct Seen {
  std::vector<uint16_t> types;
  std::vector<Bytes> payloads;
  std::vector<uint64_t> positions;  // CompressedPos after each block
  TInputEnd end;
};

Seen ReadAll(const std::string& path, TInflateEngine engine, TReadMode mode) {
  Seen s;
  auto f = TDataFile::CreateLoad(path, engine, mode);
  EXPECT_TRUE(f->IsLoadOk());
  while (f->ReadBlock()) {
    s.types.push_back(f->BlockType());
    s.payloads.emplace_back(f->Buffer().Data(), f->Buffer().Data() + f->BlockSize());
    s.positions.push_back(f->CompressedPos());
  }
  s.end = f->InputEnd();
  return s;
}

// About 8 MiB of blocks: more than twice what is read ahead, in chunks that
// grow to their full size on the way.
Bytes LargeRecord(bool bCut) {
  Bytes raw;
  test::PutBlock(raw, btHeader, test::HeaderPayload());
  std::mt19937 rng(11);
  for (int b = 0; b < 400; ++b) {
    Bytes payload(20000 + rng() % 3000);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i % 3 == 0 ? rng() : i / 9);
    test::PutBlock(raw, static_cast<uint16_t>(btData), payload);
  }
  Bytes z = test::Compress(raw, 1);
  if (bCut) z.resize(z.size() * 2 / 3);
  return z;
}

TEST(ReadAheadTest, SameBlocksPositionsAndEndAsOnTheReadersThread) {
  test::TempDir dir;
  const std::string path = dir / "large.qel";
  for (const bool bCut : {false, true}) {
    test::WriteAll(path, LargeRecord(bCut));
    for (TInflateEngine engine : {TInflateEngine::Zlib, TInflateEngine::Isal}) {
      if (engine == TInflateEngine::Isal && !HaveIsal()) continue;
      SCOPED_TRACE(std::string(bCut ? "cut off, " : "complete, ") +
                   (engine == TInflateEngine::Zlib ? "zlib" : "ISA-L"));
      const Seen serial = ReadAll(path, engine, TReadMode::Serial);
      const Seen ahead = ReadAll(path, engine, TReadMode::Ahead);
      EXPECT_EQ(serial.types.size(), bCut ? 266u : 400u);
      EXPECT_EQ(ahead.types, serial.types);
      EXPECT_TRUE(ahead.payloads == serial.payloads);
      // Positions move a chunk at a time: forward only, within the file.
      ASSERT_EQ(ahead.positions.size(), serial.positions.size());
      for (size_t i = 1; i < ahead.positions.size(); ++i) {
        EXPECT_GE(ahead.positions[i], ahead.positions[i - 1]) << i;
      }
      EXPECT_LE(ahead.positions.back(), serial.end.fileSize);
      EXPECT_EQ(ahead.end.kind, serial.end.kind);
      EXPECT_EQ(ahead.end.kind, bCut ? TInputEndKind::CutOff : TInputEndKind::Complete);
      EXPECT_EQ(ahead.end.compressedOffset, serial.end.compressedOffset);
      EXPECT_EQ(ahead.end.trailingBytes, serial.end.trailingBytes);
    }
  }
}

// A reader that stops after a few blocks, with the inflate thread waiting for
// room: closing and destroying end the thread; nothing is read after Close.
TEST(ReadAheadTest, ReaderStopsEarly) {
  test::TempDir dir;
  const std::string path = dir / "large.qel";
  test::WriteAll(path, LargeRecord(false));
  for (const bool bClose : {false, true}) {
    auto f = TDataFile::CreateLoad(path, FastestInflateEngine(), TReadMode::Ahead);
    ASSERT_TRUE(f->IsLoadOk());
    for (int b = 0; b < 3; ++b) ASSERT_TRUE(f->ReadBlock());
    if (bClose) {
      f->Close();
      EXPECT_FALSE(f->ReadBlock());
    }
  }  // the destructor joins the thread: a hang here is the fault
}

}  // namespace
}  // namespace qel
