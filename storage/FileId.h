// Which file an open input is, whatever name it was opened by: the identity
// the platform layer gives of the open file (os::TFileInfo: device and inode
// here). Two opens of one name that yield other identities read two
// different files (one was renamed or copied over the name in between).
#pragma once

#include <cstdint>

namespace qel {

struct TFileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool bKnown = false;  // false for a reader that has no file

  friend bool operator==(const TFileId&, const TFileId&) = default;
};

}  // namespace qel
