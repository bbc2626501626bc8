#include "storage/InflateSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "storage/Errors.h"
#include "storage/SysError.h"
#include "storage/VectorState.h"

#ifdef QEL_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#else
struct inflate_state {};  // never created without ISA-L
#endif

namespace qel {
namespace {

constexpr size_t kInChunk = 256 * 1024;   // compressed bytes per os::ReadFile
constexpr size_t kOutChunk = 128 * 1024;  // decompressed bytes per engine step

}  // namespace

TInflateSource::TInflateSource(const std::string& sFileName, TInflateEngine engine)
    : FEngine(HaveIsal() ? engine : TInflateEngine::Zlib), FIn(kInChunk), FOut(kOutChunk) {
  // Opened without waiting: a FIFO without a writer is refused below, like
  // every file that is not a regular one.
  os::TFileInfo info;
  if (const int err = os::OpenForReading(sFileName, FFile, info)) {
    throw SysFailure<EFOpenError>("Cannot open file", sFileName, err);
  }
  if (info.type == os::kTypeFolder) {
    Close();
    throw SysFailure<EFOpenError>("Cannot open file", sFileName, os::kErrIsFolder);
  }
  if (info.type != os::kTypeRegular) {
    Close();
    throw ENotRegularFile("Cannot open file \"" + sFileName + "\": not a regular file", sFileName, "not a regular file",
                          info.type);
  }
  FFileSize = info.size;
  FFileId = {info.volume, info.index, true};
  FEnd.fileSize = FFileSize;
  if (FEngine == TInflateEngine::Zlib) {
    if (inflateInit2(&FStream, 15) != Z_OK) {
      Close();
      throw EFOpenError("Cannot open file \"" + sFileName + "\": zlib initialisation failed", sFileName,
                        "zlib initialisation failed");
    }
  } else {
#ifdef QEL_HAVE_ISAL
    FIsal = std::make_unique<inflate_state>();
    isal_inflate_init(FIsal.get());
    FIsal->crc_flag = ISAL_ZLIB;  // zlib wrapper, Adler-32 checked
#endif
  }
  FStreamOpen = true;
}

TInflateSource::~TInflateSource() { Close(); }

void TInflateSource::Close() {
  if (FStreamOpen && FEngine == TInflateEngine::Zlib) inflateEnd(&FStream);
  FStreamOpen = false;
  FIsal.reset();
  FDone = true;
  FOutHead = FOutTail = 0;  // nothing is delivered after Close
  if (FFile != os::kNoFile) os::CloseFile(FFile);
  FFile = os::kNoFile;
}

bool TInflateSource::ReadInput() {
  size_t got = 0;
  if (const int err = os::ReadFile(FFile, FIn.data(), FIn.size(), got)) {
    EndAs(TInputEndKind::ReadError, FFileRead, os::ErrorText(err));
    return false;
  }
  if (got == 0) {
    EndAs(TInputEndKind::CutOff, FFileRead);  // the file ends, the stream does not
    return false;
  }
  FFileRead += got;
  FInNext = FIn.data();
  FInAvail = got;
  return true;
}

// Records the first end only; sets FDone.
void TInflateSource::EndAs(TInputEndKind kind, uint64_t offset, std::string sCause) {
  FDone = true;
  if (FEnd.kind != TInputEndKind::None) return;
  FEnd.kind = kind;
  FEnd.compressedOffset = offset;
  // The size now: a file that grew while it was read (a logger still
  // writing) must not be reported as cut off beyond its end.
  os::TFileInfo info;
  if (FFile != os::kNoFile && os::InfoOf(FFile, info) == 0) FEnd.fileSize = info.size;
  FEnd.sCause = std::move(sCause);
}

// The bytes after the stream: those the engine holds unused (held), those
// read already and not handed to it, and for a regular file the rest of it,
// by its present size (nothing more is read).
void TInflateSource::EndComplete(uint64_t held) {
  EndAs(TInputEndKind::Complete, FConsumed);
  uint64_t rest = 0;
  os::TFileInfo info;
  if (os::InfoOf(FFile, info) == 0 && info.type == os::kTypeRegular && info.size > FFileRead) {
    rest = info.size - FFileRead;
  }
  FEnd.trailingBytes = held + FInAvail + rest;
}

void TInflateSource::InflateZlib() {
  FStream.next_in = FInNext;
  FStream.avail_in = static_cast<uInt>(FInAvail);
  const size_t tail = FOutTail;
  FStream.next_out = FOut.data() + tail;
  FStream.avail_out = static_cast<uInt>(FOut.size() - tail);
  const int rc = inflate(&FStream, Z_NO_FLUSH);
  const size_t used = FInAvail - FStream.avail_in;
  FInNext += used;
  FInAvail -= used;
  FConsumed += used;
  FOutTail = FOut.size() - FStream.avail_out;
  if (rc == Z_STREAM_END) {
    EndComplete();  // bytes after the stream are ignored
  } else if (rc == Z_MEM_ERROR) {
    EndAs(TInputEndKind::ReadError, FConsumed, std::strerror(ENOMEM));
  } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
    EndAs(TInputEndKind::Damaged, FConsumed);  // Z_DATA_ERROR, Z_NEED_DICT, Z_STREAM_ERROR
  } else if (used == 0 && FOutTail == tail && FInAvail != 0) {
    EndAs(TInputEndKind::Damaged, FConsumed);  // no progress with input at hand
  }
}

void TInflateSource::InflateIsal() {
#ifdef QEL_HAVE_ISAL
  inflate_state& st = *FIsal;
  st.next_in = FInNext;
  st.avail_in = static_cast<uint32_t>(FInAvail);
  const size_t tail = FOutTail;
  st.next_out = FOut.data() + tail;
  st.avail_out = static_cast<uint32_t>(FOut.size() - tail);
  const int rc = isal_inflate(&st);
  ClearUpperVectorState();
  // On some damaged streams isal_inflate hands back an avail_in larger than it
  // was given; count nothing as used then (the stream is over anyway).
  const size_t used = st.avail_in <= FInAvail ? FInAvail - st.avail_in : 0;
  FInNext += used;
  FInAvail -= used;
  FConsumed += used;
  FOutTail = FOut.size() - st.avail_out;
  // Where ISA-L handed back an impossible input count, the damage is placed
  // at the start of this step, which can be before where zlib stops.
  // A wrong checksum comes with the block state at its end: the result first.
  if (rc < 0 || rc == ISAL_NEED_DICT) {
    EndAs(TInputEndKind::Damaged, FConsumed);  // invalid block, symbol, distance, wrapper or checksum
  } else if (st.block_state == ISAL_BLOCK_FINISH) {
    // ISA-L takes its input 8 bytes at a time: bytes past the stream's end
    // can wait in its bit buffer. They belong to the trailing bytes.
    const uint64_t held =
        std::min<uint64_t>(st.read_in_length > 0 ? static_cast<uint64_t>(st.read_in_length) / 8 : 0, FConsumed);
    FConsumed -= held;
    EndComplete(held);  // bytes after the stream are ignored
  } else if (used == 0 && FOutTail == tail && FInAvail != 0) {
    EndAs(TInputEndKind::Damaged, FConsumed);
  }
#endif
}

// Produces more decompressed bytes into FOut (which the caller has drained),
// at least one and as many as one engine step gives. Every way the stream
// can stop (its end, damaged data, a file that ends before the stream does,
// a read error) sets FDone: the reader then sees the end of the blocks.
bool TInflateSource::Refill() {
  FOutHead = FOutTail = 0;
  Produce(1);
  return FOutTail != 0;
}

// Engine steps after FOutTail until FOut holds at least `wanted` bytes (or is
// full) or the stream has stopped. Input is read only when the engine has
// used all it had and still left room in FOut; a full FOut means more output
// may be pending.
void TInflateSource::Produce(size_t wanted) {
  wanted = std::min(wanted, FOut.size());
  bool bNeedInput = FInAvail == 0;
  while (!FDone && FOutTail < wanted) {
    if (bNeedInput && FInAvail == 0 && !ReadInput()) break;  // cut-off tail or read error
    if (FEngine == TInflateEngine::Zlib) {
      InflateZlib();
    } else {
      InflateIsal();
    }
    bNeedInput = FOutTail < FOut.size();
  }
}

size_t TInflateSource::TakeChunk(std::vector<uint8_t>& buffer) {
  if (FOutHead > 0) {  // bytes an earlier Read left come first
    std::memmove(FOut.data(), FOut.data() + FOutHead, FOutTail - FOutHead);
    FOutTail -= FOutHead;
    FOutHead = 0;
  }
  Produce(FOut.size());
  const size_t n = FOutTail;
  if (buffer.size() < kOutChunk) buffer.resize(kOutChunk);
  std::swap(buffer, FOut);
  FOutHead = FOutTail = 0;
  return n;
}

const uint8_t* TInflateSource::ReadInPlace(size_t n) {
  if (FOutHead == FOutTail && !Refill()) return nullptr;
  if (FOutTail - FOutHead < n) return nullptr;
  const uint8_t* p = FOut.data() + FOutHead;
  FOutHead += n;
  return p;
}

size_t TInflateSource::Read(uint8_t* dst, size_t n) {
  size_t done = 0;
  while (done < n) {
    if (FOutHead == FOutTail && !Refill()) break;
    const size_t k = std::min(n - done, FOutTail - FOutHead);
    std::memcpy(dst + done, FOut.data() + FOutHead, k);
    FOutHead += k;
    done += k;
  }
  return done;
}

}  // namespace qel
