// The programs' choice of how record files are read, from the environment at
// start-up: QEL_INFLATE=zlib reads through zlib even where ISA-L is present
// (to compare the two); any other value, or none, keeps the fastest engine.
// The storage layer itself reads no environment.
#pragma once

#include "storage/StorageOptions.h"

namespace qel {

TStorageOptions StorageOptionsFromEnvironment();

}  // namespace qel
