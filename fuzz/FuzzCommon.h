// Shared by the fuzz targets: how a fuzz input becomes a record file, a file
// in memory to hand it over by name, the zlib reference reader, and a worker
// run with the checks of the answer protocol.
//
// A fuzz input starts with one mode byte:
//   bit 0      clear: the rest is the file itself, compressed as a logger wrote
//              it (damaged streams, cut-off files, foreign files);
//              set: the rest is the decompressed content, which the target
//              compresses itself, so that mutations hit the block structure.
//              The content starts with a 16-bit repeat count R: everything from
//              the first data block on is appended R more times (up to
//              maxContent bytes, kMaxContent for the split), so that a small
//              input reaches the row counts at which a split opens
//              continuation files.
//   bits 1..3  stop request: 0 none, k = ask the worker to stop inside the
//              answer for block k.
//   bits 4..7  compression level (modulo 10) in content mode.
#pragma once

#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ChannelList.h"
#include "engine/SplitterThread.h"
#include "engine/WorkerRun.h"
#include "fuzz/FuzzCheck.h"
#include "settings/LanguageText.h"
#include "storage/ByteOrder.h"

namespace qel::fuzz {

using Bytes = std::vector<uint8_t>;

inline constexpr size_t kMaxContent = 4u << 20;     // bytes a content-mode input may grow to
inline constexpr size_t kReferenceCap = 16u << 20;  // bytes the reference inflates at most

struct TFuzzInput {
  Bytes file;      // the record file's bytes
  int stopAt = 0;  // 0, or the block whose answer asks the worker to stop
};

inline uint16_t LoadWord(const uint8_t* p) { return LoadLittle<uint16_t>(p); }

// The bytes of a recipe target (a fuzz input that describes a file rather
// than being one), taken one at a time; 0 once they are used up.
class TRecipe {
 public:
  TRecipe(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
  uint8_t Next() { return FPos < FSize ? FData[FPos++] : 0; }
  bool More() const { return FPos < FSize; }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

inline Bytes Deflate(const Bytes& raw, int level) {
  uLongf len = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(len);
  if (compress2(out.data(), &len, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK) std::abort();
  out.resize(len);
  return out;
}

inline TFuzzInput DecodeInput(const uint8_t* data, size_t size, size_t maxContent = kMaxContent) {
  TFuzzInput in;
  if (size == 0) return in;
  const uint8_t mode = data[0];
  in.stopAt = (mode >> 1) & 7;
  ++data;
  --size;
  if ((mode & 1) == 0 || size < 2) {
    in.file.assign(data, data + size);
    return in;
  }
  size_t repeats = LoadWord(data);
  Bytes content(data + 2, data + size);
  // Everything from the first data block on is the body that repeats.
  size_t pos = 0;
  while (pos + 4 <= content.size() && LoadWord(&content[pos]) != 8) pos += 4 + LoadWord(&content[pos + 2]);
  if (pos < content.size() && content.size() < maxContent) {
    const size_t body = content.size() - pos;
    if (repeats > (maxContent - content.size()) / body) repeats = (maxContent - content.size()) / body;
    const size_t end = content.size();
    content.reserve(end + repeats * body);
    for (size_t r = 0; r < repeats; ++r)
      content.insert(content.end(), content.begin() + static_cast<std::ptrdiff_t>(pos),
                     content.begin() + static_cast<std::ptrdiff_t>(end));
  }
  in.file = Deflate(content, (mode >> 4) % 10);
  return in;
}

// An output file of a target: written by the storage layer under a hidden
// name in its folder and moved to its name when finished, so it must live in
// a real folder (on tmpfs where there is one: the writers force files to
// disk). The folder and the file go at exit.
class TOutputPath {
 public:
  explicit TOutputPath(const char* name) {
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    FDir = std::string(base) + "/" + name + "-XXXXXX";
    if (::mkdtemp(FDir.data()) == nullptr) std::abort();
    FPath = FDir + "/out.qel";
  }
  ~TOutputPath() {
    ::unlink(FPath.c_str());
    ::rmdir(FDir.c_str());
  }
  TOutputPath(const TOutputPath&) = delete;
  TOutputPath& operator=(const TOutputPath&) = delete;

  const std::string& Path() const { return FPath; }
  Bytes Get() const {
    std::ifstream in(FPath, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  std::string FDir, FPath;
};

// A file in memory with a name the storage layer can open (a memfd seen
// through /proc/self/fd), rewritten for each input.
class TMemFile {
 public:
  explicit TMemFile(const char* name) : FFd(memfd_create(name, 0)) {
    if (FFd < 0) std::abort();
    FPath = "/proc/self/fd/" + std::to_string(FFd);
  }
  ~TMemFile() { ::close(FFd); }
  TMemFile(const TMemFile&) = delete;
  TMemFile& operator=(const TMemFile&) = delete;

  const std::string& Path() const { return FPath; }
  void Set(const Bytes& bytes) {
    if (::ftruncate(FFd, 0) != 0) std::abort();
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put = ::pwrite(FFd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (put <= 0) std::abort();
      done += static_cast<size_t>(put);
    }
  }
  Bytes Get() const {
    Bytes bytes(static_cast<size_t>(::lseek(FFd, 0, SEEK_END)));
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t got = ::pread(FFd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (got <= 0) std::abort();
      done += static_cast<size_t>(got);
    }
    return bytes;
  }

 private:
  int FFd;
  std::string FPath;
};

// What plain zlib makes of a file: the decompressed bytes (at most
// kReferenceCap) and how the stream ended within them.
struct TReference {
  enum TEnd { Complete, Truncated, Damaged, Capped };
  Bytes content;
  TEnd end = Damaged;
};

inline TReference Inflate(const Bytes& file) {
  TReference ref;
  z_stream s{};
  if (inflateInit2(&s, 15) != Z_OK) std::abort();
  s.next_in = const_cast<Bytef*>(file.data());
  s.avail_in = static_cast<uInt>(file.size());
  uint8_t buf[64 * 1024];
  for (;;) {
    s.next_out = buf;
    s.avail_out = sizeof buf;
    const int rc = inflate(&s, Z_NO_FLUSH);
    ref.content.insert(ref.content.end(), buf, buf + (sizeof buf - s.avail_out));
    if (rc == Z_STREAM_END) {
      ref.end = TReference::Complete;
      break;
    }
    if (rc == Z_BUF_ERROR && s.avail_in == 0) {
      ref.end = TReference::Truncated;
      break;
    }
    if (rc != Z_OK) break;  // damaged
    if (ref.content.size() >= kReferenceCap) {
      ref.end = TReference::Capped;
      break;
    }
  }
  inflateEnd(&s);
  return ref;
}

// The blocks of decompressed content as the container must deliver them: up
// to a size-0 head, a short head or a block cut off by the end.
struct TRefBlock {
  uint16_t type;
  const uint8_t* payload;
  uint16_t size;
};

inline std::vector<TRefBlock> SplitBlocks(const Bytes& content) {
  std::vector<TRefBlock> blocks;
  size_t pos = 0;
  while (pos + 4 <= content.size()) {
    const uint16_t size = LoadWord(&content[pos + 2]);
    if (size == 0 || pos + 4 + size > content.size()) break;
    blocks.push_back({LoadWord(&content[pos]), &content[pos + 4], size});
    pos += 4 + size;
  }
  return blocks;
}

// One worker run, served on this thread the way a front end serves it.
struct TRunResult {
  // The last two answers (the closing status text and the final answer) and
  // the number of answers: a run of many blocks keeps no text per block.
  std::vector<std::pair<uint32_t, std::string>> answers;
  size_t answerCount = 0;
  TPassStats stats;
  uint32_t code = 0;
};

// Whether text is FormatText(rsBlockRead, number) for a block text split at
// its "%s" into head and tail; compared in place, so that a file of many tiny
// blocks costs the check no allocation per block.
inline bool IsBlockText(std::string_view text, std::string_view head, std::string_view tail, int64_t number) {
  char digits[24];
  const auto n = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
  return text.size() == head.size() + n + tail.size() && text.starts_with(head) && text.ends_with(tail) &&
         text.substr(head.size(), n) == std::string_view(digits, n);
}

inline TRunResult RunWorker(TSplitMode mode, TChannelList& job, int stopAt) {
  TRunResult r;
  bool bFinished = false;
  bool bStop = false;
  int64_t blocks = 0;  // blocks reported so far
  const std::string blockText = LoadText(rsBlockRead);
  const size_t slot = blockText.find("%s");
  QEL_FUZZ_CHECK(slot != std::string::npos);
  const std::string_view head = std::string_view(blockText).substr(0, slot);
  const std::string_view tail = std::string_view(blockText).substr(slot + 2);
  const TWorkerResult result = qel::RunWorker(
      mode, job,
      [&](uint32_t index, const std::string& text, const TPassStats& stats) {
        QEL_FUZZ_CHECK(!bFinished);  // nothing after the final answer
        if (r.answers.size() == 2) r.answers.erase(r.answers.begin());
        r.answers.emplace_back(index, text);
        ++r.answerCount;
        if (index != 0) {
          bFinished = true;
          return;
        }
        // The protocol: a block is reported once, counting from 1, with the
        // block text of the language in force.
        QEL_FUZZ_CHECK(stats.BlocksRead == blocks || stats.BlocksRead == blocks + 1);
        if (stats.BlocksRead == blocks + 1) {
          ++blocks;
          QEL_FUZZ_CHECK(IsBlockText(text, head, tail, blocks));
          if (stopAt != 0 && blocks == stopAt) bStop = true;
        }
      },
      [&] { return bStop; });
  r.stats = result.stats;
  r.code = result.code;

  if (std::getenv("QEL_FUZZ_VERBOSE") != nullptr) {  // for looking at one input
    std::fprintf(stderr, "result %u, %lld blocks, %lld values, %zu output files, last text \"%s\"\n", r.code,
                 static_cast<long long>(r.stats.BlocksRead), static_cast<long long>(r.stats.Values),
                 r.stats.OutFiles.size(), r.answers.size() > 1 ? r.answers[r.answers.size() - 2].second.c_str() : "");
  }
  // Status texts with code 0, then exactly one final answer with an empty
  // text (nothing comes after an answer with another code: checked in the
  // handler); the last status text tells how the pass ended.
  QEL_FUZZ_CHECK(bFinished && !r.answers.empty());
  QEL_FUZZ_CHECK(r.answers.back().first == r.code && r.answers.back().second.empty());
  if (r.answers.size() == 2) QEL_FUZZ_CHECK(r.answers.front().first == 0);
  QEL_FUZZ_CHECK(blocks == r.stats.BlocksRead);
  const std::string last = r.answers.size() > 1 ? r.answers[r.answers.size() - 2].second : std::string();
  const std::string values = std::to_string(r.stats.Values);
  switch (r.code) {
    case rcScanDone: QEL_FUZZ_CHECK(mode == TSplitMode::smRead && last == FormatText(rsValuesRead, values)); break;
    case rcSplitDone: QEL_FUZZ_CHECK(mode != TSplitMode::smRead && last == FormatText(rsConverted, values)); break;
    case rcStopped: QEL_FUZZ_CHECK(stopAt != 0 && stopAt <= blocks && last == LoadText(rsCancel)); break;
    case rcNoResult: QEL_FUZZ_CHECK(r.answerCount == 1 || last == LoadText(rsError)); break;
    case rcInputFailed: QEL_FUZZ_CHECK(r.answerCount == 2 && blocks == 0); break;
    case rcOutputFailed: QEL_FUZZ_CHECK(mode != TSplitMode::smRead); break;
    default: QEL_FUZZ_CHECK(!"unexpected result code");
  }
  return r;
}

}  // namespace qel::fuzz
