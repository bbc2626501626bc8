// Fuzz target: a merge of a few small recordings keeps its promises. The
// input bytes are a recipe: the first byte chooses the channel set, whether
// overlapping rows are kept and how many inputs there are (1 to 3); each
// input is then a few definition blocks (module, sensor and unit names from a
// tiny alphabet, so that inputs share channels, differ in one, or repeat a
// name), data blocks at the width declared or beside it, from a start that
// may or may not overlap the others', and a start time.
//
// For every recipe: a refused merge leaves no output; a merge that succeeds
// writes a complete record file whose rows read back as many as written and
// with the digest it reported; with the same channels or their union it
// writes every row of every input (a row of an input holds a value in one of
// its channels, all of which the output has), in time order when the
// overlapping rows were kept and each input's rows are in time order.
#include <bit>
#include <filesystem>

#include "fuzz/FuzzCommon.h"
#include "storage/ByteOrder.h"
#include "storage/RecordFormat.h"

namespace qel::fuzz {
namespace {

TMemFile* gInputs[3];
TOutputPath* gOutput;

void PutWord(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutString(Bytes& b, std::string_view s) {
  PutWord(b, static_cast<uint16_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}
template <typename T>
void Put(Bytes& b, T v) {
  uint8_t raw[sizeof(T)];
  StoreLittle(raw, v);
  b.insert(b.end(), raw, raw + sizeof(T));
}
void Block(Bytes& content, uint16_t type, const Bytes& payload) {
  if (payload.empty()) return;
  PutWord(content, type);
  PutWord(content, static_cast<uint16_t>(payload.size()));
  content.insert(content.end(), payload.begin(), payload.end());
}

constexpr std::string_view kNames[] = {"A", "B", "C", "A"};

// One recording from the recipe: up to 10 steps.
Bytes Build(TRecipe& r) {
  Bytes content;
  Bytes header;
  PutString(header, kSignature);
  PutWord(header, kHeaderWord1);
  PutWord(header, kHeaderWord2);
  Block(content, btHeader, header);
  int declared = 0;
  double time = 1.0 + (r.Next() % 4) * (30.0 / 86400.0);
  for (int step = 0; step < 10 && r.More(); ++step) {
    const uint8_t op = r.Next();
    Bytes payload;
    switch (op % 6) {
      case 0: {
        const int entries = 1 + r.Next() % 3;
        for (int i = 0; i < entries; ++i) PutString(payload, kNames[r.Next() % std::size(kNames)]);
        Block(content, btModules, payload);
        declared += entries;
        break;
      }
      case 1:
      case 2:
        for (int i = 0; i < declared; ++i) PutString(payload, kNames[r.Next() % std::size(kNames)]);
        Block(content, op % 6 == 1 ? btSensorNames : btUnits, payload);
        break;
      case 3:
      case 4: {
        const int width = std::max(0, declared + (op % 6 == 4 ? (r.Next() % 3) - 1 : 0));
        for (int rows = 1 + r.Next() % 5; rows > 0; --rows) {
          Put<double>(payload, time);
          time += (1 + r.Next() % 20) / 86400.0;
          for (int c = 0; c < width; ++c) {
            const uint8_t v = r.Next();
            Put<uint32_t>(payload, v >= 0xF0 ? 0xFFFFFFFFu : std::bit_cast<uint32_t>(v * 0.25f));
          }
        }
        Block(content, btData, payload);
        break;
      }
      case 5:
        Put<double>(payload, 9000.5 + r.Next());
        Block(content, btStartTime, payload);
        break;
    }
  }
  return Deflate(content, 1);
}

// The rows' times of a record file in its order.
struct TTimes final : TRowReceiver {
  std::vector<int64_t> times;
  void TakeRows(std::span<const int64_t> timesMs, std::span<const float>) override {
    times.insert(times.end(), timesMs.begin(), timesMs.end());
  }
};

bool RowsInTimeOrder(const std::string& path) {
  TTimes times;
  TChannelList read;
  read.sInpFile = path;
  read.OutFormat = TOutputFormat::Rows;
  read.Rows = &times;
  QEL_FUZZ_CHECK(RunWorker(TSplitMode::smAutoSplit, read, 0).code == rcSplitDone);
  return std::is_sorted(times.times.begin(), times.times.end());
}

// Rows and digest of a record file, every channel (what a split keeps).
TRunResult Digest(const std::string& path) {
  TChannelList job;
  job.sInpFile = path;
  job.OutFormat = TOutputFormat::Digest;
  return RunWorker(TSplitMode::smAutoSplit, job, 0);
}

}  // namespace
}  // namespace qel::fuzz

using namespace qel;
using namespace qel::fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (TMemFile*& input : gInputs) input = new TMemFile("qel-fuzz-merge");
  gOutput = new TOutputPath("qel-fuzz-merge");
  std::atexit([] { delete gOutput; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t options = data[0];
  TRecipe recipe(data + 1, size - 1);
  const auto set = static_cast<TChannelSet>(options % 3);
  const bool bKeep = ((options >> 2) & 1) != 0;
  const size_t count = 1 + (options >> 3) % 3;
  std::vector<std::string> inputs;
  int64_t rowsIn = 0;
  bool bInputsInOrder = true;  // each input's rows in time order (rows read at a wrong width are not)
  for (size_t i = 0; i < count; ++i) {
    gInputs[i]->Set(Build(recipe));
    inputs.push_back(gInputs[i]->Path());
    const TRunResult rows = Digest(inputs.back());
    if (rows.code != rcSplitDone || EndedEarly(rows.stats.InputEnd)) return 0;  // a merge refuses it anyway
    rowsIn += rows.stats.RowsWritten;
    bInputsInOrder = bInputsInOrder && RowsInTimeOrder(inputs.back());
  }
  std::error_code ec;
  std::filesystem::remove(gOutput->Path(), ec);

  TChannelList job;
  job.sOutFile = gOutput->Path();
  job.Merge = {inputs, set, bKeep};
  job.MaxFileAmount = 1 << 30;  // one file
  const TRunResult merged = RunWorker(TSplitMode::smMerge, job, 0);
  if (merged.code != rcSplitDone) {
    QEL_FUZZ_CHECK(!std::filesystem::exists(gOutput->Path()));
    QEL_FUZZ_CHECK(merged.stats.OutFiles.empty());
    return 0;
  }
  QEL_FUZZ_CHECK(merged.stats.OutFiles.size() == 1);
  const TRunResult back = Digest(gOutput->Path());
  QEL_FUZZ_CHECK(back.code == rcSplitDone && back.stats.InputEnd.kind == TInputEndKind::Complete);
  QEL_FUZZ_CHECK(back.stats.RowsWritten == merged.stats.RowsWritten);
  QEL_FUZZ_CHECK(back.stats.RowsDigest == merged.stats.RowsDigest);
  QEL_FUZZ_CHECK(merged.stats.OutFileDigests.size() == 1 && merged.stats.OutFileDigests[0] == merged.stats.RowsDigest);
  if (set != TChannelSet::Common) QEL_FUZZ_CHECK(merged.stats.RowsWritten == rowsIn);
  // Kept overlapping rows come out in time order wherever each input's are.
  if (bKeep && bInputsInOrder) QEL_FUZZ_CHECK(RowsInTimeOrder(gOutput->Path()));
  return 0;
}
