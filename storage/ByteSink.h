// Where a writing TDataFile sends its bytes: a compressed stream into a file,
// deflated on the caller's thread (TDeflateSink) or on a writer thread of its
// own (TThreadedDeflateSink). Both write the same file bytes.
#pragma once

#include <cstddef>

namespace qel {

class TByteSink {
 public:
  // Finishes quietly when Finish was not called; never throws.
  virtual ~TByteSink() = default;

  // Takes n bytes of the stream. Throws EWriteError on a write error, at once
  // (serial) or from a later Write (threaded), and after Finish.
  virtual void Write(const void* src, size_t n) = 0;
  // Writes the pending bytes and the end of the stream, then closes the file.
  // Throws EWriteError with the first failure when anything failed, here or
  // before, and again on every later call; does nothing more after success.
  virtual void Finish() = 0;
};

}  // namespace qel
