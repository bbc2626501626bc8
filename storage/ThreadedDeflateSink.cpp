#include "storage/ThreadedDeflateSink.h"

#include <exception>

#include "storage/DeflateSink.h"
#include "storage/Errors.h"

namespace qel {
namespace {

constexpr size_t kWriteChunk = 256 * 1024;  // bytes per hand-over
constexpr size_t kMaxQueued = 3;            // chunks waiting for the writer thread

}  // namespace

TThreadedDeflateSink::TThreadedDeflateSink(const std::string& sFileName, TNameOrigin origin)
    : TThreadedDeflateSink(sFileName, std::make_unique<TDeflateSink>(sFileName, origin)) {}

TThreadedDeflateSink::TThreadedDeflateSink(const std::string& sFileName, std::unique_ptr<TByteSink> serial)
    : TChunkedSink(sFileName, kWriteChunk), FSink(std::move(serial)) {
  FChunk.reserve(kWriteChunk);
  FWriter = std::thread(&TThreadedDeflateSink::WriterLoop, this);
}

TThreadedDeflateSink::~TThreadedDeflateSink() {
  StopWriter();  // the writer finishes the stream unless a write failed
  // FSink's destructor closes the file.
}

// Queues the full chunk for the writer thread, waiting while the queue is
// full; takes a spare chunk to fill next. Raises the writer's failure.
void TThreadedDeflateSink::HandOver() {
  std::unique_lock lock(FMutex);
  FChanged.wait(lock, [&] { return FQueue.size() < kMaxQueued || FFailed; });
  if (FFailed) {
    lock.unlock();
    RaiseFailure();
  }
  FQueue.push_back(std::move(FChunk));
  if (FSpare.empty()) {
    FChunk = std::vector<uint8_t>();
  } else {
    FChunk = std::move(FSpare.back());
    FSpare.pop_back();
  }
  FChunk.clear();
  FChunk.reserve(kWriteChunk);
  FChanged.notify_all();
}

// Writer thread: deflates the queued chunks in order and, once no more will
// come, finishes the stream and closes the file. After a failure it only
// drains the queue so that the producer never waits forever.
void TThreadedDeflateSink::WriterLoop() {
  for (;;) {
    std::vector<uint8_t> chunk;
    bool bFailed;
    {
      std::unique_lock lock(FMutex);
      FChanged.wait(lock, [&] { return !FQueue.empty() || FClosing; });
      if (FQueue.empty()) break;  // closing and drained
      chunk = std::move(FQueue.front());
      FQueue.pop_front();
      bFailed = FFailed || FAbandoned;
    }
    if (!bFailed) {
      try {
        FSink->Write(chunk.data(), chunk.size());
      } catch (const EQelError& e) {
        Fail(e.what(), e.Cause());
      } catch (const std::exception& e) {
        Fail(e.what());
      }
    }
    std::lock_guard lock(FMutex);
    chunk.clear();
    FSpare.push_back(std::move(chunk));
    FChanged.notify_all();
  }
  bool bFailed;
  {
    std::lock_guard lock(FMutex);
    bFailed = FFailed || FAbandoned;
  }
  if (!bFailed) {
    try {
      FSink->Finish();
    } catch (const EQelError& e) {
      Fail(e.what(), e.Cause());
    } catch (const std::exception& e) {
      Fail(e.what());
    }
  }
}

// Hands over the last partial chunk, tells the writer that no more will come
// and waits for it. Never throws; failures stay recorded.
void TThreadedDeflateSink::StopWriter() noexcept {
  if (!FWriter.joinable()) return;
  {
    std::unique_lock lock(FMutex);
    if (!FChunk.empty() && !FFailed && !FAbandoned) {
      FChanged.wait(lock, [&] { return FQueue.size() < kMaxQueued || FFailed; });
      if (!FFailed) FQueue.push_back(std::move(FChunk));
    }
    FClosing = true;
    FChanged.notify_all();
  }
  FWriter.join();
}

void TThreadedDeflateSink::Abandon() noexcept {
  if (FFinished) return;
  FFinished = true;
  {
    std::lock_guard lock(FMutex);
    FAbandoned = true;
    FChanged.notify_all();
  }
  StopWriter();
  if (FSink) FSink->Abandon();
}

void TThreadedDeflateSink::Finish() {
  if (FAbandoned) throw EWriteError("Cannot write file \"" + FFileName + "\": abandoned unfinished");
  if (FFinished) {
    if (FFailed) RaiseFailure();
    return;
  }
  FFinished = true;
  StopWriter();
  if (FFailed) {
    FSink.reset();  // closes the file; a failed sink finishes nothing more
    RaiseFailure();
  }
}

}  // namespace qel
