// Message texts for failed system calls on a file, and the write loop, shared
// by the readers and writers of the storage layer (internal to it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Files.h"

namespace qel {

// `what "file": reason`, e.g. Cannot open file "a.qel": No such file or directory.
inline std::string SysError(const char* what, const std::string& sFileName, int err) {
  return std::string(what) + " \"" + sFileName + "\": " + os::ErrorText(err);
}

// An error of kind E (EFOpenError, EWriteError, ...) with the message of
// SysError, the file's name and the system's text kept apart.
template <typename E>
E SysFailure(const char* what, const std::string& sFileName, int err) {
  return E(SysError(what, sFileName, err), sFileName, os::ErrorText(err));
}

// Writes all n bytes to file, again after an interruption or a short write.
// 0 when all went out, else the system's error number (EIO for a write that
// took nothing).
inline int WriteAllTo(os::TFileHandle file, const uint8_t* p, size_t n) { return os::WriteFile(file, p, n); }

}  // namespace qel
