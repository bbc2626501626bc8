// Message texts for failed system calls on a file, shared by the readers and
// writers of the storage layer (internal to it).
#pragma once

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

}  // namespace qel
