#include "storage/ZStreams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "storage/Errors.h"

#ifdef QEL_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#else
struct inflate_state {};  // never created without ISA-L
#endif

namespace qel {
namespace {

constexpr size_t kInChunk = 256 * 1024;
constexpr size_t kOutChunk = 128 * 1024;
constexpr size_t kWriteChunk = 256 * 1024;  // threaded writer: bytes per hand-over
constexpr size_t kMaxQueued = 3;            // chunks waiting for the writer thread

std::string SysError(const char* what, const std::string& sFileName, int err) {
  return std::string(what) + " \"" + sFileName + "\": " + std::strerror(err);
}

}  // namespace

bool HaveIsal() {
#ifdef QEL_HAVE_ISAL
  return true;
#else
  return false;
#endif
}

namespace {
// QEL_INFLATE=zlib reads through zlib even when ISA-L is present (for
// comparing the two; any other value keeps the default).
TInflateEngine InitialInflateEngine() {
  const char* choice = std::getenv("QEL_INFLATE");
  if (choice != nullptr && std::strcmp(choice, "zlib") == 0) return TInflateEngine::Zlib;
  return HaveIsal() ? TInflateEngine::Isal : TInflateEngine::Zlib;
}
std::atomic<TInflateEngine> gInflateEngine{InitialInflateEngine()};
std::atomic<TDeflateSink::TMode> gWriteMode{TDeflateSink::TMode::Threaded};
}  // namespace

TInflateEngine FastestInflateEngine() { return HaveIsal() ? TInflateEngine::Isal : TInflateEngine::Zlib; }
std::optional<TInflateEngine> InflateEngineNamed(std::string_view sName) {
  if (sName == "zlib") return TInflateEngine::Zlib;
  if (sName == "isal" && HaveIsal()) return TInflateEngine::Isal;
  return std::nullopt;
}

TInflateEngine DefaultInflateEngine() { return gInflateEngine.load(std::memory_order_relaxed); }
void SetDefaultInflateEngine(TInflateEngine engine) { gInflateEngine.store(engine, std::memory_order_relaxed); }
TDeflateSink::TMode TDeflateSink::DefaultMode() { return gWriteMode.load(std::memory_order_relaxed); }
void TDeflateSink::SetDefaultMode(TMode mode) { gWriteMode.store(mode, std::memory_order_relaxed); }

// ---------------------------------------------------------------- reading

TInflateSource::TInflateSource(const std::string& sFileName, TInflateEngine engine)
    : FEngine(HaveIsal() ? engine : TInflateEngine::Zlib), FIn(kInChunk), FOut(kOutChunk) {
  FFd = ::open(sFileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (FFd < 0) throw EFOpenError(SysError("Cannot open file", sFileName, errno));
  struct stat st {};
  const bool bStat = ::fstat(FFd, &st) == 0;
  if (!bStat || S_ISDIR(st.st_mode)) {
    const int err = bStat ? EISDIR : errno;
    Close();
    throw EFOpenError(SysError("Cannot open file", sFileName, err));
  }
  FFileSize = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  if (FEngine == TInflateEngine::Zlib) {
    if (inflateInit2(&FStream, 15) != Z_OK) {
      Close();
      throw EFOpenError("Cannot open file \"" + sFileName + "\": zlib initialisation failed");
    }
  } else {
#ifdef QEL_HAVE_ISAL
    FIsal = std::make_unique<inflate_state>();
    isal_inflate_init(FIsal.get());
    FIsal->crc_flag = ISAL_ZLIB;  // zlib wrapper, Adler-32 checked
#endif
  }
  FStreamOpen = true;
}

TInflateSource::~TInflateSource() { Close(); }

void TInflateSource::Close() {
  if (FStreamOpen && FEngine == TInflateEngine::Zlib) inflateEnd(&FStream);
  FStreamOpen = false;
  FIsal.reset();
  FDone = true;
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
}

bool TInflateSource::ReadInput() {
  ssize_t got;
  do {
    got = ::read(FFd, FIn.data(), FIn.size());
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return false;
  FInNext = FIn.data();
  FInAvail = static_cast<size_t>(got);
  return true;
}

void TInflateSource::InflateZlib() {
  FStream.next_in = FInNext;
  FStream.avail_in = static_cast<uInt>(FInAvail);
  FStream.next_out = FOut.data();
  FStream.avail_out = static_cast<uInt>(FOut.size());
  const int rc = inflate(&FStream, Z_NO_FLUSH);
  const size_t used = FInAvail - FStream.avail_in;
  FInNext += used;
  FInAvail -= used;
  FConsumed += used;
  FOutTail = FOut.size() - FStream.avail_out;
  if (rc == Z_STREAM_END) {
    FDone = true;  // bytes after the stream are ignored
  } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
    FDone = true;  // Z_DATA_ERROR, Z_NEED_DICT, Z_MEM_ERROR, Z_STREAM_ERROR
  } else if (used == 0 && FOutTail == 0 && FInAvail != 0) {
    FDone = true;  // no progress with input at hand: treat as damage
  }
}

void TInflateSource::InflateIsal() {
#ifdef QEL_HAVE_ISAL
  inflate_state& st = *FIsal;
  st.next_in = FInNext;
  st.avail_in = static_cast<uint32_t>(FInAvail);
  st.next_out = FOut.data();
  st.avail_out = static_cast<uint32_t>(FOut.size());
  const int rc = isal_inflate(&st);
  // On some damaged streams isal_inflate hands back an avail_in larger than it
  // was given; count nothing as used then (the stream is over anyway).
  const size_t used = st.avail_in <= FInAvail ? FInAvail - st.avail_in : 0;
  FInNext += used;
  FInAvail -= used;
  FConsumed += used;
  FOutTail = FOut.size() - st.avail_out;
  if (st.block_state == ISAL_BLOCK_FINISH) {
    FDone = true;  // bytes after the stream are ignored
  } else if (rc < 0 || rc == ISAL_NEED_DICT) {
    FDone = true;  // invalid block, symbol, distance, wrapper or checksum
  } else if (used == 0 && FOutTail == 0 && FInAvail != 0) {
    FDone = true;
  }
#endif
}

// Produces more decompressed bytes into FOut (which the caller has drained).
// Every way the stream can stop (its end, damaged data, a file that ends
// before the stream does, a read error) sets FDone: the reader then sees the
// end of the blocks. Input is read only when the engine has used all it had
// and still left room in FOut; a full FOut means more output may be pending.
bool TInflateSource::Refill() {
  FOutHead = FOutTail = 0;
  bool bNeedInput = FInAvail == 0;
  while (!FDone && FOutTail == 0) {
    if (bNeedInput && FInAvail == 0 && !ReadInput()) {
      FDone = true;  // cut-off tail or read error
      break;
    }
    if (FEngine == TInflateEngine::Zlib) {
      InflateZlib();
    } else {
      InflateIsal();
    }
    bNeedInput = FOutTail < FOut.size();
  }
  return FOutTail != 0;
}

size_t TInflateSource::Read(uint8_t* dst, size_t n) {
  size_t done = 0;
  while (done < n) {
    if (FOutHead == FOutTail && !Refill()) break;
    const size_t k = std::min(n - done, FOutTail - FOutHead);
    std::memcpy(dst + done, FOut.data() + FOutHead, k);
    FOutHead += k;
    done += k;
  }
  return done;
}

// ---------------------------------------------------------------- writing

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
