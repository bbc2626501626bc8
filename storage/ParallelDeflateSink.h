// The parallel zlib writer under a TDataFile: the family's compression
// (deflate level 1, window 15, memory level 8, default strategy) run on
// several threads, joined into one zlib stream that any zlib reader reads.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "storage/ChunkedSink.h"
#include "storage/OutputFile.h"

namespace qel {

// Write cuts the content into chunks of kChunkBytes (TChunkedSink). Each
// chunk is deflated on its own (raw deflate, primed with the 32 KiB of
// content before it as the dictionary) and ends on a byte boundary with a
// sync flush; the chunks are written in order between the zlib header 0x78
// 0x01 and, at Finish, an empty final block and the Adler-32 of the whole
// content (combined from the chunks' own). The stream decompresses to
// exactly the bytes written; it is a few bytes per chunk larger than
// one-thread deflate and not byte-identical to it (TDeflateSink stays the
// writer for one thread).
//
// Write errors: the first one is kept; a later Write (at a chunk's hand-over)
// and Finish raise it as EWriteError. After a failure the threads only drain
// their work, so a waiting producer is always released.
//
// Memory: at most 2 chunks per thread plus one are in flight, each with its
// compressed bytes: about 3 MiB with 4 threads.
//
// Thread affinity: Write, Finish and the destructor belong to one thread at a
// time (the caller's); the compressing threads are internal and also write
// the compressed chunks to the file, in order, one at a time.
class TParallelDeflateSink final : public TChunkedSink {
 public:
  static constexpr size_t kChunkBytes = 128 * 1024;  // content per chunk
  static constexpr size_t kDictBytes = 32 * 1024;    // deflate's window

  // Creates the file (under its hidden name, TOutputFile) and starts
  // `threads` (>= 1) compressing threads. Throws EFCreateError when the file
  // cannot be created.
  TParallelDeflateSink(const std::string& sFileName, int threads, TNameOrigin origin = TNameOrigin::Given);
  // Finishes the stream quietly when Finish was not called.
  ~TParallelDeflateSink() override;
  TParallelDeflateSink(const TParallelDeflateSink&) = delete;
  TParallelDeflateSink& operator=(const TParallelDeflateSink&) = delete;

  // Hands over the last chunk, waits until every chunk is on disk, writes the
  // end of the stream, closes the file and moves it to its name.
  void Finish() override;
  // Lets the threads drop what is left, then removes the file.
  void Abandon() noexcept override;

 private:
  struct TJob {
    uint64_t seq = 0;
    std::vector<uint8_t> dict;  // the content's last kDictBytes before this chunk
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;  // raw deflate, ends byte-aligned
    uLong adler = 1;           // Adler-32 of `in` alone
    bool bDone = false;        // compressed
  };

  std::vector<uint8_t>& Filling() override { return FFilling->in; }
  void HandOver() override;
  void CompressLoop();
  void Compress(z_stream& stream, TJob& job);
  void WriteReady();
  void WriteAll(const uint8_t* p, size_t n);
  void StopThreads() noexcept;
  void FinishStream();

  std::unique_ptr<TOutputFile> FFile;
  bool FFinishedOk = false;  // Finish succeeded (caller's thread only)

  // Caller's thread only: the chunk being filled and the next job's number.
  std::unique_ptr<TJob> FFilling;
  uint64_t FNextSeq = 0;

  // Under FMutex (TChunkedSink, with the first failure): jobs waiting to be
  // compressed (in order), jobs in flight (every job not yet written, by
  // number), spare jobs for reuse, the end of the input.
  std::deque<TJob*> FWaiting;
  std::deque<std::unique_ptr<TJob>> FInFlight;  // ordered by seq
  std::vector<std::unique_ptr<TJob>> FSpare;
  size_t FMaxInFlight = 0;
  bool FClosing = false;

  // Under FWriteMutex: the file's order. The compressing thread that holds it
  // writes every finished chunk whose turn it is.
  std::mutex FWriteMutex;
  uint64_t FNextWrite = 0;  // number of the next chunk to write
  uLong FAdler = 1;         // Adler-32 of the content written so far
  bool FHeaderWritten = false;

  std::vector<std::thread> FThreads;
};

}  // namespace qel
