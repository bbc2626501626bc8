// Fuzz target: a split of some channels reads back as it was promised. The
// input bytes are a recipe, not a file: a few definition blocks (modules,
// sensor names, units, channel integers; names from a tiny alphabet, so that
// blocks of the same bytes, repeats and blocks that keep the same entries
// come often; exact repeats of earlier blocks; a modules block with the byte
// no reader reads after its last entry), data blocks at the width declared
// so far or beside it, a start time, and then the channels to keep.
//
// For every recipe whose scan and split succeed: the output's scan lists
// exactly the kept channels (module, sensor, unit) of the input's scan, reads
// to its end, and its rows are the rows the input holds for those channels,
// time and value bits alike.
#include <algorithm>
#include <bit>
#include <cstring>

#include "fuzz/FuzzCommon.h"
#include "storage/ByteOrder.h"
#include "storage/RecordFormat.h"

namespace qel::fuzz {
namespace {

TMemFile* gInput;
TOutputPath* gOutput;

// The decompressed content of a record file, block by block.
class TContent {
 public:
  TContent() {
    Bytes header;
    PutString(header, kSignature);
    PutWord(header, kHeaderWord1);
    PutWord(header, kHeaderWord2);
    Block(btHeader, header);
  }
  void Block(uint16_t type, const Bytes& payload) {
    if (payload.empty()) return;  // a writer never writes a block of size 0
    PutWord(FBytes, type);
    PutWord(FBytes, static_cast<uint16_t>(payload.size()));
    FBytes.insert(FBytes.end(), payload.begin(), payload.end());
  }
  const Bytes& Get() const { return FBytes; }

  static void PutWord(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>(v >> 8));
  }
  static void PutString(Bytes& b, std::string_view s) {
    PutWord(b, static_cast<uint16_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
  }
  template <typename T>
  static void Put(Bytes& b, T v) {
    uint8_t raw[sizeof(T)];
    StoreLittle(raw, v);
    b.insert(b.end(), raw, raw + sizeof(T));
  }

 private:
  Bytes FBytes;
};

// Names that collide: the empty one reads as a blank, which is another.
constexpr std::string_view kNames[] = {"A", "B", "", " ", "AB", "A"};

Bytes StringsBlock(TRecipe& r, int entries) {
  Bytes b;
  for (int i = 0; i < entries; ++i) TContent::PutString(b, kNames[r.Next() % std::size(kNames)]);
  return b;
}

// Builds the record file of a recipe and returns the byte that chooses the
// channels kept.
Bytes Build(TRecipe& r) {
  TContent content;
  std::vector<std::pair<uint16_t, Bytes>> written;  // per-channel blocks so far, to repeat
  int declared = 0;                                 // module entries so far, as a writer counts them
  double time = 1.0;
  for (int step = 0; step < 16 && r.More(); ++step) {
    const uint8_t op = r.Next();
    uint16_t type = 0;
    Bytes payload;
    switch (op % 8) {
      case 0:
      case 6:
        type = btModules;
        payload = StringsBlock(r, 1 + r.Next() % 3);
        if (op % 8 == 6) payload.push_back(r.Next());  // one byte after the last entry
        break;
      case 1:
        type = btSensorNames;
        payload = StringsBlock(r, r.Next() % 6);
        break;
      case 2:
        type = btUnits;
        payload = StringsBlock(r, r.Next() % 6);
        break;
      case 3:
        type = btChannelIntegers;
        for (int i = r.Next() % 6; i > 0; --i) TContent::Put<int32_t>(payload, r.Next());
        break;
      case 4:
        if (!written.empty()) {
          const auto& again = written[r.Next() % written.size()];
          type = again.first;
          payload = again.second;
        }
        break;
      case 5: {
        const int width = std::max(0, declared + (r.Next() % 3) - 1);
        for (int rows = 1 + r.Next() % 4; rows > 0; --rows) {
          TContent::Put<double>(payload, time);
          time += 1.0 / 86400.0;
          for (int c = 0; c < width; ++c) {
            const uint8_t v = r.Next();
            TContent::Put<uint32_t>(payload, v == 0xFF ? 0xFFFFFFFFu : std::bit_cast<uint32_t>(v * 0.5f));
          }
        }
        content.Block(btData, payload);
        continue;
      }
      case 7:
        TContent::Put<double>(payload, 9000.25);
        content.Block(btStartTime, payload);
        continue;
    }
    if (type == 0 || payload.empty()) continue;
    if (type == btModules) {
      for (size_t p = 0; p + 1 < payload.size(); ++declared) p += 2 + LoadWord(&payload[p]);
    }
    content.Block(type, payload);
    written.emplace_back(type, payload);
  }
  return Deflate(content.Get(), 1);
}

std::string Describe(const TChannel& c) { return c.sModul + "\x1F" + c.sName + "\x1F" + c.sUnit; }

struct TRowsSeen final : TRowReceiver {
  std::vector<int64_t> times;
  std::vector<uint32_t> bits;
  void TakeRows(std::span<const int64_t> timesMs, std::span<const float> values) override {
    times.insert(times.end(), timesMs.begin(), timesMs.end());
    for (const float v : values) bits.push_back(std::bit_cast<uint32_t>(v));
  }
};

}  // namespace
}  // namespace qel::fuzz

using namespace qel;
using namespace qel::fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gInput = new TMemFile("qel-fuzz-subset");
  gOutput = new TOutputPath("qel-fuzz-subset");
  std::atexit([] { delete gOutput; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  TRecipe recipe(data + 1, size - 1);
  gInput->Set(Build(recipe));
  const uint8_t keep = data[0];

  // The scan lists the channels; every other one by the first byte's bits.
  TChannelList job;
  job.sInpFile = gInput->Path();
  if (RunWorker(TSplitMode::smRead, job, 0).code != rcScanDone) return 0;
  std::vector<std::string> listed;
  for (int i = 0; i < job.Count(); ++i) {
    TChannel& c = job.GetItem(i);
    c.bActive = ((keep >> (i % 8)) & 1) != 0;
    if (c.bActive) listed.push_back(Describe(c));
  }

  // What the input holds for them, then the split itself.
  TRowsSeen promised;
  job.OutFormat = TOutputFormat::Rows;
  job.Rows = &promised;
  if (RunWorker(TSplitMode::smSplit, job, 0).code != rcSplitDone) return 0;
  job.OutFormat = TOutputFormat::Record;
  job.Rows = nullptr;
  job.sOutFile = gOutput->Path();
  job.MaxFileAmount = 1 << 30;  // one file
  const TRunResult split = RunWorker(TSplitMode::smSplit, job, 0);
  QEL_FUZZ_CHECK(split.code == rcSplitDone);
  QEL_FUZZ_CHECK(split.stats.RowsWritten == static_cast<int64_t>(promised.times.size()));

  // The output read back: the channels kept, its end, its rows.
  TChannelList back;
  back.sInpFile = gOutput->Path();
  const TRunResult scan = RunWorker(TSplitMode::smRead, back, 0);
  QEL_FUZZ_CHECK(scan.code == rcScanDone);
  QEL_FUZZ_CHECK(scan.stats.InputEnd.kind == TInputEndKind::Complete);
  // (Blocks before the channels may be counted: a names block whose entries
  // belong to channels declared after it keeps them, which every reader drops
  // alike, but without a kept channel before them it has no channel at all.)
  QEL_FUZZ_CHECK(scan.stats.ImplausibleBlocks == 0);
  std::vector<std::string> found;
  for (int i = 0; i < back.Count(); ++i) found.push_back(Describe(back.GetItem(i)));
  QEL_FUZZ_CHECK(found == listed);

  TRowsSeen read;
  back.OutFormat = TOutputFormat::Rows;
  back.Rows = &read;
  QEL_FUZZ_CHECK(RunWorker(TSplitMode::smAutoSplit, back, 0).code == rcSplitDone);
  QEL_FUZZ_CHECK(read.times == promised.times);
  QEL_FUZZ_CHECK(read.bits == promised.bits);
  return 0;
}
