/*
 * Checks the lookup of inflate engines by name and the defaults of fresh options, both depending
 * on whether ISA-L is available.
 */
#include "storage/StorageOptions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace qel {
namespace {

TEST(StorageOptions, InflateEngineNamed) {
  // Without ISA-L the name isal must yield no engine rather than fall back to zlib.
  const std::optional<TInflateEngine> isal =
      HaveIsal() ? std::optional<TInflateEngine>(TInflateEngine::Isal) : std::nullopt;
  // Names match exactly: upper case or a trailing space gives no engine.
  const struct {
    std::string_view name;
    std::optional<TInflateEngine> expected;
  } cases[] = {
      {"zlib", TInflateEngine::Zlib}, {"isal", isal},  // only in a build with ISA-L
      {"ZLIB", std::nullopt},         {"zlib ", std::nullopt}, {"", std::nullopt}, {"gzip", std::nullopt},
  };
  // The quotes make a trailing space or an empty name visible in a failure message.
  for (const auto& c : cases) EXPECT_EQ(InflateEngineNamed(c.name), c.expected) << '"' << c.name << '"';
}

TEST(StorageOptions, DefaultsAreTheFastestEngineAndZlibOnEveryCore) {
  const TStorageOptions options;
  EXPECT_EQ(options.inflate, HaveIsal() ? TInflateEngine::Isal : TInflateEngine::Zlib);
  EXPECT_EQ(options.compressor, TCompressor::Zlib);
  EXPECT_EQ(options.deflateThreads, DefaultDeflateThreads());
  // The fastest engine is always one a name selects.
  EXPECT_EQ(InflateEngineNamed(HaveIsal() ? "isal" : "zlib"), FastestInflateEngine());
}

}  // namespace
}  // namespace qel
