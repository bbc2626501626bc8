#include "storage/ParallelDeflateSink.h"

#include <algorithm>
#include <exception>

#include "storage/Errors.h"
#include "storage/SysError.h"

namespace qel {

TParallelDeflateSink::TParallelDeflateSink(const std::string& sFileName, int threads, TNameOrigin origin)
    : TChunkedSink(sFileName, kChunkBytes),
      FFile(std::make_unique<TOutputFile>(sFileName, origin)),
      FFilling(std::make_unique<TJob>()) {
  const int n = std::max(1, threads);
  FMaxInFlight = 2 * static_cast<size_t>(n) + 1;
  FFilling->in.reserve(kChunkBytes);
  try {
    for (int i = 0; i < n; ++i) FThreads.emplace_back(&TParallelDeflateSink::CompressLoop, this);
  } catch (...) {
    StopThreads();
    FFile->Discard();
    throw EFCreateError("Cannot create file \"" + sFileName + "\": no thread can be started");
  }
}

TParallelDeflateSink::~TParallelDeflateSink() {
  if (!FFinished) {
    FFinished = true;
    try {
      FinishStream();
    } catch (...) {
      // Quiet by contract: callers that care call Finish themselves.
    }
  }
  StopThreads();
  FFile->Discard();  // nothing after a successful move to the name
}

void TParallelDeflateSink::Abandon() noexcept {
  if (FFinished) return;
  FFinished = true;
  Fail("Cannot write file \"" + FFileName + "\": abandoned unfinished");
  StopThreads();
  FFile->Discard();
}

// Caller's thread: queues the chunk being filled (full, or the last one) and
// starts the next with the end of this one as its dictionary. Waits while
// too many chunks are in flight; raises a recorded failure.
void TParallelDeflateSink::HandOver() {
  std::unique_ptr<TJob> next;
  {
    std::unique_lock lock(FMutex);
    FChanged.wait(lock, [&] { return FInFlight.size() < FMaxInFlight || FFailed; });
    if (FFailed) {
      lock.unlock();
      RaiseFailure();
    }
    if (!FSpare.empty()) {
      next = std::move(FSpare.back());
      FSpare.pop_back();
    }
  }
  if (!next) next = std::make_unique<TJob>();
  // The job is not shared yet: its input may still be read here. Only full
  // chunks have a successor, so the window lies within this chunk.
  const std::vector<uint8_t>& in = FFilling->in;
  const size_t dict = std::min(in.size(), kDictBytes);
  next->dict.assign(in.end() - static_cast<std::ptrdiff_t>(dict), in.end());
  next->in.clear();
  next->in.reserve(kChunkBytes);
  next->bDone = false;
  FFilling->seq = FNextSeq++;
  {
    std::lock_guard lock(FMutex);
    FWaiting.push_back(FFilling.get());
    FInFlight.push_back(std::move(FFilling));
    FChanged.notify_all();
  }
  FFilling = std::move(next);
}

// A compressing thread: deflates waiting chunks until no more will come, and
// writes every chunk whose turn has come.
void TParallelDeflateSink::CompressLoop() {
  z_stream stream{};
  const bool bInit = deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  if (!bInit) Fail("Cannot write file \"" + FFileName + "\": zlib initialisation failed");
  for (;;) {
    TJob* job;
    bool bFailed;
    {
      std::unique_lock lock(FMutex);
      FChanged.wait(lock, [&] { return !FWaiting.empty() || FClosing; });
      if (FWaiting.empty()) break;  // closing and drained
      job = FWaiting.front();
      FWaiting.pop_front();
      bFailed = FFailed;
    }
    if (!bFailed && bInit) {
      try {
        Compress(stream, *job);
      } catch (const std::exception& e) {
        Fail(std::string("Cannot write file \"") + FFileName + "\": " + e.what());
      }
    }
    {
      std::lock_guard lock(FMutex);
      job->bDone = true;
    }
    WriteReady();
  }
  if (bInit) deflateEnd(&stream);
}

// One chunk into raw deflate data that ends on a byte boundary (sync flush),
// and its own Adler-32.
void TParallelDeflateSink::Compress(z_stream& stream, TJob& job) {
  if (deflateReset(&stream) != Z_OK) throw std::runtime_error("compressor state error");
  if (!job.dict.empty() && deflateSetDictionary(&stream, job.dict.data(), static_cast<uInt>(job.dict.size())) != Z_OK) {
    throw std::runtime_error("compressor state error");
  }
  job.out.resize(deflateBound(&stream, job.in.size()) + 64);
  stream.next_in = job.in.data();
  stream.avail_in = static_cast<uInt>(job.in.size());
  size_t used = 0;
  for (;;) {
    stream.next_out = job.out.data() + used;
    stream.avail_out = static_cast<uInt>(job.out.size() - used);
    if (deflate(&stream, Z_SYNC_FLUSH) == Z_STREAM_ERROR) throw std::runtime_error("compressor state error");
    used = job.out.size() - stream.avail_out;
    if (stream.avail_out != 0) break;  // all input taken and flushed
    job.out.resize(job.out.size() * 2);
  }
  job.out.resize(used);
  job.adler = adler32(1, job.in.data(), static_cast<uInt>(job.in.size()));
}

// Writes the finished chunks whose turn has come, in order; whichever thread
// holds FWriteMutex does it. After a failure the chunks are only dropped.
void TParallelDeflateSink::WriteReady() {
  std::lock_guard order(FWriteMutex);
  for (;;) {
    TJob* job;
    bool bFailed;
    {
      std::lock_guard lock(FMutex);
      if (FInFlight.empty() || !FInFlight.front()->bDone) return;
      job = FInFlight.front().get();
      bFailed = FFailed;
    }
    if (!bFailed) {
      try {
        if (!FHeaderWritten) {
          const uint8_t header[2] = {0x78, 0x01};
          WriteAll(header, sizeof header);
          FHeaderWritten = true;
        }
        WriteAll(job->out.data(), job->out.size());
        FAdler = adler32_combine(FAdler, job->adler, static_cast<z_off_t>(job->in.size()));
      } catch (const EWriteError& e) {
        Fail(e.what(), e.Cause());
      }
    }
    ++FNextWrite;
    std::lock_guard lock(FMutex);
    std::unique_ptr<TJob> done = std::move(FInFlight.front());
    FInFlight.pop_front();
    done->in.clear();
    done->out.clear();
    FSpare.push_back(std::move(done));
    FChanged.notify_all();
  }
}

void TParallelDeflateSink::WriteAll(const uint8_t* p, size_t n) {
  if (const int err = WriteAllTo(FFile->File(), p, n))
    throw SysFailure<EWriteError>("Cannot write file", FFileName, err);
}

// Tells the threads that no more chunks will come and waits for them.
void TParallelDeflateSink::StopThreads() noexcept {
  {
    std::lock_guard lock(FMutex);
    FClosing = true;
    FChanged.notify_all();
  }
  for (std::thread& t : FThreads) {
    if (t.joinable()) t.join();
  }
  FThreads.clear();
}

// Caller's thread: the last chunk, every chunk on disk, then the end of the
// stream (an empty final block and the Adler-32, big-endian) and the close.
// Raises the first failure.
void TParallelDeflateSink::FinishStream() {
  bool bFailed;
  {
    std::lock_guard lock(FMutex);
    bFailed = FFailed;
  }
  if (!bFailed && !FFilling->in.empty()) HandOver();
  StopThreads();
  WriteReady();  // nothing is left normally: each thread writes after its chunk
  {
    std::lock_guard lock(FMutex);
    bFailed = FFailed;
  }
  if (bFailed) {
    FFile->Discard();
    RaiseFailure();
  }
  try {
    std::vector<uint8_t> tail;
    if (!FHeaderWritten) tail = {0x78, 0x01};
    FHeaderWritten = true;
    const uint8_t end[6] = {0x03,
                            0x00,
                            static_cast<uint8_t>(FAdler >> 24),
                            static_cast<uint8_t>(FAdler >> 16),
                            static_cast<uint8_t>(FAdler >> 8),
                            static_cast<uint8_t>(FAdler)};
    tail.insert(tail.end(), end, end + sizeof end);
    WriteAll(tail.data(), tail.size());
    FFile->Commit();
  } catch (const EWriteError& e) {
    Fail(e.what(), e.Cause());
    FFile->Discard();
    RaiseFailure();
  }
}

void TParallelDeflateSink::Finish() {
  if (FFinished) {
    if (!FFinishedOk) RaiseFailure();
    return;
  }
  FFinished = true;
  FinishStream();
  FFinishedOk = true;
}

}  // namespace qel
