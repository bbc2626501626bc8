// What the sinks that deflate on threads of their own (TThreadedDeflateSink,
// TParallelDeflateSink) share: Write copies the bytes into chunks of a fixed
// size and hands each full one on, and the first failure met on any of their
// threads is kept and raised on the caller's thread. A sink adds what
// happens to a chunk handed on.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "storage/ByteSink.h"

namespace qel {

class TChunkedSink : public TByteSink {
 public:
  // Caller's thread. Copies into the chunk being filled and calls HandOver
  // each time it holds chunkBytes. Throws EWriteError after Finish or
  // Abandon, and whatever HandOver raises.
  void Write(const void* src, size_t n) final;

 protected:
  TChunkedSink(const std::string& sFileName, size_t chunkBytes);
  TChunkedSink(const TChunkedSink&) = delete;
  TChunkedSink& operator=(const TChunkedSink&) = delete;

  // Caller's thread: the chunk being filled (fewer than chunkBytes bytes
  // between calls of Write).
  virtual std::vector<uint8_t>& Filling() = 0;
  // Caller's thread: takes the full chunk from Filling and leaves an empty
  // one there; raises a kept failure (RaiseFailure).
  virtual void HandOver() = 0;

  // Any thread, without FMutex: keeps the first failure (the message, and its
  // cause apart: the system's text, or "") and drops later ones, sets FFailed
  // and wakes every thread waiting on FChanged.
  void Fail(const std::string& sMessage, const std::string& sCause = {});
  // Any thread, without FMutex: throws the kept failure as EWriteError
  // ("Cannot write file" and the name when none was kept).
  [[noreturn]] void RaiseFailure();

  const std::string FFileName;
  bool FFinished = false;  // Finish or Abandon was called (caller's thread only)

  // Guards FFailed and the sink's own state shared between its threads;
  // FChanged is notified on every change of it.
  std::mutex FMutex;
  std::condition_variable FChanged;
  bool FFailed = false;  // a failure is kept

 private:
  const size_t FChunkBytes;
  std::string FFailure;       // under FMutex: the first failure's message
  std::string FFailureCause;  // under FMutex: its cause apart, or ""
};

}  // namespace qel
