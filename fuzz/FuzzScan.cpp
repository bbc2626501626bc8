// Fuzz target: the scan pass. The input becomes the file a worker in smRead
// scans to its final answer; the answers must keep the protocol, and what the
// scan found must agree with the blocks plain zlib finds in the file.
#include <algorithm>

#include "fuzz/FuzzCommon.h"
#include "storage/RecordFormat.h"

namespace qel::fuzz {
namespace {
TMemFile* gInput;
}
}  // namespace qel::fuzz

using namespace qel;
using namespace qel::fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gInput = new TMemFile("qel-fuzz-scan");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TFuzzInput in = DecodeInput(data, size, 256u << 10);  // no continuation files here
  gInput->Set(in.file);
  TChannelList job;
  job.sInpFile = gInput->Path();
  const TRunResult r = RunWorker(TSplitMode::smRead, job, in.stopAt);
  QEL_FUZZ_CHECK(r.code != rcOutputFailed && r.code != rcSameFile);

  // A completed scan of a complete stream whose rows all fit their
  // definitions read every block after the header and made one channel per
  // module entry, a module block that repeats the last one adding none.
  const TReference ref = Inflate(in.file);
  if (r.code == rcScanDone && ref.end == TReference::Complete && r.stats.InputEnd.kind == TInputEndKind::Complete) {
    const std::vector<TRefBlock> blocks = SplitBlocks(ref.content);
    QEL_FUZZ_CHECK(r.stats.BlocksRead + 1 == static_cast<int64_t>(blocks.size()));
    int64_t modules = 0;
    const TRefBlock* last = nullptr;
    for (size_t i = 1; i < blocks.size(); ++i) {
      const TRefBlock& b = blocks[i];
      if (b.type != btModules) continue;
      const bool bRepeat = last && last->size == b.size && std::equal(b.payload, b.payload + b.size, last->payload);
      last = &b;
      if (bRepeat) continue;
      for (size_t p = 0; p + 1 < b.size; ++modules) p += 2 + LoadWord(b.payload + p);
    }
    QEL_FUZZ_CHECK(job.Count() == modules);
  }
  // Rows that do not fit their definitions end the scan before the input's end.
  if (r.stats.InputEnd.kind == TInputEndKind::Definitions) {
    QEL_FUZZ_CHECK(r.code == rcScanDone && !r.stats.InputEnd.sCause.empty());
    if (ref.end == TReference::Complete) {
      QEL_FUZZ_CHECK(r.stats.BlocksRead + 1 <= static_cast<int64_t>(SplitBlocks(ref.content).size()));
    }
  }
  int64_t counted = 0;
  for (int i = 0; i < job.Count(); ++i) {
    QEL_FUZZ_CHECK(job.GetItem(i).Amount >= 0);
    counted += job.GetItem(i).Amount;
  }
  QEL_FUZZ_CHECK(counted <= r.stats.Values);
  if (r.stats.bRowSeen) QEL_FUZZ_CHECK(job.FirstTime <= job.LastTime && job.FirstTime >= 0.0);
  return 0;
}
