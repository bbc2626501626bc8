/*
 * Maps engine names to choices and derives defaults from the build and the core count.
 */
#include "storage/StorageOptions.h"

#include <algorithm>
#include <thread>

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
  // Without ISA-L, "isal" gives nullopt just like an unknown name.
  if (sName == "isal" && HaveIsal()) return TInflateEngine::Isal;
  return std::nullopt;
}

std::optional<TCompressor> CompressorNamed(std::string_view sName) {
  if (sName == "zlib") return TCompressor::Zlib;
  if (sName == "isal" && HaveIsal()) return TCompressor::Isal;
  return std::nullopt;
}

// hardware_concurrency may return 0 when the count is unknown; max turns that into 1, so
// DefaultReadMode then picks Serial.
int DefaultDeflateThreads() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

TReadMode DefaultReadMode() { return DefaultDeflateThreads() > 1 ? TReadMode::Ahead : TReadMode::Serial; }

}  // namespace qel
