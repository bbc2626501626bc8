// Exceptions raised by the storage layer. Passes catch them at their boundary
// and turn them into status texts and result codes.
#pragma once

#include <stdexcept>
#include <string>

namespace qel {

class EQelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file could not be opened for reading.
class EFOpenError : public EQelError {
 public:
  using EQelError::EQelError;
};

// A file could not be created for writing.
class EFCreateError : public EQelError {
 public:
  using EQelError::EQelError;
};

// A typed read needed more bytes than the block payload holds.
class EReadError : public EQelError {
 public:
  using EQelError::EQelError;
};

// Writing to the file failed (full disk, I/O error), or a block or string is
// too large for the format.
class EWriteError : public EQelError {
 public:
  using EQelError::EQelError;
};

}  // namespace qel
