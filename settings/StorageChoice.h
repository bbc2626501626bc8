// The programs' choice of how record files are read, from the environment at
// start-up: QEL_INFLATE=zlib reads through zlib even where ISA-L is present
// (to compare the two); any other value, or none, keeps the fastest engine.
// QEL_READ=serial inflates on the reading thread, QEL_READ=ahead on a thread
// of its own ahead of it, in every pass (to compare the two); anything else
// leaves the choice to each pass (TStorageOptions::read).
// The storage layer itself reads no environment.
#pragma once

#include "storage/StorageOptions.h"

namespace qel {

TStorageOptions StorageOptionsFromEnvironment();

}  // namespace qel
