#include "settings/StorageChoice.h"

#include <cstdlib>

namespace qel {

TStorageOptions StorageOptionsFromEnvironment() {
  TStorageOptions options;
  if (const char* sInflate = std::getenv("QEL_INFLATE")) {
    if (const auto engine = InflateEngineNamed(sInflate)) options.inflate = *engine;
  }
  return options;
}

}  // namespace qel
