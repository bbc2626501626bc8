// Where a reading TDataFile gets its bytes: the decompressed stream of a
// file, inflated on the reader's thread (TInflateSource) or ahead of it on a
// thread of its own (TReadAheadSource). Both deliver the same bytes and end
// the same way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "storage/FileId.h"
#include "storage/InputEnd.h"

namespace qel {

class TByteSource {
 public:
  virtual ~TByteSource() = default;

  // Copies up to n decompressed bytes into dst; returns the count copied.
  // Fewer than n only at the end of the bytes, and nothing after it. Never
  // throws.
  virtual size_t Read(uint8_t* dst, size_t n) = 0;
  // The next n bytes in place, when the source holds all of them at hand,
  // and advances past them; nullptr, with nothing consumed, otherwise (Read
  // them then). The bytes stay valid until the next Read, ReadInPlace or
  // Close. Never throws.
  virtual const uint8_t* ReadInPlace(size_t n) = 0;
  // Compressed bytes consumed to produce the bytes read so far (up to the
  // end of the engine's step that produced the last of them), and the file's
  // size (0 when it is not a regular file).
  virtual uint64_t CompressedPos() const = 0;
  virtual uint64_t FileSize() const = 0;
  // The open file's identity, as it was opened.
  virtual TFileId FileId() const = 0;
  // How the bytes ended; kind None until Read has met the end.
  virtual const TInputEnd& End() const = 0;
  // Ends the stream and closes the file; Read delivers nothing after it.
  virtual void Close() = 0;
};

}  // namespace qel
