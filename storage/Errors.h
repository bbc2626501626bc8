// Exceptions raised by the storage layer. Passes catch them at their boundary
// and turn them into status texts and result codes.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace qel {

// what() is the whole message. Errors about one file also keep the file's
// name and the bare cause apart (the system's text, e.g. "No space left on
// device"), so that a front end can name both its own way.
class EQelError : public std::runtime_error {
 public:
  explicit EQelError(const std::string& sWhat) : std::runtime_error(sWhat) {}
  EQelError(const std::string& sWhat, std::string sFileName, std::string sCause)
      : std::runtime_error(sWhat), FFileName(std::move(sFileName)), FCause(std::move(sCause)) {}

  // The file concerned; "" when the error names none.
  const std::string& FileName() const { return FFileName; }
  // The cause without the file's name; what() when none was given apart.
  std::string Cause() const { return FCause.empty() ? std::string(what()) : FCause; }

 private:
  std::string FFileName;
  std::string FCause;
};

// A file could not be opened for reading.
class EFOpenError : public EQelError {
 public:
  using EQelError::EQelError;
};

// The input is not a regular file (a FIFO, a device, a folder): refused
// before anything is read from it, since reading one may block for ever.
class ENotRegularFile : public EFOpenError {
 public:
  ENotRegularFile(const std::string& sWhat, std::string sFileName, std::string sCause, uint32_t fileType)
      : EFOpenError(sWhat, std::move(sFileName), std::move(sCause)), FFileType(fileType) {}
  // What the file is instead: its st_mode & S_IFMT.
  uint32_t FileType() const { return FFileType; }

 private:
  uint32_t FFileType;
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
