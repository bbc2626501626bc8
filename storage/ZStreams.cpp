#include "storage/ZStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "storage/Errors.h"
#include "storage/SysError.h"

namespace qel {
namespace {

constexpr size_t kOutChunk = 128 * 1024;
constexpr size_t kWriteChunk = 256 * 1024;  // threaded writer: bytes per hand-over
constexpr size_t kMaxQueued = 3;            // chunks waiting for the writer thread

std::atomic<TDeflateSink::TMode> gWriteMode{TDeflateSink::TMode::Threaded};

}  // namespace

TDeflateSink::TMode TDeflateSink::DefaultMode() { return gWriteMode.load(std::memory_order_relaxed); }
void TDeflateSink::SetDefaultMode(TMode mode) { gWriteMode.store(mode, std::memory_order_relaxed); }

TDeflateSink::TDeflateSink(const std::string& sFileName, TMode mode)
    : FFileName(sFileName), FMode(mode), FOut(kOutChunk) {
  FFd = ::open(sFileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (FFd < 0) throw EFCreateError(SysError("Cannot create file", sFileName, errno));
  if (deflateInit2(&FStream, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    ::close(FFd);
    FFd = -1;
    throw EFCreateError("Cannot create file \"" + sFileName + "\": zlib initialisation failed");
  }
  FStreamOpen = true;
  if (FMode == TMode::Threaded) {
    FChunk.reserve(kWriteChunk);
    FWriter = std::thread(&TDeflateSink::WriterLoop, this);
  }
}

TDeflateSink::~TDeflateSink() {
  if (FMode == TMode::Threaded) {
    StopWriter();  // the writer finishes the stream unless a write failed
  } else if (!FFinished && !FFailed) {
    try {
      FinishStream();
    } catch (...) {
      // Quiet by contract: callers that care call Finish themselves.
    }
  }
  Release();
}

void TDeflateSink::Release() noexcept {
  if (FStreamOpen) deflateEnd(&FStream);
  FStreamOpen = false;
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
}

void TDeflateSink::Fail(const std::string& sMessage) {
  std::lock_guard lock(FMutex);
  if (!FFailed) FFailure = sMessage;
  FFailed = true;
  FChanged.notify_all();
}

void TDeflateSink::RaiseFailure() {
  std::string message;
  {
    std::lock_guard lock(FMutex);
    message = FFailure.empty() ? "Cannot write file \"" + FFileName + "\"" : FFailure;
  }
  throw EWriteError(message);
}

void TDeflateSink::Flush(size_t n) {
  const uint8_t* p = FOut.data();
  while (n > 0) {
    const ssize_t put = ::write(FFd, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      const std::string message = SysError("Cannot write file", FFileName, put < 0 ? errno : EIO);
      Fail(message);
      throw EWriteError(message);
    }
    p += put;
    n -= static_cast<size_t>(put);
  }
}

// Runs deflate until it has taken all input (Z_NO_FLUSH) or written the end
// of the stream (Z_FINISH). Output collects in FOut and goes to the file only
// when FOut is full or the stream ends, so small blocks cost no system call.
void TDeflateSink::Deflate(const uint8_t* src, size_t n, int flush) {
  do {
    const size_t k = std::min<size_t>(n, 1u << 30);  // avail_in is 32-bit
    FStream.next_in = const_cast<Bytef*>(src);
    FStream.avail_in = static_cast<uInt>(k);
    src += k;
    n -= k;
    const int pass = n == 0 ? flush : Z_NO_FLUSH;
    for (;;) {
      FStream.next_out = FOut.data() + FOutUsed;
      FStream.avail_out = static_cast<uInt>(FOut.size() - FOutUsed);
      const int rc = deflate(&FStream, pass);
      if (rc == Z_STREAM_ERROR) {
        const std::string message = "Cannot write file \"" + FFileName + "\": compressor state error";
        Fail(message);
        throw EWriteError(message);
      }
      FOutUsed = FOut.size() - FStream.avail_out;
      const bool bFull = FStream.avail_out == 0;
      const bool bEnd = pass == Z_FINISH && rc == Z_STREAM_END;
      if (bFull || bEnd) {
        Flush(FOutUsed);
        FOutUsed = 0;
      }
      if (pass == Z_FINISH ? bEnd : (FStream.avail_in == 0 && !bFull)) break;
    }
  } while (n > 0);
}

// Writes the trailer and closes the file; raises on any failure.
void TDeflateSink::FinishStream() {
  Deflate(nullptr, 0, Z_FINISH);
  deflateEnd(&FStream);
  FStreamOpen = false;
  const int fd = FFd;
  FFd = -1;
  if (::close(fd) != 0) {
    const std::string message = SysError("Cannot close file", FFileName, errno);
    Fail(message);
    throw EWriteError(message);
  }
}

void TDeflateSink::Write(const void* src, size_t n) {
  if (FFinished) throw EWriteError("Cannot write file \"" + FFileName + "\": stream is closed");
  const auto* p = static_cast<const uint8_t*>(src);
  if (FMode == TMode::Serial) {
    if (FFailed) RaiseFailure();
    Deflate(p, n, Z_NO_FLUSH);
    return;
  }
  while (n > 0) {
    const size_t k = std::min(n, kWriteChunk - FChunk.size());
    FChunk.insert(FChunk.end(), p, p + k);
    p += k;
    n -= k;
    if (FChunk.size() == kWriteChunk) HandOver();
  }
}

// Queues the full chunk for the writer thread, waiting while the queue is
// full; takes a spare chunk to fill next. Raises the writer's failure.
void TDeflateSink::HandOver() {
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
void TDeflateSink::WriterLoop() {
  for (;;) {
    std::vector<uint8_t> chunk;
    bool bFailed;
    {
      std::unique_lock lock(FMutex);
      FChanged.wait(lock, [&] { return !FQueue.empty() || FClosing; });
      if (FQueue.empty()) break;  // closing and drained
      chunk = std::move(FQueue.front());
      FQueue.pop_front();
      bFailed = FFailed;
    }
    if (!bFailed) {
      try {
        Deflate(chunk.data(), chunk.size(), Z_NO_FLUSH);
      } catch (const std::exception&) {
        // Fail() has recorded it.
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
    bFailed = FFailed;
  }
  if (!bFailed) {
    try {
      FinishStream();
    } catch (const std::exception&) {
      // Fail() has recorded it.
    }
  }
}

// Hands over the last partial chunk, tells the writer that no more will come
// and waits for it. Never throws; failures stay recorded.
void TDeflateSink::StopWriter() noexcept {
  if (!FWriter.joinable()) return;
  {
    std::unique_lock lock(FMutex);
    if (!FChunk.empty() && !FFailed) {
      FChanged.wait(lock, [&] { return FQueue.size() < kMaxQueued || FFailed; });
      if (!FFailed) FQueue.push_back(std::move(FChunk));
    }
    FClosing = true;
    FChanged.notify_all();
  }
  FWriter.join();
}

void TDeflateSink::Finish() {
  if (FFinished) {
    if (FFailed) RaiseFailure();
    return;
  }
  FFinished = true;
  if (FMode == TMode::Threaded) {
    StopWriter();
  } else if (!FFailed) {
    try {
      FinishStream();
    } catch (const std::exception&) {
      // recorded by Fail()
    }
  }
  if (FFailed) {
    Release();
    RaiseFailure();
  }
}

}  // namespace qel
