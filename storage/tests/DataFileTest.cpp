/*
 * Exercises TDataFile in both directions: values are composed into typed blocks, written through a
 * zlib stream, and read back block by block. Many tests skip the writer and build the decompressed
 * bytes by hand, so that cut, damaged or foreign content can be put before the reader. On the
 * reading side IsLoadOk comes first and consumes the header block; ReadBlock then delivers the
 * content blocks until it returns false. Further tests cover the header store, the block buffer's
 * view of bytes held elsewhere, and write errors that surface from a later call.
 */
#include "storage/DataFile.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <utility>

#include "storage/Errors.h"
#include "storage/MemoryStream.h"
#include "storage/RecordFormat.h"
#include "storage/tests/TestFiles.h"

namespace qel {
namespace {

using test::Bytes;

// Gives each test a temporary folder and a file name in it. The order of the two members matters:
// path is initialized from dir, so dir must be declared first.
class DataFileTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string path = dir / "a.qel";

  // Writes decompressed content as a zlib file and opens it for reading.
  std::unique_ptr<TDataFile> LoadRaw(const Bytes& raw, int level = 6) {
    test::WriteAll(path, test::Compress(raw, level));
    return TDataFile::CreateLoad(path);
  }
  // The blocks a reader delivers, as (type, payload) pairs.
  std::vector<std::pair<uint16_t, Bytes>> ReadAllBlocks(TDataFile& f) {
    // Each payload is copied out, because the buffer belongs to the reader and holds only the
    // current block. The header block is missing from the result when IsLoadOk was called before.
    std::vector<std::pair<uint16_t, Bytes>> blocks;
    while (f.ReadBlock()) {
      const TMemoryStream& b = f.Buffer();
      blocks.emplace_back(f.BlockType(), Bytes(b.Data(), b.Data() + b.Size()));
    }
    return blocks;
  }
  // A file with a header and three blocks of known content.
  Bytes SampleContent() {
    // The payload length and the byte pattern both depend on the block type, so a block that is
    // mixed up, shifted or shortened does not compare equal to the right one.
    Bytes raw;
    test::PutBlock(raw, btHeader, test::HeaderPayload());
    for (uint16_t t : {uint16_t(btStartTime), uint16_t(btModules), uint16_t(btData)}) {
      Bytes payload(100u * t + 7);
      for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 31 + t);
      test::PutBlock(raw, t, payload);
    }
    return raw;
  }
};

TEST_F(DataFileTest, NewFileHoldsOnlyTheHeaderBlock) {
  auto f = TDataFile::CreateSave(path);
  f->Close();
  const Bytes z = test::ReadAll(path);
  ASSERT_GE(z.size(), 2u);
  EXPECT_EQ(z[0], 0x78);
  EXPECT_EQ(z[1], 0x01);
  Bytes expected;
  test::PutBlock(expected, btHeader, test::HeaderPayload());
  // A block head of 4 bytes, two for the type and two for the size, plus the header's 15-byte
  // payload makes 19.
  EXPECT_EQ(expected.size(), 19u);
  EXPECT_EQ(test::Decompress(z), expected);
}

TEST_F(DataFileTest, DestructorFinishesTheStream) {
  {
    auto f = TDataFile::CreateSave(path);
    f->NewBlock(btStartTime);
    f->WriteDouble(1.5);
    f->WriteBlock();
  }
  // The writer was never closed explicitly, so a readable block here shows that its destructor
  // wrote out the pending data and ended the stream.
  auto r = TDataFile::CreateLoad(path);
  ASSERT_TRUE(r->IsLoadOk());
  ASSERT_TRUE(r->ReadBlock());
  EXPECT_EQ(r->ReadDouble(), 1.5);
  EXPECT_FALSE(r->ReadBlock());
}

TEST_F(DataFileTest, EveryValueTypeRoundTrips) {
  // A NaN compares unequal even to itself, so this value is checked by its bit pattern after
  // reading. The negative zero below needs signbit for a similar reason: it compares equal to 0.0.
  const float nanMarker = std::bit_cast<float>(0xFFFFFFFFu);
  {
    auto f = TDataFile::CreateSave(path);
    f->NewBlock(btChannelRecords);
    f->WriteLongint(std::numeric_limits<int32_t>::min());
    f->WriteLongint(-1);
    f->WriteSmallint(-32768);
    f->WriteWord(65535);
    f->WriteSingle(-2.5f);
    f->WriteSingle(nanMarker);
    f->WriteDouble(36500.0);
    f->WriteDouble(-0.0);
    // The literal is split because C would otherwise be read as another digit of the hex escape.
    // WriteString stores these bytes as they are, while WriteText converts UTF-8 to one byte per
    // character; reading each with the other's counterpart below shows both conversions.
    f->WriteString(
        "\xB0"
        "C");
    f->WriteText("µA ü");
    f->WriteString("");
    f->WriteBlock();
    f->Close();
  }
  auto r = TDataFile::CreateLoad(path);
  ASSERT_TRUE(r->IsLoadOk());
  ASSERT_TRUE(r->ReadBlock());
  EXPECT_EQ(r->BlockType(), btChannelRecords);
  EXPECT_EQ(r->BlockPos(), 0);
  EXPECT_EQ(r->ReadLongint(), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(r->ReadLongint(), -1);
  EXPECT_EQ(r->ReadSmallint(), -32768);
  EXPECT_EQ(r->ReadWord(), 65535);
  EXPECT_EQ(r->ReadSingle(), -2.5f);
  EXPECT_EQ(std::bit_cast<uint32_t>(r->ReadSingle()), 0xFFFFFFFFu);
  EXPECT_EQ(r->ReadDouble(), 36500.0);
  EXPECT_TRUE(std::signbit(r->ReadDouble()));
  EXPECT_EQ(r->ReadText(), "°C");
  EXPECT_EQ(r->ReadString(),
            "\xB5"
            "A \xFC");
  EXPECT_EQ(r->ReadString(), " ");  // stored empty reads as one blank
  // The reads above used up the payload exactly, so even a two-byte read must now raise instead of
  // returning a made-up value.
  EXPECT_EQ(r->BlockPos(), r->BlockSize());
  EXPECT_THROW(r->ReadWord(), EReadError);
}

TEST_F(DataFileTest, BytesOnDiskAreLittleEndianAndEmptyStringIsTwoBytes) {
  {
    auto f = TDataFile::CreateSave(path);
    f->NewBlock(0x1234);
    f->WriteLongint(0x01020304);
    f->WriteString("");
    f->WriteBlock();
  }
  const Bytes raw = test::Decompress(test::ReadAll(path));
  // Skips the 19 bytes of the header block. What remains is the type 0x1234, the size 6, the four
  // bytes of the integer and the zero length of the empty string, each with its low byte first.
  const Bytes tail(raw.begin() + 19, raw.end());
  EXPECT_EQ(tail, (Bytes{0x34, 0x12, 6, 0, 4, 3, 2, 1, 0, 0}));
}

TEST_F(DataFileTest, EmptyBlocksAreNeverWritten) {
  {
    auto f = TDataFile::CreateSave(path);
    f->NewBlock(btModules);
    f->WriteBlock();  // nothing composed: nothing written
    f->WriteWord(7);  // same type continues without NewBlock
    f->WriteBlock();
    // The write before this one emptied the buffer, so this call has nothing to write and the
    // block is not repeated.
    f->WriteBlock();
  }
  auto r = TDataFile::CreateLoad(path);
  ASSERT_TRUE(r->IsLoadOk());
  const auto blocks = ReadAllBlocks(*r);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].first, btModules);
  EXPECT_EQ(blocks[0].second, (Bytes{7, 0}));
  EXPECT_EQ(r->BlockSize(), 0);
}

TEST_F(DataFileTest, OversizedBlockAndStringAreRefused) {
  auto f = TDataFile::CreateSave(path);
  // A string's length is stored in 16 bits, so 65536 characters are refused at once, before a
  // block is written.
  EXPECT_THROW(f->WriteString(std::string(65536, 'x')), EWriteError);
  f->NewBlock(btData);
  f->WriteString(std::string(65533, 'x'));  // 65535 bytes: the largest block
  f->WriteBlock();
  // The string alone is accepted, but its two length bytes bring the block to 65536, one more than
  // the size field can hold. The error therefore comes from WriteBlock.
  f->WriteString(std::string(65534, 'x'));
  EXPECT_THROW(f->WriteBlock(), EWriteError);
}

struct HeaderCase {
  const char* name;
  Bytes raw;
  bool internalMode;
  bool expected;
};

// Content of a single block, which is enough for the header check because it judges the first
// block alone.
Bytes Content(uint16_t type, const Bytes& payload) {
  Bytes b;
  test::PutBlock(b, type, payload);
  return b;
}

TEST_F(DataFileTest, HeaderCheck) {
  Bytes longer = test::HeaderPayload();
  longer.push_back(0);
  Bytes overlong = test::HeaderPayload();
  overlong[0] = 13;  // 13-byte signature: fits the 15-byte payload, is not the signature
  const HeaderCase cases[] = {
      {"standard", Content(btHeader, test::HeaderPayload()), false, true},
      {"letter case", Content(btHeader, test::HeaderPayload("Varentiks")), false, false},
      {"internal off", Content(btHeader, test::HeaderPayload("PELMORATH")), false, false},
      {"internal on", Content(btHeader, test::HeaderPayload("PELMORATH")), true, true},
      {"standard in internal mode", Content(btHeader, test::HeaderPayload()), true, true},
      {"size 16", Content(btHeader, longer), false, false},
      {"type 1", Content(btCreatorVersion, test::HeaderPayload()), false, false},
      {"other signature", Content(btHeader, test::HeaderPayload("SOMETHING")), false, false},
      {"no blocks", Bytes{}, false, false},
      {"short head", Bytes{0, 0, 15}, false, false},
      {"13-byte signature", Content(btHeader, overlong), false, false},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The mode is set outside any file object and outlives the reader, so each case sets its own,
    // and it is switched off after the loop to keep later tests unaffected.
    SetInternalMode(c.internalMode);
    auto f = LoadRaw(c.raw);
    EXPECT_EQ(f->IsLoadOk(), c.expected);
  }
  SetInternalMode(false);
}

TEST_F(DataFileTest, SignatureLengthPastThePayloadRaisesReadError) {
  Bytes payload = test::HeaderPayload();
  payload[0] = 0xFF;
  // Only 13 bytes follow the length field, so reading the signature runs past the payload and
  // raises. A length of 13, as in the header table, just fits and merely fails the comparison.
  payload[1] = 0xFF;  // 65535-byte signature in a 15-byte payload
  auto f = LoadRaw(Content(btHeader, payload));
  EXPECT_THROW(f->IsLoadOk(), EReadError);
}

TEST_F(DataFileTest, ForeignFilesFailTheHeaderCheckWithoutRaising) {
  // Nothing at all, plain text, a zlib header with no data after it, and zeros that are not even a
  // zlib header. The reader must answer false to each, also when ReadBlock is called after the
  // refused header.
  const Bytes foreign[] = {Bytes{}, Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, Bytes{0x78, 0x01}, Bytes(100, 0)};
  for (const Bytes& content : foreign) {
    test::WriteAll(path, content);
    auto f = TDataFile::CreateLoad(path);
    EXPECT_FALSE(f->IsLoadOk());
    EXPECT_FALSE(f->ReadBlock());
  }
}

TEST_F(DataFileTest, OpenAndCreateErrors) {
  EXPECT_THROW(TDataFile::CreateLoad(dir / "missing.qel"), EFOpenError);
  EXPECT_THROW(TDataFile::CreateLoad(dir.path().string()), EFOpenError);
  EXPECT_THROW(TDataFile::CreateSave(dir / "no/such/folder.qel"), EFCreateError);
  EXPECT_THROW(TDataFile::CreateSave(dir.path().string()), EFCreateError);
}

TEST_F(DataFileTest, AnyCompressionLevelAndTrailingBytesAreAccepted) {
  const Bytes raw = SampleContent();
  for (int level : {0, 1, 6, 9}) {
    Bytes z = test::Compress(raw, level);
    // Bytes after the end of the zlib stream must not be taken for another block or for damage, so
    // the count stays at three.
    z.insert(z.end(), {'j', 'u', 'n', 'k'});
    test::WriteAll(path, z);
    auto f = TDataFile::CreateLoad(path);
    ASSERT_TRUE(f->IsLoadOk()) << level;
    EXPECT_EQ(ReadAllBlocks(*f).size(), 3u) << level;
  }
}

TEST_F(DataFileTest, CutOffFileDeliversWholeBlocksBeforeTheCut) {
  const Bytes raw = SampleContent();
  auto full = LoadRaw(raw, 1);
  ASSERT_TRUE(full->IsLoadOk());
  const auto all = ReadAllBlocks(*full);
  // Releases the reader before the loop below overwrites the file it has open.
  full.reset();
  const Bytes z = test::Compress(raw, 1);
  for (size_t len = 0; len < z.size(); ++len) {
    test::WriteAll(path, Bytes(z.begin(), z.begin() + static_cast<std::ptrdiff_t>(len)));
    auto f = TDataFile::CreateLoad(path);
    // A short cut can lose part of the header block, and then there are no blocks to compare. Past
    // that point, the blocks read must be a prefix of the full list, each one whole.
    if (!f->IsLoadOk()) continue;
    const auto got = ReadAllBlocks(*f);
    ASSERT_LE(got.size(), all.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], all[i]) << "cut at " << len;
    EXPECT_EQ(f->BlockSize(), 0);
  }
}

TEST_F(DataFileTest, CutOffInsideThePayloadOfTheDecompressedStream) {
  Bytes raw = SampleContent();
  // The zlib stream itself is complete here; only the last block's size field promises one byte
  // more than follows. That block is dropped rather than delivered short, leaving two of three.
  raw.resize(raw.size() - 1);  // last block one byte short
  auto f = LoadRaw(raw);
  ASSERT_TRUE(f->IsLoadOk());
  EXPECT_EQ(ReadAllBlocks(*f).size(), 2u);
}

TEST_F(DataFileTest, ZeroSizeFieldEndsTheBlocks) {
  Bytes raw;
  test::PutBlock(raw, btHeader, test::HeaderPayload());
  test::PutBlock(raw, btStartTime, Bytes(8, 1));
  // A size of 0 ends the reading for good: the proper block appended after it is not delivered, so
  // one block is counted.
  raw.insert(raw.end(), {8, 0, 0, 0});  // type 8, size 0
  test::PutBlock(raw, btStartTime, Bytes(8, 2));
  auto f = LoadRaw(raw);
  ASSERT_TRUE(f->IsLoadOk());
  EXPECT_EQ(ReadAllBlocks(*f).size(), 1u);
}

TEST_F(DataFileTest, DamagedDataEndsTheBlocksQuietly) {
  const Bytes z = test::Compress(SampleContent(), 1);
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    Bytes bad = z;
    // The offset of 2 spares the zlib header, so the damage falls on the compressed data or its
    // checksum. The XOR value lies between 1 and 255 and so changes the byte it hits. The fixed
    // seed repeats the same damage on every run.
    for (int k = 0; k < 1 + round % 4; ++k) bad[2 + rng() % (bad.size() - 2)] ^= static_cast<uint8_t>(1 + rng() % 255);
    test::WriteAll(path, bad);
    auto f = TDataFile::CreateLoad(path);
    bool ok = false;
    try {
      ok = f->IsLoadOk();
    } catch (const EReadError&) {  // a damaged signature length may run past the header
      continue;
    }
    if (!ok) continue;
    size_t blocks = 0;
    while (f->ReadBlock()) {
      EXPECT_GT(f->BlockSize(), 0);
      ++blocks;
    }
    // Damage may decode into more blocks than the three written, so this is a loose ceiling
    // showing that the reading comes to an end.
    EXPECT_LE(blocks, 200u);
  }
}

TEST_F(DataFileTest, HeaderStoreRoundTrip) {
  TMemoryStream store;
  {
    auto f = TDataFile::CreateSave(path);
    f->NewBlock(btModules);
    f->storeBufStream(store);  // empty block: nothing stored
    EXPECT_EQ(store.Size(), 0u);
    f->WriteText("Modul 1");
    f->storeBufStream(store);
    f->NewBlock(btUnits);
    f->WriteText("°C");
    f->storeBufStream(store);
  }
  // Each record has an 8-byte head, four for the type and four for the size. The payloads are 2 +
  // 7 bytes for the first text and 2 + 2 for the second, as the degree sign takes one byte once
  // stored.
  ASSERT_EQ(store.Size(), 8u + 9 + 8 + 4);
  const std::string other = dir / "b.qel";
  {
    auto f = TDataFile::CreateSave(other);
    // Storing left the position at the end, so the store must be rewound before restoring. The
    // loop then stops when no further record is left.
    store.SetPosition(0);
    while (f->restoreBufStream(store)) f->WriteBlock();
    f->Close();
  }
  auto r = TDataFile::CreateLoad(other);
  ASSERT_TRUE(r->IsLoadOk());
  ASSERT_TRUE(r->ReadBlock());
  EXPECT_EQ(r->BlockType(), btModules);
  EXPECT_EQ(r->ReadText(), "Modul 1");
  ASSERT_TRUE(r->ReadBlock());
  EXPECT_EQ(r->BlockType(), btUnits);
  EXPECT_EQ(r->ReadText(), "°C");
  EXPECT_FALSE(r->ReadBlock());
}

TEST_F(DataFileTest, RestoreFromAShortStoreFails) {
  auto f = TDataFile::CreateSave(path);
  TMemoryStream store;
  const uint8_t head[] = {3, 0, 0, 0, 10, 0, 0, 0, 'x'};  // says 10 bytes, holds 1
  // Seven bytes are less than the 8-byte head, so the first attempt fails on the head itself. The
  // second try below has a whole head but too little payload: the type is taken over, yet the
  // block stays empty.
  store.Write(head, 7);
  store.SetPosition(0);
  EXPECT_FALSE(f->restoreBufStream(store));
  store.SetPosition(0);
  store.Write(head, sizeof head);
  store.SetPosition(0);
  EXPECT_FALSE(f->restoreBufStream(store));
  EXPECT_EQ(f->BlockType(), 3);
  EXPECT_EQ(f->BlockSize(), 0);
}

TEST_F(DataFileTest, CopyBlockTakesTypeAndWholePayload) {
  auto in = LoadRaw(SampleContent());
  ASSERT_TRUE(in->IsLoadOk());
  ASSERT_TRUE(in->ReadBlock());
  in->ReadWord();  // the position does not matter
  auto out = TDataFile::CreateSave(dir / "copy.qel");
  // Gives the target a type and some content of its own, which CopyBlock must replace rather than
  // append to.
  out->NewBlock(btUnits);
  out->WriteWord(1);
  out->CopyBlock(*in);
  EXPECT_EQ(out->BlockType(), in->BlockType());
  ASSERT_EQ(out->BlockSize(), in->BlockSize());
  EXPECT_EQ(0, std::memcmp(out->Buffer().Data(), in->Buffer().Data(), in->BlockSize()));
}

// A block buffer that views bytes held elsewhere reads them in place; a
// change copies them first and leaves the viewed bytes alone; Clear ends
// the view.
TEST(MemoryStreamTest, AViewIsCopiedBeforeItChanges) {
  const uint8_t held[] = {1, 2, 3, 4, 5};
  for (int change = 0; change < 3; ++change) {
    SCOPED_TRACE(change);
    TMemoryStream m;
    m.Write("xyz", 3);
    m.View(held, sizeof held);
    // as_const picks the reading overload of Data. The plain one hands out writable bytes and so
    // makes the copy first, which would defeat this check.
    EXPECT_EQ(std::as_const(m).Data(), held);
    uint8_t two[2];
    ASSERT_EQ(m.Read(two, 2), 2u);
    EXPECT_EQ(two[1], 2);
    if (change == 0) {
      // The two bytes read above moved the position to 2, so this overwrites the third byte and
      // the size stays 5.
      m.Write("\x09", 1);  // at position 2
    } else if (change == 1) {
      m.Resize(7);
      m.Data()[2] = 9;
    } else {
      m.Data()[2] = 9;
    }
    EXPECT_NE(std::as_const(m).Data(), held);
    EXPECT_EQ(held[2], 3);  // the viewed bytes are untouched
    EXPECT_EQ(std::as_const(m).Data()[2], 9);
    EXPECT_EQ(std::as_const(m).Data()[4], 5);  // the rest was copied
    EXPECT_EQ(m.Size(), change == 1 ? 7u : 5u);
  }
  TMemoryStream m;
  m.View(held, sizeof held);
  m.Clear();
  EXPECT_EQ(m.Size(), 0u);
  // After Clear the stream must write to storage of its own; had the view survived, this would
  // change the first byte of held.
  m.Write("ab", 2);
  EXPECT_EQ(held[0], 1);
  EXPECT_EQ(std::as_const(m).Data()[1], 'b');
}

TEST_F(DataFileTest, FullDiskIsReportedByCloseAndQuietInTheDestructor) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  {
    auto f = TDataFile::CreateSave("/dev/full");
    f->NewBlock(btData);
    f->WriteDouble(1.0);
    f->WriteBlock();
    // The block is small enough to stay buffered, so the full device is first noticed when Close
    // pushes everything out. A second Close must not pass for success.
    EXPECT_THROW(f->Close(), EWriteError);
    EXPECT_THROW(f->Close(), EWriteError);  // stays failed
  }
  {
    auto f = TDataFile::CreateSave("/dev/full");
    f->NewBlock(btData);
    f->WriteDouble(1.0);
    f->WriteBlock();
  }  // destructor: no exception escapes
  // Getting here is the whole check, since an exception leaving the destructor would end the
  // process.
  SUCCEED();
}

// More bytes than the threaded writer's queue holds: the failure of the first
// write on the writer thread must release the producer waiting for room.
TEST_F(DataFileTest, LargeWritesReachTheDiskBeforeClose) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  auto f = TDataFile::CreateSave("/dev/full");
  std::mt19937 rng(1);
  EXPECT_THROW(
      {
        for (int b = 0; b < 64; ++b) {
          f->NewBlock(btData);
          // 16000 integers make 64000 bytes, just within the block limit, and 64 such blocks about
          // 4 MB. Random values hardly compress, so the output is large as well.
          for (int i = 0; i < 16000; ++i) f->WriteLongint(static_cast<int32_t>(rng()));
          f->WriteBlock();
        }
      },
      EWriteError);
  EXPECT_THROW(f->Close(), EWriteError);
}

// The threaded writer writes a plain level-1 zlib stream of the blocks, byte
// for byte, whatever the block sizes and however they fall on its chunks (a
// few MiB, so its queue fills), and nothing after Close.
TEST_F(DataFileTest, ThreadedWriterWritesOnePlainStream) {
  std::mt19937 rng(5);
  std::vector<std::pair<uint16_t, Bytes>> blocks;
  for (int b = 0; b < 150; ++b) {
    // Every tenth block has the largest size, 65535; of the others, every third number gets up to
    // 40000 bytes and the rest at most 300. Blocks thus end at many different places within the
    // chunks.
    Bytes payload(b % 10 == 0 ? 65535 : 1 + rng() % (b % 3 == 0 ? 40000 : 300));
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i % 5 == 0 ? rng() : i / 7 + b);
    blocks.emplace_back(static_cast<uint16_t>(btData + b % 4), std::move(payload));
  }
  Bytes raw;
  test::PutBlock(raw, btHeader, test::HeaderPayload());
  TMemoryStream store;  // the blocks as header-store records, for restoreBufStream
  for (const auto& [type, payload] : blocks) {
    test::PutBlock(raw, type, payload);
    uint8_t head[8];
    // Store records use four bytes each for type and size, unlike the two bytes each in the file,
    // so the head is built by hand here.
    StoreLittle<uint32_t>(head, type);
    StoreLittle(head + 4, static_cast<uint32_t>(payload.size()));
    store.Write(head, sizeof head);
    store.Write(payload.data(), payload.size());
  }
  ASSERT_GT(raw.size(), 5u * 256 * 1024);  // more than the threaded writer's queue and chunk

  const std::string file = dir / "threaded.qel";
  auto f = TDataFile::CreateSave(file);
  store.SetPosition(0);
  while (f->restoreBufStream(store)) f->WriteBlock();
  f->Close();
  // Composing a value still works after Close because it only fills the buffer; the error comes
  // when the block is to be written.
  f->WriteWord(1);
  EXPECT_THROW(f->WriteBlock(), EWriteError) << "written after Close";
  // Comparing the whole file with a one-call compression also shows that the refused write left no
  // bytes behind.
  EXPECT_EQ(test::ReadAll(file), test::Compress(raw, 1));
}

}  // namespace
}  // namespace qel
