// The compressed file streams under a TDataFile: an inflater reading from a
// file and a zlib deflater writing to one. Both own their file descriptor and
// their codec state, and end both on every path.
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

#include "storage/StorageOptions.h"

struct inflate_state;

namespace qel {

// Which inflate implementation reads a file. ISA-L's is about twice as fast
// as zlib's and is used when the build found it; both read the same streams.
// The engine containers use unless told otherwise: ISA-L when present. Tests
// and the benchmark switch it to compare both paths.
TInflateEngine DefaultInflateEngine();
void SetDefaultInflateEngine(TInflateEngine engine);

// Decompressed bytes of one zlib stream in a file. Bytes after the end of the
// stream are ignored. Damaged data, a read error and a stream cut off before
// its end all end the bytes: Read then delivers fewer than asked and
// everything after is empty. Never throws after construction.
class TInflateSource {
 public:
  // Throws EFOpenError when the file cannot be opened or is a folder.
  explicit TInflateSource(const std::string& sFileName, TInflateEngine engine = DefaultInflateEngine());
  ~TInflateSource();
  TInflateSource(const TInflateSource&) = delete;
  TInflateSource& operator=(const TInflateSource&) = delete;

  // Copies up to n decompressed bytes into dst; returns the count copied.
  size_t Read(uint8_t* dst, size_t n);
  // Compressed bytes consumed so far, and the file's size.
  uint64_t CompressedPos() const { return FConsumed; }
  uint64_t FileSize() const { return FFileSize; }
  void Close();

 private:
  bool Refill();       // false once the stream has ended or failed
  bool ReadInput();    // false at the end of the file or on a read error
  void InflateZlib();  // one step of each engine into FOut
  void InflateIsal();

  TInflateEngine FEngine;
  int FFd = -1;
  uint64_t FFileSize = 0;
  uint64_t FConsumed = 0;  // compressed bytes handed to the engine and used
  z_stream FStream{};
  std::unique_ptr<inflate_state> FIsal;
  bool FStreamOpen = false;
  bool FDone = false;  // end of stream, damage, cut-off tail or read error
  std::vector<uint8_t> FIn;
  uint8_t* FInNext = nullptr;  // unconsumed input
  size_t FInAvail = 0;
  std::vector<uint8_t> FOut;
  size_t FOutHead = 0;  // next byte to deliver in FOut
  size_t FOutTail = 0;  // end of valid bytes in FOut
};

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
