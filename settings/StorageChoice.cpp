/*
 * Starts from the default TStorageOptions and lets two environment variables replace one field
 * each; an unset variable or unknown name leaves its field at the default.
 */
#include "settings/StorageChoice.h"

#include <cstdlib>
#include <string_view>

namespace qel {

TStorageOptions StorageOptionsFromEnvironment() {
  TStorageOptions options;
  if (const char* sInflate = std::getenv("QEL_INFLATE")) {
    if (const auto engine = InflateEngineNamed(sInflate)) options.inflate = *engine;
  }
  if (const char* sRead = std::getenv("QEL_READ")) {
    if (std::string_view(sRead) == "serial") options.read = TReadMode::Serial;
    if (std::string_view(sRead) == "ahead") options.read = TReadMode::Ahead;
  }
  return options;
}

}  // namespace qel
