/*
 * Cuts the caller's bytes into chunks of equal size for a derived sink to pass on, and carries the
 * first failure from any thread back to the caller's.
 */
#include "storage/ChunkedSink.h"

#include <algorithm>

#include "storage/Errors.h"

namespace qel {

TChunkedSink::TChunkedSink(const std::string& sFileName, size_t chunkBytes)
    : FFileName(sFileName), FChunkBytes(chunkBytes) {}

void TChunkedSink::Write(const void* src, size_t n) {
  if (FFinished) throw EWriteError("Cannot write file \"" + FFileName + "\": stream is closed");
  const auto* p = static_cast<const uint8_t*>(src);
  while (n > 0) {
    std::vector<uint8_t>& chunk = Filling();  // another one after each hand-over
    // With chunks of 100 bytes and 80 already held, a Write of 50 copies 20, hands over, and puts
    // 30 into the next chunk.
    const size_t k = std::min(n, FChunkBytes - chunk.size());
    chunk.insert(chunk.end(), p, p + k);
    p += k;
    n -= k;
    if (chunk.size() == FChunkBytes) HandOver();
  }
}

void TChunkedSink::Fail(const std::string& sMessage, const std::string& sCause) {
  std::lock_guard lock(FMutex);
  if (!FFailed) {
    FFailure = sMessage;
    FFailureCause = sCause;
  }
  FFailed = true;
  FChanged.notify_all();
}

void TChunkedSink::RaiseFailure() {
  // Copied under the lock, so that the exception is built and thrown without holding it.
  std::string message, cause;
  {
    std::lock_guard lock(FMutex);
    message = FFailure.empty() ? "Cannot write file \"" + FFileName + "\"" : FFailure;
    cause = FFailureCause;
  }
  throw EWriteError(message, FFileName, cause);
}

}  // namespace qel
