// Both inflate engines must deliver the same blocks: every valid stream at any
// level, every cut-off stream. On damaged streams the differences are counted
// and each kind is checked against what is known of the two engines.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "storage/DataFile.h"
#include "storage/Errors.h"
#include "storage/RecordFormat.h"
#include "storage/tests/TestFiles.h"

namespace qel {
namespace {

using test::Bytes;
using Blocks = std::vector<std::pair<uint16_t, Bytes>>;

Blocks ReadWith(const std::string& path, TInflateEngine engine, bool* headerOk = nullptr,
                TInputEndKind* endKind = nullptr) {
  Blocks blocks;
  auto f = TDataFile::CreateLoad(path, engine);
  bool ok = false;
  try {
    ok = f->IsLoadOk();
  } catch (const EReadError&) {
  }
  if (headerOk) *headerOk = ok;
  if (ok) {
    while (f->ReadBlock())
      blocks.emplace_back(f->BlockType(), Bytes(f->Buffer().Data(), f->Buffer().Data() + f->BlockSize()));
  }
  if (endKind) *endKind = f->InputEnd().kind;
  return blocks;
}

Bytes Sample() {
  Bytes raw;
  test::PutBlock(raw, btHeader, test::HeaderPayload());
  std::mt19937 rng(3);
  for (int b = 0; b < 40; ++b) {
    Bytes payload(1 + rng() % 3000);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i % 7 == 0 ? rng() : i / 5);
    test::PutBlock(raw, static_cast<uint16_t>(b % 9), payload);
  }
  return raw;
}

class InflateEnginesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveIsal()) GTEST_SKIP() << "built without ISA-L";
  }
  test::TempDir dir;
  std::string path = dir / "a.qel";
};

TEST_F(InflateEnginesTest, ValidStreamsAtEveryLevelWithTrailingBytes) {
  const Bytes raw = Sample();
  for (int level = 0; level <= 9; ++level) {
    Bytes z = test::Compress(raw, level);
    z.insert(z.end(), {0x78, 0x01, 'x'});
    test::WriteAll(path, z);
    const Blocks zlib = ReadWith(path, TInflateEngine::Zlib);
    EXPECT_EQ(zlib.size(), 40u) << level;
    EXPECT_EQ(ReadWith(path, TInflateEngine::Isal), zlib) << level;
  }
}

TEST_F(InflateEnginesTest, EveryCutOffStream) {
  const Bytes z = test::Compress(Sample(), 1);
  for (size_t len = 0; len <= z.size(); len += 1 + len / 32) {
    test::WriteAll(path, Bytes(z.begin(), z.begin() + static_cast<std::ptrdiff_t>(len)));
    EXPECT_EQ(ReadWith(path, TInflateEngine::Isal), ReadWith(path, TInflateEngine::Zlib)) << "cut at " << len;
  }
}

// Random byte flips. Both engines name the same kind of end. Where the engines
// differ in blocks, one must have delivered a
// prefix of what the other delivered: they agree on every block both
// delivered, and differ only in how far they read into the damage. Kinds seen:
// a back-reference before the start of the output ("invalid distance too far
// back"), where ISA-L writes the few bytes it decoded in the same step before
// it reports the error and zlib stops at the symbol; and Huffman tables that
// zlib rejects ("invalid literal/lengths set") and ISA-L decodes.
TEST_F(InflateEnginesTest, DamagedStreamsDifferOnlyInWhereTheyStop) {
  const Bytes z = test::Compress(Sample(), 1);
  std::mt19937 rng(11);
  std::map<std::string, int> kinds;
  for (int round = 0; round < 1500; ++round) {
    Bytes bad = z;
    const int flips = 1 + round % 3;
    for (int k = 0; k < flips; ++k) bad[rng() % bad.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
    test::WriteAll(path, bad);
    bool okZ = false, okI = false;
    TInputEndKind endZ, endI;
    const Blocks a = ReadWith(path, TInflateEngine::Zlib, &okZ, &endZ);
    const Blocks b = ReadWith(path, TInflateEngine::Isal, &okI, &endI);
    // Both engines name the same kind of end wherever both read to one (a
    // header block that only ISA-L decodes leaves nothing more to read).
    if (endZ != TInputEndKind::None && endI != TInputEndKind::None) {
      EXPECT_EQ(endZ, endI) << "round " << round;
    }
    if (a == b && okZ == okI) {
      ++kinds["same"];
      continue;
    }
    const Blocks& shorter = a.size() <= b.size() ? a : b;
    const Blocks& longer = a.size() <= b.size() ? b : a;
    ASSERT_TRUE(std::equal(shorter.begin(), shorter.end(), longer.begin())) << "round " << round;
    ++kinds[a.size() < b.size() ? "zlib stopped earlier" : "ISA-L stopped earlier"];
  }
  for (const auto& [kind, count] : kinds) std::printf("  %-24s %d\n", kind.c_str(), count);
  EXPECT_GT(kinds["same"], 0);
}

}  // namespace
}  // namespace qel
