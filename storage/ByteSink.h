// Where a writing TDataFile sends its bytes: a compressed stream into a file,
// deflated on the caller's thread (TDeflateSink) or on a writer thread of its
// own (TThreadedDeflateSink). Both write the same file bytes.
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
  // (serial) or from a later Write (threaded), and after Finish.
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
