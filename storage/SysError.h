// Message texts for failed system calls on a file, and the write loop, shared
// by the readers and writers of the storage layer (internal to it).
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace qel {

// `what "file": reason`, e.g. Cannot open file "a.qel": No such file or directory.
inline std::string SysError(const char* what, const std::string& sFileName, int err) {
  return std::string(what) + " \"" + sFileName + "\": " + std::strerror(err);
}

// An error of kind E (EFOpenError, EWriteError, ...) with the message of
// SysError, the file's name and the system's text kept apart.
template <typename E>
E SysFailure(const char* what, const std::string& sFileName, int err) {
  return E(SysError(what, sFileName, err), sFileName, std::strerror(err));
}

// Writes all n bytes to fd, again after an interruption or a short write.
// 0 when all went out, else the system's error number (EIO for a write that
// took nothing).
inline int WriteAllTo(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(fd, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return put < 0 ? errno : EIO;
    p += put;
    n -= static_cast<size_t>(put);
  }
  return 0;
}

}  // namespace qel
