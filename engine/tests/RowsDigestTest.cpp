// The rows' digest: its bytes as the README defines them, its independence of
// blocks and compression, the split's digests against a read of its files,
// and the read back of --verify.
#include <bit>
#include <cstring>
#include <filesystem>

#define XXH_INLINE_ALL
#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include "engine/RowsDigest.h"
#include "engine/Verify.h"
#include "engine/tests/EngineFixture.h"
#include "util/Values.h"

namespace qel::test {
namespace {

// The digest written out from its definition, apart from TRowsDigest.
std::string DigestByHand(uint32_t channels, const std::vector<std::vector<uint32_t>>& rowsBits,
                         const std::vector<double>& times) {
  std::vector<uint8_t> bytes = {'q', 'e', 'l', 'r', 'o', 'w', 's', '1'};
  for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(channels >> (8 * k)));
  for (size_t r = 0; r < times.size(); ++r) {
    const uint64_t t = std::bit_cast<uint64_t>(times[r]);
    for (int k = 0; k < 8; ++k) bytes.push_back(static_cast<uint8_t>(t >> (8 * k)));
    for (const uint32_t cell : rowsBits[r]) {
      for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(cell >> (8 * k)));
    }
  }
  const XXH128_hash_t h = XXH3_128bits(bytes.data(), bytes.size());
  char text[64];
  std::snprintf(text, sizeof(text), "xxh3-128:%016llx%016llx", static_cast<unsigned long long>(h.high64),
                static_cast<unsigned long long>(h.low64));
  return text;
}

class RowsDigestTest : public EngineTest {
 protected:
  // The digest of a read of the rows a split with `chosen` (all: empty) keeps.
  std::string DigestOf(const std::string& path, const std::vector<int>& chosen = {}, TTimeRange range = {}) {
    job().Clear();
    job().sInpFile = path;
    job().sOutFile.clear();
    job().OutFormat = TOutputFormat::Digest;
    job().Range = range;
    if (chosen.empty()) {
      EXPECT_EQ(Run(TSplitMode::smAutoSplit), rcSplitDone);
    } else {
      EXPECT_EQ(Run(TSplitMode::smRead), rcScanDone);
      for (int i : chosen) job().GetItem(i).bActive = true;
      EXPECT_EQ(Run(TSplitMode::smSplit), rcSplitDone);
    }
    return stats.RowsDigest;
  }
};

TEST_F(RowsDigestTest, IsTheDefinedStreamWithItsStoredBits) {
  const float nanPayload = std::bit_cast<float>(0x7FC01234u);
  RecordBuilder(dir / "in.qel")
      .Strings(btModules, {"M", "M"})
      .Strings(btSensorNames, {"a", "b"})
      .Data({{1.5, 2.0, std::bit_cast<float>(kEmptyCellBits)}, {1.75, nanPayload, 3.0}})
      .Data({{2.0, std::bit_cast<float>(kEmptyCellBits), 4.0}})
      .Close();
  const std::string expected = DigestByHand(2,
                                            {{std::bit_cast<uint32_t>(2.0f), kEmptyCellBits},
                                             {0x7FC01234u, std::bit_cast<uint32_t>(3.0f)},
                                             {kEmptyCellBits, std::bit_cast<uint32_t>(4.0f)}},
                                            {1.5, 1.75, 2.0});
  EXPECT_EQ(DigestOf(dir / "in.qel"), expected);
  EXPECT_EQ(stats.RowsWritten, 3);
}

TEST_F(RowsDigestTest, NamesItsWidthAndTakesRowsInAnyPieces) {
  const std::vector<uint8_t> bytes(48, 7);  // 2 rows of 8 + 4*4, or 3 rows of 8 + 2*4... both 48 bytes
  TRowsDigest whole, pieces, other;
  whole.AddRows(4, bytes);
  pieces.AddRows(4, std::span(bytes).first(24));
  pieces.AddRows(4, std::span(bytes).subspan(24));
  other.AddRows(2, bytes);
  const std::string text = whole.Text(4);
  EXPECT_EQ(text, pieces.Text(4));
  EXPECT_NE(text, other.Text(2));
  EXPECT_EQ(text.size(), 9u + 32u);
  EXPECT_EQ(text.find_first_not_of("0123456789abcdef", 9), std::string::npos);
  TRowsDigest none2, none3;
  EXPECT_NE(none2.Text(2), none3.Text(3));  // no row: the width still counts
}

TEST_F(RowsDigestTest, DoesNotDependOnBlocksOrCompression) {
  TGenOptions small;
  small.rows = 3000;
  small.rowsPerBlock = 7;
  TGenOptions large = small;
  large.rowsPerBlock = 0;
  Generate("small.qel", small);
  Generate("large.qel", large);
  EXPECT_EQ(DigestOf(dir / "small.qel"), DigestOf(dir / "large.qel"));
  EXPECT_EQ(DigestOf(dir / "small.qel", {1, 4}), DigestOf(dir / "large.qel", {1, 4}));
  EXPECT_NE(DigestOf(dir / "small.qel", {1, 4}), DigestOf(dir / "small.qel", {1, 5}));
}

// What the split reports, what a read of its files finds, and what a read of
// the input with the same choice finds are one digest.
TEST_F(RowsDigestTest, SplitReportsTheDigestOfEveryFileItWrote) {
  TGenOptions gen;
  gen.rows = 260000;
  gen.channels = 3;
  Generate("in.qel", gen);
  const TTimeRange range{TTimeBound{true, 5000 * 1000}, std::nullopt};
  const std::string input = DigestOf(dir / "in.qel", {0, 2}, range);
  // job() holds the scan's channels with 0 and 2 ticked.
  job().sOutFile = dir / "out.qel";
  job().OutFormat = TOutputFormat::Record;
  job().MaxFileAmount = 100000;
  ASSERT_EQ(Run(TSplitMode::smSplit), rcSplitDone);
  const TPassStats written = stats;
  EXPECT_EQ(written.RowsDigest, input);
  ASSERT_EQ(written.OutFiles.size(), 3u);
  ASSERT_EQ(written.OutFileDigests.size(), 3u);
  int64_t rows = 0;
  for (size_t i = 0; i < written.OutFiles.size(); ++i) {
    EXPECT_EQ(DigestOf(written.OutFiles[i]), written.OutFileDigests[i]);
    EXPECT_EQ(stats.RowsWritten, written.OutFileRows[i]);
    rows += written.OutFileRows[i];
  }
  EXPECT_EQ(rows, written.RowsWritten);
  EXPECT_TRUE(VerifyWritten(written, {}).bOk);
}

TEST_F(RowsDigestTest, VerifyNamesTheFirstFileThatDiffers) {
  Generate("in.qel", {});
  job().sInpFile = dir / "in.qel";
  job().sOutFile = dir / "out.qel";
  ASSERT_EQ(Run(TSplitMode::smAutoSplit), rcSplitDone);
  struct Case {
    const char* what;
    void (*spoil)(TPassStats&);
  };
  const Case cases[] = {
      {"rows", [](TPassStats& s) { s.OutFileRows[0] += 1; }},
      {"digest", [](TPassStats& s) { s.OutFileDigests[0][12] ^= 1; }},
      {"gone", [](TPassStats& s) { std::filesystem::remove(s.OutFiles[0]); }},
  };
  for (const Case& c : cases) {
    TPassStats spoilt = stats;
    c.spoil(spoilt);
    const TVerifyOutcome outcome = VerifyWritten(spoilt, {});
    EXPECT_FALSE(outcome.bOk) << c.what;
    EXPECT_EQ(outcome.sFile, dir / "out.qel") << c.what;
    EXPECT_FALSE(outcome.sCause.empty()) << c.what;
  }
}

// info's digest of every channel comes with the scan's own read of the rows:
// it is the digest a read of the rows with every channel gives, for rows
// without a value, a block that ends early by an implausible time, a cut
// file and a file without rows. (A damaged row fails the scan: no digest.)
TEST_F(RowsDigestTest, TheScanTakesTheDigestAReadOfTheRowsGives) {
  const float empty = std::bit_cast<float>(kEmptyCellBits);
  TGenOptions sparse;
  sparse.rows = 5000;
  sparse.channels = 2;
  sparse.emptyShare = 0.6;
  sparse.rowsPerBlock = 64;
  Generate("sparse.qel", sparse);
  TGenOptions cut = sparse;
  cut.emptyShare = 0.0;
  Generate("cut.qel", cut);
  std::filesystem::resize_file(dir / "cut.qel", std::filesystem::file_size(dir / "cut.qel") * 2 / 3);
  RecordBuilder(dir / "shapes.qel")
      .Strings(btModules, {"M", "M"})
      .Data({{1.5, empty, empty}, {1.6, 2.0, empty}, {1.7, empty, empty}})
      .Data({{1.8, 1.0, 2.0}, {-5.0e9, 3.0, 4.0}, {1.9, 5.0, 6.0}})  // an implausible time ends the block
      .Data({{2.0, 7.0, 8.0}})
      .Close();
  RecordBuilder(dir / "norows.qel").Strings(btModules, {"M", "M", "M"}).Close();
  for (const char* name : {"sparse.qel", "cut.qel", "shapes.qel", "norows.qel"}) {
    SCOPED_TRACE(name);
    job().Clear();
    job().sInpFile = dir / name;
    EXPECT_EQ(Run(TSplitMode::smRead, {.bRowsDigest = true}), rcScanDone);
    const std::string scanned = stats.RowsDigest;
    const int64_t scannedRows = stats.DigestRows;
    ASSERT_FALSE(scanned.empty());
    job().Clear();
    job().sInpFile = dir / name;
    job().sOutFile.clear();
    job().OutFormat = TOutputFormat::Digest;
    Run(TSplitMode::smAutoSplit);  // a cut input ends this read with its fault, the digest kept
    EXPECT_EQ(scanned, stats.RowsDigest);
    EXPECT_EQ(scannedRows, stats.RowsWritten);
  }
}
}  // namespace
}  // namespace qel::test
