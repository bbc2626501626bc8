// Small helpers for container tests: raw zlib files and byte mutations.
#pragma once

#include <zlib.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace qel::test {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::filesystem::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// zlib stream of raw at the given level.
inline Bytes Compress(const Bytes& raw, int level = 6) {
  uLongf len = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(len);
  compress2(out.data(), &len, raw.data(), static_cast<uLong>(raw.size()), level);
  out.resize(len);
  return out;
}

// zlib stream of the pieces in order, with a full flush after each but the
// last: boundaries[i] is the compressed length up to the end of piece i, so a
// file cut there ends exactly after that piece's bytes.
inline Bytes CompressFlushed(const std::vector<Bytes>& pieces, std::vector<size_t>& boundaries, int level = 6) {
  size_t total = 64;
  for (const Bytes& p : pieces) total += p.size() + p.size() / 8 + 64;
  z_stream s{};
  deflateInit(&s, level);
  Bytes out(total);
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  boundaries.clear();
  for (size_t i = 0; i < pieces.size(); ++i) {
    s.next_in = const_cast<Bytef*>(pieces[i].data());
    s.avail_in = static_cast<uInt>(pieces[i].size());
    deflate(&s, i + 1 == pieces.size() ? Z_FINISH : Z_FULL_FLUSH);
    boundaries.push_back(out.size() - s.avail_out);
  }
  deflateEnd(&s);
  out.resize(out.size() - s.avail_out);
  return out;
}

// Whole decompressed content of a zlib file (empty on error).
inline Bytes Decompress(const Bytes& z) {
  z_stream s{};
  inflateInit(&s);
  Bytes out;
  uint8_t buf[4096];
  s.next_in = const_cast<Bytef*>(z.data());
  s.avail_in = static_cast<uInt>(z.size());
  int rc;
  do {
    s.next_out = buf;
    s.avail_out = sizeof buf;
    rc = inflate(&s, Z_NO_FLUSH);
    out.insert(out.end(), buf, buf + (sizeof buf - s.avail_out));
  } while (rc == Z_OK);
  inflateEnd(&s);
  return rc == Z_STREAM_END ? out : Bytes{};
}

// Builders for decompressed content.
inline void PutWord(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutString(Bytes& b, const std::string& s) {
  PutWord(b, static_cast<uint16_t>(s.size()));
  for (char c : s) b.push_back(static_cast<uint8_t>(c));
}
inline void PutBlock(Bytes& b, uint16_t type, const Bytes& payload) {
  PutWord(b, type);
  PutWord(b, static_cast<uint16_t>(payload.size()));
  b.insert(b.end(), payload.begin(), payload.end());
}
inline Bytes HeaderPayload(const std::string& signature = "VARENTIKS") {
  Bytes p;
  PutString(p, signature);
  PutWord(p, 1);
  PutWord(p, 0);
  return p;
}

// Rewrites a record file with the value of its start time block (days since
// 2000-01-01) set to days; the rest of its content stays.
inline void SetStartTime(const std::filesystem::path& p, double days) {
  Bytes raw = Decompress(ReadAll(p));
  for (size_t pos = 0; pos + 4 <= raw.size();) {
    const size_t type = raw[pos] | static_cast<size_t>(raw[pos + 1]) << 8;
    const size_t size = raw[pos + 2] | static_cast<size_t>(raw[pos + 3]) << 8;
    if (type == 2 && size == 8 && pos + 12 <= raw.size()) {
      const uint64_t bits = std::bit_cast<uint64_t>(days);
      for (size_t i = 0; i < 8; ++i) raw[pos + 4 + i] = static_cast<uint8_t>(bits >> (8 * i));
    }
    pos += 4 + size;
  }
  WriteAll(p, Compress(raw));
}

// A fresh temporary folder per test, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    FPath = std::filesystem::temp_directory_path() / ("qel-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(FPath);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  std::string operator/(const std::string& name) const { return (FPath / name).string(); }
  const std::filesystem::path& path() const { return FPath; }

 private:
  std::filesystem::path FPath;
};

}  // namespace qel::test
