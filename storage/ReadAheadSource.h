// The reading side under a TDataFile, inflated ahead of the reader: a thread
// of its own runs a TInflateSource and queues its output, so that inflating
// and what the pass does with the blocks (filtering and writing them,
// writing their text) run on two cores at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "storage/ByteSource.h"
#include "storage/InflateSource.h"

namespace qel {

// The same bytes and the same end as the TInflateSource it runs.
// The inflate thread stays at most kAheadChunks chunks of kChunkBytes ahead
// of Read; the engine inflates into the chunks themselves (TakeChunk), which
// come back once read. A chunk is large so that the two threads meet (and
// wake each other) seldom: waking a thread costs tens of microseconds on a
// virtual machine.
//
// CompressedPos moves a chunk at a time (about 0.5 MiB of a typical record
// file), which is fine for progress; the end (kind, offset, trailing bytes)
// is the one the source gives on the reader's thread. Memory: the chunks,
// at most 3 MiB (they grow to kChunkBytes over the first few).
//
// Thread affinity: Read, Close and the destructor belong to one thread at a
// time; the inflate thread is internal and ends in Close.
class TReadAheadSource final : public TByteSource {
 public:
  static constexpr size_t kAheadChunks = 3;
  static constexpr size_t kChunkBytes = size_t{1} << 20;
  static constexpr size_t kFirstChunkBytes = size_t{128} << 10;

  // Starts the inflate thread on `source` (opened, nothing read yet).
  explicit TReadAheadSource(std::unique_ptr<TInflateSource> source);
  // Stops the inflate thread and closes the file.
  ~TReadAheadSource() override;
  TReadAheadSource(const TReadAheadSource&) = delete;
  TReadAheadSource& operator=(const TReadAheadSource&) = delete;

  size_t Read(uint8_t* dst, size_t n) override;
  const uint8_t* ReadInPlace(size_t n) override;
  uint64_t CompressedPos() const override { return FPos; }
  uint64_t FileSize() const override { return FFileSize; }
  TFileId FileId() const override { return FFileId; }
  const TInputEnd& End() const override { return FEnd; }
  void Close() override;

 private:
  struct TChunk {
    std::vector<uint8_t> bytes;
    size_t size = 0;
    uint64_t compressedPos = 0;  // the source's position after producing it
  };

  void Inflate();    // the inflate thread's loop
  bool NextChunk();  // false at the end of the bytes

  // Reader's side.
  TChunk FCurrent;
  size_t FHead = 0;  // next byte to deliver in FCurrent
  uint64_t FPos = 0;
  TInputEnd FEnd;  // copied from the inflate side at the end
  bool FEnded = false;
  const uint64_t FFileSize;
  const TFileId FFileId;

  // Shared, under FMutex.
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::deque<TChunk> FFull;                  // inflated, in stream order
  std::vector<std::vector<uint8_t>> FEmpty;  // read, ready to be filled again
  bool FInflated = false;                    // the inflate thread queued its last chunk
  bool FStop = false;                        // Close asks the inflate thread to end
  TInputEnd FEndInflated;                    // set with FInflated
  uint64_t FEndPos = 0;                      // the source's position at its end, set with FInflated

  // Inflate thread's side (the reader touches it only after the join).
  std::unique_ptr<TInflateSource> FSource;
  size_t FChunksMade = 0;
  std::thread FThread;
};

}  // namespace qel
