#include "storage/StorageOptions.h"

namespace qel {

bool HaveIsal() {
#ifdef QEL_HAVE_ISAL
  return true;
#else
  return false;
#endif
}

TInflateEngine FastestInflateEngine() { return HaveIsal() ? TInflateEngine::Isal : TInflateEngine::Zlib; }

std::optional<TInflateEngine> InflateEngineNamed(std::string_view sName) {
  if (sName == "zlib") return TInflateEngine::Zlib;
  if (sName == "isal" && HaveIsal()) return TInflateEngine::Isal;
  return std::nullopt;
}

}  // namespace qel
