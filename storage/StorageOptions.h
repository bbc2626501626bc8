// How a record file is read and written: which inflate implementation reads
// it, which deflate writes it and on how many threads. Every choice gives the
// same blocks of an intact file; the writer choices also change the file's
// bytes and size.
//
// The storage layer reads no environment: a program decides at start-up
// (QEL_INFLATE, a command-line option) and passes the choice down with the job.
#pragma once

#include <optional>
#include <string_view>

namespace qel {

// ISA-L's inflate is about twice as fast as zlib's; it exists when the build
// found ISA-L.
enum class TInflateEngine { Zlib, Isal };
// Serial inflates on the reader's thread; Ahead inflates on a thread of its
// own, a few chunks ahead of the reader, so that inflating and taking the
// blocks apart overlap (TReadAheadSource). The same bytes either way.
enum class TReadMode { Serial, Ahead };
// What deflates written files: zlib at level 1, the family's own compression
// (the default), or ISA-L, several times faster for files a few percent
// larger (see TIsalDeflateSink); asking for ISA-L in a build without it
// writes through zlib.
enum class TCompressor { Zlib, Isal };

bool HaveIsal();
// ISA-L when the build has it, else zlib.
TInflateEngine FastestInflateEngine();
// "zlib" or "isal" (ISA-L only when present); nothing for any other text.
std::optional<TInflateEngine> InflateEngineNamed(std::string_view sName);

// "zlib" or "isal" (ISA-L only when present); nothing for any other text.
std::optional<TCompressor> CompressorNamed(std::string_view sName);
// The number of cores (at least 1): the default count of deflate threads.
int DefaultDeflateThreads();
// Ahead when there is more than one core, else Serial.
TReadMode DefaultReadMode();

struct TStorageOptions {
  TInflateEngine inflate = FastestInflateEngine();
  // Unset: the pass chooses. The scan reads serially (its own work per block
  // is small, and handing the bytes to another core costs more than that
  // work); the split and the export read ahead on more than one core.
  std::optional<TReadMode> read;
  // ISA-L, and zlib on one thread, deflate on a writer thread of their own
  // (TThreadedDeflateSink), so that composing blocks and deflating them
  // overlap.
  TCompressor compressor = TCompressor::Zlib;
  // zlib only. 1: one deflate stream. N > 1: the content is deflated in
  // chunks on N threads and joined into one zlib stream
  // (TParallelDeflateSink): the same blocks, other bytes, within 1 % of the
  // size.
  int deflateThreads = DefaultDeflateThreads();
};

}  // namespace qel
