#include "storage/InflateSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "storage/Errors.h"
#include "storage/SysError.h"

#ifdef QEL_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#else
struct inflate_state {};  // never created without ISA-L
#endif

namespace qel {
namespace {

constexpr size_t kInChunk = 256 * 1024;   // compressed bytes per read()
constexpr size_t kOutChunk = 128 * 1024;  // decompressed bytes per engine step

}  // namespace

TInflateSource::TInflateSource(const std::string& sFileName, TInflateEngine engine)
    : FEngine(HaveIsal() ? engine : TInflateEngine::Zlib), FIn(kInChunk), FOut(kOutChunk) {
  FFd = ::open(sFileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (FFd < 0) throw EFOpenError(SysError("Cannot open file", sFileName, errno));
  struct stat st {};
  const bool bStat = ::fstat(FFd, &st) == 0;
  if (!bStat || S_ISDIR(st.st_mode)) {
    const int err = bStat ? EISDIR : errno;
    Close();
    throw EFOpenError(SysError("Cannot open file", sFileName, err));
  }
  FFileSize = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  if (FEngine == TInflateEngine::Zlib) {
    if (inflateInit2(&FStream, 15) != Z_OK) {
      Close();
      throw EFOpenError("Cannot open file \"" + sFileName + "\": zlib initialisation failed");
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
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
}

bool TInflateSource::ReadInput() {
  ssize_t got;
  do {
    got = ::read(FFd, FIn.data(), FIn.size());
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return false;
  FInNext = FIn.data();
  FInAvail = static_cast<size_t>(got);
  return true;
}

void TInflateSource::InflateZlib() {
  FStream.next_in = FInNext;
  FStream.avail_in = static_cast<uInt>(FInAvail);
  FStream.next_out = FOut.data();
  FStream.avail_out = static_cast<uInt>(FOut.size());
  const int rc = inflate(&FStream, Z_NO_FLUSH);
  const size_t used = FInAvail - FStream.avail_in;
  FInNext += used;
  FInAvail -= used;
  FConsumed += used;
  FOutTail = FOut.size() - FStream.avail_out;
  if (rc == Z_STREAM_END) {
    FDone = true;  // bytes after the stream are ignored
  } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
    FDone = true;  // Z_DATA_ERROR, Z_NEED_DICT, Z_MEM_ERROR, Z_STREAM_ERROR
  } else if (used == 0 && FOutTail == 0 && FInAvail != 0) {
    FDone = true;  // no progress with input at hand: treat as damage
  }
}

void TInflateSource::InflateIsal() {
#ifdef QEL_HAVE_ISAL
  inflate_state& st = *FIsal;
  st.next_in = FInNext;
  st.avail_in = static_cast<uint32_t>(FInAvail);
  st.next_out = FOut.data();
  st.avail_out = static_cast<uint32_t>(FOut.size());
  const int rc = isal_inflate(&st);
  // On some damaged streams isal_inflate hands back an avail_in larger than it
  // was given; count nothing as used then (the stream is over anyway).
  const size_t used = st.avail_in <= FInAvail ? FInAvail - st.avail_in : 0;
  FInNext += used;
  FInAvail -= used;
  FConsumed += used;
  FOutTail = FOut.size() - st.avail_out;
  if (st.block_state == ISAL_BLOCK_FINISH) {
    FDone = true;  // bytes after the stream are ignored
  } else if (rc < 0 || rc == ISAL_NEED_DICT) {
    FDone = true;  // invalid block, symbol, distance, wrapper or checksum
  } else if (used == 0 && FOutTail == 0 && FInAvail != 0) {
    FDone = true;
  }
#endif
}

// Produces more decompressed bytes into FOut (which the caller has drained).
// Every way the stream can stop (its end, damaged data, a file that ends
// before the stream does, a read error) sets FDone: the reader then sees the
// end of the blocks. Input is read only when the engine has used all it had
// and still left room in FOut; a full FOut means more output may be pending.
bool TInflateSource::Refill() {
  FOutHead = FOutTail = 0;
  bool bNeedInput = FInAvail == 0;
  while (!FDone && FOutTail == 0) {
    if (bNeedInput && FInAvail == 0 && !ReadInput()) {
      FDone = true;  // cut-off tail or read error
      break;
    }
    if (FEngine == TInflateEngine::Zlib) {
      InflateZlib();
    } else {
      InflateIsal();
    }
    bNeedInput = FOutTail < FOut.size();
  }
  return FOutTail != 0;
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
