// Fuzz target: the split pass (smAutoSplit) into a temporary folder with the
// smallest row limit, so that inputs with many rows open continuation files.
// Whatever the result, every output file must be a complete zlib stream that
// the reader reads to its end; the rows must add up to the values written and
// every file but the last must hold more rows than the limit.
#include <dirent.h>
#include <stdlib.h>

#include <cstring>

#include "fuzz/FuzzCommon.h"
#include "storage/DataFile.h"
#include "storage/RecordFormat.h"

namespace qel::fuzz {
namespace {

TMemFile* gInput;
std::string gDir;

void RemoveOutputs() {
  DIR* d = ::opendir(gDir.c_str());
  if (d == nullptr) std::abort();
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] != '.') ::unlink((gDir + "/" + e->d_name).c_str());
  }
  ::closedir(d);
}

Bytes ReadFile(const std::string& path) {
  Bytes bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  QEL_FUZZ_CHECK(f != nullptr);
  uint8_t buf[64 * 1024];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + got);
  std::fclose(f);
  return bytes;
}

}  // namespace
}  // namespace qel::fuzz

using namespace qel;
using namespace qel::fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gInput = new TMemFile("qel-fuzz-split");
  const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string dir = std::string(base) + "/qel-fuzz-split-XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr) std::abort();
  gDir = dir;
  std::atexit([] {
    RemoveOutputs();
    ::rmdir(gDir.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TFuzzInput in = DecodeInput(data, size);
  gInput->Set(in.file);
  TChannelList job;
  job.sInpFile = gInput->Path();
  job.sOutFile = gDir + "/out.qel";
  job.MaxFileAmount = 1;  // raised to the smallest limit the pass allows
  const TRunResult r = RunWorker(TSplitMode::smAutoSplit, job, in.stopAt);
  QEL_FUZZ_CHECK(r.code != rcScanDone && r.code != rcSameFile && r.code != rcOutputFailed);
  QEL_FUZZ_CHECK(job.MaxFileAmount == kMinRowLimit);

  // A data row holds one value per channel that the file's module blocks
  // have declared so far (a later module block that is no repeat appends
  // channels before the rows; repeats are not written).
  int64_t values = 0;
  for (size_t i = 0; i < r.stats.OutFiles.size(); ++i) {
    const Bytes file = ReadFile(r.stats.OutFiles[i]);
    const TReference ref = Inflate(file);
    QEL_FUZZ_CHECK(ref.end == TReference::Complete);
    const std::vector<TRefBlock> blocks = SplitBlocks(ref.content);
    size_t used = 0;
    size_t width = 0;
    int64_t rows = 0;
    for (const TRefBlock& b : blocks) {
      used += 4 + b.size;
      if (b.type == btModules) {
        for (size_t p = 0; p + 1 < b.size; ++width) p += 2 + LoadWord(b.payload + p);
      }
      if (b.type != btData) continue;
      QEL_FUZZ_CHECK(width > 0 && b.size % (8 + 4 * width) == 0);
      rows += b.size / (8 + 4 * width);
      values += static_cast<int64_t>(b.size / (8 + 4 * width) * width);
    }
    QEL_FUZZ_CHECK(used == ref.content.size());  // nothing but whole blocks
    if (i + 1 < r.stats.OutFiles.size()) QEL_FUZZ_CHECK(rows > kMinRowLimit);

    // The container reads each file to its end.
    auto f = TDataFile::CreateLoad(r.stats.OutFiles[i]);
    QEL_FUZZ_CHECK(f->IsLoadOk());
    size_t n = 1;
    while (f->ReadBlock()) ++n;
    QEL_FUZZ_CHECK(n == blocks.size());
  }
  // Rows of a block cut short by an error are counted but never written.
  QEL_FUZZ_CHECK(r.code == rcSplitDone ? values == r.stats.Values : values <= r.stats.Values);
  RemoveOutputs();
  return 0;
}
