// Fuzz target: the container reader. IsLoadOk, then the ReadBlock loop with
// the typed reads of each block's layout; every block must be exactly the one
// plain zlib finds at that place, and every typed value the bytes at the read
// position. The blocks read are then written again (CopyBlock, header store)
// and must read back unchanged.
#include <cstring>
#include <optional>

#include "fuzz/FuzzCommon.h"
#include "storage/DataFile.h"
#include "storage/Errors.h"
#include "storage/RecordFormat.h"
#include "storage/StorageOptions.h"

namespace qel::fuzz {
namespace {

// The typed reads of one block, each checked against the reference payload.
// Read errors are the documented way a short payload ends; they are checked
// to come exactly when too few bytes remain.
class TCheckedReader {
 public:
  TCheckedReader(TDataFile& f, const TRefBlock& ref) : FFile(f), FRef(ref) {}

  void ReadLayout() {
    switch (FRef.type) {
      case btStartTime: Double(); break;
      case btModules:
      case btSensorNames:
      case btUnits:
      case btChannelTexts:
        while (More()) String();
        break;
      case btChannelIntegers:
        while (More()) Longint();
        break;
      case btChannelWordPairs:
        while (More()) {
          Word();
          Word();
        }
        break;
      case btChannelRecords:
        while (More()) {
          Word();
          Word();
          Single();
          Single();
        }
        break;
      case btCreatorText:
        String();
        String();
        break;
      case btCreatorVersion:
        String();
        Word();
        Word();
        break;
      case btData:
        while (More()) {
          if (!IsPlausibleTime(Double())) break;
          for (int i = 0; i < 3; ++i) Single();
        }
        break;
      default:
        // Unknown types: reads chosen by the payload's own bytes.
        while (More()) {
          switch (FRef.payload[FFile.BlockPos()] % 6) {
            case 0: Word(); break;
            case 1: Longint(); break;
            case 2: Single(); break;
            case 3: Double(); break;
            case 4: String(); break;
            default: Smallint(); break;
          }
        }
    }
  }

 private:
  bool More() const { return FFile.EntryFollows(); }
  size_t Pos() const { return FFile.BlockPos(); }
  size_t Left() const { return FRef.size - Pos(); }

  // Runs one read of `bytes` bytes; false when it raised the read error,
  // which then must have been due.
  template <typename Fn>
  bool Try(size_t bytes, Fn fn) {
    const size_t before = Pos();
    const size_t left = Left();
    try {
      fn();
    } catch (const EReadError&) {
      QEL_FUZZ_CHECK(left < bytes);
      throw;
    }
    QEL_FUZZ_CHECK(left >= bytes && Pos() == before + bytes);
    return true;
  }
  template <typename T>
  T Expected(size_t pos) const {
    T v;
    std::memcpy(&v, FRef.payload + pos, sizeof v);
    return v;
  }

  void Word() {
    const size_t p = Pos();
    Try(2, [&] { QEL_FUZZ_CHECK(FFile.ReadWord() == Expected<uint16_t>(p)); });
  }
  void Smallint() {
    const size_t p = Pos();
    Try(2, [&] { QEL_FUZZ_CHECK(FFile.ReadSmallint() == Expected<int16_t>(p)); });
  }
  void Longint() {
    const size_t p = Pos();
    Try(4, [&] { QEL_FUZZ_CHECK(FFile.ReadLongint() == Expected<int32_t>(p)); });
  }
  void Single() {
    const size_t p = Pos();
    Try(4, [&] {
      const float v = FFile.ReadSingle();
      QEL_FUZZ_CHECK(std::memcmp(&v, FRef.payload + p, 4) == 0);
    });
  }
  double Double() {
    const size_t p = Pos();
    double v = 0;
    Try(8, [&] {
      v = FFile.ReadDouble();
      QEL_FUZZ_CHECK(std::memcmp(&v, FRef.payload + p, 8) == 0);
    });
    return v;
  }
  void String() {
    const size_t p = Pos();
    const size_t count = Left() >= 2 ? Expected<uint16_t>(p) : 0;
    Try(2 + count, [&] {
      const std::string s = FFile.ReadString();
      if (count == 0) {
        QEL_FUZZ_CHECK(s == " ");
      } else {
        QEL_FUZZ_CHECK(s.size() == count && std::memcmp(s.data(), FRef.payload + p + 2, count) == 0);
      }
    });
  }

  TDataFile& FFile;
  const TRefBlock& FRef;
};

TMemFile* gInput;
TOutputPath* gCopy;
TOutputPath* gReplay;

// Reads the file with one engine and checks every block against zlib's. On
// damaged data ISA-L is more lenient than zlib: it may deliver bytes that zlib
// refuses (the step that found the damage, or a whole deflate block under a
// code table zlib rejects), so there the blocks both delivered must agree and
// the rest is not compared. Returns the blocks read (heads and payloads as
// in the file) when the header was accepted.
std::optional<Bytes> CheckRead(TInflateEngine engine, const TReference& ref, const std::vector<TRefBlock>& blocks) {
  const bool bExact = engine == TInflateEngine::Zlib || ref.end != TReference::Damaged;
  auto f = TDataFile::CreateLoad(gInput->Path(), engine);
  const bool bRefHeader = !blocks.empty() && blocks[0].type == btHeader && blocks[0].size == kHeaderBlockSize;
  bool bOk = false;
  try {
    bOk = f->IsLoadOk();
  } catch (const EReadError&) {
    // Only a signature length running past the header payload may raise.
    QEL_FUZZ_CHECK((bRefHeader && LoadWord(blocks[0].payload) > kHeaderBlockSize - 2) || (!bExact && blocks.empty()));
    return std::nullopt;
  }
  const bool bRefOk =
      bRefHeader && LoadWord(blocks[0].payload) == 9 && std::memcmp(blocks[0].payload + 2, kSignature, 9) == 0;
  QEL_FUZZ_CHECK(bOk == bRefOk || (!bExact && blocks.size() <= 1));
  if (!bOk) return std::nullopt;

  Bytes delivered;
  size_t n = 1;  // blocks read, the header included
  // Past a capped reference there is nothing to compare with.
  while (!(ref.end == TReference::Capped && n == blocks.size()) && f->ReadBlock()) {
    QEL_FUZZ_CHECK(n < blocks.size() || !bExact);
    QEL_FUZZ_CHECK(f->BlockPos() == 0 && f->BlockSize() > 0);
    const uint8_t* payload = f->Buffer().Data();
    const TRefBlock b = n < blocks.size() ? blocks[n] : TRefBlock{f->BlockType(), payload, f->BlockSize()};
    QEL_FUZZ_CHECK(f->BlockType() == b.type && f->BlockSize() == b.size);
    QEL_FUZZ_CHECK(std::memcmp(payload, b.payload, b.size) == 0);
    delivered.insert(delivered.end(), {static_cast<uint8_t>(b.type), static_cast<uint8_t>(b.type >> 8),
                                       static_cast<uint8_t>(b.size), static_cast<uint8_t>(b.size >> 8)});
    delivered.insert(delivered.end(), payload, payload + b.size);
    try {
      TCheckedReader(*f, b).ReadLayout();
    } catch (const EReadError&) {
    }
    ++n;
  }
  if (ref.end != TReference::Capped) QEL_FUZZ_CHECK(f->BlockSize() == 0);
  if (bExact) QEL_FUZZ_CHECK(n == blocks.size());
  return delivered;
}

}  // namespace
}  // namespace qel::fuzz

using namespace qel;
using namespace qel::fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gInput = new TMemFile("qel-fuzz-in");
  gCopy = new TOutputPath("qel-fuzz-copy");
  gReplay = new TOutputPath("qel-fuzz-replay");
  std::atexit([] {
    delete gCopy;
    delete gReplay;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TFuzzInput in = DecodeInput(data, size, 256u << 10);  // no continuation files here
  gInput->Set(in.file);
  const TReference ref = Inflate(in.file);
  const std::vector<TRefBlock> blocks = SplitBlocks(ref.content);
  if (FastestInflateEngine() == TInflateEngine::Isal) CheckRead(TInflateEngine::Isal, ref, blocks);
  const std::optional<Bytes> delivered = CheckRead(TInflateEngine::Zlib, ref, blocks);
  if (!delivered) return 0;

  // Written again block by block (CopyBlock, header store), and replayed from
  // the header store into a new file, the blocks read come back unchanged.
  TMemoryStream store;
  {
    auto f = TDataFile::CreateLoad(gInput->Path(), TInflateEngine::Zlib);
    auto copy = TDataFile::CreateSave(gCopy->Path());
    if (!f->IsLoadOk()) std::abort();
    while (f->ReadBlock()) {
      copy->CopyBlock(*f);
      copy->storeBufStream(store);
      copy->WriteBlock();
    }
    copy->Close();
  }
  auto replay = TDataFile::CreateSave(gReplay->Path());
  store.SetPosition(0);
  while (replay->restoreBufStream(store)) replay->WriteBlock();
  QEL_FUZZ_CHECK(store.Remaining() == 0);
  replay->Close();
  replay.reset();
  const TReference copied = Inflate(gCopy->Get());
  QEL_FUZZ_CHECK(copied.end == TReference::Complete && copied.content == Inflate(gReplay->Get()).content);
  const size_t head = 4 + kHeaderBlockSize;
  QEL_FUZZ_CHECK(copied.content.size() >= head &&
                 Bytes(copied.content.begin() + head, copied.content.end()) == *delivered);
  return 0;
}
