// The threaded writing side under a TDataFile: the same stream as a serial
// sink (TDeflateSink, or TIsalDeflateSink), deflated on a writer thread of its
// own so that composing blocks and deflating them overlap.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "storage/ByteSink.h"
#include "storage/OutputFile.h"

namespace qel {

// Write only copies into a chunk and hands full chunks over through a queue
// of a few chunks; the writer thread feeds them to the serial sink it owns,
// and finishes that stream once no more will come. The bytes on disk are
// those the serial sink writes (deflate's output does not depend on how its
// input is fed).
//
// A write error on the writer thread surfaces from a later Write (the next
// one that hands a chunk over) or from Finish. After a failure the writer only
// drains the queue, so a producer waiting for room is always released.
//
// Thread affinity: Write, Finish and the destructor belong to one thread at a
// time; the writer thread is internal.
class TThreadedDeflateSink final : public TByteSink {
 public:
  // Creates the file (under its hidden name, TOutputFile) and starts the
  // writer thread. Throws EFCreateError when the file cannot be created.
  explicit TThreadedDeflateSink(const std::string& sFileName, TNameOrigin origin = TNameOrigin::Given);
  // Runs `serial` (which has created the file already) on the writer thread.
  TThreadedDeflateSink(const std::string& sFileName, std::unique_ptr<TByteSink> serial);
  // Hands over what is left and waits for the writer thread to finish the
  // stream; failures are dropped.
  ~TThreadedDeflateSink() override;
  TThreadedDeflateSink(const TThreadedDeflateSink&) = delete;
  TThreadedDeflateSink& operator=(const TThreadedDeflateSink&) = delete;

  // Throws EWriteError after Finish, or with the writer's failure when a full
  // chunk is handed over after one; may wait while the queue is full.
  void Write(const void* src, size_t n) override;
  // Waits for the writer thread to deflate every chunk and finish the stream.
  void Finish() override;
  // Stops the writer thread without finishing the stream and removes the file.
  void Abandon() noexcept override;

 private:
  void HandOver();
  void WriterLoop();
  void StopWriter() noexcept;
  void Fail(const std::string& sMessage, const std::string& sCause = {});
  [[noreturn]] void RaiseFailure();

  std::string FFileName;
  // Used only by the writer thread between the constructor and the join in
  // StopWriter; released on the caller's thread after a failure.
  std::unique_ptr<TByteSink> FSink;
  bool FFinished = false;  // Finish was called (caller's thread only)

  // The chunk being filled (caller's thread only).
  std::vector<uint8_t> FChunk;
  // Under FMutex: full chunks in order, emptied chunks for reuse, the end of
  // the input, and the first failure.
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::deque<std::vector<uint8_t>> FQueue;
  std::vector<std::vector<uint8_t>> FSpare;
  bool FClosing = false;  // no more chunks will come
  bool FFailed = false;
  bool FAbandoned = false;  // the writer only drains and finishes nothing
  std::string FFailure;
  std::string FFailureCause;  // the cause apart (the system's text), or ""
  std::thread FWriter;
};

}  // namespace qel
