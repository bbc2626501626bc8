// How a record file is read and written: which inflate implementation reads
// it and whether deflate runs on a thread of its own. Both choices give the
// same blocks and the same file bytes; they differ only in speed.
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
// Serial deflates on the caller's thread; Threaded hands the bytes to a writer
// thread so that composing blocks and deflating them overlap.
enum class TWriteMode { Serial, Threaded };

bool HaveIsal();
// ISA-L when the build has it, else zlib.
TInflateEngine FastestInflateEngine();
// "zlib" or "isal" (ISA-L only when present); nothing for any other text.
std::optional<TInflateEngine> InflateEngineNamed(std::string_view sName);

struct TStorageOptions {
  TInflateEngine inflate = FastestInflateEngine();
  TWriteMode write = TWriteMode::Threaded;
};

}  // namespace qel
