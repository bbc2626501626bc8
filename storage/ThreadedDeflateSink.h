// The threaded writing side under a TDataFile: the same stream as a serial
// sink (TDeflateSink, or TIsalDeflateSink), deflated on a writer thread of its
// own so that composing blocks and deflating them overlap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "storage/ChunkedSink.h"
#include "storage/OutputFile.h"

namespace qel {

// Write only copies into a chunk (TChunkedSink) and hands full chunks over
// through a queue of a few chunks, waiting while it is full; the writer
// thread feeds them to the serial sink it owns, and finishes that stream once
// no more will come. The bytes on disk are those the serial sink writes
// (deflate's output does not depend on how its input is fed).
//
// A write error on the writer thread surfaces from a later Write (the next
// one that hands a chunk over) or from Finish. After a failure the writer only
// drains the queue, so a producer waiting for room is always released.
//
// Thread affinity: Write, Finish and the destructor belong to one thread at a
// time; the writer thread is internal.
class TThreadedDeflateSink final : public TChunkedSink {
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

  // Waits for the writer thread to deflate every chunk and finish the stream.
  void Finish() override;
  // Stops the writer thread without finishing the stream and removes the file.
  void Abandon() noexcept override;

 private:
  std::vector<uint8_t>& Filling() override { return FChunk; }
  void HandOver() override;
  void WriterLoop();
  void StopWriter() noexcept;

  // Used only by the writer thread between the constructor and the join in
  // StopWriter; released on the caller's thread after a failure.
  std::unique_ptr<TByteSink> FSink;

  // The chunk being filled (caller's thread only).
  std::vector<uint8_t> FChunk;
  // Under FMutex (TChunkedSink, with the first failure): full chunks in
  // order, emptied chunks for reuse, the end of the input.
  std::deque<std::vector<uint8_t>> FQueue;
  std::vector<std::vector<uint8_t>> FSpare;
  bool FClosing = false;    // no more chunks will come
  bool FAbandoned = false;  // the writer only drains and finishes nothing
  std::thread FWriter;
};

}  // namespace qel
