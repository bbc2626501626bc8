// The programs' choice of how record files are read, from the environment at
// start-up: QEL_INFLATE=zlib reads through zlib even where ISA-L is present
// (to compare the two); any other value, or none, keeps the fastest engine.
// QEL_READ=serial inflates on the reader's thread instead of ahead of it on a
// thread of its own (to compare the two); anything else keeps the default.
// The storage layer itself reads no environment.
#pragma once

#include "storage/StorageOptions.h"

namespace qel {

TStorageOptions StorageOptionsFromEnvironment();

}  // namespace qel
