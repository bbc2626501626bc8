// The compressed file stream a writing TDataFile writes through: a zlib
// deflater writing to a file. It owns its file descriptor and its codec
// state, and ends both on every path.
#pragma once

#include <zlib.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qel {

// A zlib stream (level 1, window 15, memory level 8, default strategy) written
// to a new file. Every file it writes begins with 0x78 0x01.
//
// Threaded mode compresses on a writer thread of its own: Write only copies
// into a chunk and hands full chunks over through a queue of a few chunks, so
// composing blocks and deflating them overlap. The bytes on disk are the same
// in both modes (deflate's output does not depend on how its input is fed).
// A write error on the writer thread surfaces from a later Write or from
// Finish.
class TDeflateSink {
 public:
  enum class TMode { Serial, Threaded };
  // The mode containers use unless told otherwise: Threaded. Tests and the
  // benchmark switch it to compare both.
  static TMode DefaultMode();
  static void SetDefaultMode(TMode mode);
  // Throws EFCreateError when the file cannot be created.
  explicit TDeflateSink(const std::string& sFileName, TMode mode = DefaultMode());
  // Finishes quietly when Finish was not called; never throws.
  ~TDeflateSink();
  TDeflateSink(const TDeflateSink&) = delete;
  TDeflateSink& operator=(const TDeflateSink&) = delete;

  // Compresses n bytes; throws EWriteError on a write error (and on every
  // call after one).
  void Write(const void* src, size_t n);
  // Writes the pending bytes and the trailer, then closes the file. Throws
  // EWriteError when any of it fails. Idempotent after success.
  void Finish();

 private:
  void Deflate(const uint8_t* src, size_t n, int flush);
  void Flush(size_t n);
  void FinishStream();
  void Release() noexcept;
  void Fail(const std::string& sMessage);
  [[noreturn]] void RaiseFailure();
  // Threaded mode.
  void HandOver();
  void WriterLoop();
  void StopWriter() noexcept;

  std::string FFileName;
  TMode FMode;
  int FFd = -1;
  z_stream FStream{};
  bool FStreamOpen = false;
  bool FFinished = false;
  std::vector<uint8_t> FOut;
  size_t FOutUsed = 0;  // compressed bytes in FOut not yet written

  // Failure, set by either thread (under FMutex in threaded mode).
  bool FFailed = false;
  std::string FFailure;

  // Threaded mode: the chunk being filled, the queue, and spare chunks.
  std::vector<uint8_t> FChunk;
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::deque<std::vector<uint8_t>> FQueue;
  std::vector<std::vector<uint8_t>> FSpare;
  bool FClosing = false;  // no more chunks will come
  std::thread FWriter;
};

}  // namespace qel
