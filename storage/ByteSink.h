// Where a writing TDataFile sends its bytes: a compressed stream into a file.
// The sinks, as TDataFile::CreateSave chooses them from TStorageOptions:
// - TParallelDeflateSink (the default): zlib on several threads, chunks
//   joined into one zlib stream; the same content as one stream, other bytes.
// - TThreadedDeflateSink (one zlib thread, and ISA-L): runs a serial sink on
//   a writer thread of its own; the bytes are those of the serial sink.
// - TDeflateSink (zlib) and TIsalDeflateSink (ISA-L), the serial sinks
//   (TSerialSink) that TThreadedDeflateSink runs: deflate on the thread that
//   calls them.
// TThreadedDeflateSink and TParallelDeflateSink share their Write and their
// first failure (TChunkedSink).
//
// Every sink writes under a hidden name (TOutputFile) and moves the file to
// its name only when the stream has ended and the file closed without error;
// a sink that fails or is abandoned removes it, and the name keeps what it
// held.
#pragma once

#include <cstddef>

namespace qel {

class TByteSink {
 public:
  // Finishes quietly when neither Finish nor Abandon was called (the file is
  // moved to its name when that succeeds, else removed); never throws.
  virtual ~TByteSink() = default;

  // Takes n bytes of the stream. Throws EWriteError on a write error, at once
  // (a serial sink) or from a later Write (TChunkedSink), and after Finish.
  virtual void Write(const void* src, size_t n) = 0;
  // Writes the pending bytes and the end of the stream, closes the file and
  // moves it to its name. Throws EWriteError with the first failure when
  // anything failed, here or before (the file is then removed), and again on
  // every later call; does nothing more after success.
  virtual void Finish() = 0;
  // Stops writing and removes the unfinished file; its name keeps what it
  // held. Does nothing after Finish. Write and Finish raise afterwards.
  virtual void Abandon() noexcept = 0;
};

}  // namespace qel
