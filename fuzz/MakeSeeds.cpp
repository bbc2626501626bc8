// qel-fuzz-seeds: writes the seed corpora of the fuzz targets.
//
//   qel-fuzz-seeds FOLDER     (fills FOLDER/container, FOLDER/scan, FOLDER/split)
//
// Seeds are fuzz inputs (see FuzzCommon.h for the mode byte): recordings from
// the generator, taken as they are and cut off, and small hand-made files for
// the edges of the layout. The seed-* files of fuzz/corpus were written by
// this program.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "storage/RecordFormat.h"
#include "storage/tests/TestFiles.h"
#include "tools/RecordGen.h"

namespace {

using namespace qel;
using namespace qel::test;
namespace fs = std::filesystem;

// Mode bytes: a file as it is, or content that the target compresses.
constexpr uint8_t kRaw = 0x00;
uint8_t ContentMode(int level, int stopAt = 0) { return static_cast<uint8_t>(1 | (stopAt << 1) | (level << 4)); }

Bytes Input(uint8_t mode, const Bytes& body, uint16_t repeats = 0) {
  Bytes in{mode};
  if (mode & 1) PutWord(in, repeats);
  in.insert(in.end(), body.begin(), body.end());
  return in;
}

void PutDouble(Bytes& b, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}
void PutSingle(Bytes& b, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}
Bytes Strings(const std::vector<std::string>& entries) {
  Bytes p;
  for (const std::string& s : entries) PutString(p, s);
  return p;
}
Bytes Rows(int count, int width, double t0, float value) {
  Bytes p;
  for (int r = 0; r < count; ++r) {
    PutDouble(p, t0 + r / 86400.0);
    for (int c = 0; c < width; ++c) PutSingle(p, value + static_cast<float>(c));
  }
  return p;
}
// Decompressed content: the header block, then the given blocks.
Bytes Content(const std::vector<std::pair<uint16_t, Bytes>>& blocks, const Bytes& header = HeaderPayload()) {
  Bytes c;
  PutBlock(c, btHeader, header);
  for (const auto& [type, payload] : blocks) PutBlock(c, type, payload);
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qel-fuzz-seeds FOLDER\n");
    return 2;
  }
  const fs::path root = argv[1];
  std::vector<std::pair<std::string, Bytes>> seeds;

  // Generated recordings with every block type, whole and cut off.
  const fs::path scratch = fs::temp_directory_path() / "qel-fuzz-seeds.tmp";
  for (const auto& [name, channels, rows, perBlock] :
       std::vector<std::tuple<std::string, int, int, int>>{{"gen-small", 3, 40, 10}, {"gen-wide", 20, 6, 3}}) {
    TGenOptions o;
    o.channels = channels;
    o.rows = rows;
    o.rowsPerBlock = perBlock;
    GenerateRecordFile(scratch.string(), o);
    const Bytes file = ReadAll(scratch);
    seeds.emplace_back(name, Input(kRaw, file));
    seeds.emplace_back(
        name + "-cut",
        Input(kRaw, Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() * 2 / 3))));
    const Bytes content = Decompress(file);
    seeds.emplace_back(name + "-content", Input(ContentMode(1), content));
    seeds.emplace_back(name + "-stop2", Input(ContentMode(1, 2), content));
  }
  fs::remove(scratch);

  // Many rows from a small input: 1101 data blocks of 100 rows (the repeat
  // count adds 1100 copies), so a split passes 100000 rows and continues.
  const Bytes oneChannel = Content({{btModules, Strings({"M"})},
                                    {btSensorNames, Strings({"s"})},
                                    {btUnits, Strings({"V"})},
                                    {btStartTime,
                                     [] {
                                       Bytes b;
                                       PutDouble(b, 8830.5);
                                       return b;
                                     }()},
                                    {btData, Rows(100, 1, 8830.5, 1.0f)}});
  seeds.emplace_back("rows-continue", Input(ContentMode(6), oneChannel, 1100));
  seeds.emplace_back("rows-continue-stop7", Input(ContentMode(6, 7), oneChannel, 1100));

  // Hand-made edges of the layout.
  const Bytes header = Content({});
  seeds.emplace_back("header-only", Input(kRaw, Compress(header)));
  seeds.emplace_back("not-zlib", Input(kRaw, Bytes{'M', 'o', 'd', 'u', 'l', ';', 'W', 'e', 'r', 't', '\n'}));
  seeds.emplace_back("empty", Input(kRaw, {}));
  seeds.emplace_back("stored-level0", Input(kRaw, Compress(oneChannel, 0)));
  {
    Bytes longSig = HeaderPayload();
    longSig[0] = longSig[1] = 0xFF;  // signature length 65535
    seeds.emplace_back("signature-65535", Input(ContentMode(6), Content({}, longSig)));
  }
  seeds.emplace_back("internal-signature", Input(ContentMode(6), Content({}, HeaderPayload("PELMORATH"))));
  seeds.emplace_back("wrong-case-signature", Input(ContentMode(6), Content({}, HeaderPayload("Varentiks"))));
  {
    Bytes c = Content({{btModules, Strings({"M"})}});
    PutWord(c, btData);
    PutWord(c, 0);  // a zero-size block ends the blocks; what follows is never read
    PutBlock(c, btSensorNames, Strings({"after"}));
    seeds.emplace_back("zero-size-block", Input(ContentMode(6), c));
  }
  {
    Bytes past = Strings({"ok"});
    PutWord(past, 500);  // runs past the block
    past.push_back('x');
    seeds.emplace_back("string-past-block",
                       Input(ContentMode(6), Content({{btModules, Strings({"A", "B"})}, {btSensorNames, past}})));
  }
  {
    Bytes cut = Rows(3, 2, 1.0, 2.0f);
    cut.resize(cut.size() - 3);  // the last row runs past the block
    seeds.emplace_back(
        "row-past-block",
        Input(ContentMode(6),
              Content({{btModules, Strings({"A", "B"})}, {btSensorNames, Strings({"a", "b"})}, {btData, cut}})));
  }
  {
    Bytes times = Rows(2, 1, 1.0, 1.0f);
    PutDouble(times, -1.0);  // implausible: ends the block
    const Bytes more = Rows(2, 1, 36500.0, 1.0f);
    times.insert(times.end(), more.begin(), more.end());
    Bytes nan;
    for (int i = 0; i < 12; ++i) nan.push_back(0xFF);
    seeds.emplace_back("row-times",
                       Input(ContentMode(6), Content({{btData, Rows(2, 0, 0.5, 0)},  // before any sensor names
                                                      {btModules, Strings({"A", "B"})},
                                                      {btModules, Strings({"C"})},
                                                      {btSensorNames, Strings({"a", ""})},
                                                      {btData, times},
                                                      {btData, nan}})));
  }
  {
    Bytes ints, pairs, recs;
    for (int i = 0; i < 3; ++i) {
      PutWord(ints, static_cast<uint16_t>(i));
      PutWord(ints, 0);
      PutWord(pairs, static_cast<uint16_t>(i));
      PutWord(pairs, 7);
      PutWord(recs, 1);
      PutWord(recs, 2);
      PutSingle(recs, 0.5f);
      PutSingle(recs, 1.5f);
    }
    Bytes creator = Strings({"x.exe"});
    PutWord(creator, 1);
    PutWord(creator, 2);
    seeds.emplace_back("per-channel-types",
                       Input(ContentMode(6), Content({{btCreatorText, Strings({"x.exe", "1.00.00"})},
                                                      {btCreatorVersion, creator},
                                                      {btModules, Strings({"A", "", "C"})},
                                                      {btChannelIntegers, ints},
                                                      {btChannelWordPairs, pairs},
                                                      {btChannelRecords, recs},
                                                      {btChannelTexts, Strings({"t", "u", "v", "surplus"})},
                                                      {btExtra23, Bytes{1, 2, 3}},
                                                      {btExtra24, Bytes{4}},
                                                      {99, Bytes{5, 6}},
                                                      {btCreatorText, Strings({"again", "x"})},
                                                      {btSensorNames, Strings({"a", "b", "c"})},
                                                      {btData, Rows(4, 3, 2.0, 0.25f)}})));
  }
  {
    Bytes one;  // one-byte blocks of an unknown type, then a copied one
    for (int i = 0; i < 200; ++i) PutBlock(one, 99, Bytes{static_cast<uint8_t>(i)});
    PutBlock(one, btExtra23, Bytes{7});
    Bytes c = Content({});
    c.insert(c.end(), one.begin(), one.end());
    seeds.emplace_back("one-byte-blocks", Input(ContentMode(6), c));
  }

  for (const char* target : {"container", "scan", "split"}) {
    const fs::path dir = root / target;
    fs::create_directories(dir);
    for (const auto& [name, bytes] : seeds) WriteAll(dir / ("seed-" + name), bytes);
  }
  std::printf("%zu seeds in each of %s/{container,scan,split}\n", seeds.size(), root.c_str());
  return 0;
}
